/*
 * The user manager singleton. initialize stores the configuration and the identifier callback,
 * then on a later main-queue turn runs onReady and emits ready. The usage-data choice lives in the
 * default settings under analyticsConsentKey: analyticsConsent reads it back, currentUserProfile
 * wraps it in a one-field map, and setAnalyticsConsent writes it, reconfigures the usage-analytics
 * reporter with the rebuilt profile and emits userProfileChanged.
 */
#include "settings/VelaUserManager.h"

#include "analytics/UsageAnalyticsReporter.h"
#include "platform/reactive/MainQueue.h"
#include "store/UserStylePreferences.h"

namespace sheaf {

VelaUserManager::VelaUserManager(QObject* parent)
    : QObject(parent)
{ }

VelaUserManager& VelaUserManager::shared()
{
    // Created on the first call; C++ makes the initialization of a function-local static happen
    // once, even across threads.
    static VelaUserManager* instance = new VelaUserManager;
    return *instance;
}

// Chosen at compile time: it depends only on whether QT_DEBUG is defined.
TargetEnvironment VelaUserManager::targetEnvironment()
{
#ifdef QT_DEBUG
    return TargetEnvironment::debug;
#else
    return TargetEnvironment::production;
#endif
}

void VelaUserManager::initialize(const UserManagerConfiguration& configuration, std::shared_ptr<AnalyticsProtocol>,
    const std::optional<QString>&, std::function<UserManagerAppInfo()> onReady,
    std::function<void(const QString&)> onUserIdentifier)
{
    m_configuration = configuration;
    m_onUserIdentifier = std::move(onUserIdentifier);
    // ready is emitted even without onReady; m_appInfo then stays empty.
    MainQueue::async(this, [this, onReady = std::move(onReady)] {
        if (onReady)
            m_appInfo = onReady();
        emit ready();
    });
}

std::optional<bool> VelaUserManager::analyticsConsent() const
{
    const auto settings = defaultSettings();
    const QVariant value = settings->value(analyticsConsentKey);
    if (!value.isValid())
        return std::nullopt;
    // Only a stored Boolean (true/false, as the settings file writes it) counts.
    const QString text = value.toString();
    // The comparison is on text, so a stored "true" counts, while a stored 1 or "yes" gives no
    // choice.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<QVariantMap> VelaUserManager::currentUserProfile() const
{
    const std::optional<bool> consent = analyticsConsent();
    if (!consent)
        return std::nullopt;
    return QVariantMap { { QString::fromLatin1(UsageAnalyticsReporter::consentField), *consent } };
}

void VelaUserManager::setAnalyticsConsent(bool consent)
{
    {
        const auto settings = defaultSettings();
        settings->setValue(analyticsConsentKey, consent);
        // sync writes the choice before currentUserProfile reads the settings again, so the
        // reporter is configured with the new value.
        settings->sync();
    }
    UsageAnalyticsReporter::shared()->configure(currentUserProfile());
    emit userProfileChanged();
}

void VelaUserManager::reportUserIdentifier(const QString& identifier)
{
    // An empty identifier is dropped.
    if (m_onUserIdentifier && !identifier.isEmpty())
        m_onUserIdentifier(identifier);
}

} // namespace sheaf
