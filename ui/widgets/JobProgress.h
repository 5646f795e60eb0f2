#pragma once

#include "lib/Progress.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace zl {

// The progress of a long job over a window: a progress dialog with what the
// job is doing (the title, in Japanese) and how far it has come, shown only
// once the job has taken a moment (a quick run shows nothing), modal to the
// window, which keeps painting while the job steps. Its cancel button asks
// the job to stop; BeginWriting takes the button away for the part of the
// job that cannot be stopped halfway.
class JobProgress {
public:
    JobProgress(QWidget* parent, const QString& title, std::int64_t total);
    ~JobProgress();
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    // Tells how far the job has come and lets the window paint; false once
    // the user cancelled (never after BeginWriting).
    bool Step(std::int64_t done);
    void SetTotal(std::int64_t total);
    // From here on the job writes: no cancel is offered.
    void BeginWriting();
    bool Cancelled() const;
    // The callback for a job in the core: steps this progress.
    ProgressCallback Callback();

    // How long a job runs before its progress shows (tests set 0).
    static void SetShowDelayMs(int ms);
    // Called with the dialog at every step once it shows, as the window's
    // events would reach it there (tests click its buttons; empty: none).
    using StepWatcher = std::function<void(QProgressDialog& dialog, std::int64_t done)>;
    static void SetStepWatcher(StepWatcher watcher);

private:
    std::unique_ptr<QProgressDialog> dialog_;
    std::int64_t total_ = 0;
    bool writing_ = false;
    QElapsedTimer sinceEvents_;
};

} // namespace zl
