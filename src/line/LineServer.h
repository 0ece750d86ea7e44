#pragma once

#include "LineService.h"
#include "ModemPort.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvline {

struct Device;
struct Line;
struct Call;

// The state behind the eleven functions. The functions run on the caller's thread
// and never wait for the modem; each modem has a thread of its own that talks to it
// and hands the outcome to the application's callback.
class LineServer {
public:
    LineServer();
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    static LineServer& Instance();

    LineResult Initialize(LineAppHandle* app, const LineServiceParams* params,
                          LineCallback callback, std::uint32_t* deviceCount);
    LineResult NegotiateVersion(LineAppHandle app, std::uint32_t deviceId, std::uint32_t low,
                                std::uint32_t high, std::uint32_t* version,
                                std::uint64_t* extension);
    LineResult GetDevCaps(LineAppHandle app, std::uint32_t deviceId, std::uint32_t version,
                          LineDevCaps* caps);
    LineResult Open(LineAppHandle app, std::uint32_t deviceId, LineHandle* line,
                    std::uint32_t version, std::uintptr_t instance, std::uint32_t mediaModes);
    LineResult GetAddressStatus(LineHandle line, std::uint32_t addressId,
                                LineAddressStatus* status);
    LineResult MakeCall(LineHandle line, CallHandle* call, const char* dial,
                        const LineCallParams* params);
    LineResult GetCallInfo(CallHandle call, LineCallInfo* info);
    LineResult GetId(LineHandle line, CallHandle call, std::uint32_t select, LineVarString* id,
                     const char* deviceClass);
    LineResult Drop(CallHandle call);
    LineResult DeallocateCall(CallHandle call);
    LineResult Close(LineHandle line);

private:
    struct App;

    std::shared_ptr<Device> DeviceOf(LineAppHandle app, std::uint32_t deviceId);
    void Enqueue(Device& device, std::function<void()> job);
    void Wake(Device& device);
    void RunWorker(std::shared_ptr<Device> device);
    void RunCall(std::shared_ptr<Line> line, std::shared_ptr<Call> call, std::string dial,
                 LineResult request);
    // Waits for the modem's answer; a wake-up for anything but the end of the call
    // goes on waiting.
    ModemReply Await(Line& line, Call& call, int timeoutMs);
    bool Stopping(const Line& line, const Call& call);
    // Hangs the modem up after the call was stopped and says the call is idle.
    void HangUp(Line& line, Call& call, bool dialling);
    void SetCallState(Line& line, Call& call, std::uint32_t state, std::uint32_t mode = 0);
    void LineGone(Line& line, Call* call);
    // Hands an event to the line's application, unless the line is closed or the
    // call (when given) deallocated.
    void Emit(const Line& line, const Call* call, std::uint32_t device, std::uint32_t message,
              std::uintptr_t param1, std::uintptr_t param2);
    void Reply(const Line& line, LineResult request, LineResult result);
    LineResult NextRequest();
    void DrainWake(Device& device);

    std::mutex mutex_;
    bool stopping_ = false;
    std::uint32_t nextHandle_ = 1;
    LineResult nextRequest_ = 1;
    std::map<LineAppHandle, std::shared_ptr<App>> apps_;
    std::map<std::string, std::shared_ptr<Device>> devices_;
    std::map<LineHandle, std::shared_ptr<Line>> lines_;
    std::map<CallHandle, std::shared_ptr<Call>> calls_;
    std::vector<std::shared_ptr<Device>> started_;
};

} // namespace orvline
