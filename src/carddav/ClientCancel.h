#pragma once

#include "DavClient.h"

#include <mutex>

namespace carddav {

// The client a worker thread is using, which another thread may only cancel: a cancel
// that comes before the client is made still reaches it.
class CClientCancel {
public:
    void Cancel() {
        const std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        if (client_)
            client_->Cancel();
    }
    // From the worker: the client it now uses, or nullptr once done with it.
    void Attach(CDavClient* client) {
        const std::lock_guard<std::mutex> lock(mutex_);
        client_ = client;
        if (client_ && cancelled_)
            client_->Cancel();
    }
    bool Cancelled() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return cancelled_;
    }

private:
    mutable std::mutex mutex_;
    CDavClient* client_ = nullptr;
    bool cancelled_ = false;
};

} // namespace carddav
