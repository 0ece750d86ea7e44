// Exporting a group of 100,000 entries to a comma-separated file and importing that
// file into a new group, each against the raw cost of the same bytes: writing them
// (and syncing, as the export's atomic replacement does), reading them. Reading
// vCards whose shapes once made the reader read a card again for every line (labelled
// item groups, long category lists, soft line breaks), each against a card of plain
// lines of about the same size.
#include "DataGenerator.h"
#include "RatioReport.h"
#include "exchange/DelimitedExport.h"
#include "exchange/ImportSession.h"
#include "vcard/VCardReader.h"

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

// Member initializers run in declaration order, so dir exists before path asks it for a file name.
// Likewise book is made before bytes exports its group 0, which holds every entry because
// GenerateBook gets one group. The constructor then writes those bytes to the file that ReadRaw
// and ImportGroup read.
struct Fixture {
    QTemporaryDir dir;
    GeneratedBook book = GenerateBook(BenchEntryCount(), 1, 3);
    std::string bytes = exchange::ExportBytes(book.store.Group(0), exchange::Layout::Comma);
    QString path = dir.filePath("group.csv");

    Fixture() {
        QString error;
        // Every timed file case depends on this file, so the process stops when it cannot be
        // written.
        if (!exchange::WriteExportFile(path, bytes, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::exit(1);
        }
    }
};

// A function-local static, built once on the first call.
Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

// Writes the exported bytes with plain system calls, truncating the same file each round. The loop
// keeps going after partial writes until every byte is out, and it ends early if write returns 0
// or -1.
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
    // Counts the export's size per iteration, as the other file cases do. The bytes-per-second
    // figures of raw write, export, raw read and import therefore refer to the same data.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

// Without the sync: shown beside the goal, not counted against it.
void WriteRawNoSync(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(Data().dir.filePath("raw.csv"));
    for (auto _ : state)
        WriteRaw(path, false);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().bytes.size()));
}

// Exports from the group again each round rather than writing the ready bytes, and stops at the
// first failure with its error text.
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
        // Seeks to the end to learn the size, then back to the start for reading.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, 0, SEEK_SET);
        std::unique_ptr<char[]> buffer(new char[std::size_t(size)]);
        std::size_t done = 0;
        for (ssize_t got; done < std::size_t(size) &&
                          (got = ::read(fd, buffer.get() + done, std::size_t(size) - done)) > 0;)
            done += std::size_t(got);
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
        // Freeing the buffer and handing freed memory back with malloc_trim are kept out of the
        // timing, and each round then starts from a trimmed heap. ImportGroup does the same, so
        // the two are measured alike.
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
    for (auto _ : state) {
        // A new store of three groups is built each round, so every import goes into an empty
        // group 2. Groups 0 and 1 stay empty and unnamed here.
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
        session->MapAsExported(exchange::Layout::Comma);
        const exchange::CImportResult result = session->ImportInto(*store, 2);
        // Any count other than the generated one, a partial import included, ends the case with an
        // error.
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

// Each test card carries about 2 × kCardLines values. The plain card has 40,000 one-line
// properties, and the grouped card 20,000 items of two lines each. The categories card puts 40,000
// values on one line, and the soft-break card spreads one note over 40,001 lines.
constexpr int kCardLines = 20000;

std::string OneCard(const std::string& body) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nFN:Ann Lee\r\n" + body + "END:VCARD\r\n";
}

// The baseline: as many plain properties, each on a line of its own.
const std::string& PlainCard() {
    // Built once, on first use. That use comes when ReadPlainCard passes the card to ReadCard,
    // before the timed loop starts.
    static const std::string card = [] {
        std::string body;
        for (int i = 0; i < 2 * kCardLines; ++i)
            body += "X-PLAIN:value " + std::to_string(i) + "\r\n";
        return OneCard(body);
    }();
    return card;
}

const std::string& GroupedCard() {
    static const std::string card = [] {
        std::string body;
        for (int i = 0; i < kCardLines; ++i) {
            const std::string item = "item" + std::to_string(i);
            // For i = 3 this adds "item3.TEL:+1 555 3" and "item3.X-ABLabel:label 3", two lines
            // under one group prefix.
            body += item + ".TEL:+1 555 " + std::to_string(i) + "\r\n" + item +
                    ".X-ABLabel:label " + std::to_string(i) + "\r\n";
        }
        return OneCard(body);
    }();
    return card;
}

const std::string& CategoriesCard() {
    static const std::string card = [] {
        std::string body = "CATEGORIES:";
        for (int i = 0; i < 2 * kCardLines; ++i)
            body += (i == 0 ? "" : ",") + std::string("category ") + std::to_string(i);
        return OneCard(body + "\r\n");
    }();
    return card;
}

const std::string& SoftBreakCard() {
    static const std::string card = [] {
        std::string body = "NOTE;ENCODING=QUOTED-PRINTABLE:";
        for (int i = 0; i < 2 * kCardLines; ++i)
            body += "line " + std::to_string(i) + " of the note=\r\n";
        return OneCard(body + "end\r\n");
    }();
    return card;
}

// The text must read as exactly one card, and DoNotOptimize on its extras keeps the result in use.
// Bytes are counted by each card's own size, so cards of somewhat different sizes can be compared
// by throughput as well as by time.
void ReadCard(benchmark::State& state, const std::string& card) {
    for (auto _ : state) {
        const vcard::CReadResult read = vcard::ReadCards(card);
        if (read.cards.size() != 1) {
            state.SkipWithError("the card did not read");
            break;
        }
        benchmark::DoNotOptimize(read.cards.front().extras.size());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(card.size()));
}

void ReadPlainCard(benchmark::State& state) {
    ReadCard(state, PlainCard());
}
void ReadGroupedCard(benchmark::State& state) {
    ReadCard(state, GroupedCard());
}
void ReadCategoriesCard(benchmark::State& state) {
    ReadCard(state, CategoriesCard());
}
void ReadSoftBreakCard(benchmark::State& state) {
    ReadCard(state, SoftBreakCard());
}

} // namespace

BENCHMARK(ReadPlainCard)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadGroupedCard)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadCategoriesCard)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSoftBreakCard)->Unit(benchmark::kMillisecond);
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
                          {"ImportGroup", "ReadRaw", 3.0},
                          {"ReadGroupedCard", "ReadPlainCard", 3.0},
                          {"ReadCategoriesCard", "ReadPlainCard", 3.0},
                          {"ReadSoftBreakCard", "ReadPlainCard", 3.0}});
}
