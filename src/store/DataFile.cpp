#include "store/DataFile.h"

#include "store/GroupStore.h"
#include "store/PageMemory.h"
#include "store/PrivateFile.h"
#include "store/Scramble.h"
#include "store/TextCodec.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kError = QStringLiteral("Error");

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

CSaveReport WriteFailed(const QString& reason) {
    return CSaveReport::Failed(
        QStringLiteral("Writing the file failed: %1\nSave Failed.").arg(reason), kError);
}

// A file-size limit must fail the write rather than end the program with every
// edit lost. Looked at before every save, as anything may set the default back;
// a handler of the program's own is left alone.
void IgnoreFileSizeSignal() {
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 ||
        now.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// Makes a rename in dir survive a power cut.
void SyncFolder(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A write cut short (a full disk, a size limit) returns what it wrote without an
// error: writing the rest again is what makes the system tell why, and the file
// keep the reason.
bool WriteAll(QSaveFile& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const qint64 put = file.write(bytes.data(), qint64(bytes.size()));
        if (put <= 0)
            return false;
        bytes.remove_prefix(std::size_t(put));
    }
    return true;
}

// Copies source to a new file target, which must not exist yet; the errno of the
// first failure, 0 on success.
int CopyNew(const QByteArray& source, const QByteArray& target) {
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat info {};
    ::fstat(in, &info);
    const int out =
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, buffer + done, std::size_t(got - done));
            if (put < 0 && errno != EINTR)
                error = errno;
            else if (put > 0)
                done += put;
        }
        if (error != 0)
            break;
    }
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    ::close(out);
    ::close(in);
    if (error != 0)
        ::unlink(target.constData());
    return error;
}

} // namespace

CDataFile::CDataFile(QString path) : path_(std::move(path)) {}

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

std::optional<CRawFile> CDataFile::ReadRaw(ReadFailure* failure) const {
    const auto fail = [failure](ReadFailure why) {
        if (failure != nullptr)
            *failure = why;
        return std::nullopt;
    };
    // Not blocking: opening a FIFO would wait for a writer that never comes.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(ReadFailure::CannotOpen);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return fail(ReadFailure::CannotOpen);
    }
    if (!S_ISREG(info.st_mode)) {
        // A folder keeps the message it has always had.
        ::close(fd);
        return fail(S_ISDIR(info.st_mode) ? ReadFailure::CannotOpen : ReadFailure::NotRegular);
    }
    // One byte more than the size, so that the end shows without growing the buffer;
    // left uninitialised, as the read fills it.
    std::size_t capacity = info.st_size > 0 ? std::size_t(info.st_size) + 1 : std::size_t(1) << 16;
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
            return fail(ReadFailure::CannotOpen);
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
        return CSaveReport::Failed(QStringLiteral("Reading file failed."), kError);
    }
    // Read-only means no write permission bits at all; root would otherwise be let
    // through by access().
    const bool readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                          (::access(name.constData(), W_OK) != 0 && errno != ENOENT);
    if (readOnly) {
        return CSaveReport::Failed(
            QStringLiteral("File is set to Read-only, can't write the file.\nSave Failed."),
            kError);
    }
    return {};
}

QString CDataFile::FreeKeepName() const {
    const QFileInfo file(path_);
    const QString real = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    for (int n = 1;; ++n) {
        const QString name =
            real + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n));
        // A name that cannot even be looked at is given too: keeping under it says why.
        struct stat info {};
        if (::lstat(QFile::encodeName(name).constData(), &info) != 0)
            return name;
    }
}

std::optional<QString> CDataFile::KeepOriginal() const {
    const QString real = QFileInfo(path_).canonicalFilePath();
    if (real.isEmpty())
        return std::nullopt; // gone: nothing left to keep
    const QByteArray source = QFile::encodeName(real);
    for (;;) {
        const QString name = FreeKeepName();
        const QByteArray target = QFile::encodeName(name);
        // A second name for the same bytes: the replacing save gives the file new
        // ones and leaves these to the kept name. Neither call overwrites a name
        // that appeared meanwhile.
        int error = ::link(source.constData(), target.constData()) == 0 ? 0 : errno;
        if (error == EPERM || error == EMLINK || error == EXDEV || error == EOPNOTSUPP ||
            error == ENOSYS)
            error = CopyNew(source, target); // a file system without links
        if (error == EEXIST)
            continue;
        if (error != 0) {
            return QStringLiteral("Keeping the damaged original as %1 failed: %2\nSave Failed.")
                .arg(name, SystemReason(error));
        }
        SyncFolder(QFileInfo(real).absolutePath());
        return std::nullopt;
    }
}

CSaveReport CDataFile::WriteAtomically(const std::function<bool(QSaveFile& file)>& write) {
    IgnoreFileSizeSignal();
    if (keepOriginal_) {
        // Before anything is written: written in place, the original is gone at open.
        if (const std::optional<QString> failed = KeepOriginal())
            return CSaveReport::Failed(*failed, kError);
        keepOriginal_ = false;
    }
    const bool existed = store::FileExists(path_);
    QSaveFile file(path_);
    file.setDirectWriteFallback(true);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok)
        ok = store::MakeOwnerOnly(file, existed) && write(file);
    QString reason;
    // Synced here and not only in commit(), which does not look at the outcome: a
    // disk that fills up late says so only now.
    if (ok && ::fsync(file.handle()) != 0) {
        reason = SystemReason(errno);
        ok = false;
    }
    if (ok)
        ok = file.commit();
    if (!ok) {
        if (reason.isEmpty())
            reason = file.errorString();
        file.cancelWriting();
        return WriteFailed(reason);
    }
    const QFileInfo target(path_);
    SyncFolder(target.exists() ? QFileInfo(target.canonicalFilePath()).absolutePath()
                               : target.absolutePath());
    return {};
}

CSaveReport CDataFile::CreateStarterFile() {
    return WriteAtomically([](QSaveFile& file) { return WriteAll(file, datafile::StarterFile()); });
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

CSaveReport CDataFile::Replace(std::string_view bytes) {
    kept_.reset();
    if (CSaveReport checked = CheckWritable(); !checked.ok)
        return checked;
    return WriteAtomically([bytes](QSaveFile& file) { return WriteAll(file, bytes); });
}

CLoadReport CDataFile::LoadGroups(CGroupStore& store) {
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
    ReadFailure failure = ReadFailure::CannotOpen;
    if (!raw) {
        raw = ReadRaw(&failure);
        if (raw)
            shape = datafile::MeasureData(raw->View());
    }
    if (!raw) {
        return CLoadReport::Fatal(
            failure == ReadFailure::NotRegular
                ? QStringLiteral("The data file %1 is not a regular file and cannot be read.")
                      .arg(path_)
                : QStringLiteral("Fatal error executing the program : can't open file"),
            QStringLiteral("Fatal Error"));
    }
    // Looked at before loading, which rewrites the bytes.
    keepOriginal_ = datafile::LooksDamaged(raw->View(), shape);
    CLoadReport report;
    if (keepOriginal_) {
        report = CLoadReport::Warning(
            QStringLiteral("The data file %1 is damaged: not all of it could be read.\nWhat "
                           "could be read is shown. Before the book is saved, the original "
                           "file is kept as %2.")
                .arg(path_, FreeKeepName()),
            QStringLiteral("Orvanta"));
    }
    store.SetCodePage(shape.utf8 ? CodePage::Utf8 : CodePage::Windows1252);
    store.Reset(shape.groupCount);
    if (datafile::LoadDataFile(std::move(raw->bytes), shape.dataSize, store) !=
        datafile::LoadResult::Ok) {
        return CLoadReport::Fatal(
            QStringLiteral(
                "Severe internal error. If problem persists, please contact me.(ERR:001)"),
            kError);
    }
    return report;
}

bool CDataFile::LoadFileTrailer(datafile::CFileTrailer& trailer, bool& passwordRequired,
                                CodePage* page) {
    bool found = false;
    kept_.reset();
    // Taken before reading, so that a change during the read is never mistaken for
    // the bytes read.
    const std::optional<Identity> before = IdentityOf(path_);
    if (std::optional<CRawFile> raw = ReadRaw()) {
        const datafile::CDataShape shape = datafile::MeasureData(raw->View());
        found = datafile::LoadFileTrailer(raw->View(), shape, trailer);
        if (page != nullptr)
            *page = shape.utf8 ? CodePage::Utf8 : CodePage::Windows1252;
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
