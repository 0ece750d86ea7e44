/*
 * Builds reproducible address books and name lists for the benchmarks: a std::mt19937 seeded by
 * the caller draws from fixed word tables, so one seed always yields the same data. GenerateBook
 * sizes a CGroupStore, names its groups from index 2 up, and for each entry draws a group, lets
 * MakeEntry fill every field and inserts the entry. GenerateNames uses its own generator and only
 * the name tables. A book's draws all come from one generator in a fixed order, so adding,
 * removing or reordering a draw in MakeEntry changes every later entry for the same seed.
 */
#include "DataGenerator.h"

#include <cstdlib>
#include <random>
#include <string>

namespace {

const char* const kFirst[] = {"Anna",   "Bernd", "Chloe",   "David", "Emil", "fatima",      "Georg",
                              "hanna",  "Ivan",  "Julia",   "Karl",  "Lena", "Mehmet",      "Nora",
                              "Olaf",   "Paula", "quentin", "Rosa",  "Sven", "Tanja",       "Ute",
                              "Viktor", "Wanda", "Xaver",   "Yara",  "Zoe",  "\xc3\x96zlem"};
// Last names join a start and an end: "Beck" with "mann" gives "Beckmann", and "van d" with "er
// Berg" gives "van der Berg". The 15 starts and 13 ends allow 195 last names.
const char* const kLastStart[] = {"Mül",   "Schm", "Wag", "Beck", "Hoff", "Kl",     "Wolf", "Neu",
                                  "Braun", "Zimm", "Krü", "Hart", "Lang", "Werner", "van d"};
const char* const kLastEnd[] = {"ler",  "idt",  "ner",     "er", "mann", "ein", "stein",
                                "berg", "hoff", "er Berg", "ow", "ski",  "sen"};
const char* const kCompany[] = {"Acme",     "Globex",      "Initech", "Umbrella", "Hooli",
                                "Vandelay", "Stark",       "Wayne",   "Tyrell",   "Cyberdyne",
                                "Soylent",  "Massive Dyn", "Oscorp",  "Wonka",    "Gringotts"};
const char* const kCompanySuffix[] = {" GmbH", " Ltd", " Inc.", " & Co. KG", " AG", ""};
const char* const kStreet[] = {"Hauptstraße", "Bahnhofstr.",  "Elm Street", "Rue de la Paix",
                               "Kirchweg",    "Baker Street", "Am Markt",   "Lindenallee"};
const char* const kCity[] = {"Berlin", "München", "Hamburg",  "London",      "Paris",
                             "Wien",   "Zürich",  "New York", "Springfield", "Köln"};
const char* const kNoteLines[] = {"Met at the conference in spring.",
                                  "Call back about the offer",
                                  "Prefers e-mail over phone calls.",
                                  "Birthday: 12 March",
                                  "Kids: Mia and Leon",
                                  "Ask about the new project.",
                                  "Owes me a coffee.",
                                  "Weiß alles über Oldtimer."};

// Taking the table by reference makes N its length, so random() % N is always a valid index.
template <typename T, std::size_t N> const char* Pick(std::mt19937& random, T (&list)[N]) {
    return list[random() % N];
}

std::string Digits(std::mt19937& random, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += char('0' + random() % 10);
    return out;
}

// Changes only ASCII capitals. Bytes of multi-byte UTF-8 characters lie outside 'A'..'Z' and are
// kept as they are.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// Draws every field of one entry. The index goes into the e-mail address, homepage and picture
// path, so these stay distinct between entries even where names repeat.
CEntry MakeEntry(std::mt19937& random, int index) {
    CEntry entry;
    const std::string first = Pick(random, kFirst);
    const std::string last = std::string(Pick(random, kLastStart)) + Pick(random, kLastEnd);
    const std::string company = std::string(Pick(random, kCompany)) + Pick(random, kCompanySuffix);
    entry.SetFirstName(first);
    entry.SetLastName(last);
    entry.SetCompanyName(company);
    entry.SetHomePhone("+49 30 " + Digits(random, 7));
    entry.SetWorkPhone("+49 40 " + Digits(random, 6) + "-" + Digits(random, 2));
    entry.SetFaxNumber("+49 40 " + Digits(random, 6) + "-99");
    entry.SetPagerNumber(Digits(random, 6));
    entry.SetMobilePhone("+49 17" + Digits(random, 1) + " " + Digits(random, 8));
    entry.SetStreetAddress(std::string(Pick(random, kStreet)) + " " +
                           std::to_string(1 + random() % 200));
    entry.SetCity(Pick(random, kCity));
    entry.SetState(random() % 2 ? "BE" : "NRW");
    entry.SetZipCode(Digits(random, 5));
    entry.SetCountry(random() % 4 ? "Deutschland" : "United Kingdom");
    entry.SetEmailAddress(Lower(first) + "." + Lower(last) + std::to_string(index) +
                          "@example.org");
    entry.SetHomepage("https://www.example.org/~" + Lower(first) + std::to_string(index));
    entry.SetPicture("/home/user/Pictures/contacts/" + std::to_string(index) + ".jpg");
    // An odd draw gives the entry a note of one to three lines joined by CRLF. An even draw leaves
    // the note unset.
    if (random() % 2) {
        std::string note;
        const int lines = 1 + int(random() % 3);
        for (int l = 0; l < lines; ++l) {
            if (l > 0)
                note += "\r\n";
            note += Pick(random, kNoteLines);
        }
        entry.SetNote(note);
    }
    return entry;
}

} // namespace

GeneratedBook GenerateBook(int entries, int groups, std::uint32_t seed) {
    GeneratedBook book;
    std::mt19937 random(seed);
    // A store always gets at least two groups. With groups of 0 or 1 it is Reset to 2, the naming
    // loop below does nothing, and groups 0 and 1 are never named here.
    const int groupCount = groups < 2 ? 2 : groups;
    book.store.Reset(groupCount);
    for (int g = 2; g < groupCount; ++g)
        book.store.SetGroupName(g, "Group " + std::to_string(g));
    for (int i = 0; i < entries; ++i) {
        // With groups of 1 or less no draw is spent on the group, so the entries' values differ
        // from those of a two-group book with the same seed. With groups = 4, random() % 4 spreads
        // entries over groups 0 to 3.
        const int group = groups <= 1 ? 0 : int(random() % std::uint32_t(groupCount));
        CEntry entry = MakeEntry(random, i);
        entry.SetGroupName(book.store.GroupName(group));
        bool ok = false;
        book.store.Group(group).InsertEntry(1, std::move(entry), ok);
    }
    book.entries = entries;
    return book;
}

// A fresh generator with the same seed and tables gives names of the same kind. They are not the
// names of GenerateBook's entries, because MakeEntry draws many more values between names.
std::vector<std::string> GenerateNames(int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::string> names;
    names.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        std::string name = Pick(random, kFirst);
        name += ' ';
        (name += Pick(random, kLastStart)) += Pick(random, kLastEnd);
        names.push_back(std::move(name));
    }
    return names;
}

int BenchEntryCount() {
    if (const char* value = std::getenv("ORV_BENCH_ENTRIES")) {
        // atoi gives 0 for text that is not a number. Such values, like zero and negatives, fall
        // back to 100,000.
        const int count = std::atoi(value);
        if (count > 0)
            return count;
    }
    return 100000;
}
