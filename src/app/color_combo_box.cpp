#include "app/color_combo_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

#include "settings/colors.h"

namespace tracemill {
namespace {

QIcon Swatch(const QColor& color) {
    QPixmap pixmap(ColorComboBox::kSwatchWidth, ColorComboBox::kSwatchHeight);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);  // keeps white and silver visible on a light list
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

}  // namespace

ColorComboBox::ColorComboBox(QWidget* parent) : QComboBox(parent) {
    setIconSize(QSize(kSwatchWidth, kSwatchHeight));
    setFocusPolicy(Qt::StrongFocus);
    // Plain list rows: the menu look of some styles keeps a check column that would leave
    // too little of the narrow list for the names.
    setItemDelegate(new QStyledItemDelegate(this));
    for (const NamedColor& named : kPickerColors) AddEntry(QString::fromLatin1(named.name), named.value);
}

void ColorComboBox::AddEntry(const QString& name, tracemill::Color value) {
    addItem(Swatch(ToQColor(value)), name, QVariant::fromValue<qint32>(value));
}

void ColorComboBox::SetColor(tracemill::Color value) {
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).value<qint32>() == value) {
            setCurrentIndex(i);
            return;
        }
    }
    AddEntry(QStringLiteral("Custom"), value);
    setCurrentIndex(count() - 1);
}

tracemill::Color ColorComboBox::Color() const {
    const int index = currentIndex();
    return index < 0 ? 0 : itemData(index).value<qint32>();
}

QColor ColorComboBox::ToQColor(tracemill::Color value) {
    const auto bits = static_cast<uint32_t>(value);
    return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

void ColorComboBox::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (popup != this && popup->width() != kPopupWidth) popup->resize(kPopupWidth, popup->height());
}

}  // namespace tracemill
