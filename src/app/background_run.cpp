#include "app/background_run.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <thread>

namespace tracemill {

void RunControl::Report(double fraction) {
    fraction_.store(static_cast<int64_t>(std::clamp(fraction, 0.0, 1.0) * 1e6),
                    std::memory_order_relaxed);
}

Progress RunControl::Part(double from, double to) {
    return [this, from, to](uint64_t done, uint64_t total) {
        const double part =
            total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
        Report(from + (to - from) * part);
        return !StopAsked();
    };
}

namespace {

// The progress box: a line of text, the bar and the button that asks to stop. Esc and the
// window's close button ask the same.
class ProgressBox : public QDialog {
public:
    ProgressBox(QWidget* parent, const QString& label, RunControl& control)
        : QDialog(parent), control_(control) {
        setWindowTitle(QApplication::applicationDisplayName());
        setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(this);
        label_ = new QLabel(label, this);
        bar_ = new QProgressBar(this);
        bar_->setRange(0, 1000);
        bar_->setValue(0);
        bar_->setTextVisible(false);
        buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        layout->addWidget(buttons_);
        connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
        setMinimumWidth(300);
    }

    // Until the work reports, the bar only shows that it is busy.
    void Update() {
        const int value = static_cast<int>(control_.Fraction() * 1000);
        bar_->setRange(0, value > 0 ? 1000 : 0);
        bar_->setValue(value);
    }

    // The work has ended: its results stand, there is nothing left to stop.
    void Finish() {
        bar_->setRange(0, 1000);
        bar_->setValue(1000);
        buttons_->setEnabled(false);
    }

    void reject() override {
        // The box stays until the work has noticed; the button cannot be pressed twice.
        control_.AskToStop();
        buttons_->setEnabled(false);
    }

private:
    RunControl& control_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace

bool RunInBackground(QWidget* parent, const BackgroundRunOptions& options,
                     const std::function<void(RunControl&)>& work) {
    RunControl control;
    std::exception_ptr error;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work(control);
        } catch (...) {
            error = std::current_exception();
        }
        finished.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QApplication::setOverrideCursor(Qt::BusyCursor);
    // While no box is shown, the window repaints but takes no input: a click or key waits in
    // the queue until the run is over. A longer run then shows the box, which keeps the
    // window from input by its modality and takes Esc and the button itself.
    QTimer showBox;
    showBox.setSingleShot(true);
    QObject::connect(&showBox, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    showBox.start(std::max(0, options.showAfterMs));
    if (!finished.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The box is put off while the progress so far says the run ends within the box's minimum
    // time; looked at again every 50 ms.
    auto endsSoon = [&] {
        const double done = control.Fraction();
        if (done <= 0.0) return false;
        return static_cast<double>(clock.elapsed()) * (1.0 - done) / done < options.minShownMs;
    };
    while (!finished.load() && endsSoon()) {
        showBox.start(50);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    showBox.stop();
    if (!finished.load()) {
        ProgressBox box(parent, options.label, control);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&box] { box.Update(); });
        poll.start(50);
        box.Update();
        box.show();
        QElapsedTimer shown;
        shown.start();
        // The worker's quit may already be queued; one more loop turn takes it.
        while (!finished.load()) loop.exec();
        poll.stop();
        // Shown, it stays its minimum time, full, unless the user stopped the run.
        if (!control.StopAsked() && shown.elapsed() < options.minShownMs) {
            box.Finish();
            QTimer linger;
            linger.setSingleShot(true);
            QObject::connect(&linger, &QTimer::timeout, &loop, &QEventLoop::quit);
            linger.start(static_cast<int>(options.minShownMs - shown.elapsed()));
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        box.hide();
    }
    worker.join();
    QApplication::restoreOverrideCursor();
    // A quit posted after the first loop ended must not end some later loop.
    QCoreApplication::removePostedEvents(&loop);
    if (error) std::rethrow_exception(error);
    return !control.StopAsked();
}

}  // namespace tracemill
