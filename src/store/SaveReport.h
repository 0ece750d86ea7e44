#pragma once

#include <QString>

// What a save of the data file came to; on failure the text and caption the user
// must see (always with the stop icon).
struct CSaveReport {
    bool ok = true;
    QString text;
    QString caption;
};
