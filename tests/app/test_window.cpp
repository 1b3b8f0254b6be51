// The real window, offscreen: launch as the program does, find the home screen, open the
// settings and the icon chooser, and follow a universal link to a fresh home screen.
// SHEAF_TEST_GRAB_DIR=folder writes what the window shows to PNG files there.

#include "../store/StoreTestSupport.h"

#include "analytics/AnalyticsService.h"
#include "analytics/RecordingTracker.h"
#include "analytics/VelaAnalyticsProxy.h"
#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/DeepLinkManager.h"
#include "app/Dependencies.h"
#include "app/NotificationCenter.h"
#include "app/RootViewController.h"
#include "app/SceneDelegate.h"
#include "browser/HomeViewModel.h"
#include "settings/AppIcons.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace sheaf;

namespace {

// Items of that name shown in the window (the visual tree, not the object tree).
void collect(QQuickItem* item, const QString& objectName, QList<QQuickItem*>& found)
{
    // A null or hidden item ends the walk for its whole branch, so nothing under a hidden parent
    // is ever collected.
    if (!item || !item->isVisible())
        return;
    if (item->objectName() == objectName)
        found.append(item);
    // Depth first, parents before children, so the list is in pre-order of the visual tree.
    for (QQuickItem* child : item->childItems())
        collect(child, objectName, found);
}

// Builds a new list on every call, so callers ask again after each change instead of keeping an
// old result.
QList<QQuickItem*> visibleItems(QQuickItem* root, const QString& objectName)
{
    QList<QQuickItem*> found;
    collect(root, objectName, found);
    return found;
}

// Does nothing unless SHEAF_TEST_GRAB_DIR is set. A failed QVERIFY here records the failure but
// returns only from this helper, so the calling slot goes on.
void grab(QQuickWindow* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("SHEAF_TEST_GRAB_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(window->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

} // namespace

// All slots share one window, and QtTest runs them in declaration order, so the window size, open
// views and icon choice left by one slot are what the next one starts with.
class WindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Given by reference to Dependencies. It is declared before m_dependencies, so it is destroyed
    // after it, and m_home, declared first, outlives everything.
    DeepLinkManager m_deepLinks;
    std::unique_ptr<Dependencies> m_dependencies;
    std::unique_ptr<Application> m_application;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<QQmlEngine> m_engine;
    // Raw pointer that only initTestCase sets; cleanupTestCase deletes it by hand.
    WindowScene* m_scene = nullptr;

    // Only valid once initTestCase has connected the scene.
    QQuickWindow* window() const { return m_scene->delegate()->window()->quickWindow(); }
    QQuickItem* content() const { return window()->contentItem(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before Dependencies is built, so anything reading SHEAF_HOME sees the temporary
        // folder.
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
        m_dependencies = std::make_unique<Dependencies>(m_home.path(), EnvironmentController::live(),
            std::make_shared<AnalyticsService>(std::make_shared<VelaAnalyticsProxy>(
                std::vector<std::shared_ptr<Tracker>> { std::make_shared<RecordingTracker>() })),
            m_deepLinks);
        // Three folders and two PDFs (of 2 and 1 pages) make the five items showsTheHomeScreen
        // expects.
        const QString root = m_home.path() + QStringLiteral("/Documents");
        for (const char* name : { "Receipts", "Letters", "Manuals" })
            QVERIFY(QDir(root).mkpath(QString::fromLatin1(name)));
        QVERIFY(storetest::makePDF(root + QStringLiteral("/Invoice.pdf"), 2));
        QVERIFY(storetest::makePDF(root + QStringLiteral("/Notes.pdf"), 1));

        m_application = std::make_unique<Application>();
        m_delegate = std::make_unique<AppDelegate>(*m_dependencies);
        // The delegate is installed before didFinishLaunching and connectScene run.
        m_application->setDelegate(m_delegate.get());
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        // The import path and the image provider are added before connectScene, which builds the
        // window on this engine.
        m_engine->addImageProvider(QStringLiteral("appicon"), new AppIconImageProvider);
        m_delegate->didFinishLaunching({});
        m_scene = m_application->connectScene(SceneSession {}, {}, m_engine.get());
        QVERIFY(m_scene);
        QVERIFY(window());
        m_scene->followApplicationState();
    }

    void cleanupTestCase()
    {
        // The scene goes while the engine it was connected with still exists; the other members
        // then go in reverse declaration order.
        delete m_scene;
        m_engine.reset();
    }

    void showsTheHomeScreen()
    {
        // Retried because the home screen appears only after the event loop has turned; exactly
        // one must be visible.
        QTRY_COMPARE(visibleItems(content(), QStringLiteral("homeScreen")).size(), 1);
        QVERIFY(window()->isVisible());
        QVERIFY(m_deepLinks.appUILoaded());
        QCOMPARE(window()->property("tintColor").value<QColor>(), m_scene->delegate()->window()->tintColor());

        QQuickItem* home = visibleItems(content(), QStringLiteral("homeScreen")).first();
        // The width catches up with the window after layout, hence the retry.
        QTRY_COMPARE(home->width(), window()->width());
        // The screen is given the root's home view-model, which lists the library root.
        auto* root = qobject_cast<RootViewController*>(m_scene->delegate()->rootViewController());
        QVERIFY(root && root->homeViewModel());
        QCOMPARE(home->property("homeViewModel").value<QObject*>(), root->homeViewModel());
        QCOMPARE(home->property("viewControllerProvider").value<QObject*>(), root->viewControllerProvider());
        const QStringList names = root->homeViewModel()->items()->names();
        // 3 folders + 2 PDFs = 5. The names are checked with contains, so their order is not
        // tested.
        QCOMPARE(names.size(), 5);
        for (const char* name : { "Letters", "Manuals", "Receipts", "Invoice", "Notes" })
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);

        // The pictures of the documents shown come from the container's generator into its cache;
        // once none is pending, every document cell shows its picture.
        QTRY_COMPARE(m_dependencies->thumbnailGenerator()->pendingCount(), 0);
        int documents = 0;
        for (ItemCellViewModel* cell : root->homeViewModel()->items()->cells()) {
            // Cells that name an image are skipped; only the rest are counted as documents, which
            // here are Invoice and Notes.
            if (!cell->imageName().isEmpty())
                continue;
            ++documents;
            QTRY_VERIFY2(!cell->image().isNull(), qPrintable(cell->name()));
            QVERIFY(m_dependencies->thumbnailCacheManager()->thumbnail(cell->url()));
        }
        QCOMPARE(documents, 2);
        // Waiting for exposure lets the grab show drawn content.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        grab(window(), QStringLiteral("home"));
    }

    void geometryChangesArePosted()
    {
        int posted = 0;
        QObject receiver;
        NotificationCenter::defaultCenter().observe(
            NotificationCenter::windowSceneEffectiveGeometryDidChange, &receiver, [&](QObject* object) {
                if (object == m_scene)
                    ++posted;
            });
        window()->resize(1180, 820);
        // One resize may post more than once, so at least one is enough.
        QTRY_VERIFY(posted >= 1);
        QQuickItem* home = visibleItems(content(), QStringLiteral("homeScreen")).first();
        QTRY_COMPARE(home->width(), 1180.0);
        grab(window(), QStringLiteral("home-tablet"));
        // Back to the phone size, so the slots that follow see the size they began with.
        window()->resize(390, 844);
        QTRY_COMPARE(home->width(), 390.0);
    }

    void opensTheSettings()
    {
        QQuickItem* home = visibleItems(content(), QStringLiteral("homeScreen")).first();
        // Calls the QML function openSettings; invokeMethod returns false if the item has none.
        QVERIFY(QMetaObject::invokeMethod(home, "openSettings"));
        QTRY_COMPARE(visibleItems(content(), QStringLiteral("settingsView")).size(), 1);
        QQuickItem* settings = visibleItems(content(), QStringLiteral("settingsView")).first();
        QTRY_COMPARE(settings->height(), window()->height());

        // The rows, top to bottom.
        QStringList order;
        QList<std::pair<qreal, QString>> rows;
        for (const char* id : { "appIcon", "shareApplication", "writeToSupport", "usageData", "about" }) {
            const QList<QQuickItem*> found
                = visibleItems(settings, QStringLiteral("settingsRow_") + QString::fromLatin1(id));
            QVERIFY2(found.size() == 1, id);
            QQuickItem* row = found.first();
            // Each row is keyed by its y in scene coordinates, so the sort gives visual
            // top-to-bottom order, not object-tree order.
            rows.append({ row->mapToScene({ 0, 0 }).y(), QString::fromLatin1(id) });
        }
        std::sort(rows.begin(), rows.end());
        for (const auto& row : rows)
            order.append(row.second);
        QCOMPARE(order,
            (QStringList { QStringLiteral("appIcon"), QStringLiteral("shareApplication"),
                QStringLiteral("writeToSupport"), QStringLiteral("usageData"), QStringLiteral("about") }));
        // A fixed pause before the picture; no check depends on it.
        QTest::qWait(300);
        grab(window(), QStringLiteral("settings"));

        // The icon chooser with its 24 icons.
        QObject* controller = settings->property("controller").value<QObject*>();
        QVERIFY(controller);
        QVERIFY(QMetaObject::invokeMethod(controller, "selectRow", Q_ARG(QString, QStringLiteral("appIcon"))));
        QTRY_COMPARE(visibleItems(content(), QStringLiteral("appIconGrid")).size(), 1);
        QQuickItem* grid = visibleItems(content(), QStringLiteral("appIconGrid")).first();
        QCOMPARE(grid->property("count").toInt(), 24);
        QVERIFY(QMetaObject::invokeMethod(controller, "chooseAppIcon", Q_ARG(QString, QStringLiteral("CustomIcon15"))));
        QTest::qWait(300);
        grab(window(), QStringLiteral("icons"));
        // Chooses with an empty name after CustomIcon15, so the slot does not end on that custom
        // icon.
        QVERIFY(QMetaObject::invokeMethod(controller, "chooseAppIcon", Q_ARG(QString, QString())));
    }

    void universalLinkShowsAFreshHomeScreen()
    {
        // A QPointer becomes null when the object it watches is destroyed, which the second QTRY
        // below checks.
        QPointer<ViewController> before = m_scene->delegate()->rootViewController();
        // The scene is made foreground-active before the activity is continued.
        m_scene->setActivationState(SceneActivationState::foregroundActive);
        m_scene->delegate()->sceneContinueUserActivity(
            m_scene, UserActivity { QUrl(QStringLiteral("https://sheaf.example.org/import-file")) });
        // First the root controller is replaced, then the old one is destroyed; both are retried
        // because each happens on a later turn of the event loop.
        QTRY_VERIFY(m_scene->delegate()->rootViewController() != before);
        QTRY_VERIFY(!before);
        const QList<QQuickItem*> homes = visibleItems(content(), QStringLiteral("homeScreen"));
        QCOMPARE(homes.size(), 1);
        // The destination comes from the path of the universal link.
        QCOMPARE(homes.first()->property("destination").toString(), QStringLiteral("import-file"));
        // Nothing is left over the new home screen.
        QTRY_COMPARE(visibleItems(content(), QStringLiteral("settingsView")).size(), 0);
    }
};

QTEST_MAIN(WindowTest)
#include "test_window.moc"
