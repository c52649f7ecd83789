// Tracing speed on long mixed Japanese/Latin strings in IPAGothic at 64 px, multi-point mode with
// 100 divisions: the heaviest load the coordinate text sees in ordinary use.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/font_files.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

// Gives an empty string when the file can't be opened, which TraceFile reports as missing data.
// Line breaks at the end are dropped, so "AB\r\n" is traced as "AB"; those inside the text stay.
std::string ReadData(const char* name) {
    std::ifstream in(std::string(TRACEMILL_BENCH_DATA) + "/" + name, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Reading the text and opening the font come before the state loop, so only TraceString is timed.
void TraceFile(benchmark::State& state, const char* file, CurveMode mode, int divisions) {
    const std::string text = ReadData(file);
    if (text.empty()) {
        state.SkipWithError("bench data missing");
        return;
    }
    FontRequest request;
    request.family = "IPAGothic";
    request.pixelSize = 64;
    std::string error;
    auto source = OpenGlyphSource(request, true, &error);
    if (!source) {
        state.SkipWithError(error.c_str());
        return;
    }
    TraceOptions options;
    options.mode = mode;
    options.divisions = divisions;
    options.imageHeight = 150;
    // Declared outside the loop so that the last pass's sizes are still there for the counters.
    std::size_t lines = 0, bytes = 0;
    for (auto _ : state) {
        TraceResult result = TraceString(text, *source, options);
        if (result.status != 0) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        lines = result.lineCount;
        bytes = result.text.size();
        // Keeps the compiler from dropping a result that nothing else reads in full.
        benchmark::DoNotOptimize(result.text.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    // The library multiplies by the iteration count and divides by the measured time: 1000 lines,
    // 2 iterations and 0.5 s give 4000 lines/s.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TraceMixed1000MultiPoint100(benchmark::State& state) {
    TraceFile(state, "mixed1000.txt", CurveMode::MultiPoint, 100);
}
void BM_TraceMixed10000MultiPoint100(benchmark::State& state) {
    TraceFile(state, "mixed10000.txt", CurveMode::MultiPoint, 100);
}
void BM_TraceMixed1000TwoPoint(benchmark::State& state) {
    TraceFile(state, "mixed1000.txt", CurveMode::TwoPoint, 1);
}

BENCHMARK(BM_TraceMixed1000MultiPoint100)->Unit(benchmark::kMillisecond);
// Two fixed passes, instead of repeating until the library's minimum time is filled.
BENCHMARK(BM_TraceMixed10000MultiPoint100)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TraceMixed1000TwoPoint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemill
