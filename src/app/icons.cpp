/*
 * Paints the tool button icons, the emblem and the application icon on transparent pixmaps. Each
 * tool button function hands its drawing routine to MakeIcon, which supplies a 16 by 16 pixmap
 * with a fresh painter and wraps the result. EmblemPixmap draws on a 64 by 64 grid scaled to the
 * size asked for, and ApplicationIcon calls it for four sizes. As with any QPixmap, the
 * QApplication must exist first.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tracemill {
namespace {

// The Draw functions place their shapes by literal coordinates for this size; a larger value alone
// would leave them in the upper left corner.
constexpr int kSize = 16;

QPixmap Blank(int w, int h) {
    QPixmap pixmap(w, h);
    // A new pixmap's contents are undefined until filled; the transparent fill lets the button
    // show around the drawing.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A letter A with a small cursor: choosing the typeface.
void DrawFontSelect(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x30, 0x80), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath a;
    a.moveTo(2, 14);
    a.lineTo(6.5, 2);
    a.lineTo(11, 14);
    p.drawPath(a);
    // The bar stops about half a unit short of the legs' centre lines, near x 3.7 and 9.3 at this
    // height; the round caps close the gap.
    p.drawLine(QPointF(4.2, 9.5), QPointF(8.8, 9.5));
    p.setPen(QPen(QColor(0xC0, 0x30, 0x20), 1.5));
    p.drawLine(QPointF(13.5, 4), QPointF(13.5, 14));
}

// A cutter over a traced path: turning the letters into machine data.
void DrawMakeData(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x10, 0x70, 0x30), 1.5, Qt::DashLine, Qt::RoundCap));
    QPainterPath path;
    path.moveTo(1.5, 14.5);
    path.cubicTo(4, 8, 9, 15, 14.5, 9);
    // Drawn before a brush is set, since drawPath would otherwise fill the open curve.
    p.drawPath(path);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.0));
    p.setBrush(QColor(0xB0, 0xB8, 0xC0));
    p.drawRect(QRectF(6.5, 0.5, 4, 6));
    p.setBrush(QColor(0x60, 0x60, 0x60));
    QPolygonF tip;
    tip << QPointF(6.5, 6.5) << QPointF(10.5, 6.5) << QPointF(8.5, 10.5);
    p.drawPolygon(tip);
}

// A plug with a cable.
void DrawSendSerial(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.0));
    p.setBrush(QColor(0x70, 0x80, 0xA0));
    p.drawRoundedRect(QRectF(2.5, 4.5, 8, 7), 1.5, 1.5);
    p.drawLine(QPointF(10.5, 8), QPointF(15, 8));
    p.setBrush(Qt::white);
    for (double x : {4.5, 7.0}) p.drawEllipse(QPointF(x, 8), 0.8, 0.8);
}

// Lines of text, the last ended by a return arrow: the string written in several lines.
void DrawLines(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 3.5), QPointF(14, 3.5));
    p.drawLine(QPointF(2, 7.5), QPointF(11, 7.5));
    p.drawLine(QPointF(2, 11.5), QPointF(7, 11.5));
    p.setPen(QPen(QColor(0x20, 0x50, 0xB0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath arrow;
    arrow.moveTo(14, 7.5);
    arrow.lineTo(14, 13.5);
    arrow.lineTo(9.5, 13.5);
    p.drawPath(arrow);
    QPainterPath head;
    head.moveTo(11.5, 11.5);
    head.lineTo(9.5, 13.5);
    head.lineTo(11.5, 15.5);
    p.drawPath(head);
}

template <class Draw>
QIcon MakeIcon(Draw draw) {
    QPixmap pixmap = Blank(kSize, kSize);
    QPainter painter(&pixmap);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QIcon FontSelectIcon() { return MakeIcon(DrawFontSelect); }
QIcon MakeDataIcon() { return MakeIcon(DrawMakeData); }
QIcon SendSerialIcon() { return MakeIcon(DrawSendSerial); }
QIcon LinesIcon() { return MakeIcon(DrawLines); }

QPixmap EmblemPixmap(int width, int height) {
    QPixmap pixmap = Blank(width, height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the picture is 64 units wide and high: at 32 by 32 the plate's 56 units cover
    // 28 pixels, and pen widths shrink likewise.
    p.scale(width / 64.0, height / 64.0);
    // A milled plate: a rounded block with a letter T cut into it and the tool above the cut.
    QLinearGradient plate(0, 14, 0, 62);
    plate.setColorAt(0, QColor(0xD8, 0xDC, 0xE2));
    plate.setColorAt(1, QColor(0x90, 0x98, 0xA4));
    p.setPen(QPen(QColor(0x50, 0x58, 0x64), 1.5));
    p.setBrush(plate);
    p.drawRoundedRect(QRectF(4, 22, 56, 38), 6, 6);
    p.setPen(QPen(QColor(0x20, 0x40, 0x90), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(16, 32), QPointF(40, 32));
    p.drawLine(QPointF(28, 32), QPointF(28, 52));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
    p.setBrush(QColor(0xC8, 0xA0, 0x40));
    p.drawRect(QRectF(43, 2, 10, 14));
    QPolygonF tip;
    // The point at y 26 lies 4 units below the plate's top edge, so the tip must be drawn after
    // the plate.
    tip << QPointF(43, 16) << QPointF(53, 16) << QPointF(48, 26);
    p.setBrush(QColor(0x70, 0x70, 0x70));
    p.drawPolygon(tip);
    return pixmap;
}

QIcon ApplicationIcon() {
    QIcon icon;
    // Each size is painted on its own instead of being scaled from one pixmap.
    for (int size : {16, 32, 48, 64}) icon.addPixmap(EmblemPixmap(size, size));
    return icon;
}

}  // namespace tracemill
