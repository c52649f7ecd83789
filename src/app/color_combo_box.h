// A drop-down colour picker: the twenty named colours, each shown with a swatch and its name,
// and a "Custom" entry for any other value the program puts in.
#pragma once

#include <QColor>
#include <QComboBox>

#include "settings/settings.h"

namespace tracemill {

class ColorComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kPopupWidth = 105;
    static constexpr int kSwatchWidth = 12;
    static constexpr int kSwatchHeight = 10;

    explicit ColorComboBox(QWidget* parent = nullptr);

    // Selects the entry holding this value; a value none of the entries holds gets an entry
    // of its own, named "Custom", appended and selected.
    void SetColor(tracemill::Color value);
    // The value of the selected entry (black while nothing is selected).
    tracemill::Color Color() const;

    // 0x00BBGGRR to a screen colour; the top byte is not a colour component and is dropped.
    static QColor ToQColor(tracemill::Color value);

    // The list drops down exactly as wide as the box, whatever the names need.
    void showPopup() override;

private:
    void AddEntry(const QString& name, tracemill::Color value);
};

}  // namespace tracemill
