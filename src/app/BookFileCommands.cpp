#include "app/BookCommands.h"
#include "carddav/SyncAccount.h"
#include "carddav/SyncTie.h"

#include <QDir>
#include <QFileInfo>

// The file commands of the command layer: saving, saving elsewhere, copying the book's
// file and switching to another one.

namespace {

constexpr unsigned kEverything = CCommandOutcome::GroupSelector | CCommandOutcome::NameList |
                                 CCommandOutcome::GroupCommands | CCommandOutcome::Card |
                                 CCommandOutcome::SortOrder;

CCommandOutcome Failed(const CSaveReport& report) {
    CCommandOutcome outcome;
    outcome.messages.push_back(
        {report.text, report.caption, platform::Icon::Stop, platform::Buttons::Ok});
    return outcome;
}

CCommandOutcome Saved(const CSaveReport& report, unsigned refresh) {
    if (!report.ok)
        return Failed(report);
    return CCommandOutcome::Done(false, refresh, CCommandOutcome::kKeepSelection);
}

// Which address books the book's groups sync with could not follow it to its file.
platform::MessageBox StateNotCarried(const QString& error) {
    return {error + QStringLiteral("\n\nUnder Options, Sync Account, choose again which address "
                                   "book each group syncs with."),
            carddav::kAccountCaption, platform::Icon::Warning, platform::Buttons::Ok};
}

} // namespace

CCommandOutcome CBookCommands::SaveBook() {
    return Saved(book_.Save(), CCommandOutcome::None);
}

CCommandOutcome CBookCommands::SaveBookAs(const QString& path) {
    const QString before = book_.Path();
    // The title names the file the book now lives in.
    CCommandOutcome outcome = Saved(book_.SaveAs(path), CCommandOutcome::NameList);
    QString error;
    if (outcome.done && !carddav::CarrySyncState(before, book_.Path(), error))
        outcome.messages.push_back(StateNotCarried(error));
    return outcome;
}

CCommandOutcome CBookCommands::BeginBackup(const QString& path) {
    if (CContactBook::SameFile(path, book_.Path()))
        return BackupBook(path); // says why not
    CCommandOutcome outcome =
        CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
    if (QFileInfo::exists(path))
        outcome.messages.push_back({QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                        .arg(QDir::toNativeSeparators(path)),
                                    QStringLiteral("Backup"), platform::Icon::Warning,
                                    platform::Buttons::YesNo});
    return outcome;
}

CCommandOutcome CBookCommands::BackupBook(const QString& path, platform::Answer answer) {
    if (answer != platform::Answer::Yes)
        return {};
    return Saved(book_.Backup(path), CCommandOutcome::None);
}

CCommandOutcome CBookCommands::BeginOpen(const QString& path) {
    CDataFile file(path);
    if (!file.ReadRaw()) {
        CCommandOutcome outcome;
        outcome.messages.push_back(
            {QStringLiteral("Orvanta cannot open\n%1\n\nThe address book you had open stays open.")
                 .arg(QDir::toNativeSeparators(path)),
             QStringLiteral("Open"), platform::Icon::Warning, platform::Buttons::Ok});
        return outcome;
    }
    // What the user did in this book is kept before another is shown; a book with
    // nothing to keep is not written, so a read-only one can be left.
    if (book_.HasUnsavedChanges()) {
        if (const CSaveReport saved = book_.Save(); !saved.ok)
            return Failed(saved);
    }
    if (const CSaveReport used = book_.UseFile(path); !used.ok)
        return Failed(used);
    return CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
}

CCommandOutcome CBookCommands::BeginNew(const QString& path) {
    // Saving as you go leaves at most the last change unsaved; it is not dropped.
    if (book_.HasUnsavedChanges()) {
        if (const CSaveReport saved = book_.Save(); !saved.ok)
            return Failed(saved);
    }
    if (const CSaveReport started = book_.StartNewFile(path); !started.ok)
        return Failed(started);
    CCommandOutcome outcome =
        CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
    QString error;
    if (!carddav::ForgetSyncState(book_.Path(), error))
        outcome.messages.push_back(StateNotCarried(error));
    return outcome;
}

CCommandOutcome CBookCommands::BookLoaded(int group) {
    Store().SetCurrentGroup(group);
    selected_ = 0;
    return CCommandOutcome::Done(false, kEverything, 0);
}
