#include "store/DataFile.h"

#include "platform/Prompter.h"
#include "store/GroupStore.h"
#include "store/Scramble.h"
#include "store/TextCodec.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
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

} // namespace

CDataFile::CDataFile(QString path, platform::Prompter& prompter)
    : path_(std::move(path)), prompter_(prompter) {}

bool CDataFile::Exists() const {
    return QFileInfo::exists(path_);
}

std::optional<QByteArray> CDataFile::ReadRaw() const {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // One byte more than the size, so that the end shows without growing the buffer;
    // left uninitialised, as the read fills it.
    QByteArray bytes(::fstat(fd, &info) == 0 && info.st_size > 0 ? qsizetype(info.st_size) + 1
                                                                 : qsizetype(1) << 16,
                     Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + have, std::size_t(bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        have += qsizetype(got);
    }
    ::close(fd);
    bytes.truncate(have);
    return bytes;
}

bool CDataFile::CheckWritable() {
    struct stat info {};
    const QByteArray name = QFile::encodeName(path_);
    if (::stat(name.constData(), &info) != 0) {
        if (errno == ENOENT)
            return true; // the save creates it
        platform::Tell(prompter_, QStringLiteral("Reading file failed."), kError,
                       platform::Icon::Stop);
        return false;
    }
    // Read-only means no write permission bits at all; root would otherwise be let
    // through by access().
    const bool readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                          (::access(name.constData(), W_OK) != 0 && errno != ENOENT);
    if (readOnly) {
        platform::Tell(
            prompter_,
            QStringLiteral("File is set to Read-only, can't write the file.\nSave Failed."), kError,
            platform::Icon::Stop);
        return false;
    }
    return true;
}

bool CDataFile::WriteAtomically(const std::string& bytes) {
    QSaveFile file(path_);
    file.setDirectWriteFallback(false);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    if (ok)
        ok = file.commit();
    if (!ok) {
        const QString reason = file.errorString();
        file.cancelWriting();
        platform::Tell(prompter_,
                       QStringLiteral("Writing the file failed: %1\nSave Failed.").arg(reason),
                       kError, platform::Icon::Stop);
        return false;
    }
    const QFileInfo target(path_);
    SyncFolder(target.exists() ? QFileInfo(target.canonicalFilePath()).absolutePath()
                               : target.absolutePath());
    return true;
}

bool CDataFile::CreateStarterFile() {
    return WriteAtomically(datafile::StarterFile());
}

bool CDataFile::SaveDataFile(const CGroupStore& store, const datafile::CFileTrailer& trailer) {
    if (!CheckWritable())
        return false;
    std::string bytes;
    // The new file is usually about as big as the old one: room for it at once
    // spares copying a growing buffer.
    struct stat old {};
    if (::stat(QFile::encodeName(path_).constData(), &old) == 0 && old.st_size > 0)
        bytes.reserve(std::size_t(old.st_size) + std::size_t(old.st_size) / 8 + 4096);
    datafile::SaveDataFile(store, bytes);
    datafile::SaveFileTrailer(trailer, bytes);
    return WriteAtomically(bytes);
}

void CDataFile::LoadGroups(CGroupStore& store) {
    const std::optional<QByteArray> raw = ReadRaw();
    if (!raw) {
        platform::FailFatal(prompter_,
                            QStringLiteral("Fatal error executing the program : can't open file"),
                            QStringLiteral("Fatal Error"));
    }
    const std::string_view bytes(raw->constData(), std::size_t(raw->size()));
    store.SetCodePage(DetectCodePage(bytes));
    store.Reset(datafile::CountGroups(bytes));
    if (datafile::LoadDataFile(bytes, store) != datafile::LoadResult::Ok) {
        platform::FailFatal(
            prompter_,
            QStringLiteral(
                "Severe internal error. If problem persists, please contact me.(ERR:001)"),
            kError);
    }
}

bool CDataFile::LoadFileTrailer(datafile::CFileTrailer& trailer, bool& passwordRequired) {
    bool found = false;
    if (const std::optional<QByteArray> raw = ReadRaw())
        found = datafile::LoadFileTrailer(
            std::string_view(raw->constData(), std::size_t(raw->size())), trailer);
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
