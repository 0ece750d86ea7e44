/*
 * Turns entries into comma- or tab-separated export text and writes it to disk. ExportColumns and
 * HeaderNames choose the columns for a Layout. AppendHeader and AppendRecord append bytes to a
 * string the caller owns. CompleteExportName maps the chosen file-dialog filter to a layout and an
 * extension. WriteExportFile writes through QSaveFile, commits only when the writer succeeds, and
 * then syncs the folder.
 */
#include "exchange/DelimitedExport.h"

#include "store/PrivateFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace exchange {

namespace {

using F = CEntry::Field;

// Both plain layouts hold 16 columns with no Country. They differ only in whether Home Phone or
// Work Phone comes first.
constexpr F kCommaColumns[] = {F::CompanyName,   F::FirstName, F::LastName,    F::HomePhone,
                               F::WorkPhone,     F::FaxNumber, F::MobilePhone, F::PagerNumber,
                               F::StreetAddress, F::City,      F::State,       F::ZipCode,
                               F::EmailAddress,  F::Homepage,  F::Picture,     F::Note};

constexpr F kTabColumns[] = {F::CompanyName,   F::FirstName, F::LastName,    F::WorkPhone,
                             F::HomePhone,     F::FaxNumber, F::MobilePhone, F::PagerNumber,
                             F::StreetAddress, F::City,      F::State,       F::ZipCode,
                             F::EmailAddress,  F::Homepage,  F::Picture,     F::Note};

// The header layout has 17 columns, Country included, in an order of its own. kHeaderNames must
// line up with it one for one.
constexpr F kHeaderColumns[] = {
    F::FirstName,   F::LastName,    F::CompanyName,  F::HomePhone, F::WorkPhone,     F::FaxNumber,
    F::PagerNumber, F::MobilePhone, F::EmailAddress, F::Homepage,  F::StreetAddress, F::City,
    F::State,       F::ZipCode,     F::Country,      F::Picture,   F::Note};

constexpr const char* kHeaderNames[] = {
    "First Name",     "Last Name",    "Company Name", "Home Phone",    "Work Phone",
    "Fax Number",     "Pager Number", "Mobile Phone", "Email Address", "Homepage",
    "Street Address", "City",         "State",        "Zip Code",      "Country",
    "Picture",        "Note"};
static_assert(std::size(kHeaderColumns) == std::size(kHeaderNames));

// The text with every line feed as CR LF, as a text-mode file writes it, and every
// quote doubled when it goes inside quotes.
void AppendText(std::string& out, std::string_view text, bool quoted) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char* stop = p;
        // Each pass copies up to the next LF, or up to the next quote when quoted, then appends
        // its replacement. Quoted, the text say "hi" plus LF becomes say ""hi"" plus CR LF.
        while (stop != end && *stop != '\n' && !(quoted && *stop == '"'))
            ++stop;
        out.append(p, std::size_t(stop - p));
        if (stop == end)
            return;
        out += *stop == '"' ? "\"\"" : "\r\n";
        p = stop + 1;
    }
}

// A value as a quoted cell: quotes doubled, its line breaks as they stand (CR LF).
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char byte : text) {
        // Unlike AppendText, this leaves a lone LF as a lone LF and only doubles quotes.
        if (byte == '"')
            out += '"';
        out += byte;
    }
    out += '"';
}

// Spreadsheets quote a tab-separated value only when it would not read back.
bool NeedsTabQuotes(std::string_view text) {
    // For example, a"b stays bare, but "ab is quoted, as is any value holding a tab, CR or LF.
    return (!text.empty() && text.front() == '"') ||
           text.find_first_of("\t\r\n") != std::string_view::npos;
}

} // namespace

std::span<const CEntry::Field> ExportColumns(Layout layout) {
    switch (layout) {
    case Layout::Comma:
        // Comma and Tab take their own tables. CommaHeader, and any other value, falls through to
        // the header table.
        return kCommaColumns;
    case Layout::Tab:
        return kTabColumns;
    case Layout::CommaHeader:
        break;
    }
    return kHeaderColumns;
}

std::span<const char* const> HeaderNames(Layout layout) {
    // Only CommaHeader has names, so AppendHeader writes nothing for the other layouts.
    if (layout != Layout::CommaHeader)
        return {};
    return kHeaderNames;
}

void AppendHeader(std::string& out, Layout layout) {
    const std::span<const char* const> names = HeaderNames(layout);
    for (std::size_t i = 0; i < names.size(); ++i) {
        AppendQuoted(out, names[i]);
        out += i + 1 == names.size() ? "\r\n" : ",";
    }
}

void AppendRecord(std::string& out, const CEntry& entry, Layout layout) {
    const std::span<const CEntry::Field> columns = ExportColumns(layout);
    for (std::size_t column = 0; column < columns.size(); ++column) {
        const std::string_view value = entry.Get(columns[column]);
        const bool last = column + 1 == columns.size();
        // Comma quotes every cell and turns each LF into CR LF. CommaHeader quotes every cell but
        // copies line breaks unchanged. Tab quotes a cell only when NeedsTabQuotes says so.
        switch (layout) {
        case Layout::Comma:
            out += '"';
            AppendText(out, value, true);
            out += last ? "\"\r\n" : "\",";
            break;
        case Layout::Tab:
            if (NeedsTabQuotes(value))
                AppendQuoted(out, value);
            else
                out += value;
            out += last ? "\r\n" : "\t";
            break;
        case Layout::CommaHeader:
            AppendQuoted(out, value);
            out += last ? "\r\n" : ",";
            break;
        }
    }
}

QStringList ExportFilters() {
    return {QStringLiteral("Comma Separated (*.csv)"), QStringLiteral("Tab Delimited (*.txt)"),
            QStringLiteral("Tab Delimited (*.tab)"),
            QStringLiteral("Comma Separated with a header row, every field (*.csv)")};
}

CExportTarget CompleteExportName(const QString& chosen, int filter) {
    // Indexed by filter, in the order ExportFilters lists them; .txt and .tab both mean Tab.
    static const char* const kExtensions[] = {".csv", ".txt", ".tab", ".csv"};
    static const Layout kLayouts[] = {Layout::Comma, Layout::Tab, Layout::Tab, Layout::CommaHeader};
    // A filter index out of range is taken as the first filter, plain comma-separated.
    if (filter < 0 || filter > 3)
        filter = 0;
    const QString extension = QLatin1String(kExtensions[filter]);
    CExportTarget target;
    target.layout = kLayouts[filter];
    target.path = chosen;
    // The extension is looked for anywhere in the name and case matters: "list" becomes
    // "list.csv", and "LIST.CSV" becomes "LIST.CSV.csv".
    if (!chosen.contains(extension, Qt::CaseSensitive)) {
        target.path += extension;
        target.completed = true;
    }
    return target;
}

bool WriteAll(QIODevice& device, std::string_view bytes, QString& error) {
    qint64 done = 0;
    while (done < qint64(bytes.size())) {
        const qint64 wrote = device.write(bytes.data() + done, qint64(bytes.size()) - done);
        // Partial writes are resumed. A count of zero or less ends the loop with the device's
        // error, or with a generic text when that error says nothing.
        if (wrote <= 0) {
            error = device.errorString();
            if (error.isEmpty() || error == QLatin1String("Unknown error"))
                error = QStringLiteral("The data could not be written.");
            return false;
        }
        done += wrote;
    }
    return true;
}

bool WriteExportFile(const QString& path, std::string_view bytes, QString& error) {
    return WriteExportFile(
        path, [bytes](QIODevice& device, QString& why) { return WriteAll(device, bytes, why); },
        error);
}

bool WriteExportFile(const QString& path, const DeviceWriter& write, QString& error) {
    // This is read before QSaveFile creates anything, and it is passed to store::MakeOwnerOnly
    // along with the open file.
    const bool existed = store::FileExists(path);
    QSaveFile file(path);
    // A folder that refuses the temporary file still lets a writable file be replaced.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || !store::MakeOwnerOnly(file, existed)) {
        error = file.errorString();
        // cancelWriting is called before each early return, so commit never runs after a failure.
        file.cancelWriting();
        return false;
    }
    if (!write(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    // The rename itself reaches the disk too.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // A failure to open or sync the folder is ignored, because the file is already committed.
    if (const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

} // namespace exchange
