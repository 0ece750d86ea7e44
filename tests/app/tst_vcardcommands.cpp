/*
 * Qt Test cases for the vCard commands in the main window's File menu: their entries, the
 * remembered choice between versions 3.0 and 4.0, export of a group, entry or whole book, and
 * import into a new group. Each test starts a Session and drives the window through OnCommand.
 * Answers to file dialogs and questions are queued in session.prompter (fileNames, fileLists,
 * answers), or set with AnswerDialog, before the command runs. The prompter also records file
 * requests and messages for later checks, and exported files are read back through
 * vcard::ReadCards in FullNames.
 */
#include "MainWindowSession.h"
#include "groups/GroupNameDlg.h"
#include "vcard/VCardReader.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QTest>

using orvtest::AnswerDialog;
using orvtest::ReadBytes;
using orvtest::Session;
using orvtest::WriteBytes;

// vCard export and import through the main window's File menu.

namespace {

// Two cards. The first has a name, a phone, a category and an embedded base64 photo typed BMP; the
// second has only a full name and a category. Both share the category Science, which the import
// offers as the new group's name.
const std::string kCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Curie;Marie;;;\r\nFN:Marie Curie\r\n"
    "TEL;TYPE=CELL:+33 6\r\nCATEGORIES:Science\r\nPHOTO;ENCODING=b;TYPE=BMP:"
    "Qk0AAAA=\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pierre Curie\r\n"
    "CATEGORIES:Science\r\nEND:VCARD\r\n";

// Sorted, so that comparisons do not depend on the order in which the export wrote the cards.
QStringList FullNames(const QString& path) {
    QStringList names;
    for (const vcard::CCard& card : vcard::ReadCards(ReadBytes(path)).cards)
        names << card.fullName;
    names.sort();
    return names;
}

} // namespace

class TestVCardCommands : public QObject {
    Q_OBJECT

private slots:
    void menuHoldsTheItems_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // Each row pairs a command id with its expected menu text, where & marks the keyboard
        // mnemonic.
        QTest::newRow("import") << cmd::FileImportVCard << "Import v&Card...";
        QTest::newRow("group") << cmd::FileExportVCardGroup << "Current &Group...";
        QTest::newRow("entry") << cmd::FileExportVCardEntry << "Selected &Entry...";
        QTest::newRow("book") << cmd::FileExportVCardBook << "&Whole Book...";
        QTest::newRow("4.0") << cmd::FileVCardVersion4 << "vCard &4.0";
        QTest::newRow("3.0") << cmd::FileVCardVersion3 << "vCard &3.0";
    }
    void menuHoldsTheItems() {
        QFETCH(int, id);
        Session session;
        CMainDlg& window = session.Start();
        QAction* action = window.MenuAction(id);
        QVERIFY(action != nullptr);
        QTEST(action->text(), "text");
        QVERIFY(window.IsCommandEnabled(id));
        // The old menu's items keep their numbers.
        QCOMPARE(window.MenuAction(cmd::FileExport)->text(), QStringLiteral("&Export..."));
        QCOMPARE(window.MenuAction(cmd::FileImport)->text(), QStringLiteral("&Import..."));
    }

    // 4.0 unless the user chose 3.0, which the next start remembers.
    void versionIsCheckedAndRemembered() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        QVERIFY(window.MenuAction(cmd::FileVCardVersion4)->isChecked());
        QVERIFY(!window.MenuAction(cmd::FileVCardVersion3)->isChecked());
        // Choosing 3.0 unchecks 4.0, so at most one version is checked.
        window.OnCommand(cmd::FileVCardVersion3);
        QVERIFY(!window.MenuAction(cmd::FileVCardVersion4)->isChecked());
        QVERIFY(window.MenuAction(cmd::FileVCardVersion3)->isChecked());
        // Closing and starting again in the same session checks that the choice was stored.
        session.Close();

        CMainDlg& again = session.Start();
        QVERIFY(again.MenuAction(cmd::FileVCardVersion3)->isChecked());
        // A file name is queued before the command, so the save dialog is answered at once.
        session.prompter.fileNames.push_back(session.folder.filePath("group.vcf"));
        again.OnCommand(cmd::FileExportVCardGroup);
        // Both the written VERSION line and the save dialog's caption follow the remembered 3.0.
        QVERIFY(ReadBytes(session.folder.filePath("group.vcf")).find("\r\nVERSION:3.0\r\n") !=
                std::string::npos);
        QCOMPARE(session.prompter.fileRequests.back().caption, QStringLiteral("Export vCard 3.0"));
    }

    // Each scope through the save dialog, which offers a name and the book's folder.
    void exportWritesTheChosenScope() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // The save dialog should offer this group name plus .vcf, in the book's folder, with a
        // single .vcf filter.
        const QString group = session.Groups().currentText();

        session.prompter.fileNames.push_back(session.folder.filePath("group.vcf"));
        window.OnCommand(cmd::FileExportVCardGroup);
        const platform::FileDialogRequest& request = session.prompter.fileRequests.back();
        QCOMPARE(request.caption, QStringLiteral("Export vCard 4.0"));
        QCOMPARE(request.fileName, group + ".vcf");
        QCOMPARE(request.directory, session.folder.path());
        QCOMPARE(request.filters, QStringList{"vCard files (*.vcf)"});
        QStringList listed = session.Names();
        // Only counts are compared: a group export writes one card for each name listed.
        QCOMPARE(FullNames(session.folder.filePath("group.vcf")).size(), listed.size());
        QVERIFY(session.prompter.messages.back().text.startsWith("Export Complete"));

        // No selection: the entry scope asks for one and opens no dialog.
        const std::size_t requests = session.prompter.fileRequests.size();
        window.OnCommand(cmd::FileExportVCardEntry);
        QCOMPARE(session.prompter.messages.back().text, QStringLiteral("You must select a name"));
        QCOMPARE(session.prompter.fileRequests.size(), requests);

        // Typing in the quick search selects the matching name, and only that entry is exported.
        QTest::keyClicks(static_cast<QLineEdit*>(window.Control(cmd::QuickSearch)), "gr");
        session.prompter.fileNames.push_back(session.folder.filePath("one.vcf"));
        window.OnCommand(cmd::FileExportVCardEntry);
        QCOMPARE(FullNames(session.folder.filePath("one.vcf")), QStringList{"Grace Hopper"});

        // Cancelled: nothing written.
        session.prompter.fileNames.push_back(std::nullopt);
        window.OnCommand(cmd::FileExportVCardBook);
        QVERIFY(!QFile::exists(session.folder.filePath("data.vcf")));
    }

    // Import: the file, then Add a Group with the cards' own group offered, then the
    // entries with their picture beside the data file.
    void importAddsAGroup() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // Exactly one group is expected to be added.
        const int groups = session.Groups().count();
        WriteBytes(session.folder.filePath("curie.vcf"), kCards);
        session.prompter.fileLists.push_back(QStringList{session.folder.filePath("curie.vcf")});
        // OK is pressed in the group name dialog, so the offered name, Science, becomes the group.
        AnswerDialog(controls::ControlName(CGroupNameDlg::kIdDialog), {}, CGroupNameDlg::kIdOk);
        window.OnCommand(cmd::FileImportVCard);

        QCOMPARE(session.Groups().count(), groups + 1);
        QCOMPARE(session.Groups().currentText(), QStringLiteral("Science"));
        QCOMPARE(session.Names(), (QStringList{"Marie Curie", "Pierre Curie"}));
        QCOMPARE(session.prompter.messages.back().text,
                 QStringLiteral("Import Complete\n\n2 entries imported into the group Science."));
        // The photo is written next to the data file, named after the card's full name with the
        // type's extension. The expected string is given a length of 5 because its bytes include
        // NULs.
        QCOMPARE(ReadBytes(session.folder.filePath("Marie Curie.bmp")), std::string("BM\0\0\0", 5));
        QCOMPARE(session.prompter.fileRequests.back().caption, QStringLiteral("Import vCard"));
    }

    // A picture the card cannot show (PNG here) comes in as JPEG.
    void picturesComeInShowable() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // A small half-transparent PNG is encoded in memory and embedded as a data URI in a 4.0
        // card.
        QImage png(6, 4, QImage::Format_ARGB32);
        png.fill(QColor(200, 30, 30, 128));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && png.save(&buffer, "PNG"));
        WriteBytes(session.folder.filePath("png.vcf"),
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada Lovelace\r\nPHOTO:data:image/png;base64," +
                       bytes.toBase64().toStdString() + "\r\nEND:VCARD\r\n");
        session.prompter.fileLists.push_back(QStringList{session.folder.filePath("png.vcf")});
        AnswerDialog(controls::ControlName(CGroupNameDlg::kIdDialog), {}, CGroupNameDlg::kIdOk);
        window.OnCommand(cmd::FileImportVCard);
        QCOMPARE(session.Names(), QStringList{"Ada Lovelace"});
        const CGroupStore& store = window.Book().Store();
        const CEntry* ada = store.Group(store.CurrentGroup()).EntryAt(1);
        // The entry's picture path points at a .jpg beside the data file, and that file loads as
        // JPEG with the original 6 by 4 size.
        QCOMPARE(ada->GetPicture(), session.folder.filePath("Ada Lovelace.jpg").toStdString());
        QImage saved;
        QVERIFY(saved.load(session.folder.filePath("Ada Lovelace.jpg"), "JPG"));
        QCOMPARE(saved.size(), QSize(6, 4));
    }

    // A broken file is told before any group is added; the book stays as it was.
    void brokenFileChangesNothing() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        const int groups = session.Groups().count();
        const QStringList names = session.Names();
        // A file with no card yields one message under the Import vCard caption. No group dialog
        // is answered here because none is expected to open.
        WriteBytes(session.folder.filePath("bad.vcf"), "this is no card\r\n");
        session.prompter.fileLists.push_back(QStringList{session.folder.filePath("bad.vcf")});
        window.OnCommand(cmd::FileImportVCard);
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        QCOMPARE(session.prompter.messages[0].caption, QStringLiteral("Import vCard"));
        QVERIFY(session.prompter.messages[0].text.contains("holds no vCard"));
        QCOMPARE(session.Groups().count(), groups);
        QCOMPARE(session.Names(), names);
    }

    // Characters the book's code page cannot hold: the editor's question first;
    // Cancel imports nothing.
    void unstorableCharactersAreAsked() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // Switches the book to Windows-1252, so the card's name holds a character that code page
        // cannot store.
        window.Book().Store().SetCodePage(CodePage::Windows1252);
        const int groups = session.Groups().count();
        WriteBytes(session.folder.filePath("li.vcf"),
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xe6\x9d\x8e Bai\r\nEND:VCARD\r\n");
        session.prompter.fileLists.push_back(QStringList{session.folder.filePath("li.vcf")});
        // Cancel is queued for the question, which names the offending character; afterwards the
        // group count must be unchanged.
        session.prompter.answers.push_back(platform::Answer::Cancel);
        window.OnCommand(cmd::FileImportVCard);
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        QVERIFY(session.prompter.messages[0].text.startsWith(
            "This address book is kept in the Windows-1252 code page"));
        QVERIFY(session.prompter.messages[0].text.contains(QString::fromUtf8("李")));
        QCOMPARE(session.Groups().count(), groups);
    }
};

// As in the tray tests, this provides main, and the moc include serves the Q_OBJECT class declared
// in this file.
QTEST_MAIN(TestVCardCommands)
#include "tst_vcardcommands.moc"
