#pragma once

#include "lib/JobReport.h"
#include "lib/Progress.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace zl {

// The progress window of a long job: a caption of what it is doing (in
// Japanese), how far it is, and a cancel offered only while nothing has been
// written. Shown once the job has run for a moment (a quick run shows
// nothing), modal to the window, which keeps painting while the job steps.
// While the job asks or tells anything (a message box, a file dialog, any
// modal window), the progress window is off the screen, so that what asks
// is on top and answers; it comes back at the job's next step.
class JobProgress {
public:
    JobProgress(QWidget* parent, const QString& title, std::int64_t total);
    ~JobProgress();
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    // What the job is doing now ("書き出しています…").
    void SetCaption(const QString& caption);
    // A new total (a job of several stages, or one that learns its size);
    // 0 for a stage that tells no steps, which shows the bar busy.
    void SetTotal(std::int64_t total);
    // The steps done so far; lets the window paint; false once the user has
    // cancelled (never after BeginWriting).
    bool Step(std::int64_t done);
    // Writing has begun: the cancel goes, and a close is refused from here on;
    // nothing the user does reaches the job any more.
    void BeginWriting();
    bool Cancelled() const;
    // The same window for a job in the core: a staged report, or a plain
    // callback of done and total.
    JobReport Report();
    ProgressCallback Callback();
    // Runs work that changes nothing on a thread of its own, the window
    // painting meanwhile and its bar showing the job busy (the work tells no
    // steps); false when the user cancelled (the work has then ended and its
    // outcome is to be dropped). The work must not touch what the window
    // paints.
    bool RunAside(const std::function<void()>& work);
    // Waits for the work a RunAside runs, when one does: for a process that
    // ends through exit() from the window's event handling meanwhile, so that
    // the work still ends whole.
    static void FinishWorkAside();

    // The dialog, for tests.
    QProgressDialog* Dialog() const;

    // The progress window itself: it steps aside while its job asks
    // something (JobProgress.cpp).
    class Window;

    // How long a job runs before its progress shows (tests set 0).
    static void SetShowDelayMs(int ms);
    // Called with the dialog at every step once it shows, as the window's
    // events would reach it there (tests click its buttons; empty: none).
    using StepWatcher = std::function<void(QProgressDialog& dialog, std::int64_t done)>;
    static void SetStepWatcher(StepWatcher watcher);

private:
    // Lets the window paint, at once when it has just been shown.
    void LetWindowPaint(bool justShown);

    std::unique_ptr<Window> window_;
    int showAfterMs_ = 0;
    bool shown_ = false;
    std::int64_t total_ = 0;
    bool writing_ = false;
    bool busy_ = false;
    std::int64_t nextRepaintMs_ = 0;
    std::int64_t lastDone_ = 0;
};

} // namespace zl
