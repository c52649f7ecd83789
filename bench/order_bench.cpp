// The order the contours are cut in: mixed1000.txt in IPAGothic at 64 px, curves in 5 divisions
// (2,869 contours). Each run orders them from X0 Y0; the counters give the travel between
// contours (from X0 Y0 to the first, between them, back to X0 Y0) in the font's order, in the
// greedy nearest-neighbour order and in the shortest order found, and the ratios of the last
// to the first two. travel_bound is the least any order can travel: out to the contour farthest
// from X0 Y0 and back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "nc/contour_order.h"
#include "nc/nc_program.h"
#include "platform/font_files.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

struct TracedContours {
    std::vector<NcPoint> points;
    std::vector<ContourPoints> contours;
    std::string error;
};

const TracedContours& Mixed1000() {
    static const TracedContours traced = [] {
        TracedContours t;
        std::ifstream in(std::string(TRACEMILL_BENCH_DATA) + "/mixed1000.txt", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        FontRequest request;
        request.family = "IPAGothic";
        request.pixelSize = 64;
        std::unique_ptr<GlyphSource> source = OpenGlyphSource(request, true, &t.error);
        if (!source) return t;
        TraceOptions options;
        options.mode = CurveMode::MultiPoint;
        options.divisions = 5;
        options.imageHeight = 150;
        const std::string coordinates = TraceString(text, *source, options).text;
        // The contours as the program reads them: point lines, an empty line after each contour.
        std::vector<std::size_t> starts{0};
        std::size_t begin = 0;
        while (begin < coordinates.size()) {
            const std::size_t end = coordinates.find('\n', begin);
            const std::string_view line(coordinates.data() + begin, end - begin);
            if (line.empty()) {
                starts.push_back(t.points.size());
            } else if (const std::optional<NcPoint> p = ParseCoordinate(line)) {
                t.points.push_back(*p);
            }
            begin = end + 1;
        }
        for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
            if (starts[i + 1] > starts[i])
                t.contours.emplace_back(t.points.data() + starts[i], starts[i + 1] - starts[i]);
        }
        return t;
    }();
    return traced;
}

void SetTravel(benchmark::State& state, double ordered) {
    const TracedContours& t = Mixed1000();
    std::vector<ContourVisit> font;
    for (std::size_t i = 0; i < t.contours.size(); ++i) font.push_back({i, 0});
    const double fontTravel = TravelLength(t.contours, font, NcPoint{0, 0});
    const double greedyTravel =
        TravelLength(t.contours, GreedyContourOrder(t.contours, NcPoint{0, 0}), NcPoint{0, 0});
    // No order can travel less than to the contour farthest from X0 Y0 and back.
    double farthest = 0.0;
    for (const ContourPoints c : t.contours) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const NcPoint& p : c) nearest = std::min(nearest, std::hypot(p.x, p.y));
        farthest = std::max(farthest, nearest);
    }
    state.counters["travel_bound"] = 2 * farthest;
    state.counters["contours"] = static_cast<double>(t.contours.size());
    state.counters["travel_font"] = fontTravel;
    state.counters["travel_greedy"] = greedyTravel;
    state.counters["travel"] = ordered;
    state.counters["of_font"] = ordered / fontTravel;
    state.counters["of_greedy"] = ordered / greedyTravel;
}

// The two orders are timed and measured alike; only the function that orders differs.
using OrderFunction = std::vector<ContourVisit> (*)(std::span<const ContourPoints>, NcPoint);

void BM_Order(benchmark::State& state, OrderFunction orderContours) {
    const TracedContours& t = Mixed1000();
    if (t.contours.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    std::vector<ContourVisit> order;
    for (auto _ : state) {
        order = orderContours(t.contours, NcPoint{0, 0});
        benchmark::DoNotOptimize(order.data());
    }
    SetTravel(state, TravelLength(t.contours, order, NcPoint{0, 0}));
}
BENCHMARK_CAPTURE(BM_Order, Shortest, &ShortestContourOrder)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);
BENCHMARK_CAPTURE(BM_Order, Greedy, &GreedyContourOrder)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace
}  // namespace tracemill
