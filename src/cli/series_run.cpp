#include <unistd.h>

#include "cli/run.h"
#include "output/memory_gate.h"
#include "output/series.h"
#include "settings/stage_inputs.h"
#include "platform/messages.h"
#include "platform/numtext.h"

namespace tracemill::cli {
namespace fs = std::filesystem;

int RunTextFile(const Options& o) {
    StageClock clock(o.verbose);
    const ControlValues controls = LoadControlValues(o);
    std::vector<SeriesLine> lines = SplitSeriesList(ReadWholeFile(*o.textFile, kMaxSeriesListBytes));
    if (lines.empty()) throw RunError{Message(Msg::SeriesListEmpty, fs::path(*o.textFile))};
    clock.Lap("settings", std::to_string(lines.size()) + " lines");

    const FontSetup setup = SetUpFont(o, controls);
    setup.OpenGlyphs();  // a font that is not there fails the command, not each line
    clock.Lap("font", clock.Verbose() ? setup.Shown() : std::string());

    const SeriesNames names(lines);
    std::vector<NamedFile> patterns;
    for (const auto& [option, target] : OutputTargets(o)) {
        if (*target) patterns.push_back({option, **target});
    }
    MarkNameClashes(lines, names, patterns, InputFiles(o));

    SeriesReport report(stderr, ::isatty(STDERR_FILENO) == 1);
    const unsigned jobs = SeriesJobs(o.jobs, lines.size());
    // Lines side by side only as far as memory allows: a line's texts are estimated before they
    // are made, and a line waits for room there (one alone goes on whatever it needs: the
    // tracer's own limit bounds it). The images a line draws come on top of its texts.
    const double budget = AvailableMemory(jobs);
    MemoryGate gate(budget);
    const double imageBytes =
        3.0 * ImageExtent(controls.Integer(SettingOf(&Settings::FontWorkX))) *
        ImageExtent(controls.Integer(SettingOf(&Settings::FontWorkY))) *
        (static_cast<int>(o.fontBmpOut.has_value()) + static_cast<int>(o.outlineBmpOut.has_value()));
    const std::size_t failed = RunSeries(
        lines, jobs,
        [&]() -> SeriesLineRun {
            return [&](const SeriesLine& line) -> SeriesOutcome {
                Options one = o;
                for (const auto& [option, target] : OutputTargets(one)) {
                    if (*target) **target = names.For(**target, line);
                }
                StageClock quiet(false);
                SeriesOutcome outcome;
                MemoryGate::Pass pass;
                const auto waitForRoom = [&](const TraceSize& size) {
                    pass = gate.Enter(size.bytes * kLinePeakPerTextByte + imageBytes);
                };
                try {
                    MakeAndWrite(one, line.text, o.textColor.value_or(kTextColor), *setup.OpenGlyphs(),
                                 controls, quiet, {}, RunNotes{&outcome.notes}, waitForRoom);
                } catch (const RunError& e) {
                    outcome.error = e.message;
                }
                return outcome;
            };
        },
        report);
    clock.Lap("lines", std::to_string(lines.size()) + " lines on " + std::to_string(jobs) +
                           " threads, " + std::to_string(failed) + " failed; at most " +
                           std::to_string(gate.mostInside()) + " lines at once in " +
                           std::to_string(static_cast<long long>(budget / (1 << 20))) + " MB");
    return failed == 0 ? 0 : 1;
}

}  // namespace tracemill::cli
