#pragma once

// The application's information dictionary (a JSON resource built into the program) and the
// configuration values read from it. Service keys are stored sealed (see EncryptionManager); the
// key that opens them is a setting of the installation, never part of the program.

#include "config/SealedConfiguration.h"

#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>

namespace sheaf::Constants::APIConstants {

class BuildConfiguration {
public:
    enum class Error { missingKey, invalidValue };

    // What value(for:) throws.
    class Failure : public std::exception {
    public:
        explicit Failure(Error error)
            : m_error(error)
        { }
        Error error() const { return m_error; }
        // "missingKey" or "invalidValue".
        QString description() const;
        const char* what() const noexcept override;

    private:
        Error m_error;
    };

    // Entries of the information dictionary.
    static inline const QString displayNameKey = QStringLiteral("CFBundleDisplayName");
    static inline const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
    static inline const QString appStoreIDKey = QStringLiteral("VELAAppID");
    static inline const QString storeLinkKey = QStringLiteral("SheafStoreLink");
    static inline const QString supportAddressKey = QStringLiteral("SheafSupportAddress");
    static inline const QString linkDomainsKey = QStringLiteral("SheafLinkDomains");
    static inline const QString analyticsBaseURLKey = QStringLiteral("SheafAnalyticsBaseURL");
    // The sealed entries.
    static inline const QString pushMessagingAppIDKey = QStringLiteral("PushMessagingAppID");
    static inline const QString attributionTokenKey = QStringLiteral("AttributionToken");
    static inline const QString attributionEventTokenKey = QStringLiteral("AttributionEventToken");
    static inline const QString applicationIDKey = QStringLiteral("VelaApplicationID");
    static inline const QString backendKeyDebugKey = QStringLiteral("BackendKeyDebug");
    static inline const QString backendKeyProductionKey = QStringLiteral("BackendKeyProduction");

    // The environment variable and the file (in configurationFolder()) that hold the sealing key.
    static inline const QString keyEnvironmentVariable = SealedConfiguration::keyEnvironmentVariable;
    static inline const QString keyFileName = SealedConfiguration::keyFileName;

    // The dictionary built into the program.
    static const QJsonObject& infoDictionary();

    // The text of an entry. Throws Failure(missingKey) when the dictionary has no entry for the
    // key and Failure(invalidValue) when the entry is not text.
    static QString value(const QString& key);
    static QString value(const QString& key, const QJsonObject& info);
    // The text of an entry; none when the dictionary has no entry for the key or it is not text.
    static std::optional<QString> text(const QString& key);
    static std::optional<QString> text(const QString& key, const QJsonObject& info);

    // The application's display name: the entry "CFBundleDisplayName", or "Sheaf" when it is
    // missing, not text or empty.
    static QString displayName();

    // The opened text of a sealed entry, with the installation's sealing key. Absent when the
    // entry cannot be read ("⚠️ Retreiving <key> failed, error: <description>") or when the key,
    // the Base64 or the box does not open ("⚠️ <key> not found"); nothing is thrown. An empty
    // entry is one the deployment has not filled: absent, without a warning.
    static std::optional<QString> securedValue(const QString& key);
    static std::optional<QString> securedValue(
        const QString& key, const QJsonObject& info, const std::optional<QString>& sealingKeyHex);

    // The installation's sealing key: $SHEAF_CONFIG_KEY when set, else the first line of
    // config.key in the configuration folder. The file is refused when other users may read or
    // write it. Absent when neither holds a key.
    static std::optional<QString> sealingKey();
    // $SHEAF_HOME/config when SHEAF_HOME is set, else the application's configuration location.
    static QString configurationFolder();

    // value sealed under keyHex (64 hexadecimal digits) as an entry of the dictionary expects it;
    // absent when the key is not 64 hexadecimal digits.
    static std::optional<QString> seal(const QString& keyHex, const QString& value);
};

} // namespace sheaf::Constants::APIConstants

namespace sheaf {
using BuildConfiguration = Constants::APIConstants::BuildConfiguration;
} // namespace sheaf
