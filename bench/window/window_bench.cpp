// The window's make-data and its text pages, timed as a user meets them, on the offscreen
// platform. Prints figures; it checks nothing.
//
//   build/bench/tracemill_window_bench [--text FILE] [--font FAMILY] [--size PX]
//                                      [--div N[,N...]] [--runs R] [--no-batch] [--settle MS]
//
// The first click comes --settle milliseconds (default 500) after the window has appeared, as a
// user's comes at the earliest; the first run of the process is also shown on its own.
// For each division count: the make-data command from the click to both text pages filled and
// painted (minimum and median of R runs, wall time and the process's processor time, which on a
// machine shared with other work varies far less) and the process's peak memory so far; then, in the
// pages of the last run, switching to the page, Page Down, Ctrl+End and typing a character;
// and the command line doing the same work with both texts written to files, for comparison.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <string>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#include "app/main_form.h"
#include "app/memo_edit.h"
#include "app/memo_lines.h"
#include "app/prompts.h"
#include "app/startup.h"
#include "app/config_form.h"
#include "platform/large_buffer.h"

using namespace tracemill;

namespace {

struct Args {
    QString textFile = QStringLiteral(TRACEMILL_BENCH_DATA "/mixed1000.txt");
    QString family = QStringLiteral("IPAGothic");
    int pixels = 64;
    std::vector<int> divisions{5, 100};
    int runs = 3;
    bool batch = true;
    int settleMs = 500;
};

long PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Processor time of the whole process (all its threads), in milliseconds.
double ProcessorMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Figures {
    double min = 0;
    double median = 0;
};

Figures Summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

// Brings a page to the front and paints the window as the screen would show it.
void ShowPage(TMainForm& form, QWidget* page) {
    form.MainPageControl->setCurrentWidget(page);
    form.repaint();
}

double TimeKey(MemoEdit* memo, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(memo, key, modifiers);
    memo->viewport()->repaint();
    return Ms(timer);
}

void PageFigures(TMainForm& form, QWidget* page, MemoEdit* memo, const char* name) {
    ShowPage(form, form.FontTabSheet);
    QElapsedTimer timer;
    timer.start();
    ShowPage(form, page);
    const double show = Ms(timer);
    memo->setFocus();
    const double pageDown = TimeKey(memo, Qt::Key_PageDown);
    const double end = TimeKey(memo, Qt::Key_End, Qt::ControlModifier);
    const double type = TimeKey(memo, Qt::Key_5);
    const double undo = TimeKey(memo, Qt::Key_Z, Qt::ControlModifier);
    std::printf(
        "  %-4s page, %9zu lines: switch to it %6.1f ms, Page Down %5.1f ms, Ctrl+End %5.1f ms, "
        "typing %5.1f ms (undone %5.1f ms)\n",
        name, MemoLines(memo).Count(), show, pageDown, end, type, undo);
}

// The path page: from the click to the page painted, and on to its figures shown (the program
// read beside the window), as the user meets it right after a run or an edit.
void PathPageFigures(TMainForm& form, const char* when) {
    ShowPage(form, form.NcTabSheet);
    QElapsedTimer timer;
    timer.start();
    ShowPage(form, form.PathTabSheet);
    const double painted = Ms(timer);
    while (form.StatusText() == ShownMessage(Msg::ReadingProgram)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        form.repaint();
    }
    std::printf("  path page %-22s: click to painted %6.1f ms, to its figures %6.1f ms\n", when, painted,
                Ms(timer));
}

Figures BatchRun(const Args& args, const QString& text, int divisions, const QTemporaryDir& dir) {
    std::vector<double> times;
    for (int run = 0; run < args.runs; ++run) {
        QProcess process;
        process.setProgram(QStringLiteral(TRACEMILL_EXE));
        process.setArguments({"--text", text, "--font", args.family, "--size",
                              QString::number(args.pixels), "--curve", "spline", "--div",
                              QString::number(divisions), "--txt", dir.filePath("batch.txt"), "--nc",
                              dir.filePath("batch.nc")});
        QElapsedTimer timer;
        timer.start();
        process.start();
        process.waitForFinished(-1);
        times.push_back(Ms(timer));
        if (process.exitCode() != 0) {
            std::printf("  command line failed: %s\n", process.readAllStandardError().constData());
            return {};
        }
    }
    return Summarise(times);
}

Args ParseArgs(const QStringList& list) {
    Args args;
    for (int i = 1; i < list.size(); ++i) {
        const QString& a = list[i];
        const QString value = i + 1 < list.size() ? list[i + 1] : QString();
        if (a == "--text")
            args.textFile = value, ++i;
        else if (a == "--font")
            args.family = value, ++i;
        else if (a == "--size")
            args.pixels = value.toInt(), ++i;
        else if (a == "--settle")
            args.settleMs = std::max(0, value.toInt()), ++i;
        else if (a == "--runs")
            args.runs = std::max(1, value.toInt()), ++i;
        else if (a == "--no-batch")
            args.batch = false;
        else if (a == "--div") {
            args.divisions.clear();
            for (const QString& n : value.split(',')) args.divisions.push_back(n.toInt());
            ++i;
        }
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();  // as the program does at start-up
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TracemillApplication app(argc, argv);
    SetUpApplication(app);
    const Args args = ParseArgs(app.arguments());
    QFile file(args.textFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.textFile));
        return 1;
    }
    const QString text = QString::fromUtf8(file.readAll()).trimmed();
    QTemporaryDir dir;
    Windows windows;
    if (!CreateWindows(windows, dir.filePath("tracemill.ini").toStdString())) return 1;
    TMainForm& form = *windows.mainForm;
    TConfigForm& config = *windows.configForm;
    QFont font(args.family);
    font.setPixelSize(args.pixels);
    form.UseFont(font, QColor(Qt::black));
    form.StringEdit->setText(text);
    config.TxtCurveSplineRadioButton->setChecked(true);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;

    std::printf("Window make-data, %s (%lld characters), %s %d px, spline mode; %d runs each\n",
                qPrintable(QFileInfo(args.textFile).fileName()), static_cast<long long>(text.size()),
                qPrintable(args.family), args.pixels, args.runs);
    std::printf("  before any run: peak %ld MB\n", PeakMb());
    QTest::qWait(args.settleMs);
    bool firstRun = true;
    for (int divisions : args.divisions) {
        config.TxtSplineDivNumJvEdit->setText(QString::number(divisions));
        std::vector<double> times;
        std::vector<double> processor;
        std::vector<long> faults;
        for (int run = 0; run < args.runs; ++run) {
            ShowPage(form, form.FontTabSheet);
            const double processorStart = ProcessorMs();
            const long faultsStart = MinorFaults();
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(form.OutputToolButton, Qt::LeftButton);
            ShowPage(form, form.TxtTabSheet);
            ShowPage(form, form.NcTabSheet);
            times.push_back(Ms(timer));
            processor.push_back(ProcessorMs() - processorStart);
            faults.push_back(MinorFaults() - faultsStart);
            if (firstRun) {
                std::printf(
                    "  N=%-4d first run of the process, %d ms after the window appeared: "
                    "%8.1f ms (processor %8.1f ms, %ld page faults)\n",
                    divisions, args.settleMs, times.back(), processor.back(), faults.back());
                firstRun = false;
            }
        }
        const Figures window = Summarise(times);
        const Figures windowProcessor = Summarise(processor);
        std::printf(
            "  N=%-4d %9zu coordinate lines, %9zu program lines: make-data %8.1f ms min, %8.1f ms "
            "median (processor %8.1f ms min, %8.1f ms median); peak %ld MB\n",
            divisions, MemoLines(form.TxtMemo).Count(), MemoLines(form.NcMemo).Count(), window.min,
            window.median, windowProcessor.min, windowProcessor.median, PeakMb());
        // Each run in order: with few runs the median is one of them, and a slow one shows
        // whether it was the first of its size (fresh memory) or just a busy moment.
        std::printf("         each run in order, ms (processor ms, page faults):");
        for (std::size_t i = 0; i < times.size(); ++i)
            std::printf(" %.1f (%.1f, %ld)", times[i], processor[i], faults[i]);
        std::printf("\n");
        if (args.batch) {
            const Figures batch = BatchRun(args, text, divisions, dir);
            if (batch.min > 0)
                std::printf(
                    "         command line, same work, both texts to files: %8.1f ms min, %8.1f ms "
                    "median; window / command line %.2f\n",
                    batch.min, batch.median, window.median / batch.median);
        }
    }
    std::printf("Path page of the last run:\n");
    ShowPage(form, form.FontTabSheet);
    QTest::mouseClick(form.OutputToolButton, Qt::LeftButton);
    PathPageFigures(form, "just after the run");
    ShowPage(form, form.NcTabSheet);
    form.NcMemo->setFocus();
    // An edit near the end, so that the whole program is read again.
    QTest::keyClick(form.NcMemo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form.NcMemo, Qt::Key_Up);
    QTest::keyClick(form.NcMemo, Qt::Key_Space);
    PathPageFigures(form, "just after an edit");
    QTest::keyClick(form.NcMemo, Qt::Key_Z, Qt::ControlModifier);
    std::printf("Text pages of the last run:\n");
    PageFigures(form, form.TxtTabSheet, form.TxtMemo, "txt");
    PageFigures(form, form.NcTabSheet, form.NcMemo, "nc");
    std::fflush(stdout);
    return 0;
}
