#include "store/ContactBook.h"

#include "store/BookLock.h"
#include "store/Scramble.h"
#include "store/TextCodec.h"

CContactBook::CContactBook()
    : file_(QString()),
      saver_(std::make_unique<CBackgroundSaver>(
          [this] { return Snapshot(); },
          [this](const CSaveReport& report) { BackgroundSaveFinished(report); })) {}

CSaveReport CContactBook::UseFile(const QString& path) {
    saver_->Wait();
    saver_->MarkSaved(); // what was pending belongs to the file left behind
    file_.SetPath(path);
    if (file_.Exists())
        return {};
    return file_.CreateStarterFile();
}

bool CContactBook::LoadFileTrailer() {
    saver_->Wait();
    datafile::CFileTrailer trailer;
    trailer.labels = labels_;
    trailer.groupName0 = store_.GroupName(0);
    trailer.groupName1 = store_.GroupName(1);
    trailer.password = password;
    // The password question compares in the file's code page, known before the groups.
    const CodePage before = store_.GetCodePage();
    CodePage page = before;
    const bool found = file_.LoadFileTrailer(trailer, passwordRequired, &page);
    store_.SetCodePage(page);
    // A file without a trailer (a new one) goes on with the texts of the book before,
    // which must be in this file's code page to be shown, compared and saved right.
    if (!found && page != before) {
        const TextCodec from(before);
        const TextCodec to(page);
        const auto recode = [&](std::string& text) { text = to.FromUi(from.ToUi(text)); };
        for (int label = 0; label < CFieldLabels::kCount; ++label)
            recode(trailer.labels[label]);
        recode(trailer.groupName0);
        recode(trailer.groupName1);
        recode(password);
    }
    labels_ = trailer.labels;
    store_.SetGroupName(0, trailer.groupName0);
    store_.SetGroupName(1, trailer.groupName1);
    if (found)
        password = trailer.password;
    return found;
}

CLoadReport CContactBook::LoadGroups() {
    saver_->Wait();
    return file_.LoadGroups(store_);
}

datafile::CFileTrailer CContactBook::TrailerToSave() const {
    datafile::CFileTrailer trailer;
    trailer.password = password;
    Scramble(trailer.password, kPasswordShift);
    trailer.labels = labels_;
    trailer.groupName0 = store_.GroupName(0);
    trailer.groupName1 = store_.GroupName(1);
    return trailer;
}

CSaveReport CContactBook::Save() {
    saver_->Wait();
    CSaveReport report = file_.Write(store_, TrailerToSave());
    failureTold_ = !report.ok;
    if (report.ok)
        saver_->MarkSaved();
    return report;
}

bool CContactBook::SameFile(const QString& a, const QString& b) {
    return CBookLock::BookIdentity(a) == CBookLock::BookIdentity(b);
}

CSaveReport CContactBook::SaveAs(const QString& path) {
    if (SameFile(path, Path()))
        return Save();
    saver_->Wait();
    CDataFile target(path);
    CSaveReport report = target.Write(store_, TrailerToSave());
    failureTold_ = !report.ok;
    if (!report.ok)
        return report;
    file_.SetPath(path);
    saver_->MarkSaved();
    return report;
}

CSaveReport CContactBook::StartNewFile(const QString& path) {
    saver_->Wait();
    CDataFile target(path);
    CSaveReport report = target.Replace(datafile::StarterFile());
    if (!report.ok)
        return report;
    file_.SetPath(path);
    saver_->MarkSaved(); // what was pending belongs to the file left behind
    return report;
}

CSaveReport CContactBook::Backup(const QString& target) {
    if (SameFile(target, Path())) {
        return CSaveReport::Failed(
            QStringLiteral("A backup cannot replace the address book it is made of.\n"
                           "Choose another file."),
            QStringLiteral("Backup"));
    }
    // A save under way ends first, so the copy is a whole file.
    saver_->Wait();
    const std::optional<CRawFile> raw = file_.ReadRaw();
    if (!raw)
        return CSaveReport::Failed(QStringLiteral("Reading file failed."),
                                   QStringLiteral("Backup"));
    return CDataFile(target).Replace(raw->View());
}

void CContactBook::Changed() {
    saver_->Schedule();
}

CBackgroundSaver::Job CContactBook::Snapshot() {
    // Entries share their texts, so the copy costs little; the saving thread then
    // owns it alone.
    auto store = std::make_shared<const CGroupStore>(store_);
    auto trailer = std::make_shared<const datafile::CFileTrailer>(TrailerToSave());
    CDataFile* file = &file_;
    return [file, store, trailer] { return file->Write(*store, *trailer); };
}

void CContactBook::BackgroundSaveFinished(const CSaveReport& report) {
    if (report.ok) {
        failureTold_ = false;
        return;
    }
    if (failureTold_)
        return;
    failureTold_ = true;
    if (onSaveFailure_)
        onSaveFailure_(report);
}

std::string CountText(const CGroupList& list) {
    if (list.GetCount() == 1)
        return list.EntryAt(1)->IsPlaceholder() ? " [empty]" : " [1 entry]";
    return " [" + std::to_string(list.GetCount()) + " entries]";
}
