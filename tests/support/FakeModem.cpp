/*
 * Runs a scripted Hayes modem on a pseudo-terminal: the constructor opens the master side, keeps a
 * raw slave open and starts Run on a thread that polls the master and a stop pipe. Bytes read from
 * the master go to a log of everything received and to a partial buffer, from which each command
 * ending in a carriage return is cut, counted and answered by Reply. State shared with the test
 * thread is guarded by mutex_, and changed_ is signalled on new bytes and when the terminal
 * closes, which is what WaitFor and Disappear wait on. The destructor stops the thread through the
 * pipe, joins it, then closes the descriptors.
 */
#include "FakeModem.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace orvtest {

// Goes through the same open, grant, unlock and name steps as the constructor and opens the slave
// once, closing everything after, so a test can check before constructing; a failed construction
// throws instead.
bool FakeModem::Available() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    char name[256] = {};
    bool available = ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
                     ::ptsname_r(master, name, sizeof name) == 0;
    if (available) {
        const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        available = slave >= 0;
        if (slave >= 0)
            ::close(slave);
    }
    ::close(master);
    return available;
}

FakeModem::FakeModem() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[256] = {};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath_ = name;
    // Held open so that the terminal stays up while the program has it closed.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode turns off echo and output processing, so the modem's own replies are not echoed
    // back into what it reads and the program's bytes reach the master unchanged; a slave that
    // failed to open is tolerated.
    termios raw{};
    if (slave_ >= 0 && ::tcgetattr(slave_, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
    }
    // The pipe lets the destructor and Disappear wake a poll that would otherwise block forever.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    thread_ = std::thread(&FakeModem::Run, this);
}

FakeModem::~FakeModem() {
    // A zero byte, unlike 'g', makes Run return, so join finishes; the terminal is closed only
    // after the thread is gone.
    const char stop = 0;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe_[1], &stop, 1);
    thread_.join();
    CloseTerminal();
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void FakeModem::Answer(const std::string& prefix, const std::string& reply) {
    std::lock_guard lock(mutex_);
    // The map holds one answer per prefix; answering the same prefix again replaces the earlier
    // reply.
    answers_[prefix] = reply;
}

void FakeModem::Say(const std::string& text) {
    Write("\r\n" + text + "\r\n");
}

void FakeModem::Disappear() {
    // On another thread while Run is alive, the close is handed to that thread with 'g' and the
    // caller waits for gone_, the wait releasing mutex_ so CloseTerminal can take it; on the
    // modem's own thread waiting would never end, so it closes directly.
    if (std::this_thread::get_id() != thread_.get_id() && thread_.joinable()) {
        // The terminal only closes once no poll holds it: the modem's thread does it.
        std::unique_lock lock(mutex_);
        if (gone_)
            return;
        const char gone = 'g';
        [[maybe_unused]] const ssize_t written = ::write(stopPipe_[1], &gone, 1);
        changed_.wait(lock, [&] { return gone_; });
        return;
    }
    CloseTerminal();
}

void FakeModem::CloseTerminal() {
    // gone_ is set and notified under the lock so a waiting Disappear sees it; setting both
    // descriptors to -1 makes a later call, such as the destructor's, close nothing twice.
    std::lock_guard lock(mutex_);
    gone_ = true;
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
    changed_.notify_all();
}

std::string FakeModem::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool FakeModem::WaitFor(const std::string& text, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // With a predicate, wait_for checks before waiting, so text already received returns true at
    // once; it rechecks on every notify from Run.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return received_.find(text) != std::string::npos; });
}

int FakeModem::CommandCount() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void FakeModem::Write(const std::string& text) {
    // Taking the lock keeps the write from racing CloseTerminal; once the terminal is gone the
    // text is dropped.
    std::lock_guard lock(mutex_);
    if (master_ >= 0) [[maybe_unused]]
        const ssize_t written = ::write(master_, text.data(), text.size());
}

void FakeModem::Reply(const std::string& command) {
    std::string reply = "OK";
    {
        std::lock_guard lock(mutex_);
        // The !found term lets the empty prefix from Silent match with length 0. With answers ""
        // to "" and "ATD" to "CONNECT", command ATDT1 matches both and gets CONNECT (3 >= 0),
        // while ATZ matches only "" and gets nothing said.
        size_t best = 0;
        bool found = false;
        for (const auto& [prefix, answer] : answers_) {
            if (command.compare(0, prefix.size(), prefix) == 0 &&
                (!found || prefix.size() >= best)) {
                best = prefix.size();
                reply = answer;
                found = true;
            }
        }
    }
    if (reply == kGone) {
        CloseTerminal();
        return;
    }
    if (!reply.empty())
        Say(reply);
}

void FakeModem::Run() {
    for (;;) {
        int master = -1;
        {
            std::lock_guard lock(mutex_);
            master = master_;
        }
        // The descriptor is copied under the lock because CloseTerminal may reset it from another
        // thread; after that it is -1, which poll skips.
        pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {master, POLLIN, 0}};
        // Once gone, only the stop is waited for.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // The stop pipe is checked before input, so a stop wins over pending bytes; 'g' closes the
        // terminal and keeps the loop, any other byte or a failed read ends the thread.
        if (fds[0].revents & POLLIN) {
            char what = 0;
            if (::read(stopPipe_[0], &what, 1) == 1 && what == 'g') {
                CloseTerminal();
                continue;
            }
            return;
        }
        if (!(fds[1].revents & POLLIN)) {
            if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // Nobody has the line open: wait a moment rather than spin.
                ::poll(fds, 1, 10);
            }
            continue;
        }
        char buffer[256];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        std::string complete;
        {
            std::lock_guard lock(mutex_);
            // received_ keeps every byte including the carriage returns; partial_ holds only what
            // no command has consumed yet.
            received_.append(buffer, size_t(got));
            partial_.append(buffer, size_t(got));
            changed_.notify_all();
        }
        // Consecutive carriage returns leave empty pieces, which are neither counted nor answered;
        // Reply runs outside the lock because Say takes mutex_ again and std::mutex is not
        // recursive.
        for (;;) {
            std::string command;
            {
                std::lock_guard lock(mutex_);
                const size_t end = partial_.find('\r');
                if (end == std::string::npos)
                    break;
                command = partial_.substr(0, end);
                partial_.erase(0, end + 1);
                if (command.empty())
                    continue;
                ++commands_;
            }
            Reply(command);
        }
    }
}

} // namespace orvtest
