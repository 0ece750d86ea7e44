#include "app/BookCommands.h"
#include "print/PrintLayout.h"

// The print commands: the layout decides what goes on which page, the device prints it.

namespace {

constexpr auto Done = &CCommandOutcome::Done;

platform::MessageBox PrintMessage(const char* text, platform::Icon icon) {
    return {QString::fromLatin1(text), QStringLiteral("Print"), icon, platform::Buttons::Ok};
}

// Adds the refusal when the printer would not start the job.
void PrintOut(platform::PrintDevice& device, const std::vector<print::PrintedPage>& pages,
              CCommandOutcome& outcome) {
    if (pages.empty())
        return; // a page too small for one entry: nothing to print
    if (!print::PrintPages(device, pages))
        outcome.messages.push_back(PrintMessage("Printing error!", platform::Icon::Stop));
}

print::TextWidth MeasureOn(const platform::PrintDevice& device) {
    return [&device](const QString& text) { return device.TextWidth(text); };
}

} // namespace

CCommandOutcome CBookCommands::PrintSelected(platform::PrintDevice& device) {
    const CEntry* entry = SelectedEntry();
    // An empty group's "{ EMPTY }" line stands for no entry.
    if (entry == nullptr || entry->IsPlaceholder()) {
        CCommandOutcome outcome;
        outcome.messages.push_back(
            PrintMessage("Please select an entry first.", platform::Icon::Information));
        return outcome;
    }
    if (!device.Choose())
        return {};
    CCommandOutcome outcome = Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
    PrintOut(device,
             print::SelectedEntryPages(*entry, device.Metrics(), TextCodec(Store().GetCodePage()),
                                       MeasureOn(device)),
             outcome);
    return outcome;
}

CCommandOutcome CBookCommands::PrintAll(platform::PrintDevice& device, int order) {
    if (!device.Choose())
        return {};
    const platform::PageMetrics page = device.Metrics();
    // The list shows the order printed, and keeps it afterwards.
    CCommandOutcome outcome = ChangeSortMode(order);
    PrintOut(device,
             print::GroupPages(Store(), Store().CurrentGroup(), order, page, MeasureOn(device)),
             outcome);
    return outcome;
}
