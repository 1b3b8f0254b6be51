#pragma once

// The settings screen's controller: which of the application's rows appear, in which order, and
// what they do. SettingsView.qml draws it.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>

namespace sheaf {

class VelaUserManager;

// The predefined settings rows and their numbers: sharing the application (15), writing to
// support (10), the usage-data choice (12) and the version (17).
enum class SettingsRowKind { writeToSupport = 10, usageData = 12, shareApplication = 15, about = 17 };

// The base of the settings table controllers: it reaches the global user manager, which keeps the
// usage-data choice.
class VELASettingsController : public QObject {
    Q_OBJECT

public:
    explicit VELASettingsController(QObject* parent = nullptr);
    VelaUserManager& velaManagerGlobal() const;
};

// Other applications of Sheaf's makers, for a section of their own; it knows none, so the section
// stays away.
class CrossPromotionService {
public:
    static CrossPromotionService& shared();
    void setAppStoreID(const QString& id) { m_appStoreID = id; }
    const QString& appStoreID() const { return m_appStoreID; }
    QVariantList otherApplications() const { return {}; }

private:
    QString m_appStoreID;
};

class SettingsViewController : public VELASettingsController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList sections READ setupDataSource NOTIFY sectionsChanged)
    Q_PROPERTY(QStringList appIcons READ appIcons CONSTANT)
    Q_PROPERTY(QString currentAppIcon READ currentAppIcon NOTIFY currentAppIconChanged)
    Q_PROPERTY(bool analyticsConsent READ analyticsConsent WRITE setAnalyticsConsent NOTIFY analyticsConsentChanged)
    // The viewer's classic toolbar layout, a display preference.
    Q_PROPERTY(bool classicViewerToolbar READ classicViewerToolbar WRITE setClassicViewerToolbar NOTIFY
            classicViewerToolbarChanged)
    Q_PROPERTY(QColor switchTintColor READ setupSwitcherAndTintColor CONSTANT)
    Q_PROPERTY(QString shareText READ shareText CONSTANT)

public:
    static inline const QString supportSubject = QStringLiteral("Support for Sheaf");

    explicit SettingsViewController(QObject* parent = nullptr);
    ~SettingsViewController() override;

    // Hands the store identifier ("VELAAppID") to the cross-promotion service.
    Q_INVOKABLE void viewDidLoad();

    // The sections in order: [{ "rows": [{ "id", "kind", "title", "symbol", "accessory", "value" }] }].
    // "id" is "appIcon" or the row kind's name; "accessory" is "disclosure", "switch" or "value".
    // The "App icon" row's "image" names the icon in use; the sections change when it does.
    QVariantList setupDataSource() const;
    Q_INVOKABLE void selectRow(const QString& id);

    QStringList appIcons() const;
    QString currentAppIcon() const;
    // Chooses an icon by name; anything that is no alternative icon goes back to the primary one.
    Q_INVOKABLE void chooseAppIcon(const QString& name);

    bool analyticsConsent() const;
    void setAnalyticsConsent(bool consent);

    bool classicViewerToolbar() const;
    void setClassicViewerToolbar(bool on);

    QColor setupSwitcherAndTintColor() const;

    // The store link's text, the one item of the share sheet.
    QString shareText() const;
    Q_INVOKABLE void shareApplication();
    Q_INVOKABLE void copyShareText();
    Q_INVOKABLE void sendShareTextByMail();

    Q_INVOKABLE void writeToSupport();
    // Puts text on the clipboard (the mail sheet's Copy buttons).
    Q_INVOKABLE void copyText(const QString& text);
    // Hands a mail to the mail program; false when there is none to take it (no handler of mail
    // links, or the system refused the link).
    static bool openMail(const QUrl& url);
    // The support mail for this system, device and version.
    QUrl supportMailURL() const;
    // "System: <system version> <device model> \n <application version>\n".
    static QString supportMailBody(
        const QString& systemVersion, const QString& deviceModel, const QString& applicationVersion);
    static QUrl supportMailURL(const QString& address, const QString& body);
    static QString systemVersion();
    static QString deviceModel();
    static QString applicationVersion();

    Q_INVOKABLE void settingsClose();

signals:
    void sectionsChanged();
    void currentAppIconChanged();
    void analyticsConsentChanged();
    void classicViewerToolbarChanged();
    void iconChooserRequested();
    void shareSheetRequested(const QString& text);
    // A mail could not be handed to a mail program: the screen offers what it would have held to
    // copy (address and subject may be empty).
    void mailUnavailable(const QString& address, const QString& subject, const QString& body);
    void closeRequested();
};

} // namespace sheaf
