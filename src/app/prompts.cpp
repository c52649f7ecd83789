/*
 * Shows the program's message boxes, font dialog and file dialogs with Qt widgets, and holds the
 * pointer that decides which object answers for them. Callers go through CurrentPrompts, which
 * falls back on one built-in object while no other is installed. The dialogs run with exec, so a
 * call blocks in a nested event loop until the user answers. The pointer is a plain global without
 * a lock.
 */
#include "app/prompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>

#include "app/font_dialog.h"

namespace tracemill {
namespace {

QString AppTitle() { return QApplication::applicationName(); }

// The file list writes its dates in the desktop's language; these are in the program's.
class DatesInProgramLanguage : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // QFileSystemModel's columns are name, size, type and date modified, counted from 0.
    static constexpr int kDateColumn = 3;
    // The index belongs to this proxy, so it is mapped to the source before the file model is
    // asked. Other roles and columns, or a source that is no file model, take the inherited
    // answer.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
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
        QMessageBox box(QMessageBox::NoIcon, QCoreApplication::translate("tracemill::Prompts", "ｴﾗｰ"),
                        text, QMessageBox::Ok, parent);
        box.exec();
    }
    // Escape or the window's close button counts as Cancel, so both give false.
    bool Confirm(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                        parent);
        return box.exec() == QMessageBox::Ok;
    }
    std::optional<FontChoice> ChooseFont(QWidget* parent, const QFont& initial,
                                         const QString& initialStrokeFile) override {
        // The dialog starts from the text colour the parent shows; without a parent the
        // application's palette stands in.
        const QColor initialColor = parent ? parent->palette().color(QPalette::WindowText)
                                           : QApplication::palette().color(QPalette::WindowText);
        FontColorDialog dialog(parent, initial, initialColor, initialStrokeFile);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Choice();
    }
    std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& filter,
                                          const QString& proposed) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(filter);
        // An existing file is accepted without a question, so asking about it is left to the
        // caller.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // A desktop's own dialog speaks the desktop's language; Qt's is translated with the
        // rest of the program.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Set after DontUseNativeDialog, since a native dialog ignores a proxy model. The dialog
        // is its parent and deletes it.
        dialog.setProxyModel(new DatesInProgramLanguage(&dialog));
        if (!proposed.isEmpty()) dialog.selectFile(proposed);
        // The emptiness test guards first(), which must not be called on an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().first();
    }
    std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& filter) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(filter);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setProxyModel(new DatesInProgramLanguage(&dialog));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().first();
    }
};

// Built on first use, so it does not depend on the order in which globals are initialised.
QtPrompts& DefaultPrompts() {
    static QtPrompts prompts;
    return prompts;
}

// Not owned: an installed object must outlive its time here. Null means the default.
Prompts* current = nullptr;

}  // namespace

Prompts& CurrentPrompts() { return current ? *current : DefaultPrompts(); }

// The raw pointer comes back, null included, so handing the result to a second call restores the
// earlier state exactly.
Prompts* SetPrompts(Prompts* prompts) {
    Prompts* previous = current;
    current = prompts;
    return previous;
}

}  // namespace tracemill
