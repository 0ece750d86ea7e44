/*
 * Drives the main window's Export and Import menu commands through a scripted session and checks
 * what they ask, write and show. Each test queues file names, filter choices and dialog answers
 * before it triggers the command, because the command's dialogs run modally and would otherwise
 * block. AnswerImport polls the event loop for the mapping dialog, maps file columns to chooser
 * lines and presses a button. Trigger fires a menu action only after checking that it exists and
 * is enabled. The checks then read the group store, the list shown and the bytes on disk.
 */
#include "MainWindowSession.h"
#include "StoreBuilders.h"
#include "exchange/ImportDlg.h"
#include "groups/GroupNameDlg.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>

using namespace orvtest;

namespace {

// Answers the import's mapping dialog when it comes: maps each (column, chooser line)
// and presses button.
void AnswerImport(QList<QPair<int, int>> mapping, int button, QStringList* shown = nullptr) {
    // The callback lives in a shared_ptr so each timer lambda can hold a copy and call it again
    // after this function has returned; a plain local would be gone by then.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [=](int triesLeft) {
        QWidget* modal = QApplication::activeModalWidget();
        // Until the active modal is the dialog named "264", the attempt is retried every 10 ms.
        // The first call allows 500 retries, about five seconds of waiting.
        if (modal == nullptr || modal->objectName() != QStringLiteral("264")) {
            // Out of retries, a different modal dialog is rejected so the test does not hang on
            // it; with no modal up, the helper just stops.
            if (triesLeft > 0)
                QTimer::singleShot(10, [attempt, triesLeft] { (*attempt)(triesLeft - 1); });
            else if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        auto* values = controls::FindControl<QListWidget>(*modal, CImportDlg::kIdValues);
        auto* fields = controls::FindControl<QComboBox>(*modal, CImportDlg::kIdFields);
        // With a list given, the values of the file's first record are collected before any
        // mapping, e.g. Hopper, Grace and Navy for the CSV in importIntoANewGroup.
        if (shown != nullptr) {
            for (int row = 0; row < values->count(); ++row)
                *shown << values->item(row)->text();
        }
        // Each pair picks a row in the values list, a column of the file, then a line in the
        // fields chooser. activated is emitted by hand because Qt emits it only for a user's
        // choice, not for setCurrentIndex.
        for (const auto& [column, line] : mapping) {
            values->setCurrentRow(column);
            fields->setCurrentIndex(line);
            emit fields->activated(line);
        }
        // The button is pressed only after every pair is mapped, so OK imports with the whole
        // mapping and Cancel drops it.
        controls::FindControl<QAbstractButton>(*modal, button)->click();
    };
    // The first attempt is queued with zero delay, so it runs once the triggered command has
    // entered a dialog's event loop.
    QTimer::singleShot(0, [attempt] { (*attempt)(500); });
}

// QVERIFY returns from this helper only. On failure the action is not triggered, and the calling
// test fails its own checks next.
void Trigger(Session& session, int id) {
    QAction* action = session.window->MenuAction(id);
    QVERIFY(action != nullptr);
    QVERIFY(action->isEnabled());
    action->trigger();
}

} // namespace

class TestExchangeCommands : public QObject {
    Q_OBJECT

private slots:
    // Export asks for the file with its filters, writes the current group in the
    // chosen layout and says so.
    void exportFromTheMenu() {
        Session session("usergroups.dat");
        session.Start();
        const std::string before = ReadBytes(session.Path());
        const QStringList names = session.Names();
        // The prompter hands out queued file names and filter choices in order: here the bare name
        // "out" and filter 0, Comma Separated.
        session.prompter.fileNames.push_back(session.folder.filePath("out"));
        session.prompter.filterChoices.push_back(0);
        Trigger(session, cmd::FileExport);

        QCOMPARE(session.prompter.fileRequests.size(), std::size_t(1));
        const platform::FileDialogRequest& request = session.prompter.fileRequests[0];
        QCOMPARE(request.caption, QStringLiteral("Export"));
        QCOMPARE(request.filters, (QStringList{"Comma Separated (*.csv)", "Tab Delimited (*.txt)",
                                               "Tab Delimited (*.tab)",
                                               "Comma Separated with a header row, every field "
                                               "(*.csv)"}));
        QVERIFY(request.defaultSuffix.isEmpty());
        QVERIFY(request.fileName.isEmpty());
        QCOMPARE(session.prompter.Texts(), QStringList{"Export Complete"});
        const CGroupList& group =
            session.window->Book().Store().Group(session.window->CurrentGroup());
        // The written file gets the .csv suffix of the chosen filter, although the name given had
        // none and defaultSuffix is empty. Its bytes match ExportBytes for the comma layout.
        COMPARE_BYTES(ReadBytes(session.folder.filePath("out.csv")),
                      exchange::ExportBytes(group, exchange::Layout::Comma));
        // A non-empty group makes the byte comparison above prove that records were written.
        QVERIFY(group.GetCount() > 0);
        QCOMPARE(session.Names(), names);
        // Export leaves the list shown and the book's own file untouched.
        COMPARE_BYTES(ReadBytes(session.Path()), before);
    }

    void failedExportSaysSo() {
        Session session("usergroups.dat");
        session.Start();
        // The folder "gone" is never created, so the write cannot succeed; filter 1 picks Tab
        // Delimited (*.txt).
        session.prompter.fileNames.push_back(session.folder.filePath("gone/out.txt"));
        session.prompter.filterChoices.push_back(1);
        Trigger(session, cmd::FileExport);
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        QCOMPARE(session.prompter.messages[0].icon, platform::Icon::Stop);
        QVERIFY(session.prompter.messages[0].text.startsWith("The export could not be written"));
    }

    // Import asks for the file, then for the new group's name, then for the mapping;
    // the new group holds the records and is shown. The group comes with the records.
    void importIntoANewGroup() {
        Session session;
        session.Start();
        const QString file = session.folder.filePath("in.csv");
        WriteBytes(file, "\"Hopper\",\"Grace\",\"Navy\"\r\n\"Lovelace\",\"Ada\",\"\"\r\n"
                         "\"Turing\",\"Alan\",\"\"\r\n");
        // Named, then cancelled: no group, and nothing was saved for it.
        const std::string saved = ReadBytes(session.Path());
        const int groups = session.window->Book().Store().GetGroupCount();
        session.prompter.fileNames.push_back(file);
        // Both dialogs are answered ahead of the command: the name dialog gets "CSV" and OK, and
        // the mapping dialog is cancelled.
        AnswerDialog(QString::number(CGroupNameDlg::kIdDialog), {{CGroupNameDlg::kIdName, "CSV"}},
                     CGroupNameDlg::kIdOk);
        AnswerImport({}, CImportDlg::kIdCancel);
        Trigger(session, cmd::FileImport);
        // Cancel in the mapping undoes the named group: the counts in the store and in the combo
        // box stay as they were, and the file keeps its bytes.
        QCOMPARE(session.window->Book().Store().GetGroupCount(), groups);
        QCOMPARE(session.Groups().count(), groups);
        QVERIFY(!session.window->Book().HasUnsavedChanges());
        QCOMPARE(ReadBytes(session.Path()), saved);

        session.prompter.fileNames.push_back(file);
        AnswerDialog(QString::number(CGroupNameDlg::kIdDialog), {{CGroupNameDlg::kIdName, "CSV"}},
                     CGroupNameDlg::kIdOk);
        QStringList shown;
        AnswerImport({{0, 1}, {1, 0}, {2, 2}}, CImportDlg::kIdOk, &shown);
        Trigger(session, cmd::FileImport);

        // The file request of the first import is checked. Its filters differ from Export's: the
        // two tab suffixes share one entry, and All files is added.
        const platform::FileDialogRequest& request = session.prompter.fileRequests.at(0);
        QCOMPARE(request.caption, QStringLiteral("Import"));
        QCOMPARE(request.filters, (QStringList{"Comma Separated (*.csv)",
                                               "Tab Delimited (*.txt *.tab)", "All files (*)"}));
        QCOMPARE(shown, (QStringList{"Hopper", "Grace", "Navy"}));
        QVERIFY(session.prompter.messages.empty());
        QCOMPARE(session.Groups().currentText(), QStringLiteral("CSV"));
        const CGroupStore& store = session.window->Book().Store();
        const int group = store.CurrentGroup();
        QCOMPARE(store.GroupName(group), std::string("CSV"));
        QCOMPARE(store.Group(group).GetCount(), 3);
        QCOMPARE(store.Group(group).EntryAt(1)->GetFullName(), std::string("Alan Turing"));
        QCOMPARE(store.Group(group).EntryAt(3)->GetCompanyName(), std::string("Navy"));
        // The list shows the new group in first-name order, whatever the order of the file's
        // lines.
        QCOMPARE(session.Names(), (QStringList{"Ada Lovelace", "Alan Turing", "Grace Hopper"}));
        QCOMPARE(session.Label(), QStringLiteral("Name List [3 entries]"));
        // The book is saved as for every change.
        QTRY_VERIFY(!session.window->Book().HasUnsavedChanges());
        QVERIFY(ReadBytes(session.Path()).find("Lovelace") != std::string::npos);
    }

    // Without a new name the records go to the current group, behind nothing of what
    // it held; Cancel in the mapping imports nothing.
    void importIntoTheCurrentGroup() {
        Session session("usergroups.dat");
        session.Start();
        const QString file = session.folder.filePath("in.txt");
        // One tab-separated record of two fields, ended by CRLF.
        WriteBytes(file, "Edsger\tDijkstra\r\n");
        const CGroupStore& store = session.window->Book().Store();
        const int group = store.CurrentGroup();
        const int before = store.Group(group).GetCount();
        const int groups = store.GetGroupCount();

        session.prompter.fileNames.push_back(file);
        // Cancel in the name dialog means no new group, so the records are meant for the current
        // one.
        AnswerDialog(QString::number(CGroupNameDlg::kIdDialog), {}, CGroupNameDlg::kIdCancel);
        AnswerImport({{0, 0}, {1, 1}}, CImportDlg::kIdCancel);
        Trigger(session, cmd::FileImport);
        // First round: the mapping is cancelled, so the current group keeps its count.
        QCOMPARE(store.Group(group).GetCount(), before);

        session.prompter.fileNames.push_back(file);
        AnswerDialog(QString::number(CGroupNameDlg::kIdDialog), {}, CGroupNameDlg::kIdCancel);
        AnswerImport({{0, 0}, {1, 1}}, CImportDlg::kIdOk);
        Trigger(session, cmd::FileImport);
        // Second round: no group is added, the same group stays current, and it holds exactly one
        // entry more.
        QCOMPARE(store.GetGroupCount(), groups);
        QCOMPARE(store.CurrentGroup(), group);
        QCOMPARE(store.Group(group).GetCount(), before + 1);
        QCOMPARE(store.Group(group).EntryAt(1)->GetFullName(), std::string("Edsger Dijkstra"));
        QVERIFY(session.Names().contains("Edsger Dijkstra"));
    }

    // A file that is no text is refused at once: no group is added, nothing changes.
    void binaryFileIsRefused() {
        Session session;
        session.Start();
        const QString file = session.folder.filePath("photo.csv");
        // The length 11 is given because the bytes hold zeros, which would end a C string early.
        // The .csv suffix alone does not make the file text.
        WriteBytes(file, std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11));
        const int groups = session.window->Book().Store().GetGroupCount();
        session.prompter.fileNames.push_back(file);
        // No dialog answers are queued: the refusal must come before the name dialog, which the
        // activeModalWidget check confirms.
        Trigger(session, cmd::FileImport);
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        QVERIFY(session.prompter.messages[0].text.contains("is not a text file"));
        QCOMPARE(session.window->Book().Store().GetGroupCount(), groups);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

// QTEST_MAIN runs every private slot in turn. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestExchangeCommands)
#include "tst_exchangecommands.moc"
