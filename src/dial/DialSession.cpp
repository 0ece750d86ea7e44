/*
 * Drives one modem call through the line service. StartService initializes it once; PlaceCall
 * opens a capable line, checks that its address can make calls and dials; the service's callbacks
 * are queued to the application's thread and dispatched by message and call state. The call, line
 * and comm-descriptor handles live as unsigned properties on the bound window and are read back at
 * every step, so event handlers, EndCall and the destructor all see the same values. Each report
 * goes to onStatus and the debug log, and failures also to a message box; a call the service ends
 * fires onCallEnded.
 */
#include "dial/DialSession.h"

#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcDial, "orvanta.dial", QtInfoMsg)

namespace {

// Set by every constructor and cleared only by the destructor of the session it names, so a newer
// session takes the events over from an older one.
CDialSession* liveSession = nullptr;

constexpr const char* kCallProperty = "HCALL";
constexpr const char* kLineProperty = "HLINE";
constexpr const char* kCommProperty = "HCOMM";

// Query buffers start at these sizes and grow to what the service says it needs.
constexpr std::uint32_t kDevCapsSize = 1264;
constexpr std::uint32_t kAddressStatusSize = 1088;
constexpr std::uint32_t kCallInfoSize = 296;
constexpr std::uint32_t kVarStringSize = 1048;

// A zero-filled record buffer of at least size bytes, its first word the size.
class RecordBuffer {
public:
    explicit RecordBuffer(std::uint32_t size) { Resize(size); }
    void Resize(std::uint32_t size) {
        // Rounds up to whole zeroed words: a size of 1001 gives 251 words, 1004 bytes, with 1001
        // kept in the first word.
        words_.assign((size + 3) / 4, 0);
        words_[0] = size;
    }
    template <typename Record> Record* As() { return reinterpret_cast<Record*>(words_.data()); }

private:
    std::vector<std::uint32_t> words_;
};

// Runs query on a buffer grown until the answer fits; false when a query fails.
template <typename Record, typename Query>
bool GrowingQuery(RecordBuffer& buffer, std::uint32_t size, Query query) {
    // Never smaller than the record type, so the fields read below lie inside the buffer.
    buffer.Resize(std::max<std::uint32_t>(size, sizeof(Record)));
    // At most four rounds, so a service that keeps asking for more fails the query instead of
    // looping; e.g. totalSize 1264 with neededSize 1500 resizes to 1500 and asks again.
    for (int round = 0; round < 4; ++round) {
        if (query(buffer.As<Record>()) < 0)
            return false;
        const std::uint32_t needed = buffer.As<Record>()->neededSize;
        if (needed <= buffer.As<Record>()->totalSize)
            return true;
        buffer.Resize(needed);
    }
    return false;
}

// Maps the disconnect mode from the event's second parameter to a status text; a mode not in the
// table gets the bad-reason text.
QString DisconnectText(std::uintptr_t mode) {
    struct Text {
        std::uint32_t mode;
        const char* text;
    };
    static const Text kTexts[] = {
        {disconnect_mode::Normal, "Remote Party Disconnected"},
        {disconnect_mode::Unknown, "Disconnected: Unknown reason"},
        {disconnect_mode::Reject, "Remote Party rejected call"},
        {disconnect_mode::Pickup, "Disconnected: Local phone picked up"},
        {disconnect_mode::Forwarded, "Disconnected: Forwarded"},
        {disconnect_mode::Busy, "Disconnected: Busy"},
        {disconnect_mode::NoAnswer, "Disconnected: No Answer"},
        {disconnect_mode::BadAddress, "Disconnected: Bad Address"},
        {disconnect_mode::Unreachable, "Disconnected: Unreachable"},
        {disconnect_mode::Congestion, "Disconnected: Congestion"},
        {disconnect_mode::Incompatible, "Disconnected: Incompatible"},
        {disconnect_mode::Unavailable, "Disconnected: Unavail"},
        {disconnect_mode::NoDialTone, "Disconnected: No Dial Tone"},
    };
    for (const Text& text : kTexts) {
        if (text.mode == mode)
            return QString::fromLatin1(text.text);
    }
    return QStringLiteral("Disconnected: LINECALLSTATE; Bad Reason");
}

} // namespace

CDialSession::CDialSession(CLineLibrary& library, platform::Prompter& prompter,
                           CLineOptions options)
    : library_(library), prompter_(prompter), options_(std::move(options)) {
    liveSession = this;
}

// With the window gone, the QPointer is null, every Property reads 0 and nothing is released;
// otherwise the descriptor is closed, then the call dropped, then the line closed.
CDialSession::~CDialSession() {
    // A call still up when the dialog goes would leave the modem off the hook.
    if (Property(kCallProperty) != 0 || Property(kLineProperty) != 0 ||
        Property(kCommProperty) != 0) {
        if (const std::uint32_t comm = Property(kCommProperty))
            ::close(int(comm));
        if (const CallHandle call = Property(kCallProperty))
            library_.lineDrop(call, nullptr, 0);
        if (const LineHandle line = Property(kLineProperty))
            library_.lineClose(line);
    }
    // The properties are removed rather than zeroed, so the window keeps no handle values.
    if (window_) {
        window_->setProperty(kCallProperty, QVariant());
        window_->setProperty(kLineProperty, QVariant());
        window_->setProperty(kCommProperty, QVariant());
    }
    // Only the session still named live clears the pointer, so destroying an older session leaves
    // a newer one receiving events.
    if (liveSession == this)
        liveSession = nullptr;
}

CDialSession* CDialSession::Live() {
    return liveSession;
}

// Zeroes all three handles for the new window; before binding, every Property read is 0 and every
// write is dropped.
void CDialSession::BindWindow(QObject* window) {
    window_ = window;
    SetProperty(kCallProperty, 0);
    SetProperty(kLineProperty, 0);
    SetProperty(kCommProperty, 0);
}

std::uint32_t CDialSession::Property(const char* name) const {
    return window_ ? window_->property(name).toUInt() : 0;
}

void CDialSession::SetProperty(const char* name, std::uint32_t value) {
    if (window_)
        window_->setProperty(name, QVariant::fromValue(value));
}

void CDialSession::Report(const QString& text, bool box) {
    status_ = text;
    if (onStatus)
        onStatus(text);
    if (box) {
        prompter_.Message({text,
                           QCoreApplication::applicationName().isEmpty()
                               ? QStringLiteral("Orvanta")
                               : QCoreApplication::applicationName(),
                           platform::Icon::None, platform::Buttons::Ok});
    }
    qCDebug(lcDial).noquote() << text;
}

// The arguments are copied into the lambda; without an application object the event is dropped. At
// delivery the session is looked up again through Live, so an event queued before its session was
// destroyed reaches the live one or none.
void CDialSession::Callback(std::uint32_t device, std::uint32_t message, std::uintptr_t instance,
                            std::uintptr_t param1, std::uintptr_t param2, std::uintptr_t param3) {
    // Called on the service's thread: the event is carried over to the window's.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    const CLineEvent event{device, message, instance, param1, param2, param3};
    QMetaObject::invokeMethod(
        app,
        [event] {
            if (CDialSession* session = Live())
                session->OnLineEvent(event);
        },
        Qt::QueuedConnection);
}

// Initializes only while app_ is 0; later calls just hand back the device count saved then. Empty
// options become null pointers, leaving the service its defaults.
LineResult CDialSession::StartService(std::uint32_t* deviceCount) {
    if (app_ == 0) {
        LineServiceParams params{};
        params.totalSize = sizeof params;
        params.devicePath =
            options_.devicePath.isEmpty() ? nullptr : options_.devicePath.constData();
        params.deviceFolder =
            options_.deviceFolder.isEmpty() ? nullptr : options_.deviceFolder.constData();
        params.replyTimeoutMs = options_.replyTimeoutMs;
        params.dialTimeoutMs = options_.dialTimeoutMs;
        LineAppHandle app = 0;
        std::uint32_t count = 0;
        const LineResult result =
            library_.lineInitialize(&app, &params, &CDialSession::Callback, "Kelvo TAPI", &count);
        if (result < 0)
            return result;
        app_ = app;
        deviceCount_ = count;
        Report(QStringLiteral("Tapi initialized..."), false);
    }
    if (deviceCount != nullptr)
        *deviceCount = deviceCount_;
    return 0;
}

// Devices 0 to deviceCount_ - 1 are tried in order: a failed version negotiation or a device
// lacking voice bearer, data-modem media or make-call skips to the next, and the first line that
// opens wins. A failed caps query stops the whole search. The closing text depends on the last
// attempt: ERROR if its negotiation or open failed, else the not-capable text, also with zero
// devices.
bool CDialSession::FindLine(LineHandle& line) {
    bool lastFailed = false;
    for (std::uint32_t device = 0; device < deviceCount_; ++device) {
        std::uint32_t version = 0;
        std::uint64_t extension = 0;
        const LineResult negotiated = library_.lineNegotiateAPIVersion(
            app_, device, kLineVersionLowest, kLineVersionHighest, &version, &extension);
        lastFailed = negotiated < 0;
        if (lastFailed)
            continue;
        RecordBuffer caps(kDevCapsSize);
        if (!GrowingQuery<LineDevCaps>(caps, kDevCapsSize, [&](LineDevCaps* record) {
                return library_.lineGetDevCaps(app_, device, version, 0, record);
            })) {
            Report(QStringLiteral("DeviceCaps Error"), true);
            return false;
        }
        const LineDevCaps& found = *caps.As<LineDevCaps>();
        const bool capable = (found.bearerModes & line_bearer::Voice) &&
                             (found.mediaModes & line_media::DataModem) &&
                             (found.lineFeatures & line_feature::MakeCall);
        if (!capable)
            continue;
        const LineResult opened =
            library_.lineOpen(app_, device, &line, version, 0, 0, call_privilege::None,
                              line_media::DataModem, nullptr);
        lastFailed = opened < 0;
        if (!lastFailed)
            return true;
    }
    Report(lastFailed ? QStringLiteral("ERROR")
                      : QStringLiteral("The devices are not capable of placing outbound calls."),
           true);
    return false;
}

// An empty dial string gives -1 with no message. A line already stored in HLINE is reused; only a
// line FindLine opens here counts as opened here.
int CDialSession::PlaceCall(const std::string& dial) {
    if (dial.empty())
        return -1;
    if (app_ == 0) {
        const LineResult started = StartService(nullptr);
        if (started < 0) {
            Report(QStringLiteral("Tapi error..."), true);
            return started;
        }
    }

    LineHandle line = Property(kLineProperty);
    bool openedHere = false;
    if (line == 0) {
        if (!FindLine(line))
            return -1;
        openedHere = true;
    }
    RecordBuffer status(kAddressStatusSize);
    const bool known =
        GrowingQuery<LineAddressStatus>(status, kAddressStatusSize, [&](LineAddressStatus* record) {
            return library_.lineGetAddressStatus(line, 0, record);
        });
    // A failed status query and an address without the make-call feature get different messages.
    if (!known || !(status.As<LineAddressStatus>()->addressFeatures & address_feature::MakeCall)) {
        // A line opened just now is not kept: nothing else would ever close it.
        if (openedHere)
            library_.lineClose(line);
        Report(known ? QStringLiteral("Line or modem in use. Cannot dial.")
                     : QStringLiteral("Line is defected. Cannot dial."),
               true);
        return -1;
    }
    // Recorded before dialing, so EndCall and the destructor can close the line even if no call
    // event ever arrives.
    SetProperty(kLineProperty, line);

    // Rebuilt from zero for each call, so nothing from an earlier call carries over.
    callParams_ = LineCallParams{};
    callParams_.totalSize = sizeof callParams_;
    callParams_.bearerMode = line_bearer::Voice;
    callParams_.mediaMode = line_media::DataModem;
    callParams_.callParamFlags = call_param_flag::Idle;
    callParams_.addressMode = address_mode::AddressId;
    callParams_.addressId = 0;
    // The new call handle is written into call_, which every call-state event is compared with; a
    // non-negative result goes back to the caller.
    const LineResult placed = library_.lineMakeCall(line, &call_, dial.c_str(), 0, &callParams_);
    if (placed < 0) {
        // No call holds the line: left open, it would refuse every later Dial.
        library_.lineClose(line);
        SetProperty(kLineProperty, 0);
    }
    return placed;
}

// Releases the descriptor, then drops the call, deallocates, then closes the line, zeroing each
// property after release; a zero descriptor, call or line is skipped, the deallocation always
// runs, and the result is always 0.
int CDialSession::EndCall() {
    Report(QStringLiteral("Stopping Call in progress..."), false);
    const CallHandle call = Property(kCallProperty);
    if (const std::uint32_t comm = Property(kCommProperty)) {
        ::close(int(comm));
        SetProperty(kCommProperty, 0);
    }
    if (call != 0) {
        library_.lineDrop(call, nullptr, 0);
        Report(QStringLiteral("Call Dropped..."), false);
        SetProperty(kCallProperty, 0);
    }
    library_.lineDeallocateCall(lastEvent_.device);
    Report(QStringLiteral("Call deallocated..."), false);
    // Whatever the service still says about the call is about a call that is gone.
    if (call != 0 && call == call_)
        call_ = 0;
    if (const LineHandle line = Property(kLineProperty)) {
        library_.lineClose(line);
        Report(QStringLiteral("Line Closed..."), false);
        SetProperty(kLineProperty, 0);
    }
    Report(QStringLiteral("Call stopped..."), false);
    return 0;
}

// Every event is kept as lastEvent_ first, so the handlers and EndCall read its fields from there.
void CDialSession::OnLineEvent(const CLineEvent& event) {
    lastEvent_ = event;
    DispatchLineEvent();
}

void CDialSession::DispatchLineEvent() {
    switch (lastEvent_.message) {
    case CallStateMessage:
        OnCallStateEvent();
        break;
    case CloseMessage:
        Report(QStringLiteral("LINE_CLOSED..."), false);
        break;
    case LineDevStateMessage:
        if (lastEvent_.param1 == line_dev_state::Ringing)
            Report(QStringLiteral("LINEDEVSTATE_RINGING..."), false);
        else if (lastEvent_.param1 == line_dev_state::Reinit)
            Report(QStringLiteral("LINEDEVSTATE_REINIT..."), false);
        break;
    case ReplyMessage:
        Report(QStringLiteral("Line Reply..."), false);
        break;
    default:
        break;
    }
}

// Used when the busy, special-info, disconnected or idle state ends the call; only this path fires
// onCallEnded, EndCall alone does not.
void CDialSession::EndCallByItself() {
    EndCall();
    if (onCallEnded)
        onCallEnded();
}

// Events for any call but the one lineMakeCall returned are reported and ignored, also after
// EndCall has cleared call_.
void CDialSession::OnCallStateEvent() {
    const CallHandle call = lastEvent_.device;
    if (call != call_) {
        Report(QStringLiteral("LINE_CALLSTATE: Unknown device ID ..."), false);
        return;
    }
    switch (lastEvent_.param1) {
    case call_state::Idle:
        Report(QStringLiteral("Line is idle..."), false);
        EndCallByItself();
        break;
    case call_state::Offering:
        Report(QStringLiteral("LINECALLSTATE_OFFERING..."), false);
        break;
    case call_state::Accepted:
    case call_state::Proceeding:
        // Records the call and its line in the window's properties, without a report.
        RecordCall(call);
        break;
    case call_state::DialTone:
        Report(QStringLiteral("Dial Tone..."), false);
        break;
    case call_state::Dialing:
        Report(QStringLiteral("Dialing..."), false);
        break;
    case call_state::Busy:
        Report(QStringLiteral("Line busy, shutting down..."), true);
        EndCallByItself();
        break;
    case call_state::SpecialInfo:
        Report(QStringLiteral("Special Info, probably couldn't dial number..."), true);
        EndCallByItself();
        break;
    case call_state::Connected:
        OnConnected(call);
        break;
    case call_state::Disconnected:
        Report(DisconnectText(lastEvent_.param2), true);
        EndCallByItself();
        break;
    default:
        break;
    }
}

// HCALL is set first; HLINE is replaced only when the info query succeeds and names a non-zero
// line.
void CDialSession::RecordCall(CallHandle call) {
    SetProperty(kCallProperty, call);
    RecordBuffer info(std::max<std::uint32_t>(kCallInfoSize, sizeof(LineCallInfo)));
    // A call the service no longer knows names no line: the one recorded stays.
    if (library_.lineGetCallInfo(call, info.As<LineCallInfo>()) >= 0 &&
        info.As<LineCallInfo>()->line != 0)
        SetProperty(kLineProperty, info.As<LineCallInfo>()->line);
}

// The descriptor is read as a 32-bit integer at stringOffset, and only when the string holds at
// least four bytes inside totalSize: e.g. stringOffset 24 with totalSize 1048 passes, as 28 is at
// most 1048.
void CDialSession::OnConnected(CallHandle call) {
    Report(QStringLiteral("Hey I am connected!"), false);
    RecordBuffer id(std::max<std::uint32_t>(kVarStringSize, sizeof(LineVarString)));
    LineVarString* answer = id.As<LineVarString>();
    // Asked once; without a descriptor nothing is recorded and the call goes on.
    if (library_.lineGetID(0, 0, call, call_select::Call, answer, kCommDataModemClass) >= 0 &&
        answer->stringSize >= sizeof(std::int32_t) &&
        answer->stringOffset + sizeof(std::int32_t) <= answer->totalSize) {
        std::int32_t comm = 0;
        std::memcpy(&comm, reinterpret_cast<const char*>(answer) + answer->stringOffset,
                    sizeof comm);
        if (comm > 0) {
            // A descriptor from an earlier connection is closed before being replaced, so at most
            // one stays recorded.
            if (Property(kCommProperty) != 0)
                ::close(int(Property(kCommProperty)));
            SetProperty(kCommProperty, std::uint32_t(comm));
        }
    }
    RecordCall(call);
}
