#include "exchange/DelimitedReader.h"

#include <cstring>

namespace exchange {

namespace {

const char* Find(const char* from, const char* end, char byte) {
    return static_cast<const char*>(std::memchr(from, byte, std::size_t(end - from)));
}

CEntry::Span SpanOf(std::size_t from, std::size_t to) {
    return {std::uint32_t(from), std::uint32_t(to - from)};
}

} // namespace

ImportFormat FormatOfPath(const QString& path) {
    const qsizetype csv = path.lastIndexOf(QLatin1String(".csv"));
    const qsizetype tab =
        std::max(path.lastIndexOf(QLatin1String(".txt")), path.lastIndexOf(QLatin1String(".tab")));
    if (csv < 0 && tab < 0)
        return ImportFormat::None;
    return csv > tab ? ImportFormat::Comma : ImportFormat::Tab;
}

void ToTextMode(std::string& bytes) {
    bytes.resize(ToTextMode(bytes.data(), bytes.size()));
}

std::size_t ToTextMode(char* const begin, std::size_t size) {
    const char* const end = begin + size;
    const char* in = Find(begin, end, '\r');
    if (in == nullptr)
        return size;
    char* out = begin + (in - begin);
    while (in != end) {
        const char* next = Find(in + 1, end, '\r');
        const char* stop = next == nullptr ? end : next;
        // in points at a CR: dropped when a line feed follows.
        if (in + 1 != end && in[1] == '\n')
            ++in;
        const std::size_t length = std::size_t(stop - in);
        std::memmove(out, in, length);
        out += length;
        in = stop;
    }
    return std::size_t(out - begin);
}

std::size_t CountLines(std::string_view text) {
    std::size_t lines = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while ((p = Find(p, end, '\n')) != nullptr) {
        ++lines;
        ++p;
    }
    return lines == 0 ? 1 : lines;
}

std::size_t LineStart(std::string_view text, std::size_t skip) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    for (std::size_t i = 0; i < skip; ++i) {
        p = Find(p, end, '\n');
        if (p == nullptr)
            return text.size();
        ++p;
    }
    return std::size_t(p - begin);
}

CRecordReader::CRecordReader(std::string_view text, ImportFormat format, bool quoted,
                             std::size_t from)
    : text_(text), separator_(format == ImportFormat::Tab ? '\t' : ','),
      quoted_(quoted && format == ImportFormat::Comma), pos_(std::min(from, text.size())) {}

bool CRecordReader::Next(std::vector<CEntry::Span>& values) {
    values.clear();
    const std::size_t size = text_.size();
    if (pos_ >= size)
        return false;
    const char* const data = text_.data();
    if (quoted_) {
        while (pos_ < size && data[pos_] != '\n') {
            const std::size_t start = pos_ + 1; // past the opening quote
            const char* close = start < size ? Find(data + start, data + size, '"') : nullptr;
            if (close == nullptr) {
                values.push_back(SpanOf(std::min(start, size), size));
                unterminated_ = true;
                unterminatedAt_ = pos_;
                pos_ = size;
                break;
            }
            const std::size_t end = std::size_t(close - data);
            values.push_back(SpanOf(start, end));
            pos_ = end + 1;
            if (pos_ < size && data[pos_] == '\n')
                break;
            if (pos_ < size)
                ++pos_; // the comma, or whatever stands there
        }
    } else {
        const char* lf = Find(data + pos_, data + size, '\n');
        const std::size_t lineEnd = lf == nullptr ? size : std::size_t(lf - data);
        while (pos_ < lineEnd) {
            const char* sep = Find(data + pos_, data + lineEnd, separator_);
            if (sep == nullptr) {
                values.push_back(SpanOf(pos_, lineEnd));
                pos_ = lineEnd;
                break;
            }
            values.push_back(SpanOf(pos_, std::size_t(sep - data)));
            pos_ = std::size_t(sep - data) + 1;
        }
    }
    if (pos_ < size && data[pos_] == '\n')
        ++pos_;
    return true;
}

std::vector<std::string> RecordAtLine(std::string_view text, ImportFormat format,
                                      std::size_t line) {
    std::vector<std::string> record;
    if (format == ImportFormat::None)
        return record;
    const std::size_t start = LineStart(text, line);
    const bool quoted = start < text.size() && text[start] == '"';
    CRecordReader reader(text, format, quoted, start);
    std::vector<CEntry::Span> values;
    if (reader.Next(values)) {
        for (const CEntry::Span value : values)
            record.emplace_back(reader.View(value));
    }
    return record;
}

} // namespace exchange
