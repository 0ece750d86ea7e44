#pragma once

#include "platform/Prompter.h"

#include <QString>
#include <utility>

// How a load went. Fatal: the book cannot be had and the program cannot go on; the
// text and caption of the stop box it ends with. Warning: the book was loaded, and
// the user must be told once what the text says, with its icon.
struct CLoadReport {
    enum class Outcome { Ok, Warning, Fatal };

    Outcome outcome = Outcome::Ok;
    QString text;
    QString caption;
    platform::Icon icon = platform::Icon::None;

    bool IsFatal() const { return outcome == Outcome::Fatal; }

    static CLoadReport Fatal(QString text, QString caption) {
        return {Outcome::Fatal, std::move(text), std::move(caption), platform::Icon::Stop};
    }
    static CLoadReport Warning(QString text, QString caption) {
        return {Outcome::Warning, std::move(text), std::move(caption), platform::Icon::Warning};
    }
};
