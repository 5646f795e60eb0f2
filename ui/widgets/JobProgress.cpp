#include "ui/widgets/JobProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProgressDialog>

#include <algorithm>
#include <chrono>
#include <future>
#include <utility>

namespace zl {

namespace {

int showDelayMs = 400;
// The work of the RunAside under way (none: null); never owned here.
std::future<void>* workAside = nullptr;
JobProgress::StepWatcher stepWatcher;
constexpr std::int64_t kRepaintEveryMs = 30;
constexpr int kScale = 10000; // the bar's steps, whatever the job's total

} // namespace

void JobProgress::SetShowDelayMs(int ms) {
    showDelayMs = std::max(0, ms);
}

void JobProgress::SetStepWatcher(StepWatcher watcher) {
    stepWatcher = std::move(watcher);
}

// A progress dialog that refuses to close once its job has begun to write.
class JobProgress::Window : public QProgressDialog {
public:
    explicit Window(QWidget* parent) : QProgressDialog(parent) { clock.start(); }

    bool refuseClose = false;
    QElapsedTimer clock;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (refuseClose)
            event->ignore();
        else
            QProgressDialog::closeEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            if (!refuseClose)
                cancel();
            event->accept();
            return;
        }
        QProgressDialog::keyPressEvent(event);
    }
};

JobProgress::JobProgress(QWidget* parent, const QString& title, std::int64_t total)
    : window_(std::make_unique<Window>(parent)), showAfterMs_(showDelayMs),
      total_(std::max<std::int64_t>(total, 1)) {
    window_->setObjectName(QStringLiteral("JobProgress"));
    window_->setWindowTitle(title);
    window_->setLabelText(title);
    window_->setCancelButtonText(QStringLiteral("キャンセル"));
    window_->setWindowModality(Qt::WindowModal);
    window_->setAutoClose(false);
    window_->setAutoReset(false);
    window_->setMinimumWidth(360);
    window_->setRange(0, kScale);
    window_->setMinimumDuration(showAfterMs_);
    window_->setValue(0);
}

JobProgress::~JobProgress() = default;

void JobProgress::SetCaption(const QString& caption) {
    window_->setLabelText(caption);
}

void JobProgress::SetTotal(std::int64_t total) {
    // A stage that tells no steps shows the bar busy rather than standing still.
    if (const bool busy = total <= 0; busy != busy_) {
        busy_ = busy;
        window_->setRange(0, busy ? 0 : kScale);
    }
    total = std::max<std::int64_t>(total, 1);
    if (total == total_)
        return;
    total_ = total;
    nextRepaintMs_ = 0;
}

bool JobProgress::Step(std::int64_t done) {
    lastDone_ = done;
    const std::int64_t now = window_->clock.elapsed();
    // A stage's last step always shows: the bar is not left short of its end.
    const bool repaint = now >= nextRepaintMs_ || done >= total_;
    bool justShown = false;
    if (repaint) {
        nextRepaintMs_ = now + kRepaintEveryMs;
        const std::int64_t clamped = std::clamp<std::int64_t>(done, 0, total_);
        // setValue shows the window once the time has come and lets it paint.
        window_->setValue(static_cast<int>(clamped * kScale / total_));
        // The dialog's own timer may wait behind other events: a job that
        // has run for its moment shows its window at this step at the latest.
        if (!shown_ && now >= showAfterMs_ && !window_->wasCanceled()) {
            window_->show();
            shown_ = justShown = true;
        }
    }
    // The watcher sees a window just shown before any other event does.
    if (stepWatcher && window_->isVisible())
        stepWatcher(*window_, done);
    if (repaint)
        LetWindowPaint(justShown);
    return writing_ || !window_->wasCanceled();
}

void JobProgress::LetWindowPaint(bool justShown) {
    // Once the job writes, nothing the user does can reach it.
    const QEventLoop::ProcessEventsFlags events =
        writing_ ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
    // The job may run a while before its next step: a window just shown is
    // put on the screen and painted now, not left blank until then.
    if (justShown)
        QGuiApplication::sync();
    QCoreApplication::processEvents(events);
    if (justShown)
        window_->repaint();
}

void JobProgress::BeginWriting() {
    writing_ = true;
    window_->refuseClose = true;
    window_->setCancelButton(nullptr);
}

bool JobProgress::Cancelled() const {
    return !writing_ && window_->wasCanceled();
}

JobReport JobProgress::Report() {
    JobReport report;
    report.stage = [this](std::u16string_view caption, std::int64_t total) {
        SetCaption(QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
        SetTotal(total);
        Step(0);
    };
    report.step = [this](std::int64_t done) { return Step(done); };
    report.beginWriting = [this] { BeginWriting(); };
    return report;
}

ProgressCallback JobProgress::Callback() {
    return [this](std::int64_t done, std::int64_t total) {
        SetTotal(total);
        return Step(done);
    };
}

bool JobProgress::RunAside(const std::function<void()>& work) {
    // The work tells no steps: a busy bar rather than one standing still.
    window_->setRange(0, 0);
    std::future<void> done = std::async(std::launch::async, work);
    std::future<void>* const outer = std::exchange(workAside, &done);
    while (done.wait_for(std::chrono::milliseconds(kRepaintEveryMs)) != std::future_status::ready)
        Step(lastDone_);
    workAside = outer;
    done.get();
    const bool goOn = Step(lastDone_);
    window_->setRange(0, busy_ ? 0 : kScale);
    return goOn;
}

void JobProgress::FinishWorkAside() {
    if (workAside != nullptr && workAside->valid())
        workAside->wait();
}

QProgressDialog* JobProgress::Dialog() const {
    return window_.get();
}

} // namespace zl
