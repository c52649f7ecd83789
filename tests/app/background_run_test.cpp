// Work off the user-interface thread: the caller waits for its end, a long run shows the
// progress box whose button and Esc ask the work to stop, and failures come back to the caller.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/background_run.h"
#include "window_test_support.h"

using namespace tracemill;

namespace {

// Waits for the stop request, reporting as it goes; gives up after a while so a broken test
// cannot hang.
void WorkUntilStopped(RunControl& control, bool* sawStop) {
    auto progress = control.Part(0.25, 0.75);
    for (int i = 0; i < 2000; ++i) {
        if (!progress(static_cast<uint64_t>(i), 4000)) {
            *sawStop = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

QDialog* ShownBox(QWidget* parent) {
    for (QDialog* box : parent->findChildren<QDialog*>())
        if (box->isVisible()) return box;
    return nullptr;
}

}  // namespace

class BackgroundRunTest : public QObject {
    Q_OBJECT
private slots:
    void shortWorkShowsNoBox();
    void stopAskedByTheButtonOrEsc_data();
    void stopAskedByTheButtonOrEsc();
    void failureComesBackToTheCaller();
    void partsScaleIntoTheWhole();
    void aBoxOnceShownStaysItsMinimumTime();
};

void BackgroundRunTest::shortWorkShowsNoBox() {
    QWidget window;
    window.show();
    bool ran = false;
    bool boxSeen = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] { boxSeen = boxSeen || ShownBox(&window); });
    probe.start(1);
    const bool completed =
        RunInBackground(&window, {QStringLiteral("..."), 500}, [&](RunControl& control) {
            ran = true;
            control.Report(1.0);
        });
    QVERIFY(completed && ran && !boxSeen);
    QVERIFY(!QApplication::overrideCursor());
}

void BackgroundRunTest::stopAskedByTheButtonOrEsc_data() {
    QTest::addColumn<bool>("byButton");
    QTest::newRow("button") << true;
    QTest::newRow("Esc") << false;
}

void BackgroundRunTest::stopAskedByTheButtonOrEsc() {
    QFETCH(bool, byButton);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool sawStop = false;
    int barValue = -1;
    bool busy = false;
    // Once the box is up and shows progress, stop it as the user would.
    QTimer user;
    connect(&user, &QTimer::timeout, [&] {
        QDialog* box = ShownBox(&window);
        if (!box) return;
        const QProgressBar* bar = box->findChild<QProgressBar*>();
        barValue = bar->maximum() > 0 ? bar->value() : -1;
        if (barValue <= 250) return;
        busy =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        user.stop();
        if (byButton)
            box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    user.start(10);
    const bool completed =
        RunInBackground(&window, {QStringLiteral("..."), 0},
                        [&](RunControl& control) { WorkUntilStopped(control, &sawStop); });
    QVERIFY(!completed);
    QVERIFY(sawStop);
    QVERIFY(barValue > 250 && barValue < 750);
    QVERIFY(busy);
    QVERIFY(!ShownBox(&window));
    QVERIFY(!QApplication::overrideCursor());
}

void BackgroundRunTest::failureComesBackToTheCaller() {
    QWidget window;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, RunInBackground(&window, {}, [](RunControl&) {
                                 throw std::runtime_error("x");
                             }));
    QVERIFY(!QApplication::overrideCursor());
}

void BackgroundRunTest::partsScaleIntoTheWhole() {
    RunControl control;
    auto part = control.Part(0.5, 0.9);
    QVERIFY(part(1, 4));
    QCOMPARE(control.Fraction(), 0.6);
    QVERIFY(part(9, 4));  // more than the whole counts as the whole
    QCOMPARE(control.Fraction(), 0.9);
    QVERIFY(part(0, 0));
    control.AskToStop();
    QVERIFY(!part(2, 4));
}

TRACEMILL_WINDOW_TEST_MAIN(BackgroundRunTest)
#include "background_run_test.moc"

// A run that ends just after its box appeared keeps the box up for the minimum time rather than
// flashing it; a run whose progress says it is about to end shows no box at all.
void BackgroundRunTest::aBoxOnceShownStaysItsMinimumTime() {
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QElapsedTimer firstSeen;
    qint64 lastSeen = -1;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        if (!ShownBox(&window)) return;
        if (!firstSeen.isValid()) firstSeen.start();
        lastSeen = firstSeen.elapsed();
    });
    probe.start(5);
    std::atomic<bool> boxUp{false};
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] { boxUp = boxUp || ShownBox(&window); });
    watch.start(1);
    // No progress reported: nothing to estimate from, so the box comes; the work ends at once.
    QVERIFY(RunInBackground(&window, {QStringLiteral("..."), 20, 300}, [&](RunControl&) {
        while (!boxUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    QVERIFY(firstSeen.isValid());
    QVERIFY2(lastSeen >= 250, qPrintable(QString::number(lastSeen)));
    QVERIFY(!ShownBox(&window));

    // Nearly done when the box would come: it is put off, and the run ends without one.
    bool seen = false;
    QTimer probe2;
    connect(&probe2, &QTimer::timeout, [&] { seen = seen || ShownBox(&window); });
    probe2.start(1);
    QVERIFY(RunInBackground(&window, {QStringLiteral("..."), 100, 400}, [&](RunControl& control) {
        control.Report(0.95);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        control.Report(1.0);
    }));
    QVERIFY(!seen);
}
