#pragma once

#include <ctime>

namespace platform {

// The time, for what the program stamps with it (a mail's date). Injected, so that
// tests fix it and compare whole results.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::time_t Now() const = 0;
    // Seconds east of UTC of the local time zone at that moment (summer time
    // included), as a mail's Date header writes it.
    virtual long UtcOffset(std::time_t when) const {
        std::tm local{};
        return localtime_r(&when, &local) ? local.tm_gmtoff : 0;
    }
};

class SystemClock final : public Clock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
};

} // namespace platform
