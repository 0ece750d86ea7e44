#pragma once

#include "store/BackgroundSaver.h"
#include "store/DataFile.h"
#include "store/FieldLabels.h"
#include "store/GroupStore.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>

// Everything one data file holds while the program runs: the groups, the field
// labels, the names of the two fixed groups and the password, with the steps that
// read and write them. The main window owns one, shows it and tells the user what
// its loads and saves report.
class CContactBook {
public:
    // Called with a failed save in the background that the user is to hear of.
    using SaveFailureHandler = std::function<void(const CSaveReport&)>;

    CContactBook();

    CGroupStore& Store() { return store_; }
    const CGroupStore& Store() const { return store_; }
    CFieldLabels& Labels() { return labels_; }
    const CFieldLabels& Labels() const { return labels_; }
    const QString& Path() const { return file_.Path(); }

    // The password in clear; empty when the file is not protected.
    std::string password;
    // Set when the file read had a password; cleared once the user gave it.
    bool passwordRequired = false;

    // A change the user completed: the book is saved soon after, in the background.
    // The first failure of such saves goes to the handler; later ones do not, until
    // one succeeds.
    void Changed();
    void SetSaveFailureHandler(SaveFailureHandler handler) { onSaveFailure_ = std::move(handler); }
    // Changes that are not on disk yet.
    bool HasUnsavedChanges() const { return saver_->HasUnsavedChanges(); }
    CBackgroundSaver& Saver() { return *saver_; }

    // Points the book at a file; creates it (the starter file) when it does not
    // exist. A failure when it had to be created and could not be.
    CSaveReport UseFile(const QString& path);
    // Reads the trailer: password, labels and the fixed groups' names; and the
    // file's code page, which the password is typed in.
    bool LoadFileTrailer();
    // Counts and loads the groups; a file that cannot be read is a fatal report.
    CLoadReport LoadGroups();
    // A full save now: groups and trailer in one atomic replacement, after any save in
    // the background has ended. The caller tells a failure: saves in the background
    // then keep quiet about theirs until one succeeds.
    CSaveReport Save();
    // Save As: a full save into another file, which the book then lives in. On a
    // failure the book stays with its file, which keeps every later save safe.
    CSaveReport SaveAs(const QString& path);
    // New: the other file replaced by a starter file, which the book then lives in;
    // its contents are read with the steps of a start. On a failure nothing changed.
    CSaveReport StartNewFile(const QString& path);
    // Backup: a copy of the file as it is on disk, once a save under way has ended.
    // Never over the book's own file.
    CSaveReport Backup(const QString& target);
    // Whether two paths name the same file, however they are spelt.
    static bool SameFile(const QString& a, const QString& b);

    // The trailer a save writes: the password scrambled, the labels, the fixed
    // groups' names. With a copy of the store, what a save on another thread needs.
    datafile::CFileTrailer TrailerToSave() const;

private:
    CBackgroundSaver::Job Snapshot();
    void BackgroundSaveFinished(const CSaveReport& report);

    CDataFile file_;
    CGroupStore store_;
    CFieldLabels labels_;
    SaveFailureHandler onSaveFailure_;
    bool failureTold_ = false;
    // Last, so that it ends, and its saving thread with it, before what it saves.
    std::unique_ptr<CBackgroundSaver> saver_;
};

// " [empty]", " [1 entry]" or " [<n> entries]" for a group, as the name-list label
// and nothing else shows it.
std::string CountText(const CGroupList& list);
