#include "trace/tracer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <new>
#include <system_error>

#include "platform/messages.h"
#include "platform/large_buffer.h"
#include "platform/numtext.h"
#include "trace/biarc.h"
#include "trace/number_writer.h"

namespace tracemill {

namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(Read16(p)) | (static_cast<uint32_t>(Read16(p + 2)) << 16);
}
FIXED ReadFixed(const uint8_t* p) {
    FIXED f;
    f.fract = Read16(p);
    f.value = static_cast<int16_t>(Read16(p + 2));
    return f;
}

using Point = RealPoint;
Point ReadPoint(const uint8_t* p) { return PointFxToReals(POINTFX{ReadFixed(p), ReadFixed(p + 4)}); }

// Pixel of the outline image: the fraction cut toward zero, and values beyond the 32-bit range
// held at its ends (a cast would be undefined there).
int32_t Truncate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The way out named in the message is the setting that made the text so large.
std::string TooLargeMessage(const TraceOptions& options) {
    return Message(WithinTolerance(options.mode) ? Msg::CoordinateTextTooLargeForTolerance
                                                 : Msg::CoordinateTextTooLarge,
                   options.maxTextBytes >> 20);
}

// Where a walk over one character's records ended.
enum class WalkEnd { Done, Stopped, Foreign, Damaged };

// The contour walk over one character's native records, shared by the trace and its estimate.
// The visitor is told of each contour's start, the leading line of every record (the point the
// record before ended on), each point of a line record, each quadratic segment of a spline
// record (start A, control B, end E), each cubic curve of a fine outline's cubic record, the
// end of each record, and the end of each contour with
// its start and last point. Lead, LinePoint, Segment, Cubic and RecordEnd return false to stop
// the walk.
template <class Visitor>
WalkEnd Walk(const uint8_t* data, std::size_t size, Visitor& visit, uint16_t& foreignType) {
    std::size_t pos = 0;
    while (size - pos >= sizeof(TTPOLYGONHEADER)) {
        const uint32_t cb = Read32(data + pos);
        if (Read32(data + pos + 4) != TT_POLYGON_TYPE) break;
        if (cb < sizeof(TTPOLYGONHEADER) || cb > size - pos) return WalkEnd::Damaged;
        const Point s = ReadPoint(data + pos + 8);
        Point p = s;
        visit.BeginContour(s);

        std::size_t rec = pos + sizeof(TTPOLYGONHEADER);
        std::size_t remaining = cb - sizeof(TTPOLYGONHEADER);
        while (remaining > 0) {
            if (remaining < 4) return WalkEnd::Damaged;
            const uint16_t type = Read16(data + rec);
            const uint16_t count = Read16(data + rec + 2);
            // Every record starts with the point the one before ended on.
            if (!visit.Lead(p)) return WalkEnd::Stopped;
            if (type != TT_PRIM_LINE && type != TT_PRIM_QSPLINE && type != TT_PRIM_CSPLINE) {
                foreignType = type;
                return WalkEnd::Foreign;
            }
            const std::size_t recordSize = 4 + std::size_t{8} * count;
            if (recordSize > remaining) return WalkEnd::Damaged;
            const uint8_t* q = data + rec + 4;

            if (type == TT_PRIM_CSPLINE) {
                if (count % 3 != 0) return WalkEnd::Damaged;
                for (uint16_t k = 0; k < count; k += 3) {
                    const Point c1 = ReadPoint(q + 8 * k);
                    const Point c2 = ReadPoint(q + 8 * (k + 1));
                    const Point e = ReadPoint(q + 8 * (k + 2));
                    if (!visit.Cubic(p, c1, c2, e)) return WalkEnd::Stopped;
                    p = e;
                }
            } else if (type == TT_PRIM_LINE || count == 1) {
                // A spline record of its end point alone has no control point: a straight step.
                for (uint16_t i = 0; i < count; ++i) {
                    p = ReadPoint(q + 8 * i);
                    if (!visit.LinePoint(p)) return WalkEnd::Stopped;
                }
            } else {
                Point a = p;
                for (uint16_t k = 0; k + 1 < count; ++k) {
                    const Point b = ReadPoint(q + 8 * k);
                    const Point next = ReadPoint(q + 8 * (k + 1));
                    const Point e =
                        k + 2 == count ? next : Point{(b.x + next.x) / 2, (b.y + next.y) / 2};
                    if (!visit.Segment(a, b, e)) return WalkEnd::Stopped;
                    a = e;
                }
                p = a;
            }
            if (!visit.RecordEnd()) return WalkEnd::Stopped;
            rec += recordSize;
            remaining -= recordSize;
        }
        if (!visit.EndContour(s, p)) return WalkEnd::Stopped;
        pos += cb;
    }
    return WalkEnd::Done;
}

// The quadratic Bezier point at t of the segment A, B, E.
Point QuadraticAt(const Point& a, const Point& b, const Point& e, double t) {
    return {a.x + 2 * t * (b.x - a.x) + t * t * (a.x - 2 * b.x + e.x),
            a.y + 2 * t * (b.y - a.y) + t * t * (a.y - 2 * b.y + e.y)};
}

// How far the chords of N equal steps leave a quadratic segment. With D = A - 2B + E the
// segment is A + 2t(B - A) + t²D, and on a step of length h = 1/N the curve stands off the chord
// by -D s(h - s) at s into the step (the same point of both taken at the same t). Only the part
// of D across the chord moves the curve away from it, and as the chord of a step lies along the
// tangent at its middle, t_m, that part is |D × (B - A)| / |(B - A) + t_m D|: the slowest step
// strays furthest, by |D × (B - A)| / (4N² |(B - A) + t_m D|) at its middle. Where the curve
// is slow enough to turn back beyond a chord's end (|(B - A) + t_m D| < |D| / 2N is needed for
// that), the distance at equal t, |D| / 4N², stands in as the bound.
class Quadratic {
public:
    Quadratic(const Point& a, const Point& b, const Point& e)
        : vx_(b.x - a.x),
          vy_(b.y - a.y),
          dx_(a.x - 2 * b.x + e.x),
          dy_(a.y - 2 * b.y + e.y),
          d_(std::hypot(dx_, dy_)),
          across_(std::fabs(dx_ * vy_ - dy_ * vx_)) {
        // The slowest point lies where (B - A) + tD is shortest, t clamped to the segment.
        slowest_ = d_ > 0 ? std::clamp(-(vx_ * dx_ + vy_ * dy_) / (d_ * d_), 0.0, 1.0) : 0.0;
        fastest_ = std::max(std::hypot(vx_, vy_), std::hypot(vx_ + dx_, vy_ + dy_));
    }

    double Deviation(int64_t n) const {
        if (!(d_ > 0)) return 0;  // straight, at an even pace
        const double steps = static_cast<double>(n);
        const double nn = steps * steps;
        // The slowest middle of a step is one of the two around the slowest point.
        const double around = std::floor(slowest_ * steps - 0.5);
        double slow = HUGE_VAL;
        for (double j : {around, around + 1}) {
            j = std::clamp(j, 0.0, steps - 1);
            const double t = (j + 0.5) / steps;
            slow = std::min(slow, std::hypot(vx_ + t * dx_, vy_ + t * dy_));
        }
        if (2 * steps * slow < d_) return d_ / (4 * nn);
        return across_ / (4 * nn * slow);
    }

    // The fewest equal steps whose chords stay within the tolerance. None below the count that
    // even the fastest step would need can do; the count from the bound at equal t always does,
    // and the search stops there.
    int64_t Steps(double tolerance) const {
        if (!(d_ > 0)) return 1;
        const double atEqualT = std::ceil(std::sqrt(d_ / (4 * tolerance)));
        if (!(atEqualT < static_cast<double>(kMostSteps))) return kMostSteps;
        auto most = std::max<int64_t>(1, static_cast<int64_t>(atEqualT));
        while (d_ / (4 * static_cast<double>(most) * static_cast<double>(most)) > tolerance) ++most;
        const double fewest = std::floor(std::sqrt(across_ / (4 * tolerance * fastest_)));
        auto n = std::max<int64_t>(1, static_cast<int64_t>(std::min(fewest, atEqualT)));
        for (int tries = 0; n < most && tries < kMostTries; ++n, ++tries) {
            if (Deviation(n) <= tolerance) return n;
        }
        return most;
    }

private:
    // Far more steps than any text can hold: such a count is refused for its size.
    static constexpr int64_t kMostSteps = int64_t{1} << 40;
    // The counts between the two bounds are few unless the curve all but stops; past this many
    // the bound at equal t is taken.
    static constexpr int kMostTries = 4096;

    double vx_, vy_;  // B - A
    double dx_, dy_;  // D
    double d_;        // |D|
    double across_;   // |D × (B - A)|
    double slowest_ = 0;
    double fastest_ = 0;
};

// The cubic Bezier point at t of the curve A, C1, C2, E.
Point CubicAt(const Point& a, const Point& c1, const Point& c2, const Point& e, double t) {
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * a.x + b1 * c1.x + b2 * c2.x + b3 * e.x, b0 * a.y + b1 * c1.y + b2 * c2.y + b3 * e.y};
}

// How far the chords of N equal steps leave a cubic curve. A curve stays within h²/8 max|B''|
// of the chord of a step of length h, point for point at equal t, and B'' is linear in t, so
// its largest length is at one end of the curve: 6 max(|A - 2C1 + C2|, |C1 - 2C2 + E|).
class Cubic {
public:
    Cubic(const Point& a, const Point& c1, const Point& c2, const Point& e)
        : bend_(6 * std::max(std::hypot(a.x - 2 * c1.x + c2.x, a.y - 2 * c1.y + c2.y),
                             std::hypot(c1.x - 2 * c2.x + e.x, c1.y - 2 * c2.y + e.y))) {}

    double Deviation(int64_t n) const {
        const auto steps = static_cast<double>(n);
        return bend_ / (8 * steps * steps);
    }
    int64_t Steps(double tolerance) const {
        if (!(bend_ > 0)) return 1;
        const double n = std::ceil(std::sqrt(bend_ / (8 * tolerance)));
        if (!(n < static_cast<double>(kMostSteps))) return kMostSteps;
        return std::max<int64_t>(1, static_cast<int64_t>(n));
    }

private:
    static constexpr int64_t kMostSteps = int64_t{1} << 40;
    double bend_;
};

// Samples are written to three decimals, which moves each by up to half a thousandth in x and
// in y; the chords keep that much inside the tolerance, so that the written path keeps it.
constexpr double kSampleRounding = 0.0005 * 1.4142135623730951 + 1e-9;
double ChordTolerance(double tolerance) {
    return tolerance > 2 * kSampleRounding ? tolerance - kSampleRounding : tolerance / 2;
}

// Arc mode: the arcs keep within most of the tolerance of the curve, and the points written
// on them (chords) within the rest, less the rounding of the points to three decimals. A program
// that writes the arcs themselves rounds their ends to its decimals (up to kSampleRounding) and
// puts the centre where the two radii agree within half a step: kProgramRounding is kept back
// from the arcs for that, and the chords take what it leaves beside their own rounding.
constexpr double kProgramRounding = 0.0015;
struct ArcBudget {
    double fit;
    double sag;
};
ArcBudget ArcBudgetOf(double tolerance) {
    if (tolerance > 4 * kProgramRounding)
        return {tolerance - kProgramRounding, kProgramRounding - kSampleRounding};
    const double budget = tolerance > 0.004 ? tolerance - 0.002 : tolerance / 2;
    return {0.85 * budget, 0.15 * budget};
}

// How far "0.###" moves a value.
double RoundingOf(double v) {
    const double written = std::round(v * 1000) / 1000;
    return std::fabs(written - v);
}

enum class Format { General, Fixed3 };

// A point line (origin added): X, a blank, Y, a blank, the line end. Returns its end in buf,
// which holds at least kLineBufferSize bytes.
constexpr std::size_t kLineBufferSize = 2 * kNumberBufferSize + 4;
char* WriteLine(char* out, double x, double y, Format format) {
    if (format == Format::General) {
        out = WriteGeneral(out, x);
        *out++ = ' ';
        out = WriteGeneral(out, y);
    } else {
        out = WriteFixed3(out, x);
        *out++ = ' ';
        out = WriteFixed3(out, y);
    }
    *out++ = ' ';
    *out++ = '\n';
    return out;
}

// As WriteLine, also giving the point as reading the line back gives it (x NaN where that is
// left to a reader).
char* WriteLine(char* out, double x, double y, Format format, TextPoint& read) {
    if (format == Format::General) {
        out = WriteGeneral(out, x, read.x);
        *out++ = ' ';
        out = WriteGeneral(out, y, read.y);
    } else {
        out = WriteFixed3(out, x, read.x);
        *out++ = ' ';
        out = WriteFixed3(out, y, read.y);
    }
    *out++ = ' ';
    *out++ = '\n';
    if (std::isnan(read.y)) read.x = read.y;
    return out;
}

// The length of a number in the general form, found without writing it for the values the walk
// meets: a whole-pixel origin plus a FIXED, so a multiple of 1/65536 whose decimal fraction has
// as many digits as the lowest set bit of its 16-bit fraction says. Others (an implied midpoint,
// the exponent form below 0.0001) are written.
std::size_t GeneralLength(double v) {
    uint32_t whole = 0, fract = 0;
    int decimals = 0;
    if (SplitSixteenBitFraction(std::fabs(v), whole, fract, decimals)) {
        const int digits = DigitCount(whole);
        const std::size_t sign = v < 0 ? 1 : 0;
        // Within 15 significant digits nothing is rounded away.
        if (decimals == 0) return sign + static_cast<std::size_t>(digits);
        if (digits + decimals <= 15) return sign + static_cast<std::size_t>(digits + 1 + decimals);
    }
    char buf[kNumberBufferSize];
    return static_cast<std::size_t>(WriteGeneral(buf, v) - buf);
}

// The length of a number in "0.###", found without writing it where the quick rounding has it.
std::size_t Fixed3Length(double v) {
    int64_t thousandths = 0;
    if (!QuickThousandths(v, thousandths)) {
        char buf[kNumberBufferSize];
        return static_cast<std::size_t>(WriteFixed3(buf, v) - buf);
    }
    const uint64_t m =
        thousandths < 0 ? 0 - static_cast<uint64_t>(thousandths) : static_cast<uint64_t>(thousandths);
    const std::size_t digits = static_cast<std::size_t>(DigitCount(m / 1000));
    const uint64_t decimals = m % 1000;
    const std::size_t point = decimals == 0 ? 0 : decimals % 10 != 0 ? 4 : decimals % 100 != 0 ? 3 : 2;
    return (thousandths < 0 ? 1 : 0) + digits + point;
}

// Counts what a trace writes (see EstimateOutlineBuffer).
class Sizer {
public:
    Sizer(const TraceOptions& options, int32_t originX, int32_t originY, TraceSize& size)
        : options_(options), originX_(originX), originY_(originY), size_(size) {}

    void BeginContour(const Point&) { size_.steps += 1; }
    bool Lead(const Point& p) {
        General(p);
        return true;
    }
    bool LinePoint(const Point& p) {
        General(p);
        return true;
    }
    bool Segment(const Point& a, const Point& b, const Point& e) {
        switch (options_.mode) {
        case CurveMode::ThreePoint:
            General(b);
            General(e);
            break;
        case CurveMode::MultiPoint: Samples(QuadraticAt(a, b, e, 0.5), options_.divisions); break;
        case CurveMode::Tolerance:
            Samples(QuadraticAt(a, b, e, 0.5),
                    static_cast<double>(Quadratic(a, b, e).Steps(ChordTolerance(options_.tolerance))));
            break;
        case CurveMode::Arc:
            // As many points as the chords of the tolerance mode would take, each line twice
            // as long for the centre.
            Samples(QuadraticAt(a, b, e, 0.5),
                    static_cast<double>(Quadratic(a, b, e).Steps(ChordTolerance(options_.tolerance))),
                    2);
            break;
        default: General(e); break;
        }
        return true;
    }
    bool Cubic(const Point& a, const Point& c1, const Point& c2, const Point& e) {
        switch (options_.mode) {
        case CurveMode::ThreePoint:
            General(c1);
            General(c2);
            General(e);
            break;
        case CurveMode::MultiPoint: Samples(CubicAt(a, c1, c2, e, 0.5), options_.divisions); break;
        case CurveMode::Tolerance:
        case CurveMode::Arc:
            Samples(CubicAt(a, c1, c2, e, 0.5),
                    static_cast<double>(
                        tracemill::Cubic(a, c1, c2, e).Steps(ChordTolerance(options_.tolerance))),
                    options_.mode == CurveMode::Arc ? 2 : 1);
            break;
        default: General(e); break;
        }
        return true;
    }
    bool RecordEnd() { return true; }
    bool EndContour(const Point& s, const Point& p) {
        if (s.x != p.x || s.y != p.y) General(s);
        size_.lines += 1;
        size_.bytes += 1;
        return true;
    }

private:
    void General(const Point& p) {
        size_.lines += 1;
        size_.steps += 1;
        size_.bytes +=
            static_cast<double>(GeneralLength(originX_ + p.x) + GeneralLength(originY_ + p.y) + 3);
    }
    // Every sample taken as long as the middle one.
    void Samples(const Point& middle, double n, double widths = 1) {
        const auto length = static_cast<double>(Fixed3Length(originX_ + middle.x) +
                                                Fixed3Length(originY_ + middle.y) + 3);
        size_.lines += n + 1;
        size_.steps += n + 1;
        size_.bytes += (n + 1) * length * widths;
    }

    const TraceOptions& options_;
    const int32_t originX_;
    const int32_t originY_;
    TraceSize& size_;
};

// Writes points: one line of text and one pen step each, with the running origin added.
class Emitter {
public:
    Emitter(const TraceOptions& options, int32_t originX, int32_t originY, TraceResult& result)
        : options_(options),
          originX_(originX),
          originY_(originY),
          result_(result),
          pen_(options.pen),
          clip_(options.imageWidth > 0 && options.imageHeight > 0),
          points_(result.points && options.mode != CurveMode::Arc ? &*result.points : nullptr) {
        // A line w pixels wide paints up to w/2 beyond its centre line; a pixel more for the
        // rasteriser's rounding and one to spare. A step is left out only when the box around
        // its two ends, grown by that much, misses the image, so it could not have painted.
        const int64_t margin = std::max<int64_t>(options.lineWidth, 1) / 2 + 2;
        left_ = -margin;
        top_ = -margin;
        right_ = int64_t{options.imageWidth} - 1 + margin;
        bottom_ = int64_t{options.imageHeight} - 1 + margin;
    }

    void BeginContour(const Point& s) {
        MoveTo(s);
        leadWritten_ = false;
        last_ = s;
        if (points_) {
            if (!points_->empty()) points_->push_back({kContourMark, 0.0});
            contourStart_ = points_->size();
        }
    }
    bool Lead(const Point& p) {
        if (options_.mode != CurveMode::Arc) return Write(p, Format::General);
        // Arc mode fits the whole contour at its end: only its start is written now.
        if (leadWritten_) return true;
        leadWritten_ = true;
        return Write(p, Format::General);
    }
    bool LinePoint(const Point& p) {
        if (options_.mode != CurveMode::Arc) return Write(p, Format::General);
        if (p.x != last_.x || p.y != last_.y) pieces_.push_back({OutlinePiece::Kind::Line, {last_, p}});
        last_ = p;
        return true;
    }
    bool Segment(const Point& a, const Point& b, const Point& e) {
        const auto at = [&](double t) { return QuadraticAt(a, b, e, t); };
        switch (options_.mode) {
        case CurveMode::ThreePoint: return Write(b, Format::General) && Write(e, Format::General);
        case CurveMode::MultiPoint: return Sample(Quadratic(a, b, e), options_.divisions, at);
        case CurveMode::Tolerance: {
            const Quadratic q(a, b, e);
            return Sample(q, q.Steps(ChordTolerance(options_.tolerance)), at);
        }
        case CurveMode::Arc:
            pieces_.push_back({OutlinePiece::Kind::Quadratic, {a, b, e}});
            last_ = e;
            return true;
        default: return Write(e, Format::General);
        }
    }
    bool Cubic(const Point& a, const Point& c1, const Point& c2, const Point& e) {
        const auto at = [&](double t) { return CubicAt(a, c1, c2, e, t); };
        switch (options_.mode) {
        case CurveMode::ThreePoint:
            return Write(c1, Format::General) && Write(c2, Format::General) && Write(e, Format::General);
        case CurveMode::MultiPoint:
            return Sample(tracemill::Cubic(a, c1, c2, e), options_.divisions, at);
        case CurveMode::Tolerance: {
            const tracemill::Cubic c(a, c1, c2, e);
            return Sample(c, c.Steps(ChordTolerance(options_.tolerance)), at);
        }
        case CurveMode::Arc:
            pieces_.push_back({OutlinePiece::Kind::Cubic, {a, c1, c2, e}});
            last_ = e;
            return true;
        default: return Write(e, Format::General);
        }
    }
    bool RecordEnd() { return TextSize() <= options_.maxTextBytes; }
    bool EndContour(const Point& s, const Point& p) {
        bool written = true;
        if (options_.mode == CurveMode::Arc) {
            if (s.x != p.x || s.y != p.y) pieces_.push_back({OutlinePiece::Kind::Line, {p, s}});
            written = Arcs();
            pieces_.clear();
        } else if (s.x != p.x || s.y != p.y) {
            // Exact comparison: a contour whose last point is its start needs no closing line.
            Write(s, Format::General);
        }
        // A contour of no line leaves two empty lines in a row, which a reader refuses.
        if (points_ && points_->size() == contourStart_) DropPoints();
        *Room(1) = '\n';
        ++staged_;
        ++result_.lineCount;
        return written;
    }

private:
    // N + 1 samples from A to E inclusive, in "0.###". The deviation told is that of the chords
    // from the curve, and then of the written chords from the true ones: a written chord lies
    // within the larger rounding of its two ends from its true one.
    template <class Curve, class At>
    bool Sample(const Curve& curve, int64_t n, const At& at) {
        // Even the shortest lines ("0 0 \n" and more) must fit what is left of the limit.
        const std::size_t left = options_.maxTextBytes - std::min(options_.maxTextBytes, TextSize());
        if (static_cast<double>(n + 1) * 5 > static_cast<double>(left)) return false;
        const double divisor = static_cast<double>(n);
        double rounding = 0;
        for (int64_t j = 0; j <= n; ++j) {
            const Point p = at(static_cast<double>(j) / divisor);
            if (options_.mode == CurveMode::Tolerance) {
                rounding = std::max(rounding,
                                    std::hypot(RoundingOf(originX_ + p.x), RoundingOf(originY_ + p.y)));
            }
            if (!Write(p, Format::Fixed3)) return false;
        }
        result_.maxDeviation = std::max(result_.maxDeviation, curve.Deviation(n) + rounding);
        return true;
    }

    // The arcs of the contour: on each, the points that keep its chords within the tolerance and
    // its end, every line with the arc's centre; a straight piece is its end alone.
    bool Arcs() {
        const ArcBudget budget = ArcBudgetOf(options_.tolerance);
        arcs_.clear();
        const double fit = FitOutline(pieces_, budget.fit, arcs_);
        double rounding = 0;
        double sag = 0;
        const auto write = [&](const Point& p, const Point* centre) {
            rounding =
                std::max(rounding, std::hypot(RoundingOf(originX_ + p.x), RoundingOf(originY_ + p.y)));
            return WriteArcPoint(p, centre);
        };
        for (const FittedArc& arc : arcs_) {
            if (arc.straight) {
                if (!write(arc.end, nullptr)) return false;
                continue;
            }
            // Chords of equal angle whose bulge stays within the share of the tolerance.
            const double step =
                budget.sag < arc.radius ? 2 * std::acos(1 - budget.sag / arc.radius) : arc.sweep;
            const double n = std::max(2.0, std::ceil(arc.sweep / step));
            if (!(n < 1e7)) return false;
            sag = std::max(sag, arc.radius * (1 - std::cos(arc.sweep / n / 2)));
            const double a0 = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
            const double turn = arc.ccw ? arc.sweep / n : -arc.sweep / n;
            for (int k = 1; k < static_cast<int>(n); ++k) {
                const double angle = a0 + turn * k;
                const Point p{arc.centre.x + arc.radius * std::cos(angle),
                              arc.centre.y + arc.radius * std::sin(angle)};
                if (!write(p, &arc.centre)) return false;
            }
            if (!write(arc.end, &arc.centre)) return false;
        }
        result_.maxDeviation = std::max(result_.maxDeviation, fit + sag + rounding);
        return true;
    }

    // "X Y CX CY " in "0.###" (origin added to both), or "X Y " without a centre.
    bool WriteArcPoint(const Point& p, const Point* centre) {
        const double x = originX_ + p.x;
        const double y = originY_ + p.y;
        char* const buf = Room(2 * kLineBufferSize);
        char* out = WriteFixed3(buf, x);
        *out++ = ' ';
        out = WriteFixed3(out, y);
        *out++ = ' ';
        if (centre) {
            out = WriteFixed3(out, originX_ + centre->x);
            *out++ = ' ';
            out = WriteFixed3(out, originY_ + centre->y);
            *out++ = ' ';
        }
        *out++ = '\n';
        staged_ += static_cast<std::size_t>(out - buf);
        ++result_.lineCount;
        if (pen_) Draw(Pixel(x, y, true));
        return TextSize() <= options_.maxTextBytes;
    }

    // False once the text has passed the limit: the estimate may fall short (samples vary in
    // length), and a run stopped at the line that crossed it holds no more than a line beyond.
    bool Write(const Point& p, Format format) {
        const double x = originX_ + p.x;
        const double y = originY_ + p.y;
        char* const buf = Room(kLineBufferSize);
        if (points_) {
            TextPoint read;
            staged_ += static_cast<std::size_t>(WriteLine(buf, x, y, format, read) - buf);
            if (IsContourMark(read))
                DropPoints();
            else
                points_->push_back(read);
        } else {
            staged_ += static_cast<std::size_t>(WriteLine(buf, x, y, format) - buf);
        }
        ++result_.lineCount;
        if (pen_) Draw(Pixel(x, y, true));
        return TextSize() <= options_.maxTextBytes;
    }

public:
    // Hands the lines written so far over to the text; before the text is read, and at the end.
    void Flush() {
        result_.text.append(stage_, staged_);
        staged_ = 0;
    }

private:
    // The lines go to the text a few kilobytes at a time: one append per line, with its checks
    // and its call, cost as much as writing the line's numbers.
    static constexpr std::size_t kStageSize = 16384;
    std::size_t TextSize() const { return result_.text.size() + staged_; }
    // Where the next bytes go, with room for at least bytes of them.
    char* Room(std::size_t bytes) {
        if (kStageSize - staged_ < bytes) Flush();
        return stage_ + staged_;
    }

    // From here on the text has to be read for its points.
    void DropPoints() {
        result_.points.reset();
        points_ = nullptr;
    }

    void MoveTo(const Point& p) {
        if (!pen_) return;
        const PenStep step = Pixel(originX_ + p.x, originY_ + p.y, false);
        if (!clip_) {
            result_.pen.push_back(step);
            return;
        }
        penX_ = step.x;
        penY_ = step.y;
        moved_ = true;
    }

    // A line from the pen's position to the step; one that cannot reach the image becomes part
    // of the move before the next line that can.
    void Draw(const PenStep& step) {
        if (!pen_) return;
        if (!clip_) {
            result_.pen.push_back(step);
            return;
        }
        if (std::max(penX_, step.x) >= left_ && std::min(penX_, step.x) <= right_ &&
            std::max(penY_, step.y) >= top_ && std::min(penY_, step.y) <= bottom_) {
            if (moved_) result_.pen.push_back({penX_, penY_, false});
            result_.pen.push_back(step);
            moved_ = false;
        } else {
            moved_ = true;
        }
        penX_ = step.x;
        penY_ = step.y;
    }

    // The pixel of the outline image that a point of the text (origin added) is drawn to.
    PenStep Pixel(double x, double y, bool draw) const {
        return PenStepAt(x, y, draw, options_.imageHeight);
    }

    const TraceOptions& options_;
    const int32_t originX_;
    const int32_t originY_;
    TraceResult& result_;
    const bool pen_;
    const bool clip_;
    int64_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    // Where the pen stands, and whether a move there is still to be drawn.
    int32_t penX_ = 0;
    int32_t penY_ = 0;
    bool moved_ = true;
    // Arc mode: the pieces of the contour at hand, fitted at its end, and the arcs fitted (both
    // kept for their room); whether its start is written, and where its last piece ended.
    std::vector<OutlinePiece> pieces_;
    std::vector<FittedArc> arcs_;
    bool leadWritten_ = false;
    Point last_{0, 0};
    // The points kept beside the text, and where the contour at hand starts among them.
    TextPoints* points_;
    std::size_t contourStart_ = 0;
    char stage_[kStageSize];
    std::size_t staged_ = 0;
};

bool Fail(TraceResult& result, std::string message) {
    result.status = 1;
    result.error = std::move(message);
    return false;
}

}  // namespace

std::string CheckTraceOptions(const TraceOptions& options) {
    if (options.mode == CurveMode::MultiPoint && options.divisions < 1) {
        return Message(Msg::DivisionCountBelowOne);
    }
    if (WithinTolerance(options.mode) && !(options.tolerance > 0 && std::isfinite(options.tolerance))) {
        return Message(Msg::ToleranceNotPositive);
    }
    return {};
}

double FixedToDouble(FIXED f) { return f.value + f.fract / 65536.0; }

RealPoint PointFxToReals(const POINTFX& p) { return {FixedToDouble(p.x), FixedToDouble(p.y)}; }

double FlipY(double y, int32_t imageHeight) { return imageHeight - y; }

PenStep PenStepAt(double x, double y, bool draw, int32_t imageHeight) {
    return {Truncate(x), Truncate(FlipY(y, imageHeight)), draw};
}

namespace {

TraceSize Estimate(const uint8_t* data, std::size_t size, int32_t originX, int32_t originY,
                   const TraceOptions& options) {
    TraceSize total;
    Sizer sizer(options, originX, originY, total);
    uint16_t foreignType = 0;
    Walk(data, size, sizer, foreignType);
    return total;
}

bool FitsTheLimit(const TraceSize& size, std::size_t written, const TraceOptions& options) {
    return size.bytes <=
           static_cast<double>(options.maxTextBytes - std::min(options.maxTextBytes, written));
}

// Room for what the estimate says is to come: untouched capacity costs no memory, and a text
// that outgrows its estimate still grows as strings do. Pen steps are reserved only when none is
// left out, for only then is their count exact. Growing by at least half keeps a caller that
// traces glyph by glyph from copying all that came before at every glyph.
void Reserve(const TraceSize& size, const TraceOptions& options, TraceResult& result) {
    const double bytes = std::min(size.bytes * 1.125 + 64, static_cast<double>(options.maxTextBytes));
    const std::size_t text = result.text.size() + static_cast<std::size_t>(bytes);
    if (text > result.text.capacity()) {
        ReserveLarge(result.text, std::max(text, result.text.capacity() * 3 / 2));
    }
    const std::size_t steps = result.pen.size() + static_cast<std::size_t>(size.steps);
    if (options.pen && options.imageWidth <= 0 && steps > result.pen.capacity()) {
        ReserveLarge(result.pen, std::max(steps, result.pen.capacity() * 3 / 2));
    }
    // A point for every line, and a mark for every separator but the last: the lines are exact.
    if (result.points) {
        const std::size_t points = result.points->size() + static_cast<std::size_t>(size.lines);
        if (points > result.points->capacity())
            ReserveLarge(*result.points, std::max(points, result.points->capacity() * 3 / 2));
    }
}

bool Trace(const uint8_t* data, std::size_t size, int32_t originX, int32_t originY,
           const TraceOptions& options, TraceResult& result) {
    Emitter emit(options, originX, originY, result);
    uint16_t foreignType = 0;
    const WalkEnd end = Walk(data, size, emit, foreignType);
    emit.Flush();
    switch (end) {
    case WalkEnd::Done: return true;
    case WalkEnd::Stopped: return Fail(result, TooLargeMessage(options));
    case WalkEnd::Foreign: return Fail(result, Message(Msg::ForeignOutlineRecord, foreignType));
    case WalkEnd::Damaged: break;
    }
    return Fail(result, Message(Msg::DamagedOutline));
}

// Below this many lines a second thread costs about as much as it saves.
constexpr double kLinesWorthTwoThreads = 16384;

// Hands the lines traced so far to the progress function, at most every kProgressLines lines,
// against the estimate's total; false once the user has asked to stop.
class LineProgress {
public:
    LineProgress(const Progress& progress, double estimatedLines)
        : progress_(progress), total_(static_cast<uint64_t>(std::max(estimatedLines, 1.0))) {}
    bool Report(std::size_t lines) {
        if (!progress_ || lines - reported_ < kProgressLines) return true;
        reported_ = lines;
        return progress_(std::min<uint64_t>(reported_, total_), total_);
    }

private:
    // Lines between two calls of the progress function, at most.
    static constexpr std::size_t kProgressLines = 16384;
    const Progress& progress_;
    const uint64_t total_;
    std::size_t reported_ = 0;
};

TraceResult Cancelled() {
    TraceResult stopped;
    Fail(stopped, Message(Msg::Cancelled));
    stopped.cancelled = true;
    return stopped;
}

void Add(TraceSize& sum, const TraceSize& one) {
    sum.lines += one.lines;
    sum.steps += one.steps;
    sum.bytes += one.bytes;
}

// One glyph traced onto the end of result, from the outline records picks for it; false when the
// run has to end.
template <class Records>
bool TraceGlyph(const LaidGlyph& glyph, const Records& records, const TraceOptions& options,
                TraceResult& result) {
    const std::vector<uint8_t>& outline = records(glyph);
    return outline.empty() ||
           Trace(outline.data(), outline.size(), glyph.originX, glyph.originY, options, result);
}

// Each glyph's lines, pen steps and points depend on its outline and origin alone, so the two
// halves of a layout can be traced at once and joined in order. A point list gets the mark
// between the halves' contours that one run would have put there. nullopt when a half fails or
// the joined text is beyond the limit: the caller then traces in one run, which fails where and
// as it always does. sizes holds each glyph's estimate.
template <class Records>
std::optional<TraceResult> TraceInTwo(const GlyphLayout& layout, const TraceOptions& options,
                                      const Records& records, const std::vector<TraceSize>& sizes,
                                      const TraceSize& whole, const Progress& progress) {
    std::size_t split = 0;
    for (double bytes = 0; split < sizes.size() && bytes < whole.bytes / 2; ++split)
        bytes += sizes[split].bytes;
    if (split == 0 || split >= layout.glyphs.size()) return std::nullopt;
    TraceSize laterSize;
    for (std::size_t i = split; i < sizes.size(); ++i) Add(laterSize, sizes[i]);
    const bool points = options.keepPoints && options.mode != CurveMode::Arc;
    TraceResult earlier, later;
    if (points) earlier.points.emplace(), later.points.emplace();
    // Both halves' room is made here, the whole text's in the earlier half, which the later is
    // joined to: the memory comes from this thread's heap, which the runs before have warmed,
    // and the helper thread has nothing large to ask for.
    try {
        Reserve(whole, options, earlier);
        Reserve(laterSize, options, later);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }

    std::atomic<bool> stop{false};
    std::atomic<std::size_t> laterLines{0};
    std::future<bool> laterDone;
    try {
        laterDone = std::async(std::launch::async, [&]() noexcept {
            try {
                for (std::size_t i = split; i < layout.glyphs.size(); ++i) {
                    if (stop.load(std::memory_order_relaxed)) return false;
                    if (!TraceGlyph(layout.glyphs[i], records, options, later)) return false;
                    laterLines.store(later.lineCount, std::memory_order_relaxed);
                }
                return true;
            } catch (...) {
                return false;
            }
        });
    } catch (const std::system_error&) {
        return std::nullopt;  // no thread to be had: one run does it all
    }
    LineProgress lineProgress(progress, whole.lines);
    // False when the user asked to stop.
    const auto report = [&] {
        return lineProgress.Report(earlier.lineCount + laterLines.load(std::memory_order_relaxed));
    };
    const auto giveUp = [&] {
        stop.store(true, std::memory_order_relaxed);
        laterDone.wait();
    };
    try {
        for (std::size_t i = 0; i < split; ++i) {
            if (!TraceGlyph(layout.glyphs[i], records, options, earlier)) {
                giveUp();
                return std::nullopt;
            }
            if (!report()) {
                giveUp();
                return Cancelled();
            }
        }
        while (laterDone.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (!report()) {
                giveUp();
                return Cancelled();
            }
        }
    } catch (const std::bad_alloc&) {
        giveUp();
        return std::nullopt;
    } catch (...) {
        giveUp();
        throw;
    }
    if (!laterDone.get()) return std::nullopt;

    if (earlier.text.size() + later.text.size() > options.maxTextBytes) return std::nullopt;
    try {
        earlier.text.append(later.text);
        earlier.pen.insert(earlier.pen.end(), later.pen.begin(), later.pen.end());
        if (earlier.points && later.points) {
            if (!earlier.points->empty() && !later.points->empty())
                earlier.points->push_back({kContourMark, 0.0});
            earlier.points->insert(earlier.points->end(), later.points->begin(), later.points->end());
        } else {
            earlier.points.reset();
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    earlier.lineCount += later.lineCount;
    earlier.maxDeviation = std::max(earlier.maxDeviation, later.maxDeviation);
    return earlier;
}

}  // namespace

TraceSize EstimateOutlineBuffer(const void* buffer, std::size_t size, int32_t originX, int32_t originY,
                                const TraceOptions& options) {
    return Estimate(static_cast<const uint8_t*>(buffer), size, originX, originY, options);
}

bool TraceOutlineBuffer(const void* buffer, std::size_t size, int32_t originX, int32_t originY,
                        const TraceOptions& options, TraceResult& result) {
    if (std::string refused = CheckTraceOptions(options); !refused.empty()) {
        return Fail(result, std::move(refused));
    }
    const auto* data = static_cast<const uint8_t*>(buffer);
    const TraceSize estimate = Estimate(data, size, originX, originY, options);
    if (!FitsTheLimit(estimate, result.text.size(), options)) {
        return Fail(result, TooLargeMessage(options));
    }
    Reserve(estimate, options, result);
    return Trace(data, size, originX, originY, options, result);
}

TraceResult TraceLayout(const GlyphLayout& layout, const TraceOptions& options,
                        const Progress& progress) {
    TraceResult result;
    if (std::string refused = CheckTraceOptions(options); !refused.empty()) {
        Fail(result, std::move(refused));
        return result;
    }
    result.originX = layout.endX;
    result.originY = layout.endY;
    if (options.keepPoints && options.mode != CurveMode::Arc) result.points.emplace();
    try {
        // The size of the whole text before any of it is written: a text beyond the limit is
        // refused at once, and one within it is written into room made once.
        // Within a tolerance the curves are followed as the font designed them, where the
        // layout has them so.
        const auto records = [&](const LaidGlyph& glyph) -> const std::vector<uint8_t>& {
            return WithinTolerance(options.mode) && !glyph.fine.empty() ? glyph.fine : glyph.outline;
        };
        TraceSize estimate;
        std::vector<TraceSize> sizes;
        if (options.threads > 1) sizes.reserve(layout.glyphs.size());
        for (const LaidGlyph& glyph : layout.glyphs) {
            const std::vector<uint8_t>& outline = records(glyph);
            const TraceSize one =
                Estimate(outline.data(), outline.size(), glyph.originX, glyph.originY, options);
            Add(estimate, one);
            if (options.threads > 1) sizes.push_back(one);
        }
        if (!FitsTheLimit(estimate, 0, options)) {
            Fail(result, TooLargeMessage(options));
            return result;
        }
        if (options.beforeWriting) options.beforeWriting(estimate);
        // A failure of either half is traced again in one run, to fail just as it does there.
        std::optional<TraceResult> both;
        if (options.threads > 1 && estimate.lines >= kLinesWorthTwoThreads)
            both = TraceInTwo(layout, options, records, sizes, estimate, progress);
        if (both) {
            if (both->cancelled) return std::move(*both);
            result = std::move(*both);
            result.originX = layout.endX;
            result.originY = layout.endY;
        } else {
            Reserve(estimate, options, result);
            LineProgress lineProgress(progress, estimate.lines);
            for (const LaidGlyph& glyph : layout.glyphs) {
                if (!TraceGlyph(glyph, records, options, result)) {
                    result.originX = glyph.originX;
                    result.originY = glyph.originY;
                    return result;
                }
                if (!lineProgress.Report(result.lineCount)) return Cancelled();
            }
        }
        if (layout.status != 0) {
            result.status = 1;
            result.error = layout.error;
            result.sourceError = layout.sourceError;
        }
    } catch (const std::bad_alloc&) {
        result.status = 1;
        result.error = Message(Msg::OutOfMemory);
        result.sourceError = true;
    }
    return result;
}

TraceResult TraceString(std::string_view utf8, GlyphSource& source, const TraceOptions& options,
                        const Progress& progress) {
    if (std::string refused = CheckTraceOptions(options); !refused.empty()) {
        TraceResult result;
        Fail(result, std::move(refused));
        return result;
    }
    LayoutOptions layout;
    layout.fine = WithinTolerance(options.mode);
    return TraceLayout(LayOutText(utf8, source, layout), options, progress);
}

}  // namespace tracemill
