/*
 * Logs each move and alert the library asks of its window, in call order.
 */
#include "RecordingHost.h"

namespace orvtest {

void RecordingHost::Move(const DisplayRect& rect) {
    // Logged before onMove runs, so the callback already sees this move.
    moves.push_back(rect);
    if (onMove)
        onMove(rect);
}

void RecordingHost::Alert(const char* text, const char* caption) {
    alerts.push_back({text, caption});
}

} // namespace orvtest
