#include "exchange/ImportSession.h"

#include "store/ByteScan.h"
#include "store/DataFileFormat.h"
#include "store/GroupStore.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace exchange {

namespace {

using F = CEntry::Field;

const char* const kNone = "<none>";

// Files this big leave no room in one block of texts for the group name.
constexpr qint64 kMaxImportBytes = qint64(CEntry::kMaxBlockSize) - 0x10000;

// Drops the bytes the data file keeps for its own structure (its writer would drop
// them anyway), so that what is imported is what is saved.
std::size_t DropReserved(char* const data, const std::size_t size) {
    std::size_t out = 0;
    for (std::size_t block = 0; block < size; block += bytescan::kBlock) {
        const std::size_t n = std::min(bytescan::kBlock, size - block);
        std::uint64_t controls = bytescan::ControlMask(data + block, n);
        std::uint64_t reserved = 0;
        while (controls != 0) {
            const int bit = std::countr_zero(controls);
            if (datafile::IsReservedByte(data[block + std::size_t(bit)]))
                reserved |= std::uint64_t(1) << bit;
            controls &= controls - 1;
        }
        if (reserved == 0) {
            if (out != block)
                std::memmove(data + out, data + block, n);
            out += n;
            continue;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if ((reserved >> i & 1u) == 0)
                data[out++] = data[block + i];
        }
    }
    return out;
}

// Room after the text for its NUL and a group name; a longer name moves the text.
constexpr std::size_t kRoom = 256;

std::shared_ptr<char[]> NewBuffer(std::size_t capacity) {
    return std::shared_ptr<char[]>(new (std::nothrow) char[capacity]);
}

// The text in the book's code page. Line by line, so that the codec's line-break
// conversion never meets a line feed and the record structure stays as it is.
std::string ToCodePage(std::string_view text, CodePage from, CodePage to, bool& unstorable) {
    const TextCodec source(from);
    const TextCodec target(to);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t lf = text.find('\n', start);
        const bool last = lf == std::string_view::npos;
        if (last)
            lf = text.size();
        const QString line = source.ToUi(text.substr(start, lf - start));
        if (!target.Unstorable(line).isEmpty())
            unstorable = true;
        out += target.FromUi(line);
        if (last)
            break;
        out += '\n';
        start = lf + 1;
    }
    return out;
}

platform::MessageBox ImportMessage(const QString& text) {
    return {text, QStringLiteral("Import"), platform::Icon::Warning, platform::Buttons::Ok};
}

} // namespace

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
                                                   platform::MessageBox& refusal) {
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refusal = ImportMessage(
            QStringLiteral("Orvanta cannot read\n%1\n\n%2").arg(shown, file.errorString()));
        return std::nullopt;
    }
    if (file.size() > kMaxImportBytes) {
        refusal = ImportMessage(
            QStringLiteral("%1\nis too big to import.\n\nNothing was imported.").arg(shown));
        return std::nullopt;
    }
    const std::size_t size = std::size_t(file.size());
    std::shared_ptr<char[]> buffer = NewBuffer(size + kRoom);
    if (buffer == nullptr) {
        refusal = ImportMessage(
            QStringLiteral("%1\nis too big to import.\n\nNothing was imported.").arg(shown));
        return std::nullopt;
    }
    qint64 got = 0;
    while (got < qint64(size)) {
        const qint64 n = file.read(buffer.get() + got, qint64(size) - got);
        if (n < 0) {
            refusal = ImportMessage(
                QStringLiteral("Orvanta cannot read\n%1\n\n%2").arg(shown, file.errorString()));
            return std::nullopt;
        }
        if (n == 0)
            break; // the file shrank meanwhile
        got += n;
    }
    if (std::memchr(buffer.get(), '\0', std::size_t(got)) != nullptr) {
        refusal = ImportMessage(
            QStringLiteral("%1\nis not a text file: it holds NUL bytes.\n\nNothing was imported.")
                .arg(shown));
        return std::nullopt;
    }
    return CImportSession(path, std::move(buffer), std::size_t(got), size + kRoom, book);
}

CImportSession::CImportSession(const QString& path, std::string bytes, CodePage book)
    : buffer_(NewBuffer(bytes.size() + kRoom)), size_(bytes.size()),
      capacity_(bytes.size() + kRoom) {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    Prepare(path, book);
}

CImportSession::CImportSession(const QString& path, std::shared_ptr<char[]> buffer,
                               std::size_t size, std::size_t capacity, CodePage book)
    : buffer_(std::move(buffer)), size_(size), capacity_(capacity) {
    Prepare(path, book);
}

void CImportSession::Prepare(const QString& path, CodePage book) {
    format_ = FormatOfPath(path);
    size_ = ToTextMode(buffer_.get(), size_);
    size_ = DropReserved(buffer_.get(), size_);
    // A file in the other code page is converted, so that the book stays in one.
    if (!IsAscii(Text())) {
        const CodePage file = DetectCodePage(Text());
        if (file != book) {
            const std::string converted = ToCodePage(Text(), file, book, unstorable_);
            capacity_ = converted.size() + kRoom;
            buffer_ = NewBuffer(capacity_);
            size_ = converted.size();
            std::memcpy(buffer_.get(), converted.data(), size_);
        }
    }
    if (format_ == ImportFormat::None)
        return; // not read at all: nothing to offer, nothing to import
    lineCount_ = int(std::min<std::size_t>(CountLines(Text()), INT32_MAX));
    firstRecord_ = RecordAtLine(Text(), format_, 0);
    mapping_.assign(firstRecord_.size(), kNoField);
}

std::vector<std::string> CImportSession::FirstRecordLines() const {
    std::vector<std::string> lines = firstRecord_;
    if (format_ == ImportFormat::Comma) {
        for (std::string& line : lines) {
            if (line.empty())
                line = kNone;
        }
    }
    return lines;
}

std::vector<std::string> CImportSession::SampleLines(int record) const {
    std::vector<std::string> lines =
        RecordAtLine(Text(), format_, std::size_t(std::max(record, 0)));
    for (std::string& line : lines) {
        if (line.empty())
            line = kNone;
    }
    return lines;
}

std::vector<std::string> CImportSession::MappingLines() const {
    std::vector<std::string> lines;
    lines.reserve(mapping_.size());
    for (const int choice : mapping_)
        lines.emplace_back(FieldChoices()[std::size_t(choice)].text);
    return lines;
}

std::optional<platform::MessageBox> CImportSession::Choose(int column, int choice) {
    if (column < 0 || column >= ColumnCount() || choice < 0 || choice >= kFieldChoiceCount)
        return std::nullopt;
    if (choice != kNoField) {
        for (const int used : mapping_) {
            if (used == choice)
                return platform::MessageBox{
                    QStringLiteral("This field <%1> has been used")
                        .arg(QLatin1String(FieldChoices()[std::size_t(choice)].text)),
                    QStringLiteral("Opps..."), platform::Icon::None, platform::Buttons::Ok};
        }
    }
    mapping_[std::size_t(column)] = choice;
    return std::nullopt;
}

CImportResult CImportSession::ImportInto(CGroupStore& store, int group) {
    CImportResult result;
    result.unstorable = unstorable_;
    if (format_ == ImportFormat::None || buffer_ == nullptr)
        return result;
    const std::string& name = store.GroupName(group);
    const std::size_t size = size_;
    if (size + name.size() + 2 > CEntry::kMaxBlockSize) {
        result.incomplete = true;
        return result;
    }
    if (size + name.size() + 2 > capacity_) {
        std::shared_ptr<char[]> bigger = NewBuffer(size + name.size() + 2);
        if (bigger == nullptr) {
            result.incomplete = true;
            return result;
        }
        std::memcpy(bigger.get(), buffer_.get(), size);
        buffer_ = std::move(bigger);
        capacity_ = size + name.size() + 2;
    }
    // The byte after each value becomes its NUL, so the entries take their texts in
    // place; the group name follows the text.
    char* const block = buffer_.get();
    block[size] = '\0';
    std::memcpy(block + size + 1, name.data(), name.size());
    block[size + 1 + name.size()] = '\0';
    const CEntry::Block shared = buffer_;
    const CEntry::Span empty{std::uint32_t(size), 0};
    const CEntry::Span groupName{std::uint32_t(size + 1), std::uint32_t(name.size())};

    const std::size_t columns = mapping_.size();
    std::array<int, kFieldChoiceCount> fieldOf{};
    for (int i = 0; i < kFieldChoiceCount; ++i) {
        const std::optional<F> field = FieldChoices()[std::size_t(i)].field;
        fieldOf[std::size_t(i)] = field ? int(*field) : -1;
    }

    CGroupList& list = store.Group(group);
    CRecordReader reader(std::string_view(block, size), format_, size > 0 && block[0] == '"');
    std::vector<CEntry::Span> values;
    bool first = true;
    while (reader.Next(values)) {
        CEntry::Spans spans;
        spans.fill(empty);
        spans[std::size_t(F::GroupName)] = groupName;
        bool longer = false;
        for (std::size_t j = 0; j < values.size(); ++j) {
            const CEntry::Span value = values[j];
            block[value.offset + value.size] = '\0';
            if (j >= columns) {
                longer = longer || value.size != 0;
                continue;
            }
            const int field = fieldOf[std::size_t(mapping_[j])];
            if (field >= 0)
                spans[std::size_t(field)] = value;
        }
        if (longer)
            ++result.longerRecords;
        if (first) {
            first = false;
            if (list.GetCount() == 1 && list.EntryAt(1)->IsPlaceholder()) {
                bool removed = false;
                list.RemoveEntry(1, removed);
            }
        }
        CEntry* entry = list.InsertEmptyHead();
        if (entry == nullptr) {
            result.incomplete = true;
            break;
        }
        entry->Adopt(shared, spans);
        ++result.imported;
    }
    if (reader.Unterminated()) {
        // Only quoted values run on: their NULs took the closing quotes' places, so
        // every line feed before the value is still there.
        const std::string_view before(block, reader.UnterminatedAt());
        result.unterminatedLine = std::size_t(std::count(before.begin(), before.end(), '\n')) + 1;
    }
    // The text now belongs to the entries.
    size_ = 0;
    format_ = ImportFormat::None;
    return result;
}

std::optional<platform::MessageBox> CImportSession::Report(const CImportResult& result,
                                                           int columns) {
    QStringList notes;
    if (result.unterminatedLine != 0)
        notes << QStringLiteral("A quoted value that starts on line %1 is never closed: "
                                "everything from there to the end of the file was imported "
                                "into it.")
                     .arg(result.unterminatedLine);
    if (result.longerRecords != 0)
        notes << QStringLiteral("%1 record(s) held more values than the first one; the values "
                                "after column %2 were not imported.")
                     .arg(result.longerRecords)
                     .arg(columns);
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
