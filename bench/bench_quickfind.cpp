// The quick search over one group of a million names (ORV_BENCH_ENTRIES sets another
// size). A keystroke must answer within a millisecond whether it finds the beginning
// of a line, a later word, or nothing; its time is reported, and its ratio to one
// plain pass over the list, which is what a keystroke cost when it looked at every
// line. Folding and indexing the texts happens once per fill and is compared with the
// sort the fill does anyway.
#include "Baselines.h"
#include "DataGenerator.h"
#include "RatioReport.h"
#include "app/QuickFind.h"
#include "store/GroupStore.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

int NameCount() {
    if (const char* value = std::getenv("ORV_BENCH_ENTRIES")) {
        const int count = std::atoi(value);
        if (count > 0)
            return count;
    }
    return 1000000;
}

struct Fixture {
    std::vector<std::string> names = GenerateNames(NameCount());
    std::vector<CNameItem> items;
    CQuickFind find;

    Fixture() {
        items.reserve(names.size());
        for (const std::string& name : names)
            items.push_back({name, int(items.size())});
        SortNameItems(items, CodePage::Utf8);
        find.Build(items, CodePage::Utf8);
    }
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void SortNamesIgnoringCase(benchmark::State& state) {
    RunSortIgnoringCase(state, Data().names);
}

void FoldAndIndex(benchmark::State& state) {
    // One index rebuilt for every fill, as the name list keeps it.
    const std::vector<CNameItem>& items = Data().items;
    CQuickFind find;
    for (auto _ : state) {
        find.Build(items, CodePage::Utf8);
        benchmark::DoNotOptimize(&find);
    }
}

// Every line's beginning compared with the text, ASCII letters folded: the least a
// keystroke that looks at each line costs.
void PlainPassOverTheList(benchmark::State& state) {
    const std::vector<CNameItem>& items = Data().items;
    const std::string wanted = "zz";
    for (auto _ : state) {
        int found = -1;
        for (std::size_t row = 0; row < items.size() && found < 0; ++row) {
            const std::string& text = items[row].text;
            if (text.size() >= wanted.size() && AsciiLower(text[0]) == wanted[0] &&
                AsciiLower(text[1]) == wanted[1])
                found = int(row);
        }
        benchmark::DoNotOptimize(found);
    }
}

void Keystroke(benchmark::State& state, const QString& typed, bool expectFound) {
    const CQuickFind& find = Data().find;
    if ((find.Find(typed) >= 0) != expectFound) {
        state.SkipWithError("the typed text finds what it should not");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(find.Find(typed));
}

// No line and no word begins with it: both indexes are searched.
void KeystrokeFindingNothing(benchmark::State& state) {
    Keystroke(state, QStringLiteral("Zz"), false);
}
// A last name in a list of first names.
void KeystrokeFindingAWord(benchmark::State& state) {
    Keystroke(state, QStringLiteral("hoffst"), true);
}
// Thousands of lines begin with it; the first of them is chosen.
void KeystrokeFindingABeginning(benchmark::State& state) {
    Keystroke(state, QStringLiteral("m"), true);
}
void KeystrokeWithoutAccents(benchmark::State& state) {
    Keystroke(state, QStringLiteral("ozlem mul"), true);
}

} // namespace

BENCHMARK(SortNamesIgnoringCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(FoldAndIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainPassOverTheList)->Unit(benchmark::kMicrosecond);
BENCHMARK(KeystrokeFindingNothing)->Unit(benchmark::kMicrosecond);
BENCHMARK(KeystrokeFindingAWord)->Unit(benchmark::kMicrosecond);
BENCHMARK(KeystrokeFindingABeginning)->Unit(benchmark::kMicrosecond);
BENCHMARK(KeystrokeWithoutAccents)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"FoldAndIndex", "SortNamesIgnoringCase", 1.5},
                          {"KeystrokeFindingNothing", "PlainPassOverTheList", 0.1},
                          {"KeystrokeFindingAWord", "PlainPassOverTheList", 0.1},
                          {"KeystrokeFindingABeginning", "PlainPassOverTheList", 0.1},
                          {"KeystrokeWithoutAccents", "PlainPassOverTheList", 0.1}});
}
