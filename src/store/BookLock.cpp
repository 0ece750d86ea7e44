/*
 * Takes an exclusive flock on a per-book file in the runtime folder. The lock file is named after
 * a hash of the book's real path, so every copy opening the same book, however its path is
 * spelled, meets the same lock. The lock lives as long as the held descriptor: a move passes the
 * descriptor on, and Release closes it. Take also derives the socket name the holder listens on.
 */
#include "store/BookLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The runtime folder is this user's and this machine's alone, which is exactly the
// reach the lock must have.
QString LockFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // When Qt reports no runtime folder, the temp folder is used instead.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

CBookLock::~CBookLock() {
    Release();
}

CBookLock::CBookLock(CBookLock&& other) noexcept
    : fd_(other.fd_), state_(other.state_), serverName_(std::move(other.serverName_)),
      error_(std::move(other.error_)) {
    // The moved-from object is left with -1 so that its destructor closes nothing.
    other.fd_ = -1;
}

CBookLock& CBookLock::operator=(CBookLock&& other) noexcept {
    if (this != &other) {
        // The current lock is dropped before the other one's descriptor is taken, so it is not
        // leaked.
        Release();
        fd_ = other.fd_;
        state_ = other.state_;
        serverName_ = std::move(other.serverName_);
        error_ = std::move(other.error_);
        other.fd_ = -1;
    }
    return *this;
}

void CBookLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing the last descriptor releases the lock
        fd_ = -1;
    }
}

QString CBookLock::BookIdentity(const QString& dataFile) {
    const QFileInfo file(dataFile);
    // canonicalFilePath resolves links and is empty when the file does not exist.
    const QString real = file.canonicalFilePath();
    if (!real.isEmpty())
        return real;
    // Not made yet: its folder's real path decides.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    // Example: with /home/u/books a link to /data/books, a not yet existing /home/u/books/new.dat
    // gives /data/books/new.dat.
    return QDir(folder.isEmpty() ? file.absolutePath() : folder).filePath(file.fileName());
}

CBookLock CBookLock::Take(const QString& dataFile) {
    CBookLock lock;
    // The first 24 hex digits of the SHA-256 of the path's encoded bytes give a fixed-length name
    // whatever the path's length.
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(BookIdentity(dataFile)),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(24);
    const QString base =
        QDir(LockFolder()).filePath(QStringLiteral("orvanta-") + QString::fromLatin1(digest));
    lock.serverName_ = base + QStringLiteral(".sock");

    const QByteArray name = QFile::encodeName(base + QStringLiteral(".lock"));
    // O_NOFOLLOW refuses a link at the lock's path, 0600 limits the file to its owner, and
    // O_CLOEXEC keeps started programs from inheriting the descriptor and with it the lock.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        lock.error_ = QString::fromLocal8Bit(std::strerror(errno));
        return lock;
    }
    int result = 0;
    do {
        // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; the call is
        // repeated only when a signal interrupts it.
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            lock.state_ = State::HeldByOther;
        } else {
            lock.error_ = QString::fromLocal8Bit(std::strerror(error));
        }
        return lock;
    }
    // For whoever looks at the folder: which process holds it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // Only a note; the lock holds without it.
    }
    // The descriptor is stored only here, so IsHeld is true only for a Taken lock.
    lock.fd_ = fd;
    lock.state_ = State::Taken;
    return lock;
}
