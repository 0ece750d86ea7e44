#pragma once

#include "store/DataFileFormat.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace platform {
class Prompter;
}

class CGroupStore;

// The data file on disk: reading it, and replacing it whole and atomically.
// Failures are told through the prompter with the program's fixed texts.
class CDataFile {
public:
    CDataFile(QString path, platform::Prompter& prompter);

    const QString& Path() const { return path_; }
    void SetPath(QString path) { path_ = std::move(path); }
    bool Exists() const;

    // Writes the file of a first start (a placeholder in groups 0 and 1, no trailer).
    bool CreateStarterFile();

    // Replaces the file with the store's groups and the trailer, both in one atomic
    // step: a failed save says so and leaves the old file as it was.
    bool SaveDataFile(const CGroupStore& store, const datafile::CFileTrailer& trailer);

    // Counts and loads the groups. A file that cannot be read ends the program.
    void LoadGroups(CGroupStore& store);

    // Reads the trailer over the values given and gives every empty label and fixed
    // group name its default. The password comes back unscrambled; a stored password
    // sets passwordRequired. False when the file has no trailer (or cannot be read).
    bool LoadFileTrailer(datafile::CFileTrailer& trailer, bool& passwordRequired);

    // The raw bytes, or nothing when the file cannot be read.
    std::optional<QByteArray> ReadRaw() const;

private:
    bool CheckWritable();
    bool WriteAtomically(const std::string& bytes);

    QString path_;
    platform::Prompter& prompter_;
};
