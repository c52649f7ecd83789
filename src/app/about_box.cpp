#include "app/about_box.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/icons.h"
#include "platform/version.h"

namespace tracemill {
namespace {

QLabel* NewLabel(QWidget* parent, const QString& text, int x, int y, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    if (wrap) {
        label->setWordWrap(true);
        label->setFixedWidth(parent->width() - x - 8);
    }
    label->adjustSize();
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("ﾊﾞｰｼﾞｮﾝ情報"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(298, 229);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 281, 177);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(8, 8, 65, 57);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(EmblemPixmap(65, 57));

    ProductName = NewLabel(Panel1, QStringLiteral("Tracemill"), 88, 16, false);
    Version =
        NewLabel(Panel1, QStringLiteral("ver %1").arg(QLatin1String(kProgramVersion)), 88, 40, false);
    Copyright = NewLabel(Panel1, QStringLiteral("Copyright (C) Tracemill developers"), 8, 80, false);
    // Only what holds: where the manual is, where a fault goes, and that no licence is given yet
    // (the tree has no licence file; the line changes with the first one).
    Contact = NewLabel(Panel1, tr("不具合の報告: README.md の｢不具合の報告｣"), 8, 104, true);
    WebPage = NewLabel(Panel1, tr("説明書: ﾌﾟﾛｸﾞﾗﾑのｿｰｽに同梱の README.md"), 8, 128, true);
    Thanks = NewLabel(Panel1, tr("ﾗｲｾﾝｽ: 未定 (LICENSE ﾌｧｲﾙはまだありません)"), 8, 152, true);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(111, 196, 75, 25);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

void TAboutBox::OKButtonClick() { hide(); }

void TAboutBox::showEvent(QShowEvent* event) {
    // Centred on the screen each time it appears, not on the main window.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

}  // namespace tracemill
