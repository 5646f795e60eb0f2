#include "ui/widgets/JobProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <limits>

namespace zl {
namespace {

int showDelayMs = 400;
JobProgress::StepWatcher stepWatcher;
// A job whose bar stands still still lets the window paint this often.
constexpr int kEventsEveryMs = 30;

// The dialog's bar counts in int: a larger total is scaled down.
int BarValue(std::int64_t value, std::int64_t total) {
    constexpr std::int64_t kLargest = std::numeric_limits<int>::max();
    if (total <= kLargest)
        return static_cast<int>(std::clamp<std::int64_t>(value, 0, kLargest));
    return static_cast<int>(std::clamp<std::int64_t>(value / (total / kLargest + 1), 0, kLargest));
}

} // namespace

void JobProgress::SetShowDelayMs(int ms) {
    showDelayMs = std::max(0, ms);
}

void JobProgress::SetStepWatcher(StepWatcher watcher) {
    stepWatcher = std::move(watcher);
}

JobProgress::JobProgress(QWidget* parent, const QString& title, std::int64_t total)
    : dialog_(std::make_unique<QProgressDialog>(title, QStringLiteral("キャンセル"), 0, 0, parent)),
      total_(std::max<std::int64_t>(total, 1)) {
    dialog_->setObjectName(QStringLiteral("JobProgress"));
    dialog_->setWindowTitle(title);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumDuration(showDelayMs);
    dialog_->setMaximum(BarValue(total_, total_));
    dialog_->setValue(0);
    sinceEvents_.start();
}

JobProgress::~JobProgress() = default;

bool JobProgress::Step(std::int64_t done) {
    const int value = BarValue(std::min(done, total_), total_);
    if (value != dialog_->value()) {
        // Shows the dialog once the job has taken its moment; while shown,
        // lets the window paint.
        dialog_->setValue(value);
        sinceEvents_.start();
    } else if (dialog_->isVisible() && sinceEvents_.elapsed() >= kEventsEveryMs) {
        // Once the job writes, nothing the user does can reach it.
        QCoreApplication::processEvents(writing_ ? QEventLoop::ExcludeUserInputEvents
                                                 : QEventLoop::AllEvents);
        sinceEvents_.start();
    }
    if (stepWatcher && dialog_->isVisible())
        stepWatcher(*dialog_, done);
    return writing_ || !dialog_->wasCanceled();
}

void JobProgress::SetTotal(std::int64_t total) {
    total = std::max<std::int64_t>(total, 1);
    if (total == total_)
        return;
    total_ = total;
    dialog_->setMaximum(BarValue(total_, total_));
}

void JobProgress::BeginWriting() {
    writing_ = true;
    dialog_->setCancelButton(nullptr);
}

bool JobProgress::Cancelled() const {
    return !writing_ && dialog_->wasCanceled();
}

ProgressCallback JobProgress::Callback() {
    return [this](std::int64_t done, std::int64_t total) {
        SetTotal(total);
        return Step(done);
    };
}

} // namespace zl
