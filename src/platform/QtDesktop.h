/*
 * The Desktop interface done with Qt: URLs open in the desktop's handler, and programs start
 * detached.
 */
#pragma once

#include "platform/Desktop.h"

namespace platform {

class QtDesktop final : public Desktop {
public:
    bool OpenUrl(const QUrl& url) override;
    bool StartDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace platform
