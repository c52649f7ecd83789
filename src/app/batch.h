// The make-data run from the command line: the same stages as the window, without any window
// and without a display.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "nc/nc_program.h"
#include "settings/live_values.h"
#include "trace/tracer.h"

namespace tracemill {

// The outputs of one run, in memory.
struct RunResults {
    QImage fontImage;
    QImage outlineImage;
    TraceResult trace;
    NcResult nc;
};

// One make-data run with the given glyphs and live values: font image, trace, outline image, NC
// program, each stage reading what the window's stage reads. Returns an empty string on
// success, otherwise the message of the stage that failed. progress, when given, sees the
// whole run in thousandths.
std::string RunStages(const QString& text, const QColor& textColor, GlyphSource& glyphs,
                      const LiveValues& live, RunResults& results, const Progress& progress = {});

// The command line: returns the process exit status (0 success, 1 error, 2 usage error).
int RunBatch(int argc, char** argv);

}  // namespace tracemill
