#pragma once

#include "exchange/DelimitedReader.h"
#include "platform/Prompter.h"
#include "store/Entry.h"
#include "store/TextCodec.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CGroupStore;

namespace exchange {

// One line of the import's field chooser and the entry field it names; "<none>"
// names none.
struct CFieldChoice {
    const char* text;
    std::optional<CEntry::Field> field;
};
inline constexpr int kFieldChoiceCount = 18;
inline constexpr int kNoField = kFieldChoiceCount - 1;
const std::array<CFieldChoice, kFieldChoiceCount>& FieldChoices();

// What an import did, besides the entries it added.
struct CImportResult {
    int imported = 0;
    // Records with values, not empty, beyond the mapped columns: those were dropped.
    int longerRecords = 0;
    // A quoted value that never closed ran to the end: the line it started on (1-based).
    std::size_t unterminatedLine = 0;
    // Characters the book's code page has no place for came in as '?'.
    bool unstorable = false;
    // Memory ran out before every record was in.
    bool incomplete = false;
};

// A delimited file being imported: its text, the first record that decides the
// columns, and which field each column goes to. The text is the file's in text mode,
// in the book's code page, without the bytes the data file reserves for itself; the
// values themselves are never cut.
class CImportSession {
public:
    // Reads the file at path; refused with the message to show when it cannot be read,
    // is not text or is too big for the book.
    static std::optional<CImportSession> Open(const QString& path, CodePage book,
                                              platform::MessageBox& refusal);
    // The same over a file's bytes as read.
    CImportSession(const QString& path, std::string bytes, CodePage book);

    ImportFormat Format() const { return format_; }
    // The line feeds of the text, or 1 without any: the sample spin's last position.
    int LineCount() const { return lineCount_; }
    // The values of the first record: the columns offered.
    int ColumnCount() const { return int(mapping_.size()); }

    // The left list as the dialog opens: the first record's values, an empty one shown
    // as "<none>" in a comma-separated file and as an empty line in a tab-separated one.
    std::vector<std::string> FirstRecordLines() const;
    // The left list for the sample record at spin position record: the record after
    // that many line feeds, empty values as "<none>".
    std::vector<std::string> SampleLines(int record) const;

    // Line j of the right list: the choice mapped to column j.
    int Mapping(int column) const { return mapping_[std::size_t(column)]; }
    std::vector<std::string> MappingLines() const;
    // Maps column to a line of the field chooser. A field can go to one column only:
    // choosing it again elsewhere changes nothing and gives the message to show.
    std::optional<platform::MessageBox> Choose(int column, int choice);

    // Adds one entry per record to the front of group, in file order, so the last
    // record ends up first; a group holding only the placeholder loses it before the
    // first entry goes in. Fields of unmapped columns, and of columns a record lacks,
    // stay empty. Once: the new entries keep their texts where they lie in the
    // session's text, as the loader does with the data file, and nothing is left to
    // import or show afterwards.
    CImportResult ImportInto(CGroupStore& store, int group);

    // The message that tells what an import had to leave out or change; none when it
    // took everything as it was.
    static std::optional<platform::MessageBox> Report(const CImportResult& result, int columns);

private:
    // Takes the file's bytes in buffer, which has room beyond size (see kRoom).
    CImportSession(const QString& path, std::shared_ptr<char[]> buffer, std::size_t size,
                   std::size_t capacity, CodePage book);
    void Prepare(const QString& path, CodePage book);
    std::string_view Text() const { return {buffer_.get(), size_}; }

    // The text, then a NUL, then room for the group name the entries take.
    std::shared_ptr<char[]> buffer_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    ImportFormat format_ = ImportFormat::None;
    int lineCount_ = 1;
    std::vector<int> mapping_;
    std::vector<std::string> firstRecord_;
    bool unstorable_ = false;
};

} // namespace exchange
