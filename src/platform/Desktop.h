#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// The desktop's services a window may call: opening an address or a document with
// its default handler, starting a program. Injected, so that tests see every call.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens the address or file with the desktop's handler; never through a command
    // line built from the text. False when the desktop could not open it.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Starts a program with an argument vector, no shell; does not wait.
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};

} // namespace platform
