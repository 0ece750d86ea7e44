#include "print/PrintLayout.h"

#include <QStringList>
#include <string_view>

namespace print {

namespace {

// CR LF, CR and LF each become one blank, or one LF where the value keeps its lines.
QString OneLine(const QString& label, std::string_view value, const TextCodec& codec,
                QChar lineBreak = QLatin1Char(' ')) {
    QString text = codec.ToUi(value);
    text.replace(QLatin1String("\r\n"), QString(lineBreak));
    text.replace(QLatin1Char('\r'), lineBreak);
    text.replace(QLatin1Char('\n'), lineBreak);
    return label + text;
}

// Where text, from start, stops fitting width: after its last blank that fits, or,
// for a word wider than the line, after its last character that fits. At least one
// character goes on every line. Measured a character at a time, so that a line costs
// what it holds however long the word it cuts.
qsizetype LineEnd(const QString& text, qsizetype start, int width, const TextWidth& measure) {
    const int blank = measure(QStringLiteral(" "));
    qsizetype at = start;
    qsizetype lastBreak = -1;
    int used = 0;
    while (at < text.size()) {
        // Blanks may hang past the edge: they print nothing.
        if (text.at(at) == QLatin1Char(' ')) {
            used += blank;
            lastBreak = ++at;
            continue;
        }
        const qsizetype length = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        const int next = measure(text.mid(at, length));
        if (used + next > width && at > start)
            return lastBreak > start ? lastBreak : at;
        used += next;
        at += length;
    }
    return at;
}

// Blocks one under the other, page by page, each line a line height below the last.
class Pager {
public:
    explicit Pager(const platform::PageMetrics& page) : page_(page), pages_(1) {}

    // A block that does not fit what is left of the page starts the next one, unless
    // it would not fit a page of its own either.
    void Block(const std::vector<QString>& lines) {
        const long long height = static_cast<long long>(lines.size()) * page_.lineHeight;
        if (top_ > 0 && top_ + height > page_.height && height <= page_.height)
            NextPage();
        for (const QString& text : lines) {
            if (top_ + page_.lineHeight > page_.height)
                NextPage();
            pages_.back().push_back({top_, text});
            top_ += page_.lineHeight;
        }
    }

    std::vector<PrintedPage> Pages() && { return std::move(pages_); }

private:
    void NextPage() {
        pages_.emplace_back();
        top_ = 0;
    }

    platform::PageMetrics page_;
    std::vector<PrintedPage> pages_;
    int top_ = 0;
};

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
            end == BlockEnd::Note
                ? OneLine(QStringLiteral("Note: "), entry.Get(F::Note), codec, QLatin1Char('\n'))
                : QString(30, QLatin1Char('-'))};
}

std::vector<QString> WrapBlock(const std::vector<QString>& block, int width,
                               const TextWidth& measure) {
    std::vector<QString> lines;
    for (const QString& line : block) {
        for (const QString& part : line.split(QLatin1Char('\n'))) {
            qsizetype start = 0;
            do {
                const qsizetype end = LineEnd(part, start, width, measure);
                lines.push_back(part.mid(start, end - start));
                start = end;
            } while (start < part.size());
        }
    }
    return lines;
}

int EntriesPerPage(const platform::PageMetrics& page) {
    if (page.lineHeight <= 0 || page.height <= 0)
        return 0;
    return page.height / page.lineHeight / kBlockLines;
}

std::vector<PrintedPage> SelectedEntryPages(const CEntry& entry, const platform::PageMetrics& page,
                                            const TextCodec& codec, const TextWidth& measure) {
    // A page with no room for a line prints empty rather than without end.
    if (page.lineHeight <= 0 || page.lineHeight > page.height)
        return {PrintedPage()};
    Pager pager(page);
    pager.Block(WrapBlock(EntryBlock(entry, BlockEnd::Note, codec), page.width, measure));
    return std::move(pager).Pages();
}

std::vector<PrintedPage> GroupPages(const CGroupStore& store, int group, int order,
                                    const platform::PageMetrics& page, const TextWidth& measure) {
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
    Pager pager(page);
    for (const CEntry* entry : listed) {
        if (entry != nullptr)
            pager.Block(WrapBlock(EntryBlock(*entry, BlockEnd::Rule, codec), page.width, measure));
    }
    return std::move(pager).Pages();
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
