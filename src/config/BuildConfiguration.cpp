/*
 * Loads the JSON information dictionary from the program's resources once, then answers lookups
 * against it. Plain entries are read through SealedConfiguration::entryText, and sealed ones
 * through openEntry with the installation's sealing key. value throws Failure on error, while text
 * and securedValue return none instead. Each lookup also has a form that takes an explicit
 * dictionary, which the one-argument forms call with infoDictionary().
 */
#include "config/BuildConfiguration.h"

#include "config/EncryptionManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace sheaf::Constants::APIConstants {

namespace {

Q_LOGGING_CATEGORY(lcConfig, "sheaf.config")

QJsonObject loadInfoDictionary()
{
    // A missing resource, or JSON that is not an object, is logged under sheaf.config and yields
    // an empty object rather than an error.
    QFile file(QStringLiteral(":/Sheaf/Info.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcConfig).noquote() << "⚠️ The information dictionary is missing from the program";
        return {};
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qCWarning(lcConfig).noquote() << "⚠️ The information dictionary is not a JSON object:"
                                      << error.errorString();
        return {};
    }
    return document.object();
}

} // namespace

QString BuildConfiguration::Failure::description() const
{
    // description() and what() give the same two names for the two errors.
    return m_error == Error::missingKey ? QStringLiteral("missingKey") : QStringLiteral("invalidValue");
}

const char* BuildConfiguration::Failure::what() const noexcept
{
    return m_error == Error::missingKey ? "missingKey" : "invalidValue";
}

const QJsonObject& BuildConfiguration::infoDictionary()
{
    // A function-local static: the resource is read on the first call only, and every later call
    // returns that same object.
    static const QJsonObject info = loadInfoDictionary();
    return info;
}

QString BuildConfiguration::value(const QString& key)
{
    return value(key, infoDictionary());
}

QString BuildConfiguration::value(const QString& key, const QJsonObject& info)
{
    auto text = SealedConfiguration::entryText(info, key);
    // The entry error is mapped one-to-one onto Error and thrown; on success the text alternative
    // is moved out.
    if (const auto* error = std::get_if<SealedConfiguration::EntryError>(&text))
        throw Failure(*error == SealedConfiguration::EntryError::missingKey ? Error::missingKey : Error::invalidValue);
    return std::get<QString>(std::move(text));
}

std::optional<QString> BuildConfiguration::text(const QString& key)
{
    return text(key, infoDictionary());
}

std::optional<QString> BuildConfiguration::text(const QString& key, const QJsonObject& info)
{
    auto entry = SealedConfiguration::entryText(info, key);
    // Both kinds of entry error collapse into none.
    if (std::holds_alternative<SealedConfiguration::EntryError>(entry))
        return std::nullopt;
    return std::get<QString>(std::move(entry));
}

QString BuildConfiguration::displayName()
{
    const std::optional<QString> name = text(displayNameKey);
    // An empty name also falls back to "Sheaf".
    return name && !name->isEmpty() ? *name : QStringLiteral("Sheaf");
}

std::optional<QString> BuildConfiguration::securedValue(const QString& key)
{
    return securedValue(key, infoDictionary(), sealingKey());
}

std::optional<QString> BuildConfiguration::securedValue(
    const QString& key, const QJsonObject& info, const std::optional<QString>& sealingKeyHex)
{
    using Status = SealedConfiguration::OpenedEntry::Status;
    SealedConfiguration::OpenedEntry opened = SealedConfiguration::openEntry(info, key, sealingKeyHex);
    switch (opened.status) {
    case Status::opened:
        return std::move(opened.value);
    case Status::notConfigured:
        // Not filled by this deployment: absent, and nothing to warn about.
        return std::nullopt;
    case Status::missingKey:
    case Status::invalidValue:
        // Both failures are logged with Failure's description, for example "missingKey", and then
        // give none.
        qCWarning(lcConfig).noquote() << QStringLiteral("⚠️ Retreiving ") + key + QStringLiteral(" failed, error: ")
                + Failure(opened.status == Status::missingKey ? Error::missingKey : Error::invalidValue).description();
        return std::nullopt;
    // notOpened leaves the switch and reaches the "not found" warning below.
    case Status::notOpened:
        break;
    }
    qCWarning(lcConfig).noquote() << QStringLiteral("⚠️ ") + key + QStringLiteral(" not found");
    return std::nullopt;
}

QString BuildConfiguration::configurationFolder()
{
    return SealedConfiguration::configurationFolder();
}

std::optional<QString> BuildConfiguration::sealingKey()
{
    SealedConfiguration::KeySetting setting = SealedConfiguration::sealingKey();
    // A refused key file is only logged here; whatever setting.key holds is still returned.
    if (!setting.refusedFile.isEmpty())
        qCWarning(lcConfig).noquote() << "⚠️" << setting.refusedFile
                                      << "may be read or changed by other users and is not used; make it private "
                                         "(chmod 600)";
    return std::move(setting.key);
}

std::optional<QString> BuildConfiguration::seal(const QString& keyHex, const QString& value)
{
    // The arguments are passed to EncryptionManager::seal in the opposite order.
    return EncryptionManager::seal(value, keyHex);
}

} // namespace sheaf::Constants::APIConstants
