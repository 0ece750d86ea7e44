#pragma once

#include "store/Entry.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class QIODevice;

// Writing entries as comma- or tab-separated text, the texts' bytes as the book holds
// them. The two classic layouts: sixteen values a record, no header row, every line
// feed written as CR LF (so a note's CR LF becomes CR CR LF); comma-separated values
// are always quoted, a quote inside doubled (RFC 4180); a tab-separated value is
// quoted the way spreadsheets do only when it holds a TAB, a line break or starts
// with a quote. The layout with a header row carries every field, Country included,
// quoted, with line breaks as CR LF.
namespace exchange {

enum class Layout { Comma, Tab, CommaHeader };

// The fields of a layout's columns; the two classic layouts swap Home and Work Phone.
std::span<const CEntry::Field> ExportColumns(Layout layout);
// The header row's column names, one per column; none for the classic layouts.
std::span<const char* const> HeaderNames(Layout layout);

// The header row of the layout, appended to out; nothing for the classic layouts.
void AppendHeader(std::string& out, Layout layout);
// One entry's record, appended to out as it goes into the file.
void AppendRecord(std::string& out, const CEntry& entry, Layout layout);

// The whole file for entries in their order (a group list, a vector of entries).
template <typename Entries> std::string ExportBytes(const Entries& entries, Layout layout) {
    std::string out;
    AppendHeader(out, layout);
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

// The chosen name completed by the chosen filter (0-based): ".csv", ".txt", ".tab" or
// ".csv" is added unless the name holds that text anywhere (case counts); the first
// filter writes commas, the next two tabs, the last commas under a header row.
CExportTarget CompleteExportName(const QString& chosen, int filter);

// Writes bytes to device; false with the reason in error when not all of them went.
bool WriteAll(QIODevice& device, std::string_view bytes, QString& error);

// Writes the records of entries to device a piece at a time, so that a big group
// never stands in memory twice; no header row. False with the reason in error.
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
        [&](QIODevice& device, QString& why) {
            std::string header;
            AppendHeader(header, layout);
            return WriteAll(device, header, why) && WriteRecords(device, entries, layout, why);
        },
        error);
}
bool WriteExportFile(const QString& path, std::string_view bytes, QString& error);

} // namespace exchange
