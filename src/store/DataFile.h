#pragma once

#include "store/DataFileFormat.h"
#include "store/SaveReport.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {
class Prompter;
}

class CGroupStore;
class QSaveFile;

// A whole file as read, with one byte to spare after it.
struct CRawFile {
    std::shared_ptr<char[]> bytes;
    std::size_t size = 0;
    std::string_view View() const { return {bytes.get(), size}; }
};

// The data file on disk: reading it, and replacing it whole and atomically.
// Failures are told through the prompter with the program's fixed texts.
class CDataFile {
public:
    CDataFile(QString path, platform::Prompter& prompter);

    const QString& Path() const { return path_; }
    void SetPath(QString path) {
        path_ = std::move(path);
        kept_.reset();
    }
    bool Exists() const;

    // Writes the file of a first start (a placeholder in groups 0 and 1, no trailer).
    bool CreateStarterFile();

    // Replaces the file with the store's groups and the trailer, both in one atomic
    // step: a failed save says so and leaves the old file as it was.
    bool SaveDataFile(const CGroupStore& store, const datafile::CFileTrailer& trailer);
    // The same save, reporting instead of telling. May run on another thread while
    // this thread calls no other member of this object.
    CSaveReport Write(const CGroupStore& store, const datafile::CFileTrailer& trailer);

    // Counts and loads the groups. A file that cannot be read ends the program.
    // Reuses the bytes LoadFileTrailer read when the file has not changed since.
    void LoadGroups(CGroupStore& store);

    // Reads the trailer over the values given and gives every empty label and fixed
    // group name its default. The password comes back unscrambled; a stored password
    // sets passwordRequired. False when the file has no trailer (or cannot be read).
    bool LoadFileTrailer(datafile::CFileTrailer& trailer, bool& passwordRequired);

    // The raw bytes, or nothing when the file cannot be read.
    std::optional<CRawFile> ReadRaw() const;

private:
    // What tells one version of the file from another.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
    };
    static std::optional<Identity> IdentityOf(const QString& path);
    static bool Same(const Identity& a, const Identity& b);

    CSaveReport CheckWritable() const;
    // Replaces the file with what write puts into it, or leaves it as it was.
    CSaveReport WriteAtomically(const std::function<bool(QSaveFile& file)>& write) const;
    bool Told(const CSaveReport& report);

    QString path_;
    platform::Prompter& prompter_;
    // The bytes the trailer was read from, kept for the load that follows it.
    struct Kept {
        CRawFile raw;
        datafile::CDataShape shape;
        Identity identity;
    };
    std::optional<Kept> kept_;
};
