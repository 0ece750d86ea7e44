#pragma once

#include "store/Entry.h"
#include "store/FieldLabels.h"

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
// One text as read in text mode: CR LF becomes LF.
std::string FromTextMode(std::string_view raw);

// True for the bytes the format uses as delimiters (and NUL); the writer drops
// them from every text, so that no text can break the file's structure.
bool IsReservedByte(char byte);

// A cursor over the data part of the file.
class CReader {
public:
    explicit CReader(std::string_view data) : data_(data) {}
    // Bytes up to the delimiter, which is consumed; at the end, whatever is left.
    std::string_view ReadUntil(char delimiter);
    // The same, as a text taken in text mode (CR LF as LF) into out.
    void ReadTextUntil(char delimiter, std::string& out);
    // The same, split into parts at each separator as Unpack() splits a packed text:
    // every part but the last ends at the next separator, the last takes the rest.
    void ReadPartsUntil(char delimiter, std::initializer_list<std::string*> parts);
    bool AtEnd() const { return pos_ >= data_.size(); }
    char Peek() const { return data_[pos_]; }
    void Skip() { ++pos_; }

private:
    std::size_t FindEnd(char delimiter, std::size_t& next) const;
    void Take(std::size_t from, std::size_t to, std::string& out);

    std::string_view data_;
    std::size_t pos_ = 0;
    // The first CR at or after the last text taken: texts before it need no
    // translation, which spares a search through every field.
    std::size_t nextCr_ = 0;
    bool crKnown_ = false;
};

// Nine stored fields with their delimiters, split into the visible fields.
void ReadEntryRecord(CReader& reader, CEntry& entry);
// The record of Pack() applied to entry, in on-disk form (LF as CR LF, reserved
// bytes dropped).
void AppendEntryRecord(std::string& out, const CEntry& entry);
// A text in on-disk form.
void AppendText(std::string& out, std::string_view text);

// The number of groups the file holds: one more than its 0x07 bytes, at least 2.
int CountGroups(std::string_view raw);

enum class LoadResult { Ok, OutOfMemory };
// Fills a store already reset to CountGroups(data) lists, and names its user groups.
LoadResult LoadDataFile(std::string_view raw, CGroupStore& store);

// Reads the trailer over the values given; false when the stream has none, which
// leaves them all as they were. Empty texts are not given their defaults here.
bool LoadFileTrailer(std::string_view raw, CFileTrailer& trailer);

// The group section in on-disk form.
void SaveDataFile(const CGroupStore& store, std::string& out);
// The trailer in on-disk form, appended to out.
void SaveFileTrailer(const CFileTrailer& trailer, std::string& out);

// The file start-up creates when there is none: a placeholder in groups 0 and 1.
std::string StarterFile();

} // namespace datafile
