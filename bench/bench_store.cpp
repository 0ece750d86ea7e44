// Loading, saving and listing an address book of 100,000 entries, each against the
// raw cost of the same work: reading or writing the same bytes, sorting the same texts.
//
// Reading and loading both start as a program's first load does, with memory the
// process has not touched yet: the allocator gives back what it holds between runs.
#include "Baselines.h"
#include "DataGenerator.h"
#include "RatioReport.h"
#include "store/DataFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Timing a book that was never written or read measures nothing: say why and stop.
void Require(bool ok, const QString& text) {
    if (ok)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::exit(1);
}

struct Fixture {
    QTemporaryDir dir;
    GeneratedBook book = GenerateBook(BenchEntryCount(), 6);
    GeneratedBook oneGroup = GenerateBook(BenchEntryCount(), 1, 2);
    datafile::CFileTrailer trailer;
    QString path = dir.filePath("data.dat");
    std::string bytes;
    CGroupStore loaded;             // the book as the program holds it after start-up
    std::vector<std::string> names; // the name-list texts of oneGroup, unsorted

    Fixture() {
        trailer.groupName0 = "Personal";
        trailer.groupName1 = "Business";
        const CSaveReport saved = CDataFile(path).Write(book.store, trailer);
        Require(saved.ok, saved.text);
        bytes = std::string(CDataFile(path).ReadRaw()->View());
        const CLoadReport read = CDataFile(path).LoadGroups(loaded);
        Require(read.outcome == CLoadReport::Outcome::Ok, read.text);
        for (const CEntry& entry : oneGroup.store.Group(0))
            names.push_back(entry.GetFullName());
    }
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void ReadRaw(benchmark::State& state) {
    const CDataFile file(Data().path);
    for (auto _ : state) {
        // The loader's own read: open, size, a fresh buffer, read.
        std::optional<CRawFile> raw = file.ReadRaw();
        benchmark::DoNotOptimize(raw->bytes.get());
        state.PauseTiming();
        raw.reset();
        ::malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

// The same read into a buffer the process has used before, the cheapest a read can
// be; shown beside the goal, not counted against it.
void ReadRawIntoUsedBuffer(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(Data().path);
    const std::size_t size = Data().bytes.size();
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    std::memset(buffer.get(), 0, size + 1);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY);
        std::size_t have = 0;
        for (ssize_t got; (got = ::read(fd, buffer.get() + have, size + 1 - have)) > 0;)
            have += std::size_t(got);
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void LoadWholeFile(benchmark::State& state) {
    for (auto _ : state) {
        auto store = std::make_unique<CGroupStore>();
        CDataFile file(Data().path);
        datafile::CFileTrailer trailer;
        bool required = false;
        file.LoadFileTrailer(trailer, required);
        const CLoadReport report = file.LoadGroups(*store);
        benchmark::DoNotOptimize(store->Group(0).GetCount());
        // Freeing the book is not part of loading it.
        state.PauseTiming();
        store.reset();
        ::malloc_trim(0);
        state.ResumeTiming();
        if (report.outcome != CLoadReport::Outcome::Ok) {
            state.SkipWithError(qPrintable(report.text));
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

void WriteRawAndSync(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(Data().dir.filePath("raw.dat"));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::size_t done = 0;
        for (ssize_t put;
             done < Data().bytes.size() &&
             (put = ::write(fd, Data().bytes.data() + done, Data().bytes.size() - done)) > 0;)
            done += std::size_t(put);
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

void FullSave(benchmark::State& state) {
    CDataFile file(Data().dir.filePath("saved.dat"));
    for (auto _ : state) {
        const CSaveReport report = file.Write(Data().loaded, Data().trailer);
        if (!report.ok) {
            state.SkipWithError(qPrintable(report.text));
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

void SortTextsIgnoringCase(benchmark::State& state) {
    RunSortIgnoringCase(state, Data().names);
}

void NameListContents(benchmark::State& state) {
    const CGroupStore& store = Data().oneGroup.store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.NameListContents(0));
}

} // namespace

BENCHMARK(ReadRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRawIntoUsedBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRawAndSync)->Unit(benchmark::kMillisecond);
BENCHMARK(FullSave)->Unit(benchmark::kMillisecond);
BENCHMARK(SortTextsIgnoringCase)->Unit(benchmark::kMillisecond);
BENCHMARK(NameListContents)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    Data(); // the book is made before anything is timed
    return RunWithRatios(argc, argv,
                         {{"LoadWholeFile", "ReadRaw", 10.0},
                          {"LoadWholeFile", "ReadRawIntoUsedBuffer", 0},
                          {"FullSave", "WriteRawAndSync", 3.0},
                          {"NameListContents", "SortTextsIgnoringCase", 3.0}});
}
