#pragma once

#include "store/DataFileFormat.h"
#include "store/LoadReport.h"
#include "store/SaveReport.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class CGroupStore;
class QSaveFile;

// A whole file as read, with one byte to spare after it.
struct CRawFile {
    std::shared_ptr<char[]> bytes;
    std::size_t size = 0;
    std::string_view View() const { return {bytes.get(), size}; }
};

// The data file on disk: reading it, and replacing it whole and atomically.
// Failures come back as reports with the program's fixed texts, for the caller to
// show; nothing here talks to the user or ends the program.
class CDataFile {
public:
    explicit CDataFile(QString path);

    const QString& Path() const { return path_; }
    void SetPath(QString path) {
        path_ = std::move(path);
        kept_.reset();
        keepOriginal_ = false;
    }
    bool Exists() const;

    // Writes the file of a first start (a placeholder in groups 0 and 1, no trailer).
    CSaveReport CreateStarterFile();

    // Replaces the file with the store's groups and the trailer, both in one atomic
    // step: a failed save leaves the old file as it was and reports why. Only where
    // the folder refuses a new file is a writable file written in place, without that.
    // Any thread, while no other member of this object runs.
    CSaveReport Write(const CGroupStore& store, const datafile::CFileTrailer& trailer);

    // Replaces the file with these bytes, as Write does: a copy of another book.
    CSaveReport Replace(std::string_view bytes);

    // Counts and loads the groups. A file that cannot be read, or is no regular file,
    // is a fatal report: the program cannot go on without its book. Reuses the bytes
    // LoadFileTrailer read when the file has not changed since. A damaged file is
    // loaded as far as it can be, with a warning in the report, and the next save
    // keeps its original beside it.
    CLoadReport LoadGroups(CGroupStore& store);

    // Reads the trailer over the values given and gives every empty label and fixed
    // group name its default. The password comes back unscrambled; a stored password
    // sets passwordRequired. False when the file has no trailer (or cannot be read).
    // page: the file's code page, when it could be read.
    bool LoadFileTrailer(datafile::CFileTrailer& trailer, bool& passwordRequired,
                         CodePage* page = nullptr);

    enum class ReadFailure { CannotOpen, NotRegular };
    // The raw bytes, or nothing when the file cannot be read. Only a regular file
    // is read (a symlink to one is): a FIFO would block and a device never end. A
    // folder cannot be opened, anything else is not regular.
    std::optional<CRawFile> ReadRaw(ReadFailure* failure = nullptr) const;

    // The name the original of this file is kept under when it is damaged: the
    // first of "<file>.damaged", "<file>.damaged-2", ... not taken yet.
    QString FreeKeepName() const;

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
    // Replaces the file with what write puts into it, or leaves it as it was. Where
    // the folder refuses the temporary file, a writable file is written in place.
    CSaveReport WriteAtomically(const std::function<bool(QSaveFile& file)>& write);
    // Keeps the file as it is now under FreeKeepName(); the reason when it cannot.
    std::optional<QString> KeepOriginal() const;

    QString path_;
    // The bytes the trailer was read from, kept for the load that follows it.
    struct Kept {
        CRawFile raw;
        datafile::CDataShape shape;
        Identity identity;
    };
    std::optional<Kept> kept_;
    // Set by a load that found the file damaged, until a save has kept it.
    bool keepOriginal_ = false;
};
