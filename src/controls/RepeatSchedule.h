#pragma once

namespace controls {

// Wait in milliseconds before step `index` of a held navigation button: the rhythm
// quickens the longer the button is held.
constexpr int RepeatDelay(int index) {
    if (index < 10)
        return 100;
    if (index < 20)
        return 75;
    if (index < 30)
        return 50;
    return 25;
}

} // namespace controls
