#pragma once

#include "mail/SendProgress.h"

#include <atomic>
#include <string>
#include <vector>

// Records what the client reports; cancels, like the user pressing Cancel, once
// the given number of position updates has arrived.
class RecordingProgress final : public CSendProgress {
public:
    explicit RecordingProgress(int cancelAfterUpdates = -1) : cancelAfter_(cancelAfterUpdates) {}

    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    void SetPosition(int percent) override {
        positions.push_back(percent);
        if (cancelAfter_ >= 0 && int(positions.size()) >= cancelAfter_)
            keepGoing_ = false;
    }
    bool KeepGoing() const override { return keepGoing_.load(); }
    void Cancel() { keepGoing_ = false; }

    std::vector<std::string> statuses;
    std::vector<int> positions;

private:
    int cancelAfter_;
    std::atomic<bool> keepGoing_{true};
};
