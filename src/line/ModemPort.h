#pragma once

#include <string>
#include <string_view>

namespace orvline {

// What a modem answered to a command, or why no answer came.
enum class ModemReply {
    Ok,
    Connect,
    NoCarrier,
    Error,
    NoDialTone,
    Busy,
    NoAnswer,
    // Nothing final arrived in time.
    TimedOut,
    // The wake descriptor became readable: someone wants the waiting to stop.
    Woken,
    // The device went away or failed to read or write.
    Gone,
};

// A final result code, verbose or numeric; Ring and other lines give false.
bool ParseResult(std::string_view line, ModemReply& reply);
// An unsolicited "RING" (or its number).
bool IsRing(std::string_view line);

// Opens a serial device as the modem's line: raw bytes, no flow control, the line
// hung up when the device is closed. Returns the descriptor, or -1 with errno set.
int OpenSerial(const char* path);

// One modem's serial line. Not thread-safe: one thread at a time talks to it.
class ModemPort {
public:
    // Takes the descriptor over; it is closed with the port.
    explicit ModemPort(int fd) : fd_(fd) {}
    ~ModemPort();
    ModemPort(const ModemPort&) = delete;
    ModemPort& operator=(const ModemPort&) = delete;

    int Fd() const { return fd_; }
    void Close();

    // Writes all of bytes; false when the device is gone.
    bool Send(std::string_view bytes);
    // Reads until a final result, timeoutMs passing, or wakeFd becoming readable
    // (which it leaves readable). Echoed commands, blank lines and other text are
    // passed over; rings are counted in rings.
    ModemReply Await(int timeoutMs, int wakeFd, int* rings = nullptr);
    // Reads what is waiting without blocking: the number of rings in it, or -1 when
    // the device is gone.
    int Poll();

private:
    // Takes complete lines out of the buffer; true with reply set at a final result.
    bool TakeLines(ModemReply& reply, int* rings);

    int fd_;
    std::string pending_;
};

} // namespace orvline
