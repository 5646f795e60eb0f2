#include "ui/widgets/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace zl {
namespace {

// Centres its window at the first drawing of its native window, then goes.
class CenterAtFirstExpose : public QObject {
public:
    CenterAtFirstExpose(QWidget& window, QWindow& handle) : QObject(&handle), window_(&window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            if (window_ != nullptr)
                CenterOnScreen(*window_);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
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
    window.move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

void CenterOnScreenWhenShown(QWidget& window) {
    CenterOnScreen(window);
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || handle->isExposed())
        return;
    handle->installEventFilter(new CenterAtFirstExpose(window, *handle));
}

} // namespace zl
