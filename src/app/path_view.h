// The path page's drawing: the NC program as the machine runs it, over the work area.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <vector>

#include "nc/gcode_reader.h"

class QLabel;

namespace tracemill {

// A path made ready to draw over a work area of workX × workY (origin at the lower left, y up):
// its moves in runs of one kind, and coarser copies of them for smaller scales. It needs no
// widget, so a run's worker makes it beside the program; ToolPathView::SetPath shows it.
class PathDrawing {
public:
    PathDrawing() = default;
    // Stops early, unfinished and not to be shown, once stop is set: a new run has begun.
    PathDrawing(const ToolPath& path, double workX, double workY,
                const std::atomic<bool>* stop = nullptr);

private:
    friend class ToolPathView;
    // Runs of consecutive moves of one kind as polylines in program coordinates (x, y): the
    // points of run k are points[starts[k]] up to points[starts[k + 1]] (exclusive), all
    // within boxes[k].
    struct Strips {
        std::vector<QPointF> points;
        std::vector<std::size_t> starts;
        std::vector<QRectF> boxes;
        double cell = 0.0;  // the grid size this copy was thinned to; 0 for the moves themselves
    };
    // The strips and coarser copies of them for smaller scales, finest first.
    struct Levels {
        // One empty copy until a path is set: a view shown before any path paints nothing.
        std::vector<Strips> levels = std::vector<Strips>(1);
        const Strips& For(double unitsPerPixel) const;
        void BuildCoarser(double extent, const std::atomic<bool>* stop);
    };

    Levels cut_;
    Levels rapid_;
    std::vector<QPointF> plunges_;
    bool anyOutside_ = false;  // some cutting move leaves the work area
    QRectF work_;              // in program coordinates
    QPointF start_;
    bool hasPath_ = false;
    QRectF pathBounds_;
};

class ToolPathView : public QWidget {
    Q_OBJECT
public:
    explicit ToolPathView(QWidget* parent = nullptr);

    // Prepares the drawing of a path over a work area of workX × workY (origin at the lower
    // left, y up), and fits it to the view. notes are shown in the corner: notes[0] plainly,
    // the rest as warnings.
    void SetPath(const ToolPath& path, double workX, double workY, const QStringList& notes);
    // The same for a path made ready elsewhere: only the fit and the notes are left to do.
    void SetPath(PathDrawing drawing, const QStringList& notes);
    void Clear();

    // Shows the work area and the whole path.
    void Fit();

    // Pixels per unit, and the view position of a point in program coordinates.
    double Scale() const { return scale_; }
    QPointF ToView(QPointF world) const;
    QPointF ToWorld(QPointF view) const;

    // What the last paint drew after thinning to the pixel grid, for the tests and the
    // benchmark.
    struct PaintCounts {
        std::size_t cutSegments = 0;
        std::size_t rapidSegments = 0;
        std::size_t outsideSegments = 0;
        std::size_t plungeDots = 0;
        std::size_t sweptSegments = 0;
    };
    const PaintCounts& LastPaintCounts() const { return counts_; }

    // The width the tool of the run sweeps along its cutting moves (0 for a tool without one).
    // Shown under the moves when the user turns it on in the view's context menu.
    void SetSweptWidth(double width);
    double SweptWidth() const { return sweptWidth_; }
    bool ShowsSweptWidth() const { return showSwept_; }
    void SetShowSweptWidth(bool show);

    static const QColor kCutColor;
    static const QColor kSweptColor;
    static const QColor kRapidColor;
    static const QColor kPlungeColor;
    static const QColor kOutsideColor;
    static const QColor kStartColor;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ZoomAbout(QPointF viewPoint, double factor);
    void ShowNotes(const QStringList& notes);
    void PlaceNotes();
    QRectF WorldBounds() const;

    PathDrawing drawing_;
    std::vector<QLabel*> notes_;  // the notes on the drawing, owned as children

    double scale_ = 1.0;       // pixels per unit
    double sweptWidth_ = 0.0;  // in program units
    bool showSwept_ = false;
    QPointF offset_;       // view position of program X0 Y0
    bool fitted_ = false;  // showing the fit, to be kept across resizes
    bool dragging_ = false;
    QPointF dragFrom_;
    PaintCounts counts_;
};

}  // namespace tracemill
