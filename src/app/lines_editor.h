// The lettering in lines: the tool bar's field shows one line, so with line breaks taken as new
// lines the string is edited here, where a line break is typed with Enter and seen as one.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace tracemill {

class LinesEditor : public QDialog {
    Q_OBJECT
public:
    explicit LinesEditor(QWidget* parent = nullptr);

    // Opens over the window without waiting (the window waits for it): the string with the
    // cursor at `cursor`. OK emits accepted(); Text() is then what the user wrote.
    void Open(const QString& text, int cursor);
    QString Text() const;

    QPlainTextEdit* LinesEdit = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tracemill
