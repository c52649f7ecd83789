#include "ops/medial_axis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

#include "trace/glyph_layout.h"

namespace tracemill {
namespace {

namespace bp = boost::polygon;

ClipperLib::IntPoint ToUnits(double x, double y) {
    return {static_cast<ClipperLib::cInt>(std::llround(x * kAreaUnitsPerPixel)),
            static_cast<ClipperLib::cInt>(std::llround(y * kAreaUnitsPerPixel))};
}

// Chords of the outline's curves, each contour one closed path.
class Flattener final : public OutlineVisitor {
public:
    Flattener(double tolerance, double dx, double dy) : tol_(tolerance), dx_(dx), dy_(dy) {}
    void MoveTo(double x, double y) override {
        paths.emplace_back();
        Add(x, y);
    }
    void LineTo(double x, double y) override { Add(x, y); }
    void QuadTo(double cx, double cy, double x, double y) override {
        // A quadratic's chords over n equal steps leave it by |p0 - 2c + p1| / (4 n^2) at most.
        const double ddx = lastX_ - 2 * cx + x, ddy = lastY_ - 2 * cy + y;
        const double bend = std::hypot(ddx, ddy);
        const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / (4 * tol_)))), 1, 256);
        const double x0 = lastX_, y0 = lastY_;
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            Add(u * u * x0 + 2 * u * t * cx + t * t * x, u * u * y0 + 2 * u * t * cy + t * t * y);
        }
    }
    void Close() override {}

    ClipperLib::Paths paths;

private:
    void Add(double x, double y) {
        lastX_ = x;
        lastY_ = y;
        const ClipperLib::IntPoint p = ToUnits(x + dx_, y + dy_);
        if (!paths.empty() && (paths.back().empty() || !(paths.back().back() == p)))
            paths.back().push_back(p);
    }
    double tol_, dx_, dy_;
    double lastX_ = 0, lastY_ = 0;
};

struct Pt {
    double x, y;
};
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator*(double s, Pt a) { return {s * a.x, s * a.y}; }
double Dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
double Cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
double Len(Pt a) { return std::hypot(a.x, a.y); }

// The outline's edges in pixels, as given to the diagram, with what the diagram needs to tell
// the inside from the outside.
struct Edges {
    std::vector<bp::segment_data<int32_t>> segments;
    std::vector<Pt> a, b;             // each segment's ends in pixels
    std::vector<bool> startReflex;    // the corner at a segment's start turns away from the letter
    std::vector<uint32_t> nextOfEnd;  // the segment that starts where this one ends
};

Edges CollectEdges(const FilledArea& area) {
    Edges e;
    for (const auto& path : area) {
        const std::size_t n = path.size();
        if (n < 3) continue;
        const auto first = static_cast<uint32_t>(e.segments.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto& p = path[i];
            const auto& q = path[(i + 1) % n];
            if (p == q) continue;
            e.segments.emplace_back(
                bp::point_data<int32_t>(static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)),
                bp::point_data<int32_t>(static_cast<int32_t>(q.X), static_cast<int32_t>(q.Y)));
            e.a.push_back({p.X / kAreaUnitsPerPixel, p.Y / kAreaUnitsPerPixel});
            e.b.push_back({q.X / kAreaUnitsPerPixel, q.Y / kAreaUnitsPerPixel});
        }
        const auto last = static_cast<uint32_t>(e.segments.size());
        for (uint32_t i = first; i < last; ++i) {
            const uint32_t prev = i == first ? last - 1 : i - 1;
            e.startReflex.push_back(Cross(e.b[prev] - e.a[prev], e.b[i] - e.a[i]) < 0);
            e.nextOfEnd.push_back(i + 1 == last ? first : i + 1);
        }
    }
    return e;
}

using Diagram = bp::voronoi_diagram<double>;

// What a cell of the diagram stands for: a corner of the outline or an open edge.
struct Site {
    bool isPoint = false;
    Pt p{};          // the corner
    uint32_t seg{};  // the edge (or, for a corner, the edge starting there)
};

Site SiteOf(const Diagram::cell_type& cell, const Edges& e) {
    const auto index = static_cast<uint32_t>(cell.source_index());
    Site s;
    switch (cell.source_category()) {
    case bp::SOURCE_CATEGORY_SEGMENT_START_POINT:
        s.isPoint = true;
        s.p = e.a[index];
        s.seg = index;
        break;
    case bp::SOURCE_CATEGORY_SEGMENT_END_POINT:
        s.isPoint = true;
        s.p = e.b[index];
        s.seg = e.nextOfEnd[index];
        break;
    default: s.seg = index; break;
    }
    return s;
}

double DistanceTo(const Site& s, Pt x, const Edges& e) {
    if (s.isPoint) return Len(x - s.p);
    const Pt a = e.a[s.seg], d = e.b[s.seg] - a;
    const double t = std::clamp(Dot(x - a, d) / Dot(d, d), 0.0, 1.0);
    return Len(x - (a + t * d));
}

// Whether an edge of the diagram lies inside the letter. It never crosses the outline, so one
// of its points tells: beside an open edge of the outline, the letter is on that edge's left;
// between two corners, only corners that turn away from the letter have their cells inside it.
bool Inside(const Site& s, const Site& t, Pt mid, const Edges& e) {
    if (!s.isPoint) return Cross(e.b[s.seg] - e.a[s.seg], mid - e.a[s.seg]) > 0;
    if (!t.isPoint) return Cross(e.b[t.seg] - e.a[t.seg], mid - e.a[t.seg]) > 0;
    return e.startReflex[s.seg] && e.startReflex[t.seg];
}

// Samples of an edge of the diagram from p0 to p1 where it is curved (a corner and an open
// edge: a parabola) or r grows other than linearly along it (two corners): halves each piece
// until its chord stays within tol of the curve and of r.
template <class PointAt>
void Refine(const PointAt& at, double t0, double t1, const AxisPoint& p0, const AxisPoint& p1,
            double tol, int depth, std::vector<AxisPoint>& out) {
    const double tm = (t0 + t1) / 2;
    const AxisPoint m = at(tm);
    const double ex = m.x - (p0.x + p1.x) / 2, ey = m.y - (p0.y + p1.y) / 2,
                 er = m.r - (p0.r + p1.r) / 2;
    if (depth < 16 && (std::hypot(ex, ey) > tol || std::abs(er) > tol)) {
        Refine(at, t0, tm, p0, m, tol, depth + 1, out);
        out.push_back(m);
        Refine(at, tm, t1, m, p1, tol, depth + 1, out);
    }
}

std::vector<AxisPoint> SampleEdge(const Site& s, const Site& t, Pt v0, Pt v1, const Edges& e,
                                  double tol) {
    const AxisPoint p0{v0.x, v0.y, DistanceTo(s, v0, e)};
    const AxisPoint p1{v1.x, v1.y, DistanceTo(s, v1, e)};
    std::vector<AxisPoint> out{p0};
    if (s.isPoint != t.isPoint) {
        // A parabola: the corner is its focus, the open edge's line its directrix.
        const Site& corner = s.isPoint ? s : t;
        const Site& line = s.isPoint ? t : s;
        const Pt a = e.a[line.seg], d = e.b[line.seg] - a;
        const Pt u = (1 / Len(d)) * d, n{-u.y, u.x};
        const double ft = Dot(corner.p - a, u), fy = Dot(corner.p - a, n);
        if (std::abs(fy) > 1e-9) {
            auto at = [&](double tt) {
                const double y = ((tt - ft) * (tt - ft) + fy * fy) / (2 * fy);
                const Pt x = a + tt * u + y * n;
                return AxisPoint{x.x, x.y, std::abs(y)};
            };
            Refine(at, Dot(v0 - a, u), Dot(v1 - a, u), p0, p1, tol, 0, out);
        }
    } else if (s.isPoint) {
        auto at = [&](double tt) {
            const Pt x = v0 + tt * (v1 - v0);
            return AxisPoint{x.x, x.y, Len(x - s.p)};
        };
        Refine(at, 0.0, 1.0, p0, p1, tol, 0, out);
    }
    out.push_back(p1);
    return out;
}

void Reverse(AxisChain& c) {
    std::reverse(c.points.begin(), c.points.end());
    std::swap(c.from, c.to);
}

// Joins chains end to end through every node where exactly two of them meet, and renumbers the
// nodes that are left.
MedialAxis JoinThroughPlainNodes(std::vector<AxisChain> chains, uint32_t nodeCount) {
    std::vector<std::vector<uint32_t>> at(nodeCount);
    for (uint32_t i = 0; i < chains.size(); ++i) {
        at[chains[i].from].push_back(i);
        at[chains[i].to].push_back(i);
    }
    std::vector<bool> used(chains.size(), false);
    // Extends c at its `to` end while that end is a plain node with a chain not yet taken.
    auto extend = [&](AxisChain& c) {
        while (at[c.to].size() == 2 && c.to != c.from) {
            uint32_t next = UINT32_MAX;
            for (uint32_t k : at[c.to])
                if (!used[k]) next = k;
            if (next == UINT32_MAX) break;
            used[next] = true;
            AxisChain n = chains[next];
            if (n.from != c.to) Reverse(n);
            c.points.insert(c.points.end(), n.points.begin() + 1, n.points.end());
            c.to = n.to;
        }
    };
    std::vector<AxisChain> joined;
    for (uint32_t i = 0; i < chains.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        AxisChain c = chains[i];
        extend(c);
        Reverse(c);
        extend(c);
        joined.push_back(std::move(c));
    }
    std::vector<uint32_t> number(nodeCount, UINT32_MAX);
    MedialAxis axis;
    for (auto& c : joined) {
        for (uint32_t* n : {&c.from, &c.to}) {
            if (number[*n] == UINT32_MAX) number[*n] = axis.nodeCount++;
            *n = number[*n];
        }
    }
    axis.chains = std::move(joined);
    return axis;
}

}  // namespace

FilledArea GlyphFilledArea(const std::vector<uint8_t>& outline, double tolerance, double dx, double dy) {
    Flattener flat(tolerance, dx, dy);
    VisitNativeOutline(outline, flat);
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    for (auto& p : flat.paths)
        if (p.size() >= 3) clipper.AddPath(p, ClipperLib::ptSubject, true);
    FilledArea united;
    clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    // Chords shorter than a unit only add cells to the diagram.
    ClipperLib::CleanPolygons(united, 1.5);
    std::erase_if(united, [](const ClipperLib::Path& p) { return p.size() < 3; });
    return united;
}

MedialAxis BuildMedialAxis(const FilledArea& area, double tolerance) {
    const Edges e = CollectEdges(area);
    if (e.segments.empty()) return {};
    Diagram vd;
    bp::construct_voronoi(e.segments.begin(), e.segments.end(), &vd);

    const Diagram::vertex_type* base = vd.vertices().data();
    std::vector<AxisChain> chains;
    for (const auto& edge : vd.edges()) {
        const auto* twin = edge.twin();
        if (twin < &edge || !edge.is_primary() || !edge.is_finite()) continue;
        const Site s = SiteOf(*edge.cell(), e), t = SiteOf(*twin->cell(), e);
        const Pt v0{edge.vertex0()->x() / kAreaUnitsPerPixel, edge.vertex0()->y() / kAreaUnitsPerPixel};
        const Pt v1{edge.vertex1()->x() / kAreaUnitsPerPixel, edge.vertex1()->y() / kAreaUnitsPerPixel};
        if (!Inside(s, t, 0.5 * (v0 + v1), e)) continue;
        AxisChain c;
        c.points = SampleEdge(s, t, v0, v1, e, tolerance);
        c.from = static_cast<uint32_t>(edge.vertex0() - base);
        c.to = static_cast<uint32_t>(edge.vertex1() - base);
        chains.push_back(std::move(c));
    }
    return JoinThroughPlainNodes(std::move(chains), static_cast<uint32_t>(vd.vertices().size()));
}

double ChainLength(const AxisChain& chain) {
    double length = 0;
    for (std::size_t i = 1; i < chain.points.size(); ++i)
        length += std::hypot(chain.points[i].x - chain.points[i - 1].x,
                             chain.points[i].y - chain.points[i - 1].y);
    return length;
}

MedialAxis PruneCornerBranches(const MedialAxis& axis, double fraction) {
    std::vector<uint32_t> degree(axis.nodeCount, 0);
    for (const auto& c : axis.chains) {
        ++degree[c.from];
        ++degree[c.to];
    }
    std::vector<AxisChain> kept;
    for (const auto& c : axis.chains) {
        const bool freeFrom = degree[c.from] == 1, freeTo = degree[c.to] == 1;
        if (freeFrom != freeTo) {
            const AxisPoint& junction = freeFrom ? c.points.back() : c.points.front();
            if (ChainLength(c) < fraction * 2 * junction.r) continue;
        }
        kept.push_back(c);
    }
    return JoinThroughPlainNodes(std::move(kept), axis.nodeCount);
}

}  // namespace tracemill
