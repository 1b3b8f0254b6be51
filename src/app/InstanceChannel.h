#pragma once

// One Sheaf per user and library. The first instance listens on a local socket that only its
// user may reach (a private runtime folder, the socket restricted to the user, and every peer's
// user id checked with SO_PEERCRED); a later launch hands its request over and exits. What
// arrives is only ever routed as a link or a notification; nothing in it is opened or imported.

#include <QByteArray>
#include <QLocalServer>
#include <QObject>

namespace sheaf {

class InstanceChannel : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxMessageBytes = 128 * 1024;
    static constexpr int timeoutMs = 3000;
    static constexpr int maxConnections = 8;

    enum class SendResult { delivered, noInstance, failed };

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket's path: in $XDG_RUNTIME_DIR when it is a private folder of this user, else in
    // the temporary folder; named after the user id and, when SHEAF_HOME is set, the library.
    static QString serverName();

    // Hands message to the running instance of this user and waits for its receipt.
    static SendResult send(const QByteArray& message);

    // Starts listening; a socket left behind by an instance that is gone is replaced.
    bool listen();

    // Whether the process at the other end of the connected local socket fd runs as this user.
    static bool peerIsCurrentUser(qintptr socketDescriptor);

signals:
    void messageReceived(const QByteArray& message);

private:
    void accept();

    QLocalServer m_server;
    int m_open = 0;
};

} // namespace sheaf
