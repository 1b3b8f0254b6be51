// sheaf-cli seal: values read from standard input, sealed under the installation's key, and opened
// again by the code the application opens its information dictionary with.

#include "config/SealedConfiguration.h"
#include "cli/Cli.h"
#include "cli/SealCommand.h"
#include "cli/gui/InProcessGuiModule.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

using namespace sheaf;

namespace {

// Two different keys of 64 hexadecimal digits: values are sealed with the first, and the second
// must fail to open them.
const QString kKey = QStringLiteral("8f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0");
const QString kOtherKey = QStringLiteral("00112233445566778899aabbccddeeff8f1e2d3c4b5a69788796a5b4c3d2e1f0");

// out keeps the raw bytes, so the tests can count line breaks and search for the value exactly.
struct Result {
    int code;
    QByteArray out;
    QString err;
};

// Calls the seal command directly, without the dispatch, with string streams as standard input,
// output and error.
Result seal(const QStringList& args, const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int code = cli::runSealCommandInProcess(args, in, out, err);
    return { code, QByteArray::fromStdString(out.str()), QString::fromStdString(err.str()) };
}

// The printed line as the entry of an information dictionary.
QJsonObject asDictionary(const QByteArray& line)
{
    QJsonParseError error {};
    // Braces around the line turn a "name": value entry into a JSON object; any other line gives
    // an empty object after the warning, which makes the later key checks fail.
    const QJsonDocument document = QJsonDocument::fromJson("{" + line + "}", &error);
    if (!document.isObject())
        qWarning() << "not an entry:" << line << error.errorString();
    return document.object();
}

} // namespace

class SealTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // The key file is config/config.key directly under SHEAF_HOME, which here is the temporary
    // directory itself.
    QString keyFile() const { return QDir(m_home.path()).filePath(QStringLiteral("config/config.key")); }

    void writeKeyFile(const QByteArray& content, QFileDevice::Permissions permissions)
    {
        QVERIFY(QDir().mkpath(QFileInfo(keyFile()).path()));
        QFile file(keyFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // Permissions are set after writing, so a case can make the file readable by its group.
        QVERIFY(file.setPermissions(permissions));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
        // The command dispatch runs seal in the module: here, this program's own copy of it.
        cli::useGuiModule(cli::inProcessGuiModule());
    }

    void init()
    {
        // Each test starts with no key in the environment or in the file, so no case's key reaches
        // the next one.
        qunsetenv("SHEAF_CONFIG_KEY");
        QFile::remove(keyFile());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "BackendKeyProduction" << QByteArray("sk_live_51Hx") << "sk_live_51Hx";
        QTest::newRow("final line break dropped") << "PushMessagingAppID" << QByteArray("1:4242:web\n")
                                                  << "1:4242:web";
        QTest::newRow("final CRLF dropped") << "AttributionToken" << QByteArray("tok\r\n") << "tok";
        // Only one final LF or CRLF is dropped: a\nb\n\n keeps its inner break and one of its two
        // final breaks.
        QTest::newRow("only one line break dropped") << "AttributionEventToken" << QByteArray("a\nb\n\n") << "a\nb\n";
        QTest::newRow("unicode and quotes") << "VelaApplicationID" << QByteArray("\"clé\" ✓ \\ {}") << "\"clé\" ✓ \\ {}";
        // The quote in the entry name must be escaped in the printed entry, or asDictionary could
        // not parse it.
        QTest::newRow("entry with a quote") << "Odd\"Entry" << QByteArray("a secret") << "a secret";
    }
    void roundTrip()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, input);
        QFETCH(QString, value);
        qputenv("SHEAF_CONFIG_KEY", kKey.toLatin1());
        const Result result = seal({ entry }, input.toStdString());
        QCOMPARE(result.code, 0);
        QVERIFY(result.out.endsWith('\n'));
        // Exactly one line is printed, and it ends with a line break.
        QCOMPARE(result.out.count('\n'), 1);
        // The value itself never appears in what is printed.
        QVERIFY(!result.out.contains(value.toUtf8()));

        // The trimmed line must parse to a dictionary holding only the named entry, and openEntry
        // with the same key must return the value.
        const QJsonObject info = asDictionary(result.out.trimmed());
        QCOMPARE(info.keys(), QStringList { entry });
        const auto opened = SealedConfiguration::openEntry(info, entry, kKey);
        QCOMPARE(opened.status, SealedConfiguration::OpenedEntry::Status::opened);
        QCOMPARE(opened.value, std::optional<QString>(value));
        // Another key does not open it.
        QCOMPARE(SealedConfiguration::openEntry(info, entry, kOtherKey).status,
            SealedConfiguration::OpenedEntry::Status::notOpened);
        // An entry the application does not read is sealed all the same, with a note.
        QCOMPARE(result.err.contains(QStringLiteral("note:")), !SealedConfiguration::sealedEntries.contains(entry));
    }

    void keyFromTheConfigurationFile()
    {
        // Upper-case digits and a final line break in the file are accepted: the value sealed with
        // this key opens with kKey.
        writeKeyFile(kKey.toUpper().toLatin1() + "\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Result result = seal({ QStringLiteral("BackendKeyDebug") }, "debug-key");
        QCOMPARE(result.code, 0);
        QCOMPARE(SealedConfiguration::openEntry(asDictionary(result.out.trimmed()), QStringLiteral("BackendKeyDebug"),
                     kKey)
                     .value,
            std::optional<QString>(QStringLiteral("debug-key")));

        // The environment wins over the file.
        qputenv("SHEAF_CONFIG_KEY", kOtherKey.toLatin1());
        result = seal({ QStringLiteral("BackendKeyDebug") }, "debug-key");
        QCOMPARE(result.code, 0);
        QCOMPARE(SealedConfiguration::openEntry(asDictionary(result.out.trimmed()), QStringLiteral("BackendKeyDebug"),
                     kOtherKey)
                     .value,
            std::optional<QString>(QStringLiteral("debug-key")));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("environmentKey");
        QTest::addColumn<QByteArray>("fileKey");
        QTest::addColumn<bool>("fileShared");
        QTest::addColumn<QByteArray>("input");
        // message is a part of the expected error text.
        QTest::addColumn<QString>("message");
        QTest::newRow("no key") << QString() << QByteArray() << false << QByteArray("v") << "no sealing key";
        // 63 digits, one fewer than a key needs.
        QTest::newRow("key too short") << kKey.left(63) << QByteArray() << false << QByteArray("v")
                                       << "not 64 hexadecimal digits";
        QTest::newRow("key not hexadecimal") << QString(kKey).replace(0, 1, QLatin1Char('g')) << QByteArray() << false
                                             << QByteArray("v") << "not 64 hexadecimal digits";
        // secret is the bad content of the file, and failures checks that it is never echoed.
        QTest::newRow("bad key in the file") << QString() << QByteArray("secret\n") << false << QByteArray("v")
                                             << "config.key) is not 64 hexadecimal digits";
        // fileShared adds read permission for the group, which the command refuses.
        QTest::newRow("key file readable by others")
            << QString() << kKey.toLatin1() << true << QByteArray("v") << "may be read or changed by other users";
        // These rows give a valid key so that the check on the input is reached.
        QTest::newRow("empty value") << kKey << QByteArray() << false << QByteArray("") << "standard input was empty";
        QTest::newRow("only a line break") << kKey << QByteArray() << false << QByteArray("\n")
                                           << "standard input was empty";
        QTest::newRow("not utf-8") << kKey << QByteArray() << false << QByteArray("\xff\xfe") << "not UTF-8";
        // One byte more than cli::maximumSealedValueBytes.
        QTest::newRow("too long") << kKey << QByteArray() << false
                                  << QByteArray(cli::maximumSealedValueBytes + 1, 'a') << "longer than";
    }
    void failures()
    {
        QFETCH(QString, environmentKey);
        QFETCH(QByteArray, fileKey);
        QFETCH(bool, fileShared);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        // Only what the row gives is set, because init has cleared the rest.
        if (!environmentKey.isEmpty())
            qputenv("SHEAF_CONFIG_KEY", environmentKey.toLatin1());
        if (!fileKey.isEmpty())
            writeKeyFile(fileKey, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                    | (fileShared ? QFileDevice::ReadGroup : QFileDevice::Permissions()));
        const Result result = seal({ QStringLiteral("BackendKeyProduction") }, input.toStdString());
        // Every failure exits with 1 and prints nothing on standard output.
        QCOMPARE(result.code, 1);
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // A key, good or bad, is never repeated in a message.
        QVERIFY(!result.err.contains(QStringLiteral("secret")));
        if (!environmentKey.isEmpty())
            QVERIFY(!result.err.contains(environmentKey));
    }

    void usageErrors()
    {
        qputenv("SHEAF_CONFIG_KEY", kKey.toLatin1());
        // The value on the command line is refused, and not repeated.
        Result result = seal({ QStringLiteral("BackendKeyProduction"), QStringLiteral("hunter2") }, "");
        QCOMPARE(result.code, 2);
        QVERIFY(result.out.isEmpty());
        QVERIFY(result.err.contains(QStringLiteral("standard input")));
        QVERIFY(!result.err.contains(QStringLiteral("hunter2")));
        // No entry, the flag --entry alone, and an entry of only spaces are all usage errors.
        for (const QStringList& args : { QStringList {}, QStringList { QStringLiteral("--entry") },
                 QStringList { QStringLiteral("  ") } }) {
            result = seal(args, "v");
            QCOMPARE(result.code, 2);
            QVERIFY(result.out.isEmpty());
        }

        // Through the command dispatch: no entry is a usage error before anything is read.
        std::ostringstream out;
        std::ostringstream err;
        // Through cli::run, seal with no entry stops with 2 and prints nothing.
        QCOMPARE(cli::run({ QStringLiteral("seal") }, out, err), 2);
        QVERIFY(out.str().empty());
        // out is still empty at this point, so whatever it holds after --help comes from the help
        // text.
        QCOMPARE(cli::run({ QStringLiteral("--help") }, out, err), 0);
        QVERIFY(QString::fromStdString(out.str()).contains(QStringLiteral("seal ENTRY")));
    }
};

QTEST_MAIN(SealTest)
#include "test_seal.moc"
