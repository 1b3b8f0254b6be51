/*
 * Reads build settings from a JSON dictionary bundled as a resource and opens sealed values in it
 * with a sealing key. The dictionary is loaded once and cached for the process. value() throws
 * Failure when a key is absent or not a string. securedValue() turns such failures into an empty
 * result and passes the sealed text to EncryptionManager together with a key. That key comes from
 * an environment variable or, failing that, from a private key file in the configuration folder.
 */
#include "app/BuildConfiguration.h"

#include "app/AppLogging.h"
#include "app/EncryptionManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <unistd.h>

namespace sheaf::Constants::APIConstants {

namespace {

// Gives an empty object when the resource cannot be opened or does not hold a JSON object, so
// every later lookup reports missingKey.
QJsonObject loadInfoDictionary()
{
    QFile file(QStringLiteral(":/Sheaf/Info.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcApp).noquote() << "⚠️ The information dictionary is missing from the program";
        return {};
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qCWarning(lcApp).noquote() << "⚠️ The information dictionary is not a JSON object:" << error.errorString();
        return {};
    }
    return document.object();
}

// The first line of the key file, when only its owner may read and write it.
std::optional<QString> readKeyFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // Any group or other read or write bit disqualifies the file. For example, mode 644 has
    // ReadGroup set and is refused, while 600 passes. A file owned by another user is refused too.
    const QFileDevice::Permissions open
        = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if ((info.permissions() & open) || info.ownerId() != ::geteuid()) {
        qCWarning(lcApp).noquote() << "⚠️" << path
                                   << "may be read or changed by other users and is not used; make it private "
                                      "(chmod 600)";
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A key is one short line; read no more than a line's worth.
    QByteArray line = file.readLine(256);
    QString key = QString::fromLatin1(line).trimmed();
    // Wipes the raw bytes that were read once they have been copied into key.
    sodium_memzero(line.data(), std::size_t(line.size()));
    // A file that is empty or holds only whitespace gives no key.
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

} // namespace

QString BuildConfiguration::Failure::description() const
{
    // Every error other than missingKey is reported as invalidValue.
    return m_error == Error::missingKey ? QStringLiteral("missingKey") : QStringLiteral("invalidValue");
}

const char* BuildConfiguration::Failure::what() const noexcept
{
    return m_error == Error::missingKey ? "missingKey" : "invalidValue";
}

const QJsonObject& BuildConfiguration::infoDictionary()
{
    // Initialised on the first call only; a failed load stays cached as an empty object for the
    // whole process.
    static const QJsonObject info = loadInfoDictionary();
    return info;
}

QString BuildConfiguration::value(const QString& key)
{
    return value(key, infoDictionary());
}

QString BuildConfiguration::value(const QString& key, const QJsonObject& info)
{
    const auto it = info.constFind(key);
    // A JSON null counts as missing; any other non-string, such as the number 42, throws
    // invalidValue below.
    if (it == info.constEnd() || it->isNull() || it->isUndefined())
        throw Failure(Error::missingKey);
    if (!it->isString())
        throw Failure(Error::invalidValue);
    return it->toString();
}

std::optional<QString> BuildConfiguration::securedValue(const QString& key)
{
    return securedValue(key, infoDictionary(), sealingKey());
}

std::optional<QString> BuildConfiguration::securedValue(
    const QString& key, const QJsonObject& info, const std::optional<QString>& sealingKeyHex)
{
    QString sealed;
    try {
        sealed = value(key, info);
    } catch (const Failure& failure) {
        qCWarning(lcApp).noquote() << QStringLiteral("⚠️ Retreiving ") + key + QStringLiteral(" failed, error: ")
                + failure.description();
        return std::nullopt;
    }
    std::optional<QString> opened;
    // Without a sealing key, opened stays empty and the key is logged as not found, the same as a
    // value that does not open.
    if (sealingKeyHex)
        opened = EncryptionManager::open(sealed, *sealingKeyHex);
    if (!opened) {
        qCWarning(lcApp).noquote() << QStringLiteral("⚠️ ") + key + QStringLiteral(" not found");
        return std::nullopt;
    }
    return opened;
}

QString BuildConfiguration::configurationFolder()
{
    const QString home = qEnvironmentVariable("SHEAF_HOME");
    // For example, SHEAF_HOME=/tmp/s gives /tmp/s/config; an unset or empty variable falls back to
    // the platform's application config folder.
    if (!home.isEmpty())
        return QDir(home).filePath(QStringLiteral("config"));
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

std::optional<QString> BuildConfiguration::sealingKey()
{
    // Whitespace around the variable's value is trimmed; a blank value falls through to the key
    // file.
    const QString fromEnvironment = qEnvironmentVariable(keyEnvironmentVariable.toLatin1().constData()).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return readKeyFile(QDir(configurationFolder()).filePath(keyFileName));
}

std::optional<QString> BuildConfiguration::seal(const QString& keyHex, const QString& value)
{
    return EncryptionManager::seal(value, keyHex);
}

} // namespace sheaf::Constants::APIConstants
