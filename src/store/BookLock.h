#pragma once

#include <QString>

// Keeps a second running copy of the program from writing the same data file. The
// lock is the kernel's (flock on a file in the user's runtime folder, named after
// the data file's real path), so it ends with the process however the process ends:
// a crashed holder never blocks the next start.
class CBookLock {
public:
    enum class State { Taken, HeldByOther, Unavailable };

    CBookLock() = default;
    ~CBookLock();
    CBookLock(CBookLock&& other) noexcept;
    CBookLock& operator=(CBookLock&& other) noexcept;
    CBookLock(const CBookLock&) = delete;
    CBookLock& operator=(const CBookLock&) = delete;

    // Tries to become the one writer of dataFile, which need not exist yet.
    static CBookLock Take(const QString& dataFile);

    State GetState() const { return state_; }
    bool IsHeld() const { return fd_ >= 0; }
    // Where the holder listens for a second start's request to show itself.
    const QString& ServerName() const { return serverName_; }
    // Why the lock could not be had, when it is Unavailable.
    const QString& Error() const { return error_; }

    // The real path that names the book, whether the file exists or not.
    static QString BookIdentity(const QString& dataFile);

private:
    void Release();

    int fd_ = -1;
    State state_ = State::Unavailable;
    QString serverName_;
    QString error_;
};
