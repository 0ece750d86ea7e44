/*
 * Drives the entry editor sheet (CAddPS) the way a user would and checks what it writes back. Each
 * test builds an Editor fixture, which copies a handed-in CEntry and keeps an untouched original
 * for comparison, then opens the sheet on the copy with a FakePrompter in place of message boxes
 * and the file chooser. Tests type, paste, click and press keys through QTest. They then check the
 * OK button's state, the prompter's recorded messages and file requests, and the fields the sheet
 * stored in the entry. Any answer the prompter must give is queued in its answers or fileNames
 * before the action that asks for it. initTestCase points HOME and XDG_CONFIG_HOME at a temporary
 * folder, so picture-folder choices and existence checks run against files the tests made.
 */
#include "FakePrompter.h"
#include "controls/ControlId.h"
#include "editor/AddPP1.h"
#include "editor/AddPP2.h"
#include "editor/AddPS.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

using controls::FindControl;
using orvtest::FakePrompter;

namespace {

// An entry with something in every field, as an edit hands it in.
CEntry FullEntry() {
    // The note is stored with CR LF so that tests can see the box show one line break per CR LF
    // and the entry receive CR LF back on OK.
    CEntry entry;
    entry.SetGroupName("Friends");
    entry.SetCompanyName("Acme");
    entry.SetFirstName("Ada");
    entry.SetLastName("Lovelace");
    entry.SetWorkPhone("1");
    entry.SetHomePhone("2");
    entry.SetFaxNumber("3");
    entry.SetPagerNumber("4");
    entry.SetMobilePhone("5");
    entry.SetStreetAddress("12 Main St");
    entry.SetCity("Paris");
    entry.SetState("IDF");
    entry.SetZipCode("75001");
    entry.SetCountry("France");
    entry.SetEmailAddress("ada@example.org");
    entry.SetHomepage("example.org");
    entry.SetPicture("/pics/old.bmp");
    entry.SetNote("line one\r\nline two");
    return entry;
}

// The editor open on an entry, the way the main window opens it.
struct Editor {
    // The sheet edits this copy. original keeps the handed-in value, so tests can prove a refused
    // or cancelled edit left every field as it was.
    CEntry entry;
    const CEntry original;
    CFieldLabels labels;
    FakePrompter prompter;
    // Held by unique_ptr so Open can replace the sheet with a fresh one, which destroys the old
    // one on reassignment. Being declared last, it is built after entry, labels and prompter and
    // destroyed before them.
    std::unique_ptr<CAddPS> sheet;

    explicit Editor(const CEntry& handedIn, CodePage page = CodePage::Utf8)
        : entry(handedIn), original(handedIn) {
        // entry and original are already initialised here because they are declared before sheet.
        Open(page);
    }
    void Open(CodePage page = CodePage::Utf8) {
        // labelsComeFromTheFieldLabels changes labels after construction and then calls Open again
        // before reading the label texts.
        sheet = std::make_unique<CAddPS>(entry, labels, TextCodec(page), prompter);
        sheet->show();
    }
    // FindControl can come back empty. Loops over many ids check the pointer first, as
    // opensShowingTheEntry does with QVERIFY2.
    QLineEdit* Box(int id) const { return FindControl<QLineEdit>(*sheet, id); }
    QLabel* Label(int id) const { return FindControl<QLabel>(*sheet, id); }
    QPlainTextEdit* Note() const { return FindControl<QPlainTextEdit>(*sheet, CAddPP2::kIdNote); }
    QPushButton* Button(int id) const { return FindControl<QPushButton>(*sheet, id); }
    // Index 1 is the Note tab. opensShowingTheEntry shows that the note box stays empty until this
    // page is shown.
    void ShowNotePage() const { sheet->Tabs().setCurrentIndex(1); }
    // Focus comes first so the key clicks act as typing in this box. end(false) moves the cursor
    // to the end without selecting, so the text is appended: City "Paris" plus " Nord" gives
    // "Paris Nord". An empty text types nothing.
    void Type(int id, const QString& text) const {
        Box(id)->setFocus();
        Box(id)->end(false);
        QTest::keyClicks(Box(id), text);
    }
    // Removes the text with Backspace presses from the end rather than clear(), so every deletion
    // arrives as user input. The loop stops as soon as the box is empty and does nothing on an
    // already empty box.
    void Erase(int id) const {
        Box(id)->end(false);
        while (!Box(id)->text().isEmpty())
            QTest::keyClick(Box(id), Qt::Key_Backspace);
    }
    void ClickOk() const { QTest::mouseClick(Button(CAddPS::kIdOk), Qt::LeftButton); }
};

} // namespace

// Test slots run in declaration order. initTestCase runs once before the others, so every test
// sees the same temporary home.
class TestAddPS : public QObject {
    Q_OBJECT

    // A home of the tests' own: the picture chooser opens in its Pictures folder.
    QTemporaryDir home_;

    QString Pictures() const { return home_.filePath("Pictures"); }

private slots:
    // Creates Pictures, .config and album under the temporary home, plus an empty album/me.jpg.
    // The file is opened for writing only so that it exists, and it is closed when picture leaves
    // scope. Later tests rely on album/me.jpg existing and on other names under album not
    // existing.
    void initTestCase() {
        QVERIFY(home_.isValid());
        QVERIFY(QDir(home_.path()).mkpath("Pictures"));
        QVERIFY(QDir(home_.path()).mkpath(".config"));
        QVERIFY(QDir(home_.path()).mkpath("album"));
        QFile picture(home_.filePath("album/me.jpg"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        // Set here, before any sheet is built, so that every picture chooser and check in later
        // tests resolves folders under this home.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath(".config").toUtf8());
    }

    void opensShowingTheEntry() {
        Editor editor(FullEntry());
        CAddPS& sheet = *editor.sheet;
        QCOMPARE(sheet.windowTitle(), QString("Edit Dialog"));
        QCOMPARE(sheet.Tabs().tabText(0), QString("Information"));
        QCOMPARE(sheet.Tabs().tabText(1), QString("Note"));
        QCOMPARE(sheet.Tabs().currentIndex(), 0);
        QVERIFY(editor.Button(CAddPS::kIdOk)->isEnabled());
        QStringList buttons;
        // Collects the object name of every push button and sorts both lists, so layout order does
        // not matter. Any extra or missing button makes the comparison fail.
        for (const QPushButton* button : sheet.findChildren<QPushButton*>())
            buttons << button->objectName();
        buttons.sort();
        // OK, Browse, Cancel: no Apply, no Help
        QStringList expected = {controls::ControlName(CAddPS::kIdOk),
                                controls::ControlName(CAddPP1::kIdBrowse),
                                controls::ControlName(CAddPS::kIdCancel)};
        expected.sort();
        QCOMPARE(buttons, expected);

        // Pairs each box id with the FullEntry value it must show. If a box is not found, the
        // QVERIFY2 message prints its id before text() could be called on a null pointer.
        const std::pair<int, const char*> shown[] = {{kIdCompanyNameBox, "Acme"},
                                                     {kIdFirstNameBox, "Ada"},
                                                     {kIdLastNameBox, "Lovelace"},
                                                     {kIdWorkBox, "1"},
                                                     {kIdHomeBox, "2"},
                                                     {kIdFaxBox, "3"},
                                                     {kIdPagerBox, "4"},
                                                     {kIdMobileBox, "5"},
                                                     {kIdStreetAddressBox, "12 Main St"},
                                                     {kIdCityBox, "Paris"},
                                                     {kIdStateBox, "IDF"},
                                                     {kIdZipCodeBox, "75001"},
                                                     {kIdCountryBox, "France"},
                                                     {kIdEmailAddressBox, "ada@example.org"},
                                                     {kIdHomepageBox, "example.org"},
                                                     {kIdPictureBox, "/pics/old.bmp"}};
        for (const auto& [id, text] : shown) {
            QVERIFY2(editor.Box(id), qPrintable(QString::number(id)));
            QCOMPARE(editor.Box(id)->text(), QString(text));
        }
        // The note box is filled when its page is first shown.
        QCOMPARE(editor.Note()->toPlainText(), QString());
        editor.ShowNotePage();
        // The stored CR LF comes out as a single line break in the box.
        QCOMPARE(editor.Note()->toPlainText(), QString("line one\nline two"));
    }

    // An empty label falls back to its default ("Home:"). "&Town:" is shown as given, and the
    // Country label's byte is decoded with the Windows-1252 codec the sheet is reopened with.
    void labelsComeFromTheFieldLabels() {
        CEntry entry;
        Editor editor(entry);
        editor.labels.Set(CFieldLabels::Work, "Office:");
        editor.labels.Set(CFieldLabels::Home, "");
        editor.labels.Set(CFieldLabels::City, "&Town:");
        editor.labels.Set(CFieldLabels::Country, "Pa\xefs:"); // Windows-1252
        // Reopening is needed because the labels and the code page are read when a sheet is built.
        editor.Open(CodePage::Windows1252);
        const QStringList expected = {"Company Name:",
                                      "First Name:",
                                      "Last Name:",
                                      "Office:",
                                      "Home:",
                                      "Fax:",
                                      "Pager:",
                                      "Mobile:",
                                      "Street Address:",
                                      "&Town:",
                                      "State:",
                                      "Zip Code:",
                                      QString::fromUtf8("Païs:"),
                                      "E-Mail Address:",
                                      "Homepage:",
                                      "Pict&ure:"};
        QStringList shown;
        // Reads the labels in kEditorRows order, so the expected list must follow that row order.
        for (const EditorRow& row : kEditorRows)
            shown << editor.Label(row.labelId)->text();
        QCOMPARE(shown, expected);
        QCOMPARE(editor.Label(kIdCityLabel)->buddy(), editor.Box(kIdCityBox));
    }

    // Each row gives the name fields at open, the OK state at open, then the box to type into, the
    // text typed, and the OK state after typing and after erasing that box completely. For
    // example, "edit: erasing the first name" opens with "Ada", typing gives "Adanna", and erasing
    // leaves neither first name nor company, so OK is disabled.
    void okNeedsFirstNameOrCompany_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("okAtOpen");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("okAfterTyping");
        QTest::addColumn<bool>("okAfterErasing");
        QTest::newRow("add: first name") << ""
                                         << ""
                                         << "" << false << kIdFirstNameBox << "A" << true << false;
        QTest::newRow("add: company")
            << ""
            << ""
            << "" << false << kIdCompanyNameBox << "Acme" << true << false;
        QTest::newRow("add: a blank counts")
            << ""
            << ""
            << "" << false << kIdFirstNameBox << " " << true << false;
        QTest::newRow("add: other boxes do not count")
            << ""
            << ""
            << "" << false << kIdCityBox << "Paris" << false << false;
        // A last name alone never enables OK, whether it is loaded or typed.
        QTest::newRow("edit: only a last name")
            << ""
            << ""
            << "Smith" << false << kIdLastNameBox << "son" << false << false;
        QTest::newRow("edit: company keeps OK")
            << ""
            << "Acme"
            << "" << true << kIdFirstNameBox << "B" << true << true;
        // Typing "" changes nothing, so OK stays on until Erase empties the company box.
        QTest::newRow("edit: erasing the company")
            << ""
            << "Acme"
            << "" << true << kIdCompanyNameBox << "" << true << false;
        QTest::newRow("edit: erasing the first name")
            << "Ada"
            << ""
            << "" << true << kIdFirstNameBox << "nna" << true << false;
    }
    void okNeedsFirstNameOrCompany() {
        QFETCH(QString, first);
        QFETCH(QString, company);
        QFETCH(QString, last);
        QFETCH(bool, okAtOpen);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(bool, okAfterTyping);
        QFETCH(bool, okAfterErasing);
        CEntry entry;
        entry.SetFirstName(first.toStdString());
        entry.SetCompanyName(company.toStdString());
        entry.SetLastName(last.toStdString());
        Editor editor(entry);
        QCOMPARE(editor.Button(CAddPS::kIdOk)->isEnabled(), okAtOpen);
        editor.Type(box, typed);
        QCOMPARE(editor.Button(CAddPS::kIdOk)->isEnabled(), okAfterTyping);
        editor.Erase(box);
        QCOMPARE(editor.Button(CAddPS::kIdOk)->isEnabled(), okAfterErasing);
        // Only checked when OK ends up disabled. Return pressed in the box must not accept either,
        // so the sheet stays visible and the entry still equals the original.
        if (!okAfterErasing) {
            // Neither the disabled button nor Enter gets past.
            QTest::keyClick(editor.Box(box), Qt::Key_Return);
            QVERIFY(editor.sheet->isVisible());
            QCOMPARE(editor.entry, editor.original);
        }
    }

    // The rows accept an empty address or any address containing an at sign, even alone or at the
    // end. Text without one, including blanks only, is refused.
    void emailRule_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("abc") << "abc" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("at sign alone") << "@" << true;
        QTest::newRow("ends in at") << "bob@" << true;
    }
    // The note and City are changed first. On the accepted path this shows that all edits land; on
    // the refused path it shows that none do.
    void emailRule() {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        Editor editor(FullEntry());
        editor.ShowNotePage();
        editor.Note()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor.Note(), "!");
        editor.sheet->Tabs().setCurrentIndex(0);
        editor.Type(kIdCityBox, " Nord");
        // setText puts the exact address in the box, blanks included, without relying on key
        // clicks.
        editor.Box(kIdEmailAddressBox)->setText(address);
        // Moves focus away from the email box, so a refusal can be seen putting it back there.
        editor.Box(kIdFirstNameBox)->setFocus();

        editor.ClickOk();

        if (accepted) {
            QVERIFY(editor.prompter.messages.empty());
            QCOMPARE(editor.sheet->result(), int(QDialog::Accepted));
            QCOMPARE(editor.entry.GetEmailAddress(), address.toStdString());
            QCOMPARE(editor.entry.GetCity(), std::string("Paris Nord"));
            QCOMPARE(editor.entry.GetNote(), std::string("line one\r\nline two!"));
            return;
        }
        // A refusal shows exactly one warning, with an OK button only, and must leave the sheet
        // open on page 0.
        QCOMPARE(editor.prompter.Texts(), QStringList{"You entered invalid Email address"});
        const platform::MessageBox& box = editor.prompter.messages.front();
        QCOMPARE(box.caption, QString("Oops..."));
        QCOMPARE(box.icon, platform::Icon::Warning);
        QCOMPARE(box.buttons, platform::Buttons::Ok);
        QVERIFY(editor.sheet->isVisible());
        QCOMPARE(editor.sheet->Tabs().currentIndex(), 0);
        QCOMPARE(editor.sheet->focusWidget(), editor.Box(kIdEmailAddressBox));
        QCOMPARE(editor.entry, editor.original); // the note too
    }

    // OK pressed while the note page is showing must switch back to page 0 and focus the email box
    // before warning.
    void emailRuleTurnsBackFromTheNotePage() {
        Editor editor(FullEntry());
        editor.Box(kIdEmailAddressBox)->setText("abc");
        editor.ShowNotePage();
        editor.ClickOk();
        QCOMPARE(editor.sheet->Tabs().currentIndex(), 0);
        QCOMPARE(editor.sheet->focusWidget(), editor.Box(kIdEmailAddressBox));
        QVERIFY(editor.sheet->isVisible());
    }

    void noteWrittenOnlyOnceItsPageWasShown_data() {
        // The stored note holds a backspace, which the box drops, and a byte that is no
        // UTF-8, which it cannot show: a note written back without being shown would
        // lose both.
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("note");
        // When the page was never shown, the stored bytes come back exactly. When it was shown,
        // the box's version is written back with CR LF restored for each line break, including the
        // typed "\n".
        QTest::newRow("never shown") << false << "" << QByteArray("one\r\ntw\bo\xff");
        QTest::newRow("shown, not changed") << true << "" << QByteArray("one\r\ntwo\xef\xbf\xbd");
        QTest::newRow("shown and changed")
            << true << "\nthree" << QByteArray("one\r\ntwo\xef\xbf\xbd\r\nthree");
    }
    void noteWrittenOnlyOnceItsPageWasShown() {
        QFETCH(bool, show);
        QFETCH(QString, typed);
        QFETCH(QByteArray, note);
        CEntry entry = FullEntry();
        entry.SetNote("one\r\ntw\bo\xff");
        Editor editor(entry);
        if (show) {
            editor.ShowNotePage();
            editor.Note()->moveCursor(QTextCursor::End);
            editor.Note()->insertPlainText(typed);
            editor.sheet->Tabs().setCurrentIndex(0);
        }
        // The flag stays true after switching back to page 0: it records that the page was ever
        // shown.
        QCOMPARE(editor.sheet->NotePageShown(), show);
        editor.ClickOk();
        QCOMPARE(editor.sheet->result(), int(QDialog::Accepted));
        QCOMPARE(editor.entry.GetNote(), note.toStdString());
        // Copies the result and restores the original note, so the comparison covers every other
        // field.
        CEntry rest = editor.entry;
        rest.SetNote(editor.original.GetNote());
        QCOMPARE(rest, editor.original); // every other field rewritten unchanged
    }

    // Cancel and Escape leave the entry as it was; after changes they ask first, and
    // No keeps the editor open with what was typed.
    void cancelLeavesTheEntry_data() {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("change");
        QTest::newRow("Cancel, nothing changed") << false << false;
        QTest::newRow("Escape, nothing changed") << true << false;
        QTest::newRow("Cancel after changes") << false << true;
        QTest::newRow("Escape after changes") << true << true;
    }
    void cancelLeavesTheEntry() {
        QFETCH(bool, escape);
        QFETCH(bool, change);
        Editor editor(FullEntry());
        // The note page is shown first so that Escape can be sent to the note box and the changes
        // can include text typed into the note.
        editor.ShowNotePage();
        if (change) {
            editor.Type(kIdCityBox, "x");
            QTest::keyClicks(editor.Note(), "more");
        }
        // Captures by reference so each call acts on the current sheet. Escape goes to the note
        // box, Cancel is a mouse click.
        const auto cancel = [&] {
            if (escape)
                QTest::keyClick(editor.Note(), Qt::Key_Escape);
            else
                QTest::mouseClick(editor.Button(CAddPS::kIdCancel), Qt::LeftButton);
        };
        // The first attempt is answered No, which must ask one Yes/No question and keep the sheet
        // open with "Parisx" still typed. Yes is then queued for the second attempt, which closes
        // the sheet.
        if (change) {
            editor.prompter.answers.push_back(platform::Answer::No);
            cancel();
            QCOMPARE(editor.prompter.Texts(), QStringList{"Throw away the changes to this entry?"});
            QCOMPARE(editor.prompter.messages.back().buttons, platform::Buttons::YesNo);
            QVERIFY(editor.sheet->isVisible());
            QCOMPARE(editor.Box(kIdCityBox)->text(), QStringLiteral("Parisx"));
            editor.prompter.answers.push_back(platform::Answer::Yes);
        }
        cancel();
        // After changes the prompter has seen two questions (No, then Yes). Without changes it has
        // seen none.
        QCOMPARE(editor.prompter.messages.size(), std::size_t(change ? 2 : 0));
        QCOMPARE(editor.sheet->result(), int(QDialog::Rejected));
        QVERIFY(!editor.sheet->isVisible());
        QCOMPARE(editor.entry, editor.original);
    }

    // Qt's boxes cut at 32,767 characters unless told otherwise; opening and confirming
    // an entry must not shorten a longer field, and typing goes on past that length.
    void longFieldsKeepEveryCharacter_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("box");
        QTest::newRow("street") << int(CEntry::Field::StreetAddress) << kIdStreetAddressBox;
        QTest::newRow("homepage") << int(CEntry::Field::Homepage) << kIdHomepageBox;
        QTest::newRow("picture path") << int(CEntry::Field::Picture) << kIdPictureBox;
        QTest::newRow("company, which OK watches")
            << int(CEntry::Field::CompanyName) << kIdCompanyNameBox;
    }
    void longFieldsKeepEveryCharacter() {
        QFETCH(int, field);
        QFETCH(int, box);
        // Counting numbers rather than one letter: a cut anywhere changes the text.
        std::string text = "/pictures/";
        // Appends "0 ", "1 " and so on until there are at least 40,000 characters, then resize
        // trims to exactly 40,000, possibly in the middle of a number. A cut anywhere would change
        // the text.
        for (int i = 0; text.size() < 40000; ++i)
            text += std::to_string(i) + ' ';
        text.resize(40000);
        CEntry handedIn = FullEntry();
        handedIn.Set(CEntry::Field(field), text);

        // Opening and pressing OK without edits must give back the handed-in entry byte for byte.
        Editor unchanged(handedIn);
        QCOMPARE(unchanged.Box(box)->text().size(), qsizetype(40000));
        unchanged.ClickOk();
        QCOMPARE(unchanged.sheet->result(), int(QDialog::Accepted));
        QCOMPARE(unchanged.entry, handedIn);

        // A fresh sheet. The "!" is appended at position 40,000 and must be kept, proving typing
        // is not stopped at the old limit.
        Editor typed(handedIn);
        typed.Type(box, "!");
        typed.ClickOk();
        QCOMPARE(typed.sheet->result(), int(QDialog::Accepted));
        QCOMPARE(std::string(typed.entry.Get(CEntry::Field(field))), text + "!");
    }

    // A cancelled chooser (nullopt) leaves the picture box as it was.
    void browseFillsThePicture_data() {
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("picture");
        QTest::newRow("file picked") << true << "/home/ada/pictures/me.jpg";
        QTest::newRow("dialog cancelled") << false << "/pics/old.bmp";
    }
    void browseFillsThePicture() {
        QFETCH(bool, picked);
        QFETCH(QString, picture);
        Editor editor(FullEntry());
        // Queued before the click, because the chooser consumes the answer when Browse is pressed.
        editor.prompter.fileNames.push_back(
            picked ? std::optional<QString>("/home/ada/pictures/me.jpg") : std::nullopt);
        // City is edited before browsing so the test can show that browsing keeps other edits in
        // place.
        editor.Box(kIdCityBox)->clear();
        editor.Type(kIdCityBox, "Lyon");
        QTest::mouseClick(editor.Button(CAddPP1::kIdBrowse), Qt::LeftButton);

        QCOMPARE(editor.prompter.fileRequests.size(), std::size_t(1));
        const platform::FileDialogRequest& request = editor.prompter.fileRequests.front();
        QCOMPARE(request.caption, QString("Open"));
        QCOMPARE(request.fileName, QString());
        // The filter list is compared in order: the combined picture filter first, then one filter
        // per format.
        QCOMPARE(request.filters,
                 (QStringList{"Picture Files (*.bmp *.jpg *.jpeg *.png)", "Bitmap Files (*.bmp)",
                              "JPEG Files (*.jpg *.jpeg)", "PNG Files (*.png)"}));
        QCOMPARE(editor.Box(kIdPictureBox)->text(), picture);
        QCOMPARE(editor.Box(kIdCityBox)->text(), QString("Lyon"));
        QVERIFY(editor.sheet->isVisible());

        editor.ClickOk();
        QCOMPARE(editor.entry.GetPicture(), picture.toStdString());
        QCOMPARE(editor.entry.GetCity(), std::string("Lyon"));
    }

    // The chooser opens where the picture in the box lives, else in the user's pictures.
    void browseStartsBesideThePicture_data() {
        QTest::addColumn<QString>("picture"); // in the test's home, or as typed
        QTest::addColumn<QString>("folder");
        // The folder exists while the file does not, yet the chooser still starts in album.
        QTest::newRow("the picture's folder") << "album/me.jpg"
                                              << "album";
        QTest::newRow("typed folder, file not there yet") << "album/yo"
                                                          << "album";
        // An absolute path whose folder is missing falls back to Pictures under the test home.
        QTest::newRow("folder missing") << "/no/such/folder/me.jpg"
                                        << "Pictures";
        QTest::newRow("no picture") << ""
                                    << "Pictures";
    }
    void browseStartsBesideThePicture() {
        QFETCH(QString, picture);
        QFETCH(QString, folder);
        CEntry entry = FullEntry();
        entry.SetPicture("");
        Editor editor(entry);
        // Names starting with "album" are made absolute under the test home. Others are typed as
        // given, and an empty name types nothing.
        editor.Type(kIdPictureBox, picture.startsWith("album") ? home_.filePath(picture) : picture);
        QTest::mouseClick(editor.Button(CAddPP1::kIdBrowse), Qt::LeftButton);
        QCOMPARE(editor.prompter.fileRequests.size(), std::size_t(1));
        QCOMPARE(editor.prompter.fileRequests.front().directory, home_.filePath(folder));
    }

    // A picture that is not there is named beside the box, and saved all the same.
    void missingPictureIsWarnedNotRefused_data() {
        QTest::addColumn<QString>("atOpen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warningAtOpen");
        QTest::addColumn<QString>("warningAfterTyping");
        // "album/me.jpg" exists in the test's home; other names do not.
        const QString missing = "The picture file does not exist.";
        QTest::newRow("missing at open, fixed") << "album/you.jpg"
                                                << "album/me.jpg" << missing << "";
        QTest::newRow("there at open, broken") << "album/me.jpg"
                                               << "album/me.jpgx"
                                               << "" << missing;
        QTest::newRow("emptied") << "album/you.jpg"
                                 << "" << missing << "";
        QTest::newRow("empty, typed missing") << ""
                                              << "album/you.jpg"
                                              << "" << missing;
        QTest::newRow("a folder") << ""
                                  << "album"
                                  << ""
                                  << "The picture is not a file.";
    }
    void missingPictureIsWarnedNotRefused() {
        QFETCH(QString, atOpen);
        QFETCH(QString, typed);
        QFETCH(QString, warningAtOpen);
        QFETCH(QString, warningAfterTyping);
        // Keeps an empty name empty, so "no picture" is never turned into the home folder itself.
        const auto inHome = [this](const QString& name) {
            return name.isEmpty() ? name : home_.filePath(name);
        };
        CEntry entry = FullEntry();
        entry.SetPicture(inHome(atOpen).toStdString());
        Editor editor(entry);
        // The warning label is visible even when its text is empty, so only its text changes
        // between cases.
        const auto* warning = FindControl<QLabel>(*editor.sheet, CAddPP1::kIdPictureWarning);
        QVERIFY(warning);
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(), warningAtOpen);

        editor.Erase(kIdPictureBox);
        editor.Type(kIdPictureBox, inHome(typed));
        QCOMPARE(warning->text(), warningAfterTyping);

        // Whatever the warning says, OK accepts without any message and stores the typed path.
        editor.ClickOk();
        QVERIFY(editor.prompter.messages.empty());
        QCOMPARE(editor.sheet->result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(editor.entry.GetPicture()), inHome(typed));
    }

    void controlCharactersNeverReachTheEntry() {
        Editor editor(FullEntry());
        editor.Box(kIdStreetAddressBox)->clear();
        // Split into two literals so the hex escape does not take the following "2" as another hex
        // digit.
        QGuiApplication::clipboard()->setText(QString::fromLatin1("1\x05"
                                                                  "2 Main\r\nSt\x07"));
        editor.Box(kIdStreetAddressBox)->setFocus();
        QTest::keyClick(editor.Box(kIdStreetAddressBox), Qt::Key_V, Qt::ControlModifier);
        // The single-line box drops the control characters and turns CR LF into a blank.
        QCOMPARE(editor.Box(kIdStreetAddressBox)->text(), QString("12 Main St"));

        editor.ShowNotePage();
        editor.Note()->clear();
        QGuiApplication::clipboard()->setText(QString::fromLatin1("a\x13\tb\r\nc\x1a"));
        QTest::keyClick(editor.Note(), Qt::Key_V, Qt::ControlModifier);
        // The note box keeps the line break as "\n" but drops the tab and the other control
        // characters.
        QCOMPARE(editor.Note()->toPlainText(), QString("ab\nc"));
        QTest::keyClick(editor.Note(), Qt::Key_Return);
        QTest::keyClicks(editor.Note(), "d");

        editor.ClickOk();
        QCOMPARE(editor.entry.GetStreetAddress(), std::string("12 Main St"));
        // On save, every line break in the note, including the typed Return, becomes CR LF. The
        // street address stays as pasted.
        QCOMPARE(editor.entry.GetNote(), std::string("ab\r\nc\r\nd"));
    }

    // A Windows-1252 book has no place for some characters: the editor says which and
    // stores them as '?' only when told to.
    void charactersTheCodePageLacksAreConfirmed_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("listed"); // empty when nothing is asked
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("stored");
        const int cp1252 = int(CodePage::Windows1252);
        const int ok = int(platform::Answer::Ok);
        const int cancel = int(platform::Answer::Cancel);
        // Each lacking character is listed once ("Ł" appears twice in the text), and characters
        // the page has, such as "ó", are not listed. On OK each lacking character is stored as
        // '?', and the literal '?' typed at the end stays. The literal is split where a hex escape
        // is followed by a letter that is a hex digit.
        QTest::newRow("lacking, OK")
            << cp1252 << QString::fromUtf8("Łukasz Łódź Dvořák?") << QString::fromUtf8("Łźř") << ok
            << QByteArray("?ukasz ?\xf3"
                          "d? Dvo?\xe1k?");
        // Cancel keeps the sheet open and leaves the stored first name as FullEntry's "Ada".
        QTest::newRow("lacking, Cancel") << cp1252 << QString::fromUtf8("Łukasz")
                                         << QString::fromUtf8("Ł") << cancel << QByteArray("Ada");
        QTest::newRow("all there")
            << cp1252 << QString::fromUtf8("Zoë") << QString() << ok << QByteArray("Zo\xeb");
        // With a UTF-8 book nothing can be lacking, so no question is asked and the text is stored
        // as UTF-8.
        QTest::newRow("UTF-8 book") << int(CodePage::Utf8) << QString::fromUtf8("Łukasz")
                                    << QString() << ok << QByteArray("Łukasz");
    }

    void charactersTheCodePageLacksAreConfirmed() {
        QFETCH(int, page);
        QFETCH(QString, typed);
        QFETCH(QString, listed);
        QFETCH(int, answer);
        QFETCH(QByteArray, stored);
        Editor editor(FullEntry(), CodePage(page));
        editor.prompter.answers.push_back(platform::Answer(answer));
        editor.Box(kIdFirstNameBox)->setText(typed);
        editor.ClickOk();
        QCOMPARE(editor.prompter.messages.size(), std::size_t(listed.isEmpty() ? 0 : 1));
        if (!listed.isEmpty()) {
            // The list must follow a colon and end its line in the message text.
            QVERIFY(editor.prompter.messages.back().text.contains(": " + listed + "\n"));
            QCOMPARE(editor.prompter.messages.back().buttons, platform::Buttons::OkCancel);
        }
        // The sheet stays open only when the answer is Cancel.
        QCOMPARE(editor.sheet->isVisible(), answer == int(platform::Answer::Cancel));
        QCOMPARE(QByteArray::fromStdString(editor.entry.GetFirstName()), stored);
    }

    void runsModallyAndKeepsTheCodePage() {
        // As the main window runs it: exec() on an emptied entry of a Windows-1252 file.
        CEntry entry;
        entry.SetGroupName("Caf\xe9");
        entry.SetNote("kept");
        CFieldLabels labels;
        FakePrompter prompter;
        CAddPS sheet(entry, labels, TextCodec(CodePage::Windows1252), prompter);
        // A zero-delay timer fires only once exec() below is running its event loop, so the sheet
        // is the active modal widget by then. The OK click ends exec().
        QTimer::singleShot(0, [] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            auto* first = FindControl<QLineEdit>(*modal, kIdFirstNameBox);
            first->setFocus();
            first->insert(QString::fromUtf8("Zoë")); // keyClicks types ASCII only
            QTest::mouseClick(FindControl<QPushButton>(*modal, CAddPS::kIdOk), Qt::LeftButton);
        });
        QCOMPARE(sheet.exec(), int(QDialog::Accepted));
        // "Zoë" is stored in Windows-1252. The group name, which has no box, and the note, whose
        // page was never shown, keep their bytes.
        QCOMPARE(entry.GetFirstName(), std::string("Zo\xeb"));
        QCOMPARE(entry.GetGroupName(), std::string("Caf\xe9"));
        QCOMPARE(entry.GetNote(), std::string("kept"));
    }
};

// QTEST_MAIN builds a full application object because these tests need widgets and the clipboard.
QTEST_MAIN(TestAddPS)
#include "tst_addps.moc"
