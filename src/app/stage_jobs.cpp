/*
 * Does the work of a make-data run away from the window. RunMakeData traces the lettering first,
 * then hands the traced page text to the NC job, with the kept points when its operation takes
 * them. Both jobs are captured by reference and filled in place, so they must outlive the run, and
 * the caller reads its results from them.
 */
#include "app/stage_jobs.h"

#include <QCoreApplication>
#include <QString>
#include <thread>

#include "app/background_run.h"
#include "app/render.h"
#include "ops/axis_operation.h"

namespace tracemill {

void TraceJob::Run() {
    if (!layout) layout = std::make_shared<const GlyphLayout>(LayOutText(text, *glyphs, layoutOptions));
    result = TraceLayout(*layout, options);
    outline = NewImage(imageSize.width(), imageSize.height());
    FillImage(outline, background);
    DrawPenSteps(outline, result.pen, lineColor, lineWidth);
    result.pen = {};
    if (result.status == 0) {
        // Must come before result.text is moved into the page below.
        const auto lines = CentrelinesToShow(result.text, operation);
        DrawPenSteps(outline, PenStepsOf(lines, imageSize.height()), ToQColor(kCentrelineColor), 1);
        // The same lines again, placed by the layout's top for the font image.
        centrelines = PenStepsOf(lines, layout->imageTop);
    }
    page = MemoText(std::move(result.text), result.lineCount);
}

void NcJob::Run(std::string_view coordinates, const Progress& progress, TextPoints* points) {
    result = MakeOperationProgram(coordinates, options, operation, figures, progress, points);
    if (result.status == 0) page = MemoText(std::move(result.text), result.lineCount);
}

bool RunMakeData(QWidget* parent, int delayMs, TraceJob& trace, NcJob* nc) {
    return RunInBackground(
        parent, {QCoreApplication::translate("tracemill::StageJobs", "ﾃﾞｰﾀ作成中..."), delayMs},
        [&](RunControl& control) {
            trace.options.keepPoints = nc && TakesTextPoints(nc->operation);
            // The window waits for the run: a long trace goes faster as two halves side by side.
            trace.options.threads = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
            trace.Run();
            control.Report(0.4);
            std::optional<TextPoints> points = std::move(trace.result.points);
            // A moved-from optional still holds a value; the reset makes it empty.
            trace.result.points.reset();
            if (control.StopAsked() || trace.result.status != 0 || !nc) return;
            nc->Run(trace.page.Text(), control.Part(0.4, 1.0), points ? &*points : nullptr);
        });
}

}  // namespace tracemill
