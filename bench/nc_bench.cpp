// NC generation and text saving on a coordinate text of about a million lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "nc/nc_program.h"
#include "output/save_file.h"

namespace {

using namespace tracemill;

// Contours of 24 points on circles with fractional coordinates, as traced curves give them.
const std::string& LargeCoordinateText() {
    // Built on the first call and then shared; callers fetch it before their timed loops, so the
    // building is not measured.
    static const std::string text = [] {
        constexpr int kContours = 40000;
        constexpr int kPoints = 24;
        std::string out;
        // Each contour has 26 lines: 24 points, the first one again and an empty line. The longest
        // line is 13 bytes, within the 16 reserved.
        out.reserve(static_cast<std::size_t>(kContours) * (kPoints + 2) * 16);
        char buffer[64];
        for (int c = 0; c < kContours; ++c) {
            // A grid of 200 columns 7 apart and 200 rows 0.75 apart: contour 201 is centred on 27,
            // 20.75.
            const double cx = 20.0 + (c % 200) * 7.0;
            const double cy = 20.0 + (c / 200) * 0.75;
            for (int p = 0; p <= kPoints; ++p) {
                // The remainder brings p = 24 back to angle 0, so the last point repeats the first
                // exactly and the contour closes.
                const double angle = 2.0 * M_PI * (p % kPoints) / kPoints;
                // Four significant digits leave fewer decimals as x grows: 22.898 is written 22.9,
                // but 1415.898 becomes 1416.
                const int n = std::snprintf(buffer, sizeof buffer, "%.4g %.4g \n",
                                            cx + 3.0 * std::cos(angle), cy + 3.0 * std::sin(angle));
                out.append(buffer, static_cast<std::size_t>(n));
            }
            out += '\n';
        }
        return out;
    }();
    return text;
}

// Times the generation alone; the text and options are ready before the loop.
void Generate(benchmark::State& state, bool changedOnly, bool centred) {
    const std::string& text = LargeCoordinateText();
    NcOptions options;
    options.changedOnly = changedOnly;
    if (centred) options.center = NcCentring{2000, 200, 0, 0};
    std::size_t lines = 0;
    for (auto _ : state) {
        NcResult result = MakeNcProgramFromText(text, options);
        if (result.status != 0) state.SkipWithError(result.error.c_str());
        lines = result.lineCount;
        benchmark::DoNotOptimize(result.text.data());
    }
    state.counters["program_lines"] = static_cast<double>(lines);
    // The rate counts bytes of coordinate text read, not of program made.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NcChangedOnly(benchmark::State& state) { Generate(state, true, false); }
void BM_NcAllCoordinates(benchmark::State& state) { Generate(state, false, false); }
void BM_NcChangedOnlyCentred(benchmark::State& state) { Generate(state, true, true); }

void BM_SaveProgramText(benchmark::State& state) {
    const NcResult program = MakeNcProgramFromText(LargeCoordinateText(), NcOptions{});
    // The process number keeps two runs at once from writing the same file.
    const std::filesystem::path target = std::filesystem::temp_directory_path() /
                                         ("tracemill_bench_" + std::to_string(::getpid()) + ".nc");
    // From the second pass on the target already exists; it is removed only after the loop,
    // outside the timing.
    for (auto _ : state) WriteTextFile(target, program.text);
    std::filesystem::remove(target);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * program.text.size()));
}

BENCHMARK(BM_NcChangedOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NcAllCoordinates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NcChangedOnlyCentred)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProgramText)->Unit(benchmark::kMillisecond);

}  // namespace
