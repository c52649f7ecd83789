#include "app/path_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tracemill {

const QColor ToolPathView::kCutColor(0x20, 0x40, 0xC0);
const QColor ToolPathView::kRapidColor(0xE0, 0x80, 0x10);
// Light enough for the cutting path to stay readable on top of it.
const QColor ToolPathView::kSweptColor(0xB8, 0xC8, 0xF0);
const QColor ToolPathView::kPlungeColor(0x10, 0x10, 0x10);
const QColor ToolPathView::kOutsideColor(0xE0, 0x00, 0x00);
const QColor ToolPathView::kStartColor(0x10, 0x90, 0x30);

namespace {

constexpr double kFitMargin = 14.0;    // pixels around the fitted drawing
constexpr double kZoomStep = 1.25;     // per notch of the wheel
constexpr double kMostZoomOut = 0.01;  // of the fitted scale
constexpr double kMostZoomIn = 1e5;    // of the fitted scale
constexpr std::size_t kLineBatch = 8192;
constexpr int kNoteInset = 2;  // pixels between the notes and the view's sides
constexpr int kNoteTop = 4;    // and its top

const QColor kWorkFill(0xF6, 0xF6, 0xF0);
const QColor kWorkEdge(0x90, 0x90, 0x90);

// Whether two boxes share a point; unlike QRectF::intersects also for boxes without area, as a
// straight vertical or horizontal run has.
bool Overlaps(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// Which sides of the view a point lies beyond, as bits.
int OutCode(const QPointF& p, const QRectF& r) {
    return (p.x() < r.left() ? 1 : 0) | (p.x() > r.right() ? 2 : 0) | (p.y() < r.top() ? 4 : 0) |
           (p.y() > r.bottom() ? 8 : 0);
}

QPen CosmeticPen(const QColor& color, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(color, 0, style);
    pen.setCosmetic(true);
    return pen;
}

// Draws lines in batches so a million moves never need a million-line buffer.
class LineBatch {
public:
    explicit LineBatch(QPainter& painter) : painter_(painter) { lines_.reserve(kLineBatch); }
    ~LineBatch() { Flush(); }
    void Add(const QPointF& a, const QPointF& b) {
        lines_.emplace_back(a, b);
        ++count_;
        if (lines_.size() == kLineBatch) Flush();
    }
    void Flush() {
        if (!lines_.empty()) painter_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
        lines_.clear();
    }
    std::size_t Count() const { return count_; }

private:
    QPainter& painter_;
    std::vector<QLineF> lines_;
    std::size_t count_ = 0;
};

}  // namespace

namespace {

void CloseStrip(std::vector<QPointF>& points, std::vector<std::size_t>& starts,
                std::vector<QRectF>& boxes) {
    const std::size_t begin = starts.back();
    double minX = points[begin].x(), maxX = minX, minY = points[begin].y(), maxY = minY;
    for (std::size_t i = begin + 1; i < points.size(); ++i) {
        minX = std::min(minX, points[i].x());
        maxX = std::max(maxX, points[i].x());
        minY = std::min(minY, points[i].y());
        maxY = std::max(maxY, points[i].y());
    }
    boxes.emplace_back(QPointF(minX, minY), QPointF(maxX, maxY));
}

}  // namespace

void PathDrawing::Levels::BuildCoarser(double extent, const std::atomic<bool>* stop) {
    if (levels.empty() || levels[0].points.empty() || !(extent > 0)) return;
    // A copy of the strips keeping, of every run of points in one cell of the grid, the first;
    // the last point of every strip stays. Nothing moves by more than a cell.
    auto thinTo = [](const Strips& fine, double cell, Strips& out) {
        out.cell = cell;
        const double perCell = 1.0 / cell;
        out.points.reserve(fine.points.size() / 2);
        const std::size_t strips = fine.starts.empty() ? 0 : fine.starts.size() - 1;
        for (std::size_t k = 0; k < strips; ++k) {
            const std::size_t begin = fine.starts[k], end = fine.starts[k + 1];
            out.starts.push_back(out.points.size());
            double cx = std::floor(fine.points[begin].x() * perCell),
                   cy = std::floor(fine.points[begin].y() * perCell);
            out.points.push_back(fine.points[begin]);
            for (std::size_t i = begin + 1; i < end; ++i) {
                const double x = std::floor(fine.points[i].x() * perCell),
                             y = std::floor(fine.points[i].y() * perCell);
                if (x == cx && y == cy && i + 1 < end) continue;
                out.points.push_back(fine.points[i]);
                cx = x;
                cy = y;
            }
            out.boxes.push_back(fine.boxes[k]);
        }
        out.starts.push_back(out.points.size());
    };

    // Cells from 1/4096 of the drawing up to 1/16 of it, each four times the last, each copy
    // thinned from the one before; a copy is kept only when it is clearly smaller than the
    // finer one kept before it. A point moves by less than two cells in all.
    Strips previous;
    const Strips* from = &levels.front();
    for (double cell = extent / 4096; cell <= extent / 16; cell *= 4) {
        if (stop && stop->load(std::memory_order_relaxed)) return;
        Strips coarse;
        thinTo(*from, cell, coarse);
        if (coarse.points.size() * 4 <= levels.back().points.size() * 3) {
            levels.push_back(std::move(coarse));
            from = &levels.back();
        } else {
            previous = std::move(coarse);
            from = &previous;
        }
    }
}

const PathDrawing::Strips& PathDrawing::Levels::For(double unitsPerPixel) const {
    // The coarsest copy whose cells stay within half a pixel.
    const Strips* chosen = &levels.front();
    for (const Strips& level : levels)
        if (level.cell <= unitsPerPixel * 0.5) chosen = &level;
    return *chosen;
}

ToolPathView::ToolPathView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(tr("ﾎｲｰﾙ: 拡大縮小  ﾄﾞﾗｯｸﾞ: 移動  ﾀﾞﾌﾞﾙｸﾘｯｸ / Home: 全体表示"));
}

void ToolPathView::Clear() {
    SetPath(ToolPath{}, drawing_.work_.width(), drawing_.work_.height(), {});
    drawing_.hasPath_ = false;
}

PathDrawing::PathDrawing(const ToolPath& path, double workX, double workY,
                         const std::atomic<bool>* stop) {
    Strips& cut = cut_.levels[0];
    Strips& rapid = rapid_.levels[0];
    work_ = QRectF(0, 0, workX, workY);
    start_ = QPointF(path.start.x, path.start.y);
    hasPath_ = true;

    // One pass over the moves puts them into strips of one kind, so painting never has to
    // look at a move again.
    cut.points.reserve(path.moves.size() + 16);
    double minX = start_.x(), maxX = start_.x(), minY = start_.y(), maxY = start_.y();
    ToolPosition from = path.start;
    Strips* open = nullptr;
    std::size_t untilLook = 0;
    for (const ToolMove& move : path.moves) {
        if (stop && untilLook-- == 0) {
            if (stop->load(std::memory_order_relaxed)) return;
            untilLook = 1 << 16;
        }
        Strips& strips = move.kind == MoveKind::Feed ? cut : rapid;
        if (open != &strips) {
            if (open) CloseStrip(open->points, open->starts, open->boxes);
            strips.starts.push_back(strips.points.size());
            strips.points.emplace_back(from.x, from.y);
            open = &strips;
        }
        strips.points.emplace_back(move.to.x, move.to.y);
        if (move.kind == MoveKind::Feed) {
            if (move.to.z < from.z) plunges_.emplace_back(from.x, from.y);
            for (const ToolPosition* p : {static_cast<const ToolPosition*>(&from), &move.to}) {
                if (p->x < 0 || p->x > workX || p->y < 0 || p->y > workY) anyOutside_ = true;
            }
        }
        minX = std::min(minX, move.to.x);
        maxX = std::max(maxX, move.to.x);
        minY = std::min(minY, move.to.y);
        maxY = std::max(maxY, move.to.y);
        from = move.to;
    }
    if (open) CloseStrip(open->points, open->starts, open->boxes);
    for (Strips* s : {&cut, &rapid}) s->starts.push_back(s->points.size());
    pathBounds_ = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
    const double extent = std::max(pathBounds_.width(), pathBounds_.height());
    cut_.BuildCoarser(extent, stop);
    rapid_.BuildCoarser(extent, stop);
}

void ToolPathView::SetPath(const ToolPath& path, double workX, double workY, const QStringList& notes) {
    SetPath(PathDrawing(path, workX, workY), notes);
}

void ToolPathView::SetPath(PathDrawing drawing, const QStringList& notes) {
    drawing_ = std::move(drawing);
    ShowNotes(notes);
    Fit();
}

QRectF ToolPathView::WorldBounds() const {
    QRectF bounds = drawing_.work_.normalized();
    if (drawing_.hasPath_) bounds = bounds.united(drawing_.pathBounds_);
    return bounds;
}

void ToolPathView::Fit() {
    fitted_ = true;
    const QRectF b = WorldBounds();
    const double bw = std::max(b.width(), 1e-9), bh = std::max(b.height(), 1e-9);
    const double w = std::max(1.0, width() - 2 * kFitMargin);
    const double h = std::max(1.0, height() - 2 * kFitMargin);
    scale_ = std::min(w / bw, h / bh);
    // Centre the bounds: view x = offset.x + s * x, view y = offset.y - s * y.
    offset_ = QPointF(width() / 2.0 - scale_ * b.center().x(), height() / 2.0 + scale_ * b.center().y());
    update();
}

QPointF ToolPathView::ToView(QPointF world) const {
    return QPointF(offset_.x() + scale_ * world.x(), offset_.y() - scale_ * world.y());
}

QPointF ToolPathView::ToWorld(QPointF view) const {
    return QPointF((view.x() - offset_.x()) / scale_, (offset_.y() - view.y()) / scale_);
}

void ToolPathView::ZoomAbout(QPointF viewPoint, double factor) {
    const QRectF b = WorldBounds();
    const double fitScale =
        std::min(std::max(1.0, width() - 2 * kFitMargin) / std::max(b.width(), 1e-9),
                 std::max(1.0, height() - 2 * kFitMargin) / std::max(b.height(), 1e-9));
    const double scale = std::clamp(scale_ * factor, fitScale * kMostZoomOut, fitScale * kMostZoomIn);
    const QPointF world = ToWorld(viewPoint);
    scale_ = scale;
    // The point under the pointer stays where it is.
    offset_ = QPointF(viewPoint.x() - scale_ * world.x(), viewPoint.y() + scale_ * world.y());
    fitted_ = false;
    update();
}

void ToolPathView::SetSweptWidth(double width) {
    const double kept = std::isfinite(width) && width > 0 ? width : 0.0;
    if (kept == sweptWidth_) return;
    sweptWidth_ = kept;
    update();
}

void ToolPathView::SetShowSweptWidth(bool show) {
    if (show == showSwept_) return;
    showSwept_ = show;
    update();
}

void ToolPathView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* swept = menu.addAction(tr("工具の幅を表示"));
    swept->setCheckable(true);
    swept->setChecked(showSwept_);
    // Only an operation's tool has a width to show; the engraving runs the tool's centre.
    swept->setEnabled(sweptWidth_ > 0);
    connect(swept, &QAction::toggled, this, &ToolPathView::SetShowSweptWidth);
    menu.exec(event->globalPos());
}

void ToolPathView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base).darker(104));
    counts_ = PaintCounts{};

    // The work area, origin at its lower left.
    const QRectF workView =
        QRectF(ToView(drawing_.work_.bottomLeft()), ToView(drawing_.work_.topRight())).normalized();
    painter.setPen(CosmeticPen(kWorkEdge));
    painter.setBrush(kWorkFill);
    painter.drawRect(workView);
    painter.setBrush(Qt::NoBrush);

    const QRectF view = QRectF(rect()).adjusted(-2, -2, 2, 2);
    const double s = scale_, ox = offset_.x(), oy = offset_.y();

    // Each strip is thinned to the pixel grid: a point in the same pixel as the last one kept
    // adds nothing; a segment wholly beyond one side of the view is not drawn; and a short
    // segment (within a pixel or so) between two pixels this pass has already drawn through
    // adds nothing visible either. A million moves at the fit then come down to about as many
    // lines as there are pixels to show them. wanted picks segments by their ends in program
    // coordinates.
    const int viewWidth = std::max(1, width()), viewHeight = std::max(1, height());
    std::vector<uint8_t> covered;
    auto coveredAt = [&](const QPointF& p) -> uint8_t* {
        const double x = std::floor(p.x()), y = std::floor(p.y());
        if (x < 0 || y < 0 || x >= viewWidth || y >= viewHeight) return nullptr;
        return &covered[static_cast<std::size_t>(y) * viewWidth + static_cast<std::size_t>(x)];
    };
    const QRectF worldView = QRectF(ToWorld(view.topLeft()), ToWorld(view.bottomRight())).normalized();
    auto drawStrips = [&](const PathDrawing::Levels& levels, LineBatch& lines, auto wanted) {
        const PathDrawing::Strips& strips = levels.For(1.0 / s);
        covered.assign(static_cast<std::size_t>(viewWidth) * viewHeight, 0);
        const QPointF* points = strips.points.data();
        for (std::size_t k = 0; k + 1 < strips.starts.size(); ++k) {
            const std::size_t begin = strips.starts[k], end = strips.starts[k + 1];
            if (end - begin < 2 || !Overlaps(strips.boxes[k], worldView)) continue;
            QPointF last(ox + s * points[begin].x(), oy - s * points[begin].y());
            QPointF lastWorld = points[begin];
            double lastPx = std::floor(last.x()), lastPy = std::floor(last.y());
            for (std::size_t i = begin + 1; i < end; ++i) {
                const QPointF& w = points[i];
                const QPointF p(ox + s * w.x(), oy - s * w.y());
                const double px = std::floor(p.x()), py = std::floor(p.y());
                // The last point of a strip is always kept, so a strip within one pixel still
                // shows as a dot.
                if (px == lastPx && py == lastPy && i + 1 < end) continue;
                if ((OutCode(last, view) & OutCode(p, view)) == 0 && wanted(lastWorld, w)) {
                    uint8_t* from = coveredAt(last);
                    uint8_t* to = coveredAt(p);
                    const bool shortSegment = std::abs(px - lastPx) <= 1 && std::abs(py - lastPy) <= 1;
                    if (!(shortSegment && from && to && *from && *to)) {
                        lines.Add(last, p);
                        if (from) *from = 1;
                        if (to) *to = 1;
                    }
                }
                last = p;
                lastWorld = w;
                lastPx = px;
                lastPy = py;
            }
        }
    };
    const auto every = [](const QPointF&, const QPointF&) { return true; };

    // Under everything else: what the tool's width takes away along the cutting moves. Thinning
    // to the pixel grid keeps the ends of each drawn stretch, so the round ends still close it.
    if (showSwept_ && sweptWidth_ > 0) {
        painter.setPen(QPen(kSweptColor, sweptWidth_ * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        LineBatch swept(painter);
        drawStrips(drawing_.cut_, swept, every);
        swept.Flush();
        counts_.sweptSegments = swept.Count();
    }
    painter.setPen(CosmeticPen(kRapidColor, Qt::DashLine));
    {
        LineBatch rapid(painter);
        drawStrips(drawing_.rapid_, rapid, every);
        rapid.Flush();
        counts_.rapidSegments = rapid.Count();
    }
    painter.setPen(CosmeticPen(kCutColor));
    {
        LineBatch cut(painter);
        drawStrips(drawing_.cut_, cut, every);
        cut.Flush();
        counts_.cutSegments = cut.Count();
    }
    // The parts beyond the work area once more in red, clipped to what lies outside it. Only
    // segments with an end outside can show there, so only those are drawn.
    if (drawing_.anyOutside_) {
        QPainterPath outsideArea;
        outsideArea.setFillRule(Qt::OddEvenFill);
        outsideArea.addRect(QRectF(rect()).adjusted(-4, -4, 4, 4));
        outsideArea.addRect(workView);
        painter.save();
        painter.setClipPath(outsideArea);
        painter.setPen(CosmeticPen(kOutsideColor));
        LineBatch outside(painter);
        const QRectF work = drawing_.work_;
        drawStrips(drawing_.cut_, outside, [&work](const QPointF& a, const QPointF& b) {
            return !(work.contains(a) && work.contains(b));
        });
        outside.Flush();
        counts_.outsideSegments = outside.Count();
        painter.restore();
    }

    // Plunges as dots, one per pixel.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPlungeColor);
    {
        double lastPx = NAN, lastPy = NAN;
        for (const QPointF& w : drawing_.plunges_) {
            const QPointF p = ToView(w);
            if (OutCode(p, view) != 0) continue;
            const double px = std::floor(p.x()), py = std::floor(p.y());
            if (px == lastPx && py == lastPy) continue;
            lastPx = px;
            lastPy = py;
            painter.drawRect(QRectF(p.x() - 1.5, p.y() - 1.5, 3, 3));
            ++counts_.plungeDots;
        }
    }

    // The start position: a ring with a cross.
    const QPointF start = ToView(drawing_.start_);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kStartColor, 1.5));
    painter.drawEllipse(start, 5, 5);
    painter.drawLine(start + QPointF(-8, 0), start + QPointF(8, 0));
    painter.drawLine(start + QPointF(0, -8), start + QPointF(0, 8));
    painter.drawText(start + QPointF(7, -7), QStringLiteral("X0 Y0"));
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void ToolPathView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceNotes();
    if (fitted_) Fit();
}

void ToolPathView::ShowNotes(const QStringList& notes) {
    qDeleteAll(notes_);
    notes_.clear();
    for (int i = 0; i < notes.size(); ++i) {
        auto* label = new QLabel(notes[i], this);
        label->setTextFormat(Qt::PlainText);
        // A note longer than the view is wide goes on in further lines: a warning is read whole.
        label->setWordWrap(true);
        label->setContentsMargins(2, 0, 2, 1);
        // Wheel and drag reach the drawing under the notes.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAutoFillBackground(true);
        QPalette colors = label->palette();
        colors.setColor(QPalette::Window, QColor(255, 255, 255, 200));
        colors.setColor(QPalette::WindowText, i == 0 ? palette().color(QPalette::Text) : kOutsideColor);
        label->setPalette(colors);
        notes_.push_back(label);
    }
    PlaceNotes();
    for (QLabel* label : notes_) label->show();
}

void ToolPathView::PlaceNotes() {
    // In the upper left corner, one below the other, each as wide as its text where the view
    // has room for that.
    const int room = std::max(1, width() - 2 * kNoteInset);
    int y = kNoteTop;
    for (QLabel* label : notes_) {
        const QMargins margins = label->contentsMargins();
        const int wanted =
            label->fontMetrics().size(0, label->text()).width() + margins.left() + margins.right();
        const int w = std::min(wanted, room);
        const int h = label->heightForWidth(w);
        label->setGeometry(kNoteInset, y, w, h > 0 ? h : label->sizeHint().height());
        y += label->height();
    }
}

void ToolPathView::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    ZoomAbout(event->position(), std::pow(kZoomStep, notches));
    event->accept();
}

void ToolPathView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void ToolPathView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    offset_ += event->position() - dragFrom_;
    dragFrom_ = event->position();
    fitted_ = false;
    update();
}

void ToolPathView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    unsetCursor();
}

void ToolPathView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Fit();
}

void ToolPathView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Home) {
        Fit();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tracemill
