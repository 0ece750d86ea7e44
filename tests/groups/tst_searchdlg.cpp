/*
 * Tests the modeless search window against a fake host whose store the dialog searches. On a hit
 * in all-groups scope the dialog selects the hit's group. It switches the sort mode only when the
 * hit needs another order, then selects the entry and updates the counts. `FakeSearchHost` keeps
 * that store, mirrors group and sort changes into it and logs each call as text, so each press
 * compares as a list. `Window` owns one host and one shown dialog, and `Press` clears the log,
 * clicks Find next and returns what that click caused. Closing hides the dialog, tells the host
 * once and deletes the dialog later.
 */
#include "StoreBuilders.h"
#include "TypeText.h"
#include "groups/SearchDlg.h"
#include "groups/SearchHost.h"
#include "store/TextCodec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

using orvtest::Append;
using orvtest::Person;

namespace {

// Stands in for the main window: keeps the store's current group and sort mode as the
// main window would, and writes down every call.
class FakeSearchHost final : public CSearchHost {
public:
    // Three groups: group 0 has two people, group 1 a nameless firm, group 2 (named Friends) one
    // person. "smith" is in names at 0:2 and 2:1 and in companies at 0:1 and 1:1.
    FakeSearchHost() {
        store.Reset(3);
        store.SetGroupName(2, "Friends");
        Append(store.Group(0), Person("Ann", "Jones", "Smith & Sons"));
        Append(store.Group(0), Person("John", "Smith", "Acme"));
        Append(store.Group(1), Person("", "", "Smithy Works"));
        Append(store.Group(2), Person("Mary", "smith"));
    }

    // The dialog reads this store directly, so a test can change it before pressing.
    const CGroupStore& SearchStore() const override { return store; }
    // The store is changed before logging, so it already shows the new group when the dialog goes
    // on.
    void SelectGroup(int group) override {
        store.SetCurrentGroup(group);
        calls << QStringLiteral("group %1").arg(group);
    }
    void SetSortMode(int mode) override {
        store.SetSortMode(mode);
        calls << QStringLiteral("sort %1").arg(mode);
    }
    void SelectFoundEntry(int group, int position) override {
        calls << QStringLiteral("select %1:%2").arg(group).arg(position);
    }
    void UpdateCounts() override { calls << QStringLiteral("counts"); }
    // Counted rather than logged, so `Press` lists hold only the other calls.
    void PlayAnimation() override { ++animations; }
    void SearchClosed() override { ++closed; }

    CGroupStore store;
    QStringList calls;
    int animations = 0;
    int closed = 0;
};

struct Window {
    FakeSearchHost host;
    // The host is declared first, so it exists before the dialog takes it. `QPointer` turns null
    // if the dialog deletes itself.
    QPointer<CSearchDlg> dialog = new CSearchDlg(host);

    Window() { dialog->show(); }
    // Deleting a null pointer does nothing, so this also works after the dialog has deleted
    // itself.
    ~Window() { delete dialog.data(); }

    QLineEdit& Text() const {
        // `Control` returns a plain widget; each cast relies on the id naming a control of that
        // type.
        return *static_cast<QLineEdit*>(dialog->Control(CSearchDlg::kIdText));
    }
    QAbstractButton& Button(int id) const {
        return *static_cast<QAbstractButton*>(dialog->Control(id));
    }
    QString Result() const {
        return static_cast<QLabel*>(dialog->Control(CSearchDlg::kIdResult))->text();
    }
    // Clicks "Find next" and returns the host's calls it caused.
    QStringList Press() {
        // Clearing first makes the result hold only the calls of this one click.
        host.calls.clear();
        QTest::mouseClick(&Button(CSearchDlg::kIdFindNext), Qt::LeftButton);
        return host.calls;
    }
};

} // namespace

class TestSearchDlg : public QObject {
    Q_OBJECT

private slots:
    void opensReadyForNames() {
        Window window;
        QCOMPARE(window.dialog->windowTitle(), QString("Search"));
        QCOMPARE(window.dialog->objectName(), QString("147"));
        QVERIFY(window.Text().text().isEmpty());
        // Find next starts disabled.
        QVERIFY(!window.Button(CSearchDlg::kIdFindNext).isEnabled());
        QCOMPARE(window.Button(CSearchDlg::kIdFindNext).text(), QString("&Find next"));
        QCOMPARE(window.Button(CSearchDlg::kIdCancel).text(), QString("&Cancel"));
        // Defaults: Names scope and All Groups are checked.
        QVERIFY(window.Button(CSearchDlg::kIdNames).isChecked());
        QCOMPARE(window.Button(CSearchDlg::kIdNames).text(), QString("Search Names"));
        QCOMPARE(window.Button(CSearchDlg::kIdCompany).text(), QString("Search Company Name"));
        QCOMPARE(window.Button(CSearchDlg::kIdAllFields).text(), QString("Search All Fields"));
        QVERIFY(!window.Button(CSearchDlg::kIdCompany).isChecked() &&
                !window.Button(CSearchDlg::kIdAllFields).isChecked());
        QVERIFY(window.Button(CSearchDlg::kIdAllGroups).isChecked());
        QCOMPARE(window.Button(CSearchDlg::kIdAllGroups).text(), QString("All Groups"));
        QVERIFY(window.Result().isEmpty());
    }

    void nameAcrossTheBlankFoundInAllGroups() {
        Window window;
        QTest::keyClicks(&window.Text(), "N S");
        // Typing text enables Find next.
        QVERIFY(window.Button(CSearchDlg::kIdFindNext).isEnabled());
        // John Smith, in group 0; the list is in first-name order already.
        QCOMPARE(window.Press(), (QStringList{"group 0", "select 0:2", "counts"}));
        QCOMPARE(window.Result(), QString("Result : Match found"));
        QCOMPARE(window.host.animations, 1);
        // Nothing else holds "n s": the pass ends, with the text in the message.
        QCOMPARE(window.Press(), QStringList{});
        QCOMPARE(window.Result(), QString("Result : Cannot find N S"));
        // The animation plays on a failed pass too.
        QCOMPARE(window.host.animations, 2);
        // The press after a failed pass starts over and finds the same entry.
        QCOMPARE(window.Press(), (QStringList{"group 0", "select 0:2", "counts"}));
    }

    void allGroupsStepsThroughGroupsAndWraps() {
        Window window;
        // Last-name order; names hits keep it, so no "sort" call appears.
        window.host.store.SetSortMode(0);
        QTest::keyClicks(&window.Text(), "smith");
        QCOMPARE(window.Press(), (QStringList{"group 0", "select 0:2", "counts"}));
        // A hit in another group: that group becomes current before its line is chosen.
        QCOMPARE(window.Press(), (QStringList{"group 2", "select 2:1", "counts"}));
        QCOMPARE(window.host.store.CurrentGroup(), 2);
        // Group 1's firm has no names, so nothing follows 2:1 and the pass ends.
        QCOMPARE(window.Press(), QStringList{});
        QCOMPARE(window.Result(), QString("Result : Cannot find smith"));
        QCOMPARE(window.Press(), (QStringList{"group 0", "select 0:2", "counts"}));
        // Names hits left the order unchanged.
        QCOMPARE(window.host.store.GetSortMode(), 0);
    }

    void oneGroupWrapsWithoutChangingGroup() {
        Window window;
        window.host.store.SetCurrentGroup(0);
        // `click()` toggles All Groups off, so only the current group 0 is searched and no "group"
        // call is made.
        window.Button(CSearchDlg::kIdAllGroups).click();
        window.Button(CSearchDlg::kIdAllFields)
            .click(); // all fields: the company "Smith & Sons" counts
        QTest::keyClicks(&window.Text(), "SMITH");
        QCOMPARE(window.Press(), (QStringList{"select 0:1", "counts"}));
        QCOMPARE(window.Press(), (QStringList{"select 0:2", "counts"}));
        QCOMPARE(window.Press(), QStringList{});
        QCOMPARE(window.Result(), QString("Result : Cannot find SMITH"));
        QCOMPARE(window.Press(), (QStringList{"select 0:1", "counts"}));
    }

    void hitSwitchesTheOrderWhenItWouldNotBeListed_data() {
        QTest::addColumn<int>("modeButton");
        QTest::addColumn<int>("sortMode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("sortAfter");
        // The mode is chosen before typing; "sort" appears only when the hit needs a different
        // order.
        QTest::newRow("company hit in last-name order")
            << CSearchDlg::kIdCompany << 0 << "acme"
            << QStringList{"group 0", "sort 2", "select 0:2", "counts"} << 2;
        QTest::newRow("company hit in company order")
            << CSearchDlg::kIdCompany << 2 << "acme"
            << QStringList{"group 0", "select 0:2", "counts"} << 2;
        QTest::newRow("name hit in company order")
            << CSearchDlg::kIdNames << 2 << "mary"
            << QStringList{"group 2", "sort 1", "select 2:1", "counts"} << 1;
        // Smithy Works has no names, so first-name order switches to company order.
        QTest::newRow("nameless hit in all fields")
            << CSearchDlg::kIdAllFields << 1 << "works"
            << QStringList{"group 1", "sort 2", "select 1:1", "counts"} << 2;
        // Mary has no company, so company order gives way to first-name order.
        QTest::newRow("hit without company in company order")
            << CSearchDlg::kIdAllFields << 2 << "mary"
            << QStringList{"group 2", "sort 1", "select 2:1", "counts"} << 1;
        QTest::newRow("hit with names and company stays in company order")
            << CSearchDlg::kIdAllFields << 2 << "acme"
            << QStringList{"group 0", "select 0:2", "counts"} << 2;
    }
    void hitSwitchesTheOrderWhenItWouldNotBeListed() {
        QFETCH(int, modeButton);
        QFETCH(int, sortMode);
        QFETCH(QString, text);
        Window window;
        window.host.store.SetSortMode(sortMode);
        // Clicking a radio button checks it, choosing the scope.
        window.Button(modeButton).click();
        QTest::keyClicks(&window.Text(), text);
        QTEST(window.Press(), "calls");
        QTEST(window.host.store.GetSortMode(), "sortAfter");
    }

    // However the name is typed, in each of the three scopes; the text lives only in the
    // field that scope searches (the Note for all fields).
    void findsNamesHoweverTyped_data() {
        QTest::addColumn<bool>("page1252");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        // Adds one row; the stored text is later split at its first blank into first and last
        // name.
        const auto row = [](const char* name, bool page1252, const QString& stored,
                            const QString& typed, bool found) {
            QTest::newRow(name) << page1252 << stored << typed << found;
        };
        row("diaeresis", false, "Zo\u00eb Adams", "zoe", true);
        row("stroke l", false, "\u0141ukasz Nowak", "luk", true);
        row("cedilla", false, "Ay\u015fe \u00c7elik", "celik", true);
        row("sharp s", false, "Hans Stra\u00dfe", "strasse", true);
        row("slashed o", false, "J\u00f8rn \u00d8st", "ost", true);
        row("dotted capital I", false, "\u0130stanbul Kebap", "istanbul", true);
        row("ideographs", false, "\u592a\u90ce \u5c71\u7530", "\u5c71\u7530", true);
        // Accents typed are ignored as well as accents stored.
        row("accent typed, none stored", false, "Zoe Adams", "Zo\u00cb", true);
        row("ascii", false, "John Smith", "n sM", true);
        row("ascii, other letter", false, "John Smith", "smyth", false);
        // Old-file rows store the text as Windows-1252 bytes.
        row("old file, diaeresis", true, "Zo\u00eb Adams", "ZOE", true);
        row("old file, cedilla", true, "Emre \u00c7elik", "celik", true);
        row("old file, sharp s", true, "Hans Stra\u00dfe", "strasse", true);
        row("old file, slashed o", true, "J\u00f8rn \u00d8st", "ost", true);
        // A typed letter the code page lacks is still expected to find the plain stored name.
        row("old file, letter it lacks", true, "Lukasz Nowak", "\u0142uk", true);
    }
    void findsNamesHoweverTyped() {
        QFETCH(bool, page1252);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        const TextCodec codec(page1252 ? CodePage::Windows1252 : CodePage::Utf8);
        // `FromUi` gives the bytes in the row's code page, as a file in that page would hold them.
        const std::string first = codec.FromUi(stored.section(' ', 0, 0));
        const std::string last = codec.FromUi(stored.section(' ', 1));
        const std::string whole = codec.FromUi(stored);
        CEntry noted = Person("Ann", "Lee");
        // The text sits between other words, so all-fields search must find it inside the Note.
        noted.SetNote("Met " + whole + " at the fair");
        const std::pair<int, CEntry> scopes[] = {
            {CSearchDlg::kIdNames, Person(first, last)},
            {CSearchDlg::kIdCompany, Person("Bo", "Li", whole + " GmbH")},
            {CSearchDlg::kIdAllFields, noted},
        };
        for (const auto& [button, entry] : scopes) {
            // A fresh `Window` per scope, so no scan place carries over.
            Window window;
            CGroupStore& store = window.host.store;
            // `Reset` clears the host's own entries, so only group 1's two entries are searched.
            store.Reset(3);
            store.SetCodePage(codec.Page());
            // Bob Brown at 1:1 must not match, so a hit can only be the entry at 1:2.
            Append(store.Group(1), Person("Bob", "Brown", "Brown Bros"));
            Append(store.Group(1), entry);
            window.Button(button).click();
            orvtest::TypeText(&window.Text(), typed);
            const QStringList calls = window.Press();
            QCOMPARE(calls.contains("select 1:2"), found);
            QCOMPARE(window.Result(),
                     found ? QString("Result : Match found") : "Result : Cannot find " + typed);
        }
    }

    void newTextRestartsButModeDoesNot() {
        Window window;
        QTest::keyClicks(&window.Text(), "smith");
        QCOMPARE(window.Press().filter("select"), QStringList{"select 0:2"});
        // A changed text starts again from the first entry of the first group.
        QTest::keyClick(&window.Text(), Qt::Key_Backspace);
        QCOMPARE(window.Press().filter("select"), QStringList{"select 0:2"});
        QCOMPARE(window.Press().filter("select"), QStringList{"select 2:1"});
        // Another mode goes on from the same place: after 2:1 no company holds "smit",
        // though "Smith & Sons" at 0:1 does.
        window.Button(CSearchDlg::kIdCompany).click();
        // Company scope after 2:1: nothing is left, so the pass ends.
        QCOMPARE(window.Press(), QStringList{});
        // The next press starts over and finds Smith & Sons.
        QCOMPARE(window.Press().filter("select"), QStringList{"select 0:1"});
    }

    void emptiedTextMatchesEveryEntry() {
        Window window;
        QTest::keyClicks(&window.Text(), "q");
        // An emptied text after an edit leaves Find next enabled, unlike the untouched empty box
        // at start.
        QTest::keyClick(&window.Text(), Qt::Key_Backspace);
        QVERIFY(window.Button(CSearchDlg::kIdFindNext).isEnabled());
        window.Button(CSearchDlg::kIdAllFields).click();
        QStringList selected;
        // Four entries, then a fifth press ends the pass with nothing selected.
        for (int i = 0; i < 5; ++i)
            selected << window.Press().filter("select").join(',');
        QCOMPARE(selected,
                 (QStringList{"select 0:1", "select 0:2", "select 1:1", "select 2:1", ""}));
        // The message ends with the empty text.
        QCOMPARE(window.Result(), QString("Result : Cannot find "));
    }

    void enterPressesFindNext() {
        Window window;
        QTest::keyClicks(&window.Text(), "mary");
        window.host.calls.clear();
        // Return in the text box acts as Find next.
        QTest::keyClick(&window.Text(), Qt::Key_Return);
        QCOMPARE(window.host.calls, (QStringList{"group 2", "select 2:1", "counts"}));
    }

    void closingTellsTheHostAndDeletesTheWindow_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void closingTellsTheHostAndDeletesTheWindow() {
        QFETCH(int, how);
        Window window;
        QTest::keyClicks(&window.Text(), "smith");
        window.Press();
        // 0 clicks Cancel, 1 presses Escape, 2 closes the window directly.
        if (how == 0)
            QTest::mouseClick(&window.Button(CSearchDlg::kIdCancel), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(window.dialog, Qt::Key_Escape);
        else
            window.dialog->close();
        // The host is told once, when the window closes.
        QCOMPARE(window.host.closed, 1);
        QVERIFY(!window.dialog->isVisible());
        // Runs pending deferred deletions, which removes the dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.dialog.isNull());
        // Deletion does not tell the host a second time.
        QCOMPARE(window.host.closed, 1);
    }

    void ownerDestroyedWithTheWindowOpenTellsNothing() {
        FakeSearchHost host;
        auto* owner = new QWidget;
        // The dialog is a child of `owner`, so deleting `owner` deletes it as well.
        QPointer<CSearchDlg> dialog = new CSearchDlg(host, owner);
        owner->show();
        dialog->show();
        delete owner;
        // Destroyed with its parent rather than closed, so the host is not told.
        QVERIFY(dialog.isNull());
        QCOMPARE(host.closed, 0);
    }
};

// `QTEST_MAIN` creates a `QApplication` for the dialog's widgets.
QTEST_MAIN(TestSearchDlg)
#include "tst_searchdlg.moc"
