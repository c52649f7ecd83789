// The font image shows what is cut: every glyph's ink in the font image stands where the traced
// outline of the same glyph stands in the outline image.
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/render.h"
#include "platform/font_files.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

using namespace tracemill;

namespace {

const QColor kBackground(Qt::white);
const QColor kInk(Qt::black);

// Which columns (across) or rows (down) of an image hold anything but background.
std::vector<bool> InkProfile(const QImage& image, bool across) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb background = kBackground.rgb();
    std::vector<bool> ink(across ? rgb.width() : rgb.height(), false);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xFFFFFF) != (background & 0xFFFFFF)) ink[across ? x : y] = true;
        }
    }
    return ink;
}

// The first and last column (or row) with ink.
struct Extent {
    int first = -1;
    int last = -1;
    bool Empty() const { return first < 0; }
};
Extent InkExtent(const QImage& image, bool across) {
    const std::vector<bool> ink = InkProfile(image, across);
    Extent e;
    for (int i = 0; i < static_cast<int>(ink.size()); ++i) {
        if (!ink[i]) continue;
        if (e.first < 0) e.first = i;
        e.last = i;
    }
    return e;
}

struct Images {
    QImage font;
    QImage outline;
};

// The two images of a layout as the stages draw them: the glyphs filled, the trace as lines one
// pixel wide.
Images Draw(const GlyphLayout& layout, int width, int height) {
    Images images{NewImage(width, height), NewImage(width, height)};
    RenderFontImage(images.font, layout, kInk, kBackground);
    TraceOptions options;
    options.mode = CurveMode::MultiPoint;
    options.divisions = 8;
    options.imageHeight = height;
    const TraceResult trace = TraceLayout(layout, options);
    FillImage(images.outline, kBackground);
    DrawPenSteps(images.outline, trace.pen, kInk, 1);
    return images;
}

std::unique_ptr<GlyphSource> Open(const QString& family, double pixelSize, int weight = 400,
                                  bool italic = false) {
    FontRequest request;
    request.family = family.toStdString();
    request.pixelSize = pixelSize;
    request.weight = weight;
    request.italic = italic;
    std::string error;
    auto source = OpenGlyphSource(request, /*requireExact=*/true, &error);
    if (!source) qWarning("%s", error.c_str());
    return source;
}

}  // namespace

class LayoutImageTest : public QObject {
    Q_OBJECT
private slots:
    void glyphsStandWhereTheyAreTraced_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        const QString japanese = QStringLiteral("東京都港区ｱｲｳ、かなカナ（漢字）。");
        const QString latin = QStringLiteral("Hamburgefonts WAVE jiff 0123 H&g!");
        for (double size : {9.0, 12.0, 15.0, 20.0, 64.0}) {
            for (const auto& [name, text] : {std::pair{"ja", japanese}, std::pair{"latin", latin}}) {
                QTest::addRow("IPAGothic-%g-%s", size, name)
                    << QStringLiteral("IPAGothic") << size << text << 400 << false;
            }
        }
        for (double size : {11.0, 15.0}) {
            for (const auto& [name, text] : {std::pair{"ja", japanese}, std::pair{"latin", latin}}) {
                QTest::addRow("DejaVuSans-%g-%s", size, name)
                    << QStringLiteral("DejaVu Sans") << size << text << 400 << false;
            }
        }
        // IPAGothic has neither bold nor italic: both are made up from the regular outlines,
        // and the image has to show them as traced.
        QTest::addRow("IPAGothic-15-bold-italic-ja")
            << QStringLiteral("IPAGothic") << 15.0 << japanese << 700 << true;
        QTest::addRow("IPAGothic-20-bold-italic-latin")
            << QStringLiteral("IPAGothic") << 20.0 << latin << 700 << true;
    }

    // Glyph by glyph: the glyph alone, at its place in the layout, in both images.
    void glyphsStandWhereTheyAreTraced() {
        QFETCH(QString, family);
        QFETCH(double, size);
        QFETCH(QString, text);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        auto source = Open(family, size, weight, italic);
        QVERIFY(source);
        const GlyphLayout layout = LayOutText(text.toStdString(), *source);
        QCOMPARE(layout.status, 0);
        QCOMPARE(static_cast<qsizetype>(layout.glyphs.size()), text.toUcs4().size());
        const int height = static_cast<int>(3 * size);
        int inked = 0;
        for (const LaidGlyph& glyph : layout.glyphs) {
            GlyphLayout alone = layout;
            alone.glyphs = {glyph};
            const Images images = Draw(alone, glyph.originX + static_cast<int>(3 * size), height);
            const Extent font = InkExtent(images.font, true);
            const Extent outline = InkExtent(images.outline, true);
            const QByteArray where =
                QByteArray("glyph at byte ") + QByteArray::number(qulonglong(glyph.offset));
            QVERIFY2(font.Empty() == outline.Empty(), where);
            if (font.Empty()) continue;
            ++inked;
            QVERIFY2(std::abs(font.first - outline.first) <= 1,
                     where + ": left " + QByteArray::number(font.first) + " / " +
                         QByteArray::number(outline.first));
            QVERIFY2(std::abs(font.last - outline.last) <= 1, where + ": right " +
                                                                  QByteArray::number(font.last) + " / " +
                                                                  QByteArray::number(outline.last));
        }
        QVERIFY(inked > 10);
    }

    // The whole line at once: wherever one image has ink in a column, the other has ink in
    // that column or next to it. The text is wide enough that a drift of a fraction of a pixel
    // a glyph (the image drawn at fractional advances, the trace at whole pixels) shows.
    void wholeLineColumnsAgree_data() { glyphsStandWhereTheyAreTraced_data(); }
    void wholeLineColumnsAgree() {
        QFETCH(QString, family);
        QFETCH(double, size);
        QFETCH(QString, text);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        auto source = Open(family, size, weight, italic);
        QVERIFY(source);
        const QString line = text + text + text;
        const GlyphLayout layout = LayOutText(line.toStdString(), *source);
        QCOMPARE(layout.status, 0);
        const Images images =
            Draw(layout, layout.endX + static_cast<int>(2 * size), static_cast<int>(3 * size));
        const std::vector<bool> font = InkProfile(images.font, true);
        const std::vector<bool> outline = InkProfile(images.outline, true);
        auto near = [](const std::vector<bool>& ink, int x) {
            for (int d = -1; d <= 1; ++d) {
                if (x + d >= 0 && x + d < static_cast<int>(ink.size()) && ink[x + d]) return true;
            }
            return false;
        };
        for (int x = 0; x < static_cast<int>(font.size()); ++x) {
            QVERIFY2(!font[x] || near(outline, x),
                     qPrintable(QStringLiteral("font ink at column %1 only").arg(x)));
            QVERIFY2(!outline[x] || near(font, x),
                     qPrintable(QStringLiteral("outline ink at column %1 only").arg(x)));
        }
    }

    // Vertical lettering: both images anchor the column at their top left, so the glyphs agree
    // across and down.
    void verticalGlyphsStandWhereTheyAreTraced() {
        auto source = Open(QStringLiteral("IPAGothic"), 64);
        QVERIFY(source);
        const int height = 700;
        const GlyphLayout layout =
            LayOutText("東京都（港区）ー１ Ab", *source, {WritingMode::Vertical, height, {}});
        QCOMPARE(layout.status, 0);
        int inked = 0;
        for (const LaidGlyph& glyph : layout.glyphs) {
            GlyphLayout alone = layout;
            alone.glyphs = {glyph};
            const Images images = Draw(alone, 100, height);
            const Extent fontX = InkExtent(images.font, true),
                         outlineX = InkExtent(images.outline, true);
            const Extent fontY = InkExtent(images.font, false),
                         outlineY = InkExtent(images.outline, false);
            QCOMPARE(fontX.Empty(), outlineX.Empty());
            if (fontX.Empty()) continue;
            ++inked;
            const QByteArray where =
                QByteArray("glyph at byte ") + QByteArray::number(qulonglong(glyph.offset));
            QVERIFY2(std::abs(fontX.first - outlineX.first) <= 1, where);
            QVERIFY2(std::abs(fontX.last - outlineX.last) <= 1, where);
            QVERIFY2(std::abs(fontY.first - outlineY.first) <= 1, where);
            QVERIFY2(std::abs(fontY.last - outlineY.last) <= 1, where);
            // Inside the column, one em wide from the left edge.
            QVERIFY(fontX.first >= 0 && fontX.last < 64);
        }
        QCOMPARE(inked, 11);
    }

    // A glyph cut by an edge of the image shows its part inside, exactly as the same part of
    // the glyph drawn whole in a larger image; one entirely outside leaves the image blank.
    void glyphsCutByTheEdgeShowTheirPart_data() {
        // Where the image stands against the glyph's centre, in half image sizes.
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addRow("left") << 1 << 0;
        QTest::addRow("right") << -1 << 0;
        QTest::addRow("top") << 0 << 1;
        QTest::addRow("bottom") << 0 << -1;
        QTest::addRow("corner") << 1 << -1;
        QTest::addRow("outside") << 4 << 0;
    }
    void glyphsCutByTheEdgeShowTheirPart() {
        QFETCH(int, dx);
        QFETCH(int, dy);
        auto source = Open(QStringLiteral("IPAGothic"), 64);
        QVERIFY(source);
        const GlyphLayout layout = LayOutText("漢", *source);
        QCOMPARE(layout.glyphs.size(), std::size_t{1});
        const int w = 30, h = 30;  // half the glyph's size
        // The glyph drawn whole, well inside a larger image.
        GlyphLayout moved = layout;
        moved.glyphs[0].originX += 4 * w;
        moved.imageTop += 4 * h;
        QImage whole = NewImage(9 * w, 9 * h);
        RenderFontImage(whole, moved, kInk, kBackground);
        const Extent across = InkExtent(whole, true), down = InkExtent(whole, false);
        QVERIFY(!across.Empty());
        QVERIFY(across.first > w && across.last < 8 * w && down.first > h && down.last < 8 * h);
        // The small image's corner in the larger one.
        const int x = (across.first + across.last) / 2 - w / 2 + dx * w / 2;
        const int y = (down.first + down.last) / 2 - h / 2 + dy * h / 2;
        GlyphLayout cutLayout = layout;
        cutLayout.glyphs[0].originX += 4 * w - x;
        cutLayout.imageTop += 4 * h - y;
        QImage cut = NewImage(w, h);
        RenderFontImage(cut, cutLayout, kInk, kBackground);
        // The rasteriser may round an anti-aliased pixel next to the edge a level differently.
        const QImage part = whole.copy(x, y, w, h);
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                QVERIFY2(std::abs(qGray(cut.pixel(px, py)) - qGray(part.pixel(px, py))) <= 4,
                         qPrintable(QStringLiteral("pixel %1, %2").arg(px).arg(py)));
            }
        }
        QCOMPARE(InkExtent(cut, true).Empty(), dx == 4);
    }
};

QTEST_GUILESS_MAIN(LayoutImageTest)
#include "layout_image_test.moc"
