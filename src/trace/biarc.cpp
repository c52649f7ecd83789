#include "trace/biarc.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace tracemill {

namespace {

using P = RealPoint;
P Add(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P Sub(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P Mul(P a, double k) { return {a.x * k, a.y * k}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
double Length(P a) { return std::hypot(a.x, a.y); }
P Left(P a) { return {-a.y, a.x}; }

constexpr double kTwoPi = 2 * std::numbers::pi;

// Angle from a to b going round in the arc's direction, in [0, 2π).
double Turn(double from, double to, bool ccw) {
    double d = ccw ? to - from : from - to;
    d = std::fmod(d, kTwoPi);
    if (d < 0) d += kTwoPi;
    return d;
}

// The arc from p with tangent t (unit) through q; a line where q lies ahead on the tangent.
FittedArc ArcFrom(P p, P t, P q) {
    FittedArc arc;
    arc.start = p;
    arc.end = q;
    const P w = Sub(q, p);
    const double across = 2 * Dot(Left(t), w);
    const double ww = Dot(w, w);
    // Far below a thousandth of bulge over the chord: straight.
    if (std::fabs(across) <= 1e-9 * std::max(1.0, std::sqrt(ww)) || ww == 0) {
        arc.straight = true;
        return arc;
    }
    const double s = ww / across;
    arc.centre = Add(p, Mul(Left(t), s));
    arc.radius = std::fabs(s);
    arc.ccw = s > 0;
    const double a0 = std::atan2(p.y - arc.centre.y, p.x - arc.centre.x);
    const double a1 = std::atan2(q.y - arc.centre.y, q.x - arc.centre.x);
    arc.sweep = Turn(a0, a1, arc.ccw);
    // A radius beyond any work: a line is as good and is what a controller takes.
    if (arc.radius > 1e6) arc.straight = true;
    return arc;
}

// The biarc from p0 (tangent t0) to p1 (tangent t1), tangents of unit length; false where the
// construction has no answer (the ends side by side with equal tangents).
bool Biarc(P p0, P t0, P p1, P t1, FittedArc& first, FittedArc& second) {
    const P v = Sub(p1, p0);
    const P t = Add(t0, t1);
    const double vt = Dot(v, t);
    const double denominator = 2 * (1 - Dot(t0, t1));
    double d;
    if (denominator < 1e-12) {
        const double vt1 = Dot(v, t1);
        if (std::fabs(vt1) < 1e-12) return false;
        d = Dot(v, v) / (4 * vt1);
    } else {
        d = (-vt + std::sqrt(vt * vt + denominator * Dot(v, v))) / denominator;
    }
    const P joint = Mul(Add(Add(p0, p1), Mul(Sub(t0, t1), d)), 0.5);
    first = ArcFrom(p0, t0, joint);
    // The second arc, walked back from p1 against its tangent, then turned round.
    FittedArc back = ArcFrom(p1, Mul(t1, -1), joint);
    second = back;
    second.start = joint;
    second.end = p1;
    second.ccw = !back.ccw;
    return std::isfinite(joint.x) && std::isfinite(joint.y);
}

// The direction of the curve at t, looking a little along it where the derivative vanishes.
P Tangent(const std::function<P(double)>& at, const std::function<P(double)>& slope, double t,
          bool atStart) {
    P d = slope(t);
    if (Length(d) < 1e-12) {
        const double u = atStart ? std::min(1.0, t + 1e-4) : std::max(0.0, t - 1e-4);
        d = atStart ? Sub(at(u), at(t)) : Sub(at(t), at(u));
    }
    const double l = Length(d);
    return l > 0 ? Mul(d, 1 / l) : P{1, 0};
}

// The point a fraction f of the way along an arc (or line).
P PointOn(const FittedArc& arc, double f) {
    if (arc.straight) return Add(arc.start, Mul(Sub(arc.end, arc.start), f));
    const double a0 = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
    const double a = a0 + (arc.ccw ? 1 : -1) * arc.sweep * f;
    return {arc.centre.x + arc.radius * std::cos(a), arc.centre.y + arc.radius * std::sin(a)};
}

// How far the arcs and the curve from t0 to t1 stand apart, both ways: the curve's points from
// the arcs, and the arcs' points from the curve (a polyline of its samples, far finer than the
// tolerance asks).
double Deviation(const std::function<P(double)>& at, double t0, double t1, P p0, P p1,
                 std::initializer_list<const FittedArc*> arcs, int pieces) {
    // 32 samples for each curve segment the stretch spans.
    const int kSamples = 32 * std::max(1, static_cast<int>(std::ceil((t1 - t0) * pieces - 1e-9)));
    std::vector<P> curve(static_cast<std::size_t>(kSamples) + 1);
    double worst = 0;
    for (int k = 0; k <= kSamples; ++k) {
        curve[k] = k == 0 ? p0 : k == kSamples ? p1 : at(t0 + (t1 - t0) * k / kSamples);
        double nearest = HUGE_VAL;
        for (const FittedArc* arc : arcs) nearest = std::min(nearest, DistanceToArc(*arc, curve[k]));
        worst = std::max(worst, nearest);
    }
    for (const FittedArc* arc : arcs) {
        for (int k = 1; k < 8; ++k) {
            const P q = PointOn(*arc, k / 8.0);
            double nearest = HUGE_VAL;
            for (int j = 0; j < kSamples; ++j) {
                FittedArc piece;
                piece.start = curve[j];
                piece.end = curve[j + 1];
                piece.straight = true;
                nearest = std::min(nearest, DistanceToArc(piece, q));
            }
            worst = std::max(worst, nearest);
        }
    }
    return worst;
}

double Fit(const std::function<P(double)>& at, const std::function<P(double)>& slope, double t0,
           double t1, double tolerance, int pieces, int depth, std::vector<FittedArc>& out) {
    const P p0 = at(t0), p1 = at(t1);
    // One arc, where it does: tangent to the curve at its start and through its end.
    if (Length(Sub(p1, p0)) > 0) {
        const FittedArc one = ArcFrom(p0, Tangent(at, slope, t0, true), p1);
        if (one.straight || one.sweep <= 3) {
            const double error = Deviation(at, t0, t1, p0, p1, {&one}, pieces);
            if (error <= tolerance) {
                out.push_back(one);
                return error;
            }
        }
    }
    FittedArc first, second;
    double worst = HUGE_VAL;
    const bool built = Length(Sub(p1, p0)) > 0 && Biarc(p0, Tangent(at, slope, t0, true), p1,
                                                        Tangent(at, slope, t1, false), first, second);
    if (built) {
        worst = Deviation(at, t0, t1, p0, p1, {&first, &second}, pieces);
        // Arcs that run round far beyond the curve's turn do not follow it.
        if (first.sweep > 3 || second.sweep > 3) worst = HUGE_VAL;
    } else if (Length(Sub(p1, p0)) == 0 && depth > 0) {
        return 0;  // nothing left to follow
    }
    if (worst <= tolerance || depth >= 18) {
        if (!built) {
            FittedArc line;
            line.start = p0;
            line.end = p1;
            line.straight = true;
            out.push_back(line);
            return Length(Sub(at((t0 + t1) / 2), Mul(Add(p0, p1), 0.5)));
        }
        out.push_back(first);
        out.push_back(second);
        return worst;
    }
    const double middle = (t0 + t1) / 2;
    const double a = Fit(at, slope, t0, middle, tolerance, pieces, depth + 1, out);
    const double b = Fit(at, slope, middle, t1, tolerance, pieces, depth + 1, out);
    return std::max(a, b);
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

double FitArcs(const std::function<RealPoint(double)>& at, const std::function<RealPoint(double)>& slope,
               double tolerance, std::vector<FittedArc>& out, int pieces) {
    return Fit(at, slope, 0, 1, tolerance, pieces, 0, out);
}

}  // namespace tracemill
