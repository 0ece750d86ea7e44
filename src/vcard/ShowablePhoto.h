#pragma once

#include "vcard/VCard.h"

// Turning a card's picture into one the card window shows, where Qt's image readers
// are: a library of its own, so that the core needs no Qt Gui.
namespace vcard {

// The card shows bitmap and JPEG pictures; a picture of another kind (PNG, GIF) is
// turned into JPEG on white. One no reader knows stays as it came.
void MakeShowable(CPhoto& photo);

} // namespace vcard
