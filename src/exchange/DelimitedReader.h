#pragma once

#include "store/Entry.h"

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reading comma- or tab-separated text, as the import reads it. The text is taken as
// a text-mode file gives it (CR LF as one line feed); a line feed ends a record except
// inside a quoted value. Nothing is unescaped and nothing is trimmed.
namespace exchange {

enum class ImportFormat {
    None,  // a name the import does not read
    Tab,   // values up to the next TAB
    Comma, // values up to the next comma; quoted when the text starts with a quote
};

// The format the file's name says: ".csv", ".txt" or ".tab" anywhere in it, case
// counting; when it holds more than one, the one nearest the end wins, as that is the
// name's own extension.
ImportFormat FormatOfPath(const QString& path);

// Every CR LF as LF, in place, as a text-mode read gives the bytes; the new size.
std::size_t ToTextMode(char* data, std::size_t size);
void ToTextMode(std::string& bytes);

// The number of line feeds, or 1 when there is none.
std::size_t CountLines(std::string_view text);

// Where the line after skip line feeds starts; text.size() when there are fewer.
std::size_t LineStart(std::string_view text, std::size_t skip);

// Walks the records of a text. Quoted values (Comma format, quoted set) are read as:
// one character skipped (the opening quote), everything up to the next quote, then the
// record ends at a line feed or one character (the comma) is skipped. Unquoted values
// run up to the separator, which is consumed, or up to the line feed. A record's values
// are taken while the next character is neither a line feed nor the end, so a
// separator right before the line feed adds no empty value and an empty line has none.
class CRecordReader {
public:
    CRecordReader(std::string_view text, ImportFormat format, bool quoted, std::size_t from = 0);

    // The next record's values as places in the text; false when no record is left.
    bool Next(std::vector<CEntry::Span>& values);
    std::string_view View(CEntry::Span span) const { return text_.substr(span.offset, span.size); }
    // A quoted value ran to the end of the text without its closing quote; then where
    // it started.
    bool Unterminated() const { return unterminated_; }
    std::size_t UnterminatedAt() const { return unterminatedAt_; }

private:
    std::string_view text_;
    char separator_;
    bool quoted_;
    std::size_t pos_;
    bool unterminated_ = false;
    std::size_t unterminatedAt_ = 0;
};

// The values of the record that starts after line line feeds, in the form its first
// byte decides (quoted when it is a quote, in Comma format); none past the last line.
std::vector<std::string> RecordAtLine(std::string_view text, ImportFormat format, std::size_t line);

} // namespace exchange
