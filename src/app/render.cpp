#include "app/render.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

namespace tracemill {
namespace {

// 96 dots per inch in dots per metre, rounded: Qt gives back round(3780 * 0.0254) = 96.
constexpr int kDotsPerMeter96Dpi = 3780;

// Far wider than any image; keeps a ridiculous width from a settings file away from the
// rasteriser's fixed-point arithmetic.
constexpr int kMaxPenWidth = 4096;

}  // namespace

QColor ToQColor(Color color) {
    const auto bits = static_cast<uint32_t>(color);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

QImage NewImage(int width, int height) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image.setDotsPerMeterY(kDotsPerMeter96Dpi);
    image.fill(Qt::white);
    return image;
}

void FillImage(QImage& image, const QColor& background) { image.fill(background); }

void RenderFontImage(QImage& image, const QString& text, const QFont& font, const QColor& color,
                     const QColor& background) {
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    // A rectangle far larger than the image: the image's own edges do the cutting, the
    // rectangle only anchors the line's top-left corner.
    const QRect anchor(0, 0, 1 << 24, 1 << 24);
    painter.drawText(anchor, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

namespace {

// A glyph's outline as a path in image pixels, its origin at (x0, y0) and y turned down.
class PathBuilder final : public OutlineVisitor {
public:
    PathBuilder(QPainterPath& path, double x0, double y0) : path_(path), x0_(x0), y0_(y0) {}
    void MoveTo(double x, double y) override { path_.moveTo(Map(x, y)); }
    void LineTo(double x, double y) override { path_.lineTo(Map(x, y)); }
    void QuadTo(double cx, double cy, double x, double y) override {
        path_.quadTo(Map(cx, cy), Map(x, y));
    }
    void Close() override { path_.closeSubpath(); }

private:
    QPointF Map(double x, double y) const { return {x0_ + x, y0_ - y}; }
    QPainterPath& path_;
    const double x0_;
    const double y0_;
};

}  // namespace

void RenderFontImage(QImage& image, const GlyphLayout& layout, const QColor& color,
                     const QColor& background) {
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF area(0, 0, image.width(), image.height());
    constexpr double kPixel = 1.0 / 65536;  // the records' 16.16 units
    for (const LaidGlyph& glyph : layout.glyphs) {
        if (glyph.outline.empty()) continue;
        // A long string runs far beyond the image: a glyph whose points all lie outside it is
        // left before its path is built. The points' box holds every control point, so it
        // holds the path; a pixel of margin keeps the anti-aliased edge.
        const NativeBox box = NativeOutlineBox(glyph.outline);
        if (box.Empty()) continue;
        const double left = glyph.originX + static_cast<double>(box.xMin) * kPixel;
        const double top = static_cast<double>(layout.imageTop) - glyph.originY -
                           static_cast<double>(box.yMax) * kPixel;
        const QRectF reach(left - 1, top - 1, static_cast<double>(box.xMax - box.xMin) * kPixel + 2,
                           static_cast<double>(box.yMax - box.yMin) * kPixel + 2);
        if (!reach.intersects(area)) continue;
        // Each glyph is filled on its own: the faces of a line may wind their contours in
        // opposite senses, and overlapping glyphs must add up, not cancel.
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        PathBuilder builder(path, glyph.originX, static_cast<double>(layout.imageTop) - glyph.originY);
        VisitNativeOutline(glyph.outline, builder);
        if (path.controlPointRect().intersects(area)) painter.drawPath(path);
    }
}

void DrawPenSteps(QImage& image, const std::vector<PenStep>& steps, const QColor& color, int width) {
    QPainter painter(&image);
    // Hard-edged lines of whole pixels, as the points are whole pixels too.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int penWidth = std::clamp(width, 0, kMaxPenWidth);
    painter.setPen(
        QPen(color, penWidth <= 1 ? 0 : penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPoint pen(0, 0);
    for (const PenStep& step : steps) {
        const QPoint next(step.x, step.y);
        if (step.draw) painter.drawLine(pen, next);
        pen = next;
    }
}

std::string BmpFileBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) return {};
    return bytes.toStdString();
}

FontRequest ToFontRequest(const QFont& font) {
    FontRequest request;
    request.family = font.family().toStdString();
    request.style = font.styleName().toStdString();
    request.weight = static_cast<int>(font.weight());
    request.italic = font.italic();
    if (font.pixelSize() > 0)
        request.pixelSize = font.pixelSize();
    else
        request.pixelSize = font.pointSizeF() * 96.0 / 72.0;
    return request;
}

}  // namespace tracemill
