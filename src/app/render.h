// The window's two images: Qt images whose pixels the core draws (output/raster_image.h), so
// that the window shows and saves what the command line writes.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <string>
#include <vector>

#include "output/raster_image.h"
#include "platform/glyph_outline.h"
#include "settings/settings.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

namespace tracemill {

// 0x00BBGGRR to a Qt colour; the top byte is ignored.
QColor ToQColor(Color color);
// A Qt colour to 0x00BBGGRR.
Color FromQColor(const QColor& color);

// A picture of the core's as a Qt image of the same pixels.
QImage ToQImage(const RgbImage& image);

// A new image of the given size at 96 dots per inch, so that a font of p points is drawn
// p * 96 / 72 pixels high, the size the glyph outlines are taken at. Sizes below 1 become 1.
QImage NewImage(int width, int height);

// Fills the whole image with the background and draws the text as one line with its top-left
// corner at (0, 0): no scaling or wrapping, whatever lies beyond the edges is cut off.
void RenderFontImage(QImage& image, const QString& text, const QFont& font, const QColor& color,
                     const QColor& background);

// Fills the whole image with the background and fills every glyph's outline of the layout at
// its place, anti-aliased: the very outlines the tracer follows, at the same origins, so that the
// picture shows what is cut. A point (X, Y) of the coordinate text falls on the image's
// (X, imageTop - Y); whatever lies beyond the edges is cut off.
void RenderFontImage(QImage& image, const GlyphLayout& layout, const QColor& color,
                     const QColor& background);

// Fills the whole image with the background.
void FillImage(QImage& image, const QColor& background);

// Draws the pen steps: a step without draw moves the pen, one with draw draws a straight line
// from the pen's position and leaves the pen there. Widths below 1 draw one pixel wide.
void DrawPenSteps(QImage& image, const std::vector<PenStep>& steps, const QColor& color, int width);

// The image as a Windows bitmap file, byte for byte what the command line writes; empty when it
// cannot be encoded.
std::string BmpFileBytes(const QImage& image);

// The font in the form the glyph outlines are asked for; a size in points becomes
// points * 96 / 72 pixels.
FontRequest ToFontRequest(const QFont& font);

}  // namespace tracemill
