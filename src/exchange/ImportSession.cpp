/*
 * Reads a delimited file whole into a CRecords, lets the user pick the entry field for each of its
 * columns, and turns each record into an entry of a group. Open refuses a file that cannot be
 * read, is over the size cap or holds NUL bytes. The constructor then settles the format, splits
 * the text into records and, when a header row is recognised, maps the columns by it. The dialog
 * reads FirstRecordLines, SampleLines and MappingLines and changes the mapping through Choose or
 * MapAsExported. ImportInto hands the record texts over to the new entries and empties the
 * session, and Report turns its result into a warning.
 */
#include "exchange/ImportSession.h"

#include "exchange/HeaderRow.h"
#include "store/GroupStore.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <new>

namespace exchange {

namespace {

using F = CEntry::Field;

// The chooser line that names no field, and also the text shown for an empty value; it is the last
// entry of FieldChoices, so its index is kNoField (17).
const char* const kNone = "<none>";

// Files this big leave no room in one block of texts for what they hold.
constexpr qint64 kMaxImportBytes = qint64(1) << 30;

// Every refusal and report of the import uses this one box: a Warning with a single OK button
// under the title "Import".
platform::MessageBox ImportMessage(const QString& text) {
    return {text, QStringLiteral("Import"), platform::Icon::Warning, platform::Buttons::Ok};
}

// Shared by three refusals so they read alike: a file over kMaxImportBytes (2^30 = 1,073,741,824
// bytes), a CRecords that reports TooBig, and a bad_alloc while reading or splitting.
platform::MessageBox TooBig(const QString& shown) {
    return ImportMessage(QStringLiteral("%1\nis too big to import: Orvanta imports files of up "
                                        "to 1 GB.\n\nNothing was imported.")
                             .arg(shown));
}

// Linear search of the chooser table. A field with no line of its own, such as GroupName, gives
// kNoField, so its column stays unmapped.
int ChoiceOf(F field) {
    for (int i = 0; i < kFieldChoiceCount; ++i) {
        if (FieldChoices()[std::size_t(i)].field == field)
            return i;
    }
    return kNoField;
}

} // namespace

// Built once, on the first call. The array's order defines the choice index that each int in
// mapping_ holds. kNone must stay last, because kNoField is kFieldChoiceCount - 1.
const std::array<CFieldChoice, kFieldChoiceCount>& FieldChoices() {
    static const std::array<CFieldChoice, kFieldChoiceCount> choices = {{
        {"First Name", F::FirstName},
        {"Last Name", F::LastName},
        {"Company Name", F::CompanyName},
        {"Home Phone", F::HomePhone},
        {"Work Phone", F::WorkPhone},
        {"Fax", F::FaxNumber},
        {"Pager", F::PagerNumber},
        {"Mobile", F::MobilePhone},
        {"Email", F::EmailAddress},
        {"Homepage", F::Homepage},
        {"City", F::City},
        {"State", F::State},
        {"Zip", F::ZipCode},
        {"Country", F::Country},
        {"Street Address", F::StreetAddress},
        {"BMP", F::Picture},
        {"Note", F::Note},
        {kNone, std::nullopt},
    }};
    return choices;
}

std::optional<CImportSession> CImportSession::Open(const QString& path, CodePage book,
                                                   platform::MessageBox& refusal,
                                                   ImportFormat format,
                                                   platform::WorkProgress* progress) {
    // Native separators, used only in the messages shown to the user.
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refusal = ImportMessage(
            QStringLiteral("Orvanta cannot read\n%1\n\n%2").arg(shown, file.errorString()));
        return std::nullopt;
    }
    // The size check comes before the buffer is allocated, so a huge file is refused without any
    // attempt to allocate it.
    if (file.size() > kMaxImportBytes) {
        refusal = TooBig(shown);
        return std::nullopt;
    }
    try {
        // The buffer is sized to the reported size. read may return fewer bytes than asked for, so
        // the loop keeps reading until the buffer is full, read reports an error, or it returns 0.
        std::string bytes(std::size_t(file.size()), '\0');
        qint64 got = 0;
        while (got < qint64(bytes.size())) {
            const qint64 n = file.read(bytes.data() + got, qint64(bytes.size()) - got);
            if (n < 0) {
                refusal = ImportMessage(
                    QStringLiteral("Orvanta cannot read\n%1\n\n%2").arg(shown, file.errorString()));
                return std::nullopt;
            }
            if (n == 0)
                break; // the file shrank meanwhile
            got += n;
        }
        // Trims the buffer to the bytes actually read, in case the file shrank.
        bytes.resize(std::size_t(got));
        // A false result is reported as NUL bytes. The constructor calls DecodeFileText again and
        // ignores the result, since the constructor can also be called without going through Open.
        if (!DecodeFileText(bytes)) {
            refusal = ImportMessage(
                QStringLiteral("%1\nis not a text file: it holds NUL bytes.\n\nNothing was "
                               "imported.")
                    .arg(shown));
            return std::nullopt;
        }
        // On a cancelled read the refusal is left untouched, so the caller shows no message.
        CImportSession session(path, std::move(bytes), book, format, progress);
        if (session.records_.Cancelled())
            return std::nullopt;
        if (session.records_.TooBig()) {
            refusal = TooBig(shown);
            return std::nullopt;
        }
        return session;
    } catch (const std::bad_alloc&) {
        refusal = TooBig(shown);
        return std::nullopt;
    }
}

CImportSession::CImportSession(const QString& path, std::string bytes, CodePage book,
                               ImportFormat format, platform::WorkProgress* progress)
    : format_(format), book_(book) {
    // The format is chosen in order: the explicit format argument, then the file name, then the
    // text itself. Each step applies only while the format is still None.
    DecodeFileText(bytes);
    if (format_ == ImportFormat::None)
        format_ = FormatOfPath(path);
    if (format_ == ImportFormat::None)
        format_ = FormatOfText(bytes);
    // Without a progress object goOn stays empty. With one, the lambda forwards progress's answer
    // on whether to keep reading.
    CRecords::GoOn goOn;
    if (progress != nullptr)
        goOn = [progress](std::size_t done, std::size_t total) {
            return progress->GoOn(done, total);
        };
    records_ = CRecords(bytes, format_, book, goOn);
    // Frees the raw bytes once CRecords has been built from them.
    bytes = std::string();
    mapping_.assign(std::size_t(records_.Width()), kNoField);
    MapByHeader();
}

// Decodes record 0 with the book's code page and asks HeaderFields for the fields it names. An
// empty result means no header was recognised: first_ stays 0 and record 0 is data. Otherwise
// first_ becomes 1, and only columns with a recognised name are mapped.
void CImportSession::MapByHeader() {
    if (records_.Count() == 0)
        return;
    const TextCodec codec(book_);
    QStringList names;
    for (int column = 0; column < records_.Width(0); ++column)
        names << codec.ToUi(records_.Value(0, column));
    const std::vector<std::optional<F>> fields = HeaderFields(names);
    if (fields.empty())
        return;
    first_ = 1;
    for (std::size_t column = 0; column < fields.size(); ++column) {
        if (fields[column])
            mapping_[column] = ChoiceOf(*fields[column]);
    }
}

// Overwrites any mapping, header-based included. Column i gets the field the layout exports at i.
// Columns beyond the layout, and fields with no chooser line, get kNoField.
void CImportSession::MapAsExported(Layout layout) {
    const std::span<const F> columns = ExportColumns(layout);
    for (std::size_t column = 0; column < mapping_.size(); ++column)
        mapping_[column] = column < columns.size() ? ChoiceOf(columns[column]) : kNoField;
}

// The record index counts from first_. Example: five file records with a header give RecordCount
// 4, and Lines(4) checks 1 + 4 >= 5 and returns an empty vector, which is the spin's one-past-last
// position.
std::vector<std::string> CImportSession::Lines(int record, bool noneForEmpty) const {
    std::vector<std::string> lines;
    if (record < 0 || first_ + record >= records_.Count())
        return lines;
    for (int column = 0; column < ColumnCount(); ++column) {
        const std::string_view value = records_.Value(first_ + record, column);
        lines.emplace_back(value.empty() && noneForEmpty ? std::string_view(kNone) : value);
    }
    return lines;
}

std::vector<std::string> CImportSession::FirstRecordLines() const {
    return Lines(0, format_ == ImportFormat::Comma);
}

std::vector<std::string> CImportSession::SampleLines(int record) const {
    return Lines(record, true);
}

std::vector<std::string> CImportSession::MappingLines() const {
    std::vector<std::string> lines;
    lines.reserve(mapping_.size());
    for (const int choice : mapping_)
        lines.emplace_back(FieldChoices()[std::size_t(choice)].text);
    return lines;
}

// An out-of-range column or choice is ignored: nothing changes and no message is returned.
// kNoField may be given to any number of columns; any other choice already held by a column is
// refused with the message, leaving the mapping as it was.
std::optional<platform::MessageBox> CImportSession::Choose(int column, int choice) {
    if (column < 0 || column >= ColumnCount() || choice < 0 || choice >= kFieldChoiceCount)
        return std::nullopt;
    if (choice != kNoField) {
        for (const int used : mapping_) {
            if (used == choice)
                return platform::MessageBox{
                    QStringLiteral("This field <%1> has been used")
                        .arg(QLatin1String(FieldChoices()[std::size_t(choice)].text)),
                    QStringLiteral("Oops..."), platform::Icon::None, platform::Buttons::Ok};
        }
    }
    mapping_[std::size_t(column)] = choice;
    return std::nullopt;
}

CImportResult CImportSession::ImportInto(CGroupStore& store, int group) {
    CImportResult result;
    result.unstorable = records_.Unstorable();
    result.unterminatedLine = records_.UnterminatedLine();
    // With only a header row, or no records at all, only the reader's flags are reported.
    if (records_.Count() <= first_)
        return result;
    std::array<int, kFieldChoiceCount> fieldOf{};
    for (int i = 0; i < kFieldChoiceCount; ++i) {
        const std::optional<F> field = FieldChoices()[std::size_t(i)].field;
        fieldOf[std::size_t(i)] = field ? int(*field) : -1;
    }
    CEntry::Block block;
    CEntry::Span groupName;
    try {
        // The entries take their texts where the records hold them; the group name
        // goes with them.
        std::string& texts = records_.Texts();
        const std::string& name = store.GroupName(group);
        // The group name is appended after the record texts with a NUL after it. Example: 1000
        // bytes of texts and the name "Work" give the span {1000, 4}, and the texts grow to 1005
        // bytes. Every entry then shares the one owner string.
        groupName = {std::uint32_t(texts.size()), std::uint32_t(name.size())};
        texts += name;
        texts += '\0';
        auto owner = std::make_shared<std::string>(std::move(texts));
        block = CEntry::Block(owner, owner->data());
    } catch (const std::bad_alloc&) {
        result.incomplete = true;
        return result;
    }
    const CEntry::Span empty{0, 0};

    CGroupList& list = store.Group(group);
    // Positions are 1-based. The placeholder is removed only when it is the group's sole entry.
    if (list.GetCount() == 1 && list.EntryAt(1)->IsPlaceholder()) {
        bool removed = false;
        list.RemoveEntry(1, removed);
    }
    for (int record = first_; record < records_.Count(); ++record) {
        CEntry::Spans spans;
        spans.fill(empty);
        spans[std::size_t(F::GroupName)] = groupName;
        // ColumnCount is the widest record's width, so a shorter record maps only the columns it
        // has; the other spans stay {0, 0}.
        const int width = std::min(records_.Width(record), ColumnCount());
        for (int column = 0; column < width; ++column) {
            const int field = fieldOf[std::size_t(mapping_[std::size_t(column)])];
            if (field >= 0)
                spans[std::size_t(field)] = records_.SpanOf(record, column);
        }
        CEntry* entry = list.InsertEmptyHead();
        // A failed insert stops the loop. imported counts only the entries that went in, and
        // Report quotes that count.
        if (entry == nullptr) {
            result.incomplete = true;
            break;
        }
        entry->Adopt(block, spans);
        ++result.imported;
    }
    // The texts now belong to the entries.
    records_ = CRecords();
    // With records_ empty and first_ at 0, RecordCount is 0 and a second ImportInto imports
    // nothing.
    first_ = 0;
    return result;
}

// The notes go in a fixed order, separated by blank lines. Example: unstorable plus incomplete
// after 3 records gives the '?' note, then "only the first 3 record(s)".
std::optional<platform::MessageBox> CImportSession::Report(const CImportResult& result) {
    QStringList notes;
    if (result.unterminatedLine != 0)
        notes << QStringLiteral("A quoted value that starts on line %1 is never closed: "
                                "everything from there to the end of the file was imported "
                                "into it.")
                     .arg(result.unterminatedLine);
    if (result.unstorable)
        notes << QStringLiteral("Some characters of the file have no place in this address "
                                "book's character set and were imported as '?'.");
    if (result.incomplete)
        notes << QStringLiteral("Orvanta ran out of memory: only the first %1 record(s) were "
                                "imported.")
                     .arg(result.imported);
    if (notes.isEmpty())
        return std::nullopt;
    return ImportMessage(notes.join(QStringLiteral("\n\n")));
}

} // namespace exchange
