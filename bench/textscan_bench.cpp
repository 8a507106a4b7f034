// Header-line scanning as the text message decoder does it, per line.
#include <benchmark/benchmark.h>

#include "base/text/textscan.h"

static void BM_SplitHeaderLine(benchmark::State& state)
{
    const char* line = "Content-Type: application/x-www-form-urlencoded\r\n";
    char name[64];
    char value[256];
    for (auto _ : state) {
        CopyBeforeChar(line, ':', name, sizeof(name));
        CopyAfterChar(line, ':', value, sizeof(value));
        benchmark::DoNotOptimize(TrimWhitespace(value));
    }
}
BENCHMARK(BM_SplitHeaderLine);
