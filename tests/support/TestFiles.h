#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace orvtest {

std::string ReadBytes(const QString& path);
void WriteBytes(const QString& path, const std::string& bytes);

// A file under tests/data, by its name there.
QString DataPath(const QString& name);

// Where two byte strings first differ, with a few bytes of hex around it; empty when equal.
QString DescribeDifference(const std::string& actual, const std::string& expected);

// Inside a Qt Test function: the two byte strings are equal, or the test fails saying
// where they first differ.
#define COMPARE_BYTES(actual, expected)                                                            \
    QVERIFY2((actual) == (expected), qPrintable(orvtest::DescribeDifference((actual), (expected))))

// size bytes of any value, the same for the same seed.
std::string RandomBytes(std::size_t size, unsigned seed);

// Fuzzing a reader: count copies of the samples, each with a few bytes changed at
// random places: replaced by one of interesting (the bytes the format gives a meaning
// to), replaced by any byte, or, with cuts set, a byte inserted or a short run removed.
// The same for the same seed.
std::vector<std::string> MutatedCopies(const std::vector<std::string>& samples, int count,
                                       std::string_view interesting, unsigned seed,
                                       bool cuts = true);

// The classic "read-only" file: no write permission bits at all.
void MakeReadOnly(const QString& path);
void MakeWritable(const QString& path);

} // namespace orvtest
