#pragma once

#include "store/Entry.h"
#include "store/TextCodec.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Reading comma- or tab-separated text as spreadsheets write it (RFC 4180): a value
// that starts with a quote runs to the quote that closes it, "" inside it is one
// quote, and it may hold separators and line breaks; any other value runs to the
// next separator or line end. Files Orvanta wrote before it quoted anything read the
// same way.
namespace exchange {

enum class ImportFormat {
    None,  // neither comma- nor tab-separated
    Tab,   // values up to the next TAB
    Comma, // values up to the next comma
};

// The format the file's name says: ".csv", ".txt" or ".tab" anywhere in it, in any
// case; when it holds more than one, the one nearest the end wins, as that is the
// name's own extension.
ImportFormat FormatOfPath(const QString& path);
// The format the text looks like: tab-separated when its first line holds a TAB
// outside quotes, else comma-separated.
ImportFormat FormatOfText(std::string_view text);

// The file's bytes as 8-bit text: a UTF-8 byte-order mark dropped; UTF-16 (told by
// its mark, or by the NUL bytes of its ASCII characters) turned into UTF-8. False
// when the bytes hold NULs and are not UTF-16: no text file.
bool DecodeFileText(std::string& bytes);

// The records of a text with every value as the book stores it: unquoted, each line
// break inside it as CR LF, the bytes the data file reserves for itself left out,
// and in the book's code page. The code page is judged per value, so that one value
// in Windows-1252 does not turn the others.
class CRecords {
public:
    CRecords() = default;
    // goOn hears now and then how many bytes of text are read; when it says no,
    // reading stops there and Cancelled() tells so.
    using GoOn = std::function<bool(std::size_t done, std::size_t total)>;
    CRecords(std::string_view text, ImportFormat format, CodePage book, const GoOn& goOn = {});

    int Count() const { return int(starts_.size()) - 1; }
    // The number of values of record; the widest record's for Width().
    int Width(int record) const {
        return int(starts_[std::size_t(record) + 1] - starts_[std::size_t(record)]);
    }
    int Width() const { return width_; }
    std::string_view Value(int record, int column) const;
    CEntry::Span SpanOf(int record, int column) const {
        return spans_[starts_[std::size_t(record)] + std::size_t(column)];
    }

    // Every value back to back, each followed by a NUL; an empty value lies at 0.
    std::string& Texts() { return texts_; }
    const std::string& Texts() const { return texts_; }

    // A quoted value never closed and ran to the end of the text: the line it started
    // on (1-based); 0 when every quote closed.
    std::size_t UnterminatedLine() const { return unterminatedLine_; }
    // Characters the book's code page has no place for came in as '?'.
    bool Unstorable() const { return unstorable_; }
    // The texts grew past what one block of the book can hold.
    bool TooBig() const { return tooBig_; }
    bool Cancelled() const { return cancelled_; }

private:
    void Store(std::string_view raw, CodePage book);

    std::string texts_ = std::string(1, '\0');
    std::vector<CEntry::Span> spans_;
    std::vector<std::uint32_t> starts_{0};
    int width_ = 0;
    std::size_t unterminatedLine_ = 0;
    bool unstorable_ = false;
    bool tooBig_ = false;
    bool cancelled_ = false;
};

} // namespace exchange
