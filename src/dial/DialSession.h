#pragma once

#include "dial/LineLibrary.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

class QObject;

namespace platform {
class Prompter;
}

// One event of the line service, as its callback received it.
struct CLineEvent {
    std::uint32_t device = 0;
    std::uint32_t message = 0;
    std::uintptr_t instance = 0;
    std::uintptr_t param1 = 0;
    std::uintptr_t param2 = 0;
    std::uintptr_t param3 = 0;
};

// What the session tells the line service when it starts it.
struct CLineOptions {
    // The modem's serial device; empty to take the first ttyACM or ttyUSB device.
    QByteArray devicePath;
    // Where those are looked for; empty for /dev.
    QByteArray deviceFolder;
    // Zero for the service's defaults.
    std::uint32_t replyTimeoutMs = 0;
    std::uint32_t dialTimeoutMs = 0;
};

// Places a call for the call dialog through the line service and follows it: opens a
// line that can make calls, dials, turns the service's events into status reports and
// tears the call and the line down again. The handles to release are kept as
// properties of the bound window ("HCALL", "HLINE", "HCOMM"), where every step reads
// them afresh. Everything runs on the user-interface thread: the service's events
// are carried over to it through the event loop.
class CDialSession {
public:
    CDialSession(CLineLibrary& library, platform::Prompter& prompter, CLineOptions options = {});
    ~CDialSession();
    CDialSession(const CDialSession&) = delete;
    CDialSession& operator=(const CDialSession&) = delete;

    void BindWindow(QObject* window);
    // -1 when the session gives up by itself (after its message), the service's
    // (negative) error when it cannot be started or refuses the call, else the
    // positive number of the call request.
    int PlaceCall(const std::string& dial);
    // Releases the comm descriptor, the call and the line; tolerates a call already
    // gone.
    int EndCall();

    // Starts the service when it is not yet, without a message: the number of line
    // devices, or the service's error. The call dialog asks when it opens.
    LineResult StartService(std::uint32_t* deviceCount);

    // The callback's way in: keeps the event as the last one and acts on it.
    void OnLineEvent(const CLineEvent& event);
    void DispatchLineEvent();
    void OnCallStateEvent();

    const QString& Status() const { return status_; }
    const CLineEvent& LastEvent() const { return lastEvent_; }
    CallHandle Call() const { return call_; }

    // Each status report, for the dialog's status line.
    std::function<void(const QString&)> onStatus;
    // The session ended a call by itself (busy, disconnection, the line going idle).
    std::function<void()> onCallEnded;

    // The session the service's events go to; none between dialogs.
    static CDialSession* Live();

private:
    void Report(const QString& text, bool box);
    std::uint32_t Property(const char* name) const;
    void SetProperty(const char* name, std::uint32_t value);
    void RecordCall(CallHandle call);
    void OnConnected(CallHandle call);
    void EndCallByItself();
    // Opens the first line that can place a data-modem call with voice bearer; after
    // its message, false when none could be.
    bool FindLine(LineHandle& line);
    static void Callback(std::uint32_t device, std::uint32_t message, std::uintptr_t instance,
                         std::uintptr_t param1, std::uintptr_t param2, std::uintptr_t param3);

    CLineLibrary& library_;
    platform::Prompter& prompter_;
    CLineOptions options_;
    QPointer<QObject> window_;
    CLineEvent lastEvent_;
    LineAppHandle app_ = 0;
    std::uint32_t deviceCount_ = 0;
    CallHandle call_ = 0;
    LineCallParams callParams_{};
    QString status_;
};
