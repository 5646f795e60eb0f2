#pragma once

#include "lib/JobReport.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace zl {

// The progress window of a long job: a caption of what it is doing, how far
// it is, and a cancel offered only while nothing has been written. Shown once
// the job has run for half a second; the window behind it keeps painting
// while the job calls Step.
class JobProgress {
public:
    JobProgress(QWidget* parent, const QString& title, std::int64_t total);
    ~JobProgress();
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    // What the job is doing now ("書き出しています…").
    void SetCaption(const QString& caption);
    // A new total (a job of several stages); the steps start again from 0.
    void SetTotal(std::int64_t total);
    // The steps done so far; returns false once the user has cancelled.
    bool Step(std::int64_t done);
    // Writing has begun: the cancel goes, and a close is refused from here on.
    void BeginWriting();
    bool Cancelled() const;
    // The same window for a job in the core.
    JobReport Report();
    // Runs work that changes nothing on a thread of its own, the window
    // painting meanwhile; false when the user cancelled (the work has then
    // ended and its outcome is to be dropped). The work must not touch what
    // the window paints.
    bool RunAside(const std::function<void()>& work);

    // The dialog, for tests.
    QProgressDialog* Dialog() const;

private:
    class Window;
    std::unique_ptr<Window> window_;
    std::int64_t total_ = 0;
    bool writing_ = false;
    std::int64_t nextRepaintMs_ = 0;
    std::int64_t lastDone_ = 0;
};

} // namespace zl
