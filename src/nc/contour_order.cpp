#include "nc/contour_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tracemill {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Coordinates stay far below where a square could overflow, so the plain root serves; hypot's
// care for that costs half the ordering's time.
double Distance(const NcPoint& a, const NcPoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool IsClosed(ContourPoints c) {
    return c.size() >= 2 && c.front().x == c.back().x && c.front().y == c.back().y;
}

// The points a contour can be entered at: a closed contour's last point repeats its first.
std::size_t EntryCount(ContourPoints c) {
    if (c.empty()) return 0;
    return IsClosed(c) ? c.size() - 1 : 1;
}

// Where the tool leaves a contour entered at entry.
NcPoint ExitOf(ContourPoints c, std::size_t entry) { return IsClosed(c) ? c[entry] : c.back(); }

struct Box {
    double minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;
    void Add(const NcPoint& p) {
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    bool Holds(const Box& b) const {
        return minX <= b.minX && minY <= b.minY && maxX >= b.maxX && maxY >= b.maxY;
    }
};

bool Inside(const NcPoint& p, ContourPoints polygon) {
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const NcPoint& a = polygon[i];
        const NcPoint& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double Area(ContourPoints c) {
    double sum = 0.0;
    for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++)
        sum += (c[j].x - c[i].x) * (c[j].y + c[i].y);
    return std::fabs(sum) / 2;
}

// A grid over points, each tagged with its owner; owners can be dropped, and the nearest point
// of an owner that a filter accepts is found ring by ring around the query.
class PointGrid {
public:
    struct Item {
        NcPoint p;
        uint32_t owner;
        uint32_t index;
    };

    explicit PointGrid(const std::vector<Item>& items) {
        Box box;
        for (const Item& item : items) box.Add(item.p);
        if (items.empty()) box = Box{0, 0, 1, 1};
        minX_ = box.minX, minY_ = box.minY;
        const double width = std::max(box.maxX - box.minX, 1e-9);
        const double height = std::max(box.maxY - box.minY, 1e-9);
        // About two points a cell.
        const double cells = std::max(1.0, static_cast<double>(items.size()) / 2);
        cell_ = std::max(std::sqrt(width * height / cells), std::max(width, height) / 4096);
        columns_ = static_cast<int>(std::min(4096.0, std::floor(width / cell_) + 1));
        rows_ = static_cast<int>(std::min(4096.0, std::floor(height / cell_) + 1));
        cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
        for (const Item& item : items) cells_[CellOf(item.p)].push_back(item);
    }

    // The nearest item whose owner is live (else it is dropped from its cell) and accepted.
    template <typename Live, typename Accept>
    const Item* Nearest(const NcPoint& q, Live&& live, Accept&& accept) {
        const int qx = Column(q.x), qy = Row(q.y);
        const Item* best = nullptr;
        double bestDistance = kInfinity;
        const int rings = std::max(columns_, rows_) + 1;
        for (int r = 0; r <= rings; ++r) {
            for (int y = std::max(0, qy - r); y <= std::min(rows_ - 1, qy + r); ++y) {
                const bool edgeRow = y == qy - r || y == qy + r;
                for (int x = qx - r; x <= qx + r; x += edgeRow ? 1 : 2 * r) {
                    if (x >= 0 && x < columns_)
                        Visit(cells_[Index(x, y)], q, live, accept, best, bestDistance);
                    if (r == 0) break;
                }
            }
            // Every cell of the next ring lies at least r cells away.
            if (best && bestDistance <= static_cast<double>(r) * cell_) break;
        }
        return best;
    }

    // The owners of the k items nearest q, other than skip, nearest first.
    std::vector<uint32_t> KNearest(const NcPoint& q, std::size_t k, uint32_t skip) const {
        std::vector<std::pair<double, uint32_t>> best;  // sorted, at most k
        const int qx = Column(q.x), qy = Row(q.y);
        const int rings = std::max(columns_, rows_) + 1;
        for (int r = 0; r <= rings; ++r) {
            for (int y = std::max(0, qy - r); y <= std::min(rows_ - 1, qy + r); ++y) {
                const bool edgeRow = y == qy - r || y == qy + r;
                for (int x = qx - r; x <= qx + r; x += edgeRow ? 1 : 2 * r) {
                    if (x >= 0 && x < columns_) {
                        for (const Item& item : cells_[Index(x, y)]) {
                            if (item.owner == skip) continue;
                            const double d = Distance(q, item.p);
                            if (best.size() == k && d >= best.back().first) continue;
                            const auto at = std::upper_bound(best.begin(), best.end(),
                                                             std::make_pair(d, item.owner));
                            best.insert(at, {d, item.owner});
                            if (best.size() > k) best.pop_back();
                        }
                    }
                    if (r == 0) break;
                }
            }
            if (best.size() == k && best.back().first <= static_cast<double>(r) * cell_) break;
        }
        std::vector<uint32_t> owners;
        for (const auto& [d, owner] : best) owners.push_back(owner);
        return owners;
    }

private:
    template <typename Live, typename Accept>
    static void Visit(std::vector<Item>& cell, const NcPoint& q, Live& live, Accept& accept,
                      const Item*& best, double& bestDistance) {
        for (std::size_t k = 0; k < cell.size();) {
            if (!live(cell[k].owner)) {
                cell[k] = cell.back();
                cell.pop_back();
                continue;
            }
            if (accept(cell[k].owner)) {
                const double d = Distance(q, cell[k].p);
                if (d < bestDistance) bestDistance = d, best = &cell[k];
            }
            ++k;
        }
    }
    // Clamped before the cast: a point far outside the grid (the tool's start, say) would
    // otherwise make a cell number no int holds.
    static int CellNumber(double offset, double cell, int count) {
        const double n = std::floor(offset / cell);
        return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(count - 1)));
    }
    int Column(double x) const { return CellNumber(x - minX_, cell_, columns_); }
    int Row(double y) const { return CellNumber(y - minY_, cell_, rows_); }
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(x);
    }
    std::size_t CellOf(const NcPoint& p) const { return Index(Column(p.x), Row(p.y)); }

    double minX_ = 0, minY_ = 0, cell_ = 1;
    int columns_ = 1, rows_ = 1;
    std::vector<std::vector<Item>> cells_;
};

// The improvement passes over a tour of fixed points: node 0 is the start, which stays first;
// the tour returns to it.
class TourImprover {
public:
    TourImprover(std::vector<NcPoint> points, std::vector<std::size_t> tour,
                 const std::vector<std::vector<std::size_t>>& inside,
                 const std::vector<std::vector<std::size_t>>& holders)
        : points_(std::move(points)), tour_(std::move(tour)), inside_(inside), holders_(holders) {
        position_.resize(tour_.size());
        Reposition(0, tour_.size() - 1);
        FindNeighbours();
    }

    void Run() {
        // Don't-look bits: a node is looked at again only after a move near it.
        std::vector<std::size_t> queue(tour_.begin() + 1, tour_.end());
        std::vector<char> queued(tour_.size(), 1);
        queued[0] = 0;
        std::size_t moves = 0;
        const std::size_t maxMoves = 50 * tour_.size() + 1000;
        while (!queue.empty() && moves < maxMoves) {
            const std::size_t a = queue.back();
            queue.pop_back();
            queued[a] = 0;
            std::vector<std::size_t> touched;
            if (TwoOpt(a, touched) || OrOpt(a, touched)) {
                ++moves;
                touched.push_back(a);
                for (std::size_t n : touched) {
                    if (n != 0 && !queued[n]) queued[n] = 1, queue.push_back(n);
                }
            }
        }
    }

    const std::vector<std::size_t>& Tour() const { return tour_; }

private:
    static constexpr std::size_t kNeighbours = 8;
    static constexpr double kGain = 1e-9;

    std::size_t Size() const { return tour_.size(); }
    std::size_t At(std::size_t position) const { return tour_[position % Size()]; }
    double D(std::size_t a, std::size_t b) const { return Distance(points_[a], points_[b]); }
    void Reposition(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i <= to; ++i) position_[tour_[i]] = i;
    }

    void FindNeighbours() {
        std::vector<PointGrid::Item> items;
        for (std::size_t i = 0; i < points_.size(); ++i)
            items.push_back({points_[i], static_cast<uint32_t>(i), 0});
        const PointGrid grid(items);
        neighbours_.assign(points_.size(), {});
        for (std::size_t i = 0; i < points_.size(); ++i) {
            for (uint32_t owner : grid.KNearest(points_[i], kNeighbours, static_cast<uint32_t>(i)))
                neighbours_[i].push_back(owner);
        }
    }

    // Whether reversing the tour between positions from and to (inclusive) keeps every contour
    // before those it lies inside.
    bool MayReverse(std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i <= to; ++i) {
            for (std::size_t holder : holders_[tour_[i]]) {
                const std::size_t p = position_[holder];
                if (p >= from && p <= to) return false;
            }
        }
        return true;
    }

    void Reverse(std::size_t from, std::size_t to) {
        std::reverse(tour_.begin() + static_cast<std::ptrdiff_t>(from),
                     tour_.begin() + static_cast<std::ptrdiff_t>(to) + 1);
        Reposition(from, to);
    }

    bool TwoOpt(std::size_t a, std::vector<std::size_t>& touched) {
        const std::size_t i = position_[a];
        for (int side = 0; side < 2; ++side) {
            // side 0: the edge from a to its successor; side 1: from its predecessor to a.
            const std::size_t ia = side == 0 ? i : (i + Size() - 1) % Size();
            const std::size_t a1 = At(ia), a2 = At(ia + 1);
            const double removedA = D(a1, a2);
            for (std::size_t c : neighbours_[a]) {
                const std::size_t ic = position_[c];
                // New edges a-c and the two successors (or predecessors) joined.
                const std::size_t jc = side == 0 ? ic : (ic + Size() - 1) % Size();
                const std::size_t c1 = At(jc), c2 = At(jc + 1);
                if (c1 == a1 || c2 == a1 || c1 == a2) continue;
                const double gain = removedA + D(c1, c2) - D(a1, c1) - D(a2, c2);
                if (gain <= kGain) continue;
                // Reverse a2 .. c1 (positions ia+1 .. jc) or c2 .. a1.
                std::size_t from = std::min(ia, jc) + 1, to = std::max(ia, jc);
                if (!MayReverse(from, to)) continue;
                Reverse(from, to);
                touched.insert(touched.end(), {a1, a2, c1, c2});
                return true;
            }
        }
        return false;
    }

    // Moves a run of 1 to 3 nodes starting at a between a neighbour and the node next to it,
    // as it is or reversed.
    bool OrOpt(std::size_t a, std::vector<std::size_t>& touched) {
        const std::size_t n = Size();
        const std::size_t i = position_[a];
        for (std::size_t length = 1; length <= 3; ++length) {
            if (i + length - 1 >= n) break;
            const std::size_t last = i + length - 1;  // the run is positions i .. last
            const std::size_t before = At(i - 1), after = At(last + 1);
            const std::size_t first = tour_[i], end = tour_[last];
            const double removed = D(before, first) + D(end, after) - D(before, after);
            for (std::size_t c : neighbours_[a]) {
                const std::size_t ic = position_[c];
                if (ic >= i && ic <= last) continue;
                for (int side = 0; side < 2; ++side) {
                    // Between positions q and q+1.
                    const std::size_t q = side == 0 ? ic : (ic + n - 1) % n;
                    if (q + 1 == i || q == last) continue;
                    const std::size_t p1 = At(q), p2 = At(q + 1);
                    if ((q >= i && q <= last) || ((q + 1) % n >= i && (q + 1) % n <= last)) continue;
                    const double straight = D(p1, first) + D(end, p2) - D(p1, p2);
                    const double reversed = D(p1, end) + D(first, p2) - D(p1, p2);
                    const bool reverse = reversed < straight;
                    const double gain = removed - std::min(straight, reversed);
                    if (gain <= kGain) continue;
                    if (!MayMove(i, last, q, reverse)) continue;
                    Move(i, last, q, reverse);
                    touched.insert(touched.end(), {before, after, p1, p2, first, end});
                    return true;
                }
            }
        }
        return false;
    }

    // Whether the run i..last may go between q and q+1: the contours of the run stay after the
    // ones inside them and before the ones holding them.
    bool MayMove(std::size_t i, std::size_t last, std::size_t q, bool reverse) const {
        if (reverse && !MayReverse(i, last)) return false;
        for (std::size_t k = i; k <= last; ++k) {
            const std::size_t u = tour_[k];
            if (q > last) {
                for (std::size_t holder : holders_[u]) {
                    const std::size_t p = position_[holder];
                    if (p > last && p <= q) return false;
                }
            } else {
                for (std::size_t inner : inside_[u]) {
                    const std::size_t p = position_[inner];
                    if (p > q && p < i) return false;
                }
            }
        }
        return true;
    }

    void Move(std::size_t i, std::size_t last, std::size_t q, bool reverse) {
        std::vector<std::size_t> run(tour_.begin() + static_cast<std::ptrdiff_t>(i),
                                     tour_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        if (reverse) std::reverse(run.begin(), run.end());
        const auto begin = tour_.begin();
        if (q > last) {
            // Shift the nodes between the run and q back, the run after them.
            std::move(begin + static_cast<std::ptrdiff_t>(last) + 1,
                      begin + static_cast<std::ptrdiff_t>(q) + 1,
                      begin + static_cast<std::ptrdiff_t>(i));
            std::copy(run.begin(), run.end(), begin + static_cast<std::ptrdiff_t>(q - run.size()) + 1);
            Reposition(i, q);
        } else {
            std::move_backward(begin + static_cast<std::ptrdiff_t>(q) + 1,
                               begin + static_cast<std::ptrdiff_t>(i),
                               begin + static_cast<std::ptrdiff_t>(last) + 1);
            std::copy(run.begin(), run.end(), begin + static_cast<std::ptrdiff_t>(q) + 1);
            Reposition(q + 1, last);
        }
    }

    std::vector<NcPoint> points_;
    std::vector<std::size_t> tour_;
    std::vector<std::size_t> position_;
    const std::vector<std::vector<std::size_t>>& inside_;   // tour nodes inside each node
    const std::vector<std::vector<std::size_t>>& holders_;  // tour nodes holding each node
    std::vector<std::vector<std::size_t>> neighbours_;
};

// For each contour, those it lies inside.
std::vector<std::vector<std::size_t>> Holders(const std::vector<std::vector<std::size_t>>& inside) {
    std::vector<std::vector<std::size_t>> holders(inside.size());
    for (std::size_t b = 0; b < inside.size(); ++b)
        for (std::size_t a : inside[b]) holders[a].push_back(b);
    return holders;
}

// Shifts contour indices by one for the tour, whose node 0 is the start.
std::vector<std::vector<std::size_t>> AsNodes(const std::vector<std::vector<std::size_t>>& lists) {
    std::vector<std::vector<std::size_t>> nodes(lists.size() + 1);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        for (std::size_t v : lists[i]) nodes[i + 1].push_back(v + 1);
    }
    return nodes;
}

void EnterNearest(std::span<const ContourPoints> contours, std::vector<ContourVisit>& order,
                  NcPoint start) {
    NcPoint tool = start;
    for (ContourVisit& visit : order) {
        const ContourPoints c = contours[visit.contour];
        if (IsClosed(c)) {
            double best = kInfinity;
            for (std::size_t k = 0; k < EntryCount(c); ++k) {
                const double d = Distance(tool, c[k]);
                if (d < best) best = d, visit.entry = k;
            }
        }
        if (!c.empty()) tool = ExitOf(c, visit.entry);
    }
}

std::vector<ContourVisit> Improve(std::span<const ContourPoints> contours,
                                  const std::vector<ContourVisit>& order, NcPoint start,
                                  const std::vector<std::vector<std::size_t>>& insideNodes,
                                  const std::vector<std::vector<std::size_t>>& holderNodes) {
    // Each contour stands for its entry point; for a closed contour that is also where it is left.
    std::vector<NcPoint> points(contours.size() + 1, start);
    std::vector<std::size_t> entries(contours.size(), 0);
    std::vector<std::size_t> tour{0};
    for (const ContourVisit& visit : order) {
        const ContourPoints c = contours[visit.contour];
        points[visit.contour + 1] = c.empty() ? start : c[visit.entry];
        entries[visit.contour] = visit.entry;
        tour.push_back(visit.contour + 1);
    }
    TourImprover improver(points, tour, insideNodes, holderNodes);
    improver.Run();
    std::vector<ContourVisit> improved;
    for (std::size_t k = 1; k < improver.Tour().size(); ++k) {
        const std::size_t contour = improver.Tour()[k] - 1;
        improved.push_back({contour, entries[contour]});
    }
    return improved;
}

std::vector<ContourVisit> GreedyOrder(std::span<const ContourPoints> contours, NcPoint start,
                                      const std::vector<std::vector<std::size_t>>& inside);

}  // namespace

std::vector<std::vector<std::size_t>> ContoursInside(std::span<const ContourPoints> contours) {
    const std::size_t n = contours.size();
    std::vector<Box> boxes(n);
    std::vector<double> areas(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (const NcPoint& p : contours[i]) boxes[i].Add(p);
        if (contours[i].size() >= 3) areas[i] = Area(contours[i]);
    }
    // A sweep from left to right: a holder starts at or left of what it holds (the larger first
    // where two start together) and reaches at least as far right.
    std::vector<std::size_t> byLeft;
    for (std::size_t i = 0; i < n; ++i)
        if (!contours[i].empty()) byLeft.push_back(i);
    std::sort(byLeft.begin(), byLeft.end(), [&](std::size_t a, std::size_t b) {
        return boxes[a].minX != boxes[b].minX ? boxes[a].minX < boxes[b].minX : areas[a] > areas[b];
    });
    std::vector<std::vector<std::size_t>> inside(n);
    std::vector<std::size_t> open;  // begun left of here and not yet ended
    for (const std::size_t a : byLeft) {
        std::erase_if(open, [&](std::size_t b) { return boxes[b].maxX < boxes[a].minX; });
        for (const std::size_t b : open) {
            if (contours[b].size() < 3 || !(areas[a] < areas[b]) || !boxes[b].Holds(boxes[a])) continue;
            if (Inside(contours[a][0], contours[b])) inside[b].push_back(a);
        }
        open.push_back(a);
    }
    return inside;
}

std::vector<ContourVisit> GreedyContourOrder(std::span<const ContourPoints> contours, NcPoint start) {
    return GreedyOrder(contours, start, ContoursInside(contours));
}

namespace {

std::vector<ContourVisit> GreedyOrder(std::span<const ContourPoints> contours, NcPoint start,
                                      const std::vector<std::vector<std::size_t>>& inside) {
    const std::vector<std::vector<std::size_t>> holders = Holders(inside);
    std::vector<std::size_t> waiting(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i) waiting[i] = inside[i].size();
    std::vector<char> done(contours.size(), 0);

    std::vector<PointGrid::Item> items;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        for (std::size_t k = 0; k < EntryCount(contours[i]); ++k)
            items.push_back({contours[i][k], static_cast<uint32_t>(i), static_cast<uint32_t>(k)});
    }
    PointGrid grid(items);
    std::vector<ContourVisit> order;
    order.reserve(contours.size());
    NcPoint tool = start;
    const auto finish = [&](std::size_t contour, std::size_t entry) {
        order.push_back({contour, entry});
        done[contour] = 1;
        for (std::size_t holder : holders[contour]) --waiting[holder];
        if (!contours[contour].empty()) tool = ExitOf(contours[contour], entry);
    };
    // Empty contours have nothing to enter; they keep their place at the start.
    for (std::size_t i = 0; i < contours.size(); ++i)
        if (contours[i].empty()) finish(i, 0);
    while (order.size() < contours.size()) {
        const PointGrid::Item* item = grid.Nearest(
            tool, [&](uint32_t owner) { return !done[owner]; },
            [&](uint32_t owner) { return waiting[owner] == 0; });
        if (!item) break;  // cannot happen: the smallest contour left holds nothing
        finish(item->owner, item->index);
    }
    return order;
}

}  // namespace

std::vector<ContourVisit> ShortestContourOrder(std::span<const ContourPoints> contours, NcPoint start) {
    if (contours.size() < 2) return GreedyContourOrder(contours, start);
    const std::vector<std::vector<std::size_t>> inside = ContoursInside(contours);
    std::vector<ContourVisit> order = GreedyOrder(contours, start, inside);
    const std::vector<std::vector<std::size_t>> insideNodes = AsNodes(inside);
    const std::vector<std::vector<std::size_t>> holderNodes = AsNodes(Holders(inside));
    for (int round = 0; round < 2; ++round) {
        order = Improve(contours, order, start, insideNodes, holderNodes);
        EnterNearest(contours, order, start);
    }
    return order;
}

double TravelLength(std::span<const ContourPoints> contours, std::span<const ContourVisit> order,
                    NcPoint start) {
    double length = 0.0;
    NcPoint tool = start;
    for (const ContourVisit& visit : order) {
        const ContourPoints c = contours[visit.contour];
        if (c.empty()) continue;
        length += Distance(tool, c[visit.entry]);
        tool = ExitOf(c, visit.entry);
    }
    return length + Distance(tool, start);
}

}  // namespace tracemill
