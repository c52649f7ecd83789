#include "trace/plate_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/messages.h"

namespace tracemill {
namespace {

struct Point {
    double x;
    double y;
};

// x' = xx x + xy y + x0, y' = yx x + yy y + y0, in coordinate units.
struct Affine {
    double xx = 1, xy = 0, yx = 0, yy = 1, x0 = 0, y0 = 0;

    Point operator()(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }

    static Affine Shift(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Affine Scale(double s, Point about) {
        return {s, 0, 0, s, about.x - s * about.x, about.y - s * about.y};
    }
    // Turns by the angle (counter-clockwise) about `about`, then moves `about` to `to`.
    static Affine Turn(double c, double s, Point about, Point to) {
        return {c, -s, s, c, to.x - c * about.x + s * about.y, to.y - s * about.x - c * about.y};
    }
};

// Cosine and sine of an angle in degrees; quarter turns exactly, so that a turn by 90° swaps
// the coordinates without a rounding error.
std::pair<double, double> CosSin(double degrees) {
    const double turn = std::fmod(degrees, 360.0);
    const double quarters = turn / 90.0;
    if (quarters == std::floor(quarters)) {
        switch ((static_cast<int>(quarters) % 4 + 4) % 4) {
        case 0: return {1, 0};
        case 1: return {0, 1};
        case 2: return {-1, 0};
        default: return {0, -1};
        }
    }
    const double radians = turn * std::numbers::pi / 180.0;
    return {std::cos(radians), std::sin(radians)};
}

// A coordinate held to the outline's grid of 1/65536.
double OnGrid(double v) { return std::round(v * 65536.0) / 65536.0; }

bool FitsOrigin(double v) { return std::isfinite(v) && std::fabs(v) < 2147483647.0; }

// Moves a glyph through t: its origin to the nearest whole unit of where t takes it, its
// outline to where t takes each point, measured from the new origin on the 1/65536 grid.
bool Move(LaidGlyph& glyph, const Affine& t) {
    const double ox = glyph.originX;
    const double oy = glyph.originY;
    const Point to = t({ox, oy});
    if (!FitsOrigin(to.x) || !FitsOrigin(to.y)) return false;
    const auto nx = static_cast<int32_t>(std::lround(to.x));
    const auto ny = static_cast<int32_t>(std::lround(to.y));
    const auto map = [&](int64_t& x, int64_t& y) {
        const Point p =
            t({ox + static_cast<double>(x) / 65536.0, oy + static_cast<double>(y) / 65536.0});
        const double lx = std::round((p.x - nx) * 65536.0);
        const double ly = std::round((p.y - ny) * 65536.0);
        constexpr double kLimit = 32768.0 * 65536.0;
        if (!(std::fabs(lx) < kLimit && std::fabs(ly) < kLimit)) return false;
        x = static_cast<int64_t>(lx);
        y = static_cast<int64_t>(ly);
        return true;
    };
    const bool placed = MapNativePoints(glyph.outline, map);
    // A fine outline that does not fit is left out: the native one serves.
    if (!glyph.fine.empty() && !MapNativePoints(glyph.fine, map)) glyph.fine.clear();
    glyph.originX = nx;
    glyph.originY = ny;
    return placed;
}

InkBox GlyphInk(const LaidGlyph& glyph) {
    InkBox box = OutlineInkBox(glyph.outline);
    if (box.Empty()) return box;
    box.xMin += glyph.originX, box.xMax += glyph.originX;
    box.yMin += glyph.originY, box.yMax += glyph.originY;
    return box;
}

InkBox Ink(const std::vector<LaidGlyph>& glyphs, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    InkBox box;
    for (std::size_t i = from; i < std::min(to, glyphs.size()); ++i) box.Add(GlyphInk(glyphs[i]));
    return box;
}

// The capitals' height: the ink of "H" in the source's faces; 0 when none has one.
double CapHeight(GlyphSource& source) {
    const std::optional<GlyphId> h = source.FindGlyph(U'H');
    if (!h) return 0;
    GLYPHMETRICS metrics{};
    const uint32_t size = source.GetGlyphOutlineById(*h, &metrics, 0, nullptr);
    if (size == GDI_ERROR || size == 0) return 0;
    std::vector<uint8_t> outline(size);
    if (source.GetGlyphOutlineById(*h, &metrics, size, outline.data()) != size) return 0;
    const InkBox box = OutlineInkBox(outline);
    return box.Empty() ? 0 : box.yMax - box.yMin;
}

class Plate {
public:
    Plate(GlyphSource& source, const LayoutOptions& options) : source_(source), options_(options) {
        const PlateOptions& plate = options.plate;
        em_ = plate.em;
        if (!(em_ > 0)) {
            const std::optional<FaceInfo> face = source.Face(0);
            em_ = face ? face->pixelSize : 0;
        }
    }

    GlyphLayout Set(std::vector<PlateLine>& lines) {
        Stack(lines);
        if (layout_.status == 0) Align();
        if (layout_.status == 0 && options_.plate.height > 0) ScaleToHeight();
        if (layout_.status == 0 && options_.plate.arcRadius > 0 && !Vertical()) Bend();
        if (layout_.status == 0 && options_.plate.mirror) Mirror();
        if (layout_.status == 0 && options_.plate.rotate != 0) Rotate();
        return std::move(layout_);
    }

private:
    bool Vertical() const { return options_.mode == WritingMode::Vertical; }

    void Fail(std::string error, bool sourceError = true) {
        if (layout_.status != 0) return;
        layout_.status = 1;
        layout_.error = std::move(error);
        layout_.sourceError = sourceError;
    }

    void MoveGlyph(LaidGlyph& glyph, const Affine& t) {
        if (!Move(glyph, t)) Fail(Message(Msg::OutlineTooLarge));
    }

    // Every glyph and the end through one transform; the image's top row keeps its distance
    // from the top of the ink.
    void MoveAll(const Affine& t) {
        const InkBox before = Ink(layout_.glyphs);
        for (LaidGlyph& glyph : layout_.glyphs) MoveGlyph(glyph, t);
        MoveEnd(t);
        const InkBox after = Ink(layout_.glyphs);
        if (!before.Empty() && !after.Empty())
            layout_.imageTop += static_cast<int32_t>(std::lround(after.yMax - before.yMax));
    }

    void MoveEnd(const Affine& t) {
        const Point end = t({static_cast<double>(layout_.endX), static_cast<double>(layout_.endY)});
        if (FitsOrigin(end.x) && FitsOrigin(end.y)) {
            layout_.endX = static_cast<int32_t>(std::lround(end.x));
            layout_.endY = static_cast<int32_t>(std::lround(end.y));
        }
    }

    // The lines one below the other (columns right to left), each glyph moved on by the
    // tracking and the kerning.
    void Stack(std::vector<PlateLine>& lines) {
        const PlateOptions& plate = options_.plate;
        const double pitch = Pitch(lines);
        const std::size_t count = lines.size();
        // The first line that has glyphs gives the baseline the others are measured from.
        std::optional<double> base;
        for (std::size_t k = 0; k < count && !base; ++k) {
            const GlyphLayout& line = lines[k].layout;
            if (line.glyphs.empty()) continue;
            base = line.glyphs.front().originY + static_cast<double>(k) * pitch;
            layout_.imageTop =
                static_cast<int32_t>(std::lround(line.imageTop + static_cast<double>(k) * pitch));
        }
        if (Vertical()) layout_.imageTop = options_.top;
        for (std::size_t k = 0; k < count; ++k) {
            GlyphLayout& line = lines[k].layout;
            double dx = 0, dy = 0;
            if (Vertical()) {
                dx = static_cast<double>(count - 1 - k) * pitch;
            } else if (!line.glyphs.empty()) {
                dy = *base - static_cast<double>(k) * pitch - line.glyphs.front().originY;
            } else if (base) {
                dy = *base - static_cast<double>(k) * pitch - line.endY;
            }
            std::vector<int64_t> kerns;
            if (plate.kerning && !Vertical()) {
                std::string error;
                kerns = KerningShifts(
                    lines[k].chars, [&](uint16_t face) { return source_.Face(face); }, error);
                if (!error.empty()) Fail(error);
            }
            const std::size_t first = layout_.glyphs.size();
            for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
                double along = static_cast<double>(i) * plate.tracking * em_;
                if (i < kerns.size()) along += static_cast<double>(kerns[i]) / 64.0;
                LaidGlyph glyph = std::move(line.glyphs[i]);
                MoveGlyph(glyph,
                          Vertical() ? Affine::Shift(dx, dy - along) : Affine::Shift(dx + along, dy));
                layout_.glyphs.push_back(std::move(glyph));
                lineOf_.push_back(k);
            }
            lineStart_.push_back(first);
            const double along = static_cast<double>(line.glyphs.size()) * plate.tracking * em_;
            layout_.endX = line.endX, layout_.endY = line.endY;
            MoveEnd(Vertical() ? Affine::Shift(dx, dy - along) : Affine::Shift(dx + along, dy));
            if (line.status != 0) {
                layout_.status = line.status;
                layout_.error = line.error;
                layout_.sourceError = line.sourceError;
            }
            if (layout_.status != 0) return;
        }
        lineStart_.push_back(layout_.glyphs.size());
    }

    std::size_t Lines() const { return lineStart_.size() - 1; }
    InkBox LineInk(std::size_t k) const { return Ink(layout_.glyphs, lineStart_[k], lineStart_[k + 1]); }

    // Each line's ink left, centred or right (in columns: top, centre, bottom) in the block's.
    void Align() {
        const LineAlign align = options_.plate.align;
        if (align == LineAlign::Left && Lines() < 2) return;
        const InkBox block = Ink(layout_.glyphs);
        if (block.Empty()) return;
        for (std::size_t k = 0; k < Lines(); ++k) {
            const InkBox line = LineInk(k);
            if (line.Empty()) continue;
            double shift = 0;
            if (Vertical()) {
                if (align == LineAlign::Left) shift = block.yMax - line.yMax;
                if (align == LineAlign::Center)
                    shift = (block.yMax + block.yMin - line.yMax - line.yMin) / 2;
                if (align == LineAlign::Right) shift = block.yMin - line.yMin;
            } else {
                if (align == LineAlign::Left) shift = block.xMin - line.xMin;
                if (align == LineAlign::Center)
                    shift = (block.xMax + block.xMin - line.xMax - line.xMin) / 2;
                if (align == LineAlign::Right) shift = block.xMax - line.xMax;
            }
            if (shift == 0) continue;
            const Affine t = Vertical() ? Affine::Shift(0, shift) : Affine::Shift(shift, 0);
            for (std::size_t i = lineStart_[k]; i < lineStart_[k + 1]; ++i)
                MoveGlyph(layout_.glyphs[i], t);
        }
    }

    // What the height measures before the scaling; inkHeight is the lettering's ink, for the
    // height of the ink.
    double Measured(double inkHeight) const {
        double measured = 0;
        switch (options_.plate.heightOf) {
        case HeightOf::Cap: measured = CapHeight(source_); break;
        case HeightOf::Em: measured = em_; break;
        case HeightOf::Ink: measured = inkHeight; break;
        }
        // Without the capitals (or any ink) the em stands in.
        return measured > 0 ? measured : em_;
    }

    // Baseline to baseline (column to column) as the lines are laid, before the scaling: the
    // factor of the em, or what the scaling to the height makes the distance asked for.
    double Pitch(const std::vector<PlateLine>& lines) {
        const PlateOptions& plate = options_.plate;
        const double distance = plate.lineDistance;
        if (!(distance > 0)) return plate.lineSpacing * em_;
        if (!(plate.height > 0)) return distance;
        if (plate.heightOf != HeightOf::Ink || Vertical()) {
            // Columns stand side by side, so their ink's height is the same at any spacing.
            const InkBox ink = Vertical() ? LinesInk(lines) : InkBox{};
            const double measured = Measured(ink.Empty() ? 0 : ink.yMax - ink.yMin);
            return measured > 0 ? distance * measured / plate.height : distance;
        }
        // The ink's height grows with the spacing, which is asked for after the scaling that
        // depends on that height: p is the spacing for which p * height = distance * ink(p).
        struct Span {
            double k, top, bottom;  // the line's number, its ink around its own baseline
        };
        std::vector<Span> spans;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const GlyphLayout& line = lines[k].layout;
            const InkBox ink = Ink(line.glyphs);
            if (ink.Empty()) continue;
            const double base = line.glyphs.front().originY;
            spans.push_back({static_cast<double>(k), ink.yMax - base, ink.yMin - base});
        }
        if (spans.empty()) return distance * em_ / plate.height;
        const auto inkAt = [&](double p) {
            double top = -HUGE_VAL, bottom = HUGE_VAL;
            for (const Span& s : spans) {
                top = std::max(top, s.top - s.k * p);
                bottom = std::min(bottom, s.bottom - s.k * p);
            }
            return top - bottom;
        };
        // The ink grows by at most (last - first) for each unit of spacing: beyond a height of
        // that many distances no spacing fits.
        if (!(plate.height > distance * (spans.back().k - spans.front().k))) {
            Fail(Message(Msg::LinesDoNotFitHeight), false);
            return distance;
        }
        // f rises steadily from below 0 at p = 0: halve the interval that holds its zero.
        const auto f = [&](double p) { return p * plate.height - distance * inkAt(p); };
        double low = 0;
        double high = std::max(distance * inkAt(0) / plate.height, 1e-9);
        for (int i = 0; i < 2000 && f(high) < 0; ++i) high *= 2;
        for (int i = 0; i < 200; ++i) {
            const double mid = (low + high) / 2;
            if (mid <= low || mid >= high) break;
            (f(mid) < 0 ? low : high) = mid;
        }
        return high;
    }

    // The ink of the lines as they were laid, each on its own.
    static InkBox LinesInk(const std::vector<PlateLine>& lines) {
        InkBox box;
        for (const PlateLine& line : lines) box.Add(Ink(line.layout.glyphs));
        return box;
    }

    void ScaleToHeight() {
        const PlateOptions& plate = options_.plate;
        const InkBox ink = Ink(layout_.glyphs);
        const double measured = Measured(ink.Empty() ? 0 : ink.yMax - ink.yMin);
        if (!(measured > 0)) return;
        const double s = plate.height / measured;
        const Point about{0, Vertical() ? static_cast<double>(options_.top) : 0};
        const Affine t = Affine::Scale(s, about);
        for (LaidGlyph& glyph : layout_.glyphs) MoveGlyph(glyph, t);
        MoveEnd(t);
        layout_.imageTop = static_cast<int32_t>(std::lround(about.y + s * (layout_.imageTop - about.y)));
        em_ *= s;
    }

    // Each glyph turned to the circle's normal at its own centre, the middle of the lettering
    // at the chosen angle, else on top of the circle (outside) or at its bottom (inside); lines
    // further out stand on larger circles.
    void Bend() {
        const PlateOptions& plate = options_.plate;
        const InkBox block = Ink(layout_.glyphs);
        if (block.Empty()) return;
        const double midX = (block.xMin + block.xMax) / 2;
        const double midY = (block.yMin + block.yMax) / 2;
        const double radius = plate.arcRadius;
        const bool inside = plate.arcInside;
        const Point centre{midX, inside ? midY + radius : midY - radius};
        // Taken to within half a turn first: 270 is then -90 exactly, and naming the side's own
        // place lays the lettering out bit for bit as leaving the angle unset does.
        const double side = inside ? -std::numbers::pi / 2 : std::numbers::pi / 2;
        const double middle =
            plate.arcAngle ? std::remainder(*plate.arcAngle, 360.0) / 180.0 * std::numbers::pi : side;
        std::vector<double> lineMid(Lines(), midY);
        for (std::size_t k = 0; k < Lines(); ++k) {
            const InkBox line = LineInk(k);
            if (!line.Empty()) lineMid[k] = (line.yMin + line.yMax) / 2;
        }
        const InkBox before = block;
        for (std::size_t i = 0; i < layout_.glyphs.size(); ++i) {
            LaidGlyph& glyph = layout_.glyphs[i];
            const InkBox ink = GlyphInk(glyph);
            const double y = lineMid[lineOf_[i]];
            const Point at{ink.Empty() ? static_cast<double>(glyph.originX) : (ink.xMin + ink.xMax) / 2,
                           y};
            double r = inside ? radius - (y - midY) : radius + (y - midY);
            if (!(r > 0)) r = radius;
            const double angle = inside ? middle + (at.x - midX) / r : middle - (at.x - midX) / r;
            const double turn = inside ? angle + std::numbers::pi / 2 : angle - std::numbers::pi / 2;
            const Point to{centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)};
            MoveGlyph(glyph, Affine::Turn(std::cos(turn), std::sin(turn), at, to));
        }
        const InkBox after = Ink(layout_.glyphs);
        if (!after.Empty())
            layout_.imageTop += static_cast<int32_t>(std::lround(after.yMax - before.yMax));
    }

    void Mirror() {
        const InkBox block = Ink(layout_.glyphs);
        if (block.Empty()) return;
        // The axis on the outlines' grid, so that the reflection is exact.
        MoveAll({-1, 0, 0, 1, OnGrid(block.xMin + block.xMax), 0});
    }

    void Rotate() {
        const InkBox block = Ink(layout_.glyphs);
        if (block.Empty()) return;
        const Point centre{OnGrid((block.xMin + block.xMax) / 2), OnGrid((block.yMin + block.yMax) / 2)};
        const auto [c, s] = CosSin(options_.plate.rotate);
        MoveAll(Affine::Turn(c, s, centre, centre));
    }

    GlyphSource& source_;
    const LayoutOptions& options_;
    double em_ = 0;
    GlyphLayout layout_;
    std::vector<std::size_t> lineOf_;     // the line of each glyph
    std::vector<std::size_t> lineStart_;  // each line's first glyph, and the end
};

}  // namespace

GlyphLayout SetPlate(std::vector<PlateLine>& lines, GlyphSource& source, const LayoutOptions& options) {
    Plate plate(source, options);
    return plate.Set(lines);
}

}  // namespace tracemill
