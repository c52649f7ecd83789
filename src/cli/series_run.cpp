#include <unistd.h>

#include "cli/run.h"
#include "output/series.h"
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
    clock.Lap("font", setup.request.family + " " + FormatGeneral(setup.request.pixelSize) + " px");

    const SeriesNames names(lines);
    std::vector<NamedFile> patterns;
    for (const auto& [option, target] : OutputTargets(o)) {
        if (*target) patterns.push_back({option, **target});
    }
    MarkNameClashes(lines, names, patterns, InputFiles(o));

    SeriesReport report(stderr, ::isatty(STDERR_FILENO) == 1);
    const unsigned jobs = SeriesJobs(o.jobs, lines.size());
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
                try {
                    MakeAndWrite(one, line.text, o.textColor.value_or(kTextColor), *setup.OpenGlyphs(),
                                 controls, quiet, {}, RunNotes{&outcome.notes});
                } catch (const RunError& e) {
                    outcome.error = e.message;
                }
                return outcome;
            };
        },
        report);
    clock.Lap("lines", std::to_string(lines.size()) + " lines on " + std::to_string(jobs) +
                           " threads, " + std::to_string(failed) + " failed");
    return failed == 0 ? 0 : 1;
}

}  // namespace tracemill::cli
