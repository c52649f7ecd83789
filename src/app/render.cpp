/*
 * Converts images, colours and fonts between Qt's forms and the core's, and lets the core draw
 * directly in a Qt image's memory. Glyph layouts and pen steps go through a PixelView of the rows,
 * while plain text is drawn by QPainter. Pixels shared with the core are in Format_RGB32, with the
 * distance between rows counted in pixels instead of bytes.
 */
#include "app/render.h"

#include <QPainter>
#include <algorithm>

namespace tracemill {
namespace {

// 96 dots per inch in dots per metre, rounded: Qt gives back round(3780 * 0.0254) = 96.
constexpr int kDotsPerMeter96Dpi = 3780;

}  // namespace

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ToQColor(Color color) {
    const auto bits = static_cast<uint32_t>(color);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

QImage NewImage(int width, int height) {
    // A QImage without width or height is null and cannot be painted on, hence the minimum of 1.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image.setDotsPerMeterY(kDotsPerMeter96Dpi);
    // A new QImage's memory is uninitialised until it is filled.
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

// The image's own memory for the core to draw in: the same 0xFFRRGGBB rows.
PixelView ViewOf(QImage& image) {
    // The conversion replaces the caller's image, so the view points into the image the caller
    // keeps. bits() detaches shared pixels, which leaves other copies of the image untouched. The
    // view holds a bare pointer and is good only while that image keeps its buffer.
    if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
    return {reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
            image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(uint32_t))};
}

}  // namespace

// The reverse of ToQColor, with alpha dropped: red 255, green 128, blue 0 gives 0x000080FF.
Color FromQColor(const QColor& color) {
    const QRgb rgb = color.rgb();
    return static_cast<Color>(static_cast<uint32_t>(qRed(rgb)) |
                              static_cast<uint32_t>(qGreen(rgb)) << 8 |
                              static_cast<uint32_t>(qBlue(rgb)) << 16);
}

QImage ToQImage(const RgbImage& picture) {
    QImage image = NewImage(picture.Width(), picture.Height());
    // Copied row by row, as the two images may space their rows differently. An empty picture
    // copies nothing and leaves NewImage's white pixel or pixels.
    for (int y = 0; y < picture.Height(); ++y) {
        std::copy_n(picture.Row(y), picture.Width(), reinterpret_cast<uint32_t*>(image.scanLine(y)));
    }
    return image;
}

void RenderFontImage(QImage& image, const GlyphLayout& layout, const QColor& color,
                     const QColor& background) {
    DrawLayout(ViewOf(image), layout, FromQColor(color), FromQColor(background));
}

void DrawPenSteps(QImage& image, const std::vector<PenStep>& steps, const QColor& color, int width) {
    DrawPenLines(ViewOf(image), steps, FromQColor(color), width);
}

std::string BmpFileBytes(const QImage& image) {
    if (image.isNull()) return {};
    // Works on a separate QImage, so the caller's keeps its format.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return BmpBytes(reinterpret_cast<const uint32_t*>(rgb.constBits()), rgb.width(), rgb.height(),
                    rgb.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(uint32_t)));
}

FontRequest ToFontRequest(const QFont& font) {
    FontRequest request;
    request.family = font.family().toStdString();
    request.style = font.styleName().toStdString();
    request.weight = static_cast<int>(font.weight());
    request.italic = font.italic();
    // pixelSize() is -1 for a font sized in points. pointSizeF keeps fractions: 10.5 points become
    // 10.5 * 96 / 72 = 14 pixels.
    if (font.pixelSize() > 0)
        request.pixelSize = font.pixelSize();
    else
        request.pixelSize = font.pointSizeF() * 96.0 / 72.0;
    return request;
}

}  // namespace tracemill
