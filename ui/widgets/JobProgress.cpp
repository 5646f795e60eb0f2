#include "ui/widgets/JobProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <future>
#include <utility>
#include <vector>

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

// A progress dialog that refuses to close once its job has begun to write,
// and steps aside while its job asks something (a question, a notice, a file
// dialog): a modal window that opens while it lives (other than one of those
// it runs in) hides it, and its own show timer cannot show it then; once the
// last such window has closed it comes back at the job's next step, when its
// moment had come. What asks is thus never blocked by it, nor covered.
class JobProgress::Window : public QProgressDialog {
public:
    explicit Window(QWidget* parent);
    ~Window() override;

    bool refuseClose = false;
    QElapsedTimer clock;

    // Back on the screen, when it stepped aside and nothing asks any more.
    bool ComeBack();
    void setVisible(bool visible) override;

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

private:
    friend class AskingWatch;
    bool HeldBack();
    void StepAsideFor(QWidget* asking);
    void Forget(const QObject* asking);

    // The windows asking over the job now.
    std::vector<QPointer<QWidget>> asking_;
    // It was on the screen, or its moment came, while something asked.
    bool wantsShown_ = false;
};

namespace {

// The progress windows alive now, oldest first.
std::vector<JobProgress::Window*>& LiveWindows() {
    static std::vector<JobProgress::Window*> windows;
    return windows;
}

bool IsProgressWindow(const QObject* object) {
    const auto& live = LiveWindows();
    return std::find(live.begin(), live.end(), object) != live.end();
}

// Whether `outer` is `inner` or a window it opens over (its parent,
// grandparent, ...).
bool RunsWithin(const QWidget* inner, const QWidget* outer) {
    for (const QWidget* w = inner; w != nullptr; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

} // namespace

// Sees every modal window open and close while a progress window lives.
class AskingWatch : public QObject {
public:
    static void Need(bool need) {
        static AskingWatch* watch = nullptr;
        if (need && watch == nullptr) {
            watch = new AskingWatch(qApp); // owned by the application
            qApp->installEventFilter(watch);
        } else if (!need && watch != nullptr) {
            delete watch;
            watch = nullptr;
        }
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr || !widget->isWindow() || IsProgressWindow(widget))
            return false;
        // A copy: a window may go meanwhile.
        const std::vector<JobProgress::Window*> live = LiveWindows();
        for (JobProgress::Window* window : live) {
            if (type == QEvent::Hide)
                window->Forget(widget);
            else if (widget->isModal() && !RunsWithin(window, widget))
                window->StepAsideFor(widget);
        }
        return false;
    }

private:
    using QObject::QObject;
};

JobProgress::Window::Window(QWidget* parent) : QProgressDialog(parent) {
    clock.start();
    LiveWindows().push_back(this);
    AskingWatch::Need(true);
}

JobProgress::Window::~Window() {
    std::erase(LiveWindows(), this);
    AskingWatch::Need(!LiveWindows().empty());
}

bool JobProgress::Window::HeldBack() {
    std::erase_if(asking_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    return !asking_.empty();
}

void JobProgress::Window::StepAsideFor(QWidget* asking) {
    if (std::find(asking_.begin(), asking_.end(), asking) == asking_.end())
        asking_.emplace_back(asking);
    if (!isVisible())
        return;
    QProgressDialog::setVisible(false);
    wantsShown_ = true;
}

void JobProgress::Window::Forget(const QObject* asking) {
    std::erase_if(asking_, [asking](const QPointer<QWidget>& w) { return w == asking; });
}

bool JobProgress::Window::ComeBack() {
    if (!wantsShown_ || isVisible() || HeldBack() || wasCanceled())
        return false;
    show();
    return isVisible();
}

void JobProgress::Window::setVisible(bool visible) {
    // Its show timer, or a step, while something asks: it shows once that has closed.
    if (visible && HeldBack()) {
        wantsShown_ = true;
        return;
    }
    wantsShown_ = false;
    QProgressDialog::setVisible(visible);
}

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
            shown_ = true;
            justShown = window_->isVisible();
        } else if (window_->ComeBack()) {
            justShown = true; // the job goes on after what it asked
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
    // Once the job writes, nothing the user does can reach it; nor before
    // its window shows (or while it is off the screen): a click or a key
    // meant for the window under it waits until the job has ended, instead
    // of starting another command inside this one.
    const bool userCanReachJob = !writing_ && window_->isVisible();
    const QEventLoop::ProcessEventsFlags events =
        userCanReachJob ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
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
