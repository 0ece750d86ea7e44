#pragma once

#include <QString>

namespace platform {

// A printed page's size and the height of one line of the printing font, in the
// device's own units.
struct PageMetrics {
    int width = 0;
    int height = 0;
    int lineHeight = 0;
};

// A printer, as the print commands use it: ask the user for one, then lay plain lines
// of text on pages, each line from the page's left edge. Injected, so that tests see
// every page without a printer.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;

    // Asks the user which printer to use (the print dialog); false when cancelled.
    virtual bool Choose() = 0;
    // The chosen printer's page and line height.
    virtual PageMetrics Metrics() const = 0;
    // Starts a job of that title with its first page; false when the printer refuses.
    virtual bool BeginDocument(const QString& title) = 0;
    // One line with its top at top. Whatever runs past the page's edge is cut off.
    virtual void DrawLine(int top, const QString& text) = 0;
    // How wide text prints, in the units of Metrics().
    virtual int TextWidth(const QString& text) const = 0;
    // Ends the page and starts the next one; false when the printer failed.
    virtual bool NewPage() = 0;
    // Ends the last page and the job.
    virtual void EndDocument() = 0;
};

} // namespace platform
