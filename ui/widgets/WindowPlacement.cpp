#include "ui/widgets/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace zl {
namespace {

bool Framed(const QWidget& window) {
    return window.frameGeometry() != window.geometry();
}

// Centres its window again at each step of its first showing (drawn,
// placed, made active) until the window manager's frame is known, then goes.
class CenterUntilFramed : public QObject {
public:
    explicit CenterUntilFramed(QWidget& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            CenterOnScreen(window_);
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

void CenterOnScreenWhenShown(QWidget& window) {
    CenterOnScreen(window);
    if (Framed(window))
        return;
    auto* centring = new CenterUntilFramed(window);
    window.installEventFilter(centring);
    // The native window's drawing is told to it alone.
    if (QWindow* handle = window.windowHandle())
        handle->installEventFilter(centring);
}

} // namespace zl
