/*
 * Turns delimited text into records whose values are held the way the address book stores them.
 * DecodeFileText turns raw file bytes into 8-bit text, and FormatOfPath and FormatOfText pick
 * comma or tab. The CRecords constructor then cuts the text into values in one pass. Each value
 * goes through Store, which normalises its line breaks and code page, appends it with a NUL to the
 * shared texts_ buffer and records its offset and size as a span. starts_ keeps where each
 * record's spans end, so record r owns the spans from starts_[r] up to starts_[r+1].
 */
#include "exchange/DelimitedReader.h"

#include "store/DataFileFormat.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace exchange {

namespace {

// Searches [from, end) and gives nullptr when the byte is not there; callers treat nullptr as
// "runs to the end".
const char* Find(const char* from, const char* end, char byte) {
    return static_cast<const char*>(std::memchr(from, byte, std::size_t(end - from)));
}

// Gives -1 when the extension is absent, which FormatOfPath relies on when it compares positions.
qsizetype LastIndexOf(const QString& path, const char* extension) {
    return path.lastIndexOf(QLatin1String(extension), -1, Qt::CaseInsensitive);
}

// The bytes of UTF-16 text as UTF-8.
std::string FromUtf16(std::string_view bytes, bool little) {
    // A little-endian decoder is used when little is set, big-endian otherwise; the decoded text
    // is then re-encoded as UTF-8.
    QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

// UTF-16 without a mark: ASCII text leaves a NUL in every other byte.
bool LooksLikeUtf16(std::string_view bytes, bool& little) {
    // At most the first 512 bytes are sampled, cut to an even count so that every index i + 1
    // stays inside bytes.
    const std::size_t n = std::min<std::size_t>(bytes.size() & ~std::size_t(1), 512);
    if (n < 2)
        return false;
    std::size_t evenNuls = 0;
    std::size_t oddNuls = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        evenNuls += bytes[i] == '\0';
        oddNuls += bytes[i + 1] == '\0';
    }
    const std::size_t pairs = n / 2;
    little = oddNuls > evenNuls;
    // At least half the pairs must have a NUL on one side, and fewer than one in eight on the
    // other. For example, "AB" as 41 00 42 00 gives pairs 2, evenNuls 0 and oddNuls 2, so it is
    // little-endian, because 2*2 >= 2 and 0*8 < 2.
    return std::max(evenNuls, oddNuls) * 2 >= pairs && std::min(evenNuls, oddNuls) * 8 < pairs;
}

// Every line break of a value (LF, CR LF, or the CR CR LF an old export wrote for a
// note's CR LF) as the CR LF the book keeps; the bytes the data file reserves out.
void Normalise(std::string_view raw, std::string& value) {
    value.clear();
    value.reserve(raw.size());
    for (const char byte : raw) {
        if (byte == '\n') {
            // Every CR just before a LF is dropped first, so LF, CR LF and CR CR LF all end up as
            // one CR LF; a CR with no LF after it is kept.
            while (!value.empty() && value.back() == '\r')
                value.pop_back();
            value += "\r\n";
        } else if (!datafile::IsReservedByte(byte)) {
            value += byte;
        }
    }
}

} // namespace

ImportFormat FormatOfPath(const QString& path) {
    const qsizetype csv = LastIndexOf(path, ".csv");
    const qsizetype tab = std::max(LastIndexOf(path, ".txt"), LastIndexOf(path, ".tab"));
    if (csv < 0 && tab < 0)
        return ImportFormat::None;
    // The later match wins. For "list.csv.txt", csv is 4 and tab is 8, so the result is Tab. The
    // two can only be equal when both are -1, and that case is handled above.
    return csv > tab ? ImportFormat::Comma : ImportFormat::Tab;
}

ImportFormat FormatOfText(std::string_view text) {
    bool quoted = false;
    for (const char byte : text) {
        // Each quote flips the state, so a doubled quote "" flips it twice and leaves it
        // unchanged.
        if (byte == '"')
            quoted = !quoted;
        else if (!quoted && (byte == '\n' || byte == '\r'))
            break;
        else if (!quoted && byte == '\t')
            return ImportFormat::Tab;
    }
    // Reached for empty text too, and when the first line ends without a TAB outside quotes.
    return ImportFormat::Comma;
}

bool DecodeFileText(std::string& bytes) {
    const std::string_view view(bytes);
    // The checks run in order: the UTF-8 mark, then a UTF-16 mark (FF FE is little-endian, FE FF
    // big-endian), then the NUL-pattern guess.
    if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.erase(0, 3);
    } else if (view.substr(0, 2) == "\xFF\xFE" || view.substr(0, 2) == "\xFE\xFF") {
        bytes = FromUtf16(view.substr(2), view[0] == '\xFF');
    } else if (bool little = false; LooksLikeUtf16(view, little)) {
        bytes = FromUtf16(view, little);
    }
    // NULs that remain after any conversion mean the bytes are not text.
    return std::memchr(bytes.data(), '\0', bytes.size()) == nullptr;
}

CRecords::CRecords(std::string_view text, ImportFormat format, CodePage book, const GoOn& goOn) {
    const char separator = format == ImportFormat::Tab ? '\t' : ',';
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    std::size_t line = 1;
    std::vector<std::string> record;
    // The vector only grows to the widest record seen; take() reuses and clears earlier strings
    // instead of allocating new ones for each record.
    std::size_t used = 0; // values of record in use; the strings keep their capacity
    const auto take = [&]() -> std::string& {
        if (used == record.size())
            record.emplace_back();
        std::string& next = record[used++];
        next.clear();
        return next;
    };
    std::size_t records = 0;
    while (pos < size && !tooBig_) {
        constexpr std::size_t kRecordsBetweenChecks = 4096;
        // goOn is asked before the first record and then once every 4096 passes of the loop, with
        // blank lines counted as passes.
        if (goOn && records++ % kRecordsBetweenChecks == 0 && !goOn(pos, size)) {
            cancelled_ = true;
            break;
        }
        used = 0;
        bool recordEnds = false;
        while (!recordEnds) {
            std::string& out = take();
            if (pos < size && data[pos] == '"') {
                const std::size_t startLine = line;
                ++pos;
                for (;;) {
                    // A quoted value is read up to the next quote; the LFs it passes over advance
                    // line, so later errors report the right line.
                    const char* close = Find(data + pos, data + size, '"');
                    const std::size_t end = close == nullptr ? size : std::size_t(close - data);
                    out.append(data + pos, end - pos);
                    line += std::size_t(std::count(data + pos, data + end, '\n'));
                    if (close == nullptr) {
                        // An unclosed quote swallows the rest of the text, and the line where the
                        // value began is reported.
                        unterminatedLine_ = startLine;
                        pos = size;
                        break;
                    }
                    pos = end + 1;
                    if (pos < size && data[pos] == '"') {
                        out += '"'; // a doubled quote
                        ++pos;
                        continue;
                    }
                    if (pos >= size || data[pos] == separator || data[pos] == '\n' ||
                        data[pos] == '\r')
                        break;
                    // A quote that closes nothing, as writers that never doubled
                    // quotes left them: it belongs to the value.
                    out += '"';
                }
            } else {
                for (;;) {
                    std::size_t end = pos;
                    while (end < size && data[end] != separator && data[end] != '\n' &&
                           data[end] != '\r')
                        ++end;
                    out.append(data + pos, end - pos);
                    pos = end;
                    // A note's line break as the old unquoted tab export wrote it.
                    if (format == ImportFormat::Tab && pos + 2 < size && data[pos] == '\r' &&
                        data[pos + 1] == '\r' && data[pos + 2] == '\n') {
                        out += '\n';
                        pos += 3;
                        ++line;
                        continue;
                    }
                    break;
                }
            }
            if (pos < size && data[pos] == separator) {
                ++pos;
            } else {
                recordEnds = true;
                // CR, LF and CR LF each end a record. line is advanced even at the end of the
                // text.
                if (pos < size && data[pos] == '\r')
                    ++pos;
                if (pos < size && data[pos] == '\n')
                    ++pos;
                ++line;
            }
        }
        // A line with nothing on it is no record.
        const bool empty = std::all_of(record.begin(), record.begin() + std::ptrdiff_t(used),
                                       [](const std::string& v) { return v.empty(); });
        // A line whose values are all empty, such as ",,", stores nothing and so adds no record.
        if (empty)
            continue;
        for (std::size_t i = 0; i < used; ++i)
            Store(record[i], book);
        // starts_ gets the end of this record's spans, so Count() is starts_.size() - 1.
        starts_.push_back(std::uint32_t(spans_.size()));
        width_ = std::max(width_, int(used));
    }
    if (tooBig_) {
        // Everything read so far is thrown away and the object goes back to the empty state the
        // members start in.
        spans_.clear();
        starts_.assign(1, 0);
        texts_.assign(1, '\0');
        width_ = 0;
    }
}

void CRecords::Store(std::string_view raw, CodePage book) {
    std::string value;
    Normalise(raw, value);
    if (!IsAscii(value)) {
        // The code page is guessed for each value: valid UTF-8 is treated as UTF-8, anything else
        // as Windows-1252. Conversion happens only when the guess differs from the book's page;
        // pure ASCII is never converted.
        const CodePage page = IsValidUtf8(value) ? CodePage::Utf8 : CodePage::Windows1252;
        if (page != book) {
            const QString text = TextCodec(page).ToUi(value);
            const TextCodec target(book);
            // Once any value has characters the book cannot hold, the flag stays set for the rest
            // of the read.
            unstorable_ = unstorable_ || !target.Unstorable(text).isEmpty();
            value = target.FromUi(text);
        }
    }
    if (value.empty()) {
        // Empty values share offset 0, which is the NUL that texts_ starts with.
        spans_.push_back({0, 0});
        return;
    }
    // The buffer and the value plus its NUL must stay below kMaxBlockSize less 0x10000. After
    // tooBig_ is set, later values fail this same check, and the constructor clears everything at
    // the end.
    if (texts_.size() + value.size() + 1 >= CEntry::kMaxBlockSize - 0x10000) {
        tooBig_ = true;
        spans_.push_back({0, 0});
        return;
    }
    spans_.push_back({std::uint32_t(texts_.size()), std::uint32_t(value.size())});
    texts_ += value;
    texts_ += '\0';
}

std::string_view CRecords::Value(int record, int column) const {
    // Out-of-range indexes give an empty view, so callers may ask past a short record's width.
    if (record < 0 || record >= Count() || column < 0 || column >= Width(record))
        return {};
    const CEntry::Span span = SpanOf(record, column);
    return std::string_view(texts_).substr(span.offset, span.size);
}

} // namespace exchange
