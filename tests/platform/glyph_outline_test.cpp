#include "platform/glyph_outline.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "native_reader.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

using testing::ReadContour;
using testing::ReadNative;
using testing::ReadPoint;

constexpr auto On = OutlinePointKind::On;
constexpr auto Conic = OutlinePointKind::Conic;
constexpr auto Cubic = OutlinePointKind::Cubic;

// Points given in whole pixels (the input is 26.6).
OutlinePoint Px(double x, double y, OutlinePointKind kind) {
    return {static_cast<int32_t>(std::lround(x * 64)), static_cast<int32_t>(std::lround(y * 64)), kind};
}

std::vector<ReadContour> Convert(const std::vector<OutlinePoint>& points, const std::vector<int>& ends,
                                 NativeBox* boxOut = nullptr) {
    std::vector<uint8_t> out;
    NativeBox box;
    std::string error;
    EXPECT_TRUE(AppendNativeOutline(points, ends, out, box, &error)) << error;
    if (boxOut) *boxOut = box;
    std::string readError;
    auto contours = ReadNative(out, &readError);
    EXPECT_EQ(readError, "");
    return contours;
}

// Records as text: "L(1,0)(1,1)" for a line record, "Q(...)" for a spline record.
std::string Describe(const ReadContour& c) {
    auto num = [](double v) {
        std::string n = std::to_string(v);
        n.erase(n.find_last_not_of('0') + 1);
        if (n.back() == '.') n.pop_back();
        return n;
    };
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for "(" + std::string.
    std::string s;
    auto append = [&](const auto& p) {
        s += '(';
        s += num(p.x);
        s += ',';
        s += num(p.y);
        s += ')';
    };
    append(c.start);
    for (const auto& r : c.records) {
        s += r.type == TT_PRIM_LINE ? " L" : r.type == TT_PRIM_QSPLINE ? " Q" : " ?";
        for (const auto& p : r.points) append(p);
    }
    return s;
}

TEST(AppendNativeOutline, GroupsPointsAsTheNativeRecordsDo) {
    struct Row {
        const char* name;
        std::vector<OutlinePoint> points;
        const char* expected;
    };
    const Row rows[] = {
        {"on-curve run is one line record; the way back to the start stays implied",
         {Px(0, 0, On), Px(4, 0, On), Px(4, 4, On), Px(0, 4, On)},
         "(0,0) L(4,0)(4,4)(0,4)"},
        {"off-curve run with its end is one spline record; implied midpoints stay implied",
         {Px(0, 0, On), Px(2, 2, Conic), Px(4, 2, Conic), Px(6, 0, On)},
         "(0,0) Q(2,2)(4,2)(6,0)"},
        {"spline closing on the start",
         {Px(0, 0, On), Px(3, 0, On), Px(3, 3, Conic)},
         "(0,0) L(3,0) Q(3,3)(0,0)"},
        {"starting off-curve: the last on-curve point starts",
         {Px(1, 1, Conic), Px(2, 0, On), Px(0, 0, On)},
         "(0,0) Q(1,1)(2,0)"},
        {"no on-curve point: the implied midpoint of last and first starts",
         {Px(0, 1, Conic), Px(1, 0, Conic), Px(0, -1, Conic), Px(-1, 0, Conic)},
         "(-0.5,0.5) Q(0,1)(1,0)(0,-1)(-1,0)(-0.5,0.5)"},
        {"a start point that the font repeats at the end stays",
         {Px(0, 0, On), Px(2, 0, On), Px(0, 0, On)},
         "(0,0) L(2,0)(0,0)"},
        {"quarter pixels pass through exactly",
         {Px(0.25, -0.75, On), Px(10.015625, 0, On)},
         "(0.25,-0.75) L(10.015625,0)"},
    };
    for (const Row& row : rows) {
        auto contours = Convert(row.points, {static_cast<int>(row.points.size()) - 1});
        ASSERT_EQ(contours.size(), 1u) << row.name;
        EXPECT_EQ(Describe(contours[0]), row.expected) << row.name;
    }
}

TEST(AppendNativeOutline, SeveralContoursAndLonePointsLeftOut) {
    const std::vector<OutlinePoint> points = {
        Px(0, 0, On), Px(1, 0, On), Px(1, 1, On),  // contour 0
        Px(7, 7, On),                              // a lone point
        Px(5, 5, On), Px(6, 5, On),                // contour 2
    };
    NativeBox box;
    auto contours = Convert(points, {2, 3, 5}, &box);
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(Describe(contours[0]), "(0,0) L(1,0)(1,1)");
    EXPECT_EQ(Describe(contours[1]), "(5,5) L(6,5)");
    // The box covers the written points only, not the lone point.
    EXPECT_EQ(box.xMax, 6 * 65536);
    EXPECT_EQ(box.yMax, 5 * 65536);
}

TEST(AppendNativeOutline, RefusesWhatCannotBeWritten) {
    struct Row {
        const char* name;
        std::vector<OutlinePoint> points;
        std::vector<int> ends;
    };
    const Row rows[] = {
        {"beyond 16-bit pixels", {Px(0, 0, On), Px(32768, 0, On)}, {1}},
        {"below 16-bit pixels", {Px(0, 0, On), Px(0, -32769, On)}, {1}},
        {"lone cubic control", {Px(0, 0, On), Px(1, 1, Cubic), Px(2, 0, On)}, {2}},
        {"cubic then quadratic control", {Px(0, 0, On), Px(1, 1, Cubic), Px(2, 1, Conic)}, {2}},
        {"only cubic controls", {Px(0, 0, Cubic), Px(1, 1, Cubic)}, {1}},
        {"contour end beyond the points", {Px(0, 0, On), Px(1, 1, On)}, {5}},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> out;
        NativeBox box;
        std::string error;
        EXPECT_FALSE(AppendNativeOutline(row.points, row.ends, out, box, &error)) << row.name;
        EXPECT_FALSE(error.empty()) << row.name;
    }
    // The largest whole pixel still fits.
    std::vector<uint8_t> out;
    NativeBox box;
    std::string error;
    EXPECT_TRUE(AppendNativeOutline({Px(-32768, 0, On), Px(32767.5, 0, On)}, {1}, out, box, &error))
        << error;
}

TEST(AppendNativeOutline, CubicBecomesQuadraticPiecesEndingExactly) {
    const std::vector<OutlinePoint> points = {Px(0, 0, On), Px(0, 40, Cubic), Px(60, 40, Cubic),
                                              Px(60, 0, On)};
    auto contours = Convert(points, {3});
    ASSERT_EQ(contours.size(), 1u);
    const auto& records = contours[0].records;
    ASSERT_GE(records.size(), 2u);  // several pieces, and no record for the way back
    for (const auto& record : records) {
        EXPECT_EQ(record.type, TT_PRIM_QSPLINE);
        EXPECT_EQ(record.points.size(), 2u);
    }
    EXPECT_EQ(records.back().points.back(), (ReadPoint{60, 0}));
}

// The cubic at t, for checking the pieces against it.
void CubicAt(const double p[4][2], double t, double out[2]) {
    const double u = 1 - t;
    for (int k = 0; k < 2; ++k) {
        out[k] = u * u * u * p[0][k] + 3 * u * u * t * p[1][k] + 3 * u * t * t * p[2][k] +
                 t * t * t * p[3][k];
    }
}

TEST(ApproximateCubic, EveryPieceStaysWithinTheTolerance) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> coordinate(-300, 300);
    const double tolerance = 1.0 / 64;
    for (int trial = 0; trial < 200; ++trial) {
        double p[4][2];
        for (auto& pt : p) pt[0] = coordinate(random), pt[1] = coordinate(random);
        if (trial == 0) {  // a straight cubic needs one piece
            for (int i = 0; i < 4; ++i) p[i][0] = 10.0 * i, p[i][1] = 5.0 * i;
        }
        std::vector<QuadPiece> pieces;
        ApproximateCubic(p[0], p[1], p[2], p[3], tolerance, pieces);
        ASSERT_FALSE(pieces.empty());
        if (trial == 0) {
            EXPECT_EQ(pieces.size(), 1u);
        }
        EXPECT_EQ(pieces.back().ex, p[3][0]);
        EXPECT_EQ(pieces.back().ey, p[3][1]);
        const double n = static_cast<double>(pieces.size());
        double start[2] = {p[0][0], p[0][1]};
        double worst = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const QuadPiece& q = pieces[i];
            for (int s = 0; s <= 16; ++s) {
                const double u = s / 16.0;
                const double qx = (1 - u) * (1 - u) * start[0] + 2 * u * (1 - u) * q.cx + u * u * q.ex;
                const double qy = (1 - u) * (1 - u) * start[1] + 2 * u * (1 - u) * q.cy + u * u * q.ey;
                double c[2];
                CubicAt(p, (i + u) / n, c);
                worst = std::max(worst, std::hypot(qx - c[0], qy - c[1]));
            }
            start[0] = q.ex, start[1] = q.ey;
        }
        EXPECT_LE(worst, tolerance + 1e-9) << "trial " << trial << " pieces " << pieces.size();
    }
}

// --- real fonts -----------------------------------------------------------------------------

struct FontCase {
    const char* name;
    const char* file;
    int index;
    const char* text;  // UTF-8, characters the face has
};

const FontCase kFonts[] = {
    {"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0, "AgQ@あ漢ｱ"},
    {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, "AgQ@%&8"},
    {"CantarellCff", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0, "AgQ@%&8"},
    {"WqyMicroHeiMono", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1, "AgQ@漢字"},
};

std::vector<char32_t> CodePoints(const char* utf8) {
    std::vector<char32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        char32_t c;
        int n;
        if (*s < 0x80)
            c = *s, n = 1;
        else if (*s < 0xE0)
            c = *s & 0x1F, n = 2;
        else if (*s < 0xF0)
            c = *s & 0x0F, n = 3;
        else
            c = *s & 0x07, n = 4;
        for (int i = 1; i < n; ++i) c = (c << 6) | (s[i] & 0x3F);
        out.push_back(c);
        s += n;
    }
    return out;
}

class RealFont : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(GetParam().file)) {
            GTEST_SKIP() << GetParam().file << " is not installed (setup.sh installs it)";
        }
    }
};

TEST_P(RealFont, MetricsAndOutlinesAreSound) {
    const double size = 64;
    FreeTypeGlyphSource source({GetParam().file, GetParam().index}, size);
    ASSERT_EQ(source.OpenError(), "");
    for (char32_t code : CodePoints(GetParam().text)) {
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<uint32_t>(code));
        GLYPHMETRICS m{};
        const uint32_t size0 = source.GetGlyphOutline(code, &m, 0, nullptr);
        ASSERT_NE(size0, GDI_ERROR) << source.LastError();
        ASSERT_GT(size0, 0u);
        std::vector<uint8_t> buffer(size0);
        GLYPHMETRICS m2{};
        ASSERT_EQ(source.GetGlyphOutline(code, &m2, size0, buffer.data()), size0);
        EXPECT_EQ(std::memcmp(&m, &m2, sizeof m), 0);

        // Plausible for a 64-pixel font: ink within a cell or so of the reference point.
        EXPECT_GT(m.gmCellIncX, 0);
        EXPECT_LE(m.gmCellIncX, 2 * size);
        EXPECT_EQ(m.gmCellIncY, 0);
        EXPECT_GE(m.gmptGlyphOrigin.x, -size / 4);
        EXPECT_LT(m.gmptGlyphOrigin.x, size);
        EXPECT_GT(m.gmptGlyphOrigin.y, 0);
        EXPECT_LE(m.gmptGlyphOrigin.y, 1.25 * size);
        EXPECT_GT(m.gmBlackBoxX, 0u);
        EXPECT_GT(m.gmBlackBoxY, 0u);

        std::string error;
        auto contours = ReadNative(buffer, &error);
        ASSERT_EQ(error, "");
        ASSERT_FALSE(contours.empty());
        const double left = m.gmptGlyphOrigin.x, top = m.gmptGlyphOrigin.y;
        const double right = left + m.gmBlackBoxX, bottom = top - m.gmBlackBoxY;
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const auto& c : contours) {
            ASSERT_FALSE(c.records.empty());
            minX = std::min(minX, c.start.x), maxX = std::max(maxX, c.start.x);
            minY = std::min(minY, c.start.y), maxY = std::max(maxY, c.start.y);
            for (const auto& r : c.records) {
                EXPECT_TRUE(r.type == TT_PRIM_LINE || r.type == TT_PRIM_QSPLINE);
                EXPECT_GE(r.points.size(), r.type == TT_PRIM_QSPLINE ? 2u : 1u);
                for (const auto& p : r.points) {
                    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
                }
            }
        }
        // The black box is the whole-pixel hull of the points: tight to within one pixel.
        EXPECT_GE(minX, left);
        EXPECT_LT(minX, left + 1);
        EXPECT_LE(maxX, right);
        EXPECT_GT(maxX, right - 1);
        EXPECT_LE(maxY, top);
        EXPECT_GT(maxY, top - 1);
        EXPECT_GE(minY, bottom);
        EXPECT_LT(minY, bottom + 1);
    }
}

// Every mode of the tracer closes each contour and stays inside the black box.
TEST_P(RealFont, TracedContoursCloseWithinTheBlackBox) {
    FreeTypeGlyphSource source({GetParam().file, GetParam().index}, 48);
    for (CurveMode mode : {CurveMode::TwoPoint, CurveMode::ThreePoint, CurveMode::MultiPoint}) {
        for (char32_t code : CodePoints(GetParam().text)) {
            GLYPHMETRICS m{};
            const uint32_t size = source.GetGlyphOutline(code, &m, 0, nullptr);
            ASSERT_NE(size, GDI_ERROR) << source.LastError();
            std::vector<uint8_t> buffer(size);
            ASSERT_EQ(source.GetGlyphOutline(code, &m, size, buffer.data()), size);
            TraceOptions options;
            options.mode = mode;
            options.divisions = 7;
            TraceResult r;
            ASSERT_TRUE(TraceOutlineBuffer(buffer.data(), size, 0, 0, options, r)) << r.error;

            const double tol = 1.0 / 64;
            const double left = m.gmptGlyphOrigin.x, top = m.gmptGlyphOrigin.y;
            // A contour closes on its start: exactly, or up to the "0.###" rounding of a last
            // sample that lands on it.
            std::size_t lineStart = 0;
            bool inContour = false;
            double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
            int contours = 0;
            while (lineStart < r.text.size()) {
                const std::size_t end = r.text.find('\n', lineStart);
                const std::string line = r.text.substr(lineStart, end - lineStart);
                lineStart = end + 1;
                if (line.empty()) {
                    EXPECT_NEAR(firstX, lastX, 0.0005 + 1e-9) << "contour " << contours;
                    EXPECT_NEAR(firstY, lastY, 0.0005 + 1e-9) << "contour " << contours;
                    inContour = false;
                    ++contours;
                    continue;
                }
                double x = 0, y = 0;
                ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf ", &x, &y), 2) << line;
                if (!inContour) firstX = x, firstY = y, inContour = true;
                lastX = x, lastY = y;
                EXPECT_GE(x, left - tol) << line;
                EXPECT_LE(x, left + m.gmBlackBoxX + tol) << line;
                EXPECT_LE(y, top + tol) << line;
                EXPECT_GE(y, top - static_cast<double>(m.gmBlackBoxY) - tol) << line;
            }
            EXPECT_GT(contours, 0);
            EXPECT_FALSE(inContour) << "text ends inside a contour";
        }
    }
}

// The estimate that refuses or makes room for a text: lines and pen steps exact, bytes close.
TEST_P(RealFont, EstimateMatchesTheTrace) {
    FreeTypeGlyphSource source({GetParam().file, GetParam().index}, 64);
    const struct {
        CurveMode mode;
        int32_t divisions;
        double tolerance;
    } modes[] = {{CurveMode::TwoPoint, 1, 0},     {CurveMode::ThreePoint, 1, 0},
                 {CurveMode::MultiPoint, 5, 0},   {CurveMode::MultiPoint, 100, 0},
                 {CurveMode::Tolerance, 1, 0.01}, {CurveMode::Tolerance, 1, 0.0001}};
    for (const auto& m : modes) {
        for (char32_t code : CodePoints(GetParam().text)) {
            GLYPHMETRICS metrics{};
            const uint32_t size = source.GetGlyphOutline(code, &metrics, 0, nullptr);
            ASSERT_NE(size, GDI_ERROR) << source.LastError();
            std::vector<uint8_t> buffer(size);
            ASSERT_EQ(source.GetGlyphOutline(code, &metrics, size, buffer.data()), size);
            TraceOptions options;
            options.mode = m.mode;
            options.divisions = m.divisions;
            options.tolerance = m.tolerance;
            // Far along a line of text, as the origin makes the numbers longer.
            const int32_t originX = 1234, originY = -56;
            const TraceSize estimate =
                EstimateOutlineBuffer(buffer.data(), size, originX, originY, options);
            TraceResult r;
            ASSERT_TRUE(TraceOutlineBuffer(buffer.data(), size, originX, originY, options, r));
            SCOPED_TRACE(::testing::Message()
                         << "U+" << std::hex << static_cast<uint32_t>(code) << std::dec << " mode "
                         << static_cast<int>(m.mode) << " N " << m.divisions);
            EXPECT_EQ(estimate.lines, static_cast<double>(r.lineCount));
            EXPECT_EQ(estimate.steps, static_cast<double>(r.pen.size()));
            // Lines in the general form are counted exactly; samples as long as the middle
            // sample of their segment.
            if (m.mode == CurveMode::MultiPoint || m.mode == CurveMode::Tolerance) {
                EXPECT_NEAR(estimate.bytes / static_cast<double>(r.text.size()), 1.0, 0.1);
            } else {
                EXPECT_EQ(estimate.bytes, static_cast<double>(r.text.size()));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, RealFont, ::testing::ValuesIn(kFonts),
                         [](const auto& info) { return std::string(info.param.name); });

const char* const kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint8_t> Outline(GlyphSource& source, char32_t code, GLYPHMETRICS* m = nullptr) {
    GLYPHMETRICS local{};
    if (!m) m = &local;
    const uint32_t size = source.GetGlyphOutline(code, m, 0, nullptr);
    if (size == GDI_ERROR) return {};
    std::vector<uint8_t> buffer(size);
    if (size) source.GetGlyphOutline(code, m, size, buffer.data());
    return buffer;
}

TEST(FreeTypeGlyphSource, SizeQueryThenBufferAndTooSmallBuffer) {
    FreeTypeGlyphSource source({kIpaGothic, 0}, 32);
    const uint32_t size = source.GetGlyphOutline(U'あ', nullptr, 0, nullptr);
    ASSERT_NE(size, GDI_ERROR);
    std::vector<uint8_t> buffer(size + 16, 0xCD);
    // A null buffer with a size, like size 0 with a buffer, only asks for the size.
    EXPECT_EQ(source.GetGlyphOutline(U'あ', nullptr, size, nullptr), size);
    EXPECT_EQ(source.GetGlyphOutline(U'あ', nullptr, 0, buffer.data()), size);
    EXPECT_EQ(buffer[0], 0xCD);
    EXPECT_EQ(source.GetGlyphOutline(U'あ', nullptr, size - 1, buffer.data()), GDI_ERROR);
    EXPECT_NE(source.LastError().find("U+3042"), std::string::npos) << source.LastError();
    EXPECT_EQ(source.GetGlyphOutline(U'あ', nullptr, size + 16, buffer.data()), size);
    EXPECT_EQ(buffer[size], 0xCD);  // nothing written beyond the outline
    // Another character after the cached one gives its own outline.
    EXPECT_NE(Outline(source, U'い'), Outline(source, U'あ'));
}

TEST(FreeTypeGlyphSource, BlankHasNoOutlineButAnAdvance) {
    FreeTypeGlyphSource source({kIpaGothic, 0}, 32);
    for (char32_t blank : {U' ', U'\u3000'}) {
        GLYPHMETRICS m{};
        EXPECT_EQ(source.GetGlyphOutline(blank, &m, 0, nullptr), 0u);
        EXPECT_EQ(m.gmptGlyphOrigin.x, 0);
        EXPECT_EQ(m.gmptGlyphOrigin.y, 0);
        // IPAGothic is monospaced: half and full width at 32 px.
        EXPECT_EQ(m.gmCellIncX, blank == U' ' ? 16 : 32);
    }
}

TEST(FreeTypeGlyphSource, FractionalPixelSizesScaleTheOutline) {
    FreeTypeGlyphSource small({kDejaVuSans, 0}, 20.5);
    FreeTypeGlyphSource large({kDejaVuSans, 0}, 41);
    GLYPHMETRICS ms{}, ml{};
    std::string error;
    auto a = ReadNative(Outline(small, U'H', &ms), &error);
    auto b = ReadNative(Outline(large, U'H', &ml), &error);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    // Unhinted: every coordinate doubles, up to the 1/64 px the outline is kept in.
    for (std::size_t c = 0; c < a.size(); ++c) {
        EXPECT_NEAR(2 * a[c].start.x, b[c].start.x, 2.0 / 64);
        EXPECT_NEAR(2 * a[c].start.y, b[c].start.y, 2.0 / 64);
    }
    EXPECT_NEAR(2 * ms.gmCellIncX, ml.gmCellIncX, 1.0);
}

TEST(FreeTypeGlyphSource, FailuresReportWhy) {
    FreeTypeGlyphSource missing({"/nonexistent/font.ttf", 0}, 32);
    EXPECT_NE(missing.OpenError().find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_EQ(missing.GetGlyphOutline(U'A', nullptr, 0, nullptr), GDI_ERROR);
    EXPECT_EQ(missing.LastError(), missing.OpenError());

    FreeTypeGlyphSource badIndex({kDejaVuSans, 5}, 32);
    EXPECT_FALSE(badIndex.OpenError().empty());

    for (double size : {0.0, 1.0 / 256, -12.0, std::nan(""), 1e9}) {
        FreeTypeGlyphSource badSize({kDejaVuSans, 0}, size);
        EXPECT_FALSE(badSize.OpenError().empty()) << size;
        EXPECT_EQ(badSize.GetGlyphOutline(U'A', nullptr, 0, nullptr), GDI_ERROR);
    }

    // Coordinates beyond the 16-bit pixels of FIXED are refused, not wrapped.
    FreeTypeGlyphSource huge({kDejaVuSans, 0}, 40000);
    EXPECT_EQ(huge.OpenError(), "");
    EXPECT_EQ(huge.GetGlyphOutline(U'W', nullptr, 0, nullptr), GDI_ERROR);
    EXPECT_NE(huge.LastError().find("32767"), std::string::npos) << huge.LastError();
}

TEST(FreeTypeGlyphSource, MissingCharacterComesFromTheFallbackFace) {
    int lookups = 0;
    FreeTypeGlyphSource withFallback({kDejaVuSans, 0}, 40, [&](char32_t) {
        ++lookups;
        return std::optional<FaceRef>(FaceRef{kIpaGothic, 0});
    });
    FreeTypeGlyphSource ipa({kIpaGothic, 0}, 40);
    FreeTypeGlyphSource alone({kDejaVuSans, 0}, 40);
    const auto fromFallback = Outline(withFallback, U'漢');
    EXPECT_FALSE(fromFallback.empty());
    EXPECT_EQ(fromFallback, Outline(ipa, U'漢'));
    // Without a fallback the face's missing-glyph shape stands in.
    EXPECT_NE(Outline(alone, U'漢'), fromFallback);
    EXPECT_FALSE(Outline(alone, U'漢').empty());
    // The face's own characters do not ask for a fallback.
    EXPECT_EQ(Outline(withFallback, U'A'), Outline(alone, U'A'));
    EXPECT_EQ(lookups, 1);
}

TEST(FreeTypeGlyphSource, FakesBoldAndSlantTheFaceLacks) {
    struct Row {
        const char* name;
        double size;
        StyleRequest style;
        bool wider;    // emboldened: wider ink and advance
        bool slanted;  // the top of an upright stroke leans right
    };
    const Row rows[] = {
        {"regular", 32, {400, false}, false, false},
        {"semibold is drawn as it is", 32, {600, false}, false, false},
        {"bold", 32, {700, false}, true, false},
        {"bold from 64 px is drawn as it is", 64, {700, false}, false, false},
        {"italic", 32, {400, true}, false, true},
        {"bold italic", 32, {700, true}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreeTypeGlyphSource plain({kIpaGothic, 0}, row.size);
        FreeTypeGlyphSource styled({kIpaGothic, 0}, row.size, {}, row.style);
        GLYPHMETRICS mp{}, ms{};
        const auto a = Outline(plain, U'I', &mp);
        const auto b = Outline(styled, U'I', &ms);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(a == b, !row.wider && !row.slanted);
        EXPECT_EQ(ms.gmCellIncX > mp.gmCellIncX, row.wider);
        // 'I' is one upright stroke standing on the baseline, 0.73 em tall; a slant moves its
        // top right by a fifth of that, more than bold widens it.
        const int lean = (ms.gmptGlyphOrigin.x + static_cast<int>(ms.gmBlackBoxX)) -
                         (mp.gmptGlyphOrigin.x + static_cast<int>(mp.gmBlackBoxX));
        EXPECT_EQ(lean >= 4, row.slanted) << lean;
        EXPECT_EQ(ms.gmBlackBoxX > mp.gmBlackBoxX, row.wider || row.slanted);
    }
}

std::vector<std::vector<std::string>> Contours(const std::string& text);

// --- tolerance mode on real glyphs --------------------------------------------------------------

struct Vec {
    double x, y;
};
Vec QuadAt(const ReadPoint& a, const ReadPoint& b, const ReadPoint& e, double t) {
    const double u = 1 - t;
    return {u * u * a.x + 2 * u * t * b.x + t * t * e.x, u * u * a.y + 2 * u * t * b.y + t * t * e.y};
}
double DistanceToSegment(Vec p, Vec a, Vec b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}
// How far the curve strays from the polyline through the points, sampled densely along the
// curve (the points stand at equal steps of t, so the curve's point at t lies near step t·n).
double MeasuredDeviation(const ReadPoint& a, const ReadPoint& b, const ReadPoint& e,
                         const std::vector<Vec>& points) {
    const std::size_t n = points.size() - 1;
    double worst = 0;
    const int perStep = 64;
    for (std::size_t i = 0; i <= n * perStep; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n * perStep);
        const Vec c = QuadAt(a, b, e, t);
        const std::size_t k = std::min(n - 1, i / perStep);
        double best = DistanceToSegment(c, points[k], points[k + 1]);
        if (k > 0) best = std::min(best, DistanceToSegment(c, points[k - 1], points[k]));
        if (k + 2 <= n) best = std::min(best, DistanceToSegment(c, points[k + 1], points[k + 2]));
        worst = std::max(worst, best);
    }
    return worst;
}
std::vector<Vec> EqualSteps(const ReadPoint& a, const ReadPoint& b, const ReadPoint& e, std::size_t n) {
    std::vector<Vec> points;
    for (std::size_t j = 0; j <= n; ++j) points.push_back(QuadAt(a, b, e, static_cast<double>(j) / n));
    return points;
}

TEST(ToleranceMode, RealGlyphsStayWithinTheToleranceInTheFewestSteps) {
    struct Row {
        const char* name;
        const char* file;
        int index;
        char32_t code;
        double tolerance;
    };
    const Row rows[] = {
        {"IPAGothic あ 0.01", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0, U'あ', 0.01},
        {"IPAGothic あ 0.25", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0, U'あ', 0.25},
        {"IPAGothic Q 0.002", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0, U'Q', 0.002},
        {"DejaVuSans & 0.01", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, U'&', 0.01},
        {"DejaVuSans @ 1", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, U'@', 1},
        {"Cantarell g 0.01 (cubic)", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0,
         U'g', 0.01},
        {"WenQuanYi Micro Hei Mono 永 0.05", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1, U'永',
         0.05},
    };
    // The text rounds every sample to thousandths, which moves a point by up to this much: the
    // chords keep that much inside the tolerance, so that the written ones keep within it.
    const double rounding = std::sqrt(2.0) * 0.0005;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fonts are part of the set-up (setup.sh installs them): a missing one is a failure,
        // not a row that passes untested.
        ASSERT_TRUE(std::filesystem::exists(row.file)) << row.file;
        FreeTypeGlyphSource source({row.file, row.index}, 64);
        const std::vector<uint8_t> buffer = Outline(source, row.code);
        ASSERT_FALSE(buffer.empty()) << source.LastError();
        TraceOptions options;
        options.mode = CurveMode::Tolerance;
        options.tolerance = row.tolerance;
        const double chords =
            row.tolerance > 2 * rounding ? row.tolerance - rounding : row.tolerance / 2;
        TraceResult r;
        ASSERT_TRUE(TraceOutlineBuffer(buffer.data(), buffer.size(), 0, 0, options, r)) << r.error;

        // The text's points, contour by contour.
        std::vector<std::vector<Vec>> written;
        for (const auto& lines : Contours(r.text)) {
            written.emplace_back();
            for (const std::string& line : lines) {
                Vec v{};
                ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf ", &v.x, &v.y), 2) << line;
                written.back().push_back(v);
            }
        }
        std::string error;
        const auto contours = ReadNative(buffer, &error);
        ASSERT_EQ(written.size(), contours.size());

        double measured = 0, measuredWritten = 0;
        std::size_t segments = 0, steps = 0, fewest = 0;
        for (std::size_t c = 0; c < contours.size(); ++c) {
            const std::vector<Vec>& lines = written[c];
            std::size_t at = 0;
            ReadPoint p = contours[c].start;
            auto near = [](Vec v, ReadPoint q) {
                return std::fabs(v.x - q.x) <= 0.0005 + 1e-9 && std::fabs(v.y - q.y) <= 0.0005 + 1e-9;
            };
            for (const auto& record : contours[c].records) {
                ++at;  // the record's leading line
                if (record.type == TT_PRIM_LINE || record.points.size() == 1) {
                    at += record.points.size();  // straight: one line per point
                    p = record.points.back();
                    continue;
                }
                for (std::size_t k = 0; k + 1 < record.points.size(); ++k) {
                    const ReadPoint a = p, b = record.points[k];
                    const ReadPoint e = k + 2 == record.points.size()
                                            ? record.points[k + 1]
                                            : ReadPoint{(b.x + record.points[k + 1].x) / 2,
                                                        (b.y + record.points[k + 1].y) / 2};
                    // The samples run from A to the first line that stands on E.
                    ASSERT_LT(at, lines.size());
                    ASSERT_TRUE(near(lines[at], a));
                    std::size_t end = at + 1;
                    while (end < lines.size() && !near(lines[end], e)) ++end;
                    ASSERT_LT(end, lines.size());
                    const std::vector<Vec> samples(lines.begin() + at, lines.begin() + end + 1);
                    const std::size_t n = samples.size() - 1;
                    at = end + 1;
                    p = e;

                    // The fewest equal steps that meet the tolerance, found by measuring.
                    std::size_t least = 1;
                    while (MeasuredDeviation(a, b, e, EqualSteps(a, b, e, least)) > chords) {
                        ++least;
                    }
                    EXPECT_GE(n, least);
                    // The chords within what the rounding leaves of the tolerance at the exact
                    // sample points, and the written ones within the tolerance.
                    const double exact = MeasuredDeviation(a, b, e, EqualSteps(a, b, e, n));
                    EXPECT_LE(exact, chords + 1e-9);
                    const double written = MeasuredDeviation(a, b, e, samples);
                    EXPECT_LE(written, row.tolerance);
                    measured = std::max(measured, exact);
                    measuredWritten = std::max(measuredWritten, written);
                    ++segments, steps += n, fewest += least;
                }
            }
        }
        EXPECT_GT(segments, 5u);
        // Points: the steps and each segment's first sample.
        EXPECT_LE(static_cast<double>(steps + segments), 1.1 * static_cast<double>(fewest + segments));
        // The largest deviation reported bounds the one measured on the written points, and
        // is no more than the chords' own and the rounding.
        EXPECT_LE(r.maxDeviation, row.tolerance);
        EXPECT_GE(r.maxDeviation + 1e-6, measuredWritten);
        EXPECT_LE(r.maxDeviation, measured + rounding + 1e-6);
    }
}

// --- every character of a face, against FreeType's own reading of the outline -----------------

// A contour as a chain of pieces, in 26.6 units (exact halves allowed for implied points, hence
// doubles): a straight line, a quadratic (c1) or a cubic (c1, c2) to an end point.
enum class PieceKind { Line, Conic, Cubic };
struct Piece {
    PieceKind kind;
    double c1x, c1y, c2x, c2y, x, y;
};
struct Chain {
    double sx, sy;
    std::vector<Piece> pieces;
    // The font's contour starts on one of its points: its first, or its last when the first is
    // off the curve. Otherwise it starts between the two, at a midpoint.
    bool startsOnPoint = true;
};

std::string Describe(const std::vector<Piece>& pieces) {
    std::string s;
    auto pt = [](double x, double y) { return std::to_string(x) + "," + std::to_string(y) + " "; };
    for (const Piece& p : pieces) {
        s += p.kind == PieceKind::Line ? "L " : p.kind == PieceKind::Conic ? "Q " : "C ";
        if (p.kind != PieceKind::Line) s += pt(p.c1x, p.c1y);
        if (p.kind == PieceKind::Cubic) s += pt(p.c2x, p.c2y);
        s += pt(p.x, p.y) + "\n";
    }
    return s;
}

std::vector<Chain> ChainsOfNative(const std::vector<uint8_t>& buffer) {
    std::string error;
    std::vector<Chain> chains;
    for (const ReadContour& c : ReadNative(buffer, &error)) {
        Chain chain{c.start.x * 64, c.start.y * 64, {}};
        for (const auto& r : c.records) {
            if (r.type == TT_PRIM_LINE) {
                for (const auto& p : r.points) {
                    chain.pieces.push_back({PieceKind::Line, 0, 0, 0, 0, p.x * 64, p.y * 64});
                }
                continue;
            }
            for (std::size_t k = 0; k + 1 < r.points.size(); ++k) {
                const ReadPoint& b = r.points[k];
                const ReadPoint e = k + 2 == r.points.size() ? r.points[k + 1]
                                                             : ReadPoint{(b.x + r.points[k + 1].x) / 2,
                                                                         (b.y + r.points[k + 1].y) / 2};
                chain.pieces.push_back({PieceKind::Conic, b.x * 64, b.y * 64, 0, 0, e.x * 64, e.y * 64});
            }
        }
        chains.push_back(std::move(chain));
    }
    EXPECT_EQ(error, "");
    return chains;
}

std::vector<Chain> ChainsOfFreeType(FT_Outline* outline) {
    using Chains = std::vector<Chain>;
    std::vector<Chain> chains;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        static_cast<Chains*>(user)->push_back(
            {static_cast<double>(to->x), static_cast<double>(to->y), {}});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<Chains*>(user)->back().pieces.push_back(
            {PieceKind::Line, 0, 0, 0, 0, static_cast<double>(to->x), static_cast<double>(to->y)});
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<Chains*>(user)->back().pieces.push_back(
            {PieceKind::Conic, static_cast<double>(c->x), static_cast<double>(c->y), 0, 0,
             static_cast<double>(to->x), static_cast<double>(to->y)});
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<Chains*>(user)->back().pieces.push_back(
            {PieceKind::Cubic, static_cast<double>(c1->x), static_cast<double>(c1->y),
             static_cast<double>(c2->x), static_cast<double>(c2->y), static_cast<double>(to->x),
             static_cast<double>(to->y)});
        return 0;
    };
    EXPECT_EQ(FT_Outline_Decompose(outline, &funcs, &chains), 0);
    // One chain per contour, in order, lone points included.
    for (std::size_t i = 0; i < chains.size() && i < static_cast<std::size_t>(outline->n_contours);
         ++i) {
        const int first = i == 0 ? 0 : outline->contours[i - 1] + 1;
        const int last = outline->contours[i];
        chains[i].startsOnPoint = FT_CURVE_TAG(outline->tags[first]) == FT_CURVE_TAG_ON ||
                                  FT_CURVE_TAG(outline->tags[last]) == FT_CURVE_TAG_ON;
    }
    // FreeType closes a contour that ends on the curve with a line back to its start, even one
    // of length 0; in the native layout that edge is implied.
    for (Chain& c : chains) {
        if (!c.pieces.empty() && c.pieces.back().kind == PieceKind::Line) c.pieces.pop_back();
    }
    // A lone point is no contour.
    std::erase_if(chains, [](const Chain& c) { return c.pieces.empty(); });
    return chains;
}

// Empty when the native chain is FreeType's piece by piece: lines and quadratics exactly (an
// implied midpoint within half a unit, as FreeType cuts it to whole units), a cubic as quadratic
// pieces whose ends lie on it at equal steps, the last exactly on the cubic's end.
std::string Mismatch(const Chain& native, const Chain& font) {
    // A contour whose first and last points are both off the curve starts at their midpoint,
    // which FreeType cuts to whole units; any other starts exactly on a point of the font.
    const double startSlack = font.startsOnPoint ? 1e-9 : 0.5;
    if (std::fabs(native.sx - font.sx) > startSlack || std::fabs(native.sy - font.sy) > startSlack) {
        return "start";
    }
    std::size_t n = 0;
    double fromX = font.sx, fromY = font.sy;
    for (std::size_t k = 0; k < font.pieces.size(); ++k) {
        const Piece& f = font.pieces[k];
        const std::string where = "piece " + std::to_string(k);
        if (n == native.pieces.size()) return where + ": no native piece left";
        if (f.kind != PieceKind::Cubic) {
            const Piece& a = native.pieces[n++];
            const double slack = f.kind == PieceKind::Conic ? 0.5 : 0;
            if (a.kind != f.kind || a.c1x != f.c1x || a.c1y != f.c1y || std::fabs(a.x - f.x) > slack ||
                std::fabs(a.y - f.y) > slack) {
                return where;
            }
        } else {
            std::vector<const Piece*> run;
            while (n < native.pieces.size() && native.pieces[n].kind == PieceKind::Conic) {
                run.push_back(&native.pieces[n++]);
                if (run.back()->x == f.x && run.back()->y == f.y) break;
            }
            if (run.empty() || run.back()->x != f.x || run.back()->y != f.y) {
                return where + ": cubic does not end exactly";
            }
            const double p[4][2] = {{fromX, fromY}, {f.c1x, f.c1y}, {f.c2x, f.c2y}, {f.x, f.y}};
            for (std::size_t i = 0; i + 1 < run.size(); ++i) {
                double c[2];
                CubicAt(p, static_cast<double>(i + 1) / run.size(), c);
                if (std::hypot(run[i]->x - c[0], run[i]->y - c[1]) > 0.01) {
                    return where + ": cubic piece ends off the curve";
                }
            }
        }
        fromX = f.x, fromY = f.y;
    }
    if (n != native.pieces.size()) return "native pieces beyond the font's, from " + std::to_string(n);
    return {};
}

// The characters of a face's Unicode map.
std::vector<char32_t> CharactersOf(FT_Face face) {
    std::vector<char32_t> codes;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0;
         c = FT_Get_Next_Char(face, c, &index)) {
        codes.push_back(static_cast<char32_t>(c));
    }
    return codes;
}

// The lines of a coordinate text, grouped by contour.
std::vector<std::vector<std::string>> Contours(const std::string& text) {
    std::vector<std::vector<std::string>> contours(1);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == at) {
            contours.emplace_back();
        } else {
            contours.back().push_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    contours.pop_back();
    return contours;
}

// Every character of each test face: the native records are FreeType's outline with the closing
// edge left implied, and in every curve mode a traced contour that ends on a line ends on its
// last point and then the start (E, S), never on a repeated last point (E, E, S).
TEST_P(RealFont, EveryCharacterMatchesFreeTypeAndClosesOnce) {
    const FontCase& font = GetParam();
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, font.file, font.index, &face), 0);
    const double size = 37.5;
    ASSERT_EQ(FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72), 0);
    FreeTypeGlyphSource source({font.file, font.index}, size);
    const std::vector<char32_t> codes = CharactersOf(face);
    ASSERT_GT(codes.size(), 200u);

    int mismatches = 0, repeatedEnds = 0, contours = 0;
    for (char32_t code : codes) {
        if (mismatches + repeatedEnds > 10) break;  // enough to see what is wrong
        std::ostringstream name;
        name << "U+" << std::hex << std::uppercase << static_cast<uint32_t>(code);
        ASSERT_EQ(
            FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
            0);
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        const std::vector<Chain> expected = ChainsOfFreeType(&face->glyph->outline);
        const std::vector<uint8_t> buffer = Outline(source, code);
        const std::vector<Chain> actual = ChainsOfNative(buffer);
        ASSERT_EQ(actual.size(), expected.size()) << name.str();
        for (std::size_t i = 0; i < actual.size(); ++i) {
            const std::string why = Mismatch(actual[i], expected[i]);
            if (why.empty()) continue;
            ++mismatches;
            ADD_FAILURE() << name.str() << " contour " << i << ": " << why << "\n"
                          << Describe(actual[i].pieces) << "FreeType:\n"
                          << Describe(expected[i].pieces);
        }

        for (CurveMode mode : {CurveMode::TwoPoint, CurveMode::ThreePoint, CurveMode::MultiPoint}) {
            TraceOptions options;
            options.mode = mode;
            options.divisions = 3;
            TraceResult r;
            ASSERT_TRUE(TraceOutlineBuffer(buffer.data(), buffer.size(), 0, 0, options, r))
                << name.str() << ": " << r.error;
            const auto traced = Contours(r.text);
            ASSERT_EQ(traced.size(), actual.size()) << name.str();
            for (std::size_t i = 0; i < traced.size(); ++i) {
                const auto& lines = traced[i];
                ++contours;
                const std::size_t k = lines.size();
                ASSERT_GE(k, 2u) << name.str();
                // A record of the way back would be a line to the start, so only contours that
                // end on a line can show it. (A spline ending on the start may read "E, E, S"
                // when the font gives it a control point on E, as DejaVu Sans does in U+03E8.)
                if (actual[i].pieces.back().kind != PieceKind::Line) continue;
                if (k >= 3 && lines[k - 2] == lines[k - 3] && lines[k - 2] != lines[k - 1]) {
                    ++repeatedEnds;
                    ADD_FAILURE() << name.str() << " in mode " << static_cast<int>(mode)
                                  << " ends on a repeated point: " << lines[k - 3] << "| "
                                  << lines[k - 2] << "| " << lines[k - 1];
                }
            }
        }
    }
    EXPECT_GT(contours, 0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace
}  // namespace tracemill
