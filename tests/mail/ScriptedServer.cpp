/*
 * Plays a scripted SMTP peer on a loopback port: a test queues steps with the chained builder
 * methods, calls Start to run them on a thread against the first accepted connection, then reads
 * back what arrived. Run executes steps_ in order, stops at the first failed step and records in
 * completed_ whether every step succeeded. Line, data and read-to-close steps append every byte
 * read to received_ under mutex_, while Skim keeps only the head, tail and length of a large body.
 * Every accessor except ReceivedSoFar joins the thread first, so it blocks until the script ends;
 * stop_ and released_ cut waits short, which the destructor relies on.
 */
#include "ScriptedServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Caps any single wait or stall at 60 s, so a client that never acts cannot hang the test forever.
constexpr int kStepLimitMillis = 60000;

using Clock = std::chrono::steady_clock;

// Waits for the events in slices so that the destructor can stop the thread.
bool WaitFor(int fd, short events, const std::atomic<bool>& stop) {
    // Polls in 50 ms slices so stop_ is seen promptly; true once the descriptor is ready, false on
    // a poll error, on stop or after kStepLimitMillis.
    const auto start = Clock::now();
    while (!stop.load()) {
        pollfd wait{fd, events, 0};
        const int ready = ::poll(&wait, 1, 50);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        if (Clock::now() - start > std::chrono::milliseconds(kStepLimitMillis))
            return false;
    }
    return false;
}

} // namespace

ScriptedServer::ScriptedServer() {
    // Port 0 lets the kernel choose a free port, read back with getsockname; port_ stays 0 when
    // bind or listen fails.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // A small receive window, inherited by the accepted socket, so that a client
    // fills it (and stalls) after a few megabytes rather than tens of them.
    const int window = 64 * 1024;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_, 4) == 0) {
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
}

ScriptedServer::~ScriptedServer() {
    // stop_ makes pending waits return and released_ ends a Stall, so the join in Finish returns
    // before the listener is closed under the thread.
    stop_ = true;
    released_ = true;
    Finish();
    if (listener_ >= 0)
        ::close(listener_);
}

ScriptedServer& ScriptedServer::Say(std::string bytes) {
    // Builders only append; steps_ is read by the thread without a lock, so the script must be
    // complete before Start.
    steps_.push_back({Step::Say, std::move(bytes)});
    return *this;
}

ScriptedServer& ScriptedServer::ReadLine() {
    steps_.push_back({Step::ReadLine, {}});
    return *this;
}

ScriptedServer& ScriptedServer::ReadData() {
    steps_.push_back({Step::ReadData, {}});
    return *this;
}

ScriptedServer& ScriptedServer::SkimData(std::size_t kept) {
    // kept is how many bytes of the body's head and tail Skim keeps.
    steps_.push_back({Step::SkimData, {}, 0, kept});
    return *this;
}

ScriptedServer& ScriptedServer::ReadToClose() {
    steps_.push_back({Step::ReadToClose, {}});
    return *this;
}

ScriptedServer& ScriptedServer::Pause(int millis) {
    // A Pause sleeps its full length; stop_ does not cut it short.
    steps_.push_back({Step::Pause, {}, millis});
    return *this;
}

ScriptedServer& ScriptedServer::Hangup() {
    steps_.push_back({Step::Hangup, {}});
    return *this;
}

ScriptedServer& ScriptedServer::Stall() {
    // Holds the connection without reading until released_ or stop_ is set, or kStepLimitMillis
    // passes.
    steps_.push_back({Step::Stall, {}});
    return *this;
}

ScriptedServer& ScriptedServer::GreetUpToData(int recipients) {
    // Greets, answers the greeting command and the sender, then each recipient, then DATA with
    // 354, leaving the body to a later step; with two recipients that is five line reads.
    Say("220 hi\r\n").ReadLine().Say("250 hello\r\n").ReadLine().Say("250 ok\r\n");
    for (int i = 0; i < recipients; ++i)
        ReadLine().Say("250 ok\r\n");
    return ReadLine().Say("354 go\r\n");
}

ScriptedServer& ScriptedServer::AcceptMail(int recipients) {
    // Starts with a read, not a greeting, so a Say of the greeting must be queued first; runs the
    // session through the reply to the closing command, then waits for the client to close.
    ReadLine().Say("250 hello\r\n").ReadLine().Say("250 sender ok\r\n");
    for (int i = 0; i < recipients; ++i)
        ReadLine().Say("250 recipient ok\r\n");
    ReadLine().Say("354 go ahead\r\n").ReadData().Say("250 queued\r\n");
    return ReadLine().Say("221 bye\r\n").ReadToClose();
}

void ScriptedServer::Start() {
    // Must be called once, after the script is built; Finish joins the thread.
    thread_ = std::thread([this] { Run(); });
}

void ScriptedServer::Finish() {
    if (thread_.joinable())
        thread_.join();
}

std::string ScriptedServer::Received() {
    // Joins first, so this returns only after the whole script has run or failed.
    Finish();
    std::lock_guard lock(mutex_);
    return received_;
}

std::string ScriptedServer::ReceivedSoFar() {
    // No join, so a test can look at progress while the script is still running.
    std::lock_guard lock(mutex_);
    return received_;
}

bool ScriptedServer::ScriptCompleted() {
    Finish();
    std::lock_guard lock(mutex_);
    return completed_;
}

std::string ScriptedServer::SkimmedHead() {
    Finish();
    std::lock_guard lock(mutex_);
    return skimmedHead_;
}

std::string ScriptedServer::SkimmedTail() {
    Finish();
    std::lock_guard lock(mutex_);
    return skimmedTail_;
}

std::uint64_t ScriptedServer::SkimmedLength() {
    Finish();
    std::lock_guard lock(mutex_);
    return skimmedLength_;
}

bool ScriptedServer::Skim(int fd, std::size_t kept) {
    // The client writes nothing after the end-of-data line until it has our reply,
    // so reading in bulk takes nothing meant for a later step.
    static constexpr std::string_view kEnd = "\r\n.\r\n";
    // At least the terminator's five bytes, so the tail can always hold it.
    kept = std::max(kept, kEnd.size());
    std::string head;
    std::string tail;
    std::uint64_t length = 0;
    // Reads in chunks of up to 1 MiB; skimmed bytes are not added to received_.
    std::vector<char> buffer(1 << 20);
    while (!tail.ends_with(kEnd)) {
        if (!WaitFor(fd, POLLIN, stop_))
            return false;
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        const std::string_view bytes(buffer.data(), std::size_t(got));
        length += bytes.size();
        // The head grows only until it holds kept bytes.
        if (head.size() < kept)
            head += bytes.substr(0, kept - head.size());
        // Appends at most kept bytes from the chunk and trims to kept; with kept 5, a tail of
        // xy\r\n. plus a chunk \r\n gives xy\r\n.\r\n, trimmed to \r\n.\r\n, which ends the loop.
        tail += bytes.substr(bytes.size() - std::min(bytes.size(), kept));
        if (tail.size() > kept)
            tail.erase(0, tail.size() - kept);
    }
    // Results are published only when the terminator was seen.
    std::lock_guard lock(mutex_);
    skimmedHead_ = std::move(head);
    skimmedTail_ = std::move(tail);
    skimmedLength_ = length;
    return true;
}

bool ScriptedServer::ReadUntil(int fd, const std::string& end) {
    // Holds only this step's bytes, so bytes read by earlier steps cannot satisfy the end check.
    std::string mine;
    while (true) {
        // Checked before each read; an empty end never matches, so the loop ends only when the
        // peer closes or a wait fails.
        if (!end.empty() && mine.size() >= end.size() &&
            mine.compare(mine.size() - end.size(), end.size(), end) == 0)
            return true;
        if (!WaitFor(fd, POLLIN, stop_))
            return false;
        // A line or the data is read one byte at a time, so that nothing meant for a
        // later step is taken here; the rest up to the close in bulk.
        char buffer[16384];
        const ssize_t got = ::recv(fd, buffer, end.empty() ? sizeof buffer : 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return end.empty(); // the peer closed: what ReadToClose waits for
        mine.append(buffer, std::size_t(got));
        // Appended under the lock so ReceivedSoFar sees progress while the step is still running.
        std::lock_guard lock(mutex_);
        received_.append(buffer, std::size_t(got));
    }
}

void ScriptedServer::Run() {
    // Serves a single connection; when none arrives or accept fails, Run returns without setting
    // completed_.
    if (!WaitFor(listener_, POLLIN, stop_))
        return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    bool ok = true;
    bool open = true;
    for (const Step& step : steps_) {
        switch (step.kind) {
        case Step::Say:
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; a
            // short send counts as failure.
            ok = ::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL) ==
                 ssize_t(step.bytes.size());
            break;
        case Step::ReadLine:
            ok = ReadUntil(fd, "\r\n");
            break;
        case Step::ReadData:
            ok = ReadUntil(fd, "\r\n.\r\n");
            break;
        case Step::SkimData:
            ok = Skim(fd, step.kept);
            break;
        case Step::ReadToClose:
            ok = ReadUntil(fd, {});
            break;
        case Step::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.millis));
            break;
        case Step::Stall: {
            const auto start = Clock::now();
            while (!released_ && !stop_ &&
                   Clock::now() - start < std::chrono::milliseconds(kStepLimitMillis))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            break;
        }
        case Step::Hangup:
            ::close(fd);
            // Marks the socket closed so it is not closed a second time after the loop.
            open = false;
            break;
        }
        // The first failed step ends the script; the remaining steps are skipped.
        if (!ok)
            break;
    }
    if (open)
        ::close(fd);
    std::lock_guard lock(mutex_);
    // completed_ is true only when every step succeeded.
    completed_ = ok;
}
