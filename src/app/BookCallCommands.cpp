#include "app/BookCommands.h"
#include "dial/CallPlan.h"

// Call: the selected entry into the working entry for the call dialog, or why not.

CCommandOutcome CBookCommands::BeginCall(const CEntry& shown) {
    if (selected_ == 0) {
        CCommandOutcome outcome = NothingSelected();
        outcome.messages.front().icon = platform::Icon::Information;
        return outcome;
    }
    CEntry& working = Store().WorkingEntry();
    if (const CEntry* stored = SelectedEntry())
        working = *stored;
    // The numbers the card shows decide; a fax machine is nobody to talk to.
    if (!dial::HasCallableNumber(shown)) {
        CCommandOutcome outcome;
        outcome.messages.push_back({QStringLiteral("Phone number is not found"),
                                    QStringLiteral("Oops..."), platform::Icon::Warning,
                                    platform::Buttons::Ok});
        return outcome;
    }
    return CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
}
