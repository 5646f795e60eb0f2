#include "ui/widgets/WindowPlacement.h"

#include "platform/gui/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace zl {
namespace {

bool Framed(const QWidget& window) {
    return !FrameMargins(window).isNull() || window.frameGeometry() != window.geometry();
}

// Places its window again at each step of its first showing (drawn, placed,
// made active) until the window manager's frame is known, then goes.
class PlaceUntilFramed : public QObject {
public:
    PlaceUntilFramed(QWidget& window, std::function<void()> place)
        : QObject(&window), window_(window), place_(std::move(place)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Filtered on the widget and on its native window, an event can
        // come twice, also once the frame is known.
        if (done_)
            return false;
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            place_();
            if (Framed(window_))
                Done();
            break;
        case QEvent::Hide:
            Done();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Done() {
        done_ = true;
        window_.removeEventFilter(this);
        if (QWindow* handle = window_.windowHandle())
            handle->removeEventFilter(this);
        deleteLater();
    }

    QWidget& window_;
    std::function<void()> place_;
    bool done_ = false;
};

// Whether the platform's windows get a window manager's frame at all: the
// offscreen and minimal platforms show no window on a screen.
bool WindowsGetFrames() {
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

} // namespace

QMargins FrameMargins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr || !window.isVisible())
        return {};
    if (const auto shown = platform::WindowFrameOnDisplay(window.winId()))
        return shown->Borders();
    return handle->frameMargins();
}

QRect FrameGeometry(const QWidget& window) {
    return window.geometry().marginsAdded(FrameMargins(window));
}

void PlaceFrame(QWidget& window, const QRect& frame) {
    const QMargins borders = FrameMargins(window);
    if (!borders.isNull()) {
        const QRect inside = frame.marginsRemoved(borders);
        if (window.geometry() != inside)
            window.setGeometry(inside);
        return;
    }
    if (window.size() != frame.size())
        window.resize(frame.size());
    // Before the frame is known, move() places the corner of the frame to come.
    if (window.pos() != frame.topLeft())
        window.move(frame.topLeft());
}

void CenterOnScreen(QWidget& window) {
    QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // A window's move() places the corner of its frame.
    const QSize frame = window.frameGeometry().size();
    const QPoint corner = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    if (window.pos() != corner)
        window.move(corner);
}

void PlaceWhenShown(QWidget& window, std::function<void()> place) {
    place();
    if (Framed(window) || !WindowsGetFrames())
        return;
    auto* placing = new PlaceUntilFramed(window, std::move(place));
    window.installEventFilter(placing);
    // The native window's drawing is told to it alone.
    if (QWindow* handle = window.windowHandle())
        handle->installEventFilter(placing);
}

void CenterOnScreenWhenShown(QWidget& window) {
    PlaceWhenShown(window, [&window] { CenterOnScreen(window); });
}

} // namespace zl
