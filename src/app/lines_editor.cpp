#include "app/lines_editor.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace tracemill {

LinesEditor::LinesEditor(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("文字列 (複数行)"));
    setWindowModality(Qt::WindowModal);

    LinesEdit = new QPlainTextEdit(this);
    LinesEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A tab would be a blank in the lettering; here it moves on to the buttons, as in a dialog.
    LinesEdit->setTabChangesFocus(true);
    LinesEdit->setAttribute(Qt::WA_InputMethodEnabled, true);
    LinesEdit->setMinimumSize(280, 120);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(tr("ｷｬﾝｾﾙ"), this);
    // Enter belongs to the edit, where it starts a line; neither button takes it.
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    OkButton->setToolTip(QStringLiteral("Ctrl+Enter"));
    LinesEdit->installEventFilter(this);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* column = new QVBoxLayout(this);
    column->addWidget(LinesEdit, 1);
    column->addLayout(buttons);
}

void LinesEditor::Open(const QString& text, int cursor) {
    LinesEdit->setPlainText(text);
    QTextCursor at = LinesEdit->textCursor();
    at.setPosition(std::clamp(cursor, 0, static_cast<int>(text.size())));
    LinesEdit->setTextCursor(at);
    LinesEdit->setFocus(Qt::OtherFocusReason);
    open();
}

QString LinesEditor::Text() const { return LinesEdit->toPlainText(); }

bool LinesEditor::eventFilter(QObject* watched, QEvent* event) {
    // Enter starts a line; with Ctrl it is OK, so the hands need not leave the keys.
    if (watched == LinesEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tracemill
