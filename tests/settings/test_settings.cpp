// The settings screen's controller: rows and their order, the support mail, the application
// icons and the usage-data choice, over the real settings store in a temporary SHEAF_HOME.

#ifndef Q_MOC_RUN
#include "analytics/UsageAnalyticsReporter.h"
#endif
#include "settings/AppIcons.h"
#include "settings/SettingsViewController.h"
#include "settings/VelaUserManager.h"
#include "store/UserStylePreferences.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <QUrlQuery>

using namespace sheaf;

// Takes mail links in place of a mail program.
class MailProgram : public QObject {
    Q_OBJECT

public slots:
    // Called by name from QDesktopServices once registered as the mailto handler, so the slot's
    // name and signature must stay as they are.
    void open(const QUrl& url) { opened.append(url); }

public:
    // Each link handed to open, in the order it arrived.
    QList<QUrl> opened;
};

// Every test builds its own controller, but all of them share one settings store under m_home. Qt
// Test runs the private slots in declaration order, so a value one test leaves stored is what the
// next test finds. For example, the stored icon left by chosenIconIsStoredAndUsed is reset at the
// start of appIconRowShowsTheIconInUse.
class SettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Runs before every other slot, so SHEAF_HOME points at the temporary folder before any
    // controller or defaultSettings() reads it.
    void initTestCase()
    {
        // The folder is created with the test object and removed when the object is destroyed, so
        // nothing stored outlives the run.
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    void rowsInOrder()
    {
        SettingsViewController controller;
        // Each section is a map whose "rows" entry is a list of row maps with keys such as title,
        // accessory, kind, id, image and value.
        const QVariantList sections = controller.setupDataSource();
        QCOMPARE(sections.size(), 2);
        const QVariantList first = sections[0].toMap().value(QStringLiteral("rows")).toList();
        QCOMPARE(first.size(), 2);
        QCOMPARE(first[0].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("App icon"));
        QCOMPARE(first[0].toMap().value(QStringLiteral("accessory")).toString(), QStringLiteral("disclosure"));
        QCOMPARE(first[1].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Classic viewer toolbar"));
        QCOMPARE(first[1].toMap().value(QStringLiteral("accessory")).toString(), QStringLiteral("switch"));

        // Both the kinds, compared as bare numbers, and the ids pin the order of the second
        // section's rows; usageDataChoice relies on that order.
        QList<int> kinds;
        QStringList ids;
        for (const QVariant& row : sections[1].toMap().value(QStringLiteral("rows")).toList()) {
            kinds.append(row.toMap().value(QStringLiteral("kind")).toInt());
            ids.append(row.toMap().value(QStringLiteral("id")).toString());
        }
        QCOMPARE(kinds, (QList<int> { 15, 10, 12, 17 }));
        QCOMPARE(ids,
            (QStringList { QStringLiteral("shareApplication"), QStringLiteral("writeToSupport"),
                QStringLiteral("usageData"), QStringLiteral("about") }));
    }

    // The classic toolbar switch is kept with the display preferences and read back by a new
    // controller; the row's tap flips it.
    void classicViewerToolbarIsStored()
    {
        {
            // The inner scope destroys this controller before the read-back below, so the checks
            // show the value outlives the controller that set it.
            SettingsViewController controller;
            QCOMPARE(controller.classicViewerToolbar(), false);
            QSignalSpy changed(&controller, &SettingsViewController::classicViewerToolbarChanged);
            controller.selectRow(QStringLiteral("classicViewerToolbar"));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(controller.classicViewerToolbar(), true);
        }
        QCOMPARE(loadClassicViewerToolbar(), true);
        // The store keeps the switch as the text "true", not as a typed Boolean.
        QCOMPARE(defaultSettings()->value(classicViewerToolbarKey).toString(), QStringLiteral("true"));
        SettingsViewController controller;
        QCOMPARE(controller.classicViewerToolbar(), true);
        // This writes straight through to the store and leaves the switch off for the tests that
        // follow.
        controller.setClassicViewerToolbar(false);
        QCOMPARE(loadClassicViewerToolbar(), false);
    }

    void rowActions()
    {
        SettingsViewController controller;
        controller.viewDidLoad();
        QCOMPARE(CrossPromotionService::shared().appStoreID(), QStringLiteral("org.sheaf.Sheaf"));

        QSignalSpy chooser(&controller, &SettingsViewController::iconChooserRequested);
        QSignalSpy share(&controller, &SettingsViewController::shareSheetRequested);
        QSignalSpy close(&controller, &SettingsViewController::closeRequested);
        controller.selectRow(QStringLiteral("appIcon"));
        controller.selectRow(QStringLiteral("shareApplication"));
        // The close spy covers both the about row and settingsClose, and exactly one close is
        // expected across the two.
        controller.selectRow(QStringLiteral("about"));
        controller.settingsClose();
        QCOMPARE(chooser.count(), 1);
        QCOMPARE(share.count(), 1);
        // The share request carries the link to share as its first argument.
        QCOMPARE(share.first().first().toString(), QStringLiteral("https://sheaf.example.org/get"));
        QCOMPARE(close.count(), 1);
    }

    // The body has the form "System: <system> <device> \n <version>\n". For 17.2, iPad and 1.4
    // this gives "System: 17.2 iPad \n 1.4\n". An empty version still keeps both line breaks.
    void supportMailBody_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("body");
        QTest::newRow("edge case") << "17.2"
                                   << "iPad"
                                   << "1.4"
                                   << "System: 17.2 iPad \n 1.4\n";
        QTest::newRow("no version") << "17.2"
                                    << "iPad"
                                    << ""
                                    << "System: 17.2 iPad \n \n";
    }
    void supportMailBody()
    {
        QFETCH(QString, system);
        QFETCH(QString, device);
        QFETCH(QString, version);
        QFETCH(QString, body);
        const QString text = SettingsViewController::supportMailBody(system, device, version);
        QCOMPARE(text, body);
        // Because the body ends with a line break, splitting it yields three parts, and the last
        // part is empty.
        if (!version.isEmpty()) {
            // Two lines, each ending with a line break.
            QCOMPARE(text.split(u'\n'),
                (QStringList { QStringLiteral("System: 17.2 iPad "), QStringLiteral(" 1.4"), QString() }));
        }
    }

    void supportMailURL()
    {
        const QString body = SettingsViewController::supportMailBody(
            QStringLiteral("Debian 12 & more=#+"), QStringLiteral("Model?"), QStringLiteral("0.1.0"));
        const QUrl url = SettingsViewController::supportMailURL(QStringLiteral("support@sheaf.example.org"), body);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(), QStringLiteral("support@sheaf.example.org"));
        const QUrlQuery query(url);
        QCOMPARE(
            query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Support for Sheaf"));
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);
        // Spaces in the body must reach the encoded link percent-encoded, never as raw spaces.
        QVERIFY(!url.toEncoded().contains(' '));

        SettingsViewController controller;
        // The live link uses the running application's version, so only the end of the body is
        // checked.
        const QUrlQuery live(controller.supportMailURL());
        QVERIFY(live.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .endsWith(QStringLiteral(" \n ") + SettingsViewController::applicationVersion() + u'\n'));
    }

    void appIcons()
    {
        SettingsViewController controller;
        const QStringList icons = controller.appIcons();
        // The alternatives are exactly CustomIcon1 through CustomIcon24, in that order.
        QCOMPARE(icons.size(), 24);
        QCOMPARE(icons.first(), QStringLiteral("CustomIcon1"));
        QCOMPARE(icons.last(), QStringLiteral("CustomIcon24"));
        // Raw pixel bytes of each 48-pixel rendering; 24 distinct entries show that no two icons
        // draw the same picture.
        QSet<QByteArray> pictures;
        for (const QString& name : icons) {
            const QImage image = AppIcons::render(name, 48);
            QVERIFY2(!image.isNull(), qPrintable(name));
            pictures.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        }
        QCOMPARE(pictures.size(), 24);
        // Names out of range (0 and 25), with a leading zero, or shaped like a path all render as
        // a null image.
        for (const QString& name : { QStringLiteral("CustomIcon0"), QStringLiteral("CustomIcon25"),
                 QStringLiteral("CustomIcon01"), QStringLiteral("../icon") })
            QVERIFY(AppIcons::render(name, 48).isNull());
    }

    void chosenIconIsStoredAndUsed()
    {
        SettingsViewController controller;
        // With nothing stored, the primary icon is reported.
        QCOMPARE(controller.currentAppIcon(), QStringLiteral("AppIcon"));
        QSignalSpy changed(&controller, &SettingsViewController::currentAppIconChanged);

        controller.chooseAppIcon(QStringLiteral("CustomIcon7"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(defaultSettings()->value(AppIcons::settingsKey).toString(), QStringLiteral("CustomIcon7"));
        // A fresh controller reads the choice back from the store.
        QCOMPARE(SettingsViewController().currentAppIcon(), QStringLiteral("CustomIcon7"));
        // QImage equality also compares formats, so the window icon is converted to the format
        // that AppIcons::render returns.
        const QImage shown = QGuiApplication::windowIcon().pixmap(48, 48).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown, AppIcons::render(QStringLiteral("CustomIcon7"), 48));

        // Anything that is no alternative goes back to the primary icon.
        controller.chooseAppIcon(QStringLiteral("Nope"));
        QCOMPARE(controller.currentAppIcon(), QStringLiteral("AppIcon"));
        // An unknown name removes the key rather than storing the primary name.
        QVERIFY(!defaultSettings()->contains(AppIcons::settingsKey));
        // Writing the store directly bypasses chooseAppIcon, so this checks that currentAppIcon
        // vets the stored value when it reads it. The value stays in the store afterwards.
        defaultSettings()->setValue(AppIcons::settingsKey, QStringLiteral("../../etc/passwd"));
        QCOMPARE(controller.currentAppIcon(), QStringLiteral("AppIcon"));
    }

    // The "App icon" row shows the icon in use, and changes with it.
    void appIconRowShowsTheIconInUse()
    {
        SettingsViewController controller;
        // Returns to the primary icon whatever an earlier test left stored, so the first check has
        // a known value.
        controller.chooseAppIcon(QString());
        // Rebuilds the data source on every call, so each check sees the row as it is now.
        const auto rowImage = [&] {
            return controller.setupDataSource()[0]
                .toMap()
                .value(QStringLiteral("rows"))
                .toList()[0]
                .toMap()
                .value(QStringLiteral("image"));
        };
        QCOMPARE(rowImage().toString(), QStringLiteral("AppIcon"));
        QSignalSpy sections(&controller, &SettingsViewController::sectionsChanged);
        controller.chooseAppIcon(QStringLiteral("CustomIcon3"));
        QCOMPARE(sections.count(), 1);
        QCOMPARE(rowImage().toString(), QStringLiteral("CustomIcon3"));
        // Choosing the icon already in use emits no sectionsChanged.
        controller.chooseAppIcon(QStringLiteral("CustomIcon3"));
        QCOMPARE(sections.count(), 1);
        controller.chooseAppIcon(QString());
        QCOMPARE(rowImage().toString(), QStringLiteral("AppIcon"));
    }

    // No mail program on this machine: the mail's contents are offered to copy. With a program
    // that takes mail links, it gets the link and nothing else shows.
    void mailWithoutAndWithAMailProgram()
    {
        SettingsViewController controller;
        QSignalSpy unavailable(&controller, &SettingsViewController::mailUnavailable);
        // With no mailto handler registered, the controller emits mailUnavailable with three
        // arguments: the recipient, the subject and the body.
        controller.writeToSupport();
        QCOMPARE(unavailable.count(), 1);
        QCOMPARE(unavailable[0][0].toString(), controller.supportMailURL().path());
        QVERIFY(!unavailable[0][0].toString().isEmpty());
        QCOMPARE(unavailable[0][1].toString(), QStringLiteral("Support for Sheaf"));
        QCOMPARE(unavailable[0][2].toString(),
            SettingsViewController::supportMailBody(SettingsViewController::systemVersion(),
                SettingsViewController::deviceModel(), SettingsViewController::applicationVersion()));
        // Sharing by mail has no recipient, and its body is the share text.
        controller.sendShareTextByMail();
        QCOMPARE(unavailable.count(), 2);
        QCOMPARE(unavailable[1][0].toString(), QString());
        QCOMPARE(unavailable[1][2].toString(), controller.shareText());

        MailProgram program;
        // Routes every mailto link opened through QDesktopServices to program.open, so
        // mailUnavailable must not fire.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &program, "open");
        controller.writeToSupport();
        controller.sendShareTextByMail();
        // Unregistered before any check below can return early, so the handler never outlives the
        // stack object it points at.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(unavailable.count(), 2);
        // One link for support and one for the share text, in call order.
        QCOMPARE(program.opened.size(), 2);
        QCOMPARE(program.opened[0], controller.supportMailURL());

        controller.copyText(QStringLiteral("support text"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("support text"));
    }

    void usageDataChoice()
    {
        // Clears any stored choice so the controller starts with no decision made.
        defaultSettings()->remove(VelaUserManager::analyticsConsentKey);
        SettingsViewController controller;
        // No profile until the user chooses: collection stays off.
        QVERIFY(!VelaUserManager::shared().currentUserProfile());
        QVERIFY(!controller.analyticsConsent());
        // Given no profile, the reporter keeps collection off.
        UsageAnalyticsReporter::shared()->configure(VelaUserManager::shared().currentUserProfile());
        QVERIFY(!UsageAnalyticsReporter::shared()->isCollectionEnabled());

        QSignalSpy changed(&controller, &SettingsViewController::analyticsConsentChanged);
        controller.selectRow(QStringLiteral("usageData"));
        QVERIFY(controller.analyticsConsent());
        // At least one change is required; the signal may be emitted more than once.
        QVERIFY(changed.count() >= 1);
        QVERIFY(UsageAnalyticsReporter::shared()->isCollectionEnabled());
        QCOMPARE(defaultSettings()->value(VelaUserManager::analyticsConsentKey).toString(), QStringLiteral("true"));
        const QVariantMap profile = *VelaUserManager::shared().currentUserProfile();
        QCOMPARE(profile.value(QString::fromLatin1(UsageAnalyticsReporter::consentField)), QVariant(true));
        // Row 2 of the second section is usageData, per the order fixed in rowsInOrder.
        const QVariantList rows = controller.setupDataSource()[1].toMap().value(QStringLiteral("rows")).toList();
        QCOMPARE(rows[2].toMap().value(QStringLiteral("value")), QVariant(true));

        // Turning consent off stores an explicit false, which is distinct from the empty optional
        // that means no choice was made.
        controller.setAnalyticsConsent(false);
        QVERIFY(!UsageAnalyticsReporter::shared()->isCollectionEnabled());
        QCOMPARE(VelaUserManager::shared().analyticsConsent(), std::optional<bool>(false));

        // A stored value that is not a Boolean is no choice.
        defaultSettings()->setValue(VelaUserManager::analyticsConsentKey, QStringLiteral("yes"));
        // The non-Boolean text leaves the manager with no profile, the same as when the key is
        // missing.
        QVERIFY(!VelaUserManager::shared().currentUserProfile());
    }
};

// Creates the application object that the clipboard, the window icon and QDesktopServices need,
// then runs the slots.
QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
