#pragma once

class CContactBook;
class QWidget;

namespace platform {
class Prompter;
}

// The three commands of the Group menu that add, delete and rename a group, whole:
// each asks what it must ask (name dialog, confirmation) and changes the book. The
// caller then refreshes what it shows of the groups.
namespace groups {

// Add a Group: saves, asks for the name, adds the group last and loads the file again.
// The new group (current now), or -1 when nothing was added (cancelled, or a save
// failed, which was told).
int RunAddGroup(CContactBook& book, platform::Prompter& prompter, QWidget* parent);

// Delete This Group, on the current group: asks, then saves the file without it and
// loads it again. True when the group is gone (group 0 is current then).
bool RunDeleteGroup(CContactBook& book, platform::Prompter& prompter);

// Rename This Group, on the current group: asks for the new name. True on OK.
bool RunRenameGroup(CContactBook& book, platform::Prompter& prompter, QWidget* parent);

} // namespace groups
