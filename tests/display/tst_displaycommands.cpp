// The card's context menu and About box, and binding the display library: what the
// main window is handed, what stands disabled, and the fatal end without a displayer.

#include "DisplayWindowFixture.h"
#include "controls/CommandIds.h"
#include "display/DisplayerLibrary.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <set>

using namespace orvtest;

namespace {

// This is the exact text of the fatal box shown when no candidate library binds. bindingTheLibrary
// compares it character for character.
const QString kMissingText =
    QStringLiteral("orvdisplay.so file is missing.\n\nThe program will terminate now");

// Every command of the menu, in menu order.
const int kCardCommands[] = {
    cmd::DisplayEmail,
    cmd::DisplayCall,
    cmd::DisplayEdit,
    cmd::DisplayDelete,
    cmd::DisplayPrint,
    cmd::DisplayCopyFullName,
    cmd::DisplayCopyCompanyName,
    cmd::DisplayCopyEmailAddress,
    cmd::DisplayCopyWorkPhone,
    cmd::DisplayCopyHomePhone,
    cmd::DisplayCopyMobilePhone,
    cmd::DisplayCopyPagerNumber,
    cmd::DisplayCopyFaxNumber,
    cmd::DisplayCopyStreetAddress,
    cmd::DisplayCopyHomepage,
    cmd::DisplayCopyNote,
    cmd::DisplayCopyAllFields,
    cmd::DisplayCopyLetterAddress,
    cmd::DisplayPost,
    cmd::DisplayAbout,
};

// Actions carry the object name "cmd" followed by the command id. findChild searches children
// recursively, so items inside the Copy submenu are found from the root menu as well.
QAction* FindAction(QMenu& root, int id) {
    return root.findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
}

// Runs inside the menu's own event loop: records what it shows, picks one item or
// none, and closes it.
struct MenuDriver {
    // This is the command id to trigger. Zero means the menu closes without a choice.
    int pick = 0;
    // This is true only when the active popup was the card's own context menu and not some other
    // popup.
    bool opened = false;
    // This holds the ids from kCardCommands whose actions were disabled while the menu was up.
    std::set<int> disabled;

    void Arm(CButtonDialog& display) {
        // A zero-delay timer runs only once the menu's own event loop is turning, which is after
        // the popup has appeared. Arm must therefore be called before the right press that opens
        // the menu, and the display must outlive the timer.
        QTimer::singleShot(0, [this, &display] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            opened = popup == display.ContextMenu();
            if (!opened)
                return;
            for (const int id : kCardCommands) {
                if (!FindAction(*popup, id)->isEnabled())
                    disabled.insert(id);
            }
            // The chosen action is triggered while the popup is still open, then the menu is
            // closed.
            if (pick)
                FindAction(*popup, pick)->trigger();
            popup->close();
        });
    }
};

} // namespace

class TestDisplayCommands : public QObject {
    Q_OBJECT

private slots:
    void menuItems_data();
    void menuItems();
    void disabledCommandIsNotSent();
    void nothingRunsWithoutTheMainWindow();
    void rightClickHandsOverTheShownEntry();
    void aboutShowsThePluginTexts();

    void bindingTheLibrary_data();
    void bindingTheLibrary();
    void libraryIsLookedForBesideTheProgramFirst();
    void damagedLibraryIsRefusedNotLoaded();
};

// Each row gives an item's id, its text with the & mnemonic, and whether it lives in the Copy
// submenu. The row name is the text itself. About is left out of these rows.
void TestDisplayCommands::menuItems_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inCopyMenu");
    const struct {
        int id;
        const char* text;
        bool copy;
    } items[] = {
        {cmd::DisplayEmail, "&Email", false},
        {cmd::DisplayCall, "&Call", false},
        {cmd::DisplayEdit, "E&dit", false},
        {cmd::DisplayDelete, "De&lete", false},
        {cmd::DisplayPrint, "&Print...", false},
        {cmd::DisplayCopyFullName, "&Full Name", true},
        {cmd::DisplayCopyCompanyName, "&Company Name", true},
        {cmd::DisplayCopyEmailAddress, "&Email Address", true},
        {cmd::DisplayCopyWorkPhone, "&Work Phone", true},
        {cmd::DisplayCopyHomePhone, "&Home Phone", true},
        {cmd::DisplayCopyMobilePhone, "&Mobile Phone", true},
        {cmd::DisplayCopyPagerNumber, "Pa&ger Number", true},
        {cmd::DisplayCopyFaxNumber, "Fa&x Number", true},
        {cmd::DisplayCopyStreetAddress, "&Street Address", true},
        {cmd::DisplayCopyHomepage, "H&omepage", true},
        {cmd::DisplayCopyNote, "&Note", true},
        {cmd::DisplayCopyAllFields, "&All Fields", true},
        {cmd::DisplayCopyLetterAddress, "&Letter Address", true},
        {cmd::DisplayPost, "Po&st", false},
    };
    for (const auto& item : items)
        QTest::newRow(item.text) << item.id << QString::fromLatin1(item.text) << item.copy;
}

void TestDisplayCommands::menuItems() {
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(bool, inCopyMenu);
    DisplayWindowFixture f;
    std::vector<int> sent;
    // The second handler answers whether a command is available. Returning true for every id
    // leaves the whole menu enabled.
    f.display->SetCommandHandlers([&](int command) { sent.push_back(command); },
                                  [](int) { return true; });
    f.Select(FullEntry());

    QAction* action = FindAction(*f.display->ContextMenu(), id);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    auto* owner = qobject_cast<QMenu*>(action->parent());
    QVERIFY(owner);
    // Top-level items have the context menu itself as parent, and its title is empty. Copy items
    // belong to the submenu titled "C&opy".
    QCOMPARE(owner->title(), inCopyMenu ? QStringLiteral("C&opy") : QString());

    MenuDriver driver;
    driver.pick = id;
    driver.Arm(*f.display);
    // A right press at (20, 30) inside the card opens the menu, and the armed driver then runs
    // inside its loop.
    f.Press(QPoint(20, 30), Qt::RightButton);
    QVERIFY(driver.opened);
    QVERIFY(driver.disabled.empty());
    // Exactly one command is sent, the picked id, and no message box appears.
    QCOMPARE(sent, std::vector<int>{id});
    QVERIFY(f.prompter.messages.empty());
}

// Only Edit and Copy Note are reported available. Every other card command must be disabled except
// About, which stays enabled without asking the handler.
void TestDisplayCommands::disabledCommandIsNotSent() {
    DisplayWindowFixture f;
    std::vector<int> sent;
    const std::set<int> built = {cmd::DisplayEdit, cmd::DisplayCopyNote};
    f.display->SetCommandHandlers([&](int command) { sent.push_back(command); },
                                  [&](int command) { return built.count(command) > 0; });
    f.Select(FullEntry());

    MenuDriver driver;
    driver.pick = cmd::DisplayEmail;
    driver.Arm(*f.display);
    f.Press(QPoint(20, 30), Qt::RightButton);
    QVERIFY(driver.opened);
    std::set<int> expected(std::begin(kCardCommands), std::end(kCardCommands));
    expected.erase(cmd::DisplayEdit);
    expected.erase(cmd::DisplayCopyNote);
    expected.erase(cmd::DisplayAbout);
    // The expected set is the 20 menu commands minus Edit, Copy Note and About, which leaves 17
    // disabled ids.
    QCOMPARE(driver.disabled, expected);
    QVERIFY(sent.empty());

    // OnCommand checks availability itself, so a direct call for an unavailable command is dropped
    // too.
    f.display->OnCommand(cmd::DisplayPost);
    QVERIFY(sent.empty());
    f.display->OnCommand(cmd::DisplayCopyNote);
    QCOMPARE(sent, std::vector<int>{cmd::DisplayCopyNote});
}

// With no handlers installed, About is the only enabled command.
void TestDisplayCommands::nothingRunsWithoutTheMainWindow() {
    DisplayWindowFixture f;
    f.Select(FullEntry());
    for (const int id : kCardCommands)
        QCOMPARE(f.display->IsCommandEnabled(id), id == cmd::DisplayAbout);
    // An enabled-check alone, with nobody to run the command, still sends nothing.
    f.display->SetCommandHandlers({}, [](int) { return true; });
    QVERIFY(!f.display->IsCommandEnabled(cmd::DisplayEmail));
    f.display->OnCommand(cmd::DisplayEmail);
    // Besides sending nothing, the dropped command shows no box.
    QVERIFY(f.prompter.messages.empty());
}

void TestDisplayCommands::rightClickHandsOverTheShownEntry() {
    DisplayWindowFixture f;
    std::vector<CEntry> handed;
    std::vector<int> sent;
    f.display->SetCommandHandlers([&](int command) { sent.push_back(command); },
                                  [](int) { return true; },
                                  [&](const CEntry& shown) { handed.push_back(shown); });
    const CEntry entry = FullEntry();
    f.display->SetGroupName("Business");
    f.Select(entry);

    MenuDriver driver;
    driver.pick = cmd::DisplayCopyNote;
    driver.Arm(*f.display);
    f.Press(QPoint(20, 30), Qt::RightButton);
    QCOMPARE(handed.size(), std::size_t(1));
    CEntry expected = entry;
    expected.SetGroupName("Business");
    // The handed entry matches only once the card's group name is set into it, so it is the
    // displayed copy and not the bare selection.
    QVERIFY(handed.front() == expected);
    QCOMPARE(handed.front().GetNote(), entry.GetNote());
    QCOMPARE(sent, std::vector<int>{cmd::DisplayCopyNote});
    // A right click neither drags nor opens the link.
    QVERIFY(!f.display->IsDragging());
    QVERIFY(f.desktop.opened.empty());
}

void TestDisplayCommands::aboutShowsThePluginTexts() {
    DisplayWindowFixture f;
    f.Select(FullEntry());
    MenuDriver driver;
    driver.pick = cmd::DisplayAbout;
    driver.Arm(*f.display);
    f.Press(QPoint(20, 30), Qt::RightButton);
    QVERIFY(driver.opened);
    // About shows a single information box built from the creator and comments texts that the real
    // library returns.
    QCOMPARE(f.prompter.messages.size(), std::size_t(1));
    const platform::MessageBox& box = f.prompter.messages.front();
    QCOMPARE(box.text, QStringLiteral("Creator : The Orvanta developers\n\nComments : Default "
                                      "Displayer(v1.01)"));
    QCOMPARE(box.caption, QStringLiteral("About Display"));
    QCOMPARE(box.icon, platform::Icon::Information);
    QCOMPARE(box.buttons, platform::Buttons::Ok);
}

// Each row lists the candidate paths, tried in order, and whether constructing the card binds. The
// ORV_ paths are supplied by the build.
void TestDisplayCommands::bindingTheLibrary_data() {
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<bool>("binds");
    const QString real = QStringLiteral(ORV_DISPLAYER_PATH);
    const QString wrongExport = QStringLiteral(ORV_NODRAW_PATH);
    const QString missing = QStringLiteral("/nonexistent/orvdisplay.so");
    QTest::newRow("the real library") << QStringList{real} << true;
    QTest::newRow("missing file") << QStringList{missing} << false;
    QTest::newRow("export under another name") << QStringList{wrongExport} << false;
    QTest::newRow("not a library")
        << QStringList{QStringLiteral(ORV_TEST_DATA_DIR "/note.dat")} << false;
    QTest::newRow("missing, then found by the search") << QStringList{missing, real} << true;
    // A library in the program's folder decides; a good one elsewhere does not save it.
    QTest::newRow("wrong export shadows a good one") << QStringList{wrongExport, real} << false;
}

void TestDisplayCommands::bindingTheLibrary() {
    QFETCH(QStringList, candidates);
    QFETCH(bool, binds);
    FakePrompter prompter;
    FakeDesktop desktop;
    QWidget main;
    bool fatal = false;
    try {
        // The constructor binds the library. On failure it calls the prompter's Terminate, which
        // the fake turns into a FatalExit thrown out of the constructor.
        CButtonDialog display(prompter, desktop, &main, candidates);
    } catch (const FatalExit& exit) {
        fatal = true;
        QCOMPARE(exit.exitCode, -1);
    }
    QCOMPARE(fatal, !binds);
    if (binds) {
        QVERIFY(prompter.messages.empty());
        return;
    }
    // Besides the exception, the fake records the exit code it was asked for, and exactly one
    // Error box with a stop icon comes before it.
    QCOMPARE(prompter.exitCode, std::optional<int>(-1));
    QCOMPARE(prompter.messages.size(), std::size_t(1));
    QCOMPARE(prompter.messages.front().text, kMissingText);
    QCOMPARE(prompter.messages.front().caption, QStringLiteral("Error"));
    QCOMPARE(prompter.messages.front().icon, platform::Icon::Stop);
    QCOMPARE(prompter.messages.front().buttons, platform::Buttons::Ok);
}

void TestDisplayCommands::libraryIsLookedForBesideTheProgramFirst() {
    // The program's folder is tried first. A bare file name follows, which is left to the dynamic
    // loader's own search.
    const QStringList candidates = displayer_library::DefaultCandidates();
    QCOMPARE(candidates.size(), 2);
    QCOMPARE(candidates[0], QCoreApplication::applicationDirPath() + "/orvdisplay.so");
    QCOMPARE(candidates[1], QStringLiteral("orvdisplay.so"));
    // The tests live beside the library, as the program does.
    QVERIFY(displayer_library::TryBind(candidates));
}

// A library cut short (a failed copy, a full disk) is refused before it is mapped:
// loading it would end the program with a bus error instead of a message.
void TestDisplayCommands::damagedLibraryIsRefusedNotLoaded() {
    QFile whole(QStringLiteral(ORV_DISPLAYER_PATH));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QTemporaryDir dir;
    // The library is copied cut off after 0, 64, 1000 and 5000 bytes. Each attempt must fail with
    // a non-empty error message.
    for (const qsizetype cut : {0, 64, 1000, 5000}) {
        // Each cut gets its own subfolder, so every damaged copy keeps the file name orvdisplay.so
        // and only its length differs.
        const QString path = dir.filePath(QStringLiteral("cut%1/orvdisplay.so").arg(cut));
        QDir().mkpath(QFileInfo(path).path());
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(bytes.left(cut));
        damaged.close();
        QString error;
        QVERIFY(!displayer_library::TryBind({path}, &error));
        QVERIFY2(!error.isEmpty(), qPrintable(error));
    }
    // The whole library still binds.
    QVERIFY(displayer_library::TryBind({QStringLiteral(ORV_DISPLAYER_PATH)}));
}

QTEST_MAIN(TestDisplayCommands)
#include "tst_displaycommands.moc"
