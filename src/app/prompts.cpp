#include "app/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace tracemill {
namespace {

QString AppTitle() { return QApplication::applicationName(); }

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
        bool ok = false;
        QFont font = QFontDialog::getFont(&ok, initial, parent);
        if (!ok) return std::nullopt;
        return FontChoice{font, QColor(Qt::black)};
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
