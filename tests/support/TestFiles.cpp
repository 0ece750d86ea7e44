/*
 * Byte-level helpers for tests: whole files read and written as std::string, names of files under
 * the data folder, a report of where two byte strings differ, permission bits changed, and seeded
 * random or mutated inputs for fuzzing a reader. Each random helper builds its own
 * QRandomGenerator from the seed, so equal seeds give equal outputs regardless of what else ran.
 */
#include "TestFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <sys/stat.h>

namespace orvtest {

// A missing or unreadable file gives an empty string, the same as an empty file.
std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return std::string(all.constData(), std::size_t(all.size()));
}

// A file that cannot be opened is left as it is, with nothing reported.
void WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes.data(), qint64(bytes.size()));
}

QString DataPath(const QString& name) {
    return QStringLiteral(ORV_TEST_DATA_DIR) + QLatin1Char('/') + name;
}

QString DescribeDifference(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return {};
    // With both ends given, std::mismatch stops at the shorter string; when one is a prefix of the
    // other, at is the shorter length, so the bracketed byte shows only in the longer string's
    // dump.
    const auto mismatch =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const std::size_t at = std::size_t(mismatch.first - actual.begin());
    const auto hex = [at](const std::string& bytes) {
        // Up to eight bytes before the difference and seven after it, clipped at each string's
        // start and end: at 20 shows bytes 12 to 27, with byte 20 in brackets.
        const std::size_t from = at < 8 ? 0 : at - 8;
        const std::size_t to = std::min(bytes.size(), at + 8);
        QString out;
        for (std::size_t i = from; i < to; ++i)
            out += QString::asprintf(i == at ? "[%02x] " : "%02x ", unsigned(uchar(bytes[i])));
        return out;
    };
    return QStringLiteral(
               "sizes %1 and %2, first difference at byte %3\n actual:   %4\n expected: %5")
        .arg(actual.size())
        .arg(expected.size())
        .arg(at)
        .arg(hex(actual), hex(expected));
}

void MakeReadOnly(const QString& path) {
    ::chmod(QFile::encodeName(path).constData(), 0444);
}

void MakeWritable(const QString& path) {
    ::chmod(QFile::encodeName(path).constData(), 0644);
}

// Each byte is drawn from 0 to 255 with equal chance.
std::string RandomBytes(std::size_t size, unsigned seed) {
    QRandomGenerator random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

std::vector<std::string> MutatedCopies(const std::vector<std::string>& samples, int count,
                                       std::string_view interesting, unsigned seed, bool cuts) {
    QRandomGenerator random(seed);
    std::vector<std::string> copies;
    copies.reserve(std::size_t(count));
    for (int round = 0; round < count; ++round) {
        // samples and interesting must not be empty, since both are indexed by a bounded draw over
        // their size.
        std::string bytes = samples[random.bounded(quint32(samples.size()))];
        // One to seven changes, as bounded excludes its upper end; a copy cut down to nothing
        // takes no further changes.
        const int changes = int(random.bounded(1, 8));
        for (int c = 0; c < changes && !bytes.empty(); ++c) {
            const std::size_t at = random.bounded(quint32(bytes.size()));
            switch (random.bounded(cuts ? 4 : 2)) {
            case 0:
                bytes[at] = interesting[random.bounded(quint32(interesting.size()))];
                break;
            case 1:
                bytes[at] = char(random.bounded(256));
                break;
            case 2:
                bytes.insert(at, 1, char(random.bounded(256)));
                break;
            default:
                // Removes 1 to 39 bytes, fewer when the end of the copy comes first.
                bytes.erase(at, random.bounded(1, 40));
                break;
            }
        }
        copies.push_back(std::move(bytes));
    }
    return copies;
}

} // namespace orvtest
