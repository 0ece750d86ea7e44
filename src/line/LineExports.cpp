// The eleven functions of the line service, as the program binds them by name.

#include "LineServer.h"

// Declares each function extern "C", so its name is not mangled, and with default visibility, so
// it is exported even when the library is built with hidden visibility; the program can then look
// each one up by its plain name.
#define ORV_LINE_EXPORT extern "C" __attribute__((visibility("default")))

using orvline::LineServer;

// Every export forwards to the single LineServer instance; the application name is not passed on.
ORV_LINE_EXPORT LineResult lineInitialize(LineAppHandle* app, const LineServiceParams* params,
                                          LineCallback callback, const char* /*appName*/,
                                          std::uint32_t* deviceCount) {
    return LineServer::Instance().Initialize(app, params, callback, deviceCount);
}

// The requested version range and both output pointers pass through unchanged to NegotiateVersion.
ORV_LINE_EXPORT LineResult lineNegotiateAPIVersion(LineAppHandle app, std::uint32_t deviceId,
                                                   std::uint32_t lowVersion,
                                                   std::uint32_t highVersion,
                                                   std::uint32_t* apiVersion,
                                                   std::uint64_t* extensionId) {
    return LineServer::Instance().NegotiateVersion(app, deviceId, lowVersion, highVersion,
                                                   apiVersion, extensionId);
}

// The extension version is dropped, and only the API version reaches GetDevCaps.
ORV_LINE_EXPORT LineResult lineGetDevCaps(LineAppHandle app, std::uint32_t deviceId,
                                          std::uint32_t apiVersion, std::uint32_t /*extVersion*/,
                                          LineDevCaps* caps) {
    return LineServer::Instance().GetDevCaps(app, deviceId, apiVersion, caps);
}

// Privileges and call parameters are not passed on; Open receives the callback instance and the
// media modes.
ORV_LINE_EXPORT LineResult lineOpen(LineAppHandle app, std::uint32_t deviceId, LineHandle* line,
                                    std::uint32_t apiVersion, std::uint32_t /*extVersion*/,
                                    std::uintptr_t callbackInstance, std::uint32_t /*privileges*/,
                                    std::uint32_t mediaModes, const LineCallParams* /*params*/) {
    return LineServer::Instance().Open(app, deviceId, line, apiVersion, callbackInstance,
                                       mediaModes);
}

ORV_LINE_EXPORT LineResult lineGetAddressStatus(LineHandle line, std::uint32_t addressId,
                                                LineAddressStatus* status) {
    return LineServer::Instance().GetAddressStatus(line, addressId, status);
}

#ifndef ORV_LINE_WITHOUT_MAKECALL
// Compiled only when ORV_LINE_WITHOUT_MAKECALL is not defined; defining it removes this export, so
// a lookup of lineMakeCall by name then finds nothing. The country code is dropped.
ORV_LINE_EXPORT LineResult lineMakeCall(LineHandle line, CallHandle* call, const char* destAddress,
                                        std::uint32_t /*countryCode*/,
                                        const LineCallParams* params) {
    return LineServer::Instance().MakeCall(line, call, destAddress, params);
}
#endif

ORV_LINE_EXPORT LineResult lineGetCallInfo(CallHandle call, LineCallInfo* info) {
    return LineServer::Instance().GetCallInfo(call, info);
}

// The address id is dropped; GetId gets the line, the call, select and the device class, and fills
// deviceId.
ORV_LINE_EXPORT LineResult lineGetID(LineHandle line, std::uint32_t /*addressId*/, CallHandle call,
                                     std::uint32_t select, LineVarString* deviceId,
                                     const char* deviceClass) {
    return LineServer::Instance().GetId(line, call, select, deviceId, deviceClass);
}

// Only the call handle is passed on; the user-user information and its size are ignored.
ORV_LINE_EXPORT LineResult lineDrop(CallHandle call, const char* /*userUserInfo*/,
                                    std::uint32_t /*size*/) {
    return LineServer::Instance().Drop(call);
}

ORV_LINE_EXPORT LineResult lineDeallocateCall(CallHandle call) {
    return LineServer::Instance().DeallocateCall(call);
}

ORV_LINE_EXPORT LineResult lineClose(LineHandle line) {
    return LineServer::Instance().Close(line);
}
