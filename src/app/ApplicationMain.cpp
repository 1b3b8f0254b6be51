#include "app/ApplicationMain.h"

#include "app/AppDelegate.h"
#include "app/AppIcons.h"
#include "app/AppLogging.h"
#include "app/Application.h"
#include "app/Dependencies.h"
#include "app/InstanceChannel.h"
#include "app/LaunchRequest.h"
#include "app/LinkPolicy.h"
#include "app/RootViewController.h"
#include "app/SceneDelegate.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace sheaf {

namespace {

SceneConnectionOptions connectionOptions(const LaunchRequest& request)
{
    SceneConnectionOptions options;
    if (request.notificationPayload)
        options.notificationResponse = NotificationResponse{*request.notificationPayload};
    for (const QUrl& link : request.links) {
        if (LinkPolicy::isUniversalLink(link))
            options.userActivities.append(UserActivity{link});
        else
            options.urlContexts.append(OpenURLContext{link});
    }
    return options;
}

// Routes what a later launch handed over to the running scene, and brings its window forward.
void routeToScene(WindowScene* scene, const LaunchRequest& request)
{
    SceneDelegate* delegate = scene ? scene->delegate() : nullptr;
    if (!delegate)
        return;
    for (const QUrl& link : request.links) {
        if (LinkPolicy::isUniversalLink(link))
            delegate->sceneContinueUserActivity(scene, UserActivity{link});
        else
            delegate->sceneOpenURLContexts(scene, {OpenURLContext{link}});
    }
    if (request.notificationPayload)
        UserNotificationCenter::current().deliver(NotificationResponse{*request.notificationPayload});
    if (SceneWindow* window = delegate->window())
        window->makeKeyAndVisible();
}

// Calls fn after the first frame drawn once the window's root shows the home screen.
void afterHomeScreenFirstFrame(SceneWindow* window, std::function<void(QQuickWindow*)> fn)
{
    if (!window || !window->quickWindow() || !fn)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto check = [window, fn, connection]() {
        auto* root = qobject_cast<RootViewController*>(window->rootViewController());
        if (!root || !root->isViewLoaded())
            return;
        QObject::disconnect(*connection);
        QQuickWindow* quick = window->quickWindow();
        auto frame = std::make_shared<QMetaObject::Connection>();
        *frame = QObject::connect(quick, &QQuickWindow::frameSwapped, quick, [quick, fn, frame] {
            QObject::disconnect(*frame);
            fn(quick);
        });
        quick->update();
    };
    *connection = QObject::connect(window, &SceneWindow::rootViewControllerChanged, window, check);
}

} // namespace

int applicationMain(int argc, char** argv, const LaunchHooks& hooks)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sheaf"));
    QApplication::setApplicationDisplayName(QStringLiteral("Sheaf"));
    QApplication::setApplicationVersion(QStringLiteral(SHEAF_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("sheaf"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sheaf: a private library of PDF documents and archives.\n\n"
        "LINK opens Sheaf at a place: sheaf://HOST/import-file, sheaf://HOST/import-photo, sheaf://HOST/home, or the "
        "same paths on the application's https domain. When Sheaf already runs, the link goes to its window. Links "
        "are only routed; nothing they name is opened or imported."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("links"), QStringLiteral("Links to open."), QStringLiteral("[LINK...]"));
    const QCommandLineOption notificationOption(
        QStringLiteral("notification"),
        QStringLiteral("The JSON payload of a tapped notification; its link is in custom.a.deeplink."),
        QStringLiteral("payload"));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Start on its own, write the window to FILE once the home screen is drawn, and exit."),
        QStringLiteral("file"));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("Window size for --screenshot, e.g. 390x844."),
                                        QStringLiteral("WxH"));
    parser.addOption(notificationOption);
    parser.addOption(screenshotOption);
    parser.addOption(sizeOption);
    parser.process(app);

    std::optional<QString> notification;
    if (parser.isSet(notificationOption))
        notification = parser.value(notificationOption);
    const LaunchRequest request
        = LaunchRequest::fromArguments(parser.positionalArguments(), notification, LinkPolicy::standard());
    for (const QString& rejected : request.rejected)
        qCWarning(lcApp).noquote() << "⚠️ Not a Sheaf link, ignored:" << rejected.left(200);

    const bool screenshot = parser.isSet(screenshotOption);
    LaunchHooks launchHooks = hooks;
    if (screenshot) {
        const QString file = parser.value(screenshotOption);
        launchHooks.homeScreenFirstFrame = [file](QQuickWindow* window) {
            const QImage image = window->grabWindow();
            const bool saved = !image.isNull() && image.save(file);
            if (!saved)
                std::fprintf(stderr, "Cannot write the screenshot to %s\n", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        };
    }

    // One Sheaf per user and library: a running one takes the request.
    InstanceChannel channel;
    if (!screenshot) {
        switch (InstanceChannel::send(request.encode())) {
        case InstanceChannel::SendResult::delivered:
            return 0;
        case InstanceChannel::SendResult::failed:
            std::fprintf(stderr, "Sheaf is already running but does not answer.\n");
            return 1;
        case InstanceChannel::SendResult::noInstance:
            break;
        }
        channel.listen();
    }

    AppIcons::applyWindowIcon();
    Application application;
    AppDelegate delegate(Dependencies::shared());
    application.setDelegate(&delegate);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("appicon"), new AppIconImageProvider);

    LaunchOptions launchOptions;
    if (!request.links.isEmpty())
        launchOptions.url = request.links.constFirst();
    if (request.notificationPayload)
        launchOptions.notification = NotificationResponse{*request.notificationPayload};
    delegate.didFinishLaunching(launchOptions);

    WindowScene* scene = application.connectScene(SceneSession{}, connectionOptions(request), &engine);
    if (!scene || !scene->delegate() || !scene->delegate()->window() || !scene->delegate()->window()->quickWindow())
        return 1;
    SceneWindow* window = scene->delegate()->window();
    if (parser.isSet(sizeOption)) {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
        const auto match = pattern.match(parser.value(sizeOption));
        if (match.hasMatch())
            window->quickWindow()->resize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    scene->followApplicationState();
    afterHomeScreenFirstFrame(window, launchHooks.homeScreenFirstFrame);

    QPointer<WindowScene> guardedScene(scene);
    QObject::connect(&channel, &InstanceChannel::messageReceived, &application, [guardedScene](const QByteArray& message) {
        if (const std::optional<LaunchRequest> handed = LaunchRequest::decode(message, LinkPolicy::standard()))
            routeToScene(guardedScene, *handed);
    });

    const int code = app.exec();
    // The scene (window, controllers, items) goes before the engine that made them.
    delete scene;
    return code;
}

} // namespace sheaf
