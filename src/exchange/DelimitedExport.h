#pragma once

#include "store/Entry.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <string>
#include <string_view>

class QIODevice;

// Writing entries as comma- or tab-separated text: sixteen values a record, no header
// row, no escaping, every line feed written as CR LF (so a note's CR LF becomes
// CR CR LF), the texts' bytes as the book holds them.
namespace exchange {

enum class Layout { Comma, Tab };

inline constexpr int kExportColumns = 16;

// The fields of the sixteen columns; the two layouts swap Home and Work Phone.
const std::array<CEntry::Field, kExportColumns>& ExportColumns(Layout layout);

// One entry's record, appended to out as it goes into the file.
void AppendRecord(std::string& out, const CEntry& entry, Layout layout);

// The whole file for entries in their order (a group list, a vector of entries).
template <typename Entries> std::string ExportBytes(const Entries& entries, Layout layout) {
    std::string out;
    for (const CEntry& entry : entries)
        AppendRecord(out, entry, layout);
    return out;
}

// The filters of the save dialog, in the order CompleteExportName counts them.
QStringList ExportFilters();

// The file an export goes to and how it is laid out.
struct CExportTarget {
    QString path;
    Layout layout = Layout::Comma;
    // The extension was added to the name the user chose.
    bool completed = false;
};

// The chosen name completed by the chosen filter (0-based): ".csv", ".txt" or ".tab"
// is added unless the name holds that text anywhere (case counts); the first filter
// writes commas, the others tabs.
CExportTarget CompleteExportName(const QString& chosen, int filter);

// Writes bytes to device; false with the reason in error when not all of them went.
bool WriteAll(QIODevice& device, std::string_view bytes, QString& error);

// Writes the records of entries to device a piece at a time, so that a big group
// never stands in memory twice. False with the reason in error.
template <typename Entries>
bool WriteRecords(QIODevice& device, Entries&& entries, Layout layout, QString& error) {
    constexpr std::size_t kPiece = 256 * 1024;
    std::string piece;
    piece.reserve(kPiece + 4096);
    for (const CEntry& entry : entries) {
        AppendRecord(piece, entry, layout);
        if (piece.size() >= kPiece) {
            if (!WriteAll(device, piece, error))
                return false;
            piece.clear();
        }
    }
    return WriteAll(device, piece, error);
}

// Writes the file at path with write in one atomic replacement: a write that fails
// leaves whatever file was there untouched. False with the reason in error.
using DeviceWriter = std::function<bool(QIODevice& device, QString& error)>;
bool WriteExportFile(const QString& path, const DeviceWriter& write, QString& error);

// The same for the records of entries, or for bytes made before.
template <typename Entries>
bool ExportToFile(const QString& path, const Entries& entries, Layout layout, QString& error) {
    return WriteExportFile(
        path,
        [&](QIODevice& device, QString& why) { return WriteRecords(device, entries, layout, why); },
        error);
}
bool WriteExportFile(const QString& path, std::string_view bytes, QString& error);

} // namespace exchange
