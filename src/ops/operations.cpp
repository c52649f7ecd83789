#include "ops/operations.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>

#include <clipper.hpp>

#include "ops/shape_key.h"
#include "platform/messages.h"
#include "platform/numtext.h"

namespace tracemill {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Integer units per unit of the program: 0.001, the resolution of the program's numbers.
constexpr double kScale = 1000.0;
// Ramps descend at this angle at most, gentle enough for a tool that cannot plunge.
constexpr double kRampDegrees = 5.0;
// A part of the letters the tool leaves is told of when it is at least as large as the tool's
// square, once the slivers a round tool always leaves in a corner are taken away: those
// narrower than this share of the radius (a right angle leaves one 0.34 r wide, 60 degrees
// 0.67 r).
constexpr double kCornerSliver = 0.35;

cInt ToInt(double v) { return static_cast<cInt>(std::llround(v * kScale)); }
double ToReal(cInt v) { return static_cast<double>(v) / kScale; }

std::string Number(double value) { return FormatGeneral(std::round(value * 1000.0) / 1000.0); }

// Offsets closed areas by delta (program units; negative shrinks), round joins.
Paths Offset(const Paths& area, double delta, double arcTolerance) {
    if (area.empty()) return {};
    ClipperLib::ClipperOffset offset(2.0, arcTolerance * kScale);
    offset.AddPaths(area, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Paths out;
    offset.Execute(out, delta * kScale);
    return out;
}

Paths Combine(const Paths& a, const Paths& b, ClipperLib::ClipType type) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    Paths out;
    clipper.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

std::size_t Holes(const Paths& area) {
    return static_cast<std::size_t>(std::count_if(
        area.begin(), area.end(), [](const Path& p) { return !ClipperLib::Orientation(p); }));
}

struct Box {
    cInt minX = std::numeric_limits<cInt>::max();
    cInt minY = std::numeric_limits<cInt>::max();
    cInt maxX = std::numeric_limits<cInt>::min();
    cInt maxY = std::numeric_limits<cInt>::min();
};

void Extend(Box& box, const Path& path) {
    for (const IntPoint& q : path) {
        box.minX = std::min(box.minX, q.X);
        box.minY = std::min(box.minY, q.Y);
        box.maxX = std::max(box.maxX, q.X);
        box.maxY = std::max(box.maxY, q.Y);
    }
}

Box BoxOf(const Paths& area) {
    Box box;
    for (const Path& p : area) Extend(box, p);
    return box;
}

Path PathOf(const Contour& contour) {
    Path path;
    path.reserve(contour.size());
    for (const NcPoint& p : contour) {
        const IntPoint q{ToInt(p.x), ToInt(p.y)};
        if (path.empty() || !(path.back() == q)) path.push_back(q);
    }
    while (path.size() > 1 && path.back() == path.front()) path.pop_back();
    return path;
}

// Which paths belong together: those whose boxes, grown by reach on every side, meet, and so
// on from each. Returns the groups, each in the paths' order, ordered by their first path.
std::vector<std::vector<std::size_t>> Neighbourhoods(const std::vector<Box>& boxes, cInt reach) {
    const std::size_t n = boxes.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    const auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::vector<std::size_t> byLeft(n);
    std::iota(byLeft.begin(), byLeft.end(), std::size_t{0});
    std::sort(byLeft.begin(), byLeft.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].minX < boxes[b].minX; });
    // A sweep along X: the boxes still open where this one begins.
    std::vector<std::size_t> open;
    for (const std::size_t i : byLeft) {
        const Box& b = boxes[i];
        std::erase_if(open, [&](std::size_t j) { return boxes[j].maxX + 2 * reach < b.minX; });
        for (const std::size_t j : open) {
            if (boxes[j].minY - 2 * reach <= b.maxY && b.minY - 2 * reach <= boxes[j].maxY) {
                const std::size_t a = root(i), c = root(j);
                if (a != c) parent[std::max(a, c)] = std::min(a, c);
            }
        }
        open.push_back(i);
    }
    // Every root is the smallest index of its group, so the groups come in the paths' order.
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> groupOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = root(i);
        if (r == i) {
            groupOf[i] = groups.size();
            groups.emplace_back();
        }
        groups[groupOf[r]].push_back(i);
    }
    return groups;
}

}  // namespace

std::vector<LetterGroup> GroupLetters(const std::vector<Contour>& contours, double reach) {
    Paths paths;
    paths.reserve(contours.size());
    std::vector<Box> boxes;
    boxes.reserve(contours.size());
    for (const Contour& contour : contours) {
        Path path = PathOf(contour);
        if (path.size() < 3) continue;
        boxes.emplace_back();
        Extend(boxes.back(), path);
        paths.push_back(std::move(path));
    }
    // A unit more than the offset, for its rounding.
    const cInt grown = ToInt(reach) + 1;
    std::vector<LetterGroup> groups;
    // A group's shape: its contours, in order, from the corner of its box.
    std::unordered_map<std::string, std::size_t> shapes;
    std::string key;
    for (const std::vector<std::size_t>& members : Neighbourhoods(boxes, grown)) {
        IntPoint corner{std::numeric_limits<cInt>::max(), std::numeric_limits<cInt>::max()};
        for (const std::size_t i : members) {
            corner.X = std::min(corner.X, boxes[i].minX);
            corner.Y = std::min(corner.Y, boxes[i].minY);
        }
        key.clear();
        for (const std::size_t i : members) AppendShapeKey(key, paths[i], corner);
        LetterGroup group;
        if (const auto seen = shapes.find(key); seen != shapes.end()) {
            const LetterGroup& first = groups[seen->second];
            group.shape = seen->second;
            group.shift = {corner.X - first.shift.X, corner.Y - first.shift.Y};
            group.area = first.area;
            for (Path& p : group.area)
                for (IntPoint& q : p) q.X += group.shift.X, q.Y += group.shift.Y;
            groups.push_back(std::move(group));
            continue;
        }
        ClipperLib::Clipper clipper;
        for (const std::size_t i : members) clipper.AddPath(paths[i], ClipperLib::ptSubject, true);
        clipper.Execute(ClipperLib::ctUnion, group.area, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        if (group.area.empty()) continue;
        group.shape = groups.size();
        // A first group's shift holds its corner until the groups are all found, for its twins.
        group.shift = corner;
        shapes.emplace(key, group.shape);
        groups.push_back(std::move(group));
    }
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].shape == i) groups[i].shift = {0, 0};
    return groups;
}

std::vector<ClipperLib::Paths> UnitedLetters(const std::vector<Contour>& contours, double reach) {
    std::vector<Paths> areas;
    for (LetterGroup& group : GroupLetters(contours, reach)) areas.push_back(std::move(group.area));
    return areas;
}

namespace {

Paths Joined(const std::vector<Paths>& groups) {
    Paths all;
    for (const Paths& group : groups) all.insert(all.end(), group.begin(), group.end());
    return all;
}

Paths Moved(Paths paths, IntPoint by) {
    for (Path& p : paths)
        for (IntPoint& q : p) q.X += by.X, q.Y += by.Y;
    return paths;
}

// f(i) for every group i, worked once for each shape and moved for the groups that repeat it.
template <typename T, typename F, typename Move>
std::vector<T> PerShape(const std::vector<LetterGroup>& groups, F&& f, Move&& move) {
    std::vector<T> out;
    out.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const LetterGroup& g = groups[i];
        out.push_back(g.shape == i ? f(i) : move(out[g.shape], g.shift));
    }
    return out;
}

std::vector<Paths> OffsetEach(const std::vector<LetterGroup>& groups, double delta, double tol) {
    return PerShape<Paths>(
        groups, [&](std::size_t i) { return Offset(groups[i].area, delta, tol); }, Moved);
}

double Unmoved(double value, IntPoint) { return value; }

Path Rectangle(cInt x0, cInt y0, cInt x1, cInt y1) {
    return Path{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Paths in the order they are cut: along X by their leftmost point, so the tool travels across
// the lettering once; with holesFirst, every hole before every outer boundary (a counter is cut
// while its letter is still held by the plate).
void OrderPaths(Paths& paths, bool holesFirst) {
    std::vector<std::pair<std::pair<int, cInt>, std::size_t>> keys;
    keys.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        cInt left = std::numeric_limits<cInt>::max();
        for (const IntPoint& q : paths[i]) left = std::min(left, q.X);
        const int rank = holesFirst && ClipperLib::Orientation(paths[i]) ? 1 : 0;
        keys.push_back({{rank, left}, i});
    }
    std::stable_sort(keys.begin(), keys.end());
    Paths ordered;
    ordered.reserve(paths.size());
    for (const auto& key : keys) ordered.push_back(std::move(paths[key.second]));
    paths = std::move(ordered);
}

// Writes the moves of one operation.
class PathBuilder {
public:
    PathBuilder(const OperationOptions& options, Toolpath& path) : options_(options), path_(path) {
        path_.safeZ = options.safeZ;
        path_.feed = options.feed;
        path_.plungeFeed = options.plungeFeed;
        path_.spindle = options.spindle;
        x_ = 0.0;
        y_ = 0.0;
        z_ = options.safeZ;
    }

    // Goes up to the travel height and over to (x, y).
    void TravelTo(double x, double y) {
        if (z_ < options_.retractZ) Add(PathMoveKind::Rapid, x_, y_, options_.retractZ);
        if (x != x_ || y != y_) Add(PathMoveKind::Rapid, x, y, z_);
        // From the start height down to the travel height at the rapid rate, as the engraving
        // program comes down before it plunges.
        if (z_ > options_.retractZ) Add(PathMoveKind::Rapid, x, y, options_.retractZ);
    }
    // A move of the cut: entering the material when it goes down, cutting otherwise.
    void CutTo(double x, double y, double z) {
        if (x == x_ && y == y_ && z == z_) return;
        Add(z < z_ ? PathMoveKind::Plunge : PathMoveKind::Feed, x, y, z);
    }
    void Reserve(std::size_t more) { path_.moves.reserve(path_.moves.size() + more); }
    double X() const { return x_; }
    double Y() const { return y_; }
    double Z() const { return z_; }

private:
    void Add(PathMoveKind kind, double x, double y, double z) {
        PathMove move;
        move.kind = kind;
        move.x = x;
        move.y = y;
        move.z = z;
        path_.moves.push_back(move);
        x_ = x;
        y_ = y;
        z_ = z;
    }

    const OperationOptions& options_;
    Toolpath& path_;
    double x_, y_, z_;
};

// One closed path of the tool's centre, walked by arc length.
class Loop {
public:
    explicit Loop(const Path& path) {
        points_.reserve(path.size() + 1);
        for (const IntPoint& q : path) points_.push_back({ToReal(q.X), ToReal(q.Y)});
        points_.push_back(points_.front());
        at_.reserve(points_.size());
        double s = 0.0;
        at_.push_back(0.0);
        for (std::size_t i = 1; i < points_.size(); ++i) {
            s += std::hypot(points_[i].x - points_[i - 1].x, points_[i].y - points_[i - 1].y);
            at_.push_back(s);
        }
    }
    double Length() const { return at_.back(); }
    std::size_t Vertices() const { return points_.size() - 1; }
    // The arc position of vertex i (0 .. Vertices()).
    double VertexAt(std::size_t i) const { return at_[i]; }
    NcPoint PointAt(double s) const {
        s = std::fmod(s, Length());
        if (s < 0) s += Length();
        const auto it = std::upper_bound(at_.begin(), at_.end(), s);
        const std::size_t i =
            std::min<std::size_t>(static_cast<std::size_t>(it - at_.begin()), at_.size() - 1);
        const std::size_t a = i - 1;
        const double span = at_[i] - at_[a];
        const double t = span > 0 ? (s - at_[a]) / span : 0.0;
        return {points_[a].x + (points_[i].x - points_[a].x) * t,
                points_[a].y + (points_[i].y - points_[a].y) * t};
    }

private:
    std::vector<NcPoint> points_;
    std::vector<double> at_;
};

// Arc intervals [from, to) of a loop where the tool rises over a tab, tabs evenly spaced.
struct Interval {
    double from, to;
};

std::vector<Interval> TabsOf(const Loop& loop, const OperationOptions& options) {
    std::vector<Interval> tabs;
    if (options.tabCount <= 0) return tabs;
    // The tool's centre stays up over the tab's width plus the tool's, so the material left
    // standing is the tab's width.
    const double span = options.tabWidth + options.tool.diameter;
    const double length = loop.Length();
    // A tab takes at most a third of a profile, so a short one gets fewer of them.
    const int fits = static_cast<int>(std::floor(length / (3.0 * span)));
    const int count = std::min(options.tabCount, fits);
    for (int i = 0; i < count; ++i) {
        const double centre = (i + 0.5) * length / count;
        tabs.push_back({centre - span / 2, centre + span / 2});
    }
    return tabs;
}

// Cuts one lap of a loop at depth z (and a ramp down to it from zFrom when ramping), starting
// at arc position start; returns the arc position where it ends. Over tabs the tool stays at
// tabTop.
double CutLap(PathBuilder& out, const Loop& loop, double start, double zFrom, double z, bool ramp,
              const std::vector<Interval>& tabs, double tabTop) {
    const double length = loop.Length();
    const double rampLength =
        ramp && zFrom > z ? std::min(length, (zFrom - z) / std::tan(kRampDegrees * M_PI / 180.0)) : 0.0;
    const double total = rampLength + length;
    const auto nominal = [&](double u) {
        return u >= rampLength ? z : zFrom + (z - zFrom) * (u / rampLength);
    };
    const auto inTab = [&](double u) {
        const double s = std::fmod(start + u, length);
        for (const Interval& tab : tabs)
            if (s >= tab.from && s < tab.to) return true;
        return false;
    };
    const auto zAt = [&](double u, bool after) {
        // The level just before or just after u, where a tab's edge makes a step.
        const double e = after ? 1e-9 : -1e-9;
        const double level = nominal(u);
        return inTab(u + e) ? std::max(level, tabTop) : level;
    };

    // Where anything changes: the vertices on the way (in order already, lap after lap), the
    // tabs' edges and the ramp's end (sorted, then merged in).
    std::vector<double> vertices;
    vertices.reserve(loop.Vertices() + loop.Vertices() / 8 + 2);
    std::vector<double> edges;
    edges.reserve(6 * tabs.size() + 2);
    for (int lap = 0; lap <= 2; ++lap) {
        const double shift = lap * length - start;
        if (shift >= total) break;
        for (std::size_t i = 0; i < loop.Vertices(); ++i) {
            const double u = loop.VertexAt(i) + shift;
            if (u >= total) break;
            if (u > 0) vertices.push_back(u);
        }
        for (const Interval& tab : tabs) {
            for (double edge : {tab.from, tab.to}) {
                const double u = edge + shift;
                if (u > 0 && u < total) edges.push_back(u);
            }
        }
    }
    if (rampLength > 0) edges.push_back(rampLength);
    edges.push_back(total);
    std::sort(edges.begin(), edges.end());
    std::vector<double> stops(vertices.size() + edges.size());
    std::merge(vertices.begin(), vertices.end(), edges.begin(), edges.end(), stops.begin());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());

    const NcPoint first = loop.PointAt(start);
    out.CutTo(first.x, first.y, zAt(0.0, true));
    for (double u : stops) {
        const NcPoint p = loop.PointAt(start + u);
        out.CutTo(p.x, p.y, zAt(u, false));
        if (u < total) out.CutTo(p.x, p.y, zAt(u, true));
    }
    return std::fmod(start + rampLength, length);
}

// Cuts closed paths at each depth: every path through all its passes before the next
// (profiles), or every path at one depth before the next depth (pocket rings, which clear
// the area level by level).
enum class PassOrder { PathByPath, LevelByLevel };

struct LoopJob {
    Loop loop;
    std::vector<Interval> tabs;
};

void CutLoops(PathBuilder& out, const Paths& paths, const std::vector<double>& depths,
              const OperationOptions& options, PassOrder order, bool withTabs, std::size_t& tabCount) {
    std::vector<LoopJob> jobs;
    jobs.reserve(paths.size());
    for (const Path& path : paths) {
        if (path.size() < 2) continue;
        LoopJob job{Loop(path), {}};
        if (job.loop.Length() <= 0) continue;
        // Tabs hold a letter in the plate; what falls out of a counter needs none.
        if (withTabs && ClipperLib::Orientation(path)) {
            job.tabs = TabsOf(job.loop, options);
            tabCount += job.tabs.size();
        }
        jobs.push_back(std::move(job));
    }
    // Room for every move up front: a lap moves to every vertex, up and down at every tab
    // edge, and travels to its start.
    std::size_t laps = 0;
    for (const LoopJob& job : jobs) laps += job.loop.Vertices() + 4 * job.tabs.size() + 6;
    out.Reserve(laps * depths.size());
    const bool ramp = options.entry == Entry::Ramp;
    const double tabTop = -options.depth + options.tabHeight;
    const auto cut = [&](const LoopJob& job, double& start, double zFrom, double z) {
        start = CutLap(out, job.loop, start, zFrom, z, ramp, job.tabs, tabTop);
    };
    const auto enter = [&](const LoopJob& job, double start, double zFrom) {
        const NcPoint p = job.loop.PointAt(start);
        out.TravelTo(p.x, p.y);
        // Ramping starts where the last pass left the material; plunging goes straight down.
        if (ramp) out.CutTo(p.x, p.y, zFrom);
    };
    if (order == PassOrder::PathByPath) {
        for (const LoopJob& job : jobs) {
            double start = 0.0;
            double zFrom = 0.0;
            enter(job, start, zFrom);
            for (double z : depths) {
                cut(job, start, zFrom, z);
                zFrom = z;
            }
        }
    } else {
        double zFrom = 0.0;
        for (double z : depths) {
            for (const LoopJob& job : jobs) {
                double start = 0.0;
                enter(job, start, zFrom);
                cut(job, start, zFrom, z);
            }
            zFrom = z;
        }
    }
}

// The closed path with as few of its vertices as keep it within tolerance (integer units) of
// itself: split at the vertex farthest from the first, then each half at the vertex farthest
// from its chord, while that is beyond the tolerance. Too few left for a ring, it stays whole.
Path Simplified(const Path& path, double tolerance) {
    const std::size_t n = path.size();
    if (n < 4) return path;
    const auto at = [&](std::size_t i) -> const IntPoint& { return path[i % n]; };
    // Squared distances, compared with the tolerance squared.
    const auto distance = [&](std::size_t a, std::size_t b, std::size_t i) {
        const double ax = static_cast<double>(at(a).X), ay = static_cast<double>(at(a).Y);
        const double dx = static_cast<double>(at(b).X) - ax, dy = static_cast<double>(at(b).Y) - ay;
        const double px = static_cast<double>(at(i).X) - ax, py = static_cast<double>(at(i).Y) - ay;
        const double lengthSquared = dx * dx + dy * dy;
        const double t =
            lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
        const double ex = px - t * dx, ey = py - t * dy;
        return ex * ex + ey * ey;
    };
    std::size_t far = 0;
    double farthest = -1.0;
    for (std::size_t i = 1; i < n; ++i) {
        const double d = distance(0, 0, i);
        if (d > farthest) {
            farthest = d;
            far = i;
        }
    }
    std::vector<char> keep(n, 0);
    keep[0] = keep[far] = 1;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, far}, {far, n}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        std::size_t worst = a;
        double worstDistance = tolerance * tolerance;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = distance(a, b, i);
            if (d > worstDistance) {
                worstDistance = d;
                worst = i;
            }
        }
        if (worst == a) continue;
        keep[worst] = 1;
        spans.push_back({a, worst});
        spans.push_back({worst, b});
    }
    Path kept;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) kept.push_back(path[i]);
    return kept.size() >= 3 ? kept : path;
}

// The rings that clear an area the tool's centre may run anywhere in, level by level: its
// boundary, then inward by the step-over until nothing is left.
//
// A ring is the one before it shrunk by the step-over, not the boundary shrunk by k of them:
// a deep offset of a finely traced outline sends a spike from every vertex across many
// others. The inner rings are simplified within half the tolerance first, or each would have
// twice the vertices of the one before (a round join makes two of every vertex of an arc).
// Only the boundary, the pocket's wall, is kept as the offset made it.
std::vector<Paths> RingLevels(const Paths& centreArea, double step, double arcTolerance) {
    std::vector<Paths> levels;
    if (centreArea.empty()) return levels;
    levels.push_back(centreArea);
    const double simplify = arcTolerance * kScale / 2;
    Paths ring = centreArea;
    for (Path& p : ring) p = Simplified(p, simplify);
    for (;;) {
        ring = Offset(ring, -step, arcTolerance);
        if (ring.empty()) break;
        for (Path& p : ring) p = Simplified(p, simplify);
        levels.push_back(ring);
    }
    return levels;
}

// The rings of every area, innermost level first, so every ring after the first cuts beside
// material already gone. Each group's rings are its own (the groups never meet), gathered
// level by level.
Paths PocketRings(std::vector<std::vector<Paths>>&& ringLevels) {
    std::vector<Paths> levels;
    for (std::vector<Paths>& area : ringLevels) {
        if (levels.size() < area.size()) levels.resize(area.size());
        for (std::size_t k = 0; k < area.size(); ++k)
            levels[k].insert(levels[k].end(), std::make_move_iterator(area[k].begin()),
                             std::make_move_iterator(area[k].end()));
    }
    Paths rings;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        OrderPaths(*level, false);
        for (Path& p : *level) rings.push_back(std::move(p));
    }
    return rings;
}

// The area of the parts of the letters the tool cannot reach from the centre area that are
// worth telling.
double AreaLeft(const Paths& letters, const Paths& centreArea, double r, double tol) {
    // What the tool leaves, opened by half the sliver's width so the corners' slivers vanish:
    // shrinking a difference is shrinking what is taken from and growing what is taken, which
    // spares cutting the letters into slivers along the whole outline first. Nothing is left
    // of most letters.
    const double half = kCornerSliver * r / 2;
    const Paths shrunk = Combine(Offset(letters, -half, tol), Offset(centreArea, r + half, tol),
                                 ClipperLib::ctDifference);
    if (shrunk.empty()) return 0.0;
    double area = 0.0;
    for (const Path& part : Offset(shrunk, half, tol)) {
        const double a = ClipperLib::Area(part) / (kScale * kScale);
        if (a >= 4 * r * r) area += a;
    }
    return area;
}

}  // namespace

std::vector<double> PassDepths(double depth, double stepDown) {
    std::vector<double> depths;
    const auto passes = static_cast<std::size_t>(std::max(1.0, std::ceil(depth / stepDown - 1e-9)));
    for (std::size_t i = 1; i <= passes; ++i)
        depths.push_back(-std::min(depth, stepDown * static_cast<double>(i)));
    return depths;
}

std::string CheckOperationOptions(const OperationOptions& o) {
    if (o.operation == Operation::Outline) return {};
    if (o.tool.kind != ToolKind::Flat) return Message(Msg::OpNeedsFlatTool);
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (!positive(o.tool.diameter))
        return Message(Msg::OpValueNotPositive, Message(Msg::NameToolDiameter));
    if (!positive(o.depth)) return Message(Msg::OpValueNotPositive, Message(Msg::NameDepth));
    if (!positive(o.stepDown)) return Message(Msg::OpValueNotPositive, Message(Msg::NameStepDown));
    if (!positive(o.feed)) return Message(Msg::OpValueNotPositive, Message(Msg::NameFeed));
    if (!positive(o.plungeFeed)) return Message(Msg::OpValueNotPositive, Message(Msg::NamePlungeFeed));
    if (o.stepOverPercent < 1 || o.stepOverPercent > 100) return Message(Msg::StepOverOutOfRange);
    if (!(std::isfinite(o.finish) && o.finish >= 0))
        return Message(Msg::OpValueNotPositive, Message(Msg::NameFinish));
    if (!(std::isfinite(o.clearMargin) && o.clearMargin >= 0))
        return Message(Msg::OpValueNotPositive, Message(Msg::NameClearMargin));
    if (o.depth / o.stepDown > 10000) return Message(Msg::TooManyPasses);
    if (o.operation == Operation::CutOut && o.tabCount > 0) {
        if (!positive(o.tabWidth)) return Message(Msg::OpValueNotPositive, Message(Msg::NameTabWidth));
        if (!positive(o.tabHeight) || o.tabHeight >= o.depth)
            return Message(Msg::TabHeightNotBelowDepth);
    }
    return {};
}

OperationResult MakeOperation(const std::vector<Contour>& contours, const OperationOptions& options) {
    OperationResult result;
    const auto refuse = [&](std::string message) {
        result.status = 1;
        result.error = std::move(message);
        result.path.moves.clear();
        return result;
    };
    if (std::string problem = CheckOperationOptions(options); !problem.empty())
        return refuse(std::move(problem));

    const double r = options.tool.diameter / 2;
    const double tol = std::max(options.arcTolerance, 0.001);
    // The farthest any offset reaches out of the letters.
    const double reach = r + std::max(options.finish, 0.0);
    const std::vector<LetterGroup> groups = GroupLetters(contours, reach);
    if (groups.empty()) return refuse(Message(Msg::NothingToCut));

    std::vector<double> depths = PassDepths(options.depth, options.stepDown);
    result.passes = depths.size() + (options.finish > 0 ? 1 : 0);
    PathBuilder out(options, result.path);

    switch (options.operation) {
    // Made along the letters' axis (axis_operation), not from offsets.
    case Operation::Outline:
    case Operation::VCarve:
    case Operation::Centreline: return refuse(Message(Msg::NothingToCut));
    case Operation::CutOut:
    case Operation::CutIn: {
        const double side = options.operation == Operation::CutOut ? 1.0 : -1.0;
        const std::vector<Paths> finishedGroups = OffsetEach(groups, side * r, tol);
        Paths finished = Joined(finishedGroups);
        if (finished.empty()) return refuse(Message(Msg::ToolTooLarge, Number(options.tool.diameter)));
        if (options.operation == Operation::CutOut) {
            std::size_t before = 0;
            for (const LetterGroup& group : groups) before += Holes(group.area);
            const std::size_t after = Holes(finished);
            const std::size_t lost = before > after ? before - after : 0;
            if (lost > 0) result.notes.push_back(Message(Msg::NoteCountersUncut, lost));
        } else {
            const std::vector<double> left = PerShape<double>(
                groups,
                [&](std::size_t i) { return AreaLeft(groups[i].area, finishedGroups[i], r, tol); },
                Unmoved);
            const double total = std::accumulate(left.begin(), left.end(), 0.0);
            if (total > 0) result.notes.push_back(Message(Msg::NoteNarrowLeft, Number(total)));
        }
        const bool tabs = options.operation == Operation::CutOut;
        if (options.finish > 0) {
            Paths rough = Joined(OffsetEach(groups, side * (r + options.finish), tol));
            OrderPaths(rough, true);
            CutLoops(out, rough, depths, options, PassOrder::PathByPath, tabs, result.tabs);
        }
        OrderPaths(finished, true);
        result.profiles = finished.size();
        std::size_t finishTabs = 0;
        const std::vector<double> last =
            options.finish > 0 ? std::vector<double>{-options.depth} : depths;
        CutLoops(out, finished, last, options, PassOrder::PathByPath, tabs, finishTabs);
        if (options.finish <= 0) result.tabs = finishTabs;
        break;
    }
    case Operation::Pocket:
    case Operation::Clear: {
        // The area the tool's centre may run in (its wall), a group at a time where the groups
        // stay apart (the pocket: each group's letters shrunk), or all at once (clear around:
        // the space between the letters is one area); and the rings that clear it.
        struct Pocket {
            Paths wall;
            double left = 0.0;
            std::vector<Paths> levels;
        };
        const double step = options.tool.diameter * options.stepOverPercent / 100.0;
        const auto levelsOf = [&](const Paths& wall) {
            return RingLevels(options.finish > 0 ? Offset(wall, -options.finish, tol) : wall, step, tol);
        };
        std::vector<Pocket> pockets;
        if (options.operation == Operation::Pocket) {
            pockets = PerShape<Pocket>(
                groups,
                [&](std::size_t i) {
                    Pocket pocket;
                    pocket.wall = Offset(groups[i].area, -r, tol);
                    pocket.left = AreaLeft(groups[i].area, pocket.wall, r, tol);
                    pocket.levels = levelsOf(pocket.wall);
                    return pocket;
                },
                [](const Pocket& pocket, IntPoint by) {
                    Pocket moved{Moved(pocket.wall, by), pocket.left, {}};
                    for (const Paths& level : pocket.levels) moved.levels.push_back(Moved(level, by));
                    return moved;
                });
        } else {
            std::vector<Paths> letters;
            for (const LetterGroup& group : groups) letters.push_back(group.area);
            const cInt margin = ToInt(options.clearMargin);
            Path area;
            if (margin > 0) {
                const Box box = BoxOf(Joined(letters));
                area = Rectangle(box.minX - margin, box.minY - margin, box.maxX + margin,
                                 box.maxY + margin);
            } else {
                area = Rectangle(0, 0, ToInt(options.workX), ToInt(options.workY));
            }
            Pocket around;
            around.wall = Combine(Offset(Paths{area}, -r, tol), Joined(OffsetEach(groups, r, tol)),
                                  ClipperLib::ctDifference);
            around.levels = levelsOf(around.wall);
            pockets.push_back(std::move(around));
        }
        double left = 0.0;
        std::vector<Paths> walls;
        std::vector<std::vector<Paths>> levels;
        for (Pocket& pocket : pockets) {
            left += pocket.left;
            if (pocket.wall.empty()) continue;
            walls.push_back(std::move(pocket.wall));
            levels.push_back(std::move(pocket.levels));
        }
        if (walls.empty()) return refuse(Message(Msg::ToolTooLarge, Number(options.tool.diameter)));
        if (left > 0) result.notes.push_back(Message(Msg::NoteNarrowLeft, Number(left)));
        const Paths rings = PocketRings(std::move(levels));
        result.profiles = rings.size();
        CutLoops(out, rings, depths, options, PassOrder::LevelByLevel, false, result.tabs);
        if (options.finish > 0) {
            Paths wall = Joined(walls);
            OrderPaths(wall, false);
            result.profiles += wall.size();
            CutLoops(out, wall, {-options.depth}, options, PassOrder::PathByPath, false, result.tabs);
        }
        break;
    }
    }
    // The way up and home is the program's ending, in the controller's own words.
    return result;
}

}  // namespace tracemill
