#include "app/paint_box.h"

#include <QPainter>

namespace tracemill {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    // The owner paints the whole area whenever it has a picture, so Qt need not clear first;
    // without one the page background shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    canvas_ = &painter;
    struct Reset {
        QPainter*& p;
        ~Reset() { p = nullptr; }
    } reset{canvas_};
    if (onPaint) onPaint();
}

}  // namespace tracemill
