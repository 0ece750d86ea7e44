// A displayer that exports its drawing function under another name, so the host must
// refuse it as if the library were missing.

#include "displayer/DisplayContract.h"

extern "C" __attribute__((visibility("default"))) DisplayResult
DrawDisplayV2(DrawSurface&, const DisplayTexts&, const DisplayStyle&, const DisplayLayout&,
              HostWindow&) {
    return DisplayResult{};
}
