#include "app/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/render.h"
#include "settings/colors.h"

namespace tracemill {
namespace {

QString AppTitle() { return QApplication::applicationName(); }

// Qt's font dialog has no colour; this one adds the sixteen classic text colours below it.
class FontColorDialog : public QDialog {
public:
    FontColorDialog(QWidget* parent, const QFont& initial, const QColor& initialColor)
        : QDialog(parent) {
        setWindowTitle(QStringLiteral("フォント"));
        fonts_ = new QFontDialog(initial, this);
        fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        fonts_->setWindowFlags(Qt::Widget);
        fonts_->setCurrentFont(initial);

        colors_ = new QComboBox(this);
        colors_->setIconSize(QSize(24, 12));
        int selected = -1;
        for (std::size_t i = 0; i < 16; ++i) {
            const NamedColor& named = kPickerColors[i];
            const QColor color = ToQColor(named.value);
            QPixmap swatch(24, 12);
            swatch.fill(color);
            colors_->addItem(QIcon(swatch), QString::fromUtf8(named.name), color);
            if (color.rgb() == initialColor.rgb()) selected = static_cast<int>(i);
        }
        if (selected < 0) {
            // A window-text colour of the desktop's own that is none of the sixteen.
            QPixmap swatch(24, 12);
            swatch.fill(initialColor);
            colors_->insertItem(0, QIcon(swatch), QStringLiteral("Custom"), initialColor);
            selected = 0;
        }
        colors_->setCurrentIndex(selected);
        auto* colorLabel = new QLabel(QStringLiteral("色(&C):"), this);
        colorLabel->setBuddy(colors_);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* colorRow = new QHBoxLayout;
        colorRow->addWidget(colorLabel);
        colorRow->addWidget(colors_);
        colorRow->addStretch(1);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(fonts_);
        layout->addLayout(colorRow);
        layout->addWidget(buttons);
    }

    FontChoice Choice() const {
        return FontChoice{fonts_->currentFont(), colors_->currentData().value<QColor>()};
    }

private:
    QFontDialog* fonts_;
    QComboBox* colors_;
};

class QtPrompts : public Prompts {
public:
    void Message(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, AppTitle(), text, QMessageBox::Ok, parent);
        box.exec();
    }
    void Exception(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Critical, AppTitle(), text, QMessageBox::Ok, parent);
        box.exec();
    }
    void SystemError(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ｴﾗｰ"), text, QMessageBox::Ok, parent);
        box.exec();
    }
    bool Confirm(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                        parent);
        return box.exec() == QMessageBox::Ok;
    }
    std::optional<FontChoice> ChooseFont(QWidget* parent, const QFont& initial) override {
        const QColor initialColor = parent ? parent->palette().color(QPalette::WindowText)
                                           : QApplication::palette().color(QPalette::WindowText);
        FontColorDialog dialog(parent, initial, initialColor);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Choice();
    }
    std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& filter,
                                          const QString& proposed) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(filter);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!proposed.isEmpty()) dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().first();
    }
};

QtPrompts& DefaultPrompts() {
    static QtPrompts prompts;
    return prompts;
}

Prompts* current = nullptr;

}  // namespace

Prompts& CurrentPrompts() { return current ? *current : DefaultPrompts(); }

Prompts* SetPrompts(Prompts* prompts) {
    Prompts* previous = current;
    current = prompts;
    return previous;
}

}  // namespace tracemill
