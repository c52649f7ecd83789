/*
 * Keeps the whole text apart from the shown one and cuts it afresh from the whole whenever text,
 * size, font or style changes, so a widened label regains its words.
 */
#include "app/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

namespace tracemill {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // As wide as the room it is given, whatever its text: the text is fitted to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::SetText(const QString& text) {
    whole_ = text;
    Elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Elide();
}

void ElidedLabel::Elide() {
    // An unset indent is -1 and must not add room: width 100, margin 2 gives 96.
    const int room = contentsRect().width() - 2 * margin() - std::max(0, indent());
    const QString shown = fontMetrics().elidedText(whole_, Qt::ElideRight, std::max(0, room));
    // Setting a label's text updates its geometry, so an unchanged text is skipped during resizes.
    if (shown != text()) setText(shown);
    // Text that fits clears the tip.
    const QString tip = shown == whole_ ? QString() : whole_;
    if (tip != toolTip()) setToolTip(tip);
}

}  // namespace tracemill
