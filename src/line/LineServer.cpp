/*
 * Runs a telephony line service over serial modems. The public calls check handles and parameters
 * under one mutex, keep shared records of apps, devices, lines and calls, and return without
 * waiting for the modem. Slow work goes as queued jobs to a worker thread per device, started by
 * the first Open of that device. Between jobs the worker polls an eventfd and the open line's port
 * to report rings or a lost modem. MakeCall returns a positive request id; RunCall later answers
 * it through the app's callback and reports call states, while Drop, DeallocateCall and Close only
 * set flags and wake the worker.
 */
#include "LineServer.h"

#include "LineDevices.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace orvline {

namespace {

// Used when Initialize gets no params or a zero reply timeout; each line copies its app's value
// when opened.
constexpr int kDefaultReplyMs = 3000;
// Used when Initialize gets no params or a zero dial timeout; it bounds the wait for the modem's
// answer to ATD.
constexpr int kDefaultDialMs = 60000;
// A connected call is watched in rounds of this length until it ends.
constexpr int kWatchRoundMs = 60 * 60 * 1000;

// Both bounds are inclusive.
bool VersionInRange(std::uint32_t version) {
    return version >= kLineVersionLowest && version <= kLineVersionHighest;
}

} // namespace

// One record per modem path, shared by every app whose Initialize found that path. Its thread and
// wakeFd are made by the first Open and kept until the server is destroyed, even after the line
// closes.
struct Device {
    std::string path;
    std::uint32_t permanentId = 0;
    // Guarded by the server's mutex.
    LineHandle openLine = 0;
    // The line whose port the worker polls between jobs. The line holds the device too, so Close's
    // job or the destructor must reset this to break the cycle.
    std::shared_ptr<Line> watched;
    // Run one at a time, in order, on the device's own thread.
    std::deque<std::function<void()>> jobs;
    bool started = false;
    std::thread thread;
    // An eventfd, or -1 before the first Open. Wake adds to its counter and DrainWake empties it.
    int wakeFd = -1;
};

// One open line. Its port is used only on the device's thread, so a call in progress and the ring
// watch never read it at the same time.
struct Line {
    LineHandle handle = 0;
    LineAppHandle app = 0;
    std::uint32_t deviceId = 0;
    std::shared_ptr<Device> device;
    std::uintptr_t instance = 0;
    // Talked to by the modem's thread only; its descriptor is closed under the mutex.
    std::unique_ptr<ModemPort> port;
    // Copied from the app at Open, so a later change to the app leaves lines already open as they
    // were.
    int replyMs = kDefaultReplyMs;
    int dialMs = kDefaultDialMs;
    // Guarded by the mutex.
    bool closed = false;
    // Set by LineGone. After it, MakeCall, GetAddressStatus and GetId fail and the worker stops
    // polling the port.
    bool dead = false;
    // Zero when the line is free. MakeCall allows one call per line and refuses while this is set.
    CallHandle activeCall = 0;
};

struct Call {
    CallHandle handle = 0;
    LineHandle line = 0;
    // Guarded by the mutex.
    std::uint32_t state = 0;
    std::uint32_t mode = 0;
    // Set when the handle is gone. Emit then drops every later event of this call.
    bool deallocated = false;
    // Makes Stopping true, so the call's waits return Woken and RunCall hangs up.
    bool stop = false;
    // True from MakeCall until RunCall's finish. Drop uses it to decide whether the worker will
    // answer the drop.
    bool jobRunning = false;
    // The request id of Drop, or 0. It is answered exactly once: by HangUp, by finish, or by Drop
    // itself when no job runs.
    LineResult dropRequest = 0;
    bool dropAnswered = false;
};

// Index in devices is the deviceId the app passes to the other calls.
struct LineServer::App {
    LineCallback callback = nullptr;
    std::vector<std::shared_ptr<Device>> devices;
    int replyMs = kDefaultReplyMs;
    int dialMs = kDefaultDialMs;
};

LineServer::LineServer() = default;

// stopping_ is set first, so each worker returns once its queue is empty and each Emit from then
// on is dropped.
LineServer::~LineServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes every worker that may be blocked in poll or in a modem wait.
    for (const std::shared_ptr<Device>& device : started_)
        Wake(*device);
    // The wakeFd is closed only after its thread has been joined, since the thread reads and waits
    // on it.
    for (const std::shared_ptr<Device>& device : started_) {
        if (device->thread.joinable())
            device->thread.join();
        ::close(device->wakeFd);
        // A line left open refers to its device, which watches it.
        device->watched.reset();
        // Queued jobs hold shared pointers to lines and calls.
        device->jobs.clear();
    }
}

// Created on first use and destroyed at program exit, which joins every worker.
LineServer& LineServer::Instance() {
    static LineServer server;
    return server;
}

// Called under the mutex. Ids run from 1 to 0x7fffffff, then wrap back to 1, so they stay
// positive, and Reply treats 0 as no request.
LineResult LineServer::NextRequest() {
    const LineResult request = nextRequest_;
    nextRequest_ = nextRequest_ == 0x7fffffff ? 1 : nextRequest_ + 1;
    return request;
}

// callback, app and deviceCount are required. params is optional; without it the device search
// gets an empty path and "/dev".
LineResult LineServer::Initialize(LineAppHandle* app, const LineServiceParams* params,
                                  LineCallback callback, std::uint32_t* deviceCount) {
    if (app == nullptr || deviceCount == nullptr || callback == nullptr)
        return line_error::InvalidPointer;
    // A caller's params smaller than this struct are refused before any field is read.
    if (params != nullptr && params->totalSize < sizeof(LineServiceParams))
        return line_error::StructureTooSmall;
    const std::string configured =
        params != nullptr && params->devicePath != nullptr ? params->devicePath : "";
    // An empty folder string is treated like a missing one.
    const std::string folder =
        params != nullptr && params->deviceFolder != nullptr && *params->deviceFolder != '\0'
            ? params->deviceFolder
            : "/dev";
    const std::vector<std::string> paths = FindModemDevices(configured, folder);

    auto entry = std::make_shared<App>();
    entry->callback = callback;
    // Zero keeps the default. Larger values are clamped to fit an int: 0xffffffff becomes
    // 0x7fffffff milliseconds.
    if (params != nullptr && params->replyTimeoutMs != 0)
        entry->replyMs = int(std::min<std::uint32_t>(params->replyTimeoutMs, 0x7fffffff));
    if (params != nullptr && params->dialTimeoutMs != 0)
        entry->dialMs = int(std::min<std::uint32_t>(params->dialTimeoutMs, 0x7fffffff));
    std::lock_guard lock(mutex_);
    for (const std::string& path : paths) {
        // devices_ is keyed by path, so a path found again, by this or another app, reuses the
        // existing Device, its thread and its one open line.
        std::shared_ptr<Device>& device = devices_[path];
        if (!device) {
            device = std::make_shared<Device>();
            device->path = path;
            // The map's size is read after operator[] has inserted the path, so the first path
            // seen gets 1, the next new one 2.
            device->permanentId = std::uint32_t(devices_.size());
        }
        entry->devices.push_back(device);
    }
    // One counter numbers apps, lines and calls alike, so a handle of one kind never equals a
    // handle of another.
    const LineAppHandle handle = nextHandle_++;
    apps_[handle] = entry;
    *app = handle;
    *deviceCount = std::uint32_t(paths.size());
    return 0;
}

// The caller must hold the mutex. deviceId is the position in the app's list, not the device's
// permanentId.
std::shared_ptr<Device> LineServer::DeviceOf(LineAppHandle app, std::uint32_t deviceId) {
    const auto found = apps_.find(app);
    if (found == apps_.end() || deviceId >= found->second->devices.size())
        return nullptr;
    return found->second->devices[deviceId];
}

LineResult LineServer::NegotiateVersion(LineAppHandle app, std::uint32_t deviceId,
                                        std::uint32_t low, std::uint32_t high,
                                        std::uint32_t* version, std::uint64_t* extension) {
    std::lock_guard lock(mutex_);
    if (apps_.count(app) == 0)
        return line_error::InvalidAppHandle;
    if (!DeviceOf(app, deviceId))
        return line_error::BadDeviceId;
    if (version == nullptr)
        return line_error::InvalidPointer;
    // Refuses ranges that are reversed or that miss the supported range entirely.
    if (low > high || high < kLineVersionLowest || low > kLineVersionHighest)
        return line_error::IncompatibleVersion;
    *version = std::min(high, kLineVersionHighest);
    if (extension != nullptr)
        *extension = 0;
    return 0;
}

// Fills a variable-size struct. The device path follows the fixed part when the buffer has room
// for it.
LineResult LineServer::GetDevCaps(LineAppHandle app, std::uint32_t deviceId, std::uint32_t version,
                                  LineDevCaps* caps) {
    std::lock_guard lock(mutex_);
    if (apps_.count(app) == 0)
        return line_error::InvalidAppHandle;
    const std::shared_ptr<Device> device = DeviceOf(app, deviceId);
    if (!device)
        return line_error::BadDeviceId;
    if (!VersionInRange(version))
        return line_error::IncompatibleVersion;
    if (caps == nullptr)
        return line_error::InvalidPointer;
    if (caps->totalSize < sizeof(LineDevCaps))
        return line_error::StructureTooSmall;
    // For "/dev/ttyS0", nameSize is 11 and needed is sizeof(LineDevCaps) + 11.
    const std::uint32_t nameSize = std::uint32_t(device->path.size() + 1);
    const std::uint32_t needed = std::uint32_t(sizeof(LineDevCaps)) + nameSize;
    const std::uint32_t total = caps->totalSize;
    *caps = LineDevCaps{};
    caps->totalSize = total;
    caps->neededSize = needed;
    caps->usedSize = sizeof(LineDevCaps);
    caps->permanentLineId = device->permanentId;
    caps->numAddresses = 1;
    caps->bearerModes = line_bearer::Voice | line_bearer::Data;
    caps->mediaModes = line_media::InteractiveVoice | line_media::DataModem;
    caps->lineFeatures = line_feature::MakeCall;
    caps->maxNumActiveCalls = 1;
    // A buffer too small for the name still succeeds: the caller sees neededSize above usedSize
    // and can retry with a bigger buffer.
    if (total >= needed) {
        std::memcpy(reinterpret_cast<char*>(caps) + sizeof(LineDevCaps), device->path.c_str(),
                    nameSize);
        caps->lineNameOffset = sizeof(LineDevCaps);
        caps->lineNameSize = nameSize;
        caps->usedSize = needed;
    }
    return 0;
}

// Checks under the lock, opens the serial port without it, then checks again before the line is
// listed.
LineResult LineServer::Open(LineAppHandle app, std::uint32_t deviceId, LineHandle* line,
                            std::uint32_t version, std::uintptr_t instance,
                            std::uint32_t mediaModes) {
    std::shared_ptr<Device> device;
    int replyMs = kDefaultReplyMs;
    int dialMs = kDefaultDialMs;
    {
        std::lock_guard lock(mutex_);
        const auto found = apps_.find(app);
        if (found == apps_.end())
            return line_error::InvalidAppHandle;
        device = DeviceOf(app, deviceId);
        if (!device)
            return line_error::BadDeviceId;
        if (!VersionInRange(version))
            return line_error::IncompatibleVersion;
        if (line == nullptr)
            return line_error::InvalidPointer;
        if ((mediaModes & ~(line_media::InteractiveVoice | line_media::DataModem)) != 0)
            return line_error::InvalidParameter;
        // One open line per device, counted across all apps sharing it.
        if (device->openLine != 0)
            return line_error::Allocated;
        replyMs = found->second->replyMs;
        dialMs = found->second->dialMs;
    }
    // Opening the port may be slow, so it runs without the mutex.
    const int fd = OpenSerial(device->path.c_str());
    if (fd < 0)
        return line_error::ResourceUnavailable;

    auto opened = std::make_shared<Line>();
    opened->app = app;
    opened->deviceId = deviceId;
    opened->device = device;
    opened->instance = instance;
    opened->port = std::make_unique<ModemPort>(fd);
    opened->replyMs = replyMs;
    opened->dialMs = dialMs;
    {
        std::lock_guard lock(mutex_);
        if (device->openLine != 0)
            return line_error::Allocated; // opened meanwhile; the port closes with opened
        opened->handle = nextHandle_++;
        lines_[opened->handle] = opened;
        device->openLine = opened->handle;
        device->watched = opened;
        // The first Open of a device starts its worker. started_ lists it for the destructor.
        if (!device->started) {
            device->started = true;
            // Non-blocking, so DrainWake returns at once when the counter is already zero.
            device->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            device->thread = std::thread(&LineServer::RunWorker, this, device);
            started_.push_back(device);
        }
        *line = opened->handle;
    }
    // A worker blocked in poll still holds the old watched line until it loops and reads the new
    // one.
    Wake(*device); // the thread watches the new line from now on
    return 0;
}

LineResult LineServer::GetAddressStatus(LineHandle line, std::uint32_t addressId,
                                        LineAddressStatus* status) {
    std::lock_guard lock(mutex_);
    const auto found = lines_.find(line);
    if (found == lines_.end())
        return line_error::InvalidLineHandle;
    // Each line has a single address, numbered 0.
    if (addressId != 0)
        return line_error::InvalidParameter;
    if (status == nullptr)
        return line_error::InvalidPointer;
    if (status->totalSize < sizeof(LineAddressStatus))
        return line_error::StructureTooSmall;
    if (found->second->dead)
        return line_error::OperationFailed;
    const std::uint32_t total = status->totalSize;
    // SetCallState clears activeCall as soon as a call ends, so this reports the line free even
    // before RunCall returns.
    const bool busy = found->second->activeCall != 0;
    *status = LineAddressStatus{};
    status->totalSize = total;
    status->neededSize = sizeof(LineAddressStatus);
    status->usedSize = sizeof(LineAddressStatus);
    status->numInUse = 1;
    status->numActiveCalls = busy ? 1 : 0;
    status->addressFeatures = busy ? 0 : address_feature::MakeCall;
    return 0;
}

// Returns a positive request id at once. The outcome arrives later as a ReplyMessage carrying that
// id, followed by call-state events.
LineResult LineServer::MakeCall(LineHandle line, CallHandle* call, const char* dial,
                                const LineCallParams* params) {
    std::shared_ptr<Line> target;
    std::shared_ptr<Call> placed;
    LineResult request = 0;
    {
        std::lock_guard lock(mutex_);
        const auto found = lines_.find(line);
        if (found == lines_.end())
            return line_error::InvalidLineHandle;
        target = found->second;
        if (call == nullptr)
            return line_error::InvalidPointer;
        if (dial == nullptr || !IsDialable(dial))
            return line_error::InvalidAddress;
        // params is only checked for size; none of its fields are read.
        if (params != nullptr && params->totalSize < sizeof(LineCallParams))
            return line_error::StructureTooSmall;
        if (target->dead)
            return line_error::OperationFailed;
        if (target->activeCall != 0)
            return line_error::Allocated;
        placed = std::make_shared<Call>();
        placed->handle = nextHandle_++;
        placed->line = line;
        // Set before the job is queued, so a Drop made before the job starts wakes the worker
        // rather than answering the drop itself.
        placed->jobRunning = true;
        calls_[placed->handle] = placed;
        target->activeCall = placed->handle;
        request = NextRequest();
        // Known now, so that every event of the call finds it already set.
        *call = placed->handle;
    }
    // The number is copied into a string because the caller's dial buffer may not outlive this
    // call.
    Enqueue(*target->device, [this, target, placed, number = std::string(dial), request] {
        RunCall(target, placed, number, request);
    });
    return request;
}

// Reports the state and disconnect mode last set by SetCallState, with fixed bearer and media
// modes.
LineResult LineServer::GetCallInfo(CallHandle call, LineCallInfo* info) {
    std::lock_guard lock(mutex_);
    const auto found = calls_.find(call);
    if (found == calls_.end())
        return line_error::InvalidCallHandle;
    if (info == nullptr)
        return line_error::InvalidPointer;
    if (info->totalSize < sizeof(LineCallInfo))
        return line_error::StructureTooSmall;
    const Call& placed = *found->second;
    const auto line = lines_.find(placed.line);
    const std::uint32_t total = info->totalSize;
    *info = LineCallInfo{};
    info->totalSize = total;
    info->neededSize = sizeof(LineCallInfo);
    info->usedSize = sizeof(LineCallInfo);
    info->line = placed.line;
    // Reports device 0 when the call's line is no longer listed.
    info->lineDeviceId = line != lines_.end() ? line->second->deviceId : 0;
    info->bearerMode = line_bearer::Voice;
    info->mediaMode = line_media::DataModem;
    info->callState = placed.state;
    info->disconnectMode = placed.mode;
    return 0;
}

LineResult LineServer::GetId(LineHandle line, CallHandle call, std::uint32_t select,
                             LineVarString* id, const char* deviceClass) {
    std::lock_guard lock(mutex_);
    // With call_select::Call the line is taken from the call, and the line argument is ignored.
    if (select == call_select::Call) {
        const auto found = calls_.find(call);
        if (found == calls_.end())
            return line_error::InvalidCallHandle;
        line = found->second->line;
    } else if (select != call_select::Line) {
        return line_error::InvalidParameter;
    }
    const auto found = lines_.find(line);
    if (found == lines_.end())
        return line_error::InvalidLineHandle;
    // Only the comm data-modem class is answered.
    if (deviceClass == nullptr || std::strcmp(deviceClass, kCommDataModemClass) != 0)
        return line_error::InvalidDeviceClass;
    if (id == nullptr)
        return line_error::InvalidPointer;
    if (id->totalSize < sizeof(LineVarString))
        return line_error::StructureTooSmall;
    const Line& open = *found->second;
    if (open.dead || !open.port || open.port->Fd() < 0)
        return line_error::OperationFailed;
    const std::string& path = open.device->path;
    // The string is an int32 descriptor followed by the NUL-terminated path: for "/dev/ttyS0" that
    // is 4 + 10 + 1 = 15 bytes.
    const std::uint32_t stringSize = std::uint32_t(sizeof(std::int32_t) + path.size() + 1);
    const std::uint32_t needed = std::uint32_t(sizeof(LineVarString)) + stringSize;
    const std::uint32_t total = id->totalSize;
    *id = LineVarString{};
    id->totalSize = total;
    id->neededSize = needed;
    id->usedSize = sizeof(LineVarString);
    id->stringFormat = 1;
    // A buffer too small gets neededSize and no descriptor is duplicated.
    if (total < needed)
        return 0;
    // Each successful call makes a new descriptor, numbered 3 or higher and close-on-exec. The
    // caller owns it.
    const std::int32_t copy = ::fcntl(open.port->Fd(), F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return line_error::OperationFailed;
    char* at = reinterpret_cast<char*>(id) + sizeof(LineVarString);
    std::memcpy(at, &copy, sizeof copy);
    std::memcpy(at + sizeof copy, path.c_str(), path.size() + 1);
    id->stringOffset = sizeof(LineVarString);
    id->stringSize = stringSize;
    id->usedSize = needed;
    return 0;
}

// Returns a request id whose answer comes as a ReplyMessage from the device's thread.
LineResult LineServer::Drop(CallHandle call) {
    std::shared_ptr<Call> placed;
    std::shared_ptr<Line> line;
    LineResult request = 0;
    bool running = false;
    {
        std::lock_guard lock(mutex_);
        const auto found = calls_.find(call);
        if (found == calls_.end())
            return line_error::InvalidCallHandle;
        placed = found->second;
        // Refuses a call already idle, or one already being dropped, deallocated or closed.
        if (placed->state == call_state::Idle || placed->stop)
            return line_error::InvalidCallState;
        const auto open = lines_.find(placed->line);
        if (open == lines_.end())
            return line_error::InvalidCallHandle;
        line = open->second;
        request = NextRequest();
        // While RunCall is running, this makes its next wait return Woken, and HangUp then answers
        // dropRequest.
        placed->stop = true;
        placed->dropRequest = request;
        running = placed->jobRunning;
    }
    if (running) {
        Wake(*line->device);
    } else {
        // The modem already put the receiver down when the call ended: the call is
        // idle without a word, so that nothing about it follows its end.
        {
            std::lock_guard lock(mutex_);
            placed->state = call_state::Idle;
            placed->dropAnswered = true;
        }
        // Queued so that the answer reaches the callback from the device's thread, after Drop has
        // returned its request id.
        Enqueue(*line->device, [this, line, placed] { Reply(*line, placed->dropRequest, 0); });
    }
    return request;
}

// The handle stops being valid at once. RunCall keeps its own pointer to the call and hangs up
// without reporting anything about it.
LineResult LineServer::DeallocateCall(CallHandle call) {
    std::shared_ptr<Device> device;
    {
        std::lock_guard lock(mutex_);
        const auto found = calls_.find(call);
        if (found == calls_.end())
            return line_error::InvalidCallHandle;
        Call& placed = *found->second;
        // A call still up is hung up quietly rather than left to hold the line.
        placed.deallocated = true;
        placed.stop = true;
        // Only a running job needs waking; a finished call has nothing to hang up.
        if (placed.jobRunning) {
            if (const auto line = lines_.find(placed.line); line != lines_.end())
                device = line->second->device;
        }
        calls_.erase(found);
    }
    if (device)
        Wake(*device);
    return 0;
}

// Succeeds at once. The port is closed later on the device's thread, queued behind any call job
// now running.
LineResult LineServer::Close(LineHandle line) {
    std::shared_ptr<Line> closing;
    {
        std::lock_guard lock(mutex_);
        const auto found = lines_.find(line);
        if (found == lines_.end())
            return line_error::InvalidLineHandle;
        closing = found->second;
        // From here Emit drops this line's events and any running call stops.
        closing->closed = true;
        lines_.erase(found);
        // Another Open may already own the device only if this line no longer does, so only a
        // matching handle is cleared.
        if (closing->device->openLine == line)
            closing->device->openLine = 0;
        // Closing a line ends its calls.
        for (auto it = calls_.begin(); it != calls_.end();) {
            if (it->second->line == line) {
                it->second->deallocated = true;
                it->second->stop = true;
                it = calls_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Runs after a running RunCall has returned, since jobs of a device run one at a time, so the
    // port is not closed under a call.
    Enqueue(*closing->device, [this, closing] {
        std::lock_guard lock(mutex_);
        // A new Open may have set watched to its own line before this job ran; that line must stay
        // watched.
        if (closing->device->watched == closing)
            closing->device->watched.reset();
        closing->port->Close();
    });
    return 0;
}

// The job is added under the mutex and the wake comes after, so the worker finds the job once it
// wakes.
void LineServer::Enqueue(Device& device, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        device.jobs.push_back(std::move(job));
    }
    Wake(device);
}

// Eventfd writes add up, so several wakes before a read come out as one wake-up.
void LineServer::Wake(Device& device) {
    if (device.wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    // The result is ignored; a failed write only means one wake-up fewer.
    [[maybe_unused]] const ssize_t written = ::write(device.wakeFd, &one, sizeof one);
}

// One read takes the whole counter back to zero.
void LineServer::DrainWake(Device& device) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(device.wakeFd, &count, sizeof count);
}

// Each round runs the next queued job if there is one. Otherwise it returns when stopping, or
// polls the wake fd and the watched line's port.
void LineServer::RunWorker(std::shared_ptr<Device> device) {
    for (;;) {
        std::function<void()> job;
        std::shared_ptr<Line> watched;
        {
            std::lock_guard lock(mutex_);
            if (!device->jobs.empty()) {
                job = std::move(device->jobs.front());
                device->jobs.pop_front();
            } else if (stopping_) {
                return;
            } else if (device->watched && !device->watched->dead && device->watched->port &&
                       device->watched->port->Fd() >= 0) {
                watched = device->watched;
            }
        }
        if (job) {
            job();
            continue;
        }
        // A descriptor of -1 makes poll ignore the second entry, which leaves only the wake fd.
        pollfd fds[2] = {{device->wakeFd, POLLIN, 0},
                         {watched ? watched->port->Fd() : -1, POLLIN, 0}};
        // An EINTR simply starts another round.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN)
            DrainWake(*device);
        // Hang-up and error are handed to the port too; its Poll result decides whether the line
        // is gone.
        if (watched && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            // A negative count means the modem is lost. Otherwise it is the number of rings read.
            const int rings = watched->port->Poll();
            if (rings < 0) {
                LineGone(*watched, nullptr);
            } else {
                for (int i = 0; i < rings; ++i) {
                    Emit(*watched, nullptr, watched->handle, LineDevStateMessage,
                         line_dev_state::Ringing, 0);
                }
            }
        }
    }
}

// True when the server is being destroyed, the line is closed, or the call was dropped or
// deallocated.
bool LineServer::Stopping(const Line& line, const Call& call) {
    std::lock_guard lock(mutex_);
    return stopping_ || line.closed || call.stop;
}

// Returns Woken only when Stopping holds. Any other wake is drained, and the wait resumes with the
// time left. Example: a 3000 ms wait woken after 1000 ms by an unrelated Wake waits about 2000 ms
// more.
ModemReply LineServer::Await(Line& line, Call& call, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (Stopping(line, call))
            return ModemReply::Woken;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ModemReply::TimedOut;
        // Passing wakeFd lets a Wake cut the modem wait short.
        const ModemReply reply = line.port->Await(int(left), line.device->wakeFd);
        if (reply != ModemReply::Woken)
            return reply;
        DrainWake(*line.device);
    }
}

// When the server is stopping, nothing waits for the modem. On a dead line nothing is sent, but
// the call is still set idle and the drop answered.
void LineServer::HangUp(Line& line, Call& call, bool dialling) {
    bool quick = false;
    bool dead = false;
    {
        std::lock_guard lock(mutex_);
        quick = stopping_;
        dead = line.dead;
    }
    bool sent = false;
    if (!dead) {
        const int wait = quick ? 0 : line.replyMs;
        // Any character stops a modem that is still dialling; it takes the next
        // command only once it has said so.
        if (dialling && line.port->Send("\r") && wait > 0)
            line.port->Await(wait, -1);
        sent = line.port->Send("ATH\r");
    }
    SetCallState(line, call, call_state::Idle);
    LineResult drop = 0;
    {
        std::lock_guard lock(mutex_);
        // Marked answered so finish does not answer the drop again. drop is 0 after a Deallocate
        // or Close, and Reply skips it.
        call.dropAnswered = true;
        drop = call.dropRequest;
    }
    Reply(line, drop, 0);
    // The modem's "OK" is only taken off the line; nothing waits for it.
    if (sent && !quick)
        line.port->Await(line.replyMs, line.device->wakeFd);
}

// Records the state for GetCallInfo, then emits it outside the lock.
void LineServer::SetCallState(Line& line, Call& call, std::uint32_t state, std::uint32_t mode) {
    {
        std::lock_guard lock(mutex_);
        call.state = state;
        call.mode = mode;
        // Once the call is over the modem is free for the next one, even before the
        // caller has heard so.
        const bool over = state == call_state::Idle || state == call_state::Busy ||
                          state == call_state::SpecialInfo || state == call_state::Disconnected;
        if (over && line.activeCall == call.handle)
            line.activeCall = 0;
    }
    // Emit drops the event once the call is deallocated or the line closed.
    Emit(line, &call, call.handle, CallStateMessage, state, mode);
}

// Marks the line dead, reports a running call as disconnected, then sends CloseMessage for the
// line.
void LineServer::LineGone(Line& line, Call* call) {
    {
        std::lock_guard lock(mutex_);
        line.dead = true;
    }
    if (call != nullptr)
        SetCallState(line, *call, call_state::Disconnected, disconnect_mode::Unavailable);
    Emit(line, nullptr, line.handle, CloseMessage, 0, 0);
}

// A request of 0 means nothing is waiting for an answer.
void LineServer::Reply(const Line& line, LineResult request, LineResult result) {
    if (request > 0)
        Emit(line, nullptr, 0, ReplyMessage, std::uintptr_t(request),
             std::uintptr_t(std::uint32_t(result)));
}

// device is the handle the event is about: the line, the call, or 0 for replies.
void LineServer::Emit(const Line& line, const Call* call, std::uint32_t device,
                      std::uint32_t message, std::uintptr_t param1, std::uintptr_t param2) {
    LineCallback callback = nullptr;
    std::uintptr_t instance = 0;
    {
        std::lock_guard lock(mutex_);
        // Events are dropped once the server is stopping, the line closed, the call deallocated,
        // or the app unknown.
        if (stopping_ || line.closed || (call != nullptr && call->deallocated))
            return;
        const auto app = apps_.find(line.app);
        if (app == apps_.end())
            return;
        callback = app->second->callback;
        instance = line.instance;
    }
    // Outside the lock: the callback may call back into the library.
    callback(device, message, instance, param1, param2, 0);
}

// Runs as one job on the device's thread, so until it returns that device runs no other job and
// watches for no rings.
void LineServer::RunCall(std::shared_ptr<Line> linePtr, std::shared_ptr<Call> callPtr,
                         std::string dial, LineResult request) {
    Line& line = *linePtr;
    Call& call = *callPtr;
    // Every exit path calls this once. It frees the line and answers a drop that neither HangUp
    // nor Drop answered.
    const auto finish = [&] {
        bool unanswered = false;
        {
            std::lock_guard lock(mutex_);
            call.jobRunning = false;
            if (line.activeCall == call.handle)
                line.activeCall = 0;
            // A drop that came as the call was ending by itself is answered here.
            unanswered = call.dropRequest > 0 && !call.dropAnswered;
            if (unanswered) {
                call.dropAnswered = true;
                call.state = call_state::Idle;
            }
        }
        if (unanswered)
            Reply(line, call.dropRequest, 0);
    };
    // The MakeCall request is answered with a failure before the call state, so the app hears the
    // outcome of its request first.
    const auto failed = [&](ModemReply reply) {
        Reply(line, request, line_error::OperationFailed);
        if (reply == ModemReply::Gone)
            LineGone(line, &call);
        else
            SetCallState(line, call, call_state::Disconnected, disconnect_mode::Unavailable);
        finish();
    };

    // Reset, then no echo, worded results, and busy and dial tone told apart.
    ModemReply reply =
        line.port->Send("ATZ\r") ? Await(line, call, line.replyMs) : ModemReply::Gone;
    if (reply == ModemReply::Ok) {
        reply = line.port->Send("ATE0V1X4\r") ? Await(line, call, line.replyMs) : ModemReply::Gone;
        // A modem without the extended results still dials.
        if (reply == ModemReply::Error)
            reply =
                line.port->Send("ATE0V1\r") ? Await(line, call, line.replyMs) : ModemReply::Gone;
    }
    // Stopped during set-up: the modem is not dialling, so no carriage return is sent first.
    if (reply == ModemReply::Woken) {
        HangUp(line, call, false);
        finish();
        return;
    }
    // Timeout, Error or Gone during set-up fails the request.
    if (reply != ModemReply::Ok) {
        failed(reply);
        return;
    }

    // The request succeeds only once the modem has accepted set-up, and before dialling starts.
    Reply(line, request, 0);
    SetCallState(line, call, call_state::Dialing);
    // The semicolon keeps the modem in command mode once dialled: a voice call.
    if (!line.port->Send("ATD" + dial + ";\r")) {
        LineGone(line, &call);
        finish();
        return;
    }
    SetCallState(line, call, call_state::Proceeding);
    reply = Await(line, call, line.dialMs);
    // With the semicolon the modem answers OK on dialling; CONNECT is taken as connected too.
    switch (reply) {
    case ModemReply::Ok:
    case ModemReply::Connect:
        SetCallState(line, call, call_state::Connected);
        break;
    case ModemReply::Busy:
        SetCallState(line, call, call_state::Busy);
        finish();
        return;
    case ModemReply::NoDialTone:
        SetCallState(line, call, call_state::Disconnected, disconnect_mode::NoDialTone);
        finish();
        return;
    case ModemReply::NoAnswer:
    case ModemReply::NoCarrier:
        SetCallState(line, call, call_state::Disconnected, disconnect_mode::NoAnswer);
        finish();
        return;
    case ModemReply::Error:
        SetCallState(line, call, call_state::SpecialInfo);
        finish();
        return;
    // These waits pass -1, so a wake-up does not cut them short.
    case ModemReply::TimedOut:
        // Still dialling after all this time: stop it and put the receiver down.
        if (line.port->Send("\r"))
            line.port->Await(line.replyMs, -1);
        if (line.port->Send("ATH\r"))
            line.port->Await(line.replyMs, -1);
        SetCallState(line, call, call_state::Disconnected, disconnect_mode::NoAnswer);
        finish();
        return;
    // Stopped while still dialling, so HangUp sends a carriage return before ATH.
    case ModemReply::Woken:
        HangUp(line, call, true);
        finish();
        return;
    case ModemReply::Gone:
        LineGone(line, &call);
        finish();
        return;
    }

    // Connected: watch the line until the call is dropped or ends by itself.
    for (;;) {
        // A round that times out, or any other reply, just starts a new round; only Woken, Gone or
        // NO CARRIER ends the call.
        reply = Await(line, call, kWatchRoundMs);
        if (reply == ModemReply::Woken) {
            HangUp(line, call, false);
            break;
        }
        if (reply == ModemReply::Gone) {
            LineGone(line, &call);
            break;
        }
        if (reply == ModemReply::NoCarrier) {
            SetCallState(line, call, call_state::Disconnected, disconnect_mode::Normal);
            break;
        }
    }
    finish();
}

} // namespace orvline
