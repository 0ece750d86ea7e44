#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <strings.h>
#include <vector>

// The plain work a list refill is measured against: copying the same texts and
// sorting them without regard to case.
inline void RunSortIgnoringCase(benchmark::State& state, const std::vector<std::string>& names) {
    for (auto _ : state) {
        std::vector<std::string> texts = names;
        std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
            return ::strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(texts.data());
    }
}
