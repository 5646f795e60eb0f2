/*
 * Probes which display back ends can be reached before a GUI is started: an X display by
 * connecting through xcb, a Wayland compositor by connecting to its socket, and a Qt platform
 * plugin by reading the metadata of the plugin files. Each probe opens its connection only to test
 * it, and the X connection comes back owned by a pointer that disconnects it.
 */
#include "platform/gui/DisplayProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace zl::platform {
namespace {

bool NotEmpty(const char* value) {
    return value != nullptr && *value != '\0';
}

// An absolute name is used as it is, and a relative one is joined to XDG_RUNTIME_DIR. Example:
// with WAYLAND_DISPLAY unset and XDG_RUNTIME_DIR set to /tmp/rt, this gives /tmp/rt/wayland-0.
// Without a runtime folder it returns an empty string, which UnixSocketAnswers refuses.
std::string WaylandSocketPath() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const std::string display = NotEmpty(name) ? name : "wayland-0";
    if (display.front() == '/')
        return display;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return NotEmpty(runtime) ? std::string(runtime) + "/" + display : std::string();
}

// The path must fit in sun_path with room for its ending zero, which the zeroed address supplies;
// a successful connect is the whole test.
bool UnixSocketAnswers(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socket);
    return connected;
}

// Reads the metadata without loading the library, and compares the Keys entries with the name
// regardless of case.
bool PluginTakes(const QString& file, const QString& name) {
    const QJsonObject meta = QPluginLoader(file).metaData();
    const QJsonArray keys =
        meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
    for (const auto& key : keys)
        if (key.toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void XConnectionCloser::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

XConnection ConnectToXDisplay(const std::string& display) {
    if (display.empty())
        return nullptr;
    // xcb_connect returns a connection object even when it fails, so the error state is checked,
    // and reset disconnects it through the closer.
    XConnection connection(xcb_connect(display.c_str(), nullptr));
    if (connection != nullptr && xcb_connection_has_error(connection.get()) != 0)
        connection.reset();
    return connection;
}

bool WaylandCompositorAnswers() {
    // A set WAYLAND_SOCKET hands over a socket that is already connected, so it counts as
    // answering without a test.
    if (NotEmpty(std::getenv("WAYLAND_SOCKET")))
        return true;
    return UnixSocketAnswers(WaylandSocketPath());
}

bool QtPlatformPluginInstalled(const std::string& name, const std::string& pluginFolder) {
    QStringList folders;
    // The given folder is searched first, then the platforms subfolder of each Qt library path.
    if (!pluginFolder.empty())
        folders.append(QString::fromLocal8Bit(pluginFolder));
    for (const QString& path : QCoreApplication::libraryPaths())
        folders.append(path + QStringLiteral("/platforms"));
    const QString key = QString::fromLocal8Bit(name);
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files))
            if (PluginTakes(dir.filePath(file), key))
                return true;
    }
    return false;
}

} // namespace zl::platform
