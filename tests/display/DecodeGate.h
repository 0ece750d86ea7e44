/*
 * Holds picture decodes inside CPictureLoader until the test releases them, so a test can observe
 * a decode that has not finished. Decoder returns a decode function. The function first counts
 * itself in calls, if a counter was given, then marks itself waiting and blocks until Open. Only
 * then does it run DecodeCardImage. WaitForDecode blocks the test until at least one decode has
 * started. Open releases every blocked decode at once and stays open.
 */
#pragma once

#include "display/CardImage.h"
#include "display/PictureLoader.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orvtest {

// Holds every decode until the test opens it, as a very slow file would.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;

    // calls is shared with the test and may be empty, in which case no counting happens.
    CPictureLoader::Decoder Decoder(std::shared_ptr<std::atomic<int>> calls = {}) {
        return [this, calls](const std::string& path, PictureBox fit) {
            if (calls)
                ++*calls;
            std::unique_lock lock(mutex);
            ++waiting;
            changed.notify_all();
            // notify_all wakes WaitForDecode before this thread starts waiting for open on the
            // same condition variable.
            changed.wait(lock, [this] { return open; });
            return DecodeCardImage(path, fit);
        };
    }
    void WaitForDecode() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return waiting > 0; });
    }
    void Open() {
        {
            // open is set under the lock so a waiting decoder cannot miss the change, and the
            // notification follows after the lock is released.
            const std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

} // namespace orvtest
