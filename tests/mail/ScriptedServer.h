#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An SMTP peer that does exactly what a test tells it, for what a real server will
// not do on demand: odd greetings, replies split over several reads, refusals,
// silence, hanging up. It serves one connection on a loopback port, on a thread of
// its own, and records every byte it receives. Every wait has a generous limit, so
// a broken client fails the test instead of hanging it.
class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t Port() const { return port_; }

    // The script, built before Start().
    ScriptedServer& Say(std::string bytes);
    // Reads one line (up to its CR LF).
    ScriptedServer& ReadLine();
    // Reads message text up to and including the end-of-data line.
    ScriptedServer& ReadData();
    // Reads message text up to and including the end-of-data line in big reads, as
    // ReadData does, for a message too big to hold: only its first and last kept
    // bytes are kept (SkimmedHead(), SkimmedTail(), not in Received()), and its
    // length (SkimmedLength()).
    ScriptedServer& SkimData(std::size_t kept);
    // Reads until the client closes the connection.
    ScriptedServer& ReadToClose();
    // Waits, so that what comes next arrives in a read of its own.
    ScriptedServer& Pause(int millis);
    ScriptedServer& Hangup();
    // Takes nothing (and says nothing) until the test calls Release().
    ScriptedServer& Stall();
    void Release() { released_ = true; }

    // The greeting, then HELO, MAIL and each RCPT answered 250 and DATA 354: what
    // follows is the client sending the message text.
    ScriptedServer& GreetUpToData(int recipients);
    // A conventional server for the rest of the conversation: HELO, MAIL, RCPT
    // (count times), DATA and the data, QUIT, each answered with its usual code.
    ScriptedServer& AcceptMail(int recipients);

    void Start();
    // Waits for the script to end, then gives everything received.
    std::string Received();
    // What has arrived so far, without waiting.
    std::string ReceivedSoFar();
    // False when a step ran out of time or the peer vanished before a read finished.
    bool ScriptCompleted();
    // What SkimData kept, once the script has ended.
    std::string SkimmedHead();
    std::string SkimmedTail();
    std::uint64_t SkimmedLength();

private:
    struct Step {
        enum Kind { Say, ReadLine, ReadData, SkimData, ReadToClose, Pause, Hangup, Stall } kind;
        std::string bytes;
        int millis = 0;
        std::size_t kept = 0;
    };

    void Run();
    bool ReadUntil(int fd, const std::string& end);
    bool Skim(int fd, std::size_t kept);
    void Finish();

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<Step> steps_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    std::mutex mutex_;
    std::string received_;
    bool completed_ = false;
    std::string skimmedHead_;
    std::string skimmedTail_;
    std::uint64_t skimmedLength_ = 0;
};
