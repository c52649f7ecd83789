/*
 * Exercises the conversion of Windows glyph outline buffers into two results at once: coordinate
 * text, with y counted upwards, and pen steps in pixels, with y flipped at the image height. The
 * number helpers come first, then single buffers built by hand, then whole strings whose glyphs
 * come from a fake source that logs its calls. Expected texts are compared byte for byte,
 * including the space before each line end and the empty line after a contour. The buffer cases
 * share one pattern: a record first repeats the current point as a leading line, then adds its own
 * points, and the contour ends with a closing line if it did not return to its start.
 */
#include "trace/tracer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "native_buffer.h"
#include "platform/messages.h"

namespace tracemill {
namespace {

using testing::FakeGlyphSource;
using testing::Metrics;
using testing::NativeBuffer;
using testing::P;

// Sets just the mode, the division count and the image height. Tolerance, image width, line width
// and text limit stay at the defaults of TraceOptions, so a test that depends on one of them
// assigns it afterwards.
TraceOptions Mode(CurveMode mode, int32_t divisions = 5, int32_t height = 150) {
    TraceOptions o;
    o.mode = mode;
    o.divisions = divisions;
    o.imageHeight = height;
    return o;
}

// Starts from an empty result on each call and drops the function's return value, since callers
// read status instead. A case that needs text already present in the result has to call
// TraceOutlineBuffer itself.
TraceResult TraceBuffer(const std::vector<uint8_t>& buffer, const TraceOptions& options,
                        int32_t originX = 0, int32_t originY = 0) {
    TraceResult r;
    TraceOutlineBuffer(buffer.data(), buffer.size(), originX, originY, options, r);
    return r;
}

// The value is a signed whole part and the fraction is added upwards, also below zero: -3 with
// 32768 is -3 + 0.5 = -2.5, not -3.5. Exact comparison works because the 32 bits of a fixed number
// fit into a double without rounding.
TEST(FixedToDouble, IntegerPartIsTheFloor) {
    struct Row {
        int16_t value;
        uint16_t fract;
        double expected;
    };
    const Row rows[] = {
        {-3, 32768, -2.5},
        {12, 16384, 12.25},
        {0, 0, 0.0},
        {-1, 65535, -1.0 / 65536},
        {32767, 65535, 32767 + 65535 / 65536.0},
        {-32768, 0, -32768},
    };
    for (const Row& r : rows) {
        // FIXED holds the fraction before the whole part, the reverse of the order in Row, so the
        // two are swapped here.
        EXPECT_EQ(FixedToDouble(FIXED{r.fract, r.value}), r.expected)
            << r.value << " + " << r.fract << "/65536";
    }
}

// The coordinates differ in sign and fraction, so exchanging x and y would show.
TEST(PointFxToReals, BothCoordinatesAsFixedToDouble) {
    const RealPoint p = PointFxToReals(POINTFX{FIXED{16384, 12}, FIXED{32768, -3}});
    EXPECT_EQ(p.x, 12.25);
    EXPECT_EQ(p.y, -2.5);
}

// The last row needs the subtraction done in floating point: 2147483647 + 2147483648 = 4294967295
// does not fit into 32 signed bits. Results below zero and above the height are passed on, not
// clamped.
TEST(FlipY, ImageHeightMinusY) {
    const struct {
        double y;
        int32_t height;
        double expected;
    } rows[] = {{150, 150, 0},        {0, 150, 150}, {149.5, 150, 0.5},
                {-0.25, 150, 150.25}, {10, 0, -10},  {-2147483648.0, 2147483647, 4294967295.0}};
    for (const auto& row : rows) {
        EXPECT_EQ(FlipY(row.y, row.height), row.expected) << row.y << " in " << row.height;
    }
}

TEST(TraceOutlineBuffer, FractionsReachTheText) {
    // x: value 12, fract 16384; y: value -3, fract 32768.
    const auto buffer = NativeBuffer()
                            .Contour({FIXED{16384, 12}, FIXED{32768, -3}})
                            .Line({P(20, -2.5), P(12.25, -2.5)})
                            .Take();
    // The y of -2.5 appears unflipped although the image height is 150, as the flip applies to the
    // pen alone. The last point equals the start, so no closing line is added, and the four lines
    // are the start, two points and the empty line.
    TraceResult r = TraceBuffer(buffer, Mode(CurveMode::TwoPoint));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "12.25 -2.5 \n20 -2.5 \n12.25 -2.5 \n\n");
    EXPECT_EQ(r.lineCount, 4u);
}

// The two-segment spline Q1 = (2, 2), Q2 = (4, 2), Q3 = (6, 0) from (0, 0): segments meet at the
// implied (3, 2). The contour then closes back to (0, 0).
struct ModeCase {
    // Becomes the suffix of the generated test name, so it must be unique within its suite and
    // hold just letters, digits and underscores.
    const char* name;
    CurveMode mode;
    // Matters to multi-point cases alone; the two-point and three-point cases pass 5 as a filler.
    int32_t divisions;
    const char* expected;
};

// Holds no state of its own; the class exists to give the suite its name and its parameter type.
class TwoSegmentSpline : public ::testing::TestWithParam<ModeCase> {};

// One record yields both segments: with three points, the first two are controls and the last is
// the end. The end of the first segment is not stored but is the middle of the two controls, ((2 +
// 4) / 2, (2 + 2) / 2) = (3, 2).
TEST_P(TwoSegmentSpline, WritesWhatTheModeAsks) {
    const auto buffer = NativeBuffer().Contour(P(0, 0)).Spline({P(2, 2), P(4, 2), P(6, 0)}).Take();
    TraceResult r = TraceBuffer(buffer, Mode(GetParam().mode, GetParam().divisions));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, GetParam().expected);
}

// In multi-point mode each segment writes both its ends, hence the doubled "3 2", and the second
// "0 0" is the first sample after the leading line. With two divisions the middle sample of the
// first segment is 0.25 · (0, 0) + 0.5 · (2, 2) + 0.25 · (3, 2) = (1.75, 1.5); the second gives
// (4.25, 1.5) in the same way.
INSTANTIATE_TEST_SUITE_P(
    Modes, TwoSegmentSpline,
    ::testing::Values(
        ModeCase{"TwoPoint", CurveMode::TwoPoint, 5, "0 0 \n3 2 \n6 0 \n0 0 \n\n"},
        ModeCase{"ThreePoint", CurveMode::ThreePoint, 5, "0 0 \n2 2 \n3 2 \n4 2 \n6 0 \n0 0 \n\n"},
        ModeCase{"MultiPointN2", CurveMode::MultiPoint, 2,
                 "0 0 \n0 0 \n1.75 1.5 \n3 2 \n3 2 \n4.25 1.5 \n6 0 \n0 0 \n\n"},
        // N = 1: every segment is exactly its two ends.
        ModeCase{"MultiPointN1", CurveMode::MultiPoint, 1, "0 0 \n0 0 \n3 2 \n3 2 \n6 0 \n0 0 \n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tolerance mode on the same two segments, within 0.1. In each, D = A - 2B + E has length √5
// and |D × (B - A)| = 2. One step leaves its chord 0.277 away (at t = 1/2, where the curve's
// speed |(B - A) + tD| is 1.803); with two, the slower step's chord strays 2 / (16 · 1.346) =
// 0.093, so two it is. (The distance at equal t, √5/16 = 0.140, would have asked for three.)
TEST(TraceOutlineBuffer, ToleranceModeTakesTheFewestStepsWithinIt) {
    const auto buffer = NativeBuffer().Contour(P(0, 0)).Spline({P(2, 2), P(4, 2), P(6, 0)}).Take();
    TraceOptions o = Mode(CurveMode::Tolerance);
    o.tolerance = 0.1;
    TraceResult r = TraceBuffer(buffer, o);
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.text, "0 0 \n0 0 \n1.75 1.5 \n3 2 \n3 2 \n4.25 1.5 \n6 0 \n0 0 \n\n");
    // The vector (1.25, 0.5) is (B - A) + tD at t = 3/4, the middle of the second step: (2, 2) +
    // 0.75 · (-1, -2). The second segment mirrors the first and reaches the same speed at t = 1/4,
    // so both give the same maximum.
    EXPECT_DOUBLE_EQ(r.maxDeviation, 2 / (16 * std::hypot(1.25, 0.5)));
    // Multi-point mode reports its deviation too.
    TraceResult n3 = TraceBuffer(buffer, Mode(CurveMode::MultiPoint, 1));
    // One division makes the whole segment a single chord. Its largest distance is at t = 1/2,
    // where the speed vector is (2, 2) + 0.5 · (-1, -2) = (1.5, 1), so the result is about 0.277.
    EXPECT_DOUBLE_EQ(n3.maxDeviation, 2 / (4 * std::hypot(1.5, 1)));
}

TEST(TraceOutlineBuffer, ToleranceModeStepsPerSegment) {
    struct Row {
        const char* name;
        std::vector<uint8_t> buffer;
        double tolerance;
        const char* expected;
    };
    // Two rows close in on the allowance for rounding. The arch strays 1 from a single chord, and
    // √2/2000 adds 0.000707, so 1.000707 is what one step needs: 1.00071 is enough and 1.0007 is
    // not. Changing how samples are rounded moves this border and these rows with it.
    const Row rows[] = {
        // The control point on the chord: D = 0, one step.
        {"straight spline", NativeBuffer().Contour(P(0, 0)).Spline({P(1, 1), P(2, 2)}).Take(), 1e-9,
         "0 0 \n0 0 \n2 2 \n0 0 \n\n"},
        // D = (0, -4), an arch: one step leaves its top 1 away. The chords keep the rounding of
        // the samples to thousandths (up to √2/2000) inside the tolerance.
        {"tolerance just met by one step",
         NativeBuffer().Contour(P(0, 0)).Spline({P(1, 2), P(2, 0)}).Take(), 1.00071,
         "0 0 \n0 0 \n2 0 \n0 0 \n\n"},
        {"one step misses by the rounding",
         NativeBuffer().Contour(P(0, 0)).Spline({P(1, 2), P(2, 0)}).Take(), 1.0007,
         "0 0 \n0 0 \n1 1 \n2 0 \n0 0 \n\n"},
        {"just missed by one step", NativeBuffer().Contour(P(0, 0)).Spline({P(1, 2), P(2, 0)}).Take(),
         0.999, "0 0 \n0 0 \n1 1 \n2 0 \n0 0 \n\n"},
        // Two steps stray 4 / (16 √2) = 0.177; at equal t they would be 0.25 apart.
        {"two steps, where equal t would ask for three",
         NativeBuffer().Contour(P(0, 0)).Spline({P(1, 2), P(2, 0)}).Take(), 0.2,
         "0 0 \n0 0 \n1 1 \n2 0 \n0 0 \n\n"},
        // Line records stay single lines, in the general form.
        {"line record", NativeBuffer().Contour(P(0, 0)).Line({P(10.0625, 0), P(0, 3)}).Take(), 0.001,
         "0 0 \n10.0625 0 \n0 3 \n0 0 \n\n"},
    };
    for (const Row& row : rows) {
        TraceOptions o = Mode(CurveMode::Tolerance);
        o.tolerance = row.tolerance;
        TraceResult r = TraceBuffer(row.buffer, o);
        EXPECT_EQ(r.status, 0) << row.name << ": " << r.error;
        EXPECT_EQ(r.text, row.expected) << row.name;
        // The reported deviation must respect the limit as well as the text, for instance about
        // 0.177 in the row that allows 0.2.
        EXPECT_LE(r.maxDeviation, row.tolerance) << row.name;
    }
}

// A line record with one point, then a spline record (B, E); Q1's x has four decimals, so the
// general form and "0.###" tell apart which form wrote a line.
class LineThenSpline : public ::testing::TestWithParam<ModeCase> {};

// The spline has no start point of its own and takes over where the line record ended, so this
// also checks that the current point is carried from one record to the next.
TEST_P(LineThenSpline, WritesWhatTheModeAsks) {
    const auto buffer =
        NativeBuffer().Contour(P(0, 0)).Line({P(10.0625, 0)}).Spline({P(15, 5), P(10, 10)}).Take();
    TraceResult r = TraceBuffer(buffer, Mode(GetParam().mode, GetParam().divisions));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, GetParam().expected);
}

// The line's end and the spline's leading line keep all four decimals, and the samples alone are
// cut to three. 10.0625 lies exactly between 10.062 and 10.063, so the expected "10.063" also
// fixes that such a tie is rounded up.
INSTANTIATE_TEST_SUITE_P(
    Modes, LineThenSpline,
    ::testing::Values(ModeCase{"TwoPoint", CurveMode::TwoPoint, 5,
                               "0 0 \n10.0625 0 \n10.0625 0 \n10 10 \n0 0 \n\n"},
                      ModeCase{"ThreePoint", CurveMode::ThreePoint, 5,
                               "0 0 \n10.0625 0 \n10.0625 0 \n15 5 \n10 10 \n0 0 \n\n"},
                      // Samples: Q1 in "0.###", 0.25 Q1 + 0.5 B + 0.25 E = (12.515625, 5), E.
                      ModeCase{"MultiPointN2", CurveMode::MultiPoint, 2,
                               "0 0 \n10.0625 0 \n10.0625 0 \n10.063 0 \n12.516 5 \n10 10 \n0 0 \n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The comparison with the start is exact and covers both coordinates; there is no tolerance for
// points that nearly meet.
TEST(TraceOutlineBuffer, ClosingLineOnlyWhenTheLastPointDiffers) {
    struct Row {
        const char* name;
        double lastX, lastY;
        const char* expected;
    };
    // The last row uses the smallest difference a 16.16 number can express. 1 - 1/65536 is
    // 0.9999847412109375, written with 15 significant digits as 0.999984741210938, so the text
    // still tells the two points apart.
    const Row rows[] = {
        {"ends on the start", 1, 1, "1 1 \n5 1 \n5 5 \n1 1 \n\n"},
        {"differs in y only", 1, 1.5, "1 1 \n5 1 \n5 5 \n1 1.5 \n1 1 \n\n"},
        {"differs by 1/65536 in x", 1 - 1.0 / 65536, 1,
         "1 1 \n5 1 \n5 5 \n0.999984741210938 1 \n1 1 \n\n"},
    };
    for (const Row& row : rows) {
        const auto buffer =
            NativeBuffer().Contour(P(1, 1)).Line({P(5, 1), P(5, 5), P(row.lastX, row.lastY)}).Take();
        TraceResult r = TraceBuffer(buffer, Mode(CurveMode::TwoPoint));
        EXPECT_EQ(r.text, row.expected) << row.name;
    }
}

// The origin (100, 50) is added before anything is written, and so reaches text and pen alike. The
// flip follows for the pen: a point at y = 10 is 60 in the text and 100 - 60 = 40 for the pen.
TEST(TraceOutlineBuffer, ContoursFollowOneAnotherAndEndWithAnEmptyLine) {
    const auto buffer = NativeBuffer()
                            .Contour(P(0, 0))
                            .Line({P(4, 0), P(0, 0)})
                            .Contour(P(10, 10))
                            .Spline({P(12, 12), P(10, 10)})
                            .Take();
    TraceResult r = TraceBuffer(buffer, Mode(CurveMode::TwoPoint, 5, 100), 100, 50);
    EXPECT_EQ(r.text, "100 50 \n104 50 \n100 50 \n\n110 60 \n110 60 \n\n");
    // Five points and two empty lines. The pen list below also has seven entries, but for another
    // reason: five drawn steps and two moves.
    EXPECT_EQ(r.lineCount, 7u);
    // One pen move per contour, then one drawn step per written point.
    const std::vector<std::tuple<int, int, bool>> expected = {
        {100, 50, false}, {100, 50, true}, {104, 50, true}, {100, 50, true},
        {110, 40, false}, {110, 40, true}, {110, 40, true}};
    // An assertion rather than an expectation, because the loop below indexes both lists by the
    // same counter.
    ASSERT_EQ(r.pen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::make_tuple(r.pen[i].x, r.pen[i].y, r.pen[i].draw), expected[i]) << i;
    }
}

// An unexpected type in a contour header is a normal end with status 0, unlike an unknown record
// type, which is an error. The contour before it is still closed and gets its empty line, and
// nothing of the second contour is written.
TEST(TraceOutlineBuffer, HeaderOfAnotherTypeEndsTheCharacter) {
    const auto buffer = NativeBuffer()
                            .Contour(P(0, 0))
                            .Line({P(1, 0)})
                            .Contour(P(5, 5), /*type=*/0)
                            .Line({P(6, 5)})
                            .Take();
    TraceResult r = TraceBuffer(buffer, Mode(CurveMode::TwoPoint));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "0 0 \n1 0 \n0 0 \n\n");
}

// Fine outlines keep cubic curves as cubic records (two controls and the end per curve).
TEST(TraceOutlineBuffer, CubicRecordsInEveryMode) {
    // One curve from (0, 0) with controls (0, 3) and (3, 3) and the end (3, 0). Its middle is x =
    // (3 · 3 + 3) / 8 = 1.5 and y = (3 · 3 + 3 · 3) / 8 = 2.25, the one inner sample expected with
    // two divisions.
    const auto buffer =
        NativeBuffer().Contour(P(0, 0)).Record(TT_PRIM_CSPLINE, {P(0, 3), P(3, 3), P(3, 0)}).Take();
    EXPECT_EQ(TraceBuffer(buffer, Mode(CurveMode::TwoPoint)).text, "0 0 \n3 0 \n0 0 \n\n");
    EXPECT_EQ(TraceBuffer(buffer, Mode(CurveMode::ThreePoint)).text, "0 0 \n0 3 \n3 3 \n3 0 \n0 0 \n\n");
    EXPECT_EQ(TraceBuffer(buffer, Mode(CurveMode::MultiPoint, 2)).text,
              "0 0 \n0 0 \n1.5 2.25 \n3 0 \n0 0 \n\n");

    // Within the tolerance: every written chord near the curve, measured densely.
    TraceOptions o = Mode(CurveMode::Tolerance);
    o.tolerance = 0.01;
    const TraceResult r = TraceBuffer(buffer, o);
    ASSERT_EQ(r.status, 0) << r.error;
    std::vector<std::pair<double, double>> points;
    std::istringstream lines(r.text);
    // Stops at the empty line that ends the contour, so the points gathered belong to one contour.
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        double x = 0, y = 0;
        std::istringstream(line) >> x >> y;
        points.emplace_back(x, y);
    }
    // The lead, the samples, the closing line.
    ASSERT_GT(points.size(), 10u);
    double worst = 0;
    // Starting at 1 skips the leading line, which repeats the first sample. Stopping two short
    // leaves out the chord from the last sample back to the start, which lies far from the curve
    // and would spoil the maximum.
    for (std::size_t i = 1; i + 2 < points.size(); ++i) {
        const auto [ax, ay] = points[i];
        const auto [bx, by] = points[i + 1];
        // Takes 51 points along the chord, both ends included, and finds the nearest curve point
        // for each by brute force. This measures distance in space, not between points of equal t,
        // and does not rely on the formula under test.
        for (int j = 0; j <= 50; ++j) {
            const double px = ax + (bx - ax) * j / 50, py = ay + (by - ay) * j / 50;
            double nearest = HUGE_VAL;
            for (int k = 0; k <= 20000; ++k) {
                const double t = k / 20000.0, u = 1 - t;
                // The Bernstein form of the curve with its zero terms dropped: in x the start and
                // the first control are 0, in y both ends are 0.
                const double cx = 3 * u * t * t * 3 + t * t * t * 3;
                const double cy = 3 * u * u * t * 3 + 3 * u * t * t * 3;
                nearest = std::min(nearest, std::hypot(px - cx, py - cy));
            }
            worst = std::max(worst, nearest);
        }
    }
    EXPECT_LE(worst, 0.01);
    // The reported figure may not be lower than the measured one. The slack of 1e-4 is needed
    // because the measurement uses written, rounded points and a finite grid of t.
    EXPECT_GE(r.maxDeviation + 1e-4, worst);
    EXPECT_LE(r.maxDeviation, 0.01);
    // A record whose points are no whole curves is damaged.
    const auto broken =
        NativeBuffer().Contour(P(0, 0)).Record(TT_PRIM_CSPLINE, {P(0, 3), P(3, 3)}).Take();
    EXPECT_EQ(TraceBuffer(broken, o).status, 1);
}

// An unknown record type is noticed after its leading line has been written, so the current point
// (3, 0) appears twice. The run ends there: the line record that follows is not traced, and
// neither a closing line nor an empty line is added. What was written stays in the result next to
// the error, which names the type.
TEST(TraceOutlineBuffer, ForeignRecordEndsTheRunAfterItsLeadingLine) {
    const auto buffer = NativeBuffer()
                            .Contour(P(0, 0))
                            .Line({P(3, 0)})
                            .Record(4, {P(4, 4), P(5, 5), P(6, 0)})
                            .Line({P(0, 0)})
                            .Take();
    TraceResult r = TraceBuffer(buffer, Mode(CurveMode::TwoPoint));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, "未対応のｱｳﾄﾗｲﾝ形式です (種類 4)");
    EXPECT_EQ(r.text, "0 0 \n3 0 \n3 0 \n");  // the leading line of the foreign record, no more
    // One move to the start and a drawn step for each of the three lines.
    EXPECT_EQ(r.pen.size(), 4u);
}

TEST(TraceOutlineBuffer, DamagedBuffersAreRefusedNotRead) {
    struct Row {
        const char* name;
        std::vector<uint8_t> buffer;
    };
    // The size field cb comes first and is little-endian, so changing byte 0 changes its lowest
    // part. This contour takes 16 bytes of header, 4 of record header and 8 for a point, 28 in
    // all, and now claims 36.
    auto cbTooLarge = NativeBuffer().Contour(P(0, 0)).Line({P(1, 1)}).Take();
    cbTooLarge[0] += 8;
    auto cbTooSmall = NativeBuffer().Contour(P(0, 0)).Take();
    // One byte less than the 16 of a contour header, so not even the start point would fit.
    cbTooSmall[0] = 15;
    // The third row writes its record by hand: type 1, a line, with a count of 9. Nine points need
    // 72 bytes and 8 follow. The last row ends after 2 of the 4 bytes of a record header. All rows
    // must give the same message, that the outline data is damaged.
    const Row rows[] = {
        {"cb beyond the buffer", cbTooLarge},
        {"cb shorter than a header", cbTooSmall},
        {"record count beyond cb",
         NativeBuffer().Contour(P(0, 0)).Bytes({1, 0, 9, 0}).Bytes({0, 0, 1, 0, 0, 0, 1, 0}).Take()},
        {"half a record header", NativeBuffer().Contour(P(0, 0)).Bytes({1, 0}).Take()},
    };
    for (const Row& row : rows) {
        TraceResult r = TraceBuffer(row.buffer, Mode(CurveMode::TwoPoint));
        EXPECT_EQ(r.status, 1) << row.name;
        EXPECT_EQ(r.error, "ｱｳﾄﾗｲﾝﾃﾞｰﾀが壊れています") << row.name;
    }
}

// The flip comes before the cut, and the cut drops the fraction instead of rounding down: y =
// 150.5 becomes -0.5 and then 0, where a floor would give -1. y = 151.75 becomes -1.75 and then
// -1.
TEST(TraceOutlineBuffer, FlipsYAndTruncatesTowardZero) {
    struct Row {
        const char* name;
        double x, y;
        int32_t px, py;
    };
    // Image height 150: Y = 150 is row 0 and Y = 0 the row just below the image.
    const Row rows[] = {
        {"top row", 0, 150, 0, 0},
        {"below the bottom", 0, 0, 0, 150},
        {"fractions cut", 10.9, 149.5, 10, 0},
        {"negative fractions cut toward zero", -0.5, 150.5, 0, 0},
        {"beyond both ends", -1.75, 151.75, -1, -1},
    };
    for (const Row& row : rows) {
        // A contour without records produces a single move and no drawn step, which leaves exactly
        // one pen entry to look at.
        const auto buffer = NativeBuffer().Contour(P(row.x, row.y)).Take();
        TraceResult r = TraceBuffer(buffer, Mode(CurveMode::TwoPoint, 5, 150));
        ASSERT_EQ(r.pen.size(), 1u) << row.name;
        EXPECT_EQ(r.pen[0].x, row.px) << row.name;
        EXPECT_EQ(r.pen[0].y, row.py) << row.name;
    }
}

// Pen coordinates that leave the 32-bit range stay at its end instead of wrapping round. Here x is
// 2147483647 + 100 and the flipped y is 150 + 2147483748 = 2147483898, both too large. The text is
// not held back and shows the full sums.
TEST(TraceOutlineBuffer, PenHoldsAtTheEndsOfTheIntegerRange) {
    const auto buffer = NativeBuffer().Contour(P(100, -100)).Line({P(100, -100)}).Take();
    TraceResult r = TraceBuffer(buffer, Mode(CurveMode::TwoPoint, 5, 150), INT32_MAX, INT32_MIN);
    ASSERT_FALSE(r.pen.empty());
    EXPECT_EQ(r.pen.back().x, INT32_MAX);
    EXPECT_EQ(r.pen.back().y, INT32_MAX);  // 150 - (INT32_MIN - 100)
    EXPECT_EQ(r.text.substr(0, r.text.find('\n')), "2147483747 -2147483748 ");
}

// Pen steps on an image of 100 x 50 pixels. "M" moves, "D" draws; rows of the image count
// from the top (y = 50 is row 0).
std::string Steps(const std::vector<PenStep>& pen) {
    // Every step ends in a space, the last one too, and an empty list gives an empty string, which
    // is what the rows that expect nothing compare with.
    std::string s;
    for (const PenStep& p : pen) {
        s += (p.draw ? "D" : "M") + std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    }
    return s;
}

// A line is kept or dropped as a whole and its ends are never cut to the image, which is why steps
// such as "D200,40" remain. When lines are dropped, one move to the end of the last of them must
// precede the next kept line, or that line would start from the wrong place.
TEST(TraceOutlineBuffer, PenStepsThatCannotReachTheImageAreLeftOut) {
    struct Row {
        const char* name;
        std::vector<uint8_t> buffer;
        int32_t lineWidth;
        const char* clipped;
    };
    // In the out-and-back row, 90 to 200 crosses the edge and is drawn, 200,40 to 200,30 lies
    // wholly beyond and turns into a move, and the way back is drawn from there. In the 3-point
    // row the control point is a pen position like the others, and y = 60 on a height of 50
    // becomes -10.
    const Row rows[] = {
        {"inside: every step, as without clipping",
         NativeBuffer().Contour(P(10, 10)).Line({P(20, 10), P(20, 20)}).Take(), 1,
         "M10,40 D10,40 D20,40 D20,30 D10,40 "},
        {"wholly beyond the right edge: nothing",
         NativeBuffer().Contour(P(300, 10)).Line({P(310, 10), P(310, 20)}).Take(), 1, ""},
        {"out and back: the steps beyond become one move",
         NativeBuffer().Contour(P(90, 10)).Line({P(200, 10), P(200, 20), P(90, 20)}).Take(), 1,
         "M90,40 D90,40 D200,40 M200,30 D90,30 D90,40 "},
        {"out and back on a spline in 3-point mode",
         NativeBuffer().Contour(P(90, 10)).Spline({P(400, 60), P(300, 60)}).Take(), 1,
         "M90,40 D90,40 D400,-10 M300,-10 D90,40 "},
        // A vertical line 11 pixels right of the last column: a 20-pixel pen reaches in.
        {"near the edge, thin line", NativeBuffer().Contour(P(110, 10)).Line({P(110, 40)}).Take(), 1,
         ""},
        {"near the edge, wide line", NativeBuffer().Contour(P(110, 10)).Line({P(110, 40)}).Take(), 20,
         "M110,40 D110,40 D110,10 D110,40 "},
        {"above the top and below the bottom",
         NativeBuffer()
             .Contour(P(10, 60))
             .Line({P(20, 60)})
             .Contour(P(10, -10))
             .Line({P(20, -10)})
             .Take(),
         1, ""},
    };
    for (const Row& row : rows) {
        TraceOptions o = Mode(CurveMode::ThreePoint, 5, 50);
        // Traced before the image width is set, as the default leaves clipping off; this gives the
        // unclipped text to compare with.
        const TraceResult whole = TraceBuffer(row.buffer, o);
        o.imageWidth = 100;
        o.lineWidth = row.lineWidth;
        const TraceResult clipped = TraceBuffer(row.buffer, o);
        EXPECT_EQ(Steps(clipped.pen), row.clipped) << row.name;
        // Only the drawing changes.
        EXPECT_EQ(clipped.text, whole.text) << row.name;
    }
}

// Over many random steps, the lines drawn with clipping are exactly those drawn without it
// that come near the image, in the same order and from the same pen positions.
TEST(TraceOutlineBuffer, ClippingKeepsEveryLineNearTheImage) {
    // The generator's sequence is fixed by the standard, but how the distribution maps it is left
    // to the library, and so is the order in which two arguments are evaluated. The points can
    // therefore differ between toolchains, and the checks below use loose counts instead of exact
    // ones.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-300, 400);
    NativeBuffer b;
    for (int contour = 0; contour < 50; ++contour) {
        b.Contour(P(coordinate(random), coordinate(random)));
        std::vector<testing::Pt> points;
        for (int i = 0; i < 40; ++i) points.push_back(P(coordinate(random), coordinate(random)));
        b.Line(points);
    }
    const auto buffer = b.Take();
    using Line = std::tuple<int, int, int, int>;
    // Rebuilds the drawn lines from the pen list. Moves and drawn steps both update the position,
    // so a missing or misplaced move shows up as a line with a wrong start.
    auto lines = [](const std::vector<PenStep>& pen) {
        std::vector<Line> out;
        int x = 0, y = 0;
        for (const PenStep& p : pen) {
            if (p.draw) out.emplace_back(x, y, p.x, p.y);
            x = p.x, y = p.y;
        }
        return out;
    };
    // The two widths give margins of 1/2 + 2 = 2 and 9/2 + 2 = 6 in whole numbers, so the set of
    // kept lines has to follow the pen width.
    for (int32_t width : {1, 9}) {
        TraceOptions o = Mode(CurveMode::TwoPoint, 5, 50);
        const std::vector<Line> all = lines(TraceBuffer(buffer, o).pen);
        o.imageWidth = 100;
        o.lineWidth = width;
        const std::vector<PenStep> pen = TraceBuffer(buffer, o).pen;
        const int margin = width / 2 + 2;
        std::vector<Line> near;
        for (const auto& [x0, y0, x1, y1] : all) {
            // Compares bounding boxes, not the lines themselves, with columns 0 to 99 and rows 0
            // to 49 plus the margin. A diagonal from (-40, 10) to (10, -40) misses the image, but
            // its box touches it, so it counts as near and must be kept. A stricter clipping would
            // fail here.
            if (std::max(x0, x1) >= -margin && std::min(x0, x1) <= 99 + margin &&
                std::max(y0, y1) >= -margin && std::min(y0, y1) <= 49 + margin) {
                near.emplace_back(x0, y0, x1, y1);
            }
        }
        EXPECT_EQ(lines(pen), near) << width;
        // Both counts guard against an empty test: enough lines must be kept, and more than half
        // must be dropped.
        EXPECT_GT(near.size(), 20u);
        EXPECT_LT(near.size(), all.size() / 2);
        // No move follows a move: a step left out costs nothing.
        for (std::size_t i = 1; i < pen.size(); ++i) {
            EXPECT_TRUE(pen[i].draw || pen[i - 1].draw) << i;
        }
    }
}

TEST(TraceOutlineBuffer, LargeDivisionCountWritesEverySample) {
    const auto buffer = NativeBuffer().Contour(P(0, 0)).Spline({P(5, 5), P(10, 0)}).Take();
    TraceResult r = TraceBuffer(buffer, Mode(CurveMode::MultiPoint, 1000));
    // Leading line, 1001 samples, closing line, empty line.
    EXPECT_EQ(r.lineCount, 1u + 1001u + 1u + 1u);
}

// The estimate is weighed before the first line is written, so a refusal leaves the text as it
// was. In the first case 100001 samples face a limit of 4096 bytes.
TEST(TraceOutlineBuffer, StopsBeforeTheTextOutgrowsItsLimit) {
    // Refused on its estimate, before any line.
    {
        const auto buffer = NativeBuffer().Contour(P(0, 0)).Spline({P(5, 5), P(10, 0)}).Take();
        TraceOptions o = Mode(CurveMode::MultiPoint, 100000);
        o.maxTextBytes = 4096;
        TraceResult r = TraceBuffer(buffer, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.text, "");
    }
    // What the limit leaves of a text already written counts too.
    {
        const auto buffer = NativeBuffer().Contour(P(0, 0)).Spline({P(5, 5), P(10, 0)}).Take();
        TraceOptions o = Mode(CurveMode::MultiPoint, 100);
        o.maxTextBytes = 4096;
        TraceResult r;
        // Leaves 96 of the 4096 bytes free, while 101 samples of at least 5 bytes each need 505.
        // The limit is thus for the whole text in the result, not for what one call adds.
        r.text.assign(4000, 'x');
        EXPECT_FALSE(TraceOutlineBuffer(buffer.data(), buffer.size(), 0, 0, o, r));
        EXPECT_EQ(r.text.size(), 4000u);
    }
}

TEST(TraceOutlineBuffer, StopsWhereTheEstimateFallsShort) {
    // Samples are taken as long as the middle one of their segment, here "750.75 500 " (12
    // bytes with the line end); most are longer, so the text outgrows the limit on the way, and
    // the run stops at the line that crossed it, not at the end of its record.
    NativeBuffer b;
    b.Contour(P(0, 0));
    // From the second record on, the segment starts at (1001, 0), so its middle is 0.25 · 1001 +
    // 0.5 · 500.5 + 0.25 · 1001 = 750.75. Ten records of 101 samples at about 12 bytes come to
    // roughly 12,100, below the limit of 14000.
    for (int record = 0; record < 10; ++record) b.Spline({P(500.5, 1000), P(1001, 0)});
    const auto buffer = b.Take();
    TraceOptions o = Mode(CurveMode::MultiPoint, 100);
    o.maxTextBytes = 14000;
    // Without this the run could be refused on the estimate alone, and the check made while
    // writing would not be reached.
    ASSERT_LT(EstimateOutlineBuffer(buffer.data(), buffer.size(), 0, 0, o).bytes, 14000);
    TraceResult r = TraceBuffer(buffer, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.error.find("大きすぎます"), std::string::npos);
    EXPECT_GT(r.text.size(), 14000u);
    // The size is checked once a line has been added, so the text may exceed the limit by that
    // line. A sample such as "1000.999 499.999 " takes 18 bytes with its line end, which fits into
    // the 20 allowed.
    EXPECT_LE(r.text.size(), 14000u + 20);
}

// --- whole strings --------------------------------------------------------------------------

std::vector<uint8_t> UnitSquare() {
    // Visits three corners and returns to the start, so no closing line is added, and each glyph
    // made from it gives five text lines, the empty one included.
    return NativeBuffer().Contour(P(0, 0)).Line({P(1, 0), P(1, 1), P(0, 0)}).Take();
}

// The first glyph's origin places the whole string; the 900, 900 of b must leave no trace. After
// that only the cell advances add up, in y as well, and the result's origin ends behind the last
// cell: (25 + 10, 22 + 0).
TEST(TraceString, FirstGlyphOriginOffsetsEveryPointAndCellsAdvance) {
    FakeGlyphSource source;
    source.Add(U'a', Metrics(3, 20, 10), UnitSquare());
    source.Add(U'b', Metrics(900, 900, 12, 2), UnitSquare());
    TraceResult r = TraceString("aba", source, Mode(CurveMode::TwoPoint));
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.text,
              "3 20 \n4 20 \n4 21 \n3 20 \n\n"      // a at (3, 20)
              "13 20 \n14 20 \n14 21 \n13 20 \n\n"  // b at (3 + 10, 20)
              "25 22 \n26 22 \n26 23 \n25 22 \n\n"  // a at (13 + 12, 20 + 2)
    );
    EXPECT_EQ(r.originX, 35);
    EXPECT_EQ(r.originY, 22);
}

// A blank has no outline but still counts as the first character: its origin (5, 7) is used, not
// the 100, 100 of a, and its advance moves a to 5 + 4 = 9.
TEST(TraceString, BlankFirstCharacterSetsTheOriginAndWritesNothing) {
    FakeGlyphSource source;
    source.Add(U' ', Metrics(5, 7, 4));
    source.Add(U'a', Metrics(100, 100, 10), UnitSquare());
    TraceResult r = TraceString(" a", source, Mode(CurveMode::TwoPoint));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "9 7 \n10 7 \n10 8 \n9 7 \n\n");
    // The blank is asked for its size only.
    ASSERT_EQ(source.calls.size(), 3u);
    EXPECT_FALSE(source.calls[0].withBuffer);
    EXPECT_FALSE(source.calls[1].withBuffer);
    EXPECT_TRUE(source.calls[2].withBuffer);
    // The second request must offer exactly the size that the first one returned.
    EXPECT_EQ(source.calls[2].bufferSize, UnitSquare().size());
}

// Blanks add no empty line either, since that belongs to a contour. Their advances still count: 3
// · 4 = 12.
TEST(TraceString, BlanksOnlyGiveAnEmptyText) {
    FakeGlyphSource source;
    source.Add(U' ', Metrics(0, 0, 4));
    TraceResult r = TraceString("   ", source, Mode(CurveMode::MultiPoint));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.lineCount, 0u);
    EXPECT_TRUE(r.pen.empty());
    EXPECT_EQ(r.originX, 12);
}

TEST(TraceString, AsksForEveryCodePointOfTheUtf8Text) {
    FakeGlyphSource source;
    // The characters take one, two, three and four bytes in UTF-8, and the last lies beyond
    // U+FFFF, so splitting it into two UTF-16 halves would show in the log.
    for (char32_t c : {U'a', U'é', U'文', U'😀'}) source.Add(c, Metrics(0, 0, 1), UnitSquare());
    TraceResult r = TraceString("aé文😀", source, Mode(CurveMode::TwoPoint));
    ASSERT_EQ(r.status, 0);
    std::vector<char32_t> asked;
    for (const auto& call : source.calls) asked.push_back(call.code);
    // Each code appears twice because an outline takes two requests, one for the size and one for
    // the data.
    EXPECT_EQ(asked, (std::vector<char32_t>{U'a', U'a', U'é', U'é', U'文', U'文', U'😀', U'😀'}));
}

// The whole string is decoded before the first glyph is requested. "ab" followed by a broken byte
// shows it: two good characters come first, and yet the source has not been called.
TEST(TraceString, InvalidUtf8IsRefusedBeforeAnything) {
    const std::pair<const char*, std::string> rows[] = {
        {"cut short", "ab\xC3"},         {"overlong", "\xC0\x80"},
        {"surrogate", "\xED\xA0\x80"},   {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"stray continuation", "a\x80"},
    };
    for (const auto& [name, text] : rows) {
        FakeGlyphSource source;
        source.Add(U'a', Metrics(0, 0, 1), UnitSquare());
        source.Add(U'b', Metrics(0, 0, 1), UnitSquare());
        TraceResult r = TraceString(text, source, Mode(CurveMode::TwoPoint));
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.error.find("UTF-8"), std::string::npos) << name;
        EXPECT_TRUE(r.text.empty()) << name;
        EXPECT_TRUE(source.calls.empty()) << name;
    }
}

// Checked ahead of any request to the source, so the call log stays empty. INT32_MIN is included
// because negating it overflows.
TEST(TraceString, RefusesDivisionCountsBelowOneBeforeAnything) {
    for (int32_t n : {0, -1, INT32_MIN}) {
        FakeGlyphSource source;
        source.Add(U'a', Metrics(0, 0, 1), UnitSquare());
        TraceResult r = TraceString("a", source, Mode(CurveMode::MultiPoint, n));
        EXPECT_EQ(r.status, 1) << n;
        EXPECT_EQ(r.error, "多点線(ｽﾌﾟﾗｲﾝ)の分割数は1以上を指定してください") << n;
        // This flag is for failures reported by the glyph source; a rejected option or a damaged
        // outline leaves it false.
        EXPECT_FALSE(r.sourceError);
        EXPECT_TRUE(r.text.empty());
        EXPECT_TRUE(source.calls.empty());
    }
    // Only multi-point mode samples, so only there does the count matter.
    FakeGlyphSource source;
    source.Add(U'a', Metrics(0, 0, 1), UnitSquare());
    EXPECT_EQ(TraceString("a", source, Mode(CurveMode::ThreePoint, 0)).status, 0);
}

TEST(TraceString, SourceFailureKeepsWhatWasTracedBefore) {
    // Calls: a size, a buffer, b size (0), c size, c buffer ...
    for (int failing : {3, 4}) {
        FakeGlyphSource source;
        source.Add(U'a', Metrics(0, 0, 2), UnitSquare());
        source.Add(U'b', Metrics(0, 0, 2));
        source.Add(U'c', Metrics(0, 0, 2), UnitSquare());
        source.FailAtCall(failing, "ｱｳﾄﾗｲﾝを取得できません");
        // Calls are counted from 0, so 3 is the size of c and 4 its data. Both must end alike: the
        // first a is in the text, b is blank, c adds nothing and the final a is never requested,
        // which leaves failing + 1 calls in the log.
        TraceResult r = TraceString("abca", source, Mode(CurveMode::TwoPoint));
        EXPECT_EQ(r.status, 1) << failing;
        EXPECT_TRUE(r.sourceError);
        EXPECT_EQ(r.error, "ｱｳﾄﾗｲﾝを取得できません");
        EXPECT_EQ(r.text, "0 0 \n1 0 \n1 1 \n0 0 \n\n") << failing;
        EXPECT_EQ(source.calls.size(), static_cast<std::size_t>(failing + 1));
    }
}

// The error comes from the outline and not from the source, so sourceError stays false. One move
// and the leading line of the record make up the two pen steps.
TEST(TraceString, ForeignRecordStopsTheString) {
    FakeGlyphSource source;
    source.Add(U'a', Metrics(0, 0, 2), NativeBuffer().Contour(P(0, 0)).Record(7, {}).Take());
    source.Add(U'b', Metrics(0, 0, 2), UnitSquare());
    TraceResult r = TraceString("ab", source, Mode(CurveMode::TwoPoint));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.sourceError);
    EXPECT_EQ(r.error, "未対応のｱｳﾄﾗｲﾝ形式です (種類 7)");
    // The layout has fetched b as well; nothing of it is traced.
    EXPECT_EQ(r.text, "0 0 \n");
    EXPECT_EQ(r.pen.size(), 2u);
}

// An outline of `segments` one-segment spline records, spread over the text.
std::vector<uint8_t> Curves(int segments) {
    // Segment i runs from (i, 0) to (i + 1, 0) with its control point at height 3, so the number
    // of samples grows in step with the number of segments.
    NativeBuffer b;
    b.Contour(P(0, 0));
    for (int i = 0; i < segments; ++i) b.Spline({P(i + 0.5, 3), P(i + 1, 0)});
    return b.Take();
}

// The size is estimated for the string as a whole. In the first row 16 · 150000001 samples are
// about 2.4 billion, more than a signed 32-bit count can hold. In the second, one character has 10
// · 101 = 1010 samples and is far below 200000 bytes, so checking glyphs one at a time would let
// it through.
TEST(TraceString, TextBeyondTheLimitIsRefusedBeforeAnythingIsWritten) {
    struct Row {
        const char* name;
        const char* text;
        int segments;
        int32_t divisions;
        std::size_t limit;
    };
    const Row rows[] = {
        // One character whose samples alone would be gigabytes, as "O" with --div 150000000.
        {"one character, absurd count", "a", 16, 150000000, std::size_t{1} << 30},
        // Every character fits; the whole string does not.
        {"long string, each character small", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 10, 100,
         200000},
    };
    for (const Row& row : rows) {
        FakeGlyphSource source;
        source.Add(U'a', Metrics(0, 0, 40), Curves(row.segments));
        TraceOptions o = Mode(CurveMode::MultiPoint, row.divisions);
        o.maxTextBytes = row.limit;
        TraceResult r = TraceString(row.text, source, o);
        EXPECT_EQ(r.status, 1) << row.name;
        EXPECT_FALSE(r.sourceError) << row.name;
        // The limit is quoted in units of 2^20 bytes, rounded down, which makes 1024 of the first
        // row's 2^30. The advice to lower the division count belongs to multi-point mode.
        EXPECT_EQ(r.error, "座標ﾃｷｽﾄが大きすぎます (" + std::to_string(row.limit >> 20) +
                               " MB を超えます)。分割数を小さくしてください")
            << row.name;
        EXPECT_TRUE(r.text.empty()) << row.name;
        EXPECT_TRUE(r.pen.empty()) << row.name;
        // Nothing was made room for either.
        EXPECT_LT(r.text.capacity(), 4096u) << row.name;
        EXPECT_LT(r.pen.capacity(), 4096u) << row.name;
    }
}

TEST(TraceString, TextWithinTheLimitIsWrittenWhole) {
    FakeGlyphSource source;
    source.Add(U'a', Metrics(0, 0, 40), Curves(10));
    TraceOptions o = Mode(CurveMode::MultiPoint, 100);
    TraceResult whole = TraceString("aaaa", source, o);
    ASSERT_EQ(whole.status, 0);
    // The same text with the limit just above it.
    o.maxTextBytes = whole.text.size() + 64;
    TraceResult r = TraceString("aaaa", source, o);
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.text, whole.text);
}

TEST(TraceString, StopsAtANul) {
    FakeGlyphSource source;
    source.Add(U'a', Metrics(0, 0, 2), UnitSquare());
    // The length is given explicitly, because a view made from the bare literal would already end
    // at the NUL. Five lines are one glyph, so the second a is not traced, and the early end is no
    // error.
    TraceResult r = TraceString(std::string_view("a\0a", 3), source, Mode(CurveMode::TwoPoint));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lineCount, 5u);
}

TEST(TraceString, ToleranceThatCannotBeMetIsRefused) {
    FakeGlyphSource source;
    source.Add(U'a', Metrics(0, 0, 40), Curves(10));
    // NaN compares false with everything, so a plain test for "zero or less" would let it pass,
    // and infinity is above zero. Both have to be refused explicitly.
    for (double tolerance : {0.0, -0.01, std::nan(""), std::numeric_limits<double>::infinity()}) {
        TraceOptions o = Mode(CurveMode::Tolerance);
        o.tolerance = tolerance;
        TraceResult r = TraceString("a", source, o);
        EXPECT_EQ(r.status, 1) << tolerance;
        EXPECT_EQ(r.error, "許容誤差は0より大きい数値を指定してください") << tolerance;
        EXPECT_TRUE(r.text.empty());
    }
    // A tolerance so small that the steps would fill memory: refused for the size, at once.
    TraceOptions o = Mode(CurveMode::Tolerance);
    o.tolerance = 1e-300;
    TraceResult r = TraceString("a", source, o);
    EXPECT_EQ(r.status, 1);
    // The same refusal as for too many divisions, but the advice follows the mode and asks for a
    // larger tolerance. The 1024 MB is the default limit, as none is set here.
    EXPECT_EQ(r.error, "座標ﾃｷｽﾄが大きすぎます (1024 MB を超えます)。許容誤差を大きくしてください");
    EXPECT_TRUE(r.text.empty());
    // Other modes leave the tolerance alone.
    o.mode = CurveMode::MultiPoint;
    o.tolerance = 0;
    EXPECT_EQ(TraceString("a", source, o).status, 0);
}

// A long trace reports how far it is between glyphs and stops when asked to, leaving nothing.
TEST(TraceString, ProgressIsReportedAndCanStopTheRun) {
    FakeGlyphSource source;
    source.Add(U'a', Metrics(0, 0, 10),
               NativeBuffer().Contour(P(0, 0)).Spline({P(5, 5), P(10, 0)}).Take());
    const std::string text(40, 'a');  // 40 glyphs of about 1,000 lines each
    const TraceOptions options = Mode(CurveMode::MultiPoint, 1000);
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    // The first argument is the work done and the second the total; returning true lets the run go
    // on.
    const TraceResult done = TraceString(text, source, options, [&](uint64_t d, uint64_t t) {
        calls.emplace_back(d, t);
        return true;
    });
    ASSERT_EQ(done.status, 0) << done.error;
    // Compared with a run without a callback: reporting must not alter the text.
    EXPECT_EQ(done.text, TraceString(text, source, options).text);
    ASSERT_GE(calls.size(), 2u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_LE(calls[i].first, calls[i].second);
        // The total is an estimate made in advance, so it need not equal the line count but may
        // fall at most a tenth short. Here each glyph has 1 + 1001 + 1 + 1 = 1004 lines, 40160 in
        // all.
        EXPECT_GE(calls[i].second, done.lineCount * 9 / 10);
        if (i > 0) {
            // Strictly greater: the same figure must not be reported twice.
            EXPECT_GT(calls[i].first, calls[i - 1].first);
        }
    }
    // Refuses at the first report, so the run has to end there.
    const TraceResult stopped =
        TraceString(text, source, options, [](uint64_t, uint64_t) { return false; });
    EXPECT_EQ(stopped.status, 1);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.error, Message(Msg::Cancelled));
    // Cancelling discards what was traced, whereas a failing source or an unknown record keeps it.
    EXPECT_TRUE(stopped.text.empty());
    EXPECT_TRUE(stopped.pen.empty());
}

}  // namespace
}  // namespace tracemill
