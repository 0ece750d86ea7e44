#pragma once

#include "platform/Prompter.h"
#include "store/LoadReport.h"
#include "store/SaveReport.h"

#include <string>
#include <string_view>

class CContactBook;
class CGroupStore;

// Adding, deleting and renaming groups on the open contact book. Adding and deleting
// write the whole file in one atomic save and then load it again, so that memory is
// always what the loader read; a save that fails leaves memory and file as they were.
namespace groups {

// Only user groups can be deleted.
inline bool CanDeleteGroup(int group) {
    return group >= 2;
}

// A group name as the file can hold it: without control bytes, which are the file's
// delimiters and would break its structure.
std::string CleanGroupName(std::string_view name);

// How an add or a delete went. Done: the file holds the change and memory is what the
// load after it read (its report may still carry a warning or be fatal). Not done:
// refused, or the save failed (its report says why); nothing changed.
struct CGroupChange {
    bool done = false;
    CSaveReport save;
    CLoadReport reload;
};

// Adds a group of that name after the last one, holding one empty entry, saves the
// file and loads it again; the new group becomes current.
CGroupChange AddGroup(CContactBook& book, std::string_view name);

// Adds an empty group of that name in memory only and makes it current: for a change
// that brings the group its entries and reaches the file with them, in one save.
int AppendGroup(CGroupStore& store, std::string_view name);

// "Do you really want to delete the group ...?", naming it as the user sees it, asked
// before a delete; only Yes deletes.
platform::MessageBox DeleteGroupQuestion(const QString& name);

// Saves the file without the user group (2 or more) and loads it again; later groups
// move up by one and group 0 becomes current.
CGroupChange DeleteGroup(CContactBook& book, int group);

// Gives the group a new name in memory: for a user group its entries' Group Name too.
// The file takes it at the next save (the group header, or the trailer for 0 and 1).
void RenameGroup(CContactBook& book, int group, std::string_view name);

} // namespace groups
