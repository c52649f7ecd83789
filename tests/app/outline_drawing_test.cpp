// Pen steps the tracer leaves out as outside the outline image must not change a pixel of it,
// whatever the line width.
#include <QtTest>

#include <filesystem>
#include <random>

#include "../trace/native_buffer.h"
#include "app/render.h"
#include "platform/glyph_outline.h"
#include "trace/tracer.h"

using namespace tracemill;
using tracemill::testing::NativeBuffer;
using tracemill::testing::P;

namespace {

const char* const kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The image drawn from the steps of a trace with and without clipping, and the step counts.
struct Drawn {
    QImage whole, clipped;
    std::size_t wholeSteps = 0, clippedSteps = 0;
};

template <class TraceFn>
Drawn DrawBoth(TraceFn trace, TraceOptions options, int width, int height, int lineWidth) {
    options.imageHeight = height;
    Drawn d;
    d.whole = NewImage(width, height);
    d.clipped = NewImage(width, height);
    FillImage(d.whole, Qt::white);
    FillImage(d.clipped, Qt::white);
    const TraceResult all = trace(options);
    options.imageWidth = width;
    options.lineWidth = lineWidth;
    const TraceResult some = trace(options);
    DrawPenSteps(d.whole, all.pen, Qt::black, lineWidth);
    DrawPenSteps(d.clipped, some.pen, Qt::black, lineWidth);
    d.wholeSteps = all.pen.size();
    d.clippedSteps = some.pen.size();
    return d;
}

}  // namespace

class OutlineDrawingTest : public QObject {
    Q_OBJECT
private slots:
    void longTextAtEveryLineWidth_data() {
        QTest::addColumn<int>("lineWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (int w : {0, 1, 2, 3, 8, 25, 101}) {
            QTest::newRow(qPrintable(QStringLiteral("width %1, 450x150").arg(w))) << w << 450 << 150;
        }
        QTest::newRow("width 5, 37x70") << 5 << 37 << 70;
    }

    void longTextAtEveryLineWidth() {
        QFETCH(int, lineWidth);
        QFETCH(int, width);
        QFETCH(int, height);
        if (!std::filesystem::exists(kIpaGothic)) QSKIP("IPAGothic is not installed");
        FreeTypeGlyphSource source({kIpaGothic, 0}, 64);
        TraceOptions options;
        options.mode = CurveMode::MultiPoint;
        options.divisions = 4;
        const std::string text = "漢字とかなAgQ@ 0123456789 ｱｲｳｴｵ 東京都港区";
        const Drawn d = DrawBoth([&](const TraceOptions& o) { return TraceString(text, source, o); },
                                 options, width, height, lineWidth);
        QVERIFY(d.whole == d.clipped);
        // Most of the text lies beyond the right edge.
        QVERIFY(d.clippedSteps < d.wholeSteps / 2);
        QVERIFY(d.clippedSteps > 0);
    }

    // Lines just outside each edge and corner, at every distance up to where a pen of the
    // width can no longer reach in.
    void linesAlongTheEdges_data() {
        QTest::addColumn<int>("lineWidth");
        for (int w : {0, 1, 2, 3, 4, 5, 8, 15, 16, 40}) {
            QTest::newRow(qPrintable(QString::number(w))) << w;
        }
    }

    void linesAlongTheEdges() {
        QFETCH(int, lineWidth);
        const int width = 100, height = 50;
        // In image pixels: glyph y = height - row.
        auto at = [&](double column, double row) { return P(column, height - row); };
        NativeBuffer buffer;
        for (int d = 1; d <= lineWidth / 2 + 4; ++d) {
            const double left = -d, right = width - 1 + d, top = -d, bottom = height - 1 + d;
            buffer.Contour(at(left, 10)).Line({at(left, 30)});              // beside the left edge
            buffer.Contour(at(right, 10)).Line({at(right, 30)});            // the right edge
            buffer.Contour(at(20, top)).Line({at(60, top)});                // above the top
            buffer.Contour(at(20, bottom)).Line({at(60, bottom)});          // below the bottom
            buffer.Contour(at(right, top)).Line({at(right + 3, top - 3)});  // off a corner
            buffer.Contour(at(left, bottom)).Line({at(left - 2, bottom + 1)});
        }
        const std::vector<uint8_t> bytes = buffer.Take();
        TraceOptions options;
        options.mode = CurveMode::TwoPoint;
        const Drawn d = DrawBoth(
            [&](const TraceOptions& o) {
                TraceResult r;
                TraceOutlineBuffer(bytes.data(), bytes.size(), 0, 0, o, r);
                return r;
            },
            options, width, height, lineWidth);
        QVERIFY(d.whole == d.clipped);
        QVERIFY(d.clippedSteps < d.wholeSteps);
    }

    // Random lines crossing, touching and missing the edges, for wide and thin pens.
    void linesAroundTheEdges_data() {
        QTest::addColumn<int>("lineWidth");
        for (int w : {1, 2, 4, 7, 16, 33, 60}) QTest::newRow(qPrintable(QString::number(w))) << w;
    }

    void linesAroundTheEdges() {
        QFETCH(int, lineWidth);
        std::mt19937 random(static_cast<unsigned>(lineWidth));
        std::uniform_real_distribution<double> x(-90, 190), y(-90, 140);
        NativeBuffer buffer;
        for (int contour = 0; contour < 60; ++contour) {
            buffer.Contour(P(x(random), y(random)));
            std::vector<tracemill::testing::Pt> points;
            for (int i = 0; i < 12; ++i) points.push_back(P(x(random), y(random)));
            buffer.Line(points);
            buffer.Spline({P(x(random), y(random)), P(x(random), y(random))});
        }
        const std::vector<uint8_t> bytes = buffer.Take();
        TraceOptions options;
        options.mode = CurveMode::ThreePoint;
        const Drawn d = DrawBoth(
            [&](const TraceOptions& o) {
                TraceResult r;
                TraceOutlineBuffer(bytes.data(), bytes.size(), 0, 0, o, r);
                return r;
            },
            options, 100, 50, lineWidth);
        QVERIFY(d.whole == d.clipped);
        QVERIFY(d.clippedSteps < d.wholeSteps);
    }
};

QTEST_MAIN(OutlineDrawingTest)
#include "outline_drawing_test.moc"
