// One make-data run, the same for the window and the command line: font image, trace, outline
// image, NC program.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nc/nc_program.h"
#include "ops/operation_program.h"
#include "output/raster_image.h"
#include "settings/live_values.h"
#include "trace/tracer.h"

namespace tracemill {

// What a run makes beside the texts: the images it draws (the layout and the trace take the
// images' size either way, so what is written beside them is the same whether they are drawn or
// not), and the program's job figures taken as it is written (NcResult::figures).
struct StageRequests {
    bool font = true;
    bool outline = true;
    bool programFigures = false;
};

// The outputs of one run, in memory (an image not asked for stays empty).
struct RunResults {
    RgbImage fontImage;
    RgbImage outlineImage;
    TraceResult trace;
    NcResult nc;
    OperationFigures operation;  // of the tool's operation, when one other than the outline is chosen
    // The characters the font lacks, traced as its missing-glyph shape (see GlyphLayout).
    std::vector<char32_t> missing;
};

// One make-data run with the given glyphs and live values, each stage reading what the window's
// stage reads. Returns an empty string on success, otherwise the message of the stage that
// failed. progress, when given, sees the whole run in thousandths; beforeTexts, when given, the
// coordinate text's estimated size before the texts are made.
std::string RunStages(std::string_view text, Color textColor, GlyphSource& glyphs,
                      const LiveValues& live, RunResults& results, const Progress& progress = {},
                      StageRequests requests = {},
                      const std::function<void(const TraceSize&)>& beforeTexts = {});

}  // namespace tracemill
