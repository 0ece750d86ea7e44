#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace orvtest {

// A clock stopped at one moment in a zone of its own (UTC unless told), so what is
// dated by it reads the same on every machine.
class FixedClock final : public platform::Clock {
public:
    static constexpr std::time_t kMoment = 1797416430;
    static constexpr const char* kMailDate = "Wed, 16 Dec 2026 10:20:30 +0000";
    explicit FixedClock(long utcOffset = 0) : utcOffset_(utcOffset) {}
    std::time_t Now() const override { return kMoment; }
    long UtcOffset(std::time_t) const override { return utcOffset_; }

private:
    long utcOffset_;
};

inline void UseUtc() {
    qputenv("TZ", QByteArray("UTC"));
    ::tzset();
}

} // namespace orvtest
