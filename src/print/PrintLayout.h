#pragma once

#include "platform/PrintDevice.h"
#include "store/GroupStore.h"
#include "store/TextCodec.h"

#include <QString>
#include <functional>
#include <vector>

// What the print commands put on paper: labelled plain lines, one entry's block under
// the other, page by page, worked out from the page's size without a printer.
namespace print {

// Lines in one entry's block whose values each fit one line.
inline constexpr int kBlockLines = 11;
// The title of every print job.
inline constexpr const char* kDocumentName = "Orvanta";

// The last line of a block: the entry's Note when one entry is printed, a rule between
// the entries of a group.
enum class BlockEnd { Note, Rule };

struct PrintedLine {
    int top = 0;
    QString text;
    bool operator==(const PrintedLine&) const = default;
};
using PrintedPage = std::vector<PrintedLine>;

// How wide a text prints.
using TextWidth = std::function<int(const QString&)>;

// The block's lines; every label is printed, with its value or alone. A value's line
// breaks become blanks, but the Note keeps its own lines, each starting with "\n".
std::vector<QString> EntryBlock(const CEntry& entry, BlockEnd end, const TextCodec& codec);

// The block as printed lines: each of its lines broken at its own breaks and wrapped
// between words to width; a word wider than the line is cut where it fills it.
std::vector<QString> WrapBlock(const std::vector<QString>& block, int width,
                               const TextWidth& measure);

// Whole blocks of kBlockLines that fit one above the other on a page; 0 when not even
// one does.
int EntriesPerPage(const platform::PageMetrics& page);

// Print Selected Entry: the entry's block from the top of the first page, wrapped to
// the page's width, on as many pages as it takes.
std::vector<PrintedPage> SelectedEntryPages(const CEntry& entry, const platform::PageMetrics& page,
                                            const TextCodec& codec, const TextWidth& measure);

// Print All: the entries the name list shows for group in order (SortedNameItems),
// each once, one block under the other; a block that does not fit what is left of a
// page starts the next one. A list without entries (an empty group's "{ EMPTY }" line,
// or no entry listed in the order) gives one empty page; a page too small for one
// block of kBlockLines gives no pages.
std::vector<PrintedPage> GroupPages(const CGroupStore& store, int group, int order,
                                    const platform::PageMetrics& page, const TextWidth& measure);

// Prints the pages as one job. False when the printer refused to start it; a page
// the printer failed to end ends the job there.
bool PrintPages(platform::PrintDevice& device, const std::vector<PrintedPage>& pages);

} // namespace print
