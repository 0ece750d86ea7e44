// "Find next" across all groups of an address book with no hit, in each of the three
// ways of matching. The goal is set against a plain case-sensitive substring scan of
// the same fields where they live in the book, so the ratio is the price of the
// search's own work: upper-casing, joining, keeping its place. The same scan over the
// texts packed in one array is shown as well: that gap is the cost of reaching the
// entries of a linked list at all, which every walk over the book pays.
#include "DataGenerator.h"
#include "RatioReport.h"
#include "groups/Search.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Occurs nowhere in a generated book, in any case.
constexpr const char* kAbsent = "qzxv";

struct Fixture {
    GeneratedBook book = GenerateBook(BenchEntryCount(), 6);
    // The texts each way of matching looks at, one per entry.
    std::vector<std::string> names;
    std::vector<std::string> companies;
    std::vector<std::string> allFields;

    Fixture() {
        using F = CEntry::Field;
        const F order[] = {F::FirstName,    F::LastName,    F::City,        F::Note,
                           F::EmailAddress, F::HomePhone,   F::State,       F::StreetAddress,
                           F::ZipCode,      F::CompanyName, F::MobilePhone, F::Homepage,
                           F::Country,      F::WorkPhone,   F::FaxNumber,   F::PagerNumber};
        const CGroupStore& store = book.store;
        for (int g = 0; g < store.GetGroupCount(); ++g) {
            for (const CEntry& entry : store.Group(g)) {
                names.push_back(entry.GetFullName());
                companies.push_back(entry.GetCompanyName());
                std::string all(entry.Get(order[0]));
                for (std::size_t i = 1; i < std::size(order); ++i)
                    (all += ' ') += entry.Get(order[i]);
                allFields.push_back(std::move(all));
            }
        }
        // A hit would end a pass early and measure less than the whole book.
        CSearchScan scan;
        const CEntryMatcher matcher(kAbsent, store.GetCodePage());
        if (scan.FindNext(store, matcher, SearchMode::AllFields, true)) {
            std::fprintf(stderr, "the absent text occurs in the book\n");
            std::exit(2);
        }
    }
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void PlainScan(benchmark::State& state, const std::vector<std::string>& texts) {
    const std::size_t length = std::strlen(kAbsent);
    for (auto _ : state) {
        int hits = 0;
        for (const std::string& text : texts)
            hits += ::memmem(text.data(), text.size(), kAbsent, length) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(texts.size()));
}

// The same search without upper-casing, joining or keeping a place: each field the
// mode looks at is searched where it lives in the book, entry by entry.
void PlainScanInPlace(benchmark::State& state, std::initializer_list<CEntry::Field> fields) {
    const CGroupStore& store = Data().book.store;
    const std::size_t length = std::strlen(kAbsent);
    for (auto _ : state) {
        int hits = 0;
        for (int g = 0; g < store.GetGroupCount(); ++g) {
            for (const CEntry& entry : store.Group(g)) {
                for (const CEntry::Field field : fields) {
                    const std::string_view text = entry.Get(field);
                    hits += ::memmem(text.data(), text.size(), kAbsent, length) != nullptr;
                }
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().names.size()));
}

void FindNext(benchmark::State& state, SearchMode mode) {
    const CGroupStore& store = Data().book.store;
    CSearchScan scan;
    for (auto _ : state) {
        // Built on every press, as the window does.
        const CEntryMatcher matcher(kAbsent, store.GetCodePage());
        benchmark::DoNotOptimize(scan.FindNext(store, matcher, mode, true));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().names.size()));
}

void PlainScanNames(benchmark::State& state) {
    PlainScan(state, Data().names);
}
void InPlaceNames(benchmark::State& state) {
    PlainScanInPlace(state, {CEntry::Field::FirstName, CEntry::Field::LastName});
}
void InPlaceCompanies(benchmark::State& state) {
    PlainScanInPlace(state, {CEntry::Field::CompanyName});
}
void InPlaceAllFields(benchmark::State& state) {
    using F = CEntry::Field;
    PlainScanInPlace(state,
                     {F::FirstName, F::LastName, F::City, F::Note, F::EmailAddress, F::HomePhone,
                      F::State, F::StreetAddress, F::ZipCode, F::CompanyName, F::MobilePhone,
                      F::Homepage, F::Country, F::WorkPhone, F::FaxNumber, F::PagerNumber});
}
void FindNextNames(benchmark::State& state) {
    FindNext(state, SearchMode::Names);
}
void PlainScanCompanies(benchmark::State& state) {
    PlainScan(state, Data().companies);
}
void FindNextCompanies(benchmark::State& state) {
    FindNext(state, SearchMode::Company);
}
void PlainScanAllFields(benchmark::State& state) {
    PlainScan(state, Data().allFields);
}
void FindNextAllFields(benchmark::State& state) {
    FindNext(state, SearchMode::AllFields);
}

} // namespace

BENCHMARK(PlainScanNames)->Unit(benchmark::kMillisecond);
BENCHMARK(InPlaceNames)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNextNames)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainScanCompanies)->Unit(benchmark::kMillisecond);
BENCHMARK(InPlaceCompanies)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNextCompanies)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainScanAllFields)->Unit(benchmark::kMillisecond);
BENCHMARK(InPlaceAllFields)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNextAllFields)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"FindNextNames", "InPlaceNames", 3.0},
                          {"FindNextCompanies", "InPlaceCompanies", 3.0},
                          {"FindNextAllFields", "InPlaceAllFields", 3.0}});
}
