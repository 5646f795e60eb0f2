/*
 * Lets a second start of the program pass a statement path to the instance already running, over a
 * local socket named by InstanceServerName. EncodeHandOff and DecodeHandOff frame the path as a
 * marker word, a byte count and UTF-16LE text. HandOverPath sends one such message and blocks for
 * a one-byte answer. In the running instance, InstanceServer's Accept hands each pending
 * connection to Serve, which checks the peer's user, gathers bytes until DecodeHandOff decides,
 * asks the handler and writes the answer. The name override is read by every call that connects or
 * listens, so tests must set it before any of them.
 */
#include "platform/gui/SingleInstance.h"

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace zl::platform {
namespace {

// The marker word and the byte count, four bytes each, come before the text.
constexpr int kHeaderBytes = 8;
// A connected peer has this long to send a whole message before Serve aborts the connection; the
// timer stops once an answer is decided.
constexpr int kClientTimeoutMs = 5000;

// A function-local static, so it exists at its first use from any caller; empty means the real
// name is used.
QString& NameOverride() {
    static QString name;
    return name;
}

// True when the peer of the connected socket runs as this user.
bool PeerIsThisUser(const QLocalSocket& socket) {
    // Asks the kernel for the credentials of the process at the other end of the Unix socket. A
    // socket without a descriptor, or a failed query, counts as another user, so the connection is
    // dropped.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

// Callers first check that four bytes exist at `at`.
quint32 ReadWord(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void AppendWord(QByteArray& bytes, quint32 word) {
    char le[4];
    qToLittleEndian<quint32>(word, le);
    bytes.append(le, 4);
}

} // namespace

QString InstanceServerName() {
    if (!NameOverride().isEmpty())
        return NameOverride();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A runtime folder that is named but does not exist is passed over for the temporary folder;
    // the user id in that name keeps users who share it apart.
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/zemlark-instance");
    return QDir::tempPath() + QStringLiteral("/zemlark-instance-%1").arg(getuid());
}

void SetInstanceServerNameForTesting(const QString& name) {
    NameOverride() = name;
}

QByteArray EncodeHandOff(const QString& path) {
    // Two bytes per UTF-16 unit: a path of 4096 units makes 8192 bytes, the most allowed, and one
    // of 4097 units is refused.
    const auto textBytes = static_cast<quint32>(path.size()) * 2;
    if (path.isEmpty() || textBytes > kMaxHandOffBytes)
        return {};
    QByteArray bytes;
    AppendWord(bytes, kHandOffMarker);
    AppendWord(bytes, textBytes);
    for (const QChar c : path) {
        const char16_t unit = c.unicode();
        // Low byte first, like the little-endian words of the header.
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

HandOffParse DecodeHandOff(const QByteArray& bytes, QString& path) {
    // The marker is judged as soon as four bytes are in, so a wrong start is refused without
    // waiting; with three bytes the result is still Incomplete.
    if (bytes.size() >= 4 && ReadWord(bytes, 0) != kHandOffMarker)
        return HandOffParse::Malformed;
    if (bytes.size() < kHeaderBytes)
        return HandOffParse::Incomplete;
    const quint32 textBytes = ReadWord(bytes, 4);
    // A zero, odd or oversized count can never frame a path that EncodeHandOff makes, so it is
    // refused before any text arrives.
    if (textBytes == 0 || textBytes % 2 != 0 || textBytes > kMaxHandOffBytes)
        return HandOffParse::Malformed;
    // With a count of 10 the message is 18 bytes: 17 bytes are Incomplete, and 19 are Malformed
    // because trailing bytes follow the one message.
    const qsizetype whole = kHeaderBytes + static_cast<qsizetype>(textBytes);
    if (bytes.size() < whole)
        return HandOffParse::Incomplete;
    if (bytes.size() > whole)
        return HandOffParse::Malformed;
    // Cleared so that a reused string holds only this message's text.
    path.clear();
    for (qsizetype at = kHeaderBytes; at < whole; at += 2) {
        const auto lo = static_cast<unsigned char>(bytes[at]);
        const auto hi = static_cast<unsigned char>(bytes[at + 1]);
        path.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return HandOffParse::Complete;
}

bool InstanceRunning(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName());
    // A connection that opens in time counts as a running instance; nothing is written over it.
    return socket.waitForConnected(timeoutMs);
}

HandOffResult HandOverPath(const QString& path, int timeoutMs) {
    const QByteArray message = EncodeHandOff(path);
    // An unsendable path fails before any connection is tried, so NoInstance means only that
    // connecting failed.
    if (message.isEmpty())
        return HandOffResult::Failed;
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName());
    if (!socket.waitForConnected(timeoutMs))
        return HandOffResult::NoInstance;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOffResult::Failed;
    // The answer may already have arrived during the write wait, and waitForReadyRead would then
    // wait for data that never comes.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
        return HandOffResult::Failed;
    const QByteArray answer = socket.read(1);
    socket.disconnectFromServer();
    if (answer.size() != 1)
        return HandOffResult::Failed;
    // Any byte other than 1 counts as refused.
    return answer[0] == 1 ? HandOffResult::Taken : HandOffResult::Refused;
}

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(std::make_unique<QLocalServer>()) {
    // The socket file is limited to this user; PeerIsThisUser checks again for each connection.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceServer::Accept);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::Listen() {
    const QString name = InstanceServerName();
    if (server_->listen(name))
        return true;
    // Listening fails while the name is taken. A short probe tells a live instance from a socket
    // file left behind, and only the left-behind file is removed before the second try.
    if (InstanceRunning(500))
        return false;
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

bool InstanceServer::IsListening() const {
    return server_->isListening();
}

void InstanceServer::Accept() {
    // One signal may stand for several pending connections, so all of them are drained.
    while (QLocalSocket* socket = server_->nextPendingConnection())
        Serve(socket);
}

// Reads one message within the time limit, answers it once and drops the connection.
void InstanceServer::Serve(QLocalSocket* socket) {
    // The socket deletes itself once it disconnects; the server keeps no pointer to it.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    struct Exchange {
        QByteArray received;
        bool answered = false;
    };
    // Shared so that the buffer and the answered flag outlive each run of the readyRead lambda,
    // which holds a copy.
    auto exchange = std::make_shared<Exchange>();
    // A child of the socket, so it is destroyed with the socket. Its abort leads to the disconnect
    // that deletes both.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
    const QPointer<QLocalSocket> alive(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, alive, timer, exchange] {
        // Once an answer is decided, further data is read and discarded.
        if (exchange->answered) {
            socket->readAll();
            return;
        }
        exchange->received.append(socket->readAll());
        QString path;
        const HandOffParse parse = DecodeHandOff(exchange->received, path);
        if (parse == HandOffParse::Incomplete)
            return;
        exchange->answered = true;
        timer->stop();
        // A malformed message, or a server without a handler, is answered 0 without calling the
        // handler.
        const bool taken = parse == HandOffParse::Complete && handler_ && handler_(path);
        // The handler may have run an event loop in which the peer went.
        if (alive.isNull() || socket->state() != QLocalSocket::ConnectedState)
            return;
        // The byte is flushed before disconnecting, so that it leaves before the connection
        // closes.
        socket->write(QByteArray(1, taken ? char(1) : char(0)));
        socket->flush();
        socket->disconnectFromServer();
    });
    // Started only after the handlers are connected, so a timeout always finds them in place.
    timer->start(kClientTimeoutMs);
}

} // namespace zl::platform
