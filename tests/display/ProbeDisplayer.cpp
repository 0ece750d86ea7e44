// A displayer that records what the host hands it and does what the test asks:
// moves, alerts and a chosen result.

#include "ProbeDisplayer.h"

namespace {

// One state object serves every call. The test reaches it through the ProbeState export, so what a
// draw records stays until the next call or until the test resets it.
orvtest::ProbeState state;

// A null pointer becomes the marker text "<null>", so a missing text and an empty one still differ
// in the recorded lists.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string("<null>");
}

} // namespace

extern "C" __attribute__((visibility("default"))) orvtest::ProbeState* ProbeState() {
    return &state;
}

// Steps run in a fixed order: record every input, fill the item rectangle with the background
// colour, make the armed move, raise the armed alerts, and return the armed result. Alerts are not
// cleared here, so they repeat at every call until the test clears them.
extern "C" __attribute__((visibility("default"))) DisplayResult
DrawDisplay(DrawSurface& surface, const DisplayTexts& texts, const DisplayStyle& style,
            const DisplayLayout& layout, HostWindow& host) {
    ++state.calls;
    state.texts.clear();
    for (const char* text :
         {texts.firstName, texts.lastName, texts.fullName, texts.companyName, texts.homePhone,
          texts.workPhone, texts.mobilePhone, texts.faxNumber, texts.pagerNumber,
          texts.streetAddress, texts.cityLine, texts.country, texts.emailAddress, texts.note,
          texts.homepage, texts.picture, texts.title})
        state.texts.push_back(Text(text));
    state.style = style;
    state.fontFace = Text(style.fontFace);
    state.labels.clear();
    for (const char* label :
         {style.workLabel, style.homeLabel, style.faxLabel, style.pagerLabel, style.mobileLabel})
        state.labels.push_back(Text(label));
    state.layout = layout;

    surface.Fill(layout.item, style.backgroundColor);
    if (state.move)
        host.Move(state.moveTo);
    for (const std::string& alert : state.alerts)
        host.Alert(alert.c_str(), "probe");
    return state.result;
}
