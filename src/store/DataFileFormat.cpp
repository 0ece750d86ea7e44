#include "store/DataFileFormat.h"

#include "store/GroupStore.h"

#include <algorithm>
#include <array>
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

std::string FromTextMode(std::string_view raw) {
    const std::size_t end = raw.find(kEndOfData);
    if (end != std::string_view::npos)
        raw = raw.substr(0, end);
    std::string out;
    out.reserve(raw.size());
    std::size_t from = 0;
    while (from < raw.size()) {
        const std::size_t cr = raw.find("\r\n", from);
        if (cr == std::string_view::npos) {
            out.append(raw, from);
            break;
        }
        out.append(raw, from, cr - from);
        out += '\n';
        from = cr + 2;
    }
    return out;
}

void AppendText(std::string& out, std::string_view text) {
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* p = run; p != end; ++p) {
        const char byte = *p;
        if (byte != '\n' && !kReserved[static_cast<unsigned char>(byte)])
            continue;
        out.append(run, std::size_t(p - run));
        if (byte == '\n')
            out += "\r\n";
        run = p + 1;
    }
    out.append(run, std::size_t(end - run));
}

std::string_view CReader::ReadUntil(char delimiter) {
    const std::size_t start = std::min(pos_, data_.size());
    const std::size_t at = data_.find(delimiter, start);
    if (at == std::string_view::npos) {
        pos_ = data_.size();
        return data_.substr(start);
    }
    pos_ = at + 1;
    return data_.substr(start, at - start);
}

void ReadEntryRecord(CReader& reader, CEntry& entry) {
    using P = CEntry::Packed;
    entry.SetPacked(P::Name, std::string(reader.ReadUntil(kAfterPackedName)));
    entry.SetLastName(std::string(reader.ReadUntil(kAfterLastName)));
    entry.SetPacked(P::Phone, std::string(reader.ReadUntil(kAfterPackedPhone)));
    entry.SetStreetAddress(std::string(reader.ReadUntil(kAfterStreet)));
    entry.SetCity(std::string(reader.ReadUntil(kAfterCity)));
    entry.SetPacked(P::State, std::string(reader.ReadUntil(kAfterPackedState)));
    entry.SetPacked(P::Zip, std::string(reader.ReadUntil(kAfterPackedZip)));
    entry.SetPacked(P::Email, std::string(reader.ReadUntil(kAfterPackedEmail)));
    entry.SetNote(std::string(reader.ReadUntil(kAfterNote)));
    entry.Unpack();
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

int CountGroups(std::string_view data) {
    const auto marks = std::count(data.begin(), data.end(), kGroupMark);
    return int(std::max<std::ptrdiff_t>(marks + 1, CGroupStore::kMinGroups));
}

LoadResult LoadDataFile(std::string_view data, CGroupStore& store) {
    CReader reader(data);
    std::string groupName;
    int group = 0;
    bool newGroup = true;
    bool ok = false;
    while (group < store.GetGroupCount()) {
        CEntry entry;
        if (group == 0) {
            ReadEntryRecord(reader, entry);
            if (!entry.IsNameless())
                store.Group(0).InsertEntry(1, std::move(entry), ok);
        } else if (group == 1) {
            ReadEntryRecord(reader, entry);
            store.Group(1).InsertEntry(1, std::move(entry), ok);
        } else {
            if (newGroup) {
                groupName = std::string(reader.ReadUntil(kGroupNameEnd));
                store.SetGroupName(group, groupName);
                store.GroupNameText = groupName;
                newGroup = false;
            }
            entry.SetGroupName(groupName);
            ReadEntryRecord(reader, entry);
            if (entry.IsNameless())
                entry.SetFirstName(std::string(CEntry::kPlaceholderName));
            store.Group(group).InsertEntry(1, std::move(entry), ok);
            if (!ok)
                return LoadResult::OutOfMemory;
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

bool LoadFileTrailer(std::string_view data, CFileTrailer& trailer) {
    const std::size_t start = data.find(kTrailerMark);
    if (start == std::string_view::npos)
        return false;
    CReader reader(data.substr(start + 1));
    trailer.password = std::string(reader.ReadUntil(kTrailerMark));

    std::array<std::string*, CFieldLabels::kCount + 2> names{};
    for (int i = 0; i < CFieldLabels::kCount; ++i)
        names[std::size_t(i)] = &trailer.labels[i];
    names[CFieldLabels::kCount] = &trailer.groupName0;
    names[CFieldLabels::kCount + 1] = &trailer.groupName1;

    // The first round always takes all seventeen, empty past the end; further rounds
    // (a file with more trailer than it should have) overwrite only what they find.
    for (std::string* name : names)
        *name = std::string(reader.ReadUntil(kTrailerMark));
    while (!reader.AtEnd()) {
        for (std::string* name : names) {
            if (reader.AtEnd())
                break;
            *name = std::string(reader.ReadUntil(kTrailerMark));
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
