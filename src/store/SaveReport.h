#pragma once

#include <QString>
#include <utility>

// How a save went. On failure, the text and caption the user must see; the box
// always carries the stop icon.
struct CSaveReport {
    bool ok = true;
    QString text;
    QString caption;

    static CSaveReport Failed(QString text, QString caption) {
        return {false, std::move(text), std::move(caption)};
    }
};
