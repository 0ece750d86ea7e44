#include "store/ContactBook.h"

#include "store/Scramble.h"

CContactBook::CContactBook(platform::Prompter& prompter)
    : prompter_(prompter), file_(QString(), prompter) {}

bool CContactBook::UseFile(const QString& path) {
    file_.SetPath(path);
    if (file_.Exists())
        return true;
    return file_.CreateStarterFile();
}

bool CContactBook::LoadFileTrailer() {
    datafile::CFileTrailer trailer;
    trailer.labels = labels_;
    trailer.groupName0 = store_.GroupName(0);
    trailer.groupName1 = store_.GroupName(1);
    trailer.password = password;
    const bool found = file_.LoadFileTrailer(trailer, passwordRequired);
    labels_ = trailer.labels;
    store_.SetGroupName(0, trailer.groupName0);
    store_.SetGroupName(1, trailer.groupName1);
    if (found)
        password = trailer.password;
    return found;
}

void CContactBook::LoadGroups() {
    file_.LoadGroups(store_);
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

bool CContactBook::Save() {
    return file_.SaveDataFile(store_, TrailerToSave());
}

std::string CountText(const CGroupList& list) {
    if (list.GetCount() == 1)
        return list.EntryAt(1)->IsPlaceholder() ? " [empty]" : " [1 entry]";
    return " [" + std::to_string(list.GetCount()) + " entries]";
}
