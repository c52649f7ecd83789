// The two long stages of the make-data command in three steps each: the window reads its values
// into a job (on the user-interface thread), the job does the work (on any thread, touching
// nothing of the window), and the window shows the job's results (on its thread again).
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <memory>
#include <string>
#include <string_view>

#include "app/memo_text.h"
#include "nc/nc_program.h"
#include "ops/operation_program.h"
#include "platform/progress.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

class QWidget;

namespace tracemill {

// The trace: the lettering's outlines into the coordinate text and the outline image.
struct TraceJob {
    std::string text;
    std::unique_ptr<GlyphSource> glyphs;
    LayoutOptions layoutOptions;
    // The layout the font image was drawn from in the same run, traced as it is; without one
    // the text is laid out here.
    std::shared_ptr<const GlyphLayout> layout;
    TraceOptions options;
    QSize imageSize;
    QColor background;
    QColor lineColor;
    int lineWidth = 1;
    // With the centreline operation its lines are drawn over the glyphs on both pictures.
    OperationOptions operation;

    TraceResult result;
    QImage outline;
    std::vector<PenStep> centrelines;  // on the font image
    MemoText page;

    void Run();
};

// The program: the coordinate text into the NC program.
struct NcJob {
    NcOptions options;
    OperationOptions operation;
    OperationFigures figures;
    NcResult result;
    MemoText page;

    // points: the coordinates' points as the trace kept them (MakeOperationProgram).
    void Run(std::string_view coordinates, const Progress& progress, TextPoints* points = nullptr);
};

// The work of one make-data run on a worker thread, with the progress box after delayMs: the
// trace, then the program from the traced text unless the trace failed or `nc` is null (its
// settings could not be read). False when the user stopped the run.
bool RunMakeData(QWidget* parent, int delayMs, TraceJob& trace, NcJob* nc);

}  // namespace tracemill
