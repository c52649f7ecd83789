// A program of a million moves on the path page: reading it back, its figures, preparing the
// drawing, and painting it at the fit, zoomed in, and with parts beyond the work area. Painting
// has to stay well within a frame for dragging and zooming to feel smooth.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>

#include "app/path_view.h"
#include "nc/job_figures.h"
#include "nc/nc_program.h"
#include "platform/numtext.h"

namespace {

using namespace tracemill;

void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "tracemill_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

// Lettering-like contours of 40 points each, in rows over a 450 × 150 area, as the generator
// writes them (all coordinates, centring off): about a million moves.
const std::string& Program() {
    static const std::string program = [] {
        std::string text;
        constexpr int kPoints = 40;
        constexpr int kContours = 1000000 / (kPoints + 4);
        for (int c = 0; c < kContours; ++c) {
            const double cx = 2 + (c % 220) * 2.03, cy = 2 + (c / 220) * 0.31;
            for (int k = 0; k <= kPoints; ++k) {
                const double a = 2 * M_PI * (k % kPoints) / kPoints;
                text += FormatFixed3(cx + 0.9 * std::cos(a)) + ' ' +
                        FormatFixed3(cy + 0.14 * std::sin(a)) + " \n";
            }
            text += '\n';
        }
        NcOptions options;
        options.changedOnly = false;
        return MakeNcProgramFromText(text, options).text;
    }();
    return program;
}

const ToolPath& Path() {
    static const ToolPath path = ReadToolPath(Program());
    return path;
}

void BM_ReadToolPath(benchmark::State& state) {
    const std::string& program = Program();
    for (auto _ : state) benchmark::DoNotOptimize(ReadToolPath(program).moves.size());
    state.counters["moves"] = static_cast<double>(Path().moves.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(program.size()));
}
BENCHMARK(BM_ReadToolPath)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the command line does with the program it made: figures and work-area check, the moves
// summed as they are read and not kept.
void BM_ReportJobWithoutMoves(benchmark::State& state) {
    const std::string& program = Program();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReportJob(program, kDefaultRapidRate, 450, 150, KeepMoves::No).figures.minutes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(program.size()));
}
BENCHMARK(BM_ReportJobWithoutMoves)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JobFigures(benchmark::State& state) {
    const ToolPath& path = Path();
    for (auto _ : state) benchmark::DoNotOptimize(ComputeJobFigures(path, kDefaultRapidRate).minutes);
}
BENCHMARK(BM_JobFigures)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PathViewSetPath(benchmark::State& state) {
    EnsureApp();
    const ToolPath& path = Path();  // made before the clock runs
    ToolPathView view;
    view.resize(450, 150);
    for (auto _ : state) view.SetPath(path, 450, 150, {});
}
BENCHMARK(BM_PathViewSetPath)->Unit(benchmark::kMillisecond)->Iterations(3);

// range(0): view width; range(1): zoom factor about a point in the lettering; range(2): work area width
// (450 holds everything, 225 puts half the lettering outside).
void BM_PathViewPaint(benchmark::State& state) {
    EnsureApp();
    const int width = static_cast<int>(state.range(0));
    const int height = width / 3;
    ToolPathView view;
    view.resize(width, height);
    view.SetPath(Path(), static_cast<double>(state.range(2)), 150, {});
    if (state.range(1) > 1) {
        // Into the lettering, not the empty middle of the work area.
        QWheelEvent wheel(
            view.ToView(QPointF(100, 10)), QPointF(), QPoint(),
            QPoint(0, static_cast<int>(120 * std::log(double(state.range(1))) / std::log(1.25))),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.render(&painter);
    }
    const ToolPathView::PaintCounts& counts = view.LastPaintCounts();
    state.counters["cut_lines"] = static_cast<double>(counts.cutSegments);
    state.counters["rapid_lines"] = static_cast<double>(counts.rapidSegments);
    state.counters["red_lines"] = static_cast<double>(counts.outsideSegments);
    state.counters["moves"] = static_cast<double>(Path().moves.size());
}
BENCHMARK(BM_PathViewPaint)
    ->ArgNames({"width", "zoom", "workX"})
    ->Args({450, 1, 450})
    ->Args({1350, 1, 450})
    ->Args({450, 50, 450})
    ->Args({450, 1, 225})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
