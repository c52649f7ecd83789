/*
 * Takes one text through all stages in a fixed order: settings are read and checked, the text is
 * laid out, and that one layout feeds both the font picture and the trace. The text of the trace
 * then becomes the NC program, while its pen steps and the centrelines go into the pictures. Each
 * stage stores its output in the caller's RunResults as it ends, so a run that returns a message
 * still holds what the stages before it made.
 */
#include "output/run_stages.h"

#include "ops/axis_operation.h"
#include "settings/stage_inputs.h"
#include "trace/glyph_layout.h"

namespace tracemill {

std::string RunStages(std::string_view text, Color textColor, GlyphSource& glyphs,
                      const LiveValues& live, RunResults& results, const Progress& progress,
                      StageRequests requests, const std::function<void(const TraceSize&)>& beforeTexts) {
    // The window's images have the size of its drawing area, which the work area gives.
    const int width = ImageExtent(live.Integer(SettingOf(&Settings::FontWorkX)));
    const int height = ImageExtent(live.Integer(SettingOf(&Settings::FontWorkY)));

    const Color background = ReadFontBackground(live);
    std::string refusedLayout;
    const LayoutOptions layoutOptions = ReadLayoutOptions(live, height, &refusedLayout);
    // Both refusals return before results is touched, so a refused setting leaves the caller's
    // results as they were.
    if (!refusedLayout.empty()) return refusedLayout;
    TraceOptions options = ReadTraceOptions(live);
    if (std::string refused = CheckTraceOptions(options); !refused.empty()) return refused;
    // Drawn from the glyph positions the trace follows, so that the picture shows what is cut.
    const GlyphLayout layout = LayOutText(text, glyphs, layoutOptions);
    results.missing = layout.missing;
    if (requests.font) {
        results.fontImage = RgbImage(width, height);
        DrawLayout(results.fontImage.View(), layout, textColor, background);
    }

    options.imageHeight = height;
    options.imageWidth = width;
    const OutlineColors colors = ReadOutlineColors(live);
    if (requests.outline) {
        results.outlineImage = RgbImage(width, height);
        FillPixels(results.outlineImage.View(), colors.background);
    }
    const int32_t lineWidth = ReadOutlineLineWidth(live);
    options.lineWidth = lineWidth;
    options.pen = requests.outline;
    options.beforeWriting = beforeTexts;
    const OperationOptions operation = ReadOperationOptions(live);
    options.keepPoints = TakesTextPoints(operation);
    // The trace is the first part of the work, the program the rest, as in the window.
    constexpr double kTraceShare = 0.4;
    // Maps a stage's own count onto its slice of the run: the trace half done reports 200 of 1000,
    // and the program starts at 400. A total of 0 counts as finished. The callback refers to
    // progress, so it must not outlive this call.
    const auto part = [&progress](double from, double to) -> Progress {
        if (!progress) return {};
        return [&progress, from, to](uint64_t done, uint64_t total) {
            const double share =
                total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
            return progress(static_cast<uint64_t>((from + (to - from) * share) * 1000), 1000);
        };
    };
    results.trace = TraceLayout(layout, options, part(0.0, kTraceShare));
    if (results.trace.status != 0) return results.trace.error;
    if (requests.outline) {
        DrawPenLines(results.outlineImage.View(), results.trace.pen, colors.line, lineWidth);
    }
    if (requests.font || requests.outline) {
        // The lines a centreline engraving cuts are shown over the glyphs on both pictures.
        const auto lines = CentrelinesToShow(results.trace.text, operation);
        // DrawLayout puts Y at imageTop - Y, so the steps for the font picture take the layout's
        // imageTop. The outline picture takes the image height, which the trace was given too.
        if (requests.font && !lines.empty())
            DrawPenLines(results.fontImage.View(), PenStepsOf(lines, layout.imageTop), kCentrelineColor,
                         1);
        if (requests.outline && !lines.empty())
            DrawPenLines(results.outlineImage.View(), PenStepsOf(lines, height), kCentrelineColor, 1);
    }

    NcOptions nc = ReadNcOptions(live);
    nc.takeFigures = requests.programFigures;
    results.nc = MakeOperationProgram(results.trace.text, nc, operation, results.operation,
                                      part(kTraceShare, 1.0),
                                      results.trace.points ? &*results.trace.points : nullptr);
    // The program was the last user of the points here. They are released before the status check,
    // so a failed program does not keep them either.
    results.trace.points.reset();
    if (results.nc.status != 0) return results.nc.error;
    return {};
}

}  // namespace tracemill
