#include "ops/vcarve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <string>
#include <unordered_map>

#include "ops/shape_key.h"
#include "platform/hershey_font.h"

namespace tracemill {
namespace {

// Appends the tool's moves, lifting and plunging only where the cut leaves the material.
class PathWriter {
public:
    // Points are given around (dx, dy): a glyph's own origin. Carries on from where the path's
    // last move left the tool (above the work).
    PathWriter(Toolpath& path, double safeZ, double dx = 0, double dy = 0)
        : path_(path), safeZ_(safeZ), dx_(dx), dy_(dy) {
        if (!path.moves.empty()) Set(path.moves.back().x, path.moves.back().y, path.moves.back().z);
    }

    bool Down() const { return down_; }
    double X() const { return x_ - dx_; }
    double Y() const { return y_ - dy_; }

    void StartAt(double x, double y, double z) {
        x += dx_;
        y += dy_;
        Lift();
        path_.moves.push_back({PathMoveKind::Rapid, x, y, safeZ_});
        path_.moves.push_back({PathMoveKind::Plunge, x, y, z});
        Set(x, y, z);
        down_ = true;
    }
    void CutTo(double x, double y, double z) {
        x += dx_;
        y += dy_;
        if (x == x_ && y == y_ && z == z_) return;
        path_.moves.push_back({PathMoveKind::Feed, x, y, z});
        Set(x, y, z);
    }
    void Lift() {
        if (!down_) return;
        path_.moves.push_back({PathMoveKind::Rapid, x_, y_, safeZ_});
        down_ = false;
    }
    double SafeZ() const { return safeZ_; }

private:
    void Set(double x, double y, double z) {
        x_ = x;
        y_ = y;
        z_ = z;
    }
    Toolpath& path_;
    double safeZ_;
    double dx_, dy_;
    bool down_ = false;
    double x_ = 0, y_ = 0, z_ = 0;
};

// Runs the tool along every chain of an axis once. From a node it first takes the branches that
// end without going anywhere else (shortest first) and comes back along the groove it has just
// cut, so the tool stays in the material; when nothing is left to cut where it stands, it goes
// back along its way to the nearest node with chains left, in the groove if that is no longer
// than the way up, across and down, and lifted otherwise.
template <class DepthOf>
void RunAxis(const MedialAxis& axis, const DepthOf& zOf, PathWriter& out) {
    const std::size_t n = axis.nodeCount;
    std::vector<std::vector<uint32_t>> at(n);
    std::vector<AxisPoint> where(n);
    for (uint32_t i = 0; i < axis.chains.size(); ++i) {
        const auto& c = axis.chains[i];
        at[c.from].push_back(i);
        at[c.to].push_back(i);
        where[c.from] = c.points.front();
        where[c.to] = c.points.back();
    }
    std::vector<double> length(axis.chains.size());
    for (std::size_t i = 0; i < length.size(); ++i) length[i] = ChainLength(axis.chains[i]);
    std::vector<bool> used(axis.chains.size(), false);
    std::vector<uint32_t> left(n, 0);  // chains not yet cut at each node
    for (std::size_t k = 0; k < n; ++k) left[k] = static_cast<uint32_t>(at[k].size());
    std::size_t remaining = axis.chains.size();

    auto farEnd = [&](uint32_t chain, uint32_t node) {
        const auto& c = axis.chains[chain];
        return c.from == node ? c.to : c.from;
    };
    auto cut = [&](uint32_t chain, uint32_t fromNode) {
        used[chain] = true;
        --remaining;
        const auto& c = axis.chains[chain];
        --left[c.from];
        --left[c.to];
        if (c.from == fromNode && c.to != fromNode) {
            for (const auto& p : c.points) out.CutTo(p.x, p.y, zOf(p));
        } else if (c.to == fromNode && c.from != fromNode) {
            for (auto it = c.points.rbegin(); it != c.points.rend(); ++it)
                out.CutTo(it->x, it->y, zOf(*it));
        } else {
            for (const auto& p : c.points) out.CutTo(p.x, p.y, zOf(p));
        }
    };

    struct Step {
        uint32_t chain;
        uint32_t from;
    };
    while (remaining > 0) {
        // Start where the tool is nearest: at a free end if there is one, as a start anywhere
        // else leaves a way to come back along.
        uint32_t start = UINT32_MAX;
        double best = std::numeric_limits<double>::infinity();
        for (int pass = 0; pass < 2 && start == UINT32_MAX; ++pass) {
            for (uint32_t k = 0; k < n; ++k) {
                if (left[k] == 0 || (pass == 0 && left[k] % 2 == 0)) continue;
                const double d = std::hypot(where[k].x - out.X(), where[k].y - out.Y());
                if (d < best) {
                    best = d;
                    start = k;
                }
            }
        }
        out.StartAt(where[start].x, where[start].y, zOf(where[start]));
        std::vector<Step> stack;
        uint32_t node = start;
        for (;;) {
            uint32_t next = UINT32_MAX;
            double nextLength = std::numeric_limits<double>::infinity();
            bool nextDead = false;
            for (uint32_t k : at[node]) {
                if (used[k]) continue;
                const uint32_t f = farEnd(k, node);
                const bool dead = f != node && left[f] == 1;
                if (next == UINT32_MAX || (dead && !nextDead) ||
                    (dead == nextDead && length[k] < nextLength)) {
                    next = k;
                    nextLength = length[k];
                    nextDead = dead;
                }
            }
            if (next != UINT32_MAX) {
                cut(next, node);
                stack.push_back({next, node});
                node = farEnd(next, node);
                continue;
            }
            // Nothing left here: back along the way to the nearest node with chains left.
            double back = 0;
            std::size_t depth = stack.size();
            while (depth > 0 && left[node] == 0) {
                const Step& s = stack[--depth];
                back += length[s.chain];
                node = s.from;
            }
            if (left[node] == 0) break;
            const AxisPoint& target = where[node];
            const double across = std::hypot(target.x - out.X(), target.y - out.Y());
            if (back <= across + 2 * (out.SafeZ() - zOf(target))) {
                for (std::size_t i = stack.size(); i-- > depth;) {
                    const Step& s = stack[i];
                    const auto& c = axis.chains[s.chain];
                    const bool forward = c.from == s.from;
                    // Walk it against the way it was cut.
                    if (forward) {
                        for (auto it = c.points.rbegin(); it != c.points.rend(); ++it)
                            out.CutTo(it->x, it->y, zOf(*it));
                    } else {
                        for (const auto& p : c.points) out.CutTo(p.x, p.y, zOf(p));
                    }
                }
            } else {
                out.StartAt(target.x, target.y, zOf(target));
            }
            stack.resize(depth);
        }
    }
    out.Lift();
}

// Adds a point wherever r crosses one of the radii along a chain: the depth bends there (where
// the tip starts to cut, where the depth limit is reached), and a straight move across the bend
// would take the bit deeper than the letter allows.
void SplitAtRadii(MedialAxis& axis, std::initializer_list<double> radii) {
    for (auto& c : axis.chains) {
        std::vector<AxisPoint> out;
        out.reserve(c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            if (i > 0) {
                const AxisPoint a = c.points[i - 1], b = c.points[i];
                std::vector<double> ts;
                for (double rho : radii)
                    if (rho > 0 && (a.r - rho) * (b.r - rho) < 0)
                        ts.push_back((rho - a.r) / (b.r - a.r));
                std::sort(ts.begin(), ts.end());
                for (double t : ts)
                    out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.r + t * (b.r - a.r)});
            }
            out.push_back(c.points[i]);
        }
        c.points = std::move(out);
    }
}

double HalfTan(const VCarveOptions& o) { return std::tan(o.angle * std::numbers::pi / 360.0); }

}  // namespace

void AppendStrokes(const std::vector<std::vector<StrokePoint>>& strokes, double depth, Toolpath& path) {
    if (strokes.empty() || depth <= 0) return;
    PathWriter out(path, path.safeZ);
    std::vector<bool> done(strokes.size(), false);
    for (std::size_t left = strokes.size(); left > 0; --left) {
        std::size_t best = 0;
        bool reversed = false;
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < strokes.size(); ++k) {
            if (done[k]) continue;
            const double a = std::hypot(strokes[k].front().x - out.X(), strokes[k].front().y - out.Y());
            const double b = std::hypot(strokes[k].back().x - out.X(), strokes[k].back().y - out.Y());
            if (std::min(a, b) < nearest) {
                nearest = std::min(a, b);
                best = k;
                reversed = b < a;
            }
        }
        done[best] = true;
        std::vector<StrokePoint> s = strokes[best];
        if (reversed) std::reverse(s.begin(), s.end());
        // Carry on without lifting where the stroke starts where the last one ended.
        if (out.Down() && s.front().x == out.X() && s.front().y == out.Y())
            out.CutTo(s.front().x, s.front().y, -depth);
        else
            out.StartAt(s.front().x, s.front().y, -depth);
        for (const auto& p : s) out.CutTo(p.x, p.y, -depth);
    }
    out.Lift();
}

double VCarveDepth(double r, const VCarveOptions& options) {
    double depth = (r - options.tip / 2) / HalfTan(options);
    if (options.maxDepth > 0) depth = std::min(depth, options.maxDepth);
    // Rounding where r meets the tip's radius must not leave the tip a hair below the surface,
    // where it would cut a circle of its own width into a corner narrower than that.
    return depth > 1e-9 ? depth : 0.0;
}

namespace {

// What a letter's V-carve needs, found once for each distinct letter shape (a text repeats
// its letters): the axis split where the depth bends, and the clearing rings.
struct VCarvePlan {
    MedialAxis axis;
    std::vector<ClipperLib::Paths> rings;  // innermost last
};

VCarvePlan PlanVCarve(const FilledArea& area, const VCarveOptions& options) {
    VCarvePlan plan;
    plan.axis = BuildMedialAxis(area, options.tolerance);
    const double reach = options.tip / 2 + options.maxDepth * HalfTan(options);
    SplitAtRadii(plan.axis, {options.tip / 2, options.maxDepth > 0 ? reach : 0.0});
    if (options.maxDepth <= 0) return plan;
    // Beyond the depth limit the bit cuts a circle of this radius; where the letter is wider
    // the rest is cleared at that depth by rings, each this radius inside the one before it,
    // which leaves no point further than the radius from a ring.
    bool wider = false;
    for (const auto& c : plan.axis.chains)
        for (const auto& p : c.points) wider = wider || p.r > reach;
    if (!wider) return plan;
    ClipperLib::ClipperOffset offset;
    offset.ArcTolerance = options.tolerance * kAreaUnitsPerPixel;
    offset.AddPaths(area, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    // Rings a little closer than the radius, as the offsets' round joins are chords.
    const double step = reach * 0.95;
    for (double inset = reach;; inset += step) {
        ClipperLib::Paths ring;
        offset.Execute(ring, -inset * kAreaUnitsPerPixel);
        if (ring.empty()) break;
        plan.rings.push_back(std::move(ring));
    }
    return plan;
}

void RunVCarve(const VCarvePlan& plan, const VCarveOptions& options, Toolpath& path, double dx,
               double dy) {
    PathWriter out(path, path.safeZ, dx, dy);
    RunAxis(
        plan.axis, [&](const AxisPoint& p) { return -VCarveDepth(p.r, options); }, out);
    const double z = -options.maxDepth;
    for (auto r = plan.rings.rbegin(); r != plan.rings.rend(); ++r) {
        for (const auto& ring : *r) {
            if (ring.empty()) continue;
            const double x0 = ring[0].X / kAreaUnitsPerPixel, y0 = ring[0].Y / kAreaUnitsPerPixel;
            out.StartAt(x0, y0, z);
            for (std::size_t i = 1; i < ring.size(); ++i)
                out.CutTo(ring[i].X / kAreaUnitsPerPixel, ring[i].Y / kAreaUnitsPerPixel, z);
            out.CutTo(x0, y0, z);
        }
    }
    out.Lift();
}

MedialAxis PlanCentreline(const FilledArea& area, const CentrelineOptions& options) {
    return PruneCornerBranches(BuildMedialAxis(area, options.tolerance), options.pruneFraction);
}

void RunCentreline(const MedialAxis& axis, const CentrelineOptions& options, Toolpath& path, double dx,
                   double dy) {
    PathWriter out(path, path.safeZ, dx, dy);
    RunAxis(
        axis, [&](const AxisPoint&) { return -options.depth; }, out);
}

// Each distinct shape among the areas planned once, in place, and run at every area's place:
// an area that is an earlier one moved by whole units runs that one's plan moved.
template <class Plan, class Make, class Run>
void EachAreaPlanned(const std::vector<FilledArea>& areas, const Make& make, const Run& run) {
    struct Planned {
        Plan plan;
        ClipperLib::IntPoint corner;
    };
    std::vector<Planned> plans;
    std::unordered_map<std::string, std::size_t> shapes;
    std::string key;
    for (const FilledArea& area : areas) {
        const ClipperLib::IntPoint corner = CornerOf(area);
        key.clear();
        for (const ClipperLib::Path& p : area) AppendShapeKey(key, p, corner);
        const auto [it, fresh] = shapes.try_emplace(key, plans.size());
        if (fresh) plans.push_back({make(area), corner});
        const Planned& planned = plans[it->second];
        run(planned.plan, static_cast<double>(corner.X - planned.corner.X) / kAreaUnitsPerPixel,
            static_cast<double>(corner.Y - planned.corner.Y) / kAreaUnitsPerPixel);
    }
}

}  // namespace

void AppendVCarves(const std::vector<FilledArea>& areas, const VCarveOptions& options, Toolpath& path) {
    EachAreaPlanned<VCarvePlan>(
        areas, [&](const FilledArea& a) { return PlanVCarve(a, options); },
        [&](const VCarvePlan& plan, double dx, double dy) { RunVCarve(plan, options, path, dx, dy); });
}

void AppendCentrelines(const std::vector<FilledArea>& areas, const CentrelineOptions& options,
                       Toolpath& path) {
    EachAreaPlanned<MedialAxis>(
        areas, [&](const FilledArea& a) { return PlanCentreline(a, options); },
        [&](const MedialAxis& axis, double dx, double dy) {
            RunCentreline(axis, options, path, dx, dy);
        });
}

void AppendVCarve(const FilledArea& area, const VCarveOptions& options, Toolpath& path) {
    RunVCarve(PlanVCarve(area, options), options, path, 0, 0);
}

void AppendCentreline(const FilledArea& area, const CentrelineOptions& options, Toolpath& path) {
    RunCentreline(PlanCentreline(area, options), options, path, 0, 0);
}

}  // namespace tracemill
