#pragma once

// A window's frame as the X server shows it, asked of the server through
// xcb each time, apart from what the program or Qt have heard of it.
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace zl::test {

// A native window on the screen: the window the window manager put it in
// (the window itself before the manager framed it) and the window inside.
struct WindowOnServer {
    QRect frame;
    QRect inside;

    // The borders the manager drew around the window: none before it did.
    QMargins Borders() const {
        return QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                        frame.right() - inside.right(), frame.bottom() - inside.bottom());
    }
};

template <typename Reply> std::unique_ptr<Reply, decltype(&std::free)> OwnReply(Reply* reply) {
    return std::unique_ptr<Reply, decltype(&std::free)>(reply, &std::free);
}

// Nothing off an X display.
inline std::optional<WindowOnServer> WindowOnServerNow(const QWidget& window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto inner = static_cast<xcb_window_t>(window.winId());
    // The frame: the window's last ancestor below the root.
    xcb_window_t frame = inner;
    xcb_window_t root = XCB_NONE;
    for (;;) {
        const auto tree =
            OwnReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return std::nullopt;
        root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        frame = tree->parent;
    }
    const auto outside =
        OwnReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    const auto inside =
        OwnReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, inner), nullptr));
    const auto at = OwnReply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, inner, root, 0, 0), nullptr));
    if (!outside || !inside || !at)
        return std::nullopt;
    return WindowOnServer{QRect(outside->x, outside->y, outside->width, outside->height),
                          QRect(at->dst_x, at->dst_y, inside->width, inside->height)};
}

} // namespace zl::test
