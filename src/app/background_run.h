// Long work off the user-interface thread while the window stays alive: it repaints, shows the
// busy cursor, and after a moment a progress box whose button (or Esc) asks the work to stop.
// The caller waits for the end as for any other command, so a command that starts such work
// still runs to its end before the next one; only painting, the progress box and the request
// to stop are handled meanwhile.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/progress.h"

class QWidget;

namespace tracemill {

// What the work sees of the run: whether to stop, and where to report how far it has come.
class RunControl {
public:
    bool StopAsked() const { return stop_.load(std::memory_order_relaxed); }
    void AskToStop() { stop_.store(true, std::memory_order_relaxed); }
    // How far the whole run has come, from 0 to 1.
    void Report(double fraction);
    double Fraction() const { return fraction_.load(std::memory_order_relaxed) / 1e6; }
    // The progress function of the core's long loops for one part of the run, covering
    // [from, to] of the whole: it reports done / total scaled into that span and answers false
    // once a stop was asked for.
    Progress Part(double from, double to);

private:
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> fraction_{0};
};

struct BackgroundRunOptions {
    QString label;          // the progress box's text
    int showAfterMs = 500;  // a shorter run shows no box
    // A box once shown stays at least this long, so that it never flashes; a run that its
    // progress so far says will end sooner than that shows no box yet.
    int minShownMs = 400;
};

// Runs work on a worker thread and returns when it has ended. False when the user asked to
// stop (the work may have finished anyway; its results are then not to be used). An exception
// that escapes work is thrown again here, on the calling thread.
bool RunInBackground(QWidget* parent, const BackgroundRunOptions& options,
                     const std::function<void(RunControl&)>& work);

}  // namespace tracemill
