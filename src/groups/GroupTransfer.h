#pragma once

#include "store/GroupStore.h"

#include <vector>

// Moving and copying entries between two groups, as the group editor does it, and the
// lines that editor shows for a group. The editor numbers its sort methods its own way.
enum GroupEditorSort { EditorByFirstName = 0, EditorByLastName = 1, EditorByCompany = 2 };

// True when a group is shown as the single line "{ EMPTY }": it holds no entries, or
// only the placeholder.
bool IsShownEmpty(const CGroupList& list);

// The lines of a group in the editor, sorted without regard to case; each carries its
// entry's position - 1. A group shown as empty gives the one line "{ EMPTY }" (data 0)
// under every method; otherwise entries without the texts a method shows get no line.
std::vector<CNameItem> GroupEditorLines(const CGroupList& list, int sortMethod, CodePage page);

enum class TransferResult {
    Done,
    SameGroup,     // source and destination are one group
    SourceIsEmpty, // the source is shown as "{ EMPTY }"
    NoSuchEntry,   // position outside the source
    NotInserted,   // the destination could not take the entry; the source is unchanged
};

// Puts a copy of the entry at position of group from in front of group to, its Group
// Name set to that group's name; a lone placeholder there gives way. A move then takes
// the entry out of the source, but only once the copy is in place.
TransferResult CopyEntry(CGroupStore& store, int from, int to, int position);
TransferResult MoveEntry(CGroupStore& store, int from, int to, int position);
