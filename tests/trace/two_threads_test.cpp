// A long trace may run as two halves at once; whatever it gives must be what one thread gives,
// byte for byte and bit for bit, failures and stops included.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "native_buffer.h"
#include "platform/font_files.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

using testing::NativeBuffer;
using testing::P;

::testing::AssertionResult SameResult(const TraceResult& one, const TraceResult& two) {
    const auto differ = [](const char* what) {
        return ::testing::AssertionFailure() << what << " differ";
    };
    if (one.status != two.status || one.error != two.error || one.sourceError != two.sourceError ||
        one.cancelled != two.cancelled)
        return ::testing::AssertionFailure() << "status " << one.status << " '" << one.error
                                             << "' against " << two.status << " '" << two.error << "'";
    if (one.text != two.text) return differ("texts");
    if (one.lineCount != two.lineCount) return differ("line counts");
    if (std::memcmp(&one.maxDeviation, &two.maxDeviation, sizeof one.maxDeviation) != 0)
        return differ("deviations");
    if (one.originX != two.originX || one.originY != two.originY) return differ("origins");
    if (one.pen.size() != two.pen.size()) return differ("pen step counts");
    for (std::size_t i = 0; i < one.pen.size(); ++i) {
        if (one.pen[i].x != two.pen[i].x || one.pen[i].y != two.pen[i].y ||
            one.pen[i].draw != two.pen[i].draw)
            return ::testing::AssertionFailure() << "pen step " << i << " differs";
    }
    if (one.points.has_value() != two.points.has_value()) return differ("kept points' presence");
    if (one.points) {
        if (one.points->size() != two.points->size()) return differ("kept point counts");
        // NaN marks included, so compared as bits.
        if (!one.points->empty() && std::memcmp(one.points->data(), two.points->data(),
                                                one.points->size() * sizeof(TextPoint)) != 0)
            return differ("kept points");
    }
    return ::testing::AssertionSuccess();
}

TraceResult Traced(const GlyphLayout& layout, TraceOptions options, int threads,
                   const Progress& progress = {}) {
    options.threads = threads;
    return TraceLayout(layout, options, progress);
}

// Long enough to be split in every mode: tens to hundreds of characters at 64 px.
TEST(TraceInTwoThreads, GivesWhatOneThreadGives) {
    FontRequest request;
    request.family = "IPAGothic";
    request.pixelSize = 64;
    std::string error;
    const std::unique_ptr<GlyphSource> source = OpenGlyphSource(request, true, &error);
    ASSERT_TRUE(source) << error;

    const struct {
        const char* name;
        CurveMode mode;
        int divisions;
        bool keepPoints;
        int32_t imageWidth;  // 0: every pen step kept; otherwise steps off the image left out
        int copies;          // of the lettering, for enough lines; arcs are slow to fit
    } rows[] = {
        {"seven divisions, points kept", CurveMode::MultiPoint, 7, true, 0, 10},
        {"seven divisions, image clipped", CurveMode::MultiPoint, 7, false, 300, 10},
        {"tolerance, points kept", CurveMode::Tolerance, 5, true, 600, 8},
        {"arc", CurveMode::Arc, 5, true, 0, 3},
        {"three points", CurveMode::ThreePoint, 5, true, 0, 24},
        {"two points", CurveMode::TwoPoint, 5, true, 0, 24},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text;
        for (int i = 0; i < row.copies; ++i) text += "東京タワー Tokyo 0123 あいう、漢字の輪郭。 ";
        LayoutOptions layoutOptions;
        layoutOptions.fine = WithinTolerance(row.mode);
        const GlyphLayout layout = LayOutText(text, *source, layoutOptions);
        ASSERT_EQ(layout.status, 0) << layout.error;
        TraceOptions options;
        options.mode = row.mode;
        options.divisions = row.divisions;
        options.tolerance = 0.01;
        options.keepPoints = row.keepPoints;
        options.imageWidth = row.imageWidth;
        options.imageHeight = 80;
        const TraceResult one = Traced(layout, options, 1);
        ASSERT_EQ(one.status, 0) << one.error;
        ASSERT_GE(one.lineCount, 20000u) << "too short to be split";
        EXPECT_TRUE(SameResult(one, Traced(layout, options, 2)));
    }
}

LaidGlyph Square(int32_t x, int points = 100) {
    NativeBuffer buffer;
    buffer.Contour(P(0, 0));
    std::vector<testing::Pt> line;
    for (int i = 1; i < points; ++i) line.push_back(P(i * 0.25, (i % 2) * 0.5));
    line.push_back(P(0, 0));
    buffer.Line(line);
    LaidGlyph glyph;
    glyph.outline = buffer.Take();
    glyph.originX = x;
    return glyph;
}

// Glyphs of a contour of 100 lines each, one of them replaced.
GlyphLayout Row(std::size_t replaced, LaidGlyph replacement, int32_t glyphs = 300) {
    GlyphLayout layout;
    for (int32_t i = 0; i < glyphs; ++i) layout.glyphs.push_back(Square(i * 40));
    layout.glyphs[replaced] = std::move(replacement);
    layout.endX = glyphs * 40;
    return layout;
}

// Where one thread fails, keeping what it traced before, or leaves the points to reading the
// text, two threads do just the same, in whichever half it happens.
TEST(TraceInTwoThreads, FailsAndDropsPointsWhereOneThreadDoes) {
    auto damaged = NativeBuffer().Contour(P(0, 0)).Bytes({1, 0}).Take();
    LaidGlyph broken;
    broken.outline = damaged;
    LaidGlyph foreign;
    foreign.outline = NativeBuffer().Contour(P(0, 0)).Line({P(3, 0)}).Record(4, {P(4, 4)}).Take();
    LaidGlyph empty;  // a contour of no line: its points have to be read from the text
    empty.outline = NativeBuffer().Contour(P(5, 5)).Take();
    const struct {
        const char* name;
        GlyphLayout layout;
    } rows[] = {
        {"damaged in the earlier half", Row(20, broken)},
        {"damaged in the later half", Row(280, broken)},
        {"foreign record in the later half", Row(250, foreign)},
        {"no line in the later half", Row(290, empty)},
        {"no line in the earlier half", Row(3, empty)},
        {"nothing to trace in the first glyph", Row(0, LaidGlyph{})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TraceOptions options;
        options.mode = CurveMode::TwoPoint;
        options.keepPoints = true;
        EXPECT_TRUE(SameResult(Traced(row.layout, options, 1), Traced(row.layout, options, 2)));
    }

    // A layout that failed after its last glyph gives its error once all is traced.
    GlyphLayout failed = Row(0, Square(0));
    failed.status = 1;
    failed.error = "font gone";
    failed.sourceError = true;
    TraceOptions options;
    const TraceResult two = Traced(failed, options, 2);
    EXPECT_EQ(two.error, "font gone");
    EXPECT_TRUE(SameResult(Traced(failed, options, 1), two));
}

// Asked to stop, both stop with the same word; the progress seen counts the lines of both
// halves and never goes back.
TEST(TraceInTwoThreads, StopsWhenAskedAndReportsBothHalves) {
    const GlyphLayout layout = Row(0, Square(0), 3000);
    TraceOptions options;
    options.mode = CurveMode::TwoPoint;
    uint64_t last = 0, total = 0;
    bool backwards = false;
    const TraceResult whole = Traced(layout, options, 2, [&](uint64_t done, uint64_t all) {
        backwards |= done < last;
        last = done;
        total = all;
        return true;
    });
    EXPECT_EQ(whole.status, 0);
    EXPECT_FALSE(backwards);
    EXPECT_GT(last, total / 2);

    const auto stopAtOnce = [](uint64_t, uint64_t) { return false; };
    const TraceResult one = Traced(layout, options, 1, stopAtOnce);
    const TraceResult two = Traced(layout, options, 2, stopAtOnce);
    EXPECT_TRUE(two.cancelled);
    EXPECT_TRUE(SameResult(one, two));
}

}  // namespace
}  // namespace tracemill
