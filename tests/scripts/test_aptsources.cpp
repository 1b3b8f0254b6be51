// scripts/apt-nonfree-sources: the one-off list that the install script adds for libunrar is made
// from the machine's own apt sources, in both of apt's formats.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The script's path is fixed at build time from the source folder.
const QString kScript = QStringLiteral(SHEAF_SOURCE_DIR "/scripts/apt-nonfree-sources");

bool write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

class AptSourcesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the text of sources.list, the text of sources.list.d/debian.sources and the
    // script's exact expected output; an empty column leaves that file out.
    void derivesTheNonFreeComponent_data()
    {
        QTest::addColumn<QByteArray>("sourcesList");
        QTest::addColumn<QByteArray>("sourcesFile");
        QTest::addColumn<QByteArray>("expected");

        // Only the deb line for exactly bookworm yields a stanza: its arch and signed-by options
        // become Architectures and Signed-By, while the comments, the bookworm-updates line and
        // the deb-src line are dropped.
        QTest::newRow("one-line, with options and a comment")
            << QByteArray("# the mirror\n"
                          "deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://mirror.test/debian bookworm "
                          "main contrib # near\n"
                          "deb http://mirror.test/debian bookworm-updates main\n"
                          "deb-src http://mirror.test/debian bookworm main\n")
            << QByteArray()
            << QByteArray("Types: deb\nURIs: http://mirror.test/debian\nSuites: bookworm\nComponents: non-free\n"
                          "Architectures: amd64\nSigned-By: /usr/share/keyrings/k.gpg\n\n");
        // The two-suite stanza is cut down to bookworm, its comment is dropped and Signed-By comes
        // before Suites; the security stanza, whose only suite is bookworm-security, yields
        // nothing.
        QTest::newRow("deb822, two suites, comments inside")
            << QByteArray()
            << QByteArray("Types: deb\n# a snapshot\nURIs: http://proxy.test:3142/debian\n"
                          "Suites: bookworm bookworm-updates\nComponents: main\n"
                          "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n"
                          "Types: deb\nURIs: http://proxy.test:3142/debian-security\nSuites: bookworm-security\n"
                          "Components: main\n")
            << QByteArray("Types: deb\nURIs: http://proxy.test:3142/debian\n"
                          "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\nSuites: bookworm\n"
                          "Components: non-free\n\n");
        // The key's indented continuation lines are carried over whole, and deb-src is dropped
        // from Types.
        QTest::newRow("deb822, a key written out in the stanza")
            << QByteArray()
            << QByteArray("Types: deb deb-src\nURIs: http://mirror.test/\nSuites: bookworm\n"
                          "Components: main non-free-firmware\nSigned-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n"
                          " mQINBF\n -----END PGP PUBLIC KEY BLOCK-----\n")
            << QByteArray("Types: deb\nURIs: http://mirror.test/\nSigned-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n"
                          " .\n mQINBF\n -----END PGP PUBLIC KEY BLOCK-----\nSuites: bookworm\n"
                          "Components: non-free\n\n");
        // The row expects empty output from a disabled stanza, a trixie line, another archive and
        // the contrib stanza.
        QTest::newRow("disabled, other releases and other archives")
            << QByteArray("deb http://other.test/ nodistro main\ndeb http://mirror.test/debian trixie main\n")
            << QByteArray("Types: deb\nURIs: http://mirror.test/debian\nSuites: bookworm\nComponents: main\n"
                          "Enabled: no\n\n"
                          "Types: deb\nURIs: http://mirror.test/debian\nSuites: bookworm\nComponents: contrib\n")
            << QByteArray();
    }
    void derivesTheNonFreeComponent()
    {
        QFETCH(QByteArray, sourcesList);
        QFETCH(QByteArray, sourcesFile);
        QFETCH(QByteArray, expected);

        // The temporary folder is handed to the script as the apt configuration folder.
        QTemporaryDir etc;
        QVERIFY(QDir(etc.path()).mkpath(QStringLiteral("sources.list.d")));
        // An empty column leaves the file absent rather than empty.
        if (!sourcesList.isEmpty())
            QVERIFY(write(etc.filePath(QStringLiteral("sources.list")), sourcesList));
        if (!sourcesFile.isEmpty())
            QVERIFY(write(etc.filePath(QStringLiteral("sources.list.d/debian.sources")), sourcesFile));
        // Files apt does not read are not read here either.
        QVERIFY(write(etc.filePath(QStringLiteral("sources.list.d/old.list.disabled")),
            "deb http://mirror.test/debian bookworm main\n"));

        QProcess script;
        // The arguments are the script, the configuration folder and the release to match.
        script.start(QStringLiteral("bash"), { kScript, etc.path(), QStringLiteral("bookworm") });
        // Fails if the script has not finished within 30 seconds.
        QVERIFY(script.waitForFinished(30000));
        QCOMPARE(script.exitCode(), 0);
        // Any output on standard error fails the row, even with exit code 0.
        QCOMPARE(script.readAllStandardError(), QByteArray());
        QCOMPARE(script.readAllStandardOutput(), expected);
    }
};

// No GUI application is needed, since the test only runs a process and compares its output.
QTEST_GUILESS_MAIN(AptSourcesTest)
#include "test_aptsources.moc"
