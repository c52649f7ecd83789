// Filling and reading a text page of the main window with a million coordinate lines: the
// page must take the tracer's largest outputs in one piece and count them without copying.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <string>

#include "app/memo_edit.h"
#include "app/memo_lines.h"

namespace {

// Builds the application once, on the first call, and gives the same one to later callers. The
// argument count and vector are static because QApplication keeps references to them for its whole
// life.
QApplication& App() {
    static int argc = 1;
    static char name[] = "tracemill_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Has to come before the constructor, which picks the platform plugin; a value already in
        // the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

std::string CoordinateText(int lines) {
    std::string text;
    // The longest line, such as "1996.999 149 " with its newline, takes 14 bytes, so the string
    // never regrows.
    text.reserve(static_cast<std::size_t>(lines) * 14);
    for (int i = 0; i < lines; ++i) {
        if (i % 50 == 49) {
            text += '\n';
            continue;
        }
        text += std::to_string(1000 + i % 997) + '.' + std::to_string(i % 1000) + ' ' +
                std::to_string(i % 150) + ' ' + '\n';
    }
    return text;
}

void BM_MemoSetText(benchmark::State& state) {
    App();
    const std::string text = CoordinateText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh memo for each pass, so building and destroying it is timed along with the fill.
        tracemill::MemoEdit memo;
        tracemill::MemoLines lines(&memo);
        lines.SetText(text);
        benchmark::DoNotOptimize(lines.Count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MemoSetText)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MemoCountAndText(benchmark::State& state) {
    App();
    tracemill::MemoEdit memo;
    tracemill::MemoLines lines(&memo);
    // Filled before the loop, so only the reading is timed.
    lines.SetText(CoordinateText(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(lines.Count());
        benchmark::DoNotOptimize(lines.Line(static_cast<std::size_t>(state.range(0) / 2)));
        benchmark::DoNotOptimize(lines.Text().size());
    }
}
BENCHMARK(BM_MemoCountAndText)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
