#pragma once

#include <QString>

namespace platform {

// The desktop's clipboard, as far as the program writes to it. Injected, so that
// tests read what was copied without touching the user's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces whatever the clipboard held with text, also when text is empty.
    virtual void SetText(const QString& text) = 0;
};

} // namespace platform
