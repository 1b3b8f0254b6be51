// The single-instance socket: hand-over between two launches, and everything it must refuse.
// The tests that need another user run as root (they switch a child process to "nobody").

#include "app/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <future>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sheaf;

namespace {

constexpr uid_t kNobody = 65534;

// Prefixes the message with its length as four big-endian bytes. For example, "{}" becomes 00 00
// 00 02 followed by the two bytes, six bytes in all.
QByteArray framed(const QByteArray& message)
{
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(message.size()), header.data());
    return header + message;
}

// The path is copied in the filesystem encoding and cut to one byte less than sun_path. Because
// the struct starts zeroed, the last byte always stays a terminator, and a longer path is
// shortened rather than overrunning.
sockaddr_un address(const QString& path)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(addr.sun_path, bytes.constData(), std::min<size_t>(bytes.size(), sizeof(addr.sun_path) - 1));
    return addr;
}

// In a child process running as "nobody": connects to path and sends a framed message. Returns
// the child's exit status: 0 sent (and the connection was closed without a receipt), 1 could
// not connect, 2 got a receipt.
int sendAsNobody(const QString& path, const QByteArray& message)
{
    // The address and frame are built in the parent before forking. The child then only makes
    // system calls and leaves through _exit, so it never runs the test framework's cleanup or
    // static destructors.
    const sockaddr_un addr = address(path);
    const QByteArray data = framed(message);
    const pid_t pid = fork();
    if (pid == 0) {
        // The group is dropped before the user, because once the user id is no longer root the
        // process can no longer change its group. Exit status 3 means the switch failed, as when
        // the test is not root.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // A failed socket() yields -1, which connect() also rejects, so both cases report 1.
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
            _exit(1);
        (void)!write(fd, data.constData(), size_t(data.size()));
        char receipt = 0;
        // Waits at most three seconds for one byte. Only '\x06' counts as a receipt; a timeout, a
        // closed connection or any other byte all end in status 0.
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, 3000) > 0 && read(fd, &receipt, 1) == 1 && receipt == '\x06')
            _exit(2);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status and is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

class InstanceChannelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Both folders live for the whole test case; the runtime folder holds the socket, and the home
    // folder is the library that the socket name depends on.
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_runtime.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
        // The runtime folder is made owner-only before it is announced, since a runtime folder
        // others may enter is not used for the socket (see nameIsPerUserAndLibrary).
        QVERIFY(QFile::setPermissions(
            m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void nameIsPerUserAndLibrary()
    {
        const QString name = InstanceChannel::serverName();
        // The name is the runtime folder, "/sheaf-", the effective user id and a dash, followed by
        // a part that changes with SHEAF_HOME, as the next check shows.
        QVERIFY(name.startsWith(m_runtime.path() + QStringLiteral("/sheaf-") + QString::number(geteuid()) + u'-'));
        qputenv("SHEAF_HOME", QByteArray("/elsewhere"));
        QVERIFY(InstanceChannel::serverName() != name);
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
        // A runtime folder others may enter is not used.
        QTemporaryDir open;
        // In Qt's permission flags 0x7777 sets every bit, so owner, group and others may all read,
        // write and enter the folder.
        QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777));
        qputenv("XDG_RUNTIME_DIR", open.path().toUtf8());
        QVERIFY(!InstanceChannel::serverName().startsWith(open.path()));
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void handsOverToTheRunningInstance()
    {
        // Before anyone listens, send reports that there is no instance rather than a failure.
        QCOMPARE(InstanceChannel::send("{}"), InstanceChannel::SendResult::noInstance);

        InstanceChannel channel;
        QVERIFY(channel.listen());
        // Only this user may reach the socket.
        const QFileInfo socketFile(InstanceChannel::serverName());
        QVERIFY(socketFile.exists());
        // The socket file must grant neither read nor write to group or others.
        QCOMPARE(int(socketFile.permissions()
                     & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup
                         | QFileDevice::WriteGroup)),
            0);

        QSignalSpy received(&channel, &InstanceChannel::messageReceived);
        // send blocks until it gets an answer, so it runs on another thread while QTRY_COMPARE
        // spins this thread's event loop, where the channel accepts and reads.
        auto sent = std::async(std::launch::async, [] { return InstanceChannel::send("{\"links\":[]}"); });
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toByteArray(), QByteArray("{\"links\":[]}"));
        QCOMPARE(sent.get(), InstanceChannel::SendResult::delivered);

        // A second Sheaf cannot take the name over while this one runs.
        InstanceChannel second;
        // ignoreMessage has to be registered before the warning is printed. After the refused
        // listen, the first channel keeps serving, so the next send is still delivered.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Another Sheaf listens")));
        QVERIFY(!second.listen());
        auto again = std::async(std::launch::async, [] { return InstanceChannel::send("{}"); });
        // The future is polled inside QTRY rather than waited on with get(), so the event loop
        // keeps running for the listener on this thread.
        QTRY_VERIFY(again.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QCOMPARE(again.get(), InstanceChannel::SendResult::delivered);
    }

    void refusesOversizedMessages()
    {
        InstanceChannel channel;
        QVERIFY(channel.listen());
        QSignalSpy received(&channel, &InstanceChannel::messageReceived);
        // A body one byte over the limit is reported as failed, and no message is emitted.
        QCOMPARE(InstanceChannel::send(QByteArray(InstanceChannel::maxMessageBytes + 1, 'x')),
            InstanceChannel::SendResult::failed);
        // A forged header announcing too much is cut off without a receipt.
        auto raw = std::async(std::launch::async, [] {
            QLocalSocket socket;
            socket.connectToServer(InstanceChannel::serverName());
            if (!socket.waitForConnected(2000))
                return QByteArray("no connection");
            QByteArray header(4, Qt::Uninitialized);
            // The header claims one byte more than the limit, while only 100 bytes follow. The
            // server has to reject the frame from the header alone instead of waiting for a body
            // that never comes.
            qToBigEndian<quint32>(quint32(InstanceChannel::maxMessageBytes + 1), header.data());
            socket.write(header + QByteArray(100, 'x'));
            socket.waitForBytesWritten(2000);
            socket.waitForReadyRead(2000);
            return socket.readAll();
        });
        QTRY_VERIFY(raw.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        // An empty read means the connection closed, or two seconds passed, without a receipt
        // byte.
        QCOMPARE(raw.get(), QByteArray());
        QCOMPARE(received.count(), 0);
    }

    void replacesASocketLeftBehind()
    {
        const QString path = InstanceChannel::serverName();
        QFile::remove(path);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = address(path);
        // bind creates the socket file. Closing the descriptor without unlinking leaves a file
        // that nobody listens on, and listen has to take that name over.
        QCOMPARE(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        close(fd); // gone without cleaning up
        QVERIFY(QFileInfo::exists(path));
        InstanceChannel channel;
        QVERIFY(channel.listen());
    }

    void refusesAnotherUser()
    {
        if (geteuid() != 0)
            QSKIP("needs root to run a client as another user");
        InstanceChannel channel;
        QVERIFY(channel.listen());
        QSignalSpy received(&channel, &InstanceChannel::messageReceived);
        const QString path = InstanceChannel::serverName();

        // Normally another user cannot even reach the socket.
        QFile::setPermissions(m_runtime.path(), QFileDevice::Permissions(0x7755));
        QCOMPARE(sendAsNobody(path, "{\"links\":[\"sheaf://host/import-file\"]}"), 1);

        // Where the socket is reachable after all, the peer's user id is checked.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x7777)));
        auto child = std::async(
            std::launch::async, [path] { return sendAsNobody(path, "{\"links\":[\"sheaf://host/import-file\"]}"); });
        QTRY_VERIFY(child.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QCOMPARE(child.get(), 0);
        // Gives any late, queued delivery time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(received.count(), 0);
        QFile::setPermissions(m_runtime.path(), QFileDevice::Permissions(0x7700));
    }

    void sendsNothingToAnotherUsersSocket()
    {
        if (geteuid() != 0)
            QSKIP("needs root to run a listener as another user");
        // Another user's program squats the name in a shared folder.
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
        // With XDG_RUNTIME_DIR empty, the name falls back under TMPDIR, here a folder everyone may
        // write to, as a shared temporary folder would be.
        qputenv("XDG_RUNTIME_DIR", QByteArray());
        qputenv("TMPDIR", shared.path().toUtf8());
        const QString path = InstanceChannel::serverName();
        QVERIFY(path.startsWith(shared.path()));
        const sockaddr_un addr = address(path);

        // The child reports through the pipe: 'L' once it listens, then 'G' if any bytes arrived
        // or 'N' if none did. The parent's first read blocks until 'L', so send cannot run before
        // the child listens.
        int report[2];
        QCOMPARE(pipe(report), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(3);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0)
                _exit(4);
            (void)!write(report[1], "L", 1);
            // accept blocks until a client connects. Because the 'N' below is written only after
            // that, the parent's later read succeeding shows that send connected and then wrote
            // nothing within three seconds.
            const int peer = accept(fd, nullptr, nullptr);
            char buffer[64];
            pollfd p { peer, POLLIN, 0 };
            ssize_t got = 0;
            if (poll(&p, 1, 3000) > 0)
                got = read(peer, buffer, sizeof buffer);
            (void)!write(report[1], got > 0 ? "G" : "N", 1);
            _exit(0);
        }
        close(report[1]);
        char state = 0;
        QCOMPARE(read(report[0], &state, 1), ssize_t(1));
        QCOMPARE(state, 'L');

        // send must report failure here rather than no instance, and the child's 'N' shows that
        // the link never reached the other user's socket.
        QCOMPARE(InstanceChannel::send("{\"links\":[\"sheaf://host/secret\"]}"), InstanceChannel::SendResult::failed);
        QCOMPARE(read(report[0], &state, 1), ssize_t(1));
        QCOMPARE(state, 'N');
        close(report[0]);
        waitpid(pid, nullptr, 0);

        // And no Sheaf takes a name another user holds.
        InstanceChannel channel;
        // Unlike the stale socket in replacesASocketLeftBehind, a name owned by another user is
        // refused, not replaced.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("belongs to another user")));
        QVERIFY(!channel.listen());
        // Restores the environment so that later tests get names under the private runtime folder
        // again.
        qunsetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void peerCredentials()
    {
        int pair[2];
        // Both ends of a socketpair belong to this process, so the peer is the current user. A
        // descriptor of -1 is not a socket and must give false.
        QCOMPARE(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        QVERIFY(InstanceChannel::peerIsCurrentUser(pair[0]));
        close(pair[0]);
        close(pair[1]);
        QVERIFY(!InstanceChannel::peerIsCurrentUser(-1));
    }
};

QTEST_MAIN(InstanceChannelTest)
#include "test_instancechannel.moc"
