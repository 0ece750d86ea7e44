#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Between a long piece of work on a worker thread and the window that shows it: how
// far the work got, and whether the user cancelled it. Both sides use it at once.
class WorkProgress {
public:
    // The work: done of total so far; false once the user cancelled, and the work
    // is to stop then, its result unused.
    bool GoOn(std::uint64_t done, std::uint64_t total) {
        done_.store(done, std::memory_order_relaxed);
        total_.store(total, std::memory_order_relaxed);
        return !Cancelled();
    }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // The window.
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    std::uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
    std::uint64_t Total() const { return total_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
};

} // namespace platform
