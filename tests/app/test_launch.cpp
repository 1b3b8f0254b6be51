// Start-up and routing with the real delegates, scenes and container on a temporary library,
// driven by a real event loop. Scenes here have no screen (no QML engine); the smoke test starts
// the real window.

#include "analytics/AnalyticsService.h"
#include "analytics/RecordingTracker.h"
#include "analytics/VelaAnalyticsProxy.h"
#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/DeepLinkManager.h"
#include "app/Dependencies.h"
#include "app/EnvironmentController.h"
#include "app/NotificationCenter.h"
#include "app/RootViewController.h"
#include "app/SceneDelegate.h"
#include "app/VELAManager.h"
#include "browser/HomeViewModel.h"
#include "store/UserStylePreferences.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace sheaf;

namespace {

// The web and custom-scheme forms of the links used below; the web forms arrive as user
// activities, and the custom-scheme form arrives in URL contexts and notifications.
const QUrl kImportPhotoWeb(QStringLiteral("https://sheaf.example.org/import-photo"));
const QUrl kImportFileWeb(QStringLiteral("https://sheaf.example.org/import-file"));
const QUrl kImportPhoto(QStringLiteral("sheaf://host/import-photo"));

// An analytics facade whose only tracker records, for a container of a test's own.
std::shared_ptr<AnalyticsService> recordingAnalytics()
{
    // Each call builds its own recording tracker and keeps no handle to it, so tests that inspect
    // events (layoutClass) build their own instead.
    return std::make_shared<AnalyticsService>(std::make_shared<VelaAnalyticsProxy>(
        std::vector<std::shared_ptr<Tracker>> { std::make_shared<RecordingTracker>() }));
}

QByteArray notificationPayload(const QUrl& link)
{
    return "{\"custom\":{\"a\":{\"deeplink\":\"" + link.toEncoded() + "\"}}}";
}

// One launch of the application: container, delegate, one scene without a screen.
struct Launch {
    QTemporaryDir documents;
    // Declared before dependencies, which is given it, so it is built first and destroyed after
    // the container.
    DeepLinkManager deepLinks;
    std::unique_ptr<Dependencies> dependencies;
    Application application;
    std::unique_ptr<AppDelegate> delegate;
    WindowScene* scene = nullptr;

    // A null documentsDirectory selects the temporary folder, while an empty but non-null string
    // is passed on as it is (see libraryUnavailableShowsNothing). The delegate is set on the
    // application before launching, the notification is copied into the launch options, and only
    // then is the scene connected and made active.
    explicit Launch(const SceneConnectionOptions& options = {}, const QString& documentsDirectory = QString())
    {
        dependencies
            = std::make_unique<Dependencies>(documentsDirectory.isNull() ? documents.path() : documentsDirectory,
                EnvironmentController::live(), recordingAnalytics(), deepLinks);
        delegate = std::make_unique<AppDelegate>(*dependencies);
        application.setDelegate(delegate.get());
        LaunchOptions launchOptions;
        if (options.notificationResponse)
            launchOptions.notification = options.notificationResponse;
        delegate->didFinishLaunching(launchOptions);
        scene = application.connectScene(SceneSession {}, options, nullptr);
        scene->setActivationState(SceneActivationState::foregroundActive);
    }
    ~Launch()
    {
        // The scene is owned here as a raw pointer, so it is deleted first, and then the delegate,
        // before the container and the application members go.
        delete scene;
        delegate.reset();
    }
    SceneDelegate* sceneDelegate() const { return scene->delegate(); }
    SceneWindow* window() const { return sceneDelegate()->window(); }
    // Null until the onboarding container hands over, since qobject_cast gives null while the
    // window's root is something else.
    RootViewController* root() const { return qobject_cast<RootViewController*>(window()->rootViewController()); }
    // The interface is up once the onboarding container has handed over.
    bool interfaceUp() const { return deepLinks.appUILoaded() && root(); }
};

} // namespace

class LaunchTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    void coldLaunchWithoutLink()
    {
        Launch launch;
        // The folder is created before the event loop runs, so it is already there when the home
        // view-model first lists the library.
        QDir(launch.documents.path() + QStringLiteral("/Documents")).mkpath(QStringLiteral("Letters"));
        // The library exists before any screen does.
        QVERIFY(QDir(launch.documents.path() + QStringLiteral("/Documents")).exists());
        // Nothing has run the event loop yet, so the hand-over to the root has not happened.
        QVERIFY(!launch.root());

        QTRY_VERIFY(launch.interfaceUp());
        RootViewController* root = launch.root();
        QCOMPARE(root->destination(), std::optional<Destination>(Destination::home));
        QVERIFY(!root->documentsDestination());
        // The home view-model lists the library root, with the container's services.
        HomeViewModel* home = root->homeViewModel();
        QVERIFY(home);
        QCOMPARE(home->items()->count(), 1);
        QCOMPARE(home->items()->names(), QStringList { QStringLiteral("Letters") });
        QCOMPARE(home->title(), QStringLiteral("Sheaf"));
        QVERIFY(!home->isSubfolder());
        // Lets queued work run, to show that neither picker is raised without a link.
        QTest::qWait(50);
        QVERIFY(!home->showImagePicker());
        QVERIFY(!home->showDocumentPicker());
        QCOMPARE(launch.sceneDelegate()->rootViewController(), root);
        QCOMPARE(VELAManager::shared().rootViewController(), root);
        QCOMPARE(VELAManager::shared().topViewController(), root);
        QVERIFY(launch.window()->isKeyWindow());
        QVERIFY(!launch.deepLinks.pendingDeeplink());
        QVERIFY(launch.dependencies->thumbnailCacheManager());
        QCOMPARE(launch.dependencies->thumbnailCacheManager()->count(), std::size_t(0));
        QVERIFY(launch.dependencies->thumbnailGenerator());
        // The user manager, once ready, has been given the application's display name.
        QTRY_VERIFY(VelaUserManager::shared().appInfo().has_value());
        QCOMPARE(VelaUserManager::shared().appInfo()->displayName, QStringLiteral("Sheaf"));
    }

    void coldLaunchFromImportPhotoLink()
    {
        SceneConnectionOptions options;
        options.userActivities.append(UserActivity { kImportPhotoWeb });
        Launch launch(options);
        // The link waits until the interface is up.
        QCOMPARE(launch.deepLinks.pendingDeeplink()->url, kImportPhotoWeb);

        QTRY_VERIFY(launch.interfaceUp());
        RootViewController* root = launch.root();
        QCOMPARE(root->destination(), std::optional<Destination>(Destination::importPhoto));
        QCOMPARE(root->documentsDestination()->kind, DocumentsDestination::Kind::importPhoto);
        // The root itself is the controller the documents destination presents from.
        QCOMPARE(root->documentsDestination()->controller.data(), root);
        QCOMPARE(root->viewControllerProvider()->viewController(), root);
        // The home view-model opens the photo picker, presented from the root.
        HomeViewModel* home = root->homeViewModel();
        QVERIFY(home);
        QTRY_VERIFY(home->showImagePicker());
        QVERIFY(!home->showDocumentPicker());
        QCOMPARE(home->importPresentationTarget(), root);

        // Half a second later the waiting link is played; the root already shows it, so the photo
        // picker is not asked for a second time.
        QSignalSpy requested(root, &RootViewController::destinationRequested);
        QSignalSpy picker(home, &DocumentsViewModel::showImagePickerChanged);
        QTRY_VERIFY(!launch.deepLinks.pendingDeeplink());
        QTest::qWait(50);
        QCOMPARE(requested.count(), 0);
        QCOMPARE(picker.count(), 0);
        QCOMPARE(launch.root(), root);
    }

    void notificationWaitsForTheMainInterface()
    {
        SceneConnectionOptions options;
        // The notification reaches both the launch options and the scene options, and it becomes
        // the pending link, with push notification as its source.
        options.notificationResponse = NotificationResponse { notificationPayload(kImportPhoto) };
        Launch launch(options);
        QCOMPARE(launch.deepLinks.pendingDeeplink()->url, kImportPhoto);
        QCOMPARE(launch.deepLinks.pendingDeeplink()->source, ActionSource::pushNotification);
        QVERIFY(!launch.deepLinks.appUILoaded());

        QTRY_VERIFY(launch.interfaceUp());
        RootViewController* root = launch.root();
        // The first screen is home; the notification's link follows once the interface is up.
        QCOMPARE(root->destination(), std::optional<Destination>(Destination::home));
        // The spy is attached before the link is played, so the count goes from zero to exactly
        // one.
        QSignalSpy requested(root, &RootViewController::destinationRequested);
        QCOMPARE(requested.count(), 0);
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toString(), QStringLiteral("import-photo"));
        QVERIFY(!launch.deepLinks.pendingDeeplink());
    }

    void malformedNotificationLeadsHome()
    {
        SceneConnectionOptions options;
        // The deeplink is a number, not a string, so no link can be read from it.
        options.notificationResponse = NotificationResponse { QByteArray("{\"custom\":{\"a\":{\"deeplink\":7}}}") };
        options.urlContexts.append(OpenURLContext { kImportPhoto });
        Launch launch(options);
        // No link in the notification: the URL context is taken instead.
        QCOMPARE(launch.deepLinks.pendingDeeplink()->url, kImportPhoto);
        QCOMPARE(launch.deepLinks.pendingDeeplink()->source, ActionSource::openedLink);
        QTRY_VERIFY(launch.interfaceUp());
        // Even with the URL context pending, the first screen is still home.
        QCOMPARE(launch.root()->destination(), std::optional<Destination>(Destination::home));
    }

    void linkWhileInactiveIsPlayedOnceWhenActive()
    {
        Launch launch;
        QTRY_VERIFY(launch.interfaceUp());
        // Let the check that follows the hand-over pass first.
        QTest::qWait(DeepLinkManager::pendingLinkDelayMs + 100);
        RootViewController* root = launch.root();
        QSignalSpy requested(root, &RootViewController::destinationRequested);
        QSignalSpy picker(root->homeViewModel(), &DocumentsViewModel::showImagePickerChanged);

        // While the scene is inactive, an opened URL is only stored, and it is still not played
        // after the full delay.
        launch.scene->setActivationState(SceneActivationState::foregroundInactive);
        launch.sceneDelegate()->sceneOpenURLContexts(launch.scene, { OpenURLContext { kImportPhoto } });
        QCOMPARE(launch.deepLinks.pendingDeeplink()->url, kImportPhoto);
        QTest::qWait(DeepLinkManager::pendingLinkDelayMs + 100);
        QCOMPARE(requested.count(), 0);

        launch.scene->setActivationState(SceneActivationState::foregroundActive);
        // A single pass of events after activation is not enough: the link is played later, which
        // QTRY waits for.
        QCoreApplication::processEvents();
        QCOMPARE(requested.count(), 0);
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toString(), QStringLiteral("import-photo"));
        QVERIFY(!launch.deepLinks.pendingDeeplink());
        // Another full delay shows that the played link is not replayed.
        QTest::qWait(DeepLinkManager::pendingLinkDelayMs + 100);
        QCOMPARE(requested.count(), 1);
        // The running home screen's view-model raised the photo picker, once.
        QVERIFY(root->homeViewModel()->showImagePicker());
        QCOMPARE(picker.count(), 1);
        QCOMPARE(root->homeViewModel()->importPresentationTarget(), root);
        // Routing never replaces the root.
        QCOMPARE(launch.root(), root);
    }

    void linksBeforeTheInterfaceWait()
    {
        Launch launch;
        // Handed over while the scene is still connecting: queued, played after the hand-over.
        launch.sceneDelegate()->sceneOpenURLContexts(launch.scene, { OpenURLContext { kImportPhoto } });
        // The link came before the hand-over, so the interface is not marked loaded yet.
        QVERIFY(!launch.deepLinks.appUILoaded());
        QCOMPARE(launch.deepLinks.pendingDeeplink()->url, kImportPhoto);
        QTRY_VERIFY(launch.interfaceUp());
        QSignalSpy requested(launch.root(), &RootViewController::destinationRequested);
        QTRY_COMPARE(requested.count(), 1);
    }

    void universalLinkReplacesTheRoot()
    {
        Launch launch;
        QTRY_VERIFY(launch.interfaceUp());
        // QPointer clears itself when the old root is deleted, which QTRY_VERIFY(!before) waits
        // for below.
        QPointer<RootViewController> before = launch.root();
        QSignalSpy oldRequests(before.data(), &RootViewController::destinationRequested);

        launch.sceneDelegate()->sceneContinueUserActivity(launch.scene, UserActivity { kImportFileWeb });
        QTRY_VERIFY(launch.root() != before);
        RootViewController* after = launch.root();
        // The link is opened by building a new root with the destination, not by a request on the
        // old root, which therefore records none.
        QCOMPARE(after->destination(), std::optional<Destination>(Destination::importFile));
        QCOMPARE(after->documentsDestination()->kind, DocumentsDestination::Kind::importFile);
        QTRY_VERIFY(after->homeViewModel()->showDocumentPicker());
        QCOMPARE(launch.sceneDelegate()->rootViewController(), after);
        QCOMPARE(VELAManager::shared().rootViewController(), after);
        QTRY_VERIFY(!before);
        QCOMPARE(oldRequests.count(), 0);

        // An "other" link is the application's own: nothing is opened, the root stays.
        QSignalSpy requests(after, &RootViewController::destinationRequested);
        // A link whose last component is "other" requests nothing and keeps the current root.
        launch.sceneDelegate()->sceneOpenURLContexts(
            launch.scene, { OpenURLContext { QUrl(QStringLiteral("sheaf://host/other")) } });
        QTest::qWait(50);
        QCOMPARE(requests.count(), 0);
        QCOMPARE(launch.root(), after);
    }

    void universalLinkBeforeTheInterfaceKeepsTheRoot()
    {
        Launch launch;
        // Before the interface is up, the same link does not replace anything; it waits and is
        // later played as a request on the existing root.
        launch.sceneDelegate()->sceneContinueUserActivity(launch.scene, UserActivity { kImportFileWeb });
        QCOMPARE(launch.deepLinks.pendingDeeplink()->url, kImportFileWeb);
        QTRY_VERIFY(launch.interfaceUp());
        RootViewController* root = launch.root();
        QCOMPARE(root->destination(), std::optional<Destination>(Destination::home));
        QSignalSpy requested(root, &RootViewController::destinationRequested);
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toString(), QStringLiteral("import-file"));
        QTRY_VERIFY(root->homeViewModel()->showDocumentPicker());
        QVERIFY(!root->homeViewModel()->showImagePicker());
        QCOMPARE(launch.root(), root);
    }

    void applicationDelegateRoutes()
    {
        Launch launch;
        QTRY_VERIFY(launch.interfaceUp());
        QSignalSpy requested(launch.root(), &RootViewController::destinationRequested);
        // A URL with an empty last path component is not recognised, yet handed over.
        QVERIFY(!launch.delegate->openURL(QUrl(QStringLiteral("https://sheaf.example.org")), QStringLiteral("other")));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.last().first().toString(), QStringLiteral("home"));
        QVERIFY(launch.delegate->openURL(kImportPhoto));
        QCOMPARE(requested.last().first().toString(), QStringLiteral("import-photo"));
        QVERIFY(launch.delegate->continueUserActivity(UserActivity { kImportFileWeb }));
        QCOMPARE(requested.last().first().toString(), QStringLiteral("import-file"));
        // An activity without a URL returns true but requests nothing: the count stays at three
        // (home, import-photo, import-file).
        QVERIFY(launch.delegate->continueUserActivity(UserActivity {}));
        QCOMPARE(requested.count(), 3);
        QCOMPARE(launch.delegate->configurationForConnectingSceneSession(SceneSession {}).name,
            QStringLiteral("Default Configuration"));
    }

    void launchClearsQuickActionsAndBadge()
    {
        {
            // Scoped so the settings object is released before the launch reads the same settings.
            const auto settings = defaultSettings();
            settings->setValue(Application::shortcutItemsKey, QStringList { QStringLiteral("org.sheaf.scan") });
            settings->setValue(Application::badgeNumberKey, 3);
        }
        Launch launch;
        QCOMPARE(launch.application.shortcutItems(), QStringList());
        QCOMPARE(launch.application.applicationIconBadgeNumber(), 0);
        QVERIFY(!defaultSettings()->contains(Application::shortcutItemsKey));
        QVERIFY(launch.delegate->pushNotificationService());
    }

    void libraryUnavailableShowsNothing()
    {
        // An empty but non-null documents path leaves the library unavailable: the interface comes
        // up, but without a home view-model or screen.
        Launch launch({}, QString(""));
        QTRY_VERIFY(launch.interfaceUp());
        QVERIFY(!launch.root()->homeViewModel());
        QVERIFY(!launch.root()->homeScreen());
    }

    void containerTakesTheDateFromTheEnvironment()
    {
        // An item deleted "now" is purged by a container whose environment says 40 days later.
        QTemporaryDir documents;
        DeepLinkManager deepLinks;
        {
            // The first container lives only inside this block, where it moves the folder to the
            // deleted items, so exactly one entry is there when it goes.
            Dependencies first(documents.path(), EnvironmentController::live(), recordingAnalytics(), deepLinks);
            QDir(first.pdfFileManager().userRoot()->toLocalFile()).mkpath(QStringLiteral("Old"));
            first.pdfFileManager().deleteItem(
                QUrl::fromLocalFile(first.pdfFileManager().userRoot()->toLocalFile() + QStringLiteral("Old/")));
            QCOMPARE(PDFFileManager::contentsOfDirectory(*first.pdfFileManager().deletedRoot()).size(), size_t(1));
        }
        EnvironmentController later40Days = EnvironmentController::live();
        // 24 * 40 = 960 hours ahead of the real clock.
        later40Days.date = [] { return std::chrono::system_clock::now() + std::chrono::hours(24 * 40); };
        Dependencies later(documents.path(), later40Days, recordingAnalytics(), deepLinks);
        // Only the second container is constructed here, with the later date, and the deleted
        // items are already empty, so the purge happens while the container is built.
        QCOMPARE(PDFFileManager::contentsOfDirectory(*later.pdfFileManager().deletedRoot()).size(), size_t(0));
    }

    void geometryChangeIsPosted()
    {
        Launch launch;
        QObject* posted = nullptr;
        int count = 0;
        QObject receiver;
        // The handler captures locals by reference and is tied to receiver, which lives only for
        // this test.
        NotificationCenter::defaultCenter().observe(
            NotificationCenter::windowSceneEffectiveGeometryDidChange, &receiver, [&](QObject* object) {
                posted = object;
                ++count;
            });
        launch.scene->effectiveGeometryDidChange();
        // The notification is delivered during the call itself, once, with the scene as its
        // object.
        QCOMPARE(count, 1);
        QCOMPARE(posted, launch.scene);
        QCOMPARE(NotificationCenter::windowSceneEffectiveGeometryDidChange,
            QStringLiteral("Sheaf.windowSceneEffectiveGeometryDidChange"));
    }

    void topViewControllerSkipsOneBeingDismissed()
    {
        Launch launch;
        QTRY_VERIFY(launch.interfaceUp());
        RootViewController* root = launch.root();
        auto* first = new ViewController;
        auto* second = new ViewController;
        // first is presented on the root and second on first. Presenting a third controller on
        // first fails, because first already presents second.
        QVERIFY(root->present(first, false));
        QVERIFY(first->present(second, false));
        QVERIFY(!first->present(new ViewController(second), false));
        QCOMPARE(VELAManager::shared().topViewController(), second);

        QPointer<ViewController> gone(second);
        // During an animated dismissal, second reports that it is being dismissed, and
        // topViewController skips it for first. It is deleted once the dismissal ends.
        second->dismiss(true);
        QVERIFY(second->isBeingDismissed());
        QCOMPARE(VELAManager::shared().topViewController(), first);
        QTRY_VERIFY(!gone);
        QCOMPARE(first->presentedViewController(), nullptr);

        // Routing a link dismisses what covers the home screen.
        QPointer<ViewController> cover(first);
        // Opening a destination dismisses the controller covering the root, which QTRY waits to
        // see deleted.
        root->open(Destination::home);
        QTRY_VERIFY(!cover);
        QCOMPARE(VELAManager::shared().topViewController(), root);
    }

    void layoutClass_data()
    {
        QTest::addColumn<double>("windowWidth");
        QTest::addColumn<double>("screenWidth");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("layout");
        // The class depends on window width over screen width. For example, 472/1180 and 328/820
        // are both 0.4 and give one half in either orientation. 471/1180 is about 0.399 and drops
        // to a third. 707/1180 is about 0.599 and stays a half, while 708/1180 is 0.6 and reaches
        // two thirds. A ratio of one or more, such as 1300/1180, is Full.
        QTest::newRow("40 % landscape") << 472.0 << 1180.0 << true << "iPad_Landscape_1/2";
        QTest::newRow("40 % portrait") << 328.0 << 820.0 << false << "iPad_Landscape_1/2";
        QTest::newRow("just under 40 %") << 471.0 << 1180.0 << false << "iPad_Portrait_1/3";
        QTest::newRow("one third landscape") << 320.0 << 1180.0 << true << "iPad_Landscape_1/3";
        QTest::newRow("60 % landscape") << 708.0 << 1180.0 << true << "iPad_Landscape_2/3";
        QTest::newRow("60 % portrait") << 492.0 << 820.0 << false << "iPad_Portrait_2/3";
        QTest::newRow("just under 60 %") << 707.0 << 1180.0 << true << "iPad_Landscape_1/2";
        QTest::newRow("full landscape") << 1180.0 << 1180.0 << true << "iPad_Landscape_Full";
        QTest::newRow("full portrait") << 820.0 << 820.0 << false << "iPad_Portrait_Full";
        QTest::newRow("wider than the screen") << 1300.0 << 1180.0 << false << "iPad_Portrait_Full";
    }
    void layoutClass()
    {
        QFETCH(double, windowWidth);
        QFETCH(double, screenWidth);
        QFETCH(bool, landscape);
        QFETCH(QString, layout);
        // Checks the pure classification first, then the event it produces.
        QCOMPARE(
            analyticsParameterName(TrackerViewController::layoutClass(windowWidth / screenWidth, landscape)), layout);

        // A tracker of the test's own, kept so its events can be read.
        auto tracker = std::make_shared<RecordingTracker>();
        auto analytics = std::make_shared<AnalyticsService>(
            std::make_shared<VelaAnalyticsProxy>(std::vector<std::shared_ptr<Tracker>> { tracker }));
        TrackerViewController controller(analytics);
        controller.trackWindowLayout(WindowLayoutMetrics { windowWidth, screenWidth, landscape, true });
        QCOMPARE(tracker->eventNames(), QStringList { QStringLiteral("iPad_Layout") });
        // The event carries one property, whose key and value are both the layout name.
        const AnalyticsProperties expected { { layout, AnalyticsProperty(layout) } };
        QCOMPARE(tracker->lastEvent()->properties, std::optional<AnalyticsProperties>(expected));

        // Phones and windows that cannot be measured report nothing.
        tracker->clear();
        // With the fourth field false, or with no metrics at all, no event and no other call
        // reaches the tracker.
        controller.trackWindowLayout(WindowLayoutMetrics { windowWidth, screenWidth, landscape, false });
        controller.trackWindowLayout(std::nullopt);
        QVERIFY(tracker->calls().isEmpty());
    }
};

QTEST_MAIN(LaunchTest)
#include "test_launch.moc"
