/*
 * Keeps a contact's 23 texts in one shared, immutable block and gives the entry a fresh block on
 * every change. Set, SetPacked, Clear, Pack and Unpack each take views of all current texts,
 * replace some of them, and hand the array to Rebuild, which copies everything into a new block.
 * Pack joins groups of visible fields into the five packed texts with 0x05 between parts, and
 * Unpack splits them back. Moved-from and new entries point at a static NUL, so every span still
 * reads as an empty text.
 */
#include "store/Entry.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// Every entry starts out pointing here: a NUL no one owns, so an empty entry
// allocates nothing and copies without touching a reference count.
constexpr char kEmptyText[1] = {};

CEntry::Block EmptyBlock() {
    // The aliasing constructor on an empty shared_ptr gives a non-null pointer with no control
    // block, so copies do no reference counting and nothing is ever freed.
    return CEntry::Block(CEntry::Block(), kEmptyText);
}

std::string Join(std::initializer_list<std::string_view> parts) {
    // One separator between each pair of parts: "a", "" and "bc" give 2 + 3 = 5 bytes,
    // "a\x05\x05bc".
    std::size_t size = parts.size() - 1;
    for (const std::string_view part : parts)
        size += part.size();
    std::string out;
    out.reserve(size);
    bool first = true;
    for (const std::string_view part : parts) {
        if (!first)
            out += CEntry::kPartSeparator;
        out += part;
        first = false;
    }
    return out;
}

// First part up to the first separator; the second takes the rest, later
// separators included, or nothing when there is no separator.
void SplitTwo(std::string_view packed, std::string_view& first, std::string_view& second) {
    const std::size_t at = packed.find(CEntry::kPartSeparator);
    if (at == std::string_view::npos) {
        first = packed;
        second = {};
        return;
    }
    first = packed.substr(0, at);
    second = packed.substr(at + 1);
}

} // namespace

CEntry::CEntry() : block_(EmptyBlock()) {}

CEntry::CEntry(CEntry&& other) noexcept
    : block_(std::exchange(other.block_, EmptyBlock())), spans_(std::exchange(other.spans_, {})) {}

CEntry& CEntry::operator=(CEntry&& other) noexcept {
    if (this != &other) {
        block_ = std::exchange(other.block_, EmptyBlock());
        spans_ = std::exchange(other.spans_, {});
    }
    return *this;
}

CEntry::Texts CEntry::AllTexts() const {
    Texts texts;
    for (int i = 0; i < kTextCount; ++i)
        texts[std::size_t(i)] = Text(i);
    return texts;
}

void CEntry::Rebuild(const Texts& texts) {
    std::size_t total = 0;
    for (const std::string_view text : texts)
        total += text.size() + 1;
    // Past this size the 32-bit offsets would wrap; the entry stays unchanged when this throws.
    if (total > kMaxBlockSize)
        throw std::bad_alloc();
    // No zeroing is needed, since the loop writes every byte.
    std::shared_ptr<char[]> block = std::make_shared_for_overwrite<char[]>(total);
    Spans spans;
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view text = texts[i];
        // An empty view may have a null data pointer, which memcpy must not be given.
        if (!text.empty())
            std::memcpy(block.get() + at, text.data(), text.size());
        spans[i] = {at, std::uint32_t(text.size())};
        at += std::uint32_t(text.size());
        block[at++] = '\0';
    }
    // Only now may the old block go: the texts may have been slices of it.
    block_ = std::move(block);
    spans_ = spans;
}

void CEntry::Set(Field field, std::string_view value) {
    // Every edit allocates a whole new block, even for a single field.
    Texts texts = AllTexts();
    texts[std::size_t(field)] = value;
    Rebuild(texts);
}

void CEntry::SetPacked(Packed which, std::string_view value) {
    Texts texts = AllTexts();
    texts[std::size_t(kFieldCount + int(which))] = value;
    Rebuild(texts);
}

void CEntry::Adopt(Block block, const Spans& spans) {
    block_ = std::move(block);
    spans_ = spans;
}

bool CEntry::operator==(const CEntry& other) const {
    for (int i = 0; i < kTextCount; ++i) {
        if (Text(i) != other.Text(i))
            return false;
    }
    return true;
}

bool CEntry::IsPlaceholder() const {
    if (Get(Field::FirstName) != kPlaceholderName)
        return false;
    // Group Name (index 0) and the packed texts are not checked.
    for (int i = int(Field::LastName); i < kFieldCount; ++i) {
        if (!Get(Field(i)).empty())
            return false;
    }
    return true;
}

void CEntry::Clear() {
    Texts texts = AllTexts();
    // Starting at 1 keeps Group Name.
    for (int i = 1; i < kFieldCount; ++i)
        texts[std::size_t(i)] = {};
    Rebuild(texts);
}

std::string CEntry::GetFullName() const {
    const std::string_view first = Get(Field::FirstName);
    const std::string_view last = Get(Field::LastName);
    std::string name;
    name.reserve(first.size() + 1 + last.size());
    name.append(first).append(1, ' ').append(last);
    return name;
}

std::string CEntry::GetListName() const {
    const std::string_view first = Get(Field::FirstName);
    const std::string_view last = Get(Field::LastName);
    // An empty first name with last "Smith" still gives "Smith, ".
    if (last.empty())
        return std::string(first);
    std::string name;
    name.reserve(last.size() + 2 + first.size());
    name.append(last).append(", ").append(first);
    return name;
}

std::string CEntry::GetCityStateZip() const {
    const std::string city = GetCity();
    const std::string state = GetState();
    const std::string zip = GetZipCode();
    // City "Springfield", state "IL" and an empty zip give "Springfield, IL " with a trailing
    // space.
    if (!city.empty() && !state.empty())
        return city + ", " + state + ' ' + zip;
    if (!city.empty())
        return city + ' ' + zip;
    if (!state.empty())
        return state + ' ' + zip;
    return zip;
}

void CEntry::Pack() {
    using F = Field;
    // These strings must outlive Rebuild, because texts will hold views into them. Empty fields
    // still add separators: five empty phones become four 0x05 bytes.
    const std::string name = Join({Get(F::FirstName), Get(F::CompanyName)});
    const std::string phone = Join({Get(F::HomePhone), Get(F::FaxNumber), Get(F::PagerNumber),
                                    Get(F::MobilePhone), Get(F::WorkPhone)});
    const std::string state = Join({Get(F::State), Get(F::Picture)});
    const std::string zip = Join({Get(F::ZipCode), Get(F::Country)});
    const std::string email = Join({Get(F::EmailAddress), Get(F::Homepage)});
    Texts texts = AllTexts();
    const auto packed = [&texts](Packed which) -> std::string_view& {
        return texts[std::size_t(kFieldCount + int(which))];
    };
    packed(Packed::Name) = name;
    packed(Packed::Phone) = phone;
    packed(Packed::State) = state;
    packed(Packed::Zip) = zip;
    packed(Packed::Email) = email;
    Rebuild(texts);
}

void CEntry::Unpack() {
    Texts texts = AllTexts();
    const auto field = [&texts](Field f) -> std::string_view& { return texts[std::size_t(f)]; };
    // The views point into the current block, which Rebuild copies before it releases that block.
    SplitTwo(GetPacked(Packed::Name), field(Field::FirstName), field(Field::CompanyName));
    SplitTwo(GetPacked(Packed::State), field(Field::State), field(Field::Picture));
    SplitTwo(GetPacked(Packed::Zip), field(Field::ZipCode), field(Field::Country));
    SplitTwo(GetPacked(Packed::Email), field(Field::EmailAddress), field(Field::Homepage));

    // Home, Fax, Pager and Mobile end at the next separator; Work takes the rest.
    const Field phones[] = {Field::HomePhone, Field::FaxNumber, Field::PagerNumber,
                            Field::MobilePhone, Field::WorkPhone};
    std::string_view rest = GetPacked(Packed::Phone);
    bool more = true;
    for (int i = 0; i < 5; ++i) {
        std::string_view& phone = field(phones[i]);
        if (!more) {
            phone = {};
            continue;
        }
        // Only the fifth phone skips the search: "1\x052\x053\x054\x055\x056" leaves Work as
        // "5\x056". With "1\x052", Home is "1", Fax is "2", and the rest are empty.
        const std::size_t at = i < 4 ? rest.find(kPartSeparator) : std::string_view::npos;
        if (at == std::string_view::npos) {
            phone = rest;
            more = false;
        } else {
            phone = rest.substr(0, at);
            rest.remove_prefix(at + 1);
        }
    }
    Rebuild(texts);
}
