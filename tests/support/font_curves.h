// A glyph's own curves, straight from FreeType (unscaled font units, scaled in floating point,
// walked by FreeType's own decomposer), sampled densely, and the distance of a cut path from
// them. Shared by the tests and the deviation measurement, so that neither takes the tracer's
// word for how close it keeps.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tracemill::test {

struct CurvePoint {
    double x;
    double y;
};

// Segments of a densely sampled outline, bucketed on a grid for the nearest-distance queries.
class DenseOutline {
public:
    // Adds a glyph of the font at the pixel size, its origin at (originX, originY). The curves
    // are sampled every `step` pixels or closer. False when the glyph does not load.
    bool AddGlyph(const std::string& file, int faceIndex, double pixelSize, uint32_t glyphIndex,
                  double originX, double originY, double step = 0.002) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library)) return false;
        FT_Face face = nullptr;
        bool ok = !FT_New_Face(library, file.c_str(), faceIndex, &face) &&
                  !FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) &&
                  face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
        if (ok) {
            // The decomposer puts an implied on-curve point at the integer half of two font
            // units; at twice the units that half is exact.
            FT_Outline& outline = face->glyph->outline;
            for (int i = 0; i < outline.n_points; ++i) {
                outline.points[i].x *= 2;
                outline.points[i].y *= 2;
            }
            Walker walker{this, pixelSize / face->units_per_EM / 2, originX, originY, step, {}};
            FT_Outline_Funcs funcs{};
            funcs.move_to = [](const FT_Vector* to, void* user) {
                static_cast<Walker*>(user)->at = static_cast<Walker*>(user)->Map(to);
                return 0;
            };
            funcs.line_to = [](const FT_Vector* to, void* user) {
                auto* w = static_cast<Walker*>(user);
                const CurvePoint b = w->Map(to);
                w->Curve(1, [&](double t) {
                    return CurvePoint{w->at.x + t * (b.x - w->at.x), w->at.y + t * (b.y - w->at.y)};
                });
                return 0;
            };
            funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
                auto* w = static_cast<Walker*>(user);
                const CurvePoint a = w->at, p = w->Map(c), b = w->Map(to);
                w->Curve(2, [&](double t) {
                    const double u = 1 - t;
                    return CurvePoint{u * u * a.x + 2 * u * t * p.x + t * t * b.x,
                                      u * u * a.y + 2 * u * t * p.y + t * t * b.y};
                });
                return 0;
            };
            funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to,
                                void* user) {
                auto* w = static_cast<Walker*>(user);
                const CurvePoint a = w->at, p = w->Map(c1), q = w->Map(c2), b = w->Map(to);
                w->Curve(3, [&](double t) {
                    const double u = 1 - t;
                    return CurvePoint{
                        u * u * u * a.x + 3 * u * u * t * p.x + 3 * u * t * t * q.x + t * t * t * b.x,
                        u * u * u * a.y + 3 * u * u * t * p.y + 3 * u * t * t * q.y + t * t * t * b.y};
                });
                return 0;
            };
            ok = !FT_Outline_Decompose(&outline, &funcs, &walker);
        }
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
        return ok;
    }

    // The largest distance from a point of the path (every chord, sampled every `step`
    // pixels) to the outline.
    double PathFromOutline(const std::vector<std::vector<CurvePoint>>& path, double step = 0.002) const {
        double worst = 0;
        for (const auto& contour : path) {
            for (std::size_t i = 0; i + 1 < contour.size(); ++i) {
                const CurvePoint a = contour[i], b = contour[i + 1];
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
                for (int j = 0; j <= n; ++j) {
                    const double t = static_cast<double>(j) / n;
                    worst = std::max(worst, Distance({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}));
                }
            }
        }
        return worst;
    }

    // The largest distance from a point of the outline to the path: a path that leaves out a
    // stretch of the outline is as wrong as one that strays.
    double OutlineFromPath(const std::vector<std::vector<CurvePoint>>& path) const {
        DenseOutline cut;
        for (const auto& contour : path) {
            for (std::size_t i = 0; i + 1 < contour.size(); ++i) cut.Add(contour[i], contour[i + 1]);
        }
        double worst = 0;
        for (const Segment& s : segments_) worst = std::max(worst, cut.Distance(s.a));
        return worst;
    }

    bool Empty() const { return segments_.empty(); }

    // The distance from a point to the nearest segment (search widens until one is found).
    double Distance(CurvePoint p) const {
        const int64_t cx = Cell(p.x), cy = Cell(p.y);
        double best = HUGE_VAL;
        for (int64_t ring = 0; ring < 64; ++ring) {
            for (int64_t dx = -ring; dx <= ring; ++dx) {
                for (int64_t dy = -ring; dy <= ring; ++dy) {
                    if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                    auto it = grid_.find(Key(cx + dx, cy + dy));
                    if (it == grid_.end()) continue;
                    for (std::size_t k : it->second) best = std::min(best, ToSegment(p, segments_[k]));
                }
            }
            // Everything within ring cells has been seen.
            if (best <= static_cast<double>(ring) * kCell) break;
        }
        return best;
    }

private:
    static constexpr double kCell = 0.25;
    struct Segment {
        CurvePoint a, b;
    };
    struct Walker {
        DenseOutline* out;
        double scale, ox, oy, step;
        CurvePoint at;
        CurvePoint Map(const FT_Vector* v) const {
            return {ox + static_cast<double>(v->x) * scale, oy + static_cast<double>(v->y) * scale};
        }
        template <class At>
        void Curve(int degree, const At& point) {
            // Sampled finely enough that the polyline's own sag is far below a thousandth.
            const CurvePoint end = point(1.0);
            int n = degree == 1 ? 1 : 64;
            for (;;) {
                double longest = 0;
                CurvePoint prev = at;
                for (int j = 1; j <= n; ++j) {
                    const CurvePoint p = point(static_cast<double>(j) / n);
                    longest = std::max(longest, std::hypot(p.x - prev.x, p.y - prev.y));
                    prev = p;
                }
                if (degree == 1 || longest <= step || n > (1 << 20)) break;
                n *= 2;
            }
            CurvePoint prev = at;
            for (int j = 1; j <= n; ++j) {
                const CurvePoint p = j == n ? end : point(static_cast<double>(j) / n);
                out->Add(prev, p);
                prev = p;
            }
            at = end;
        }
    };

    static int64_t Cell(double v) { return static_cast<int64_t>(std::floor(v / kCell)); }
    static uint64_t Key(int64_t x, int64_t y) {
        return (static_cast<uint64_t>(x) << 32) ^ (static_cast<uint64_t>(y) & 0xFFFFFFFFu);
    }
    static double ToSegment(CurvePoint p, const Segment& s) {
        const double vx = s.b.x - s.a.x, vy = s.b.y - s.a.y;
        const double ll = vx * vx + vy * vy;
        double t = ll > 0 ? ((p.x - s.a.x) * vx + (p.y - s.a.y) * vy) / ll : 0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(p.x - (s.a.x + t * vx), p.y - (s.a.y + t * vy));
    }
    void Add(CurvePoint a, CurvePoint b) {
        const std::size_t k = segments_.size();
        segments_.push_back({a, b});
        // Long segments go into every cell their box touches.
        for (int64_t x = Cell(std::min(a.x, b.x)); x <= Cell(std::max(a.x, b.x)); ++x) {
            for (int64_t y = Cell(std::min(a.y, b.y)); y <= Cell(std::max(a.y, b.y)); ++y) {
                grid_[Key(x, y)].push_back(k);
            }
        }
    }

    std::vector<Segment> segments_;
    std::unordered_map<uint64_t, std::vector<std::size_t>> grid_;
};

// The contours of a coordinate text ("X Y " lines, an empty line after each contour).
inline std::vector<std::vector<CurvePoint>> CoordinateContours(std::string_view text) {
    std::vector<std::vector<CurvePoint>> contours(1);
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        // A text as saved ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            if (!contours.back().empty()) contours.emplace_back();
            continue;
        }
        std::istringstream numbers(line);
        CurvePoint p{};
        numbers >> p.x >> p.y;
        contours.back().push_back(p);
    }
    if (contours.back().empty()) contours.pop_back();
    return contours;
}

// The cutting moves of a program (G0/G1/G2/G3 with X, Y, Z, I, J words, absolute), arcs sampled
// densely: one contour from each plunge to the lift after it.
inline std::vector<std::vector<CurvePoint>> CutPath(const std::string& program) {
    std::vector<std::vector<CurvePoint>> path;
    double x = 0, y = 0, z = 0;
    int motion = 0;
    std::istringstream lines(program);
    for (std::string line; std::getline(lines, line);) {
        std::map<char, double> words;
        std::istringstream in(line);
        char letter;
        double value;
        while (in >> letter >> value) {
            if (letter == 'G' && value <= 3) motion = static_cast<int>(value);
            words[letter] = value;
        }
        const double nx = words.count('X') ? words['X'] : x;
        const double ny = words.count('Y') ? words['Y'] : y;
        const double nz = words.count('Z') ? words['Z'] : z;
        if (nz < 0 && z >= 0) path.push_back({{nx, ny}});
        if (nz < 0 && z < 0 && (nx != x || ny != y)) {
            if (motion == 2 || motion == 3) {
                const double cx = x + words['I'], cy = y + words['J'];
                const double r = std::hypot(x - cx, y - cy);
                const double a0 = std::atan2(y - cy, x - cx);
                double turn = std::atan2(ny - cy, nx - cx) - a0;
                if (motion == 3 && turn < 0) turn += 2 * std::numbers::pi;
                if (motion == 2 && turn > 0) turn -= 2 * std::numbers::pi;
                // Every hundredth of a unit along the arc: a chord's own bulge is far below it.
                const int n = std::max(1, static_cast<int>(std::fabs(turn) * r / 0.01));
                for (int k = 1; k < n; ++k)
                    path.back().push_back(
                        {cx + r * std::cos(a0 + turn * k / n), cy + r * std::sin(a0 + turn * k / n)});
            }
            path.back().push_back({nx, ny});
        }
        x = nx, y = ny, z = nz;
    }
    return path;
}

}  // namespace tracemill::test
