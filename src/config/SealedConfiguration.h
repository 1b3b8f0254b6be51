#pragma once

// The sealed entries of the information dictionary and the installation's sealing key, with
// nothing else of the application: the application (BuildConfiguration) and the tool that seals
// values for a deployment (sheaf-cli seal) read the same key setting and open entries with the
// same code. Header-only; needs Qt Core and libsodium.

#include "config/EncryptionManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

#include <optional>
#include <variant>

namespace sheaf::SealedConfiguration {

// The environment variable and the file (in configurationFolder()) that hold the sealing key.
inline const QString keyEnvironmentVariable = QStringLiteral("SHEAF_CONFIG_KEY");
inline const QString keyFileName = QStringLiteral("config.key");

// The entries of the information dictionary that hold sealed values.
inline const QStringList sealedEntries { QStringLiteral("PushMessagingAppID"), QStringLiteral("AttributionToken"),
    QStringLiteral("AttributionEventToken"), QStringLiteral("VelaApplicationID"), QStringLiteral("BackendKeyDebug"),
    QStringLiteral("BackendKeyProduction") };

// $SHEAF_HOME/config when SHEAF_HOME is set, else the application's configuration location.
inline QString configurationFolder()
{
    const QString home = qEnvironmentVariable("SHEAF_HOME");
    if (!home.isEmpty())
        return QDir(home).filePath(QStringLiteral("config"));
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

inline QString keyFilePath()
{
    return QDir(configurationFolder()).filePath(keyFileName);
}

struct KeySetting {
    // The key text as the setting holds it (not checked to be a key).
    std::optional<QString> key;
    // A key file left unused because other users may read or change it; empty otherwise.
    QString refusedFile;
};

// The installation's sealing key: $SHEAF_CONFIG_KEY when set, else the first line of config.key
// in the configuration folder. The file is refused when other users may read or write it or
// when it belongs to someone else.
inline KeySetting sealingKey()
{
    const QString fromEnvironment = qEnvironmentVariable(keyEnvironmentVariable.toLatin1().constData()).trimmed();
    if (!fromEnvironment.isEmpty())
        return { fromEnvironment, {} };
    const QString path = keyFilePath();
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    const QFileDevice::Permissions open
        = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if ((info.permissions() & open) || info.ownerId() != ::geteuid())
        return { std::nullopt, path };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A key is one short line; read no more than a line's worth.
    QByteArray line = file.readLine(256);
    QString key = QString::fromLatin1(line).trimmed();
    sodium_memzero(line.data(), std::size_t(line.size()));
    if (key.isEmpty())
        return {};
    return { key, {} };
}

// Why an entry has no text.
enum class EntryError { missingKey, invalidValue };

// The text of an entry: missingKey when the dictionary has none (or null), invalidValue when it
// is not text.
inline std::variant<QString, EntryError> entryText(const QJsonObject& info, const QString& entry)
{
    const auto it = info.constFind(entry);
    if (it == info.constEnd() || it->isNull() || it->isUndefined())
        return EntryError::missingKey;
    if (!it->isString())
        return EntryError::invalidValue;
    return it->toString();
}

struct OpenedEntry {
    enum class Status {
        opened,
        // The entry is there but empty: the deployment has not filled it.
        notConfigured,
        missingKey,
        invalidValue,
        // No key, a malformed key, bad Base64 or a box that does not open under the key.
        notOpened,
    };
    Status status = Status::notOpened;
    std::optional<QString> value;
};

// Opens a sealed entry of info under keyHex (64 hexadecimal digits).
inline OpenedEntry openEntry(const QJsonObject& info, const QString& entry, const std::optional<QString>& keyHex)
{
    using Status = OpenedEntry::Status;
    const auto text = entryText(info, entry);
    if (const auto* error = std::get_if<EntryError>(&text))
        return { *error == EntryError::missingKey ? Status::missingKey : Status::invalidValue, std::nullopt };
    const QString& sealed = std::get<QString>(text);
    if (sealed.isEmpty())
        return { Status::notConfigured, std::nullopt };
    std::optional<QString> opened;
    if (keyHex)
        opened = EncryptionManager::open(sealed, *keyHex);
    if (!opened)
        return { Status::notOpened, std::nullopt };
    return { Status::opened, std::move(opened) };
}

} // namespace sheaf::SealedConfiguration
