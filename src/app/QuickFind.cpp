/*
 * Copies every row's search-folded text, end to end, into one buffer and builds two tables of
 * places in it: one place per row start, and one per word start after a row's first word. Index
 * sorts each table by the text from that place to the end of its row, breaking ties by row, and
 * records the smallest row in each block of 64 entries. FirstRow uses two partition points to find
 * the run of places whose text begins with the folded query, then takes the smallest row over that
 * run. Build must run before any lookup. Find tries the row-start table first and falls back to
 * the word table.
 */
#include "app/QuickFind.h"

#include "store/SearchFold.h"

#include <QChar>
#include <algorithm>
#include <cstring>

namespace {

// Entries per block in blockFirstRow; a lookup can step over a whole aligned block at once.
constexpr std::size_t kBlock = 64;

// A letter, digit or mark (a vowel sign belongs to its word), at a UTF-8 sequence's
// first byte.
bool IsWordCharacter(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80)
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
               (byte >= '0' && byte <= '9');
    // A non-ASCII lead byte is decoded first; a zero result from DecodeUtf8 counts as not a word
    // character.
    char32_t cp = 0;
    return DecodeUtf8(text, i, cp) != 0 && (QChar::isLetterOrNumber(cp) || QChar::isMark(cp));
}

// Packs 8 bytes so that comparing the integers orders them as an unsigned byte-by-byte comparison
// would; for example, "ab" padded with zeros gives 0x6162000000000000.
std::uint64_t BigEndian(const unsigned char* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string_view CQuickFind::From(const Ref& ref) const {
    // The view ends where the ref's own row ends, so a prefix match can never run on into the next
    // row's text.
    return std::string_view(folded_.data() + ref.at, ends_[ref.row] - ref.at);
}

void CQuickFind::Build(const std::vector<CNameItem>& items, CodePage page) {
    folded_.clear();
    ends_.clear();
    texts_.refs.clear();
    words_.refs.clear();
    ends_.reserve(items.size());
    texts_.refs.reserve(items.size());
    for (std::size_t row = 0; row < items.size(); ++row) {
        const auto start = std::uint32_t(folded_.size());
        AppendSearchFolded(folded_, items[row].text, page);
        ends_.push_back(std::uint32_t(folded_.size()));
        texts_.refs.push_back({start, std::uint32_t(row)});
        // Words after the first: a letter or digit after anything else.
        const std::string_view text(folded_.data() + start, folded_.size() - start);
        // Starting with inWord true means a row's first word adds no place, since texts_ already
        // covers it: "taro yamada" adds only the place of "y".
        bool inWord = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Continuation bytes are skipped, so inWord carries unchanged across the rest of a
            // multi-byte character.
            if (IsContinuation(text[i]))
                continue;
            const bool word = IsWordCharacter(text, i);
            if (word && !inWord)
                words_.refs.push_back({start + std::uint32_t(i), std::uint32_t(row)});
            inWord = word;
        }
    }
    Index(texts_);
    Index(words_);
}

void CQuickFind::Index(Table& table) const {
    std::vector<Ref>& refs = table.refs;
    const auto before = [this](const Ref& a, const Ref& b) {
        const int order = From(a).compare(From(b));
        return order != 0 ? order < 0 : a.row < b.row;
    };
    // The list sorts its texts much as they fold, so the texts are mostly in order
    // already; words never are. Their first sixteen bytes, packed, settle nearly every
    // comparison of a sort without reaching into the texts.
    if (!std::is_sorted(refs.begin(), refs.end(), before)) {
        struct Keyed {
            std::uint64_t head[2];
            std::uint32_t size;
            Ref ref;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(refs.size());
        for (const Ref& ref : refs) {
            const std::string_view text = From(ref);
            // Zero padding puts a text shorter than 16 bytes ahead of longer texts it begins, such
            // as "ab" before "abc".
            unsigned char bytes[16] = {};
            std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 16));
            keyed.push_back(
                {{BigEndian(bytes), BigEndian(bytes + 8)}, std::uint32_t(text.size()), ref});
        }
        const auto tail = [this](const Keyed& key) {
            return key.size > 16 ? From(key.ref).substr(16) : std::string_view();
        };
        std::sort(keyed.begin(), keyed.end(), [&tail](const Keyed& a, const Keyed& b) {
            if (a.head[0] != b.head[0])
                return a.head[0] < b.head[0];
            if (a.head[1] != b.head[1])
                return a.head[1] < b.head[1];
            // Heads can tie while the texts differ only past byte 16, so the tails are compared
            // then; otherwise the row breaks the tie, as it does in before.
            if (a.size > 16 || b.size > 16) {
                const int order = tail(a).compare(tail(b));
                if (order != 0)
                    return order < 0;
            }
            return a.ref.row < b.ref.row;
        });
        for (std::size_t i = 0; i < refs.size(); ++i)
            refs[i] = keyed[i].ref;
    }
    // One minimum per block, starting at UINT32_MAX; 130 refs make 3 blocks, and the last block
    // holds 2 entries.
    table.blockFirstRow.assign((refs.size() + kBlock - 1) / kBlock, UINT32_MAX);
    for (std::size_t i = 0; i < refs.size(); ++i) {
        std::uint32_t& first = table.blockFirstRow[i / kBlock];
        first = std::min(first, refs[i].row);
    }
}

int CQuickFind::FirstRow(const Table& table, std::string_view folded) const {
    const std::vector<Ref>& refs = table.refs;
    // Since refs is sorted by text, places below folded come first and those beginning with folded
    // form one run right after them; an empty folded matches every place.
    const auto lo = std::partition_point(refs.begin(), refs.end(),
                                         [&](const Ref& ref) { return From(ref) < folded; });
    const auto hi = std::partition_point(
        lo, refs.end(), [&](const Ref& ref) { return From(ref).starts_with(folded); });
    std::size_t i = std::size_t(lo - refs.begin());
    const auto end = std::size_t(hi - refs.begin());
    std::uint32_t first = UINT32_MAX;
    while (i < end) {
        // A block minimum is used only for a block lying wholly inside the run; the partial blocks
        // at either end are walked one entry at a time. With a run from 10 to 200, entries 10 to
        // 63 are walked singly, blocks 64 and 128 are taken whole, then 192 to 199 singly.
        if (i % kBlock == 0 && i + kBlock <= end) {
            first = std::min(first, table.blockFirstRow[i / kBlock]);
            i += kBlock;
        } else {
            first = std::min(first, refs[i].row);
            ++i;
        }
    }
    // An empty run leaves first at UINT32_MAX, which becomes -1.
    return first == UINT32_MAX ? -1 : int(first);
}

int CQuickFind::FirstBeginning(const QString& typed) const {
    return FirstRow(texts_, SearchFoldedUtf8(typed));
}

int CQuickFind::FirstWordBeginning(const QString& typed) const {
    return FirstRow(words_, SearchFoldedUtf8(typed));
}

int CQuickFind::Find(const QString& typed) const {
    const std::string folded = SearchFoldedUtf8(typed);
    const int row = FirstRow(texts_, folded);
    // Word matches count only when no row begins with the typed text, even if a word match lies in
    // an earlier row.
    return row >= 0 ? row : FirstRow(words_, folded);
}
