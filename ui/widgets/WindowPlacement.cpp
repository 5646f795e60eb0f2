#include "ui/widgets/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace zl {
namespace {

bool Framed(const QWidget& window) {
    return window.frameGeometry() != window.geometry();
}

// Places its window again at each step of its first showing (drawn,
// placed, made active) until the window manager's frame is known, then goes.
class PlaceUntilFramed : public QObject {
public:
    PlaceUntilFramed(QWidget& window, std::function<void()> place)
        : QObject(&window), window_(window), place_(std::move(place)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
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
        window_.removeEventFilter(this);
        if (QWindow* handle = window_.windowHandle())
            handle->removeEventFilter(this);
        deleteLater();
    }

    QWidget& window_;
    std::function<void()> place_;
};

} // namespace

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
    if (Framed(window))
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
