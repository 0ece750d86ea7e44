#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace orvtest {

// A clock stopped at one moment. With local time set to UTC (UseUtc), what is dated
// by it reads the same on every machine.
class FixedClock final : public platform::Clock {
public:
    static constexpr std::time_t kMoment = 1797416430;
    static constexpr const char* kMailDate = "Wed, 16 Dec 2026 10:20:30 UTC";
    std::time_t Now() const override { return kMoment; }
};

inline void UseUtc() {
    qputenv("TZ", QByteArray("UTC"));
    ::tzset();
}

} // namespace orvtest
