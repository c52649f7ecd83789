// What a tool removes, found independently of the code that made its path: the tool's shape is
// swept along every cutting move over a fine grid of points, and the letters are filled from
// the font's own outline by the nonzero rule, as the font image fills them.
//
// The tool is a parameter: its cutting surface as a height above the tip at each distance from
// its axis (0 everywhere within the radius for a flat end mill; growing with the distance for
// a V bit), so a grid point's depth of cut is the tool tip's depth less that height.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "nc/toolpath.h"
#include "ops/operations.h"
#include "trace/glyph_layout.h"

namespace tracemill::sweep_sim {

struct ToolProfile {
    double radius = 0.5;  // the widest the tool cuts
    // Height of the cutting surface above the tip at distance rho (0 <= rho <= radius).
    std::function<double(double rho)> height;
};

inline ToolProfile FlatTool(double diameter) {
    return {diameter / 2, [](double) { return 0.0; }};
}

// A V bit of the included angle (degrees) and tip diameter, cutting up to the given radius.
inline ToolProfile VeeTool(double angleDegrees, double tip, double radius) {
    const double slope = 1.0 / std::tan(angleDegrees * M_PI / 360.0);
    return {radius, [=](double rho) { return rho <= tip / 2 ? 0.0 : (rho - tip / 2) * slope; }};
}

struct Point {
    double x, y;
};
using Polygon = std::vector<Point>;

// Distance from p to the segment a-b.
inline double SegmentDistance(Point p, Point a, Point b, double* along = nullptr) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    if (along) *along = t;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A grid of points (cell centres) x0 + (i + 0.5) h, y0 + (j + 0.5) h.
class Grid {
public:
    Grid(double x0, double y0, double x1, double y1, double h)
        : x0_(x0),
          y0_(y0),
          h_(h),
          nx_(static_cast<int>(std::ceil((x1 - x0) / h))),
          ny_(static_cast<int>(std::ceil((y1 - y0) / h))) {}
    int Nx() const { return nx_; }
    int Ny() const { return ny_; }
    double H() const { return h_; }
    std::size_t Size() const { return static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_); }
    std::size_t Index(int i, int j) const { return static_cast<std::size_t>(j) * nx_ + i; }
    Point At(int i, int j) const { return {x0_ + (i + 0.5) * h_, y0_ + (j + 0.5) * h_}; }
    int ColumnBelow(double x) const { return static_cast<int>(std::floor((x - x0_) / h_ - 0.5)); }
    int RowBelow(double y) const { return static_cast<int>(std::floor((y - y0_) / h_ - 0.5)); }

private:
    double x0_, y0_, h_;
    int nx_, ny_;
};

// The deepest cut at every grid point (0 where the tool never cut below the surface).
inline std::vector<float> Sweep(const Grid& grid, const Toolpath& path, const ToolProfile& tool) {
    std::vector<float> depth(grid.Size(), 0.0f);
    double x = 0.0, y = 0.0, z = path.safeZ;
    for (const PathMove& m : path.moves) {
        const Point a{x, y}, b{m.x, m.y};
        const double za = z, zb = m.z;
        x = m.x;
        y = m.y;
        z = m.z;
        if (m.kind == PathMoveKind::Rapid || std::min(za, zb) >= 0) continue;
        const int i0 = std::max(0, grid.ColumnBelow(std::min(a.x, b.x) - tool.radius));
        const int i1 = std::min(grid.Nx() - 1, grid.ColumnBelow(std::max(a.x, b.x) + tool.radius) + 1);
        const int j0 = std::max(0, grid.RowBelow(std::min(a.y, b.y) - tool.radius));
        const int j1 = std::min(grid.Ny() - 1, grid.RowBelow(std::max(a.y, b.y) + tool.radius) + 1);
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                double t = 0.0;
                const double rho = SegmentDistance(grid.At(i, j), a, b, &t);
                if (rho > tool.radius) continue;
                const double cut = -(za + (zb - za) * t) - tool.height(rho);
                float& d = depth[grid.Index(i, j)];
                if (cut > d) d = static_cast<float>(cut);
            }
        }
    }
    return depth;
}

// Which grid points the polygons fill by the nonzero rule (or the even-odd rule, to show where
// contours overlap).
inline std::vector<uint8_t> Fill(const Grid& grid, const std::vector<Polygon>& polygons,
                                 bool evenOdd = false) {
    std::vector<uint8_t> inside(grid.Size(), 0);
    std::vector<std::pair<double, int>> crossings;
    for (int j = 0; j < grid.Ny(); ++j) {
        const double y = grid.At(0, j).y;
        crossings.clear();
        for (const Polygon& poly : polygons) {
            for (std::size_t k = 0; k < poly.size(); ++k) {
                const Point a = poly[k], b = poly[(k + 1) % poly.size()];
                if ((a.y <= y) == (b.y <= y)) continue;
                const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                crossings.push_back({x, b.y > a.y ? 1 : -1});
            }
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += crossings[k].second;
            if (evenOdd ? winding % 2 == 0 : winding == 0) continue;
            // The points from this crossing to the next.
            const int from = std::max(0, grid.ColumnBelow(crossings[k].first) + 1);
            const int to = std::min(grid.Nx() - 1, grid.ColumnBelow(crossings[k + 1].first));
            for (int i = from; i <= to; ++i) inside[grid.Index(i, j)] = 1;
        }
    }
    return inside;
}

// Squared distance, in grid steps, from every point to the nearest point where `set` is true
// (the exact transform over the grid's points, row pass then column pass).
inline std::vector<double> DistanceSquared(const Grid& grid, const std::vector<uint8_t>& set) {
    constexpr double kFar = 1e20;
    const int nx = grid.Nx(), ny = grid.Ny();
    std::vector<double> d(grid.Size());
    const auto pass = [](std::vector<double>& f, std::vector<double>& out) {
        const int n = static_cast<int>(f.size());
        std::vector<int> v(n);
        std::vector<double> z(n + 1);
        int k = 0;
        v[0] = 0;
        z[0] = -kFar;
        z[1] = kFar;
        for (int q = 1; q < n; ++q) {
            double s;
            for (;;) {
                s = ((f[q] + q * double(q)) - (f[v[k]] + v[k] * double(v[k]))) / (2.0 * q - 2.0 * v[k]);
                if (s <= z[k] && k > 0) {
                    --k;
                    continue;
                }
                break;
            }
            if (s <= z[k]) {
                v[0] = q;
                z[0] = -kFar;
                z[1] = kFar;
                k = 0;
                continue;
            }
            ++k;
            v[k] = q;
            z[k] = s;
            z[k + 1] = kFar;
        }
        k = 0;
        for (int q = 0; q < n; ++q) {
            while (z[k + 1] < q) ++k;
            out[q] = (q - v[k]) * double(q - v[k]) + f[v[k]];
        }
    };
    std::vector<double> f, out;
    f.resize(nx);
    out.resize(nx);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) f[i] = set[grid.Index(i, j)] ? 0.0 : kFar;
        pass(f, out);
        for (int i = 0; i < nx; ++i) d[grid.Index(i, j)] = out[i];
    }
    f.resize(ny);
    out.resize(ny);
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) f[j] = d[grid.Index(i, j)];
        pass(f, out);
        for (int j = 0; j < ny; ++j) d[grid.Index(i, j)] = out[j];
    }
    return d;
}

// The edges of polygons in buckets, for the distance from a point to the nearest outline.
class EdgeIndex {
public:
    EdgeIndex(const std::vector<Polygon>& polygons, double bucket) : bucket_(bucket) {
        for (const Polygon& poly : polygons)
            for (std::size_t k = 0; k < poly.size(); ++k)
                edges_.push_back({poly[k], poly[(k + 1) % poly.size()]});
        for (const auto& e : edges_) {
            minX_ = std::min({minX_, e.first.x, e.second.x});
            minY_ = std::min({minY_, e.first.y, e.second.y});
            maxX_ = std::max({maxX_, e.first.x, e.second.x});
            maxY_ = std::max({maxY_, e.first.y, e.second.y});
        }
        nx_ = static_cast<int>((maxX_ - minX_) / bucket_) + 1;
        ny_ = static_cast<int>((maxY_ - minY_) / bucket_) + 1;
        buckets_.resize(static_cast<std::size_t>(nx_) * ny_);
        for (std::size_t n = 0; n < edges_.size(); ++n) {
            const auto& e = edges_[n];
            for (int j = Row(std::min(e.first.y, e.second.y)); j <= Row(std::max(e.first.y, e.second.y));
                 ++j)
                for (int i = Col(std::min(e.first.x, e.second.x));
                     i <= Col(std::max(e.first.x, e.second.x)); ++i)
                    buckets_[static_cast<std::size_t>(j) * nx_ + i].push_back(n);
        }
    }

    // The distance to the nearest edge, or `limit` when none is nearer.
    double Distance(Point p, double limit) const {
        double best = limit;
        for (int j = Row(p.y - limit); j <= Row(p.y + limit); ++j)
            for (int i = Col(p.x - limit); i <= Col(p.x + limit); ++i)
                for (std::size_t n : buckets_[static_cast<std::size_t>(j) * nx_ + i])
                    best = std::min(best, SegmentDistance(p, edges_[n].first, edges_[n].second));
        return best;
    }

private:
    int Col(double x) const { return std::clamp(static_cast<int>((x - minX_) / bucket_), 0, nx_ - 1); }
    int Row(double y) const { return std::clamp(static_cast<int>((y - minY_) / bucket_), 0, ny_ - 1); }

    double bucket_;
    std::vector<std::pair<Point, Point>> edges_;
    double minX_ = 1e300, minY_ = 1e300, maxX_ = -1e300, maxY_ = -1e300;
    int nx_ = 1, ny_ = 1;
    std::vector<std::vector<std::size_t>> buckets_;
};

// The outlines of laid-out glyphs where the coordinate text puts them, curves split finely
// (each quadratic piece into `steps` chords).
inline std::vector<Polygon> GlyphPolygons(const GlyphLayout& layout, int steps = 64) {
    struct Walker final : OutlineVisitor {
        std::vector<Polygon> polys;
        double ox = 0, oy = 0, lx = 0, ly = 0;
        int steps = 64;
        void MoveTo(double x, double y) override {
            polys.emplace_back();
            Add(x, y);
        }
        void LineTo(double x, double y) override { Add(x, y); }
        void QuadTo(double cx, double cy, double x, double y) override {
            const double x0 = lx, y0 = ly;
            for (int k = 1; k <= steps; ++k) {
                const double t = double(k) / steps, u = 1 - t;
                Add(u * u * x0 + 2 * u * t * cx + t * t * x, u * u * y0 + 2 * u * t * cy + t * t * y);
            }
        }
        void Close() override {}
        void Add(double x, double y) {
            polys.back().push_back({ox + x, oy + y});
            lx = x;
            ly = y;
        }
    } walker;
    walker.steps = steps;
    for (const LaidGlyph& glyph : layout.glyphs) {
        walker.ox = glyph.originX;
        walker.oy = glyph.originY;
        VisitNativeOutline(glyph.outline, walker);
    }
    return walker.polys;
}

}  // namespace tracemill::sweep_sim
