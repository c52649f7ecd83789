// The drawings of a large coordinate text: 2 million points as contours of traced curves, the
// DXF to the disk and to /dev/null, the SVG beside it. Run with --benchmark_repetitions=N for
// the min and median; the load average is printed in the context.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "output/contour_files.h"

namespace {

using namespace tracemill;

// 80,000 contours of 25 points (the last repeating the first) on circles, with the fractions
// of 1/64 that traced curves give.
const std::vector<Contour>& LargeContours() {
    static const std::vector<Contour> contours = [] {
        constexpr int kContours = 80000;
        constexpr int kPoints = 24;
        std::vector<Contour> out(kContours);
        for (int c = 0; c < kContours; ++c) {
            const double cx = 20.0 + (c % 400) * 7.0;
            const double cy = 20.0 + (c / 400) * 0.75;
            for (int p = 0; p <= kPoints; ++p) {
                const double angle = 2.0 * M_PI * (p % kPoints) / kPoints;
                out[c].push_back({std::round((cx + 3.0 * std::cos(angle)) * 64) / 64,
                                  std::round((cy + 3.0 * std::sin(angle)) * 64) / 64});
            }
        }
        return out;
    }();
    return contours;
}

std::size_t PointCount(const std::vector<Contour>& contours) {
    std::size_t n = 0;
    for (const Contour& c : contours) n += c.size();
    return n;
}

void WriteDrawing(benchmark::State& state, const std::filesystem::path& target, bool dxf) {
    const std::vector<Contour>& contours = LargeContours();
    for (auto _ : state) {
        if (dxf)
            WriteDxfFile(target, contours);
        else
            WriteSvgFile(target, contours, 3000, 1000);
    }
    state.counters["points"] = static_cast<double>(PointCount(contours));
    state.counters["points_per_s"] = benchmark::Counter(
        static_cast<double>(PointCount(contours)) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3) state.counters["load_1min"] = load[0];
    if (target != "/dev/null") std::filesystem::remove(target);
}

std::filesystem::path Scratch(const char* name) { return std::filesystem::temp_directory_path() / name; }

void BM_DxfToFile(benchmark::State& state) { WriteDrawing(state, Scratch("tracemill-bench.dxf"), true); }
void BM_DxfToDevNull(benchmark::State& state) { WriteDrawing(state, "/dev/null", true); }
void BM_SvgToFile(benchmark::State& state) {
    WriteDrawing(state, Scratch("tracemill-bench.svg"), false);
}

}  // namespace

BENCHMARK(BM_DxfToFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DxfToDevNull)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SvgToFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
