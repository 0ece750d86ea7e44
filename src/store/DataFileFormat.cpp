#include "store/DataFileFormat.h"

#include "store/GroupStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace datafile {

namespace {

constexpr std::array<bool, 256> MakeReservedTable() {
    std::array<bool, 256> table{};
    for (const int byte :
         {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0E, 0x11, 0x13, 0x16, 0x18, 0x1A})
        table[std::size_t(byte)] = true;
    return table;
}
constexpr std::array<bool, 256> kReserved = MakeReservedTable();

// Delimiters after each of the nine stored fields of a record.
constexpr char kAfterPackedName = '\x01';
constexpr char kAfterLastName = '\x04';
constexpr char kAfterPackedPhone = '\x02';
constexpr char kAfterStreet = '\x0C';
constexpr char kAfterCity = '\x03';
constexpr char kAfterPackedState = '\x11';
constexpr char kAfterPackedZip = '\x16';
constexpr char kAfterPackedEmail = '\x06';
constexpr char kAfterNote = '\x13';

void AppendParts(std::string& out, std::initializer_list<const std::string*> parts, char end) {
    bool first = true;
    for (const std::string* part : parts) {
        if (!first)
            out += CEntry::kPartSeparator;
        AppendText(out, *part);
        first = false;
    }
    out += end;
}

CEntry Placeholder() {
    CEntry entry;
    entry.SetFirstName(std::string(CEntry::kPlaceholderName));
    return entry;
}

} // namespace

bool IsReservedByte(char byte) {
    return kReserved[static_cast<unsigned char>(byte)];
}

std::string_view DataPart(std::string_view raw) {
    const std::size_t end = raw.find(kEndOfData);
    return end == std::string_view::npos ? raw : raw.substr(0, end);
}

std::string FromTextMode(std::string_view raw) {
    std::size_t cr = raw.find('\r');
    if (cr == std::string_view::npos)
        return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    std::size_t from = 0;
    for (; cr != std::string_view::npos; cr = raw.find('\r', from)) {
        const bool pair = cr + 1 < raw.size() && raw[cr + 1] == '\n';
        out.append(raw, from, cr - from);
        out += pair ? '\n' : '\r';
        from = cr + (pair ? 2 : 1);
    }
    out.append(raw, from);
    return out;
}

void AppendText(std::string& out, std::string_view text) {
    const char* run = text.data();
    const char* p = run;
    const char* const end = text.data() + text.size();
    while (p != end) {
        // Every byte that needs care (the reserved ones and the line feed) is below
        // 0x20: skip eight bytes at a time while none of them is.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
            if (((word - kOnes * 0x20) & ~word & (kOnes * 0x80)) != 0)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const char byte = *p;
        if (byte != '\n' && !kReserved[static_cast<unsigned char>(byte)]) {
            ++p;
            continue;
        }
        out.append(run, std::size_t(p - run));
        if (byte == '\n')
            out += "\r\n";
        run = ++p;
    }
    out.append(run, std::size_t(end - run));
}

std::size_t CReader::FindEnd(char delimiter, std::size_t& next) const {
    const std::size_t start = std::min(pos_, data_.size());
    const std::size_t at = data_.find(delimiter, start);
    if (at == std::string_view::npos) {
        next = data_.size();
        return data_.size();
    }
    next = at + 1;
    return at;
}

std::string_view CReader::ReadUntil(char delimiter) {
    const std::size_t start = std::min(pos_, data_.size());
    std::size_t next = 0;
    const std::size_t end = FindEnd(delimiter, next);
    pos_ = next;
    return data_.substr(start, end - start);
}

void CReader::Take(std::size_t from, std::size_t to, std::string& out) {
    if (!crKnown_ || (nextCr_ != std::string_view::npos && nextCr_ < from)) {
        nextCr_ = data_.find('\r', from);
        crKnown_ = true;
    }
    if (nextCr_ >= to)
        out.assign(data_.data() + from, to - from);
    else
        out = FromTextMode(data_.substr(from, to - from));
}

void CReader::ReadTextUntil(char delimiter, std::string& out) {
    const std::size_t start = std::min(pos_, data_.size());
    std::size_t next = 0;
    const std::size_t end = FindEnd(delimiter, next);
    Take(start, end, out);
    pos_ = next;
}

void CReader::ReadPartsUntil(char delimiter, std::initializer_list<std::string*> parts) {
    std::size_t from = std::min(pos_, data_.size());
    std::size_t next = 0;
    const std::size_t end = FindEnd(delimiter, next);
    std::size_t left = parts.size();
    bool more = true;
    for (std::string* part : parts) {
        --left;
        if (!more) {
            part->clear();
            continue;
        }
        const void* hit = left > 0
                              ? std::memchr(data_.data() + from, CEntry::kPartSeparator, end - from)
                              : nullptr;
        if (hit == nullptr) {
            Take(from, end, *part);
            more = false;
        } else {
            const std::size_t at = std::size_t(static_cast<const char*>(hit) - data_.data());
            Take(from, at, *part);
            from = at + 1;
        }
    }
    pos_ = next;
}

void ReadEntryRecord(CReader& reader, CEntry& entry) {
    // Splits each stored field straight into the visible fields, as reading the packed
    // texts and then Unpack() would; the packed texts themselves are left alone, as
    // nothing reads them, which saves a copy of every record while loading.
    using F = CEntry::Field;
    const auto t = [&entry](F field) { return &entry.Text(field); };
    reader.ReadPartsUntil(kAfterPackedName, {t(F::FirstName), t(F::CompanyName)});
    reader.ReadTextUntil(kAfterLastName, *t(F::LastName));
    reader.ReadPartsUntil(kAfterPackedPhone, {t(F::HomePhone), t(F::FaxNumber), t(F::PagerNumber),
                                              t(F::MobilePhone), t(F::WorkPhone)});
    reader.ReadTextUntil(kAfterStreet, *t(F::StreetAddress));
    reader.ReadTextUntil(kAfterCity, *t(F::City));
    reader.ReadPartsUntil(kAfterPackedState, {t(F::State), t(F::Picture)});
    reader.ReadPartsUntil(kAfterPackedZip, {t(F::ZipCode), t(F::Country)});
    reader.ReadPartsUntil(kAfterPackedEmail, {t(F::EmailAddress), t(F::Homepage)});
    reader.ReadTextUntil(kAfterNote, *t(F::Note));
}

void AppendEntryRecord(std::string& out, const CEntry& entry) {
    using F = CEntry::Field;
    const auto f = [&entry](F field) { return &entry.Get(field); };
    // The same bytes as Pack() followed by writing the nine stored fields, without
    // copying the entry to pack it.
    AppendParts(out, {f(F::FirstName), f(F::CompanyName)}, kAfterPackedName);
    AppendParts(out, {f(F::LastName)}, kAfterLastName);
    AppendParts(
        out,
        {f(F::HomePhone), f(F::FaxNumber), f(F::PagerNumber), f(F::MobilePhone), f(F::WorkPhone)},
        kAfterPackedPhone);
    AppendParts(out, {f(F::StreetAddress)}, kAfterStreet);
    AppendParts(out, {f(F::City)}, kAfterCity);
    AppendParts(out, {f(F::State), f(F::Picture)}, kAfterPackedState);
    AppendParts(out, {f(F::ZipCode), f(F::Country)}, kAfterPackedZip);
    AppendParts(out, {f(F::EmailAddress), f(F::Homepage)}, kAfterPackedEmail);
    AppendParts(out, {f(F::Note)}, kAfterNote);
}

int CountGroups(std::string_view raw) {
    const std::string_view data = DataPart(raw);
    std::size_t marks = 0;
    for (std::size_t at = data.find(kGroupMark); at != std::string_view::npos;
         at = data.find(kGroupMark, at + 1))
        ++marks;
    return int(std::max<std::size_t>(marks + 1, CGroupStore::kMinGroups));
}

LoadResult LoadDataFile(std::string_view raw, CGroupStore& store) {
    CReader reader(DataPart(raw));
    std::string groupName;
    int group = 0;
    bool newGroup = true;
    while (group < store.GetGroupCount()) {
        CGroupList& list = store.Group(group);
        if (group >= 2 && newGroup) {
            reader.ReadTextUntil(kGroupNameEnd, groupName);
            store.SetGroupName(group, groupName);
            store.GroupNameText = groupName;
            newGroup = false;
        }
        // Every entry read goes in front: a list holds its entries in the reverse of
        // their order in the file.
        CEntry* entry = list.InsertEmptyHead();
        if (entry == nullptr) {
            if (group >= 2)
                return LoadResult::OutOfMemory;
            CEntry skipped;
            ReadEntryRecord(reader, skipped);
        } else {
            ReadEntryRecord(reader, *entry);
            if (group == 0 && entry->IsNameless()) {
                bool removed = false;
                list.RemoveEntry(1, removed);
            } else if (group >= 2) {
                entry->SetGroupName(groupName);
                if (entry->IsNameless())
                    entry->SetFirstName(std::string(CEntry::kPlaceholderName));
            }
        }

        if (reader.AtEnd() || reader.Peek() == kTrailerMark)
            break;
        if (reader.Peek() == kGroupMark) {
            reader.Skip();
            ++group;
            newGroup = true;
        }
    }
    return LoadResult::Ok;
}

bool LoadFileTrailer(std::string_view raw, CFileTrailer& trailer) {
    const std::string_view data = DataPart(raw);
    const std::size_t start = data.find(kTrailerMark);
    if (start == std::string_view::npos)
        return false;
    CReader reader(data.substr(start + 1));
    reader.ReadTextUntil(kTrailerMark, trailer.password);

    std::array<std::string*, CFieldLabels::kCount + 2> names{};
    for (int i = 0; i < CFieldLabels::kCount; ++i)
        names[std::size_t(i)] = &trailer.labels[i];
    names[CFieldLabels::kCount] = &trailer.groupName0;
    names[CFieldLabels::kCount + 1] = &trailer.groupName1;

    // The first round always takes all seventeen, empty past the end; further rounds
    // (a file with more trailer than it should have) overwrite only what they find.
    for (std::string* name : names)
        reader.ReadTextUntil(kTrailerMark, *name);
    while (!reader.AtEnd()) {
        for (std::string* name : names) {
            if (reader.AtEnd())
                break;
            reader.ReadTextUntil(kTrailerMark, *name);
        }
    }
    return true;
}

void SaveDataFile(const CGroupStore& store, std::string& out) {
    for (int group = 0; group < store.GetGroupCount(); ++group) {
        const CGroupList& list = store.Group(group);
        if (group >= 1)
            out += kGroupMark;
        if (group >= 2) {
            const CEntry* last = list.EntryAt(list.GetCount());
            const std::string& name = last != nullptr && !last->GetGroupName().empty()
                                          ? last->Get(CEntry::Field::GroupName)
                                          : store.GroupName(group);
            AppendText(out, name);
            out += kGroupNameEnd;
        }
        if (list.IsEmpty()) {
            // Every group keeps one record: all-empty for group 0 (the loader drops
            // it), a placeholder for the others.
            AppendEntryRecord(out, group == 0 ? CEntry() : Placeholder());
            continue;
        }
        for (const CEntry& entry : list)
            AppendEntryRecord(out, entry);
    }
}

void SaveFileTrailer(const CFileTrailer& trailer, std::string& out) {
    out += kTrailerMark;
    AppendText(out, trailer.password);
    for (int i = 0; i < CFieldLabels::kCount; ++i) {
        out += kTrailerMark;
        AppendText(out, trailer.labels.Get(i));
    }
    out += kTrailerMark;
    AppendText(out, trailer.groupName0);
    out += kTrailerMark;
    AppendText(out, trailer.groupName1);
}

std::string StarterFile() {
    std::string out;
    AppendEntryRecord(out, Placeholder());
    out += kGroupMark;
    AppendEntryRecord(out, Placeholder());
    return out;
}

} // namespace datafile
