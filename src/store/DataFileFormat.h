#pragma once

#include "store/Entry.h"
#include "store/FieldLabels.h"
#include "store/TextCodec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CGroupStore;

// The bytes of the data file, without any file access. The file is a text-mode
// stream on the old platform: on disk a line break is CR LF and a 0x1A byte ends
// the data. The readers take the bytes as they are on disk and translate each text
// as they take it; the writers write on-disk form.
namespace datafile {

inline constexpr char kGroupMark = '\x07';
inline constexpr char kGroupNameEnd = '\x18';
inline constexpr char kTrailerMark = '\x0E';
inline constexpr char kEndOfData = '\x1A';

// What the trailer holds besides the fixed group names' positions.
struct CFileTrailer {
    std::string password; // as stored: scrambled
    CFieldLabels labels;
    std::string groupName0;
    std::string groupName1;
};

// The part of the file that holds data: everything before the first 0x1A.
std::string_view DataPart(std::string_view raw);

// True for the bytes the format uses as delimiters (and NUL); the writer drops
// them from every text, so that no text can break the file's structure.
bool IsReservedByte(char byte);

// A cursor over the data part of a file that takes each text in place: as it reads,
// it rewrites the bytes (CR LF becomes LF, a NUL follows each text), so that the
// texts can stay where they are as slices of the same buffer. Spans count from data.
class CReader {
public:
    // data[size] must be writable too: a text that runs to the end ends there.
    CReader(char* data, std::size_t size) : data_(data), size_(size) {}
    // The text up to the delimiter, which is consumed; at the end, whatever is left.
    CEntry::Span TakeUntil(char delimiter);
    // The same, copied out.
    std::string ReadTextUntil(char delimiter);
    // One entry record: nine stored fields with their delimiters, split into the
    // spans of the visible fields as Unpack() would split them; every other text is
    // left empty.
    void TakeRecord(CEntry::Spans& spans);
    std::string_view View(CEntry::Span span) const { return {data_ + span.offset, span.size}; }
    bool AtEnd() const { return pos_ >= size_; }
    char Peek() const { return data_[pos_]; }
    void Skip() { ++pos_; }

private:
    // The first byte at or after from that is below 0x20, or size_. Asked with from
    // only growing, as bytes behind it may have been rewritten.
    std::size_t NextControl(std::size_t from);
    // Makes [from, to) a text in place, CR LF as LF if hasCr, and ends it with a NUL.
    CEntry::Span Take(std::size_t from, std::size_t to, bool hasCr);

    char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    // The control bytes of the 64 bytes at blockStart_.
    std::size_t blockStart_ = SIZE_MAX;
    std::uint64_t blockMask_ = 0;
};

// One entry record, as CReader::TakeRecord.
void ReadEntryRecord(CReader& reader, CEntry::Spans& spans);
// The record of Pack() applied to entry, in on-disk form (LF as CR LF, reserved
// bytes dropped).
void AppendEntryRecord(std::string& out, const CEntry& entry);
// A text in on-disk form.
void AppendText(std::string& out, std::string_view text);

// Where a file's data part ends, how many groups it holds, where its trailer starts
// and whether the whole file is UTF-8, from one pass over it.
struct CDataShape {
    std::size_t dataSize = 0;
    int groupCount = 0;
    // The first mark in the data part that can start a trailer (not one a damaged
    // byte put inside an entry).
    std::size_t trailerMark = std::string_view::npos;
    // The first 0x0E in the data part, whether or not it can start a trailer.
    std::size_t firstMark = std::string_view::npos;
    bool utf8 = true;
};
CDataShape MeasureData(std::string_view raw);
// True when the file holds bytes the loader passes over or cannot place, so that a
// save of what was loaded would lose them; the rules are at its definition.
bool LooksDamaged(std::string_view raw, const CDataShape& shape);
// The number of groups the file holds: one more than its 0x07 bytes, at least 2.
int CountGroups(std::string_view raw);

enum class LoadResult { Ok, OutOfMemory };
// Fills a store already reset to CountGroups(data) lists, and names its user groups.
// bytes holds the data part, dataSize long as MeasureData tells, and one byte more.
// The entries keep it as their block; it is rewritten as it is read.
LoadResult LoadDataFile(std::shared_ptr<char[]> bytes, std::size_t dataSize, CGroupStore& store);
// The same from bytes held elsewhere, which are copied first.
LoadResult LoadDataFile(std::string_view raw, CGroupStore& store);

// Reads the trailer over the values given; false when the stream has none, which
// leaves them all as they were. Empty texts are not given their defaults here.
bool LoadFileTrailer(std::string_view raw, CFileTrailer& trailer);
// The same, for a file already measured.
bool LoadFileTrailer(std::string_view raw, const CDataShape& shape, CFileTrailer& trailer);

// Takes the bytes written so far and empties out, or returns false to stop the save.
using Drain = std::function<bool(std::string& out)>;
// The group section in on-disk form. With a drain, out is handed to it whenever it
// holds a chunk's worth, so that a big book is never held twice in memory; false
// when the drain stopped the save.
inline constexpr std::size_t kDrainChunk = std::size_t(1) << 20;
bool SaveDataFile(const CGroupStore& store, std::string& out, const Drain& drain = {});
// The trailer in on-disk form, appended to out.
void SaveFileTrailer(const CFileTrailer& trailer, std::string& out);

// The file start-up creates when there is none: a placeholder in groups 0 and 1.
std::string StarterFile();

} // namespace datafile
