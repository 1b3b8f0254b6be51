/*
 * Backs the settings screen: builds the sections and rows the view shows, turns row selections
 * into actions, and carries them out. It works through the stored preferences, the app-icon store,
 * the user manager's analytics consent and the system's mail handler. setupDataSource describes
 * rows as plain maps keyed by id, and selectRow dispatches on those same ids, so the two must stay
 * in step. Changes are reported through signals such as sectionsChanged. When no mail program
 * takes a link, the mail actions emit mailUnavailable with what the mail would have held.
 */
#include "settings/SettingsViewController.h"

#include "store/UserStylePreferences.h"

#include "config/BuildConfiguration.h"
#include "platform/l10n/L10n.h"
#include "settings/AppIcons.h"
#include "settings/VelaUserManager.h"
#include "ui/AppThemeManager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

namespace sheaf {

namespace {

QString rowID(SettingsRowKind kind)
{
    // about, and any value outside the enum, reach the return after the switch.
    switch (kind) {
    case SettingsRowKind::writeToSupport:
        return QStringLiteral("writeToSupport");
    case SettingsRowKind::usageData:
        return QStringLiteral("usageData");
    case SettingsRowKind::shareApplication:
        return QStringLiteral("shareApplication");
    case SettingsRowKind::about:
        break;
    }
    return QStringLiteral("about");
}

// An entry of the information dictionary; empty text when it is missing or no text.
QString dictionaryText(const QString& key)
{
    // A missing entry gives an empty string, so callers such as viewDidLoad and applicationVersion
    // pass "" on rather than failing.
    return BuildConfiguration::text(key).value_or(QString());
}

} // namespace

VELASettingsController::VELASettingsController(QObject* parent)
    : QObject(parent)
{ }

VelaUserManager& VELASettingsController::velaManagerGlobal() const
{
    return VelaUserManager::shared();
}

CrossPromotionService& CrossPromotionService::shared()
{
    // Created on first use and never destroyed, so the returned reference stays valid for the rest
    // of the program.
    static CrossPromotionService* instance = new CrossPromotionService;
    return *instance;
}

SettingsViewController::SettingsViewController(QObject* parent)
    : VELASettingsController(parent)
{
    // Forwards every profile change as analyticsConsentChanged, whether or not the consent itself
    // changed.
    connect(&velaManagerGlobal(), &VelaUserManager::userProfileChanged, this,
        &SettingsViewController::analyticsConsentChanged);
}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::viewDidLoad()
{
    CrossPromotionService::shared().setAppStoreID(dictionaryText(BuildConfiguration::appStoreIDKey));
}

QVariantList SettingsViewController::setupDataSource() const
{
    // Every row is a map with the same five keys; value stays invalid for rows with no switch
    // state or text.
    auto row = [](const QString& id, const QString& title, const QString& symbol, const QString& accessory,
                   const QVariant& value = {}) {
        return QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("title"), title },
            { QStringLiteral("symbol"), symbol }, { QStringLiteral("accessory"), accessory },
            { QStringLiteral("value"), value } };
    };
    QVariantList sections;
    QVariantMap appIconRow = row(QStringLiteral("appIcon"), L10n::localizedString("App icon"),
        QStringLiteral("appicon"), QStringLiteral("disclosure"));
    // The icon row also carries the current icon name under "image".
    appIconRow.insert(QStringLiteral("image"), currentAppIcon());
    sections.append(QVariantMap { { QStringLiteral("rows"),
        QVariantList { appIconRow,
            row(QStringLiteral("classicViewerToolbar"), L10n::localizedString("Classic viewer toolbar"),
                QStringLiteral("toolbar"), QStringLiteral("switch"), classicViewerToolbar()) } } });

    // These rows appear in this fixed order, and besides its string id each one carries its kind
    // as an int.
    QVariantList predefined;
    for (SettingsRowKind kind : { SettingsRowKind::shareApplication, SettingsRowKind::writeToSupport,
             SettingsRowKind::usageData, SettingsRowKind::about }) {
        QVariantMap r;
        switch (kind) {
        case SettingsRowKind::shareApplication:
            r = row(rowID(kind), L10n::localizedString("Share Sheaf"), QStringLiteral("share"),
                QStringLiteral("disclosure"));
            break;
        case SettingsRowKind::writeToSupport:
            r = row(rowID(kind), L10n::localizedString("Write to support"), QStringLiteral("mail"),
                QStringLiteral("disclosure"));
            break;
        case SettingsRowKind::usageData:
            r = row(rowID(kind), L10n::localizedString("Share usage data"), QStringLiteral("usage"),
                QStringLiteral("switch"), analyticsConsent());
            break;
        case SettingsRowKind::about:
            r = row(rowID(kind), L10n::localizedString("Version"), QStringLiteral("info"), QStringLiteral("value"),
                applicationVersion());
            break;
        }
        r.insert(QStringLiteral("kind"), int(kind));
        predefined.append(r);
    }
    sections.append(QVariantMap { { QStringLiteral("rows"), predefined } });

    // A third section appears only when the promotion service lists other applications.
    const QVariantList others = CrossPromotionService::shared().otherApplications();
    if (!others.isEmpty())
        sections.append(QVariantMap { { QStringLiteral("rows"), others } });
    return sections;
}

void SettingsViewController::selectRow(const QString& id)
{
    // Ids match those from setupDataSource; the about row and unknown ids do nothing, and switch
    // rows toggle their current value.
    if (id == QLatin1String("appIcon"))
        emit iconChooserRequested();
    else if (id == rowID(SettingsRowKind::shareApplication))
        shareApplication();
    else if (id == rowID(SettingsRowKind::writeToSupport))
        writeToSupport();
    else if (id == rowID(SettingsRowKind::usageData))
        setAnalyticsConsent(!analyticsConsent());
    else if (id == QLatin1String("classicViewerToolbar"))
        setClassicViewerToolbar(!classicViewerToolbar());
}

bool SettingsViewController::classicViewerToolbar() const
{
    return loadClassicViewerToolbar();
}

void SettingsViewController::setClassicViewerToolbar(bool on)
{
    // Writing the value already stored does nothing and emits no signal.
    if (on == classicViewerToolbar())
        return;
    saveClassicViewerToolbar(on);
    emit classicViewerToolbarChanged();
}

QStringList SettingsViewController::appIcons() const
{
    return AppIcons::alternateIconNames();
}

QString SettingsViewController::currentAppIcon() const
{
    return AppIcons::currentIconName();
}

void SettingsViewController::chooseAppIcon(const QString& name)
{
    const QString before = currentAppIcon();
    // Only names from the alternate list are stored; anything else, "AppIcon" included, resets to
    // the primary icon. Choosing "AppIcon" while CustomIcon3 is in use therefore emits both
    // signals, and choosing it again emits nothing.
    AppIcons::setAlternateIconName(
        AppIcons::alternateIconNames().contains(name) ? std::optional<QString>(name) : std::nullopt);
    if (currentAppIcon() != before) {
        emit currentAppIconChanged();
        emit sectionsChanged();
    }
}

bool SettingsViewController::analyticsConsent() const
{
    // An unset consent reads as off.
    return velaManagerGlobal().analyticsConsent().value_or(false);
}

void SettingsViewController::setAnalyticsConsent(bool consent)
{
    // The stored consent is optional, so while it is unset neither true nor false compares equal,
    // and either choice is written and announced.
    if (velaManagerGlobal().analyticsConsent() == consent)
        return;
    velaManagerGlobal().setAnalyticsConsent(consent);
    emit sectionsChanged();
}

QColor SettingsViewController::setupSwitcherAndTintColor() const
{
    return AppThemeManager::shared().color(SemanticColor::accent);
}

QString SettingsViewController::shareText() const
{
    return dictionaryText(BuildConfiguration::storeLinkKey);
}

void SettingsViewController::shareApplication()
{
    emit shareSheetRequested(shareText());
}

void SettingsViewController::copyShareText()
{
    copyText(shareText());
}

void SettingsViewController::copyText(const QString& text)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
}

void SettingsViewController::sendShareTextByMail()
{
    // The link has no recipient; the share text goes percent-encoded into the body.
    const QByteArray body = QUrl::toPercentEncoding(shareText());
    // If the link cannot be opened, the view gets the share text with an empty address and subject
    // so it can offer another way.
    if (!openMail(QUrl::fromEncoded("mailto:?body=" + body, QUrl::StrictMode)))
        emit mailUnavailable(QString(), QString(), shareText());
}

bool SettingsViewController::openMail(const QUrl& url)
{
    // Where the desktop tells which program takes mail links, a machine without one is known
    // before the link is handed on (the opener would start and fail out of sight).
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Only a normal exit within three seconds with empty output counts as no mail handler. A
    // missing tool, a timeout or a crash falls through to openUrl, whose result is returned.
    if (!query.isEmpty()) {
        QProcess process;
        process.start(
            query, { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto") });
        if (process.waitForFinished(3000) && process.exitStatus() == QProcess::NormalExit
            && process.readAllStandardOutput().trimmed().isEmpty())
            return false;
    }
    return QDesktopServices::openUrl(url);
}

// For "A", "B" and "C" the result is "System: A B \n C\n".
QString SettingsViewController::supportMailBody(
    const QString& systemVersion, const QString& deviceModel, const QString& applicationVersion)
{
    // The format "System: %@ %@ \n %@\n", filled in order.
    return QStringLiteral("System: ") + systemVersion + QLatin1Char(' ') + deviceModel + QStringLiteral(" \n ")
        + applicationVersion + QLatin1Char('\n');
}

QUrl SettingsViewController::supportMailURL(const QString& address, const QString& body)
{
    // The address keeps its @ literal, while subject and body are fully percent-encoded so spaces,
    // newlines, & and ? cannot break the query.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@")
        + "?subject=" + QUrl::toPercentEncoding(supportSubject) + "&body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QUrl SettingsViewController::supportMailURL() const
{
    return supportMailURL(dictionaryText(BuildConfiguration::supportAddressKey),
        supportMailBody(systemVersion(), deviceModel(), applicationVersion()));
}

void SettingsViewController::writeToSupport()
{
    // On failure the view receives the same address, subject and body that the link would have
    // carried.
    if (!openMail(supportMailURL())) {
        emit mailUnavailable(dictionaryText(BuildConfiguration::supportAddressKey), supportSubject,
            supportMailBody(systemVersion(), deviceModel(), applicationVersion()));
    }
}

QString SettingsViewController::systemVersion()
{
    return QSysInfo::prettyProductName();
}

QString SettingsViewController::deviceModel()
{
    // The DMI product name exposed through Linux sysfs; only its first line, up to 128 bytes, is
    // read.
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (file.open(QIODevice::ReadOnly)) {
        const QString model = QString::fromUtf8(file.readLine(128)).trimmed();
        if (!model.isEmpty())
            return model;
    }
    // When that file is unreadable or blank, the CPU architecture is returned in place of a model
    // name.
    return QSysInfo::currentCpuArchitecture();
}

QString SettingsViewController::applicationVersion()
{
    return dictionaryText(BuildConfiguration::shortVersionKey);
}

void SettingsViewController::settingsClose()
{
    // Only emits; closing the screen is up to whatever handles closeRequested.
    emit closeRequested();
}

} // namespace sheaf
