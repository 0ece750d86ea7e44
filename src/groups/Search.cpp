#include "groups/Search.h"

#include "store/TextCodec.h"

#include <QChar>
#include <array>
#include <cstring>

namespace {

using ByteTable = std::array<char, 256>;

ByteTable AsciiTable() {
    ByteTable table{};
    for (int b = 0; b < 256; ++b)
        table[std::size_t(b)] = AsciiUpper(char(b));
    return table;
}

// Windows-1252 letters above ASCII upper-case within the code page (à to À, š to Š,
// ÿ to Ÿ); bytes whose capital the code page lacks stay as they are.
ByteTable Cp1252Table() {
    ByteTable table = AsciiTable();
    const TextCodec codec(CodePage::Windows1252);
    for (int b = 0x80; b < 256; ++b) {
        const std::string byte(1, char(b));
        const QString upper = codec.ToUi(byte).toUpper();
        const std::string back = codec.FromUi(upper);
        if (back.size() == 1 && codec.ToUi(back) == upper)
            table[std::size_t(b)] = back[0];
    }
    return table;
}

const ByteTable& TableFor(CodePage page) {
    static const ByteTable ascii = AsciiTable();
    static const ByteTable cp1252 = Cp1252Table();
    return page == CodePage::Windows1252 ? cp1252 : ascii;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

void AppendUpperCase(std::string& out, std::string_view bytes, CodePage page) {
    const ByteTable& table = TableFor(page);
    const std::size_t n = bytes.size();
    const std::size_t start = out.size();
    out.resize(start + n);
    char* dst = out.data() + start;
    std::size_t i = 0;
    if (page == CodePage::Windows1252) {
        for (; i < n; ++i)
            dst[i] = table[static_cast<unsigned char>(bytes[i])];
        return;
    }
    // UTF-8: ASCII by the table in one pass; the rest (an upper-case letter may take
    // another number of bytes) character by character.
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80)
            break;
        dst[i] = table[b];
    }
    if (i == n)
        return;
    out.resize(start + i);
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += table[b];
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(bytes, i, cp);
        if (length == 0) { // not UTF-8: compared as it is
            out += char(b);
            ++i;
            continue;
        }
        AppendUtf8(out, QChar::toUpper(cp));
        i += length;
    }
}

CEntryMatcher::CEntryMatcher(std::string_view text, CodePage page) : page_(page) {
    AppendUpperCase(needle_, text, page);
}

CEntryMatcher CEntryMatcher::FromUi(const QString& text, CodePage page) {
    const TextCodec codec(page);
    const std::string bytes = codec.FromUi(text);
    CEntryMatcher matcher(bytes, page);
    matcher.matchable_ = codec.ToUi(bytes) == text;
    return matcher;
}

void CEntryMatcher::Append(std::string_view bytes) const {
    AppendUpperCase(buffer_, bytes, page_);
}

bool CEntryMatcher::BufferHolds() const {
    return ::memmem(buffer_.data(), buffer_.size(), needle_.data(), needle_.size()) != nullptr;
}

bool CEntryMatcher::MatchesName(const CEntry& entry) const {
    if (!matchable_)
        return false;
    if (needle_.empty())
        return true;
    buffer_.clear();
    Append(entry.Get(CEntry::Field::FirstName));
    buffer_ += ' ';
    Append(entry.Get(CEntry::Field::LastName));
    return BufferHolds();
}

bool CEntryMatcher::MatchesCompany(const CEntry& entry) const {
    if (!matchable_)
        return false;
    if (needle_.empty())
        return true;
    buffer_.clear();
    Append(entry.Get(CEntry::Field::CompanyName));
    return BufferHolds();
}

bool CEntryMatcher::MatchesAnyField(const CEntry& entry) const {
    using F = CEntry::Field;
    static constexpr F kFields[] = {
        F::FirstName, F::LastName,      F::City,      F::Note,        F::EmailAddress, F::HomePhone,
        F::State,     F::StreetAddress, F::ZipCode,   F::CompanyName, F::MobilePhone,  F::Homepage,
        F::Country,   F::WorkPhone,     F::FaxNumber, F::PagerNumber,
    };
    if (!matchable_)
        return false;
    if (needle_.empty())
        return true;
    buffer_.clear();
    bool first = true;
    for (const F field : kFields) {
        if (!first)
            buffer_ += ' ';
        first = false;
        Append(entry.Get(field));
    }
    return BufferHolds();
}

bool CEntryMatcher::Matches(const CEntry& entry, SearchMode mode) const {
    switch (mode) {
    case SearchMode::Names:
        return MatchesName(entry);
    case SearchMode::AllFields:
        return MatchesAnyField(entry);
    case SearchMode::Company:
        return MatchesCompany(entry);
    }
    return false;
}

void CSearchScan::Restart() {
    group_ = 0;
    position_ = 0;
}

std::optional<SearchHit> CSearchScan::FindNext(const CGroupStore& store,
                                               const CEntryMatcher& matcher, SearchMode mode,
                                               bool allGroups) {
    // Positions are visited in order, so each lookup continues from the last one and a
    // pass stays linear in the number of entries.
    const auto scanGroup = [&](int group) -> bool {
        const CGroupList& list = store.Group(group);
        while (position_ < list.GetCount()) {
            ++position_;
            const CEntry* entry = list.EntryAt(position_);
            if (entry != nullptr && matcher.Matches(*entry, mode))
                return true;
        }
        return false;
    };

    if (!allGroups) {
        const int group = store.CurrentGroup();
        // Past the end only when the group shrank or another became current.
        if (position_ > store.Group(group).GetCount())
            position_ = 0;
        if (scanGroup(group))
            return SearchHit{group, position_};
        // A pass without a hit is told even when the last hit was the last entry;
        // the next press starts at the top.
        position_ = 0;
        return std::nullopt;
    }

    // The set of groups may have changed since the last press.
    if (group_ < 0 || group_ >= store.GetGroupCount())
        Restart();
    for (; group_ < store.GetGroupCount(); ++group_, position_ = 0) {
        if (scanGroup(group_))
            return SearchHit{group_, position_};
    }
    Restart();
    return std::nullopt;
}

int SortModeForHit(SearchMode mode, const CEntry& entry, int sortMode) {
    switch (mode) {
    case SearchMode::Names:
        return sortMode == SortByCompany ? SortByFirstName : sortMode;
    case SearchMode::Company:
        return SortByCompany;
    case SearchMode::AllFields:
        if (entry.GetFirstName().empty() && entry.GetLastName().empty())
            return SortByCompany;
        if (sortMode == SortByCompany && entry.GetCompanyName().empty())
            return SortByFirstName;
        return sortMode;
    }
    return sortMode;
}
