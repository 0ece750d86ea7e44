#include "store/DataFile.h"

#include "platform/Prompter.h"
#include "store/GroupStore.h"
#include "store/PageMemory.h"
#include "store/Scramble.h"
#include "store/TextCodec.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kError = QStringLiteral("Error");

// Makes a rename in dir survive a power cut.
void SyncFolder(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteAll(QSaveFile& file, std::string_view bytes) {
    return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

CDataFile::CDataFile(QString path, platform::Prompter& prompter)
    : path_(std::move(path)), prompter_(prompter) {}

bool CDataFile::Exists() const {
    return QFileInfo::exists(path_);
}

std::optional<CDataFile::Identity> CDataFile::IdentityOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool CDataFile::Same(const Identity& a, const Identity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

std::optional<CRawFile> CDataFile::ReadRaw() const {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // One byte more than the size, so that the end shows without growing the buffer;
    // left uninitialised, as the read fills it.
    std::size_t capacity = ::fstat(fd, &info) == 0 && info.st_size > 0
                               ? std::size_t(info.st_size) + 1
                               : std::size_t(1) << 16;
    CRawFile raw{pagememory::Buffer(capacity), 0};
    const auto grow = [&raw, &capacity](std::size_t bigger) {
        std::shared_ptr<char[]> bytes = pagememory::Buffer(bigger);
        std::memcpy(bytes.get(), raw.bytes.get(), raw.size);
        raw.bytes = std::move(bytes);
        capacity = bigger;
    };
    for (;;) {
        if (raw.size == capacity)
            grow(capacity * 2); // the file grew while being read
        const ssize_t got = ::read(fd, raw.bytes.get() + raw.size, capacity - raw.size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        raw.size += std::size_t(got);
    }
    ::close(fd);
    if (raw.size == capacity)
        grow(capacity + 1);
    raw.bytes[raw.size] = '\0';
    return raw;
}

CSaveReport CDataFile::CheckWritable() const {
    struct stat info {};
    const QByteArray name = QFile::encodeName(path_);
    if (::stat(name.constData(), &info) != 0) {
        if (errno == ENOENT)
            return {}; // the save creates it
        return {false, QStringLiteral("Reading file failed."), kError};
    }
    // Read-only means no write permission bits at all; root would otherwise be let
    // through by access().
    const bool readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                          (::access(name.constData(), W_OK) != 0 && errno != ENOENT);
    if (readOnly) {
        return {false,
                QStringLiteral("File is set to Read-only, can't write the file.\nSave Failed."),
                kError};
    }
    return {};
}

CSaveReport CDataFile::WriteAtomically(const std::function<bool(QSaveFile& file)>& write) const {
    QSaveFile file(path_);
    file.setDirectWriteFallback(false);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok)
        ok = write(file);
    if (ok)
        ok = file.commit();
    if (!ok) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, QStringLiteral("Writing the file failed: %1\nSave Failed.").arg(reason),
                kError};
    }
    const QFileInfo target(path_);
    SyncFolder(target.exists() ? QFileInfo(target.canonicalFilePath()).absolutePath()
                               : target.absolutePath());
    return {};
}

bool CDataFile::Told(const CSaveReport& report) {
    if (!report.ok)
        platform::Tell(prompter_, report.text, report.caption, platform::Icon::Stop);
    return report.ok;
}

bool CDataFile::CreateStarterFile() {
    return Told(
        WriteAtomically([](QSaveFile& file) { return WriteAll(file, datafile::StarterFile()); }));
}

bool CDataFile::SaveDataFile(const CGroupStore& store, const datafile::CFileTrailer& trailer) {
    return Told(Write(store, trailer));
}

CSaveReport CDataFile::Write(const CGroupStore& store, const datafile::CFileTrailer& trailer) {
    kept_.reset();
    if (CSaveReport checked = CheckWritable(); !checked.ok)
        return checked;
    return WriteAtomically([&store, &trailer](QSaveFile& file) {
        // Written a chunk at a time: the chunk stays in the cache and the book is
        // never held twice in memory.
        std::string chunk;
        chunk.reserve(datafile::kDrainChunk + datafile::kDrainChunk / 4);
        const auto drain = [&file](std::string& bytes) {
            const bool written = WriteAll(file, bytes);
            bytes.clear();
            return written;
        };
        if (!datafile::SaveDataFile(store, chunk, drain))
            return false;
        datafile::SaveFileTrailer(trailer, chunk);
        return drain(chunk);
    });
}

void CDataFile::LoadGroups(CGroupStore& store) {
    std::optional<CRawFile> raw;
    datafile::CDataShape shape;
    if (kept_) {
        const std::optional<Identity> now = IdentityOf(path_);
        if (now && Same(*now, kept_->identity)) {
            raw = std::move(kept_->raw);
            shape = kept_->shape;
        }
        kept_.reset();
    }
    if (!raw) {
        raw = ReadRaw();
        if (raw)
            shape = datafile::MeasureData(raw->View());
    }
    if (!raw) {
        platform::FailFatal(prompter_,
                            QStringLiteral("Fatal error executing the program : can't open file"),
                            QStringLiteral("Fatal Error"));
    }
    store.SetCodePage(shape.utf8 ? CodePage::Utf8 : CodePage::Windows1252);
    store.Reset(shape.groupCount);
    if (datafile::LoadDataFile(std::move(raw->bytes), shape.dataSize, store) !=
        datafile::LoadResult::Ok) {
        platform::FailFatal(
            prompter_,
            QStringLiteral(
                "Severe internal error. If problem persists, please contact me.(ERR:001)"),
            kError);
    }
}

bool CDataFile::LoadFileTrailer(datafile::CFileTrailer& trailer, bool& passwordRequired) {
    bool found = false;
    kept_.reset();
    // Taken before reading, so that a change during the read is never mistaken for
    // the bytes read.
    const std::optional<Identity> before = IdentityOf(path_);
    if (std::optional<CRawFile> raw = ReadRaw()) {
        const datafile::CDataShape shape = datafile::MeasureData(raw->View());
        found = datafile::LoadFileTrailer(raw->View(), shape, trailer);
        if (before)
            kept_ = Kept{std::move(*raw), shape, *before};
    }
    if (found && !trailer.password.empty()) {
        passwordRequired = true;
        Scramble(trailer.password, -kPasswordShift);
    }
    trailer.labels.FillDefaults();
    if (trailer.groupName0.empty())
        trailer.groupName0 = CGroupStore::kDefaultGroupName0;
    if (trailer.groupName1.empty())
        trailer.groupName1 = CGroupStore::kDefaultGroupName1;
    return found;
}
