// The core pipeline of the make-data command, warm: the string's outlines traced into the
// coordinate text and its points, the NC program made from those points, with the settings'
// defaults (centring on, changed coordinates only, the outline image of the default work area).
// IPAGothic at 64 px, multi-point mode.
// Prints points (coordinate lines) per second; the scaling runs show the time growing with
// characters x divisions.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "nc/nc_program.h"
#include "platform/font_files.h"
#include "platform/large_buffer.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

// The allocator as the program sets it at start-up, before the benchmarks' main runs.
[[maybe_unused]] const bool kAllocatorSet = (KeepFreedMemoryForReuse(), true);

// The first `characters` characters of the long mixed Japanese/Latin string.
std::string Lettering(std::size_t characters) {
    std::ifstream in(std::string(TRACEMILL_BENCH_DATA) + "/mixed10000.txt", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t end = 0;
    for (std::size_t seen = 0; end < all.size(); ++end) {
        const bool starts = (static_cast<unsigned char>(all[end]) & 0xC0) != 0x80;
        if (starts && seen++ == characters) break;
        if (all[end] == '\n' || all[end] == '\r') break;
    }
    return all.substr(0, end);
}

std::unique_ptr<GlyphSource> Font(benchmark::State& state) {
    FontRequest request;
    request.family = "IPAGothic";
    request.pixelSize = 64;
    std::string error;
    std::unique_ptr<GlyphSource> source = OpenGlyphSource(request, true, &error);
    if (!source) state.SkipWithError(error.c_str());
    return source;
}

TraceOptions Spline(int divisions) {
    TraceOptions options;
    options.mode = CurveMode::MultiPoint;
    options.divisions = divisions;
    // The outline image of the default work area, as a make-data run draws it: only the pen
    // steps that can paint a pixel of it are kept.
    options.imageHeight = 150;
    options.imageWidth = 450;
    options.lineWidth = 1;
    options.keepPoints = true;
    return options;
}

NcOptions DefaultNc() {
    NcOptions options;
    options.center = NcCentring{};
    return options;
}

void SetPointCounters(benchmark::State& state, std::size_t points, std::size_t programLines) {
    state.counters["points"] = static_cast<double>(points);
    state.counters["program_lines"] = static_cast<double>(programLines);
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: characters, divisions.
void BM_Pipeline(benchmark::State& state) {
    const std::string text = Lettering(static_cast<std::size_t>(state.range(0)));
    std::unique_ptr<GlyphSource> source = Font(state);
    if (!source) return;
    const TraceOptions trace = Spline(static_cast<int>(state.range(1)));
    const NcOptions nc = DefaultNc();
    // One run before the clock starts: glyphs cached, memory touched.
    std::size_t points = TraceString(text, *source, trace).lineCount;
    std::size_t programLines = 0;
    for (auto _ : state) {
        TraceResult traced = TraceString(text, *source, trace);
        NcResult program =
            MakeNcProgramFromText(traced.text, nc, {}, traced.points ? &*traced.points : nullptr);
        if (traced.status != 0 || program.status != 0) {
            state.SkipWithError("the pipeline failed");
            return;
        }
        points = traced.lineCount;
        programLines = program.lineCount;
        benchmark::DoNotOptimize(program.text.data());
    }
    SetPointCounters(state, points, programLines);
}
// The target: 1,000 characters, N = 100.
BENCHMARK(BM_Pipeline)->Args({1000, 100})->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Scaling.
BENCHMARK(BM_Pipeline)
    ->ArgsProduct({{100, 1000, 10000}, {5, 20, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The two halves of the pipeline on their own, for the share each takes.
void BM_PipelineTraceOnly(benchmark::State& state) {
    const std::string text = Lettering(1000);
    std::unique_ptr<GlyphSource> source = Font(state);
    if (!source) return;
    const TraceOptions trace = Spline(100);
    std::size_t points = TraceString(text, *source, trace).lineCount;
    for (auto _ : state) {
        TraceResult traced = TraceString(text, *source, trace);
        points = traced.lineCount;
        benchmark::DoNotOptimize(traced.text.data());
    }
    SetPointCounters(state, points, 0);
}
BENCHMARK(BM_PipelineTraceOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PipelineNcOnly(benchmark::State& state) {
    std::unique_ptr<GlyphSource> source = Font(state);
    if (!source) return;
    const TraceResult traced = TraceString(Lettering(1000), *source, Spline(100));
    const NcOptions nc = state.range(0) ? DefaultNc() : NcOptions{};
    std::size_t programLines = 0;
    for (auto _ : state) {
        TextPoints points = *traced.points;
        NcResult program = MakeNcProgramFromText(traced.text, nc, {}, &points);
        programLines = program.lineCount;
        benchmark::DoNotOptimize(program.text.data());
    }
    SetPointCounters(state, traced.lineCount, programLines);
}
// 1: centred (the default), 0: not centred.
BENCHMARK(BM_PipelineNcOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tracemill
