#include "trace/biarc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tracemill {

namespace {

using P = RealPoint;
P Add(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P Sub(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P Mul(P a, double k) { return {a.x * k, a.y * k}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
double Cross(P a, P b) { return a.x * b.y - a.y * b.x; }
double Length(P a) { return std::hypot(a.x, a.y); }
P Left(P a) { return {-a.y, a.x}; }

constexpr double kTwoPi = 2 * std::numbers::pi;
// An arc stops short of a half turn, where the program writer would split it (the shorter way
// round must be the one meant).
constexpr double kLongestSweep = 2.9;
// Pieces meeting at a sharper angle than this keep their corner as an end: an arc could only
// round it off by the tolerance, and the letter's corners are meant to be sharp.
const double kCornerCos = std::cos(0.35);
// A curve is measured by the chords between its samples, each of which it leaves by at most
// a share kChordShare of the tolerance; never fewer than kLeastSamples of them.
constexpr double kChordShare = 0.02;
constexpr int kLeastSamples = 6;
constexpr double kMostSamples = 4096;
// Steps of the search for the farthest end within a piece: a 1/1024 of it.
constexpr int kEndSteps = 10;

// Angle from a to b going round in the arc's direction, in [0, 2π).
double Turn(double from, double to, bool ccw) {
    double d = ccw ? to - from : from - to;
    d = std::fmod(d, kTwoPi);
    if (d < 0) d += kTwoPi;
    return d;
}

// How far the chord over a step dt of the piece's parameter can stand off the piece, over dt²:
// an eighth of the largest second derivative (linear in t on a cubic, so largest at an end).
double Bend(const OutlinePiece& piece) {
    const P* p = piece.p;
    switch (piece.kind) {
    case OutlinePiece::Kind::Line: return 0;
    case OutlinePiece::Kind::Quadratic: return 2 * Length(Add(Sub(p[0], Mul(p[1], 2)), p[2])) / 8;
    case OutlinePiece::Kind::Cubic:
        return 6 *
               std::max(Length(Add(Sub(p[0], Mul(p[1], 2)), p[2])),
                        Length(Add(Sub(p[1], Mul(p[2], 2)), p[3]))) /
               8;
    }
    return 0;
}

P PieceAt(const OutlinePiece& piece, double t) {
    const P* p = piece.p;
    const double u = 1 - t;
    switch (piece.kind) {
    case OutlinePiece::Kind::Line: return Add(Mul(p[0], u), Mul(p[1], t));
    case OutlinePiece::Kind::Quadratic:
        return Add(Add(Mul(p[0], u * u), Mul(p[1], 2 * u * t)), Mul(p[2], t * t));
    case OutlinePiece::Kind::Cubic:
        return Add(Add(Mul(p[0], u * u * u), Mul(p[1], 3 * u * u * t)),
                   Add(Mul(p[2], 3 * u * t * t), Mul(p[3], t * t * t)));
    }
    return p[0];
}

// The direction the piece leaves its start in (atEnd false) or arrives at its end in: the first
// control point apart from that end.
P EndDirection(const OutlinePiece& piece, bool atEnd) {
    const int last = piece.kind == OutlinePiece::Kind::Line        ? 1
                     : piece.kind == OutlinePiece::Kind::Quadratic ? 2
                                                                   : 3;
    for (int k = 1; k <= last; ++k) {
        const P d = atEnd ? Sub(piece.p[last], piece.p[last - k]) : Sub(piece.p[k], piece.p[0]);
        const double l = Length(d);
        if (l > 0) return Mul(d, 1 / l);
    }
    return {0, 0};
}

// The arc from a to b of signed curvature k (above 0 counter-clockwise; 0 a line), the shorter
// way round.
FittedArc ArcOf(P a, P b, double k) {
    FittedArc arc;
    arc.start = a;
    arc.end = b;
    const double chord = Length(Sub(b, a));
    // A radius beyond any work: a line is as good and is what a controller takes.
    if (!(std::fabs(k) > 1e-6) || chord == 0) {
        arc.straight = true;
        return arc;
    }
    arc.radius = 1 / std::fabs(k);
    const double half = std::min(1.0, chord / (2 * arc.radius));
    const double d = arc.radius * std::sqrt(std::max(0.0, 1 - half * half));
    const P normal = Mul(Left(Sub(b, a)), 1 / chord);
    arc.centre = Add(Mul(Add(a, b), 0.5), Mul(normal, k > 0 ? d : -d));
    arc.ccw = k > 0;
    arc.sweep = 2 * std::asin(half);
    return arc;
}

// A stretch of the outline from s0 to s1 (piece i runs from i to i + 1) as points to measure:
// dense on curves, the ends and a few between on lines, whose parts are also kept whole.
class Stretch {
public:
    Stretch(std::span<const OutlinePiece> pieces, double tolerance)
        : pieces_(pieces), bends_(pieces.size()) {
        for (std::size_t i = 0; i < pieces.size(); ++i) bends_[i] = Bend(pieces[i]);
        slack_ = kChordShare * tolerance;
    }

    P At(double s) const {
        const auto n = static_cast<double>(pieces_.size());
        const double i = std::clamp(std::floor(s), 0.0, n - 1);
        return PieceAt(pieces_[static_cast<std::size_t>(i)], s - i);
    }

    // The samples of the stretch from s0 to s1 and the chords between them, each with the bound
    // of the piece's distance from it.
    void Take(double s0, double s1) {
        samples_.clear();
        chords_.clear();
        for (auto i = static_cast<std::size_t>(std::floor(s0));
             i < pieces_.size() && static_cast<double>(i) < s1; ++i) {
            const OutlinePiece& piece = pieces_[i];
            const double base = static_cast<double>(i);
            const double t0 = std::max(0.0, s0 - base), t1 = std::min(1.0, s1 - base);
            if (t1 <= t0) continue;
            const double dt = t1 - t0;
            // Steps of dt / n leave the piece within bend (dt / n)² of their chords.
            const double steps = std::ceil(dt * std::sqrt(bends_[i] / slack_));
            const int n = piece.kind == OutlinePiece::Kind::Line
                              ? 4
                              : static_cast<int>(
                                    std::clamp(steps, static_cast<double>(kLeastSamples), kMostSamples));
            const double off = bends_[i] * (dt / n) * (dt / n);
            const std::size_t first = samples_.size();
            for (int j = 0; j <= n; ++j) samples_.push_back(PieceAt(piece, t0 + dt * j / n));
            if (piece.kind == OutlinePiece::Kind::Line) {
                chords_.push_back({first, first + static_cast<std::size_t>(n), 0.0});
            } else {
                for (int j = 0; j < n; ++j) chords_.push_back({first + j, first + j + 1, off});
            }
        }
    }

    // The largest distance of the stretch from the arc: on each chord at its ends and at its point
    // nearest the arc's centre (a line strays from a circle most at one of these), and the chord's
    // own distance from the piece on top.
    double Error(const FittedArc& arc) {
        distances_.resize(samples_.size());
        for (std::size_t k = 0; k < samples_.size(); ++k)
            distances_[k] = DistanceToArc(arc, samples_[k]);
        double worst = 0;
        for (const Chord& chord : chords_) {
            double d = std::max(distances_[chord.from], distances_[chord.to]);
            if (!arc.straight) {
                const P a = samples_[chord.from];
                const P v = Sub(samples_[chord.to], a);
                const double vv = Dot(v, v);
                const double t = vv > 0 ? Dot(Sub(arc.centre, a), v) / vv : 0;
                if (t > 0 && t < 1) d = std::max(d, DistanceToArc(arc, Add(a, Mul(v, t))));
            }
            worst = std::max(worst, d + chord.off);
        }
        return worst;
    }

    // The arc (or line) from the stretch's start a to its end b that strays least from its
    // samples, within tolerance; false when none does.
    bool Fit(P a, P b, double tolerance, FittedArc& best, double& error) {
        const P v = Sub(b, a);
        const double chord = Length(v);
        if (chord == 0) return false;
        const P normal = Mul(Left(v), 1 / chord);
        const P middle = Mul(Add(a, b), 0.5);
        // Each sample's height over the chord, and the curvature of the circle through a, b and it.
        double most = 0;
        double low = HUGE_VAL, high = -HUGE_VAL;
        const double limit = 2 * std::sin(kLongestSweep / 2) / chord;
        for (const P& q : samples_) {
            const double h = Dot(Sub(q, middle), normal);
            most = std::max(most, std::fabs(h));
            const double qa = Length(Sub(q, a)), qb = Length(Sub(q, b));
            if (qa * qb == 0) continue;
            // A sample on the right is passed counter-clockwise (the centre on the left).
            const double k = std::clamp(-2 * Cross(v, Sub(q, a)) / (chord * qa * qb), -limit, limit);
            low = std::min(low, k);
            high = std::max(high, k);
        }
        if (most <= tolerance) {
            best = ArcOf(a, b, 0);
            error = Error(best);
            if (error <= tolerance) return true;
        }
        if (!(low <= high)) return false;
        // The curvature whose circle through a and b leaves the largest distance of a sample
        // least. The distance is taken as the sample's power over the circle's diameter,
        // (|q - m|² - c²/4) |k|/2 - sign(k) h √(1 - k²c²/4) (m the chord's middle, c its length,
        // h the height over the chord), which is the distance itself to far below the tolerance
        // and needs no root per sample.
        const double quarter = chord * chord / 4;
        const auto worstAt = [&](double k) {
            const double across = (k > 0 ? 1 : -1) * std::sqrt(std::max(0.0, 1 - k * k * quarter));
            double worst = 0;
            for (const P& q : samples_) {
                const P w = Sub(q, middle);
                const double e = (Dot(w, w) - quarter) * std::fabs(k) / 2 - across * Dot(w, normal);
                worst = std::max(worst, std::fabs(e));
            }
            return worst;
        };
        // Golden-section search: the largest distance falls and then rises with k.
        constexpr double kGolden = 0.6180339887498949;
        double lo = low, hi = high;
        double k1 = hi - kGolden * (hi - lo), k2 = lo + kGolden * (hi - lo);
        double f1 = worstAt(k1), f2 = worstAt(k2);
        for (int step = 0; step < 40 && hi - lo > 1e-9 * (std::fabs(lo) + std::fabs(hi)); ++step) {
            if (f1 <= f2) {
                hi = k2;
                k2 = k1;
                f2 = f1;
                k1 = hi - kGolden * (hi - lo);
                f1 = worstAt(k1);
            } else {
                lo = k1;
                k1 = k2;
                f1 = f2;
                k2 = lo + kGolden * (hi - lo);
                f2 = worstAt(k2);
            }
        }
        const double k = (lo + hi) / 2;
        if (worstAt(k) > tolerance) return false;
        const FittedArc arc = ArcOf(a, b, k);
        const double e = Error(arc);
        if (e > tolerance) return false;
        best = arc;
        error = e;
        return true;
    }

private:
    struct Chord {
        std::size_t from, to;  // samples
        double off;            // how far the piece may stand off the chord
    };
    std::span<const OutlinePiece> pieces_;
    std::vector<double> bends_;
    double slack_ = 0;
    std::vector<P> samples_;
    std::vector<Chord> chords_;
    std::vector<double> distances_;
};

// Fits the smooth run of pieces first..last (inclusive) from its start: each arc as far along
// as one can go, the end sought first among the joins of pieces and then within a piece.
double FitRun(Stretch& stretch, std::size_t first, std::size_t last, double tolerance,
              std::vector<FittedArc>& out) {
    double worst = 0;
    double from = static_cast<double>(first);
    const double to = static_cast<double>(last + 1);
    FittedArc arc;
    double error = 0;
    const auto fits = [&](double end, FittedArc& found, double& e) {
        stretch.Take(from, end);
        return stretch.Fit(stretch.At(from), stretch.At(end), tolerance, found, e);
    };
    while (from < to) {
        double reached = from;
        FittedArc kept;
        double keptError = 0;
        if (fits(to, arc, error)) {
            reached = to;
            kept = arc;
            keptError = error;
        } else {
            // The farthest join that fits, then the farthest point before the next join.
            double lo = from, hi = to;
            auto joinLo = static_cast<int64_t>(std::floor(from)) + 1;
            auto joinHi = static_cast<int64_t>(last);  // joins below `to`
            while (joinLo <= joinHi) {
                const int64_t mid = joinLo + (joinHi - joinLo) / 2;
                if (fits(static_cast<double>(mid), arc, error)) {
                    lo = static_cast<double>(mid);
                    kept = arc;
                    keptError = error;
                    joinLo = mid + 1;
                } else {
                    hi = static_cast<double>(mid);
                    joinHi = mid - 1;
                }
            }
            hi = std::min(hi, std::floor(lo) + 1);
            for (int step = 0; step < kEndSteps; ++step) {
                const double mid = (lo + hi) / 2;
                if (fits(mid, arc, error)) {
                    lo = mid;
                    kept = arc;
                    keptError = error;
                } else {
                    hi = mid;
                }
            }
            reached = lo;
            if (reached == from) {
                // Nothing fits even a 1/1024 of a piece (a curve that turns on the spot): a line.
                reached = hi;
                kept = ArcOf(stretch.At(from), stretch.At(reached), 0);
                stretch.Take(from, reached);
                keptError = stretch.Error(kept);
            }
        }
        out.push_back(kept);
        worst = std::max(worst, keptError);
        from = reached;
    }
    return worst;
}

}  // namespace

double DistanceToArc(const FittedArc& arc, RealPoint p) {
    if (arc.straight) {
        const P v = Sub(arc.end, arc.start);
        const double ll = Dot(v, v);
        const double t = ll > 0 ? std::clamp(Dot(Sub(p, arc.start), v) / ll, 0.0, 1.0) : 0.0;
        return Length(Sub(p, Add(arc.start, Mul(v, t))));
    }
    const double a0 = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
    const double a = std::atan2(p.y - arc.centre.y, p.x - arc.centre.x);
    if (Turn(a0, a, arc.ccw) <= arc.sweep) return std::fabs(Length(Sub(p, arc.centre)) - arc.radius);
    return std::min(Length(Sub(p, arc.start)), Length(Sub(p, arc.end)));
}

double FitOutline(std::span<const OutlinePiece> pieces, double tolerance, std::vector<FittedArc>& out) {
    Stretch stretch(pieces, tolerance);
    double worst = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool corner =
            i + 1 == pieces.size() ||
            Dot(EndDirection(pieces[i], true), EndDirection(pieces[i + 1], false)) < kCornerCos;
        if (!corner) continue;
        worst = std::max(worst, FitRun(stretch, first, i, tolerance, out));
        first = i + 1;
    }
    return worst;
}

}  // namespace tracemill
