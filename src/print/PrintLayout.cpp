#include "print/PrintLayout.h"

#include <string_view>

namespace print {

namespace {

// A printed line has no breaks: CR LF, CR and LF each become one blank.
QString OneLine(const QString& label, std::string_view value, const TextCodec& codec) {
    QString text = codec.ToUi(value);
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return label + text;
}

} // namespace

std::vector<QString> EntryBlock(const CEntry& entry, BlockEnd end, const TextCodec& codec) {
    using F = CEntry::Field;
    const auto line = [&](const char* label, std::string_view value) {
        return OneLine(QString::fromLatin1(label), value, codec);
    };
    const std::string address = std::string(entry.Get(F::StreetAddress)) + ' ' +
                                entry.GetCityStateZip() + ' ' + std::string(entry.Get(F::Country));
    return {line("Company Name: ", entry.Get(F::CompanyName)),
            line("Name: ", entry.GetFullName()),
            line("Work Phone: ", entry.Get(F::WorkPhone)),
            line("Home Phone: ", entry.Get(F::HomePhone)),
            line("Mobile Phone: ", entry.Get(F::MobilePhone)),
            line("Fax Number: ", entry.Get(F::FaxNumber)),
            line("Pager Number: ", entry.Get(F::PagerNumber)),
            line("Address: ", address),
            line("Email Address: ", entry.Get(F::EmailAddress)),
            line("Homepage: ", entry.Get(F::Homepage)),
            end == BlockEnd::Note ? line("Note: ", entry.Get(F::Note))
                                  : QString(30, QLatin1Char('-'))};
}

int EntriesPerPage(const platform::PageMetrics& page) {
    if (page.lineHeight <= 0 || page.height <= 0)
        return 0;
    return page.height / page.lineHeight / kBlockLines;
}

namespace {

// The block's lines from top down, as far as they fit the page.
void PlaceBlock(PrintedPage& printed, const std::vector<QString>& block, int top,
                const platform::PageMetrics& page) {
    for (const QString& text : block) {
        if (top + page.lineHeight > page.height)
            return;
        printed.push_back({top, text});
        top += page.lineHeight;
    }
}

} // namespace

std::vector<PrintedPage> SelectedEntryPages(const CEntry& entry, const platform::PageMetrics& page,
                                            const TextCodec& codec) {
    PrintedPage printed;
    if (page.lineHeight > 0)
        PlaceBlock(printed, EntryBlock(entry, BlockEnd::Note, codec), 0, page);
    return {printed};
}

std::vector<PrintedPage> GroupPages(const CGroupStore& store, int group, int order,
                                    const platform::PageMetrics& page) {
    const int perPage = EntriesPerPage(page);
    if (perPage == 0)
        return {};
    const CGroupList& list = store.Group(group);
    const TextCodec codec(store.GetCodePage());
    // The entries in the order of their list lines; none for an empty group's line.
    std::vector<const CEntry*> listed;
    if (list.IsEmpty()) {
        listed.push_back(nullptr);
    } else {
        for (const CNameItem& item : SortedNameItems(list, order, store.GetCodePage())) {
            const CEntry* entry = list.EntryAt(item.Position());
            listed.push_back(entry != nullptr && !entry->IsPlaceholder() ? entry : nullptr);
        }
    }
    // A list with no line at all still prints its one, empty, page.
    if (listed.empty())
        listed.push_back(nullptr);
    std::vector<PrintedPage> pages;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const int slot = int(i % std::size_t(perPage));
        if (slot == 0)
            pages.emplace_back();
        if (listed[i] != nullptr) {
            PlaceBlock(pages.back(), EntryBlock(*listed[i], BlockEnd::Rule, codec),
                       slot * kBlockLines * page.lineHeight, page);
        }
    }
    return pages;
}

bool PrintPages(platform::PrintDevice& device, const std::vector<PrintedPage>& pages) {
    if (!device.BeginDocument(QString::fromLatin1(kDocumentName)))
        return false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.NewPage())
            break;
        for (const PrintedLine& line : pages[i])
            device.DrawLine(line.top, line.text);
    }
    device.EndDocument();
    return true;
}

} // namespace print
