#pragma once

#include "store/DataFile.h"
#include "store/FieldLabels.h"
#include "store/GroupStore.h"

#include <QString>
#include <string>

namespace platform {
class Prompter;
}

// Everything one data file holds while the program runs: the groups, the field
// labels, the names of the two fixed groups and the password, with the steps that
// read and write them. The main window owns one and shows it.
class CContactBook {
public:
    explicit CContactBook(platform::Prompter& prompter);

    CGroupStore& Store() { return store_; }
    const CGroupStore& Store() const { return store_; }
    CFieldLabels& Labels() { return labels_; }
    const CFieldLabels& Labels() const { return labels_; }
    CDataFile& File() { return file_; }
    const QString& Path() const { return file_.Path(); }

    // The password in clear; empty when the file is not protected.
    std::string password;
    // Set when the file read had a password; cleared once the user gave it.
    bool passwordRequired = false;

    // Points the book at a file; creates it (the starter file) when it does not
    // exist. False when it had to be created and could not be.
    bool UseFile(const QString& path);
    // Reads the trailer: password, labels and the fixed groups' names.
    bool LoadFileTrailer();
    // Counts and loads the groups; a file that cannot be read ends the program.
    void LoadGroups();
    // A full save: groups and trailer in one atomic replacement. Failures are told.
    bool Save();
    // The trailer a save writes: the password scrambled, the labels, the fixed
    // groups' names. With a copy of the store, what a save on another thread needs.
    datafile::CFileTrailer TrailerToSave() const;

private:
    platform::Prompter& prompter_;
    CDataFile file_;
    CGroupStore store_;
    CFieldLabels labels_;
};

// " [empty]", " [1 entry]" or " [<n> entries]" for a group, as the name-list label
// and nothing else shows it.
std::string CountText(const CGroupList& list);
