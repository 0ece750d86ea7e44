#include "exchange/DelimitedExport.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace exchange {

namespace {

using F = CEntry::Field;

constexpr std::array<F, kExportColumns> kCommaColumns = {
    F::CompanyName,  F::FirstName,   F::LastName,      F::HomePhone, F::WorkPhone, F::FaxNumber,
    F::MobilePhone,  F::PagerNumber, F::StreetAddress, F::City,      F::State,     F::ZipCode,
    F::EmailAddress, F::Homepage,    F::Picture,       F::Note};

constexpr std::array<F, kExportColumns> kTabColumns = {
    F::CompanyName,  F::FirstName,   F::LastName,      F::WorkPhone, F::HomePhone, F::FaxNumber,
    F::MobilePhone,  F::PagerNumber, F::StreetAddress, F::City,      F::State,     F::ZipCode,
    F::EmailAddress, F::Homepage,    F::Picture,       F::Note};

// The text with every line feed as CR LF, as a text-mode file writes it.
void AppendText(std::string& out, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (lf == nullptr) {
            out.append(p, std::size_t(end - p));
            return;
        }
        out.append(p, std::size_t(lf - p));
        out += "\r\n";
        p = lf + 1;
    }
}

} // namespace

const std::array<CEntry::Field, kExportColumns>& ExportColumns(Layout layout) {
    return layout == Layout::Comma ? kCommaColumns : kTabColumns;
}

void AppendRecord(std::string& out, const CEntry& entry, Layout layout) {
    const auto& columns = ExportColumns(layout);
    for (int column = 0; column < kExportColumns; ++column) {
        const std::string_view value = entry.Get(columns[std::size_t(column)]);
        const bool last = column == kExportColumns - 1;
        if (layout == Layout::Comma) {
            out += '"';
            AppendText(out, value);
            out += last ? "\"\r\n" : "\",";
        } else {
            AppendText(out, value);
            out += last ? "\r\n" : "\t";
        }
    }
}

QStringList ExportFilters() {
    return {QStringLiteral("Comma Separated (*.csv)"), QStringLiteral("Tab Delimited (*.txt)"),
            QStringLiteral("Tab Delimited (*.tab)")};
}

CExportTarget CompleteExportName(const QString& chosen, int filter) {
    static const char* const kExtensions[] = {".csv", ".txt", ".tab"};
    if (filter < 0 || filter > 2)
        filter = 0;
    const QString extension = QLatin1String(kExtensions[filter]);
    CExportTarget target;
    target.layout = filter == 0 ? Layout::Comma : Layout::Tab;
    target.path = chosen;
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
    QSaveFile file(path);
    // A folder that refuses the temporary file still lets a writable file be replaced.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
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
    if (const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

} // namespace exchange
