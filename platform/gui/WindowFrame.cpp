/*
 * Asks the X server, at each call, where a native window and the frame around it lie on the
 * screen. It walks the window tree up to the root's child and then asks for both geometries. xcb
 * allocates each reply with malloc and leaves it to the caller, so every reply is wrapped in Owned
 * to be freed with free.
 */
#include "platform/gui/WindowFrame.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zl::platform {
namespace {

// The deleter is a function pointer, so each Owned carries std::free with it.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> Own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

} // namespace

// Worked numbers: frame (0,0) 800×600 and inside (5,25) 790×570 give right edges 799 and 794 and
// bottom edges 599 and 594, so the margins are 5, 25, 5, 5.
QMargins WindowOnDisplay::Borders() const {
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                    frame.right() - inside.right(), frame.bottom() - inside.bottom());
}

std::optional<WindowOnDisplay> WindowFrameOnDisplay(WId window) {
    auto* x11 =
        qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without an X11 application or with a zero window, the answer is nullopt.
    if (x11 == nullptr || window == 0)
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto inner = static_cast<xcb_window_t>(window);
    // The frame: the window's last ancestor below the root.
    xcb_window_t frame = inner;
    xcb_window_t root = XCB_NONE;
    // Each query gives the parent, and the loop stops when the parent is the root or none. A
    // window the manager has not framed is thus its own frame. A failed query ends the call with
    // nullopt.
    for (;;) {
        const auto tree =
            Own(xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return std::nullopt;
        root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        frame = tree->parent;
    }
    const auto outside =
        Own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    const auto inside =
        Own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, inner), nullptr));
    // get_geometry places the inner window relative to its parent, so its screen position comes
    // from translating its origin to the root. The frame's own position is already relative to the
    // root, its parent.
    const auto at = Own(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, inner, root, 0, 0), nullptr));
    if (!outside || !inside || !at)
        return std::nullopt;
    return WindowOnDisplay{QRect(outside->x, outside->y, outside->width, outside->height),
                           QRect(at->dst_x, at->dst_y, inside->width, inside->height)};
}

} // namespace zl::platform
