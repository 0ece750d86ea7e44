/*
 * Talks to a modem over a serial descriptor. OpenSerial puts the device into raw mode. ModemPort
 * writes commands with Send and keeps what it reads as text in pending_, which Await and Poll
 * share. Await blocks until a final result code, a deadline or a wake descriptor. Poll drains what
 * has arrived without blocking and only counts rings. Both pass complete lines to TakeLines, which
 * sorts them with IsRing and ParseResult and leaves an unfinished line in the buffer, so a result
 * split across two reads is still found.
 */
#include "ModemPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace orvline {

namespace {

struct ResultWord {
    const char* verbose;
    const char* numeric;
    ModemReply reply;
};

// Searched in order by ParseResult. Both spellings of no dial tone map to NoDialTone. CONNECT and
// RING are handled outside the table: CONNECT may carry a suffix, and a ring is not a final
// result.
const ResultWord kResults[] = {
    {"OK", "0", ModemReply::Ok},
    {"NO CARRIER", "3", ModemReply::NoCarrier},
    {"ERROR", "4", ModemReply::Error},
    {"NO DIALTONE", "6", ModemReply::NoDialTone},
    {"NO DIAL TONE", nullptr, ModemReply::NoDialTone},
    {"BUSY", "7", ModemReply::Busy},
    {"NO ANSWER", "8", ModemReply::NoAnswer},
};

// Only spaces and tabs are stripped; CR and LF never reach here, because TakeLines splits on them.
std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

} // namespace

bool ParseResult(std::string_view line, ModemReply& reply) {
    line = Trimmed(line);
    // "CONNECT", "CONNECT 9600", "CONNECT 33600/ARQ", or a numeric connect code.
    if (line.substr(0, 7) == "CONNECT" || line == "1") {
        reply = ModemReply::Connect;
        return true;
    }
    // After trimming, a line must equal a table word exactly: "OK " matches, but "OKAY" and
    // lower-case "ok" do not.
    for (const ResultWord& word : kResults) {
        if (line == word.verbose || (word.numeric != nullptr && line == word.numeric)) {
            reply = word.reply;
            return true;
        }
    }
    return false;
}

bool IsRing(std::string_view line) {
    line = Trimmed(line);
    return line == "RING" || line == "2";
}

int OpenSerial(const char* path) {
    // O_NONBLOCK keeps reads from waiting on the device, which Poll relies on to stop at EAGAIN.
    // O_NOCTTY keeps the device from becoming the process's controlling terminal.
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        // errno is saved across close, so the caller sees why tcgetattr failed rather than
        // anything close set.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    ::cfmakeraw(&tio);
    // CLOCAL makes the port ignore the carrier line, so it opens and reads before any call is up.
    // HUPCL drops the line on the last close, which hangs up a call in progress.
    tio.c_cflag |= CLOCAL | CREAD | HUPCL;
    tio.c_cflag &= ~tcflag_t(CRTSCTS);
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // With nothing to read the non-blocking read then fails with EAGAIN, so that a
    // read of nothing means the device hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetspeed(&tio, B115200);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    // Whatever the modem said before it was ours is no answer to us.
    ::tcflush(fd, TCIOFLUSH);
    return fd;
}

ModemPort::~ModemPort() {
    Close();
}

// Setting fd_ to -1 makes a second Close, or the destructor after it, do nothing, and makes Send
// return false.
void ModemPort::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool ModemPort::Send(std::string_view bytes) {
    if (fd_ < 0)
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(size_t(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // A modem holding its line back for long is as good as gone.
            pollfd out{fd_, POLLOUT, 0};
            if (::poll(&out, 1, 2000) <= 0 || (out.revents & (POLLERR | POLLHUP)))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// Splitting on either CR or LF turns "OK\r\n" into "OK" and then an empty line, which matches
// nothing and is passed over on the next turn.
bool ModemPort::TakeLines(ModemReply& reply, int* rings) {
    for (;;) {
        const size_t end = pending_.find_first_of("\r\n");
        if (end == std::string::npos)
            return false;
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (IsRing(line)) {
            if (rings != nullptr)
                ++*rings;
            continue;
        }
        // An echoed command ("ATZ" before echo is off) is no answer.
        if (ParseResult(line, reply))
            return true;
    }
}

ModemReply ModemPort::Await(int timeoutMs, int wakeFd, int* rings) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ModemReply reply = ModemReply::TimedOut;
    // A result left in the buffer by an earlier read is returned at once, without polling.
    if (TakeLines(reply, rings))
        return reply;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ModemReply::TimedOut;
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // With wakeFd negative, only the modem is polled. The remaining time is recomputed on each
        // turn, and a poll that times out loops back to the deadline check.
        const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, int(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return ModemReply::Gone;
        }
        // The wake descriptor is checked before the modem, so a wake wins even when modem data is
        // waiting. It is not read, so it stays readable for the caller.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN))
            return ModemReply::Woken;
        if (fds[0].revents & POLLIN) {
            char buffer[256];
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got > 0) {
                pending_.append(buffer, size_t(got));
                if (TakeLines(reply, rings))
                    return reply;
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return ModemReply::Gone;
        }
        // Hang-up or error without data ends the wait; when data came with it, the read above sees
        // the data first.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return ModemReply::Gone;
    }
}

int ModemPort::Poll() {
    int rings = 0;
    for (;;) {
        char buffer[256];
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            pending_.append(buffer, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            break;
        return -1;
    }
    // Final results found here are dropped. TakeLines is called until no complete line is left, so
    // only the ring count and an unfinished line remain.
    ModemReply ignored;
    while (TakeLines(ignored, &rings)) {
    }
    return rings;
}

} // namespace orvline
