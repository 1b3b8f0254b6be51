// Configuration values: the information dictionary, sealed values and the sealing key setting.

#include "config/BuildConfiguration.h"
#include "config/EncryptionManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheaf;

namespace {

// Two 64-hex-digit keys. kOtherKey differs from kKey only in its first two characters.
const QString kKey = QStringLiteral("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QString kOtherKey = QStringLiteral("ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// A sealed box built here with libsodium and a fixed nonce: nonce, cipher text, tag.
QString sealWithNonce(const QByteArray& plain, const QString& keyHex, unsigned char nonceByte)
{
    // The key strings used here are valid, so the optional is dereferenced without a check.
    const auto key = EncryptionManager::keyFromHex(keyHex);
    unsigned char nonce[EncryptionManager::nonceBytes];
    // Every nonce byte is set to nonceByte, so the same inputs always give the same sealed text,
    // unlike seal().
    std::fill(std::begin(nonce), std::end(nonce), nonceByte);
    // Room for the plain text plus the authentication tag.
    QByteArray cipher(plain.size() + qsizetype(EncryptionManager::tagBytes), Qt::Uninitialized);
    unsigned long long length = 0;
    // libsodium's ChaCha20-Poly1305 IETF with no additional data; length receives the bytes
    // written.
    crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(cipher.data()), &length,
        reinterpret_cast<const unsigned char*>(plain.constData()), static_cast<unsigned long long>(plain.size()),
        nullptr, 0, nullptr, nonce, key->data());
    // Base64 of the nonce followed by the cipher text and tag. The "Fixed" row shows that
    // securedValue opens this layout.
    return QString::fromLatin1(
        (QByteArray(reinterpret_cast<const char*>(nonce), sizeof nonce) + cipher.left(qsizetype(length))).toBase64());
}

} // namespace

// All slots share one temporary home, set before any configuration value is read.
class ConfigurationTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
        // Unset so that sealingKey() can come only from the key file until sealingKeySetting sets
        // the variable itself.
        qunsetenv("SHEAF_CONFIG_KEY");
    }

    void informationDictionary()
    {
        QCOMPARE(BuildConfiguration::value(BuildConfiguration::displayNameKey), QStringLiteral("Sheaf"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(BuildConfiguration::value(BuildConfiguration::shortVersionKey))
                    .hasMatch());
        QVERIFY(!BuildConfiguration::value(BuildConfiguration::appStoreIDKey).isEmpty());
        // The sealed entries are there for a deployment to fill; no key is built in.
        QVERIFY(BuildConfiguration::infoDictionary().contains(BuildConfiguration::backendKeyProductionKey));
        // The fresh home holds no key file and the variable is unset, so there is no sealing key.
        QVERIFY(!BuildConfiguration::sealingKey());
    }

    void valueErrors()
    {
        // One string entry and two entries that are not strings.
        const QJsonObject info { { QStringLiteral("text"), QStringLiteral("value") }, { QStringLiteral("number"), 4 },
            { QStringLiteral("list"), QJsonArray { 1 } } };
        QCOMPARE(BuildConfiguration::value(QStringLiteral("text"), info), QStringLiteral("value"));
        try {
            // value() throws on a missing entry and on an entry that is not a string; the
            // Failure's error tells the two cases apart.
            BuildConfiguration::value(QStringLiteral("absent"), info);
            QFAIL("a missing entry must throw");
        } catch (const BuildConfiguration::Failure& failure) {
            QCOMPARE(failure.error(), BuildConfiguration::Error::missingKey);
        }
        for (const char* key : { "number", "list" }) {
            try {
                BuildConfiguration::value(QString::fromLatin1(key), info);
                QFAIL("an entry that is not text must throw");
            } catch (const BuildConfiguration::Failure& failure) {
                QCOMPARE(failure.error(), BuildConfiguration::Error::invalidValue);
            }
        }
        // The look-up that may miss: none for a missing entry or one that is not text.
        QCOMPARE(
            BuildConfiguration::text(QStringLiteral("text"), info), std::optional<QString>(QStringLiteral("value")));
        // text() reports the same cases as no value instead of throwing.
        for (const char* key : { "absent", "number", "list" })
            QCOMPARE(BuildConfiguration::text(QString::fromLatin1(key), info), std::optional<QString>());
        QCOMPARE(BuildConfiguration::displayName(), QStringLiteral("Sheaf"));
    }

    void sealedValueOpens()
    {
        // A non-ASCII character checks that the value is kept as UTF-8 both ways.
        const QString secret = QStringLiteral("backend-key-✓-42");
        // Three entries: one sealed here with a fixed nonce, one from seal(), and an empty string
        // sealed with the uppercase key.
        const QJsonObject info { { QStringLiteral("Fixed"), sealWithNonce(secret.toUtf8(), kKey, 7) },
            { QStringLiteral("Sealed"), *BuildConfiguration::seal(kKey, secret) },
            { QStringLiteral("Empty"), *BuildConfiguration::seal(kKey.toUpper(), QString()) } };
        QCOMPARE(BuildConfiguration::securedValue(QStringLiteral("Fixed"), info, kKey), std::optional<QString>(secret));
        // Sealing with the lowercase key and opening with the uppercase one shows that the key's
        // hex case is ignored.
        QCOMPARE(BuildConfiguration::securedValue(QStringLiteral("Sealed"), info, kKey.toUpper()),
            std::optional<QString>(secret));
        QCOMPARE(
            BuildConfiguration::securedValue(QStringLiteral("Empty"), info, kKey), std::optional<QString>(QString()));
        // A fresh nonce every time.
        QVERIFY(*BuildConfiguration::seal(kKey, secret) != *BuildConfiguration::seal(kKey, secret));
    }

    void sealedValueDoesNotOpen_data()
    {
        QTest::addColumn<QString>("sealed");
        QTest::addColumn<QString>("key");
        const QString good = sealWithNonce("token", kKey, 1);
        QByteArray tampered = QByteArray::fromBase64(good.toLatin1());
        // Flips a bit of the first cipher text byte, right after the nonce.
        tampered[int(EncryptionManager::nonceBytes)] = char(tampered[int(EncryptionManager::nonceBytes)] ^ 0x01);
        QByteArray badTag = QByteArray::fromBase64(good.toLatin1());
        // Flips the top bit of the last byte, which lies in the tag.
        badTag[badTag.size() - 1] = char(badTag[badTag.size() - 1] ^ 0x80);
        QTest::newRow("wrong key") << good << kOtherKey;
        QTest::newRow("cipher text changed") << QString::fromLatin1(tampered.toBase64()) << kKey;
        QTest::newRow("tag changed") << QString::fromLatin1(badTag.toBase64()) << kKey;
        // Keeps only the first 20 decoded bytes.
        QTest::newRow("truncated") << QString::fromLatin1(QByteArray::fromBase64(good.toLatin1()).left(20).toBase64())
                                   << kKey;
        QTest::newRow("not base64") << QStringLiteral("@@not base64@@") << kKey;
        QTest::newRow("key too short") << good << kKey.left(63);
        QTest::newRow("key not hexadecimal") << good << QString(kKey).replace(0, 2, QStringLiteral("zz"));
        QTest::newRow("key with blanks") << good << QStringLiteral(" ") + kKey.left(63);
        // Seals bytes that are not valid UTF-8, so authentication succeeds but decoding as text
        // must fail.
        QTest::newRow("not utf-8") << sealWithNonce(QByteArray("\xff\xfe\xfd"), kKey, 2) << kKey;
    }
    void sealedValueDoesNotOpen()
    {
        QFETCH(QString, sealed);
        QFETCH(QString, key);
        const QJsonObject info { { QStringLiteral("Token"), sealed } };
        // Every failure in this table logs the same "not found" warning and gives no value.
        QTest::ignoreMessage(QtWarningMsg, "⚠️ Token not found");
        QCOMPARE(BuildConfiguration::securedValue(QStringLiteral("Token"), info, key), std::nullopt);
    }

    void securedValueReadingErrors()
    {
        const QJsonObject info { { QStringLiteral("Number"), 12 },
            { QStringLiteral("Token"), sealWithNonce("x", kKey, 3) } };
        // Missing and non-text entries log a warning that names the error, unlike entries that
        // fail to open.
        QTest::ignoreMessage(QtWarningMsg, "⚠️ Retreiving Absent failed, error: missingKey");
        QCOMPARE(BuildConfiguration::securedValue(QStringLiteral("Absent"), info, kKey), std::nullopt);
        QTest::ignoreMessage(QtWarningMsg, "⚠️ Retreiving Number failed, error: invalidValue");
        QCOMPARE(BuildConfiguration::securedValue(QStringLiteral("Number"), info, kKey), std::nullopt);
        // No sealing key: every sealed value is absent.
        QTest::ignoreMessage(QtWarningMsg, "⚠️ Token not found");
        // With no key at all, a well-formed sealed value is still reported as not found.
        QCOMPARE(BuildConfiguration::securedValue(QStringLiteral("Token"), info, std::nullopt), std::nullopt);
    }

    void unfilledEntriesAreQuietlyAbsent()
    {
        // The dictionary holds every sealed entry the launch reads, empty until a deployment fills
        // it: each is absent, without a warning, whether a key is set or not.
        const QStringList entries { BuildConfiguration::pushMessagingAppIDKey, BuildConfiguration::attributionTokenKey,
            BuildConfiguration::attributionEventTokenKey, BuildConfiguration::applicationIDKey,
            BuildConfiguration::backendKeyDebugKey, BuildConfiguration::backendKeyProductionKey };
        // The comparison is ordered, so the list must match sealedEntries entry by entry.
        QCOMPARE(entries, SealedConfiguration::sealedEntries);
        // From here on any warning at all fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        for (const QString& entry : entries) {
            // Each entry is present with an empty value, so it opens to nothing, with or without a
            // key and without a warning.
            QCOMPARE(BuildConfiguration::value(entry), QString());
            QCOMPARE(BuildConfiguration::securedValue(entry), std::nullopt);
            QCOMPARE(BuildConfiguration::securedValue(entry, BuildConfiguration::infoDictionary(), kKey), std::nullopt);
        }
    }

    void sealingKeySetting()
    {
        const QString folder = BuildConfiguration::configurationFolder();
        // The configuration folder is "config" inside SHEAF_HOME.
        QCOMPARE(folder, QDir(m_home.path()).filePath(QStringLiteral("config")));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(BuildConfiguration::keyFileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written with a trailing newline; the private-file check below shows it is stripped when
        // read.
        file.write(kKey.toLatin1() + "\n");
        file.close();

        // Readable by others: refused.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        // A key file that others can read is refused with a warning, and no key is used.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("config\\.key.*not used")));
        QCOMPARE(BuildConfiguration::sealingKey(), std::nullopt);

        // Private: used.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Owner-only permissions: the file's key is used, exactly as written minus the newline.
        QCOMPARE(BuildConfiguration::sealingKey(), std::optional<QString>(kKey));

        // The environment wins over the file.
        qputenv("SHEAF_CONFIG_KEY", kOtherKey.toLatin1());
        // SHEAF_CONFIG_KEY takes precedence while the key file is still present.
        QCOMPARE(BuildConfiguration::sealingKey(), std::optional<QString>(kOtherKey));
        qunsetenv("SHEAF_CONFIG_KEY");
        QVERIFY(QFile::remove(path));
        // With the variable unset and the file removed, there is no key again.
        QCOMPARE(BuildConfiguration::sealingKey(), std::nullopt);
    }
};

QTEST_MAIN(ConfigurationTest)
#include "test_configuration.moc"
