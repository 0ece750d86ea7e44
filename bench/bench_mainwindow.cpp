// The main window with a group of 100,000 names: starting up to a filled list, a
// group change, a sort change and quick-search keystrokes, also while the book is
// being saved in the background. List refills are compared with a plain
// case-insensitive sort of the same texts; a keystroke must answer within one frame
// (16 ms), reported as its time, and a save running beside it must not slow it. The
// part of a background save that the window waits for (the snapshot) is compared
// with the whole save.
#include "Baselines.h"
#include "DataGenerator.h"
#include "RatioReport.h"
#include "SilentPrompter.h"
#include "app/MainDlg.h"
#include "controls/CommandIds.h"
#include "settings/Profile.h"
#include "store/BackgroundSaver.h"
#include "store/DataFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    SilentPrompter prompter;
    SilentDesktop desktop;
    std::vector<std::string> names; // the first-name texts of the big group, unsorted
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<CMainDlg> window;

    Fixture() {
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        // One group of all the names, and a small second group to change to.
        GeneratedBook book = GenerateBook(BenchEntryCount(), 1, 3);
        CEntry other;
        other.SetFirstName("Other");
        bool ok = false;
        book.store.Group(1).InsertEntry(1, other, ok);
        datafile::CFileTrailer trailer;
        trailer.groupName0 = "Personal";
        trailer.groupName1 = "Business";
        const CSaveReport saved = CDataFile(dir.filePath("data.dat")).Write(book.store, trailer);
        if (!saved.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.text));
            std::exit(1);
        }
        for (const CEntry& entry : book.store.Group(0))
            names.push_back(entry.GetFullName());
        profile = std::make_unique<CProfile>();
        window = Start();
    }

    std::unique_ptr<CMainDlg> Start() {
        auto started = std::make_unique<CMainDlg>(prompter, desktop, *profile);
        started->OnInitDialog(dir.path());
        return started;
    }
};

// Made before the benchmarks run and gone before the application is.
Fixture* fixture = nullptr;
Fixture& Data() {
    return *fixture;
}

void SortTextsIgnoringCase(benchmark::State& state) {
    RunSortIgnoringCase(state, Data().names);
}

void StartUpToFilledList(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<CMainDlg> window = Data().Start();
        benchmark::DoNotOptimize(window.get());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void GroupChange(benchmark::State& state) {
    CMainDlg& window = *Data().window;
    for (auto _ : state) {
        window.OnGroupChanged(1);
        window.OnGroupChanged(0); // the timed work: the big group's list
    }
}

void GroupChangeToSmallGroup(benchmark::State& state) {
    CMainDlg& window = *Data().window;
    for (auto _ : state) {
        window.OnGroupChanged(1);
        state.PauseTiming();
        window.OnGroupChanged(0);
        state.ResumeTiming();
    }
}

void SortChange(benchmark::State& state) {
    CMainDlg& window = *Data().window;
    bool byLast = false;
    for (auto _ : state) {
        window.OnCommand(byLast ? cmd::SortByLastName : cmd::SortByFirstName);
        byLast = !byLast;
    }
}

// A keystroke takes less than a microsecond, about what pausing the benchmark's clock
// costs: keystrokes are timed in bursts, and each one's share is reported.
constexpr int kBurst = 1000;

void TypeBurst(CMainDlg& window) {
    for (int i = 0; i < kBurst; ++i)
        window.OnQuickSearchChanged(QStringLiteral("Zz"));
}

void CountKeystrokes(benchmark::State& state) {
    state.counters["per_keystroke"] = benchmark::Counter(
        kBurst, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void QuickSearchKeystroke(benchmark::State& state) {
    CMainDlg& window = *Data().window;
    window.OnCommand(cmd::SortByFirstName);
    // No name and no word begins with it: both of the list's indexes are searched.
    for (auto _ : state)
        TypeBurst(window);
    CountKeystrokes(state);
}

// Keystrokes timed only while another thread is writing the whole book.
void QuickSearchKeystrokeWhileSaving(benchmark::State& state) {
    CMainDlg& window = *Data().window;
    window.OnCommand(cmd::SortByFirstName);
    const CGroupStore& live = window.Book().Store();
    CDataFile file(Data().dir.filePath("saving.dat"));
    std::atomic<bool> writing{false};
    CBackgroundSaver saver(
        [&live, &file, &writing] {
            auto store = std::make_shared<const CGroupStore>(live);
            return CBackgroundSaver::Job([&file, &writing, store] {
                writing = true;
                CSaveReport report = file.Write(*store, datafile::CFileTrailer());
                writing = false;
                return report;
            });
        },
        {});
    saver.SetDelay(0);
    std::int64_t overlapped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (!writing) {
            if (!saver.IsSaving())
                saver.Schedule();
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
        TypeBurst(window);
        state.PauseTiming();
        overlapped += writing ? 1 : 0;
        state.ResumeTiming();
    }
    saver.Wait();
    // The share of bursts that ended before the save did.
    state.counters["overlapped"] = double(overlapped) / double(state.iterations());
    CountKeystrokes(state);
}

// What the window waits for when a change is saved: copying the book.
void SaveSnapshot(benchmark::State& state) {
    const CGroupStore& live = Data().window->Book().Store();
    for (auto _ : state) {
        auto copy = std::make_unique<CGroupStore>(live);
        benchmark::DoNotOptimize(copy.get());
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}

void FullSave(benchmark::State& state) {
    CContactBook& book = Data().window->Book();
    for (auto _ : state) {
        const CSaveReport report = book.Save();
        if (!report.ok) {
            state.SkipWithError(qPrintable(report.text));
            break;
        }
    }
}

} // namespace

BENCHMARK(SortTextsIgnoringCase)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUpToFilledList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GroupChange)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupChangeToSmallGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(SortChange)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickSearchKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(QuickSearchKeystrokeWhileSaving)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(FullSave)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    auto data = std::make_unique<Fixture>();
    fixture = data.get();
    // A group change refills twice per round (away and back); only the way back is the
    // big list, and the small group costs next to nothing.
    const int result =
        RunWithRatios(argc, argv,
                      {{"GroupChange", "SortTextsIgnoringCase", 3.0},
                       {"SortChange", "SortTextsIgnoringCase", 3.0},
                       {"QuickSearchKeystrokeWhileSaving", "QuickSearchKeystroke", 2.0},
                       {"SaveSnapshot", "FullSave", 0.25}});
    data.reset();
    return result;
}
