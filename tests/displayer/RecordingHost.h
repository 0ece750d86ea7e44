#pragma once

#include "displayer/DisplayContract.h"

#include <functional>
#include <string>
#include <vector>

namespace orvtest {

struct RecordedAlert {
    std::string text;
    std::string caption;
};

// The display window as a log of its moves and boxes. onMove runs inside Move, where a
// real window would repaint.
class RecordingHost final : public HostWindow {
public:
    std::vector<DisplayRect> moves;
    std::vector<RecordedAlert> alerts;
    std::function<void(const DisplayRect&)> onMove;

    void Move(const DisplayRect& rect) override;
    void Alert(const char* text, const char* caption) override;
};

} // namespace orvtest
