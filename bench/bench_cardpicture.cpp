// Selecting an entry whose picture is a 12-megapixel photograph. The window must
// answer within one frame (16 ms), whatever the photo costs to decode: a selection
// with the photo is compared with one without any picture, and its time is reported.
// The decode itself, on the worker thread, is scaled down to the screen by the JPEG
// decoder; it is compared with decoding the photo at its full size.
#include "RatioReport.h"
#include "SilentPrompter.h"
#include "display/ButtonDialog.h"
#include "display/CardImage.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utime.h>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr std::size_t kNoteBytes = 200 * 1024;

// A photograph-like picture: smooth gradients with fine detail, so that the encoder
// and the decoder have real work and the quantizer many colours.
bool WritePhoto(const QString& path) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kPhotoWidth;
    info.image_height = kPhotoHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(kPhotoWidth) * 3);
    while (info.next_scanline < info.image_height) {
        const unsigned y = info.next_scanline;
        for (unsigned x = 0; x < unsigned(kPhotoWidth); ++x) {
            row[x * 3] = JSAMPLE((x * 255 / kPhotoWidth + ((x * y) >> 7)) & 0xFF);
            row[x * 3 + 1] = JSAMPLE((y * 255 / kPhotoHeight) ^ (x & 0x1F));
            row[x * 3 + 2] = JSAMPLE(((x + y) * 3) & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

struct Fixture {
    QTemporaryDir dir;
    SilentPrompter prompter;
    SilentDesktop desktop;
    QWidget main;
    std::unique_ptr<CButtonDialog> display;
    std::string photo;
    CEntry plain;
    CEntry withPhoto;
    CEntry linedNote;
    CEntry wordNote;

    Fixture() {
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        if (!WritePhoto(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        photo = QFile::encodeName(path).toStdString();
        main.resize(1024, 768);
        auto* names = new QWidget(&main);
        names->setGeometry(4, 100, 150, 600);
        auto* selector = new QWidget(&main);
        selector->setGeometry(40, 60, 900, 24);
        display = std::make_unique<CButtonDialog>(prompter, desktop, &main,
                                                  QStringList{QStringLiteral(ORV_DISPLAYER_PATH)});
        display->SetNeighbours(names, selector);
        display->SetGroupName("Personal");
        plain.SetFirstName("Ann");
        plain.SetLastName("Lee");
        plain.SetWorkPhone("555-0100");
        withPhoto = plain;
        withPhoto.SetPicture(photo);
        // 200 KB of note either way: short lines, or one word the card must cut.
        std::string lines;
        while (lines.size() < kNoteBytes)
            lines += "Met at the trade fair, prefers calls after ten.\r\n";
        linedNote = plain;
        linedNote.SetNote(lines);
        wordNote = plain;
        wordNote.SetNote(std::string(kNoteBytes, 'x'));
        main.show();
        display->show();
    }

    // What a selection costs the window: new texts and the paint that follows.
    void Select(const CEntry& entry) {
        display->SetEntry(entry);
        // A paint as the screen would get it, also where no screen shows the window: of
        // a card taller than the screen, the part that shows.
        benchmark::DoNotOptimize(display->grab(QRect(QPoint(0, 0), main.size())));
    }
};

Fixture* fixture = nullptr;
Fixture& Data() {
    return *fixture;
}

void SelectWithoutPicture(benchmark::State& state) {
    for (auto _ : state)
        Data().Select(Data().plain);
}

// Each round the photo is a file the window has not seen: its time stamp moves on.
void SelectWith12MpPhoto(benchmark::State& state) {
    long second = 1'000'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        const utimbuf times{second, ++second};
        ::utime(Data().photo.c_str(), &times);
        state.ResumeTiming();
        Data().Select(Data().withPhoto);
        if (!Data().display->IsPicturePending())
            state.SkipWithError("the photo was not decoded afresh");
    }
}

void SelectWithLinedNote(benchmark::State& state) {
    for (auto _ : state)
        Data().Select(Data().linedNote);
}

// Wrapping a word wider than the card must cost no more than the same bytes in lines.
void SelectWithOneWordNote(benchmark::State& state) {
    for (auto _ : state)
        Data().Select(Data().wordNote);
}

void DecodeFullSize12MpPhoto(benchmark::State& state) {
    for (auto _ : state) {
        const CardImage decoded = DecodeCardImage(Data().photo, {});
        if (decoded.image.width() != kPhotoWidth)
            state.SkipWithError("the photo did not decode");
    }
}

void DecodeForScreen12MpPhoto(benchmark::State& state) {
    for (auto _ : state) {
        const CardImage decoded = DecodeCardImage(Data().photo, {1920, 1080});
        if (decoded.image.isNull())
            state.SkipWithError("the photo did not decode");
    }
}

} // namespace

BENCHMARK(SelectWithoutPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectWith12MpPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectWithLinedNote)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectWithOneWordNote)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeFullSize12MpPhoto)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DecodeForScreen12MpPhoto)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    auto data = std::make_unique<Fixture>();
    fixture = data.get();
    const int result =
        RunWithRatios(argc, argv,
                      {{"SelectWith12MpPhoto", "SelectWithoutPicture", 2.0},
                       {"SelectWithOneWordNote", "SelectWithLinedNote", 3.0},
                       {"DecodeForScreen12MpPhoto", "DecodeFullSize12MpPhoto", 0.5}});
    data.reset();
    return result;
}
