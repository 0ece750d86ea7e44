#pragma once

#include "exchange/DelimitedExport.h"
#include "exchange/DelimitedReader.h"
#include "platform/Prompter.h"
#include "store/Entry.h"
#include "store/TextCodec.h"

#include <QString>
#include <array>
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
    // A quoted value that never closed ran to the end: the line it started on (1-based).
    std::size_t unterminatedLine = 0;
    // Characters the book's code page has no place for came in as '?'.
    bool unstorable = false;
    // Memory ran out before every record was in.
    bool incomplete = false;
};

// A delimited file being imported: its records, read whole when it opens, and which
// field each column goes to. Values are kept as the book stores them (see CRecords);
// a row of column names above the records is recognised, maps the columns and is no
// record itself.
class CImportSession {
public:
    // Reads the file at path, as format says or else as its name or its text says;
    // refused with the message to show when it cannot be read, is not text or is too
    // big for the book. With progress, reading tells how far it got and stops, with
    // nothing and no message, once the user cancelled.
    static std::optional<CImportSession> Open(const QString& path, CodePage book,
                                              platform::MessageBox& refusal,
                                              ImportFormat format = ImportFormat::None,
                                              platform::WorkProgress* progress = nullptr);
    // The same over a file's bytes as read.
    CImportSession(const QString& path, std::string bytes, CodePage book,
                   ImportFormat format = ImportFormat::None,
                   platform::WorkProgress* progress = nullptr);

    ImportFormat Format() const { return format_; }
    // The records to import, a header row aside: the sample spin's last position.
    int RecordCount() const { return records_.Count() - first_; }
    // The values of the widest record: the columns offered.
    int ColumnCount() const { return int(mapping_.size()); }
    // The first record named the columns, which are mapped by it.
    bool HasHeader() const { return first_ == 1; }

    // The left list as the dialog opens: the first record's values, an empty one shown
    // as "<none>" in a comma-separated file and as an empty line in a tab-separated one.
    std::vector<std::string> FirstRecordLines() const;
    // The left list for the sample record at spin position record (0-based), empty
    // values as "<none>"; one past the last record shows nothing.
    std::vector<std::string> SampleLines(int record) const;

    // Line j of the right list: the choice mapped to column j.
    int Mapping(int column) const { return mapping_[std::size_t(column)]; }
    std::vector<std::string> MappingLines() const;
    // Maps column to a line of the field chooser. A field can go to one column only:
    // choosing it again elsewhere changes nothing and gives the message to show.
    std::optional<platform::MessageBox> Choose(int column, int choice);
    // Maps every column to the field layout writes there, for a file without a header
    // row that an export wrote.
    void MapAsExported(Layout layout);

    // Adds one entry per record to the front of group, in file order, so the last
    // record ends up first; a group holding only the placeholder loses it before the
    // first entry goes in. Fields of unmapped columns, and of columns a record lacks,
    // stay empty. Once: the new entries keep their texts where the session holds
    // them, and nothing is left to import or show afterwards.
    CImportResult ImportInto(CGroupStore& store, int group);

    // The message that tells what an import had to leave out or change; none when it
    // took everything as it was.
    static std::optional<platform::MessageBox> Report(const CImportResult& result);

private:
    void MapByHeader();
    std::vector<std::string> Lines(int record, bool noneForEmpty) const;

    ImportFormat format_ = ImportFormat::None;
    CodePage book_ = CodePage::Utf8;
    CRecords records_;
    int first_ = 0;
    std::vector<int> mapping_;
};

} // namespace exchange
