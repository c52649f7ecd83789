#include "output/raster_image.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace tracemill {

RgbImage::RgbImage(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFFFFFFFFu) {}

uint32_t PixelOf(Color color) {
    const auto bits = static_cast<uint32_t>(color);
    return 0xFF000000u | (bits & 0xFF) << 16 | (bits & 0xFF00) | (bits >> 16 & 0xFF);
}

void FillPixels(const PixelView& image, Color color) {
    const uint32_t pixel = PixelOf(color);
    for (int y = 0; y < image.height; ++y) std::fill_n(image.Row(y), image.width, pixel);
}

namespace {

// ---- font image ----------------------------------------------------------------------------

// The width of a single-stroke font's lines in the font image, in pixels.
constexpr int kStrokeFontPen = 2;

// One library per thread: a series draws on several at once, and a library is not shared.
FT_Library ThreadLibrary() {
    struct Holder {
        FT_Library library = nullptr;
        Holder() {
            if (FT_Init_FreeType(&library) != 0) library = nullptr;
        }
        ~Holder() {
            if (library) FT_Done_FreeType(library);
        }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
    };
    thread_local Holder holder;
    return holder.library;
}

// A glyph's outline in FreeType's form, 26.6 pixels with y up from the image's bottom edge.
class FtOutlineBuilder final : public OutlineVisitor {
public:
    FtOutlineBuilder(double x0, double y0) : x0_(x0), y0_(y0) {}
    void MoveTo(double x, double y) override {
        EndContour();
        Add(x, y, FT_CURVE_TAG_ON);
    }
    void LineTo(double x, double y) override { Add(x, y, FT_CURVE_TAG_ON); }
    void QuadTo(double cx, double cy, double x, double y) override {
        Add(cx, cy, FT_CURVE_TAG_CONIC);
        Add(x, y, FT_CURVE_TAG_ON);
    }
    void Close() override { EndContour(); }

    // False when FreeType's outline cannot hold this many points.
    bool Make(FT_Outline& outline) {
        EndContour();
        if (points_.size() > SHRT_MAX || contours_.size() > SHRT_MAX) return false;
        outline.n_points = static_cast<short>(points_.size());
        outline.n_contours = static_cast<short>(contours_.size());
        outline.points = points_.data();
        outline.tags = tags_.data();
        outline.contours = contours_.data();
        outline.flags = FT_OUTLINE_NONE;
        return true;
    }

private:
    void Add(double x, double y, char tag) {
        points_.push_back({static_cast<FT_Pos>(std::lround((x0_ + x) * 64)),
                           static_cast<FT_Pos>(std::lround((y0_ + y) * 64))});
        tags_.push_back(tag);
    }
    void EndContour() {
        const std::size_t begun = contours_.empty() ? 0 : static_cast<std::size_t>(contours_.back()) + 1;
        if (points_.size() <= begun) return;
        // A contour ends where it started; FreeType closes it on its own.
        if (points_.size() - begun > 1 && points_.back().x == points_[begun].x &&
            points_.back().y == points_[begun].y && tags_.back() == FT_CURVE_TAG_ON) {
            points_.pop_back();
            tags_.pop_back();
        }
        contours_.push_back(static_cast<short>(points_.size() - 1));
    }

    const double x0_;
    const double y0_;
    std::vector<FT_Vector> points_;
    std::vector<char> tags_;
    std::vector<short> contours_;
};

struct SpanTarget {
    const PixelView* image;
    uint32_t color;
};

// color over the pixel at coverage/255.
inline uint32_t Blend(uint32_t color, uint32_t pixel, unsigned coverage) {
    if (coverage >= 255) return color;
    const unsigned rest = 255 - coverage;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned c = (color >> shift) & 0xFF;
        const unsigned p = (pixel >> shift) & 0xFF;
        out |= ((c * coverage + p * rest + 127) / 255) << shift;
    }
    return out;
}

void BlendSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto& target = *static_cast<const SpanTarget*>(user);
    const PixelView& image = *target.image;
    const int row = image.height - 1 - y;
    if (row < 0 || row >= image.height) return;
    uint32_t* const pixels = image.Row(row);
    for (int i = 0; i < count; ++i) {
        const int from = std::max<int>(spans[i].x, 0);
        const int to = std::min<int>(spans[i].x + spans[i].len, image.width);
        for (int x = from; x < to; ++x) pixels[x] = Blend(target.color, pixels[x], spans[i].coverage);
    }
}

}  // namespace

void DrawLayout(const PixelView& image, const GlyphLayout& layout, Color color, Color background) {
    FillPixels(image, background);
    FT_Library library = ThreadLibrary();
    if (!library) return;
    SpanTarget target{&image, PixelOf(color)};
    constexpr double kPixel = 1.0 / 65536;  // the records' 16.16 units
    for (const LaidGlyph& glyph : layout.glyphs) {
        if (glyph.outline.empty()) continue;
        // A long string runs far beyond the image: a glyph whose points all lie outside it is
        // left before its outline is built. The points' box holds every control point, so it
        // holds the outline; a pixel of margin keeps the anti-aliased edge.
        const NativeBox box = NativeOutlineBox(glyph.outline);
        if (box.Empty()) continue;
        const double left = glyph.originX + static_cast<double>(box.xMin) * kPixel;
        const double right = glyph.originX + static_cast<double>(box.xMax) * kPixel;
        const double top = static_cast<double>(layout.imageTop) - glyph.originY -
                           static_cast<double>(box.yMax) * kPixel;
        const double bottom = static_cast<double>(layout.imageTop) - glyph.originY -
                              static_cast<double>(box.yMin) * kPixel;
        if (right < -1 || left > image.width + 1 || bottom < -1 || top > image.height + 1) continue;
        // A single-stroke font's contours have no area to fill: its strokes are drawn as lines
        // (and add nothing to the fill below).
        std::vector<PenStep> steps;
        for (const std::vector<StrokePoint>& stroke : StrokesOf(glyph.outline)) {
            for (std::size_t k = 0; k < stroke.size(); ++k) {
                const double x = glyph.originX + stroke[k].x;
                const double y = static_cast<double>(layout.imageTop) - glyph.originY - stroke[k].y;
                steps.push_back(PenStep{static_cast<int32_t>(std::lround(x)),
                                        static_cast<int32_t>(std::lround(y)), k > 0});
            }
        }
        if (!steps.empty()) DrawPenLines(image, steps, color, kStrokeFontPen);
        // Image row = imageTop - Y, and FreeType counts its rows up from the bottom edge.
        FtOutlineBuilder builder(glyph.originX,
                                 image.height - static_cast<double>(layout.imageTop) + glyph.originY);
        VisitNativeOutline(glyph.outline, builder);
        FT_Outline outline{};
        if (!builder.Make(outline)) continue;
        FT_Raster_Params params{};
        params.source = &outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = BlendSpans;
        params.user = &target;
        params.clip_box = {0, 0, image.width, image.height};
        FT_Outline_Render(library, &outline, &params);
    }
}

// ---- outline image -------------------------------------------------------------------------

namespace {

// Far wider than any image; keeps a ridiculous width from a settings file within reason.
constexpr int kMaxPenWidth = 4096;

void Span(const PixelView& image, int y, int64_t from, int64_t to, uint32_t pixel) {
    if (y < 0 || y >= image.height) return;
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, image.width - 1);
    if (from > to) return;
    std::fill(image.Row(y) + from, image.Row(y) + to + 1, pixel);
}

// One pixel wide with both ends drawn, in the arithmetic the window's pictures have always had,
// so that saved images stay as they were: the line is cut to a pixel beyond the image, walked
// along its longer axis from half a pixel before its start to half a pixel after its end in
// 26.6 fixed point, and each step takes the pixel its 16.16 position across falls in.
void ThinLine(const PixelView& image, double x1, double y1, double x2, double y2, uint32_t pixel) {
    const auto plot = [&](int64_t x, int64_t y) {
        if (x >= 0 && x < image.width && y >= 0 && y < image.height)
            image.Row(static_cast<int>(y))[x] = pixel;
    };
    if (x1 == x2 && y1 == y2) {
        plot(static_cast<int64_t>(std::floor(x1 + 0.5)), static_cast<int64_t>(std::floor(y1 + 0.5)));
        return;
    }
    // The cut, in floating point: far ends must not overflow the fixed point below.
    const double xMin = -1, xMax = image.width + 1.0, yMin = -1, yMax = image.height + 1.0;
    if (x1 < xMin) {
        if (x2 <= xMin) return;
        y1 += (y2 - y1) / (x2 - x1) * (xMin - x1);
        x1 = xMin;
    } else if (x1 > xMax) {
        if (x2 >= xMax) return;
        y1 += (y2 - y1) / (x2 - x1) * (xMax - x1);
        x1 = xMax;
    }
    if (x2 < xMin) {
        y2 += (y2 - y1) / (x2 - x1) * (xMin - x2);
        x2 = xMin;
    } else if (x2 > xMax) {
        y2 += (y2 - y1) / (x2 - x1) * (xMax - x2);
        x2 = xMax;
    }
    if (y1 < yMin) {
        if (y2 <= yMin) return;
        x1 += (x2 - x1) / (y2 - y1) * (yMin - y1);
        y1 = yMin;
    } else if (y1 > yMax) {
        if (y2 >= yMax) return;
        x1 += (x2 - x1) / (y2 - y1) * (yMax - y1);
        y1 = yMax;
    }
    if (y2 < yMin) {
        x2 += (x2 - x1) / (y2 - y1) * (yMin - y2);
        y2 = yMin;
    } else if (y2 > yMax) {
        x2 += (x2 - x1) / (y2 - y1) * (yMax - y2);
        y2 = yMax;
    }
    const auto fixed = [](double v) { return static_cast<int64_t>(v * 64.0); };  // 26.6, cut
    int64_t a1 = fixed(x1), b1 = fixed(y1), a2 = fixed(x2), b2 = fixed(y2);
    // a: along the longer axis, b: across it; a diagonal counts as along x.
    const bool alongY = std::llabs(a2 - a1) < std::llabs(b2 - b1);
    if (alongY) {
        std::swap(a1, b1);
        std::swap(a2, b2);
    }
    if (a1 == a2) return;
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int64_t step = (b2 - b1) * 65536 / (a2 - a1);  // 16.16 across per pixel along
    int64_t across = b1 * 1024 - (step >> 1);            // 16.16, from half a pixel before
    a1 -= 32;
    a2 += 32;
    int64_t along = (a1 + 32) >> 6;
    const int64_t end = (a2 + 32) >> 6;
    if (along == end) return;
    across += ((along * 64 + (step > 0 ? 32 : 0) - a1) * step) >> 6;
    // Only the part within the image is walked: a line across a long text costs its visible
    // pixels.
    const int64_t limit = alongY ? image.height : image.width;
    if (along < 0) {
        across += -along * step;
        along = 0;
    }
    for (const int64_t last = std::min(end, limit); along < last; ++along, across += step) {
        if (alongY)
            plot(across >> 16, along);
        else
            plot(along, across >> 16);
    }
}

// A pen of the given width with round ends: every pixel whose centre lies within half the width
// of the line from (x1, y1) to (x2, y2).
void WideLine(const PixelView& image, double x1, double y1, double x2, double y2, double width,
              uint32_t pixel) {
    const double r = width / 2;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = std::hypot(dx, dy);
    const int first = static_cast<int>(std::max(std::floor(std::min(y1, y2) - r - 1), -1.0));
    const int last = static_cast<int>(
        std::min(std::ceil(std::max(y1, y2) + r + 1), static_cast<double>(image.height)));
    for (int row = std::max(first, 0); row <= std::min(last, image.height - 1); ++row) {
        const double cy = row + 0.5;
        double lo = INFINITY;
        double hi = -INFINITY;
        // The two round ends.
        for (const auto& [ex, ey] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            const double h = r * r - (cy - ey) * (cy - ey);
            if (h < 0) continue;
            lo = std::min(lo, ex - std::sqrt(h));
            hi = std::max(hi, ex + std::sqrt(h));
        }
        // The band between them: within r of the line across it, between the ends along it.
        if (length > 0) {
            double bandLo = -INFINITY;
            double bandHi = INFINITY;
            bool empty = false;
            // |(-dy, dx) . (p - a)| <= r * length, and 0 <= (dx, dy) . (p - a) <= length^2.
            const auto clip = [&](double coefficient, double constant, double below, double above) {
                // below <= coefficient * x + constant <= above
                if (coefficient == 0) {
                    if (constant < below || constant > above) empty = true;
                    return;
                }
                double a = (below - constant) / coefficient;
                double b = (above - constant) / coefficient;
                if (a > b) std::swap(a, b);
                bandLo = std::max(bandLo, a);
                bandHi = std::min(bandHi, b);
            };
            clip(-dy, dx * (cy - y1) + dy * x1, -r * length, r * length);
            clip(dx, dy * (cy - y1) - dx * x1, 0, length * length);
            if (!empty && bandLo <= bandHi) {
                lo = std::min(lo, bandLo);
                hi = std::max(hi, bandHi);
            }
        }
        if (lo > hi) continue;
        // Pixels whose centre x + 0.5 lies in [lo, hi].
        const double from = std::ceil(lo - 0.5);
        const double to = std::floor(hi - 0.5);
        if (to < 0 || from > image.width - 1) continue;
        Span(image, row, static_cast<int64_t>(std::max(from, 0.0)),
             static_cast<int64_t>(std::min(to, image.width - 1.0)), pixel);
    }
}

}  // namespace

void DrawPenLines(const PixelView& image, const std::vector<PenStep>& steps, Color color, int width) {
    const uint32_t pixel = PixelOf(color);
    const int penWidth = std::clamp(width, 0, kMaxPenWidth);
    int32_t x = 0;
    int32_t y = 0;
    for (const PenStep& step : steps) {
        if (step.draw) {
            if (penWidth <= 1)
                ThinLine(image, x, y, step.x, step.y, pixel);
            else
                WideLine(image, x, y, step.x, step.y, penWidth, pixel);
        }
        x = step.x;
        y = step.y;
    }
}

// ---- file ----------------------------------------------------------------------------------

namespace {

// 96 dots per inch in dots per metre, rounded.
constexpr uint32_t kDotsPerMeter96Dpi = 3780;

void PutLe(std::string& out, std::size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string BmpBytes(const RgbImage& image) {
    return BmpBytes(image.Row(0), image.Width(), image.Height(), image.Width());
}

std::string BmpBytes(const uint32_t* pixels, int imageWidth, int imageHeight, std::ptrdiff_t stride) {
    if (imageWidth <= 0 || imageHeight <= 0) return {};
    const auto width = static_cast<std::size_t>(imageWidth);
    const auto height = static_cast<std::size_t>(imageHeight);
    const std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    constexpr std::size_t kHeader = 54;
    const std::size_t size = kHeader + rowBytes * height;
    if (size > UINT32_MAX) return {};
    std::string out(size, '\0');
    out[0] = 'B';
    out[1] = 'M';
    PutLe(out, 2, static_cast<uint32_t>(size), 4);
    PutLe(out, 10, kHeader, 4);
    PutLe(out, 14, 40, 4);
    PutLe(out, 18, static_cast<uint32_t>(width), 4);
    PutLe(out, 22, static_cast<uint32_t>(height), 4);
    PutLe(out, 26, 1, 2);
    PutLe(out, 28, 24, 2);
    PutLe(out, 34, static_cast<uint32_t>(rowBytes * height), 4);
    PutLe(out, 38, kDotsPerMeter96Dpi, 4);
    PutLe(out, 42, kDotsPerMeter96Dpi, 4);
    for (std::size_t row = 0; row < height; ++row) {
        const uint32_t* line = pixels + stride * static_cast<std::ptrdiff_t>(height - 1 - row);
        char* at = out.data() + kHeader + row * rowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            at[3 * x] = static_cast<char>(line[x] & 0xFF);
            at[3 * x + 1] = static_cast<char>(line[x] >> 8 & 0xFF);
            at[3 * x + 2] = static_cast<char>(line[x] >> 16 & 0xFF);
        }
    }
    return out;
}

}  // namespace tracemill
