// The make-data run from the command line: the same stages as the window, without any window
// and without a display.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "nc/nc_program.h"
#include "settings/settings.h"
#include "trace/tracer.h"

namespace tracemill {

// The settings as the options dialog's controls would hold them, with the three NC texts that
// the dialog keeps as typed (the command line may give any text for them).
struct BatchSettings {
    Settings values;
    std::string zMoveDistance;
    std::string moveSpeed;
    std::string roundSpeed;
};

// What the options dialog shows after loading these values: an out-of-range curve kind leaves
// the txt page at its defaults, an out-of-range output kind the rest of the nc page. The window
// runs with those control values, so a run without windows must too.
BatchSettings ShownSettings(const Settings& loaded);

// The outputs of one run, in memory.
struct RunResults {
    QImage fontImage;
    QImage outlineImage;
    TraceResult trace;
    NcResult nc;
};

// One make-data run with the given font: font image, trace, outline image, NC program. Returns
// an empty string on success, otherwise the message of the stage that failed.
std::string RunStages(const QString& text, const QFont& font, const QColor& textColor,
                      GlyphSource& glyphs, const BatchSettings& settings, RunResults& results);

// The command line: returns the process exit status (0 success, 1 error, 2 usage error).
int RunBatch(int argc, char** argv);

}  // namespace tracemill
