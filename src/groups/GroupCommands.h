#pragma once

#include <string>
#include <string_view>

class CContactBook;

namespace platform {
class Prompter;
}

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

// First step of Add a Group: saves the file. When that fails, why is told,
// "Add group failed" follows, and false ends the command.
bool SaveBeforeAddGroup(CContactBook& book, platform::Prompter& prompter);

// Adds a group of that name after the last one, holding one empty entry, saves the
// file and loads it again; the new group becomes current. Returns its number, or -1
// when the save failed (told, with "Add group failed"; nothing changed).
int AddGroup(CContactBook& book, platform::Prompter& prompter, std::string_view name);

// "Do you really want to delete ...?": true only for Yes.
bool ConfirmDeleteGroup(platform::Prompter& prompter);

// Saves the file without the user group (2 or more) and loads it again; later groups
// move up by one and group 0 becomes current. False when the group cannot be deleted
// or the save failed (told; nothing changed).
bool DeleteGroup(CContactBook& book, platform::Prompter& prompter, int group);

// Gives the group a new name in memory: for a user group its entries' Group Name too.
// The file takes it at the next save (the group header, or the trailer for 0 and 1).
void RenameGroup(CContactBook& book, int group, std::string_view name);

} // namespace groups
