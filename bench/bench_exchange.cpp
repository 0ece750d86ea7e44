// Exporting a group of 100,000 entries to a comma-separated file and importing that
// file into a new group, each against the raw cost of the same bytes: writing them
// (and syncing, as the export's atomic replacement does), reading them.
#include "DataGenerator.h"
#include "RatioReport.h"
#include "exchange/DelimitedExport.h"
#include "exchange/ImportSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    GeneratedBook book = GenerateBook(BenchEntryCount(), 1, 3);
    std::string bytes = exchange::ExportBytes(book.store.Group(0), exchange::Layout::Comma);
    QString path = dir.filePath("group.csv");

    Fixture() {
        QString error;
        if (!exchange::WriteExportFile(path, bytes, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::exit(1);
        }
    }
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void WriteRaw(const QByteArray& path, bool sync) {
    const std::string& bytes = Data().bytes;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    for (ssize_t put;
         done < bytes.size() && (put = ::write(fd, bytes.data() + done, bytes.size() - done)) > 0;)
        done += std::size_t(put);
    if (sync)
        ::fsync(fd);
    ::close(fd);
}

void WriteRawAndSync(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(Data().dir.filePath("raw.csv"));
    for (auto _ : state)
        WriteRaw(path, true);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

// Without the sync: shown beside the goal, not counted against it.
void WriteRawNoSync(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(Data().dir.filePath("raw.csv"));
    for (auto _ : state)
        WriteRaw(path, false);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

void ExportGroup(benchmark::State& state) {
    const QString path = Data().dir.filePath("export.csv");
    for (auto _ : state) {
        QString error;
        if (!exchange::ExportToFile(path, Data().book.store.Group(0), exchange::Layout::Comma,
                                    error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

// Open, size, a fresh buffer, read: the least an import can do.
void ReadRaw(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(Data().path);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY);
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, 0, SEEK_SET);
        std::unique_ptr<char[]> buffer(new char[std::size_t(size)]);
        std::size_t done = 0;
        for (ssize_t got; done < std::size_t(size) &&
                          (got = ::read(fd, buffer.get() + done, std::size_t(size) - done)) > 0;)
            done += std::size_t(got);
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
        state.PauseTiming();
        buffer.reset();
        ::malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

// Reading the file, mapping its sixteen columns as the export wrote them and adding
// every record to a new group.
void ImportGroup(benchmark::State& state) {
    const auto& columns = exchange::ExportColumns(exchange::Layout::Comma);
    for (auto _ : state) {
        auto store = std::make_unique<CGroupStore>();
        store->Reset(3);
        store->SetGroupName(2, "Imported");
        platform::MessageBox refusal;
        std::optional<exchange::CImportSession> session =
            exchange::CImportSession::Open(Data().path, CodePage::Utf8, refusal);
        if (!session) {
            state.SkipWithError(qPrintable(refusal.text));
            break;
        }
        for (int column = 0; column < session->ColumnCount(); ++column) {
            for (int choice = 0; choice < exchange::kNoField; ++choice) {
                if (exchange::FieldChoices()[std::size_t(choice)].field ==
                    columns[std::size_t(column)])
                    session->Choose(column, choice);
            }
        }
        const exchange::CImportResult result = session->ImportInto(*store, 2);
        if (result.imported != Data().book.entries) {
            state.SkipWithError("not every record was imported");
            break;
        }
        state.PauseTiming();
        session.reset();
        store.reset();
        ::malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

} // namespace

BENCHMARK(WriteRawAndSync)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRawNoSync)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportGroup)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    Data(); // the book and its file are made before anything is timed
    return RunWithRatios(argc, argv,
                         {{"ExportGroup", "WriteRawAndSync", 3.0},
                          {"ExportGroup", "WriteRawNoSync", 0},
                          {"ImportGroup", "ReadRaw", 3.0}});
}
