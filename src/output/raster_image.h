// The two pictures of a run (font image, outline image) drawn without any toolkit: FreeType's
// own rasteriser fills the glyphs, plain integer code draws the pen's lines. The window draws
// them with the same code into its own images, so both shells show and save the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

namespace tracemill {

// Pixels of 0xFFRRGGBB, rows top first: the layout of a 32-bit RGB image of the toolkit too, so
// that a window can lend its own image's memory.
struct PixelView {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // pixels from one row to the next

    uint32_t* Row(int y) const { return pixels + stride * y; }
};

// A picture of its own memory. Sizes below 1 become 1, as the window's drawing area never has
// less.
class RgbImage {
public:
    RgbImage() = default;
    RgbImage(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return pixels_.empty(); }
    PixelView View() { return {pixels_.data(), width_, height_, width_}; }
    const uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(width_) * y; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

// 0x00BBGGRR to the pixel 0xFFRRGGBB.
uint32_t PixelOf(Color color);

void FillPixels(const PixelView& image, Color color);

// Fills the whole image with the background and fills every glyph's outline of the layout at its
// place, anti-aliased, each glyph nonzero on its own (overlapping glyphs add up): the very
// outlines the tracer follows, at the same origins. A point (X, Y) of the coordinate text falls
// on the image's (X, imageTop - Y); whatever lies beyond the edges is cut off.
void DrawLayout(const PixelView& image, const GlyphLayout& layout, Color color, Color background);

// Draws the pen steps: a step without draw moves the pen, one with draw draws a straight line of
// whole pixels from the pen's position and leaves the pen there. Widths up to 1 draw one pixel
// wide, wider pens with round ends.
void DrawPenLines(const PixelView& image, const std::vector<PenStep>& steps, Color color, int width);

// The centreline operation's lines over the glyphs (0x00BBGGRR): red, apart from any lettering
// or line colour a user is likely to choose.
inline constexpr Color kCentrelineColor = 0x0000FF;

// The picture as a Windows bitmap file: 24 bits a pixel, 96 dots per inch, rows bottom first.
std::string BmpBytes(const RgbImage& image);
// The same from rows of 0xFFRRGGBB, stride pixels apart.
std::string BmpBytes(const uint32_t* pixels, int width, int height, std::ptrdiff_t stride);

}  // namespace tracemill
