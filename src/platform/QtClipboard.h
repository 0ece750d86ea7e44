/*
 * The Clipboard interface done with Qt: SetText fills the system clipboard.
 */
#pragma once

#include "platform/Clipboard.h"

namespace platform {

class QtClipboard final : public Clipboard {
public:
    void SetText(const QString& text) override;
};

} // namespace platform
