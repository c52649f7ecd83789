// The options dialog's size and where it opens: beside the main window where the screen has
// room, so that the tool bar stays free; at its home position otherwise.
#include <QPushButton>
#include <QScreen>
#include <QToolBar>

#include "app/window_place.h"
#include "app/config_form.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

namespace {

QRect GlobalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

}  // namespace

class OptionsPlaceTest : public QObject, protected WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void placeBeside_data();
    void placeBeside();
    void sizeIsFixed();
    void opensBesideTheMainWindow_data();
    void opensBesideTheMainWindow();
    void opensAtHomeWithoutRoom();
    void reopensWhereTheUserLeftItUnlessThatCoversTheToolBar();

private:
    void ShowMainWindow(QPoint where, int workX);
};

void OptionsPlaceTest::init() { QVERIFY(OpenWindows(Shown::No)); }

void OptionsPlaceTest::cleanup() { CloseWindows(); }

void OptionsPlaceTest::ShowMainWindow(QPoint where, int workX) {
    form_->SetOuterWidth(workX + 16);
    form_->move(where);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void OptionsPlaceTest::placeBeside_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("placed");
    const QRect big(0, 0, 1280, 1024);
    QTest::newRow("right side has room") << QRect(100, 100, 466, 271) << big << QPoint(574, 100);
    QTest::newRow("right side just fits") << QRect(407, 0, 466, 100) << big << QPoint(881, 0);
    QTest::newRow("only the left side has room") << QRect(800, 100, 466, 271) << big << QPoint(393, 100);
    QTest::newRow("left side just fits") << QRect(407, 50, 866, 100) << big << QPoint(0, 50);
    QTest::newRow("neither side") << QRect(197, 104, 466, 271) << QRect(0, 0, 800, 600)
                                  << QPoint(196, 105);
    QTest::newRow("low on the screen") << QRect(0, 900, 300, 100) << big << QPoint(308, 790);
    QTest::newRow("above the screen's top") << QRect(0, -50, 300, 100) << big << QPoint(308, 0);
    QTest::newRow("second screen") << QRect(1300, 40, 466, 271) << QRect(1280, 0, 1920, 1080)
                                   << QPoint(1774, 40);
}

void OptionsPlaceTest::placeBeside() {
    QFETCH(QRect, owner);
    QFETCH(QRect, screen);
    QFETCH(QPoint, placed);
    const QSize dialog(399, 234);
    QCOMPARE(PlaceBeside(owner, dialog, screen, QPoint(196, 105)), placed);
    const QRect result(placed, dialog);
    if (placed != QPoint(196, 105)) {
        QVERIFY(!result.intersects(owner));
        QVERIFY(screen.contains(result));
    }
}

void OptionsPlaceTest::sizeIsFixed() {
    ShowMainWindow(QPoint(0, 0), 100);
    form_->ConfigMenuItem->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(config_));
    const QSize size(391, 207);
    QCOMPARE(config_->size(), size);
    QCOMPARE(config_->minimumSize(), size);
    QCOMPARE(config_->maximumSize(), size);
    // Neither the program nor the user can make it smaller and lose the buttons.
    config_->resize(200, 100);
    QCOMPARE(config_->size(), size);
    for (const QWidget* button : {static_cast<QWidget*>(config_->DefaultConfigButton),
                                  static_cast<QWidget*>(config_->OkConfigButton),
                                  static_cast<QWidget*>(config_->CancelConfigButton)})
        QVERIFY(config_->rect().contains(button->geometry()));
}

void OptionsPlaceTest::opensBesideTheMainWindow_data() {
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<bool>("right");
    // The offscreen screen is 800 pixels wide; the main window a little over 116.
    QTest::newRow("room on the right") << QPoint(0, 0) << true;
    QTest::newRow("room on the left only") << QPoint(600, 40) << false;
}

void OptionsPlaceTest::opensBesideTheMainWindow() {
    QFETCH(QPoint, where);
    QFETCH(bool, right);
    ShowMainWindow(where, 100);
    form_->ConfigMenuItem->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(config_));
    const QRect dialog = config_->frameGeometry();
    const QRect owner = form_->frameGeometry();
    QVERIFY(!dialog.intersects(owner));
    QVERIFY(!dialog.intersects(GlobalRect(form_->MainToolBar)));
    QCOMPARE(dialog.top(), owner.top());
    QCOMPARE(dialog.left() > owner.right(), right);
    QVERIFY(form_->screen()->availableGeometry().contains(dialog));
}

void OptionsPlaceTest::opensAtHomeWithoutRoom() {
    // The window at its own start position leaves no room for the dialog on either side.
    ShowMainWindow(QPoint(197, 104), 450);
    form_->ConfigMenuItem->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(config_));
    QCOMPARE(config_->pos(), TConfigForm::kHomePosition);
}

void OptionsPlaceTest::reopensWhereTheUserLeftItUnlessThatCoversTheToolBar() {
    ShowMainWindow(QPoint(0, 0), 100);
    form_->ConfigMenuItem->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(config_));
    // Moved by the user clear of the tool bar: it opens there again.
    config_->move(300, 500);
    config_->CancelConfigButton->click();
    form_->ConfigMenuItem->trigger();
    QCOMPARE(config_->pos(), QPoint(300, 500));
    // Showing it again while open only brings it to the front.
    config_->move(0, 0);
    form_->ConfigMenuItem->trigger();
    QCOMPARE(config_->pos(), QPoint(0, 0));
    // Left over the tool bar: it opens beside the window again.
    config_->CancelConfigButton->click();
    form_->ConfigMenuItem->trigger();
    QVERIFY(!config_->frameGeometry().intersects(form_->frameGeometry()));
}

TRACEMILL_WINDOW_TEST_MAIN(OptionsPlaceTest)
#include "options_place_test.moc"
