#pragma once

#include "platform/PrintDevice.h"
#include "store/GroupStore.h"
#include "store/TextCodec.h"

#include <QString>
#include <vector>

// What the print commands put on paper: labelled plain lines, one entry's block under
// the other, page by page, worked out from the page's size without a printer.
namespace print {

// Lines in one entry's block.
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

// The block's lines; every label is printed, with its value or alone. A value's line
// breaks become blanks: each line of the block is one printed line.
std::vector<QString> EntryBlock(const CEntry& entry, BlockEnd end, const TextCodec& codec);

// Whole blocks that fit one above the other on a page; 0 when not even one does.
int EntriesPerPage(const platform::PageMetrics& page);

// Print Selected Entry: the entry's block from the top of one page. Lines that do not
// fit the page's height are left out.
std::vector<PrintedPage> SelectedEntryPages(const CEntry& entry, const platform::PageMetrics& page,
                                            const TextCodec& codec);

// Print All: the entries the name list shows for group in order (SortedNameItems),
// each once, as many on a page as fit. A list without entries (an empty group's
// "{ EMPTY }" line, or no entry listed in the order) gives one empty page; a page too
// small for one block gives no pages.
std::vector<PrintedPage> GroupPages(const CGroupStore& store, int group, int order,
                                    const platform::PageMetrics& page);

// Prints the pages as one job. False when the printer refused to start it; a page
// the printer failed to end ends the job there.
bool PrintPages(platform::PrintDevice& device, const std::vector<PrintedPage>& pages);

} // namespace print
