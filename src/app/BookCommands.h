#pragma once

#include "app/CopyTexts.h"
#include "carddav/SyncResult.h"
#include "exchange/DelimitedExport.h"
#include "exchange/ImportSession.h"
#include "platform/Desktop.h"
#include "platform/PrintDevice.h"
#include "platform/Prompter.h"
#include "platform/SecretStore.h"
#include "store/ContactBook.h"
#include "vcard/VCard.h"

#include <functional>
#include <string>
#include <vector>

// What a command did, for the window to show: a message, what to show anew and which
// entry to select afterwards.
struct CCommandOutcome {
    // What the window must show anew.
    enum Refresh : unsigned {
        None = 0,
        NameList = 1u << 0,      // the current group's list and its count
        GroupSelector = 1u << 1, // the group selector's names and choice
        GroupCommands = 1u << 2, // which group commands the current group allows
        Card = 1u << 3,          // the card's labels and group name
        SortOrder = 1u << 4,     // the Sort menu's check mark
    };
    static constexpr int kKeepSelection = -1;

    // Carried out, or ready for its next step; false when refused or cancelled.
    bool done = false;
    // The book changed: it is to be saved.
    bool changed = false;
    unsigned refresh = None;
    // Shown to the user first, in this order.
    std::vector<platform::MessageBox> messages;
    // The book cannot be had any more: after the messages the program ends.
    bool fatal = false;
    // After the refresh: the position of the entry to select and show in the current
    // group, 0 for no selection, or kKeepSelection.
    int select = kKeepSelection;

    // A command carried out.
    static CCommandOutcome Done(bool changed, unsigned refresh, int select) {
        CCommandOutcome outcome;
        outcome.done = true;
        outcome.changed = changed;
        outcome.refresh = refresh;
        outcome.select = select;
        return outcome;
    }
};

// What the book holds of one card being imported.
struct CCardMatch {
    enum class Kind { New, Update, Unchanged };
    Kind kind = Kind::New;
    // The entry it updates (Update, Unchanged).
    int group = -1;
    int position = 0;
};

// The cards Import vCard read, between reading the files and adding the group.
struct CVCardImport {
    std::vector<vcard::CCard> cards;
    // What the files held that could not be read, for the report at the end.
    QStringList problems;
    // The name the new group is offered: the one category all cards share, else the
    // first file's name.
    QString groupName;
};

// What the last import brought, for a report in words.
struct CImportSummary {
    int added = 0;
    // Cards the book held: updated where they are, or left as they were.
    int updated = 0;
    int unchanged = 0;
    // The group the new entries went to.
    int group = 0;
};

// The main window's commands on the open book, without the window. It keeps the
// selected entry's position in the current group (the store keeps the current group,
// the sort mode and the working entry) and tells what each command did. Commands that
// ask the user through a dialog come in two steps: Begin... fills the working entry or
// says why not; the second step takes the dialog's answer.
class CBookCommands {
public:
    explicit CBookCommands(CContactBook& book) : book_(book) {}

    CContactBook& Book() { return book_; }
    CGroupStore& Store() { return book_.Store(); }

    // The position of the name list's selected item in the current group; 0 when
    // nothing is selected. An empty group's "{ EMPTY }" item is position 1 of no entry.
    int Selected() const { return selected_; }
    void SetSelected(int position) { selected_ = position; }
    // The selected entry; nullptr when there is none.
    const CEntry* SelectedEntry() const;

    // Add: the working entry, emptied for the editor; Added once the editor said OK.
    CEntry& BeginAdd();
    CCommandOutcome Added();
    // Edit: the selected entry in the working entry for the editor, or why not.
    CCommandOutcome BeginEdit();
    CCommandOutcome Edited();
    // Delete: the question to ask about the selected entry, or why not; Delete with the
    // answer.
    CCommandOutcome BeginDelete();
    CCommandOutcome Delete(platform::Answer answer);

    // A new sort order; the selected entry stays selected where the order lists it.
    CCommandOutcome ChangeSortMode(int mode);
    // A new sort order without a new list: at start, and before ShowFound lists a hit
    // of the search window.
    CCommandOutcome SetSortMode(int mode);
    // Selects and shows the entry at position in group, which the search window found
    // and made current; the list is filled anew, as the order may have changed.
    CCommandOutcome ShowFound(int group, int position);
    // Another group chosen: nothing is selected in it.
    CCommandOutcome ChangeGroup(int group);

    // The field labels' editor said OK.
    CCommandOutcome LabelsChanged(const CFieldLabels& labels);

    // Add a Group: saves the book, then empties the store's GroupNameText for the name
    // dialog; AddGroup adds a group of the name it holds then and makes it current.
    CCommandOutcome BeginAddGroup();
    CCommandOutcome AddGroup();
    // Delete This Group, on the current group: the question to ask, or not done for a
    // group that cannot be deleted; DeleteGroup with the answer.
    CCommandOutcome BeginDeleteGroup();
    CCommandOutcome DeleteGroup(platform::Answer answer);
    // Rename This Group: the current name into GroupNameText for the name dialog;
    // RenameGroup gives the current group the name it holds then.
    CCommandOutcome BeginRenameGroup();
    CCommandOutcome RenameGroup();
    // The group editor closed: entries may have moved between any two groups.
    CCommandOutcome GroupsEdited();

    // Save: a full save now.
    CCommandOutcome SaveBook();
    // Save As: the book saved into path and living there from now on.
    CCommandOutcome SaveBookAs(const QString& path);
    // Backup: refused at once onto the book's own file; onto another file that is
    // there, the question whether to replace it. BackupBook with the answer then copies
    // the book's file as it is on disk to path.
    CCommandOutcome BeginBackup(const QString& path);
    CCommandOutcome BackupBook(const QString& path,
                               platform::Answer answer = platform::Answer::Yes);
    // Open: the book saved, and the file at path found readable; then the window
    // reads it in with the steps of a start.
    CCommandOutcome BeginOpen(const QString& path);
    // New: the book's last change saved, then a starter file written at path, which
    // the book now lives in; the window reads it in as for Open.
    CCommandOutcome BeginNew(const QString& path);
    // The window has read a file into the book: group (0 when there is no such group)
    // is current and everything is shown anew.
    CCommandOutcome BookLoaded(int group);
    // Password...: the old password as typed must be the book's (exactly; empty when
    // there is none), the new one typed twice alike; then it becomes the book's, empty
    // for no protection, and reaches the file with the save. Refused with the message
    // that says why. The texts are converted in the book's code page, which must be
    // able to hold every character of the new one.
    CCommandOutcome ChangePassword(const QString& old, const QString& typed,
                                   const QString& confirm);

    // Print Selected Entry: the selected entry itself (two of the same name are two
    // entries) on the printer the user chooses; cancelled, nothing happens.
    CCommandOutcome PrintSelected(platform::PrintDevice& device);
    // Print All: once a printer is chosen, the current group's list takes the order
    // (print::GroupPages), which it keeps, and every entry it lists is printed in it.
    CCommandOutcome PrintAll(platform::PrintDevice& device, int order);
    // A copy command's text, ready for the clipboard. shown is the card's copy of the
    // entry last shown, which the single fields take even when nothing is selected
    // now. Letter Address reads the selected entry afresh into the working entry,
    // emptied first, so with nothing selected it copies an empty entry's form.
    QString CopyText(CopyItem item, const CEntry& shown);
    // Post: the selected entry read afresh into the working entry (emptied when
    // nothing is selected) and started as a note by the note program in folder,
    // which must be there. The note program's argument is PostText.
    CCommandOutcome Post(const QString& folder, platform::Desktop& desktop);
    // The working entry, the current group's name and the phone labels as the note
    // program takes them.
    QString PostText();
    static QString PostProgram(const QString& folder);
    // Call: the selected entry read into the working entry for the call dialog; refused
    // with nothing selected, or when shown, the card's copy of the entry, has no number
    // but a Fax Number.
    CCommandOutcome BeginCall(const CEntry& shown);

    // Export: the name chosen in the save dialog completed by its filter (0-based,
    // exchange::ExportFilters); when the completed name, which the dialog did not ask
    // about, is a file that is there, the question whether to replace it. Export with
    // the answer then writes the current group, untouched, to that file.
    CCommandOutcome BeginExport(const QString& chosen, int filter);
    CCommandOutcome Export(platform::Answer answer);
    // Import and Import vCard into a new group: BeginImportGroup puts the name to
    // offer into GroupNameText for the name dialog; once it said OK, ImportIntoNewGroup
    // takes the name. The group itself is made by Import or ImportVCards with its
    // entries, so that both reach the file in one save, and an import that is
    // cancelled or brings nothing new leaves no group behind.
    CCommandOutcome BeginImportGroup(const QString& offered);
    void ImportIntoNewGroup();
    // Import: the file read, or why it cannot be; the mapping dialog then works on
    // Importing(), and Import adds its records to the new group or the current one.
    // With progress, reading may run on a worker thread (it touches nothing but the
    // file and the session) and stops, untold, once the user cancelled.
    CCommandOutcome BeginImport(const QString& path,
                                exchange::ImportFormat format = exchange::ImportFormat::None,
                                platform::WorkProgress* progress = nullptr);
    exchange::CImportSession* Importing() { return importing_ ? &*importing_ : nullptr; }
    CCommandOutcome Import();
    // Export vCard: the entries of the current group, the selected entry or the whole
    // book. Begin says why there is nothing to write; the file name the save dialog
    // offers; Export writes the cards to path in one atomic replacement, each with its
    // group as CATEGORIES and its picture inline, and says how it went.
    enum class VCardScope { Group, Entry, Book };
    CCommandOutcome BeginExportVCard(VCardScope scope);
    QString VCardFileName(VCardScope scope) const;
    CCommandOutcome ExportVCard(VCardScope scope, vcard::Version version, const QString& path);
    // The same in two steps, so that the writing may run on a worker thread: what
    // goes out, copied from the book on the window's thread, then written; with
    // progress, writing tells how far it got and once the user cancelled, stops,
    // untold, and leaves the file as it was.
    struct CVCardExport {
        std::vector<CEntry> entries;
        std::vector<std::string> groups; // each entry's group name
        vcard::Version version = vcard::Version::V4;
        CodePage page = CodePage::Utf8;
        QString path;
    };
    CVCardExport TakeVCardExport(VCardScope scope, vcard::Version version,
                                 const QString& path) const;
    static CCommandOutcome WriteVCardExport(const CVCardExport& job,
                                            platform::WorkProgress* progress = nullptr);
    // Import vCard: the cards of the files into import, or the message why nothing
    // can be imported. The book is not touched.
    // With progress, as for BeginImport.
    CCommandOutcome ReadVCards(const QStringList& paths, CVCardImport& import,
                               platform::WorkProgress* progress = nullptr);
    // Whether each card is one the book already holds: the entry with the card's UID
    // kept in its note, or, for a card without a lasting UID, the entry with its names,
    // company and (not empty) e-mail address; a card whose entry the book holds as it
    // is (picture aside) counts as unchanged.
    std::vector<CCardMatch> MatchCards(const CVCardImport& import) const;
    // Whether some card of the import is new to the book, so that it needs a group.
    bool NeedsGroup(const CVCardImport& import) const;
    // The cards the book does not hold become entries of the new group or the current
    // one, those it holds update their entries where they are (matched anew: the book
    // may have changed since they were read); photos are saved as files beside the
    // data file.
    // makeShowable turns a picture into one the card shows before it is saved.
    using PhotoConverter = std::function<void(vcard::CPhoto& photo)>;
    CCommandOutcome ImportVCards(const CVCardImport& import,
                                 const PhotoConverter& makeShowable = {});

    // Sync Account: the current group's name as the user reads it, and the sync state
    // file of the book, where the group's tie to an address book is kept.
    QString CurrentGroupName();
    QString SyncStatePath() const;
    // Sync Now: the account, where its password is kept and a copy of every group the
    // state file ties to an address book, in plan; or the message why there is nothing
    // to sync. The groups must not change until FinishSync.
    CCommandOutcome BeginSync(carddav::CSyncPlan& plan);
    // The sync has ended, gone through or not: what it brought is applied to the
    // groups and the book saved, and only then does the state file learn what the
    // server holds now. A group that changed while it synced takes none of it, and
    // nothing is recorded for it: the next sync finds the same. The report says what
    // moved, the conflicts, and why it stopped; quiet, only conflicts and failures.
    CCommandOutcome FinishSync(const carddav::CSyncPlan& plan,
                               const std::vector<carddav::CGroupSyncResult>& results,
                               bool quiet = false);
    // The last FinishSync's report in words, whether it was shown or not, and whether
    // the sync went wrong: it stopped before its end, or was not recorded.
    const QString& LastSyncReport() const { return syncReport_; }
    bool LastSyncFailed() const { return syncFailed_; }

    const CImportSummary& LastImport() const { return lastImport_; }

private:
    CCommandOutcome NothingSelected() const;
    // The group ImportIntoNewGroup named, made now and current; false when none was named.
    bool OpenNewGroup();

    CContactBook& book_;
    int selected_ = 0;
    exchange::CExportTarget exporting_;
    bool exportAsked_ = false;
    std::optional<exchange::CImportSession> importing_;
    std::optional<std::string> newGroup_;
    CImportSummary lastImport_;
    QString syncReport_;
    bool syncFailed_ = false;
};
