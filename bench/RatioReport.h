#pragma once

#include <initializer_list>

// A benchmark's figure that counts is its time divided by a baseline's, both measured
// in the same run on the same data, so the figure does not depend on the machine.
struct RatioGoal {
    const char* subject;  // benchmark name
    const char* baseline; // benchmark name
    double goal;          // the ratio must not exceed this; 0 for a figure shown only
};

// Runs the registered benchmarks, then prints each ratio with its goal. Returns 1 when
// ORV_BENCH_ENFORCE is set and a ratio misses its goal, 0 otherwise.
int RunWithRatios(int argc, char** argv, std::initializer_list<RatioGoal> goals);
