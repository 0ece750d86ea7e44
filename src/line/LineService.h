#pragma once

// The boundary between the program and the line-service library (orvline.so). Both
// sides compile this header; nothing here depends on Qt. The library places calls on a
// Hayes-compatible modem; the program binds the eleven functions below by name at run
// time and follows a call through the events the library hands to its callback.
//
// Handles are small numbers, never reused while the library is loaded. Results are
// 0 for success, a positive request number for a request that completes later with a
// LineMessage::Reply event, or one of the negative LineError codes.

#include <cstdint>

using LineResult = std::int32_t;
using LineAppHandle = std::uint32_t;
using LineHandle = std::uint32_t;
using CallHandle = std::uint32_t;

// Error codes; the numbers are the library's own, except that a function the program
// cannot reach reports OperationUnavailable.
namespace line_error {
inline constexpr LineResult Make(std::uint32_t code) {
    return static_cast<LineResult>(0x80000000u | code);
}
inline constexpr LineResult InvalidAppHandle = Make(0x01);
inline constexpr LineResult InvalidLineHandle = Make(0x02);
inline constexpr LineResult InvalidCallHandle = Make(0x03);
inline constexpr LineResult BadDeviceId = Make(0x04);
inline constexpr LineResult IncompatibleVersion = Make(0x05);
inline constexpr LineResult StructureTooSmall = Make(0x06);
inline constexpr LineResult InvalidPointer = Make(0x07);
// The dial string is empty or holds characters a modem cannot dial.
inline constexpr LineResult InvalidAddress = Make(0x08);
// The modem's device could not be opened or set up as a serial line.
inline constexpr LineResult ResourceUnavailable = Make(0x09);
// The line already serves an open, or a call is already up on it.
inline constexpr LineResult Allocated = Make(0x0A);
inline constexpr LineResult InvalidCallState = Make(0x0B);
inline constexpr LineResult InvalidDeviceClass = Make(0x0C);
inline constexpr LineResult InvalidParameter = Make(0x0D);
// The modem did not take the request, did not answer or went away.
inline constexpr LineResult OperationFailed = Make(0x0E);
inline constexpr LineResult OperationUnavailable = Make(0x49);
} // namespace line_error

// Versions this library speaks: high word major, low word minor.
inline constexpr std::uint32_t kLineVersionLowest = 0x00010003;
inline constexpr std::uint32_t kLineVersionHighest = 0x00010004;

// Bit sets.
namespace line_bearer {
inline constexpr std::uint32_t Voice = 0x01;
inline constexpr std::uint32_t Data = 0x02;
} // namespace line_bearer
namespace line_media {
inline constexpr std::uint32_t InteractiveVoice = 0x01;
inline constexpr std::uint32_t DataModem = 0x02;
} // namespace line_media
namespace line_feature {
inline constexpr std::uint32_t MakeCall = 0x01;
} // namespace line_feature
namespace address_feature {
inline constexpr std::uint32_t MakeCall = 0x01;
} // namespace address_feature
namespace call_param_flag {
inline constexpr std::uint32_t Idle = 0x01;
} // namespace call_param_flag
namespace address_mode {
inline constexpr std::uint32_t AddressId = 0x01;
} // namespace address_mode
namespace call_privilege {
inline constexpr std::uint32_t None = 0x01;
} // namespace call_privilege
namespace call_select {
inline constexpr std::uint32_t Line = 0x01;
inline constexpr std::uint32_t Address = 0x02;
inline constexpr std::uint32_t Call = 0x04;
} // namespace call_select

// Event messages.
enum LineMessage : std::uint32_t {
    // device: the call; param1: the new call state; param2: the disconnect mode
    // with Disconnected, else 0.
    CallStateMessage = 2,
    // device: the line; the line is closed by the library (its modem went away).
    CloseMessage = 3,
    // device: the line; param1: the LineDevState.
    LineDevStateMessage = 8,
    // device: 0; param1: the request number; param2: 0 or the error it ended with.
    ReplyMessage = 12,
};

namespace line_dev_state {
inline constexpr std::uint32_t Ringing = 0x04;
inline constexpr std::uint32_t Reinit = 0x08;
} // namespace line_dev_state

namespace call_state {
inline constexpr std::uint32_t Idle = 0x0001;
inline constexpr std::uint32_t Offering = 0x0002;
inline constexpr std::uint32_t Accepted = 0x0004;
inline constexpr std::uint32_t DialTone = 0x0008;
inline constexpr std::uint32_t Dialing = 0x0010;
inline constexpr std::uint32_t Ringback = 0x0020;
inline constexpr std::uint32_t Busy = 0x0040;
inline constexpr std::uint32_t SpecialInfo = 0x0080;
inline constexpr std::uint32_t Connected = 0x0100;
inline constexpr std::uint32_t Proceeding = 0x0200;
inline constexpr std::uint32_t OnHold = 0x0400;
inline constexpr std::uint32_t Disconnected = 0x4000;
} // namespace call_state

namespace disconnect_mode {
inline constexpr std::uint32_t Normal = 0x0001;
inline constexpr std::uint32_t Unknown = 0x0002;
inline constexpr std::uint32_t Reject = 0x0004;
inline constexpr std::uint32_t Pickup = 0x0008;
inline constexpr std::uint32_t Forwarded = 0x0010;
inline constexpr std::uint32_t Busy = 0x0020;
inline constexpr std::uint32_t NoAnswer = 0x0040;
inline constexpr std::uint32_t BadAddress = 0x0080;
inline constexpr std::uint32_t Unreachable = 0x0100;
inline constexpr std::uint32_t Congestion = 0x0200;
inline constexpr std::uint32_t Incompatible = 0x0400;
inline constexpr std::uint32_t Unavailable = 0x0800;
inline constexpr std::uint32_t NoDialTone = 0x1000;
} // namespace disconnect_mode

// Events are handed to the callback on a thread of the library, never inside one of
// the eleven functions; the program carries them over to its own thread.
using LineCallback = void (*)(std::uint32_t device, std::uint32_t message, std::uintptr_t instance,
                              std::uintptr_t param1, std::uintptr_t param2, std::uintptr_t param3);

// What the program tells the library at initialisation.
struct LineServiceParams {
    std::uint32_t totalSize;
    // The modem's serial device; null or empty: every /dev/ttyACM* and then every
    // /dev/ttyUSB*, in number order, one line device each.
    const char* devicePath;
    // Where those names are looked for; null: /dev.
    const char* deviceFolder;
    // How long the modem may take to answer a command, and to finish dialling; 0 for
    // the defaults (3 seconds and 60 seconds).
    std::uint32_t replyTimeoutMs;
    std::uint32_t dialTimeoutMs;
};

// Records the caller fills in part: totalSize is the caller's buffer, neededSize
// what the whole answer would take, usedSize what was written. Variable parts lie
// after the fixed part, found by offset and size from the start of the record.
struct LineDevCaps {
    std::uint32_t totalSize;
    std::uint32_t neededSize;
    std::uint32_t usedSize;
    std::uint32_t permanentLineId;
    std::uint32_t lineNameSize; // the device path, with its terminating zero
    std::uint32_t lineNameOffset;
    std::uint32_t numAddresses;
    std::uint32_t bearerModes;
    std::uint32_t mediaModes;
    std::uint32_t lineFeatures;
    std::uint32_t maxNumActiveCalls;
};

struct LineAddressStatus {
    std::uint32_t totalSize;
    std::uint32_t neededSize;
    std::uint32_t usedSize;
    std::uint32_t numInUse;
    std::uint32_t numActiveCalls;
    std::uint32_t addressFeatures;
};

struct LineCallParams {
    std::uint32_t totalSize;
    std::uint32_t bearerMode;
    std::uint32_t minRate;
    std::uint32_t maxRate;
    std::uint32_t mediaMode;
    std::uint32_t callParamFlags;
    std::uint32_t addressMode;
    std::uint32_t addressId;
    // Dialling pauses and speeds; 0 for the modem's own.
    std::uint32_t dialPause;
    std::uint32_t dialSpeed;
    std::uint32_t digitDuration;
    std::uint32_t waitForDialtone;
};

struct LineCallInfo {
    std::uint32_t totalSize;
    std::uint32_t neededSize;
    std::uint32_t usedSize;
    LineHandle line;
    std::uint32_t lineDeviceId;
    std::uint32_t addressId;
    std::uint32_t bearerMode;
    std::uint32_t mediaMode;
    std::uint32_t callState;
    std::uint32_t disconnectMode;
};

// lineGetID's answer. For the class "comm/datamodem" the string part starts with the
// call's serial descriptor as a 32-bit number (the caller's own duplicate, to be
// closed by it), followed by the device path and its terminating zero.
struct LineVarString {
    std::uint32_t totalSize;
    std::uint32_t neededSize;
    std::uint32_t usedSize;
    std::uint32_t stringFormat; // 1: binary
    std::uint32_t stringSize;
    std::uint32_t stringOffset;
};

inline constexpr const char* kCommDataModemClass = "comm/datamodem";

// The eleven functions, with the types the program binds them by.
extern "C" {
using LineInitializeFn = LineResult (*)(LineAppHandle* app, const LineServiceParams* params,
                                        LineCallback callback, const char* appName,
                                        std::uint32_t* deviceCount);
using LineNegotiateApiVersionFn = LineResult (*)(LineAppHandle app, std::uint32_t deviceId,
                                                 std::uint32_t lowVersion,
                                                 std::uint32_t highVersion,
                                                 std::uint32_t* apiVersion,
                                                 std::uint64_t* extensionId);
using LineGetDevCapsFn = LineResult (*)(LineAppHandle app, std::uint32_t deviceId,
                                        std::uint32_t apiVersion, std::uint32_t extVersion,
                                        LineDevCaps* caps);
using LineOpenFn = LineResult (*)(LineAppHandle app, std::uint32_t deviceId, LineHandle* line,
                                  std::uint32_t apiVersion, std::uint32_t extVersion,
                                  std::uintptr_t callbackInstance, std::uint32_t privileges,
                                  std::uint32_t mediaModes, const LineCallParams* params);
using LineGetAddressStatusFn = LineResult (*)(LineHandle line, std::uint32_t addressId,
                                              LineAddressStatus* status);
using LineMakeCallFn = LineResult (*)(LineHandle line, CallHandle* call, const char* destAddress,
                                      std::uint32_t countryCode, const LineCallParams* params);
using LineGetCallInfoFn = LineResult (*)(CallHandle call, LineCallInfo* info);
using LineGetIdFn = LineResult (*)(LineHandle line, std::uint32_t addressId, CallHandle call,
                                   std::uint32_t select, LineVarString* deviceId,
                                   const char* deviceClass);
using LineDropFn = LineResult (*)(CallHandle call, const char* userUserInfo, std::uint32_t size);
using LineDeallocateCallFn = LineResult (*)(CallHandle call);
using LineCloseFn = LineResult (*)(LineHandle line);
}
