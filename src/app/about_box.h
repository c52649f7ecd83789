// The About box: the program's name, version and lines about its makers. Shown modeless and
// only hidden when closed.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace tracemill {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    void OKButtonClick();

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Contact = nullptr;
    QLabel* WebPage = nullptr;
    QLabel* Thanks = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace tracemill
