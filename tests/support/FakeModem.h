#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace orvtest {

// A Hayes modem on a pseudo-terminal: the program opens SlavePath() as its serial
// device; the fake reads each command up to its carriage return, records every byte
// and answers as scripted. Unscripted commands get "OK".
class FakeModem {
public:
    // The answer that makes the modem vanish: its side of the terminal closes.
    static constexpr const char* kGone = "\x01gone";

    // Whether this machine can open a pseudo-terminal at all (a chroot or container
    // without /dev/pts cannot); the tests that need one skip without it.
    static bool Available();

    FakeModem();
    ~FakeModem();
    FakeModem(const FakeModem&) = delete;
    FakeModem& operator=(const FakeModem&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    // The answer to commands starting with prefix ("ATD"); the longest prefix wins.
    // An empty answer says nothing.
    void Answer(const std::string& prefix, const std::string& reply);
    // Answers nothing to anything.
    void Silent() { Answer("", ""); }
    // Says something nobody asked for ("RING", "NO CARRIER").
    void Say(const std::string& text);
    // Closes the modem's side now.
    void Disappear();

    // Every byte the program wrote so far.
    std::string Received() const;
    // Waits until the program has written text (up to timeoutMs); true when it has.
    bool WaitFor(const std::string& text, int timeoutMs = 5000) const;
    // The commands so far, each without its carriage return.
    int CommandCount() const;

private:
    void Run();
    void CloseTerminal();
    void Reply(const std::string& command);
    void Write(const std::string& text);

    int master_ = -1;
    int slave_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::string slavePath_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string received_;
    std::string partial_;
    int commands_ = 0;
    std::map<std::string, std::string> answers_;
    bool gone_ = false;
    std::thread thread_;
};

} // namespace orvtest
