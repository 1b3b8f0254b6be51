/*
 * Lets a later launch hand a message to the instance already running for the same user over a
 * local socket. listen() takes the socket name unless a live instance or another user's socket
 * already holds it. send() connects, checks that the peer belongs to the current user, and writes
 * one message framed by a 4-byte big-endian length. It then waits for a one-byte receipt. accept()
 * applies the same peer check, caps open connections, and closes each connection after a timeout.
 * It reads one framed message, answers with the receipt, and emits messageReceived.
 */
#include "app/InstanceChannel.h"

#include "app/AppLogging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>
#include <QTimer>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace sheaf {

namespace {

constexpr char kReceipt = '\x06';

// A folder only this user can enter.
bool isPrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    // A symlink is refused even when it points at a private folder.
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::geteuid())
        return false;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return !(info.permissions() & others);
}

QByteArray frame(const QByteArray& message)
{
    QByteArray framed(4, Qt::Uninitialized);
    // For example, a 5-byte message is sent as the bytes 00 00 00 05 followed by the message.
    qToBigEndian<quint32>(quint32(message.size()), framed.data());
    return framed + message;
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(maxConnections);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
}

InstanceChannel::~InstanceChannel()
{
    m_server.close();
}

QString InstanceChannel::serverName()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A runtime folder that others can enter, or that belongs to someone else, falls back to the
    // temp folder.
    if (folder.isEmpty() || !isPrivateFolder(folder))
        folder = QDir::tempPath();
    QString name = QStringLiteral("sheaf-%1").arg(::geteuid());
    const QString home = qEnvironmentVariable("SHEAF_HOME");
    if (!home.isEmpty()) {
        const QString canonical = QFileInfo(home).absoluteFilePath();
        // Each distinct SHEAF_HOME gets its own instance name: 16 hex characters of the SHA-256 of
        // its absolute path are appended. For euid 1000 without SHEAF_HOME, the name is
        // sheaf-1000.socket.
        name += QLatin1Char('-')
            + QString::fromLatin1(
                QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    }
    return QDir(folder).filePath(name + QStringLiteral(".socket"));
}

bool InstanceChannel::peerIsCurrentUser(qintptr socketDescriptor)
{
#if defined(__linux__)
    // On Linux, reads the connected peer's credentials with SO_PEERCRED; elsewhere it asks
    // getpeereid for the peer's uid.
    struct ucred credentials { };
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return false;
    return credentials.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(socketDescriptor), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#endif
}

InstanceChannel::SendResult InstanceChannel::send(const QByteArray& message)
{
    if (message.size() > maxMessageBytes)
        return SendResult::failed;
    QLocalSocket socket;
    socket.connectToServer(serverName());
    // noInstance only when nothing accepts the connection in time; every later problem reports
    // failed.
    if (!socket.waitForConnected(timeoutMs))
        return SendResult::noInstance;
    // The listener must be this user's own instance; nothing goes to anyone else.
    if (!peerIsCurrentUser(socket.socketDescriptor())) {
        qCWarning(lcApp).noquote() << "⚠️ The socket" << serverName() << "belongs to another user; nothing sent";
        socket.abort();
        return SendResult::failed;
    }
    socket.write(frame(message));
    if (!socket.waitForBytesWritten(timeoutMs))
        return SendResult::failed;
    // Blocks until at least one byte arrives, with each wait limited to timeoutMs.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return SendResult::failed;
    }
    char receipt = 0;
    socket.getChar(&receipt);
    socket.disconnectFromServer();
    return receipt == kReceipt ? SendResult::delivered : SendResult::failed;
}

bool InstanceChannel::listen()
{
    const QString name = serverName();
    // Listening replaces whatever has the name, so look first: never take the name from a live
    // instance, nor from a socket another user made.
    const QFileInfo existing(name);
    // isSymLink is checked as well because exists() follows links and is false for a dangling one.
    if (existing.exists() || existing.isSymLink()) {
        if (existing.isSymLink() || existing.ownerId() != ::geteuid()) {
            qCWarning(lcApp).noquote() << "⚠️" << name
                                       << "belongs to another user; links from later launches "
                                          "will not reach this window";
            return false;
        }
        QLocalSocket probe;
        probe.connectToServer(name);
        // A socket file that still accepts connections belongs to a running instance, so it is
        // left alone.
        if (probe.waitForConnected(timeoutMs)) {
            probe.abort();
            qCWarning(lcApp).noquote() << "⚠️ Another Sheaf listens on" << name;
            return false;
        }
        // Left behind by an instance that is gone.
        QLocalServer::removeServer(name);
    }
    if (m_server.listen(name))
        return true;
    qCWarning(lcApp).noquote() << "⚠️ Cannot listen on" << name << ":" << m_server.errorString()
                               << "- links from later launches will not reach this window";
    return false;
}

void InstanceChannel::accept()
{
    // Drains every queued connection on each signal.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (!peerIsCurrentUser(socket->socketDescriptor())) {
            qCWarning(lcApp).noquote() << "⚠️ Refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // m_open counts accepted sockets still alive; it goes down when each one is destroyed.
        if (m_open >= maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        // The timer is a child of the socket, so it goes away with it; a peer that takes longer
        // than timeoutMs is aborted.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        timer->start(timeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // peek leaves the header unread, so a message that arrives in pieces is read again
            // from its start on the next readyRead.
            if (socket->bytesAvailable() < 4)
                return;
            char header[4];
            socket->peek(header, 4);
            const quint32 length = qFromBigEndian<quint32>(header);
            // An announced length over maxMessageBytes ends the connection before any body is
            // read.
            if (length > quint32(maxMessageBytes)) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (socket->bytesAvailable() < qint64(4 + length))
                return;
            socket->skip(4);
            const QByteArray message = socket->read(qint64(length));
            socket->write(&kReceipt, 1);
            socket->flush();
            socket->disconnectFromServer();
            // An empty message still gets a receipt but emits nothing.
            if (!message.isEmpty())
                emit messageReceived(message);
        });
    }
}

} // namespace sheaf
