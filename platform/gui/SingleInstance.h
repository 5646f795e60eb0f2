#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace zl::platform {

// The hand-off between two instances of the program of one user: the
// running instance listens on a local socket that only this user can open;
// a second one started with a statement file sends the path and ends.
//
// A message: the word 0xFFFFFFFF, the byte count of the text (even, at most
// kMaxHandOffBytes), the path as UTF-16LE without a terminating NUL, all
// little-endian. The answer is one byte: 1 taken, 0 refused.

inline constexpr quint32 kHandOffMarker = 0xFFFFFFFFu;
inline constexpr quint32 kMaxHandOffBytes = 8192;

// The socket's name: in the user's runtime folder, else in the temporary
// folder with the user's id in its name.
QString InstanceServerName();
// Tests use a socket of their own.
void SetInstanceServerNameForTesting(const QString& name);

// The message bytes for a path; empty when the path cannot be sent (empty or too long).
QByteArray EncodeHandOff(const QString& path);
// The path of a whole message; false for a malformed or oversized one.
enum class HandOffParse { Incomplete, Complete, Malformed };
HandOffParse DecodeHandOff(const QByteArray& bytes, QString& path);

// True when an instance answers on the socket.
bool InstanceRunning(int timeoutMs = 1000);

enum class HandOffResult { Taken, Refused, NoInstance, Failed };
// Sends the path to the running instance and waits for its answer.
HandOffResult HandOverPath(const QString& path, int timeoutMs = 5000);

// The listening side in the running instance. The handler decides whether a
// received path is taken; it answers at once (the sender waits five
// seconds) and leaves the work for later.
class InstanceServer : public QObject {
public:
    using Handler = std::function<bool(const QString& path)>;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens, clearing a socket left by an instance that ended without
    // closing it; false when another instance listens or the socket cannot be made.
    bool Listen();
    bool IsListening() const;

private:
    void Accept();
    void Serve(QLocalSocket* socket);

    Handler handler_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace zl::platform
