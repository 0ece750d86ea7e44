#pragma once

#include <ctime>

namespace platform {

// The time, for what the program stamps with it (a mail's date). Injected, so that
// tests fix it and compare whole results.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::time_t Now() const = 0;
};

class SystemClock final : public Clock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
};

} // namespace platform
