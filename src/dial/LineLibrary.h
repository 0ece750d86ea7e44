#pragma once

#include "line/LineService.h"

#include <QStringList>
#include <array>

// The line-service library, bound at run time. It is loaded at the first use of any
// of its functions and kept loaded; each function is looked up by name at its own
// first use and remembered. When the library cannot be loaded or lacks a function,
// that function answers OperationUnavailable, then and every later time, without the
// library being tried again.
class CLineLibrary {
public:
    explicit CLineLibrary(QStringList candidates);
    ~CLineLibrary() = default;
    CLineLibrary(const CLineLibrary&) = delete;
    CLineLibrary& operator=(const CLineLibrary&) = delete;

    static constexpr const char* kFileName = "orvline.so";
    // The program's own folder first, then the system's normal library search.
    static QStringList DefaultCandidates();
    // The program's binding, made at its first use and kept for the run.
    static CLineLibrary& Program();

    // Whether loading was tried, and what it gave; for the dialog's status line.
    bool Loaded() const { return handle_ != nullptr; }

    LineResult lineInitialize(LineAppHandle* app, const LineServiceParams* params,
                              LineCallback callback, const char* appName,
                              std::uint32_t* deviceCount);
    LineResult lineNegotiateAPIVersion(LineAppHandle app, std::uint32_t deviceId,
                                       std::uint32_t lowVersion, std::uint32_t highVersion,
                                       std::uint32_t* apiVersion, std::uint64_t* extensionId);
    LineResult lineGetDevCaps(LineAppHandle app, std::uint32_t deviceId, std::uint32_t apiVersion,
                              std::uint32_t extVersion, LineDevCaps* caps);
    LineResult lineOpen(LineAppHandle app, std::uint32_t deviceId, LineHandle* line,
                        std::uint32_t apiVersion, std::uint32_t extVersion,
                        std::uintptr_t callbackInstance, std::uint32_t privileges,
                        std::uint32_t mediaModes, const LineCallParams* params);
    LineResult lineGetAddressStatus(LineHandle line, std::uint32_t addressId,
                                    LineAddressStatus* status);
    LineResult lineMakeCall(LineHandle line, CallHandle* call, const char* destAddress,
                            std::uint32_t countryCode, const LineCallParams* params);
    LineResult lineGetCallInfo(CallHandle call, LineCallInfo* info);
    LineResult lineGetID(LineHandle line, std::uint32_t addressId, CallHandle call,
                         std::uint32_t select, LineVarString* deviceId, const char* deviceClass);
    LineResult lineDrop(CallHandle call, const char* userUserInfo, std::uint32_t size);
    LineResult lineDeallocateCall(CallHandle call);
    LineResult lineClose(LineHandle line);

private:
    enum Function {
        Close,
        DeallocateCall,
        Drop,
        GetAddressStatus,
        GetCallInfo,
        GetDevCaps,
        GetId,
        Initialize,
        MakeCall,
        NegotiateApiVersion,
        Open,
        FunctionCount
    };
    struct Slot {
        void* address = nullptr;
        bool looked = false;
    };
    // The function's address, looked up once; null when it cannot be had.
    void* Bind(Function function, const char* name);
    void* Handle();

    QStringList candidates_;
    bool triedLoad_ = false;
    void* handle_ = nullptr;
    std::array<Slot, FunctionCount> slots_{};
};
