#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

namespace orvtest {

// Records every text the program puts on the clipboard, the last one being what it
// holds now.
class FakeClipboard final : public platform::Clipboard {
public:
    void SetText(const QString& text) override { texts << text; }

    QStringList texts;
};

} // namespace orvtest
