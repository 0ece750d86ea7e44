#pragma once

#include "store/GroupStore.h"

#include <cstdint>
#include <string>
#include <vector>

// Realistic address books for the benchmarks: every field in use, notes with line
// breaks, names in mixed case, the entries spread over several groups.
struct GeneratedBook {
    CGroupStore store;
    int entries = 0;
};

// groups: how many groups to spread the entries over (at least 2; one means all in group 0).
GeneratedBook GenerateBook(int entries, int groups, std::uint32_t seed = 1);

// Full names (first name, a blank, last name) drawn as GenerateBook draws them.
std::vector<std::string> GenerateNames(int count, std::uint32_t seed = 1);

// The entry count the benchmarks use: ORV_BENCH_ENTRIES, or 100,000.
int BenchEntryCount();
