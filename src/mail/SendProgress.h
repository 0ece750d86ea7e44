#pragma once

#include <string>

// What the sending window offers the SMTP client: a status line, a bar from 0 to
// 100 and the user's Cancel. The client calls it from the sending thread, so an
// implementation forwards the first two to its widgets safely and keeps the flag
// in an atomic word that its Cancel button clears.
class CSendProgress {
public:
    virtual ~CSendProgress() = default;

    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetPosition(int percent) = 0;
    // False once the user has cancelled.
    virtual bool KeepGoing() const = 0;
};
