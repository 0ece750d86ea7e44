/*
 * Binds a shared library's line-service functions at run time through dlopen and dlsym and
 * forwards each wrapper's arguments to the bound function. Handle opens the first candidate path
 * that loads, trying only once per object; Bind then looks up each symbol by name once and caches
 * its address, or null, in that function's slot. Every public wrapper expands ORV_LINE_CALL, which
 * either calls through the cached address or returns OperationUnavailable. Program supplies one
 * shared instance built from the default candidate list.
 */
#include "dial/LineLibrary.h"

#include "platform/ProgramFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>

namespace {

// The caller must name the pointer type that matches the symbol's real signature; calling through
// a mismatched type is undefined behaviour.
template <typename Function> Function As(void* address) {
    return reinterpret_cast<Function>(address);
}

} // namespace

CLineLibrary::CLineLibrary(QStringList candidates) : candidates_(std::move(candidates)) {}

QStringList CLineLibrary::DefaultCandidates() {
    return platform::ProgramFileCandidates(platform::ProgramFile::Library,
                                           QString::fromLatin1(kFileName));
}

CLineLibrary& CLineLibrary::Program() {
    // A function-local static, so it is built on the first call, with initialisation that C++
    // makes safe across threads, and kept until the program exits.
    static CLineLibrary library(DefaultCandidates());
    return library;
}

void* CLineLibrary::Handle() {
    // The flag is set before the loop so that a failed load is not retried; with an empty or
    // wholly failing candidate list handle_ stays null and every later call returns null at once.
    if (!triedLoad_) {
        triedLoad_ = true;
        for (const QString& candidate : candidates_) {
            // Converts the path to the file system's local 8-bit encoding, which dlopen expects.
            const QByteArray path = QFile::encodeName(candidate);
            // RTLD_NOW resolves all of the library's symbols now, so a missing dependency makes
            // this candidate fail here instead of at some later call; RTLD_LOCAL keeps its symbols
            // out of the global namespace.
            handle_ = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
            if (handle_ != nullptr)
                break;
        }
    }
    return handle_;
}

void* CLineLibrary::Bind(Function function, const char* name) {
    // Each enum value owns one slot; looked is set even when the result is null, so with no
    // library the first lineClose caches null and later calls skip both Handle and dlsym.
    Slot& slot = slots_[function];
    if (!slot.looked) {
        slot.looked = true;
        if (void* handle = Handle())
            slot.address = ::dlsym(handle, name);
    }
    return slot.address;
}

// Each wrapper's whole body is this macro, which ends in a return on both paths; the enum value,
// exported name and pointer type passed to it must belong to the same function, or the address is
// cached under the wrong slot or called with the wrong signature.
#define ORV_LINE_CALL(function, name, type, ...)                                                   \
    if (void* address = Bind(function, name))                                                      \
        return As<type>(address)(__VA_ARGS__);                                                     \
    return line_error::OperationUnavailable;

LineResult CLineLibrary::lineInitialize(LineAppHandle* app, const LineServiceParams* params,
                                        LineCallback callback, const char* appName,
                                        std::uint32_t* deviceCount){
    ORV_LINE_CALL(Initialize, "lineInitialize", LineInitializeFn, app, params, callback, appName,
                  deviceCount)}

LineResult CLineLibrary::lineNegotiateAPIVersion(LineAppHandle app, std::uint32_t deviceId,
                                                 std::uint32_t lowVersion,
                                                 std::uint32_t highVersion,
                                                 std::uint32_t* apiVersion,
                                                 std::uint64_t* extensionId){
    ORV_LINE_CALL(NegotiateApiVersion, "lineNegotiateAPIVersion", LineNegotiateApiVersionFn, app,
                  deviceId, lowVersion, highVersion, apiVersion, extensionId)}

LineResult CLineLibrary::lineGetDevCaps(LineAppHandle app, std::uint32_t deviceId,
                                        std::uint32_t apiVersion, std::uint32_t extVersion,
                                        LineDevCaps* caps){
    ORV_LINE_CALL(GetDevCaps, "lineGetDevCaps", LineGetDevCapsFn, app, deviceId, apiVersion,
                  extVersion, caps)}

LineResult CLineLibrary::lineOpen(LineAppHandle app, std::uint32_t deviceId, LineHandle* line,
                                  std::uint32_t apiVersion, std::uint32_t extVersion,
                                  std::uintptr_t callbackInstance, std::uint32_t privileges,
                                  std::uint32_t mediaModes, const LineCallParams* params){
    ORV_LINE_CALL(Open, "lineOpen", LineOpenFn, app, deviceId, line, apiVersion, extVersion,
                  callbackInstance, privileges, mediaModes, params)}

LineResult CLineLibrary::lineGetAddressStatus(LineHandle line, std::uint32_t addressId,
                                              LineAddressStatus* status){
    ORV_LINE_CALL(GetAddressStatus, "lineGetAddressStatus", LineGetAddressStatusFn, line, addressId,
                  status)}

LineResult CLineLibrary::lineMakeCall(LineHandle line, CallHandle* call, const char* destAddress,
                                      std::uint32_t countryCode, const LineCallParams* params){
    ORV_LINE_CALL(MakeCall, "lineMakeCall", LineMakeCallFn, line, call, destAddress, countryCode,
                  params)}

LineResult CLineLibrary::lineGetCallInfo(CallHandle call, LineCallInfo* info){
    ORV_LINE_CALL(GetCallInfo, "lineGetCallInfo", LineGetCallInfoFn, call, info)}

LineResult CLineLibrary::lineGetID(LineHandle line, std::uint32_t addressId, CallHandle call,
                                   std::uint32_t select, LineVarString* deviceId,
                                   const char* deviceClass){
    ORV_LINE_CALL(GetId, "lineGetID", LineGetIdFn, line, addressId, call, select, deviceId,
                  deviceClass)}

LineResult CLineLibrary::lineDrop(CallHandle call, const char* userUserInfo, std::uint32_t size){
    ORV_LINE_CALL(Drop, "lineDrop", LineDropFn, call, userUserInfo, size)}

LineResult CLineLibrary::lineDeallocateCall(CallHandle call){
    ORV_LINE_CALL(DeallocateCall, "lineDeallocateCall", LineDeallocateCallFn, call)}

LineResult CLineLibrary::lineClose(LineHandle line) {
    // When the symbol is bound, the library's own result is returned unchanged;
    // OperationUnavailable comes only from a failed load or lookup.
    ORV_LINE_CALL(Close, "lineClose", LineCloseFn, line)
}
