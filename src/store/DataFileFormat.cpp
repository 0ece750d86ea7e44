#include "store/DataFileFormat.h"

#include "store/ByteScan.h"
#include "store/GroupStore.h"

#include <algorithm>
#include <array>
#include <bit>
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

// The on-disk form of text at out, which has room for twice its size: LF becomes
// CR LF and reserved bytes are dropped.
char* PutText(char* out, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    while (p != end) {
        // Every byte that needs care is below 0x20: eight at a time while none is.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (((word - kOnes * 0x20) & ~word & (kOnes * 0x80)) != 0)
                break;
            std::memcpy(out, &word, 8);
            p += 8;
            out += 8;
        }
        // The word that holds one, or the last few bytes, one at a time.
        const char* const stop = end - p >= 8 ? p + 8 : end;
        for (; p != stop; ++p) {
            const auto byte = static_cast<unsigned char>(*p);
            if (byte >= 0x20 || (byte != '\n' && !kReserved[byte])) {
                *out++ = char(byte);
            } else if (byte == '\n') {
                *out++ = '\r';
                *out++ = '\n';
            }
        }
    }
    return out;
}

char* PutParts(char* out, std::initializer_list<std::string_view> parts, char end) {
    bool first = true;
    for (const std::string_view part : parts) {
        if (!first)
            *out++ = CEntry::kPartSeparator;
        out = PutText(out, part);
        first = false;
    }
    *out++ = end;
    return out;
}

CEntry Placeholder() {
    CEntry entry;
    entry.SetFirstName(CEntry::kPlaceholderName);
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

void AppendText(std::string& out, std::string_view text) {
    const std::size_t old = out.size();
    out.resize(old + 2 * text.size());
    out.resize(std::size_t(PutText(out.data() + old, text) - out.data()));
}

inline std::size_t CReader::NextControl(std::size_t from) {
    while (from < size_) {
        const std::size_t block = from - from % bytescan::kBlock;
        if (block != blockStart_) {
            blockStart_ = block;
            blockMask_ = bytescan::ControlMask(data_ + block, size_ - block);
        }
        const std::uint64_t ahead = blockMask_ & (~std::uint64_t(0) << (from - block));
        if (ahead != 0)
            return block + std::size_t(std::countr_zero(ahead));
        from = block + bytescan::kBlock;
    }
    return size_;
}

inline CEntry::Span CReader::Take(std::size_t from, std::size_t to, bool hasCr) {
    std::size_t end = to;
    if (hasCr) {
        // Text mode: CR LF within the text becomes LF; the text only shrinks, so it
        // is rewritten where it stands.
        std::size_t put = from;
        for (std::size_t at = from; at < to;) {
            if (data_[at] == '\r' && at + 1 < to && data_[at + 1] == '\n') {
                data_[put++] = '\n';
                at += 2;
            } else {
                data_[put++] = data_[at++];
            }
        }
        end = put;
    }
    data_[end] = '\0';
    return {std::uint32_t(from), std::uint32_t(end - from)};
}

CEntry::Span CReader::TakeUntil(char delimiter) {
    const std::size_t start = std::min(pos_, size_);
    bool hasCr = false;
    std::size_t at = NextControl(start);
    for (; at != size_ && data_[at] != delimiter; at = NextControl(at + 1))
        hasCr = hasCr || data_[at] == '\r';
    pos_ = at < size_ ? at + 1 : size_;
    return Take(start, at, hasCr);
}

std::string CReader::ReadTextUntil(char delimiter) {
    return std::string(View(TakeUntil(delimiter)));
}

namespace {

// The visible fields a record holds, in the order it holds them, each with the byte
// that ends the stored field it is a part of.
struct Slot {
    CEntry::Field field;
    char end;
    bool lastPart; // takes the rest of its stored field, separators and all
};
using F = CEntry::Field;
constexpr std::array<Slot, 17> kSlots = {{
    {F::FirstName, kAfterPackedName, false},
    {F::CompanyName, kAfterPackedName, true},
    {F::LastName, kAfterLastName, true},
    {F::HomePhone, kAfterPackedPhone, false},
    {F::FaxNumber, kAfterPackedPhone, false},
    {F::PagerNumber, kAfterPackedPhone, false},
    {F::MobilePhone, kAfterPackedPhone, false},
    {F::WorkPhone, kAfterPackedPhone, true},
    {F::StreetAddress, kAfterStreet, true},
    {F::City, kAfterCity, true},
    {F::State, kAfterPackedState, false},
    {F::Picture, kAfterPackedState, true},
    {F::ZipCode, kAfterPackedZip, false},
    {F::Country, kAfterPackedZip, true},
    {F::EmailAddress, kAfterPackedEmail, false},
    {F::Homepage, kAfterPackedEmail, true},
    {F::Note, kAfterNote, true},
}};

} // namespace

void CReader::TakeRecord(CEntry::Spans& spans) {
    // One walk over the record's control bytes, as reading each stored field up to
    // its delimiter and splitting it at the separators would do.
    std::size_t slot = 0;
    std::size_t start = std::min(pos_, size_);
    bool hasCr = false;
    std::size_t at = start;
    while (slot < kSlots.size()) {
        at = NextControl(at);
        const Slot& current = kSlots[slot];
        if (at == size_) {
            // The data ends inside the record: what is left is empty.
            const CEntry::Span last = spans[std::size_t(current.field)] = Take(start, at, hasCr);
            const CEntry::Span empty{last.offset + last.size, 0};
            while (++slot < kSlots.size())
                spans[std::size_t(kSlots[slot].field)] = empty;
            break;
        }
        const char byte = data_[at];
        if (byte == current.end) {
            spans[std::size_t(current.field)] = Take(start, at, hasCr);
            // Parts the stored field has no separator for are empty, at that NUL.
            const CEntry::Span empty{spans[std::size_t(current.field)].offset +
                                         spans[std::size_t(current.field)].size,
                                     0};
            while (!kSlots[slot].lastPart)
                spans[std::size_t(kSlots[++slot].field)] = empty;
            ++slot;
            hasCr = false;
            start = at + 1;
        } else if (byte == CEntry::kPartSeparator && !current.lastPart) {
            spans[std::size_t(current.field)] = Take(start, at, hasCr);
            ++slot;
            hasCr = false;
            start = at + 1;
        } else if (byte == '\r') {
            hasCr = true;
        }
        ++at;
    }
    pos_ = at;

    // An empty text still needs a NUL to stand on: the one after the first name.
    const CEntry::Span& first = spans[std::size_t(F::FirstName)];
    const CEntry::Span empty{first.offset + first.size, 0};
    spans[std::size_t(F::GroupName)] = empty;
    for (int i = CEntry::kFieldCount; i < CEntry::kTextCount; ++i)
        spans[std::size_t(i)] = empty;
}

void ReadEntryRecord(CReader& reader, CEntry::Spans& spans) {
    reader.TakeRecord(spans);
}

void AppendEntryRecord(std::string& out, const CEntry& entry) {
    using F = CEntry::Field;
    std::size_t room = CEntry::kFieldCount;
    for (int i = 1; i < CEntry::kFieldCount; ++i)
        room += 2 * entry.Get(F(i)).size();
    const std::size_t old = out.size();
    out.resize(old + room);
    const auto f = [&entry](F field) { return entry.Get(field); };
    // The same bytes as Pack() followed by writing the nine stored fields, without
    // copying the entry to pack it.
    char* p = out.data() + old;
    p = PutParts(p, {f(F::FirstName), f(F::CompanyName)}, kAfterPackedName);
    p = PutParts(p, {f(F::LastName)}, kAfterLastName);
    p = PutParts(
        p,
        {f(F::HomePhone), f(F::FaxNumber), f(F::PagerNumber), f(F::MobilePhone), f(F::WorkPhone)},
        kAfterPackedPhone);
    p = PutParts(p, {f(F::StreetAddress)}, kAfterStreet);
    p = PutParts(p, {f(F::City)}, kAfterCity);
    p = PutParts(p, {f(F::State), f(F::Picture)}, kAfterPackedState);
    p = PutParts(p, {f(F::ZipCode), f(F::Country)}, kAfterPackedZip);
    p = PutParts(p, {f(F::EmailAddress), f(F::Homepage)}, kAfterPackedEmail);
    p = PutParts(p, {f(F::Note)}, kAfterNote);
    out.resize(std::size_t(p - out.data()));
}

namespace {

// Whether the trailer mark at `at` can start the trailer: its first text, the
// password, ends at the next mark or the end of the data without a record
// delimiter in between. A mark that a damaged byte put inside an entry is followed
// by the rest of the records, delimiters and all; taking it for the trailer would
// read them as a password nobody ever set and lock the user out of the book.
bool StartsTrailer(std::string_view raw, std::size_t at) {
    for (std::size_t i = at + 1; i < raw.size(); ++i) {
        if (raw[i] == kTrailerMark || raw[i] == kEndOfData)
            return true;
        if (IsReservedByte(raw[i]))
            return false;
    }
    return true;
}

} // namespace

CDataShape MeasureData(std::string_view raw) {
    std::size_t marks = 0;
    std::size_t dataSize = raw.size();
    std::size_t trailerMark = std::string_view::npos;
    std::size_t firstMark = std::string_view::npos;
    bool inData = true;
    CUtf8Check utf8(raw);
    for (std::size_t block = 0; block < raw.size() && (inData || utf8.Valid());
         block += bytescan::kBlock) {
        const char* const bytes = raw.data() + block;
        const std::size_t left = raw.size() - block;
        std::uint64_t hits = 0;
        std::uint64_t high = 0;
        bytescan::EqualAndHighMasks(bytes, left, kGroupMark, kEndOfData, kTrailerMark, hits, high);
        if (!inData)
            hits = 0;
        for (; hits != 0; hits &= hits - 1) {
            const std::size_t at = block + std::size_t(std::countr_zero(hits));
            if (raw[at] == kEndOfData) {
                dataSize = at;
                inData = false;
                break;
            }
            if (raw[at] == kGroupMark) {
                ++marks;
            } else if (trailerMark == std::string_view::npos) {
                if (firstMark == std::string_view::npos)
                    firstMark = at;
                if (StartsTrailer(raw, at))
                    trailerMark = at;
            }
        }
        if (high != 0 && utf8.Valid())
            utf8.Feed(block, high);
    }
    return {dataSize, int(std::max<std::size_t>(marks + 1, CGroupStore::kMinGroups)), trailerMark,
            firstMark, utf8.Valid()};
}

// A file is whole when it has the shape the writer gives it, or the shape of a file
// the writer was stopped in after a finished record:
// - the group section is empty only in an empty file, and otherwise ends with a
//   record's last delimiter (0x13): the writer writes whole records only, and a
//   file cut inside one has lost the rest of its book, trailer and all;
// - a trailer is what follows the first 0x0E, which must be able to start one (no
//   text the writer writes holds a reserved byte), and holds exactly its eighteen
//   0x0E and no other reserved byte: more are bytes after the trailer, fewer a
//   trailer cut short, any other one a byte the loader reads as something else;
// - nothing but 0x1A follows the first 0x1A (an old editor's end-of-file padding):
//   anything else is data the loader never reaches.
// So the starter file, a file saved without its trailer and every full save are
// whole, and an empty file has nothing to lose.
bool LooksDamaged(std::string_view raw, const CDataShape& shape) {
    constexpr std::size_t npos = std::string_view::npos;
    if (shape.dataSize < raw.size() && raw.find_first_not_of(kEndOfData, shape.dataSize) != npos)
        return true;
    if (shape.firstMark != shape.trailerMark)
        return true;
    const std::size_t groupsEnd = shape.trailerMark == npos ? shape.dataSize : shape.trailerMark;
    if (groupsEnd == 0)
        return shape.dataSize != 0;
    if (raw[groupsEnd - 1] != kAfterNote)
        return true;
    if (shape.trailerMark == npos)
        return false;
    constexpr int kTrailerMarks = CFieldLabels::kCount + 3; // password, labels, two names
    int marks = 0;
    for (std::size_t at = shape.trailerMark; at < shape.dataSize; ++at) {
        if (raw[at] == kTrailerMark)
            ++marks;
        else if (IsReservedByte(raw[at]))
            return true;
    }
    return marks != kTrailerMarks;
}

int CountGroups(std::string_view raw) {
    return MeasureData(raw).groupCount;
}

LoadResult LoadDataFile(std::shared_ptr<char[]> bytes, std::size_t dataSize, CGroupStore& store) {
    // Texts are found by 32-bit offsets into the block.
    if (dataSize >= CEntry::kMaxBlockSize)
        return LoadResult::OutOfMemory;
    CReader reader(bytes.get(), dataSize);
    const CEntry::Block block = std::move(bytes);
    CEntry::Span groupName;
    CEntry::Spans spans;
    int group = 0;
    bool newGroup = true;
    while (group < store.GetGroupCount()) {
        CGroupList& list = store.Group(group);
        if (group >= 2 && newGroup) {
            groupName = reader.TakeUntil(kGroupNameEnd);
            const std::string name(reader.View(groupName));
            store.SetGroupName(group, name);
            store.GroupNameText = name;
            newGroup = false;
        }
        ReadEntryRecord(reader, spans);
        // Every entry read goes in front: a list holds its entries in the reverse of
        // their order in the file.
        const bool nameless = reader.View(spans[std::size_t(CEntry::Field::FirstName)]).empty() &&
                              reader.View(spans[std::size_t(CEntry::Field::CompanyName)]).empty();
        if (group == 0 && nameless) {
            // dropped, as group 0 keeps no entry without a name
        } else if (CEntry* entry = list.InsertEmptyHead(); entry == nullptr) {
            if (group >= 2)
                return LoadResult::OutOfMemory;
        } else {
            if (group >= 2)
                spans[std::size_t(CEntry::Field::GroupName)] = groupName;
            entry->Adopt(block, spans);
            if (group >= 2 && nameless)
                entry->SetFirstName(CEntry::kPlaceholderName);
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

LoadResult LoadDataFile(std::string_view raw, CGroupStore& store) {
    std::shared_ptr<char[]> bytes = std::make_shared_for_overwrite<char[]>(raw.size() + 1);
    std::memcpy(bytes.get(), raw.data(), raw.size());
    bytes[raw.size()] = '\0';
    return LoadDataFile(std::move(bytes), DataPart(raw).size(), store);
}

bool LoadFileTrailer(std::string_view raw, CFileTrailer& trailer) {
    return LoadFileTrailer(raw, MeasureData(raw), trailer);
}

bool LoadFileTrailer(std::string_view raw, const CDataShape& shape, CFileTrailer& trailer) {
    const std::size_t start = shape.trailerMark;
    if (start == std::string_view::npos)
        return false;
    // The reader rewrites what it reads: a copy of the trailer alone.
    std::string bytes(raw.substr(start + 1, shape.dataSize - (start + 1)));
    CReader reader(bytes.data(), bytes.size());
    trailer.password = reader.ReadTextUntil(kTrailerMark);

    std::array<std::string*, CFieldLabels::kCount + 2> names{};
    for (int i = 0; i < CFieldLabels::kCount; ++i)
        names[std::size_t(i)] = &trailer.labels[i];
    names[CFieldLabels::kCount] = &trailer.groupName0;
    names[CFieldLabels::kCount + 1] = &trailer.groupName1;

    // The first round always takes all seventeen, empty past the end; further rounds
    // (a file with more trailer than it should have) overwrite only what they find.
    for (std::string* name : names)
        *name = reader.ReadTextUntil(kTrailerMark);
    while (!reader.AtEnd()) {
        for (std::string* name : names) {
            if (reader.AtEnd())
                break;
            *name = reader.ReadTextUntil(kTrailerMark);
        }
    }
    return true;
}

bool SaveDataFile(const CGroupStore& store, std::string& out, const Drain& drain) {
    for (int group = 0; group < store.GetGroupCount(); ++group) {
        const CGroupList& list = store.Group(group);
        if (group >= 1)
            out += kGroupMark;
        if (group >= 2) {
            const CEntry* last = list.EntryAt(list.GetCount());
            const std::string_view name =
                last != nullptr && !last->Get(CEntry::Field::GroupName).empty()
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
        for (const CEntry& entry : list) {
            AppendEntryRecord(out, entry);
            if (drain && out.size() >= kDrainChunk && !drain(out))
                return false;
        }
    }
    return true;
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
