/*
 * Times one clamp call per iteration, on an input above the range.
 */
#include <benchmark/benchmark.h>
float tarnovaPlaceholder (float);
static void BM_Placeholder (benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize (tarnovaPlaceholder (2.0f)); }
BENCHMARK (BM_Placeholder);
