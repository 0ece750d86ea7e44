#pragma once

#include "CardInput.h"
#include "RecordingHost.h"
#include "RecordingSurface.h"

#include <QStringList>

namespace orvtest {

// One call of the built library and everything it left behind.
struct CardDrawing {
    RecordingSurface surface;
    RecordingHost host;
    DisplayResult result{};
};

// Draws through DrawDisplay of the loaded library.
void DrawCard(const CardInput& input, CardDrawing& drawing);

// Sets CardInput fields from "name=value" items, for compact test tables. Numbers are
// accepted for maximized, pictureWidth and pictureHeight.
void Apply(CardInput& input, const QStringList& settings);

QString Describe(const std::vector<std::string>& faults);

} // namespace orvtest
