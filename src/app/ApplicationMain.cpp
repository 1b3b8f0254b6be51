#include "app/ApplicationMain.h"

#include "app/AppDelegate.h"
#include "ui/Artwork.h"
#include "settings/AppIcons.h"
#include "app/Application.h"
#include "app/AppLogging.h"
#include "app/Dependencies.h"
#include "app/InstanceChannel.h"
#include "app/LaunchRequest.h"
#include "ui/LaunchState.h"
#include "app/LinkPolicy.h"
#include "app/RootViewController.h"
#include "app/SceneDelegate.h"

#include "viewer/qml/DocumentPrinter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <thread>

namespace sheaf {

namespace {

SceneConnectionOptions connectionOptions(const LaunchRequest& request)
{
    SceneConnectionOptions options;
    if (request.notificationPayload)
        options.notificationResponse = NotificationResponse { *request.notificationPayload };
    for (const QUrl& link : request.links) {
        if (LinkPolicy::isUniversalLink(link))
            options.userActivities.append(UserActivity { link });
        else
            options.urlContexts.append(OpenURLContext { link });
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
            delegate->sceneContinueUserActivity(scene, UserActivity { link });
        else
            delegate->sceneOpenURLContexts(scene, { OpenURLContext { link } });
    }
    if (request.notificationPayload)
        UserNotificationCenter::current().deliver(NotificationResponse { *request.notificationPayload });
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

// Whether an image of the tree is still loading its picture.
bool imagesLoading(QQuickItem* item)
{
    if (!item)
        return false;
    for (const QMetaObject* meta = item->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), "QQuickImageBase") == 0) {
            // QQuickImageBase::Loading
            if (item->property("status").toInt() == 2)
                return true;
            break;
        }
    }
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(), imagesLoading);
}

// Calls fn once the home screen is drawn with its pictures: after its first frame, once the
// thumbnail generator has handed over every picture asked for and no image of the window is
// loading (for a few checks in a row, so that pictures asked for meanwhile are waited for too),
// then after one more frame. After maxWaitMs it goes ahead with what is drawn.
void afterHomeScreenSettled(SceneWindow* window, std::shared_ptr<ThumbnailGenerator> generator,
    std::function<void(QQuickWindow*)> fn, int maxWaitMs = 30000)
{
    afterHomeScreenFirstFrame(window, [generator, fn, maxWaitMs](QQuickWindow* quick) {
        auto* poll = new QTimer(quick);
        poll->setInterval(50);
        auto quietChecks = std::make_shared<int>(0);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QObject::connect(poll, &QTimer::timeout, quick, [=] {
            const bool busy
                = (generator && generator->pendingCount() > 0) || imagesLoading(quick->contentItem());
            *quietChecks = busy ? 0 : *quietChecks + 1;
            if (*quietChecks < 3 && waited->elapsed() < maxWaitMs)
                return;
            if (busy)
                qCWarning(lcApp) << "⚠️ Pictures are still being drawn; going on with the window as it is";
            poll->stop();
            poll->deleteLater();
            auto frame = std::make_shared<QMetaObject::Connection>();
            *frame = QObject::connect(quick, &QQuickWindow::frameSwapped, quick, [quick, fn, frame] {
                QObject::disconnect(*frame);
                fn(quick);
            });
            quick->update();
        });
        poll->start();
    });
}

// The item named name in the visual tree under item (screens pushed on a navigation stack are
// its children as items, not as objects).
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Runs fn once the viewer opened at launch has drawn its first page (the page view has drawn
// something and has nothing left to draw for what it shows), then after one more frame. After
// maxWaitMs it goes ahead with what is drawn.
void afterViewerFirstPage(SceneWindow* window, std::function<void(QQuickWindow*)> fn, int maxWaitMs = 30000)
{
    afterHomeScreenFirstFrame(window, [fn, maxWaitMs](QQuickWindow* quick) {
        auto* poll = new QTimer(quick);
        poll->setInterval(50);
        auto quietChecks = std::make_shared<int>(0);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QObject::connect(poll, &QTimer::timeout, quick, [=] {
            QQuickItem* pages = findItem(quick->contentItem(), QStringLiteral("viewerPageView"));
            const bool drawn
                = pages && pages->property("renderCount").toInt() > 0 && !pages->property("rendering").toBool();
            *quietChecks = drawn ? *quietChecks + 1 : 0;
            if (*quietChecks < 3 && waited->elapsed() < maxWaitMs)
                return;
            if (!drawn)
                qCWarning(lcApp) << "⚠️ The document's first page is not drawn; going on with the window as it is";
            poll->stop();
            poll->deleteLater();
            auto frame = std::make_shared<QMetaObject::Connection>();
            *frame = QObject::connect(quick, &QQuickWindow::frameSwapped, quick, [quick, fn, frame] {
                QObject::disconnect(*frame);
                fn(quick);
            });
            quick->update();
        });
        poll->start();
    });
}

// Work that the first frame of the home screen needs and that need not be done on the interface
// thread: a worker does it while the interface thread builds the window and the screens, which
// then find it done. In the order the interface thread comes to it: the font database (the first
// text laid out) and the cells' artwork.
std::jthread startWarmUp()
{
    return std::jthread([] {
        QFontDatabase::families();
        Artwork::prepareCellArtwork();
    });
}

// The text of the home screen's first frame: the application font in the sizes and weights the
// launch screens use. A font's engine, its shaping data and its drawn glyphs are kept per thread,
// so the interface thread readies them itself, while it would otherwise wait for the QML loader
// (`waiting` says whether it still would). The loader is served between fonts.
void warmUpInterfaceFonts(const std::function<bool()>& waiting)
{
    struct Style {
        int pixelSize;
        QFont::Weight weight;
    };
    static constexpr Style styles[] = { { 15, QFont::Medium }, { 13, QFont::Normal }, { 32, QFont::Bold },
        { 16, QFont::Normal }, { 17, QFont::DemiBold }, { 17, QFont::Normal }, { 14, QFont::Normal },
        { 15, QFont::DemiBold }, { 22, QFont::Bold }, { 15, QFont::Normal } };
    static const QString sample = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 .,-()");
    QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    for (const Style& style : styles) {
        LaunchState::serveQmlLoader();
        if (!waiting())
            return;
        QFont font;
        font.setPixelSize(style.pixelSize);
        font.setWeight(style.weight);
        painter.setFont(font);
        painter.drawText(QPointF(0, 4), sample);
    }
}

void setApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Sheaf"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SHEAF_VERSION));
}

struct CommandLine {
    LaunchRequest request;
    std::optional<QString> openItem;
    std::optional<QString> screenshot;
    std::optional<QSize> size;
    // --print FILE [--print-job NAME]: the print panel for a PDF document, alone.
    std::optional<QString> print;
    QString printJob;
};

// The arguments without the toolkit's own (-platform NAME, -style NAME, -reverse, ...), which the
// GUI application object takes later.
QStringList argumentsWithoutToolkitOptions(const QStringList& arguments)
{
    static const QStringList withValue { QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"), QStringLiteral("-plugin"), QStringLiteral("-qwindowgeometry"),
        QStringLiteral("-qwindowtitle"), QStringLiteral("-qwindowicon"), QStringLiteral("-style"),
        QStringLiteral("-stylesheet"), QStringLiteral("-display"), QStringLiteral("-geometry"),
        QStringLiteral("-session") };
    static const QStringList alone { QStringLiteral("-reverse"), QStringLiteral("-nograb"), QStringLiteral("-dograb"),
        QStringLiteral("-widgetcount") };
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (i > 0 && withValue.contains(argument)) {
            ++i;
            continue;
        }
        if (i > 0 && (alone.contains(argument) || argument.startsWith(QLatin1String("-qmljsdebugger="))))
            continue;
        kept.append(argument);
    }
    return kept;
}

CommandLine parseCommandLine(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sheaf: a private library of PDF documents and archives.\n\n"
        "LINK opens Sheaf at a place: sheaf://HOST/import-file, sheaf://HOST/import-photo, sheaf://HOST/home, or the "
        "same paths on the application's https domain. When Sheaf already runs, the link goes to its window. Links "
        "are only routed; nothing they name is opened or imported."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("links"), QStringLiteral("Links to open."), QStringLiteral("[LINK...]"));
    const QCommandLineOption notificationOption(QStringLiteral("notification"),
        QStringLiteral("The JSON payload of a tapped notification; its link is in custom.a.deeplink."),
        QStringLiteral("payload"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
        QStringLiteral("Start on its own, write the window to FILE (PNG) once the home screen and its pictures are "
                       "drawn, and exit."),
        QStringLiteral("file"));
    const QCommandLineOption openOption(QStringLiteral("open"),
        QStringLiteral("Start with the library document ITEM (a path inside the library, as Folder/Report.pdf) open "
                       "in the viewer; with --screenshot, the window is written once its first page is drawn."),
        QStringLiteral("item"));
    const QCommandLineOption sizeOption(
        QStringLiteral("size"), QStringLiteral("Window size for --screenshot, e.g. 390x844."), QStringLiteral("WxH"));
    const QCommandLineOption printOption(QStringLiteral("print"),
        QStringLiteral("Show the print panel for the PDF document FILE, print it when the panel is accepted, write "
                       "the number of pages printed (0: cancelled, -1: failed) and exit."),
        QStringLiteral("file"));
    const QCommandLineOption printJobOption(
        QStringLiteral("print-job"), QStringLiteral("The print job's name for --print."), QStringLiteral("name"));
    parser.addOption(notificationOption);
    parser.addOption(screenshotOption);
    parser.addOption(printOption);
    parser.addOption(printJobOption);
    parser.addOption(openOption);
    parser.addOption(sizeOption);
    parser.process(argumentsWithoutToolkitOptions(app.arguments()));

    CommandLine line;
    std::optional<QString> notification;
    if (parser.isSet(notificationOption))
        notification = parser.value(notificationOption);
    line.request = LaunchRequest::fromArguments(parser.positionalArguments(), notification, LinkPolicy::standard());
    for (const QString& rejected : line.request.rejected)
        qCWarning(lcApp).noquote() << "⚠️ Not a Sheaf link, ignored:" << rejected.left(200);
    if (parser.isSet(screenshotOption))
        line.screenshot = parser.value(screenshotOption);
    if (parser.isSet(openOption))
        line.openItem = parser.value(openOption);
    if (parser.isSet(printOption)) {
        line.print = parser.value(printOption);
        line.printJob = parser.value(printJobOption);
    }
    if (parser.isSet(sizeOption)) {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
        const auto match = pattern.match(parser.value(sizeOption));
        if (match.hasMatch())
            line.size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    return line;
}

} // namespace

int applicationMain(int argc, char** argv, const LaunchHooks& hooks)
{
    markLaunch("launch");
    // The command line and the hand-over to a running Sheaf need no display.
    CommandLine line;
    {
        QCoreApplication core(argc, argv);
        setApplicationNames();
        line = parseCommandLine(core);
        if (!line.screenshot && !line.print) {
            switch (InstanceChannel::send(line.request.encode())) {
            case InstanceChannel::SendResult::delivered:
                return 0;
            case InstanceChannel::SendResult::failed:
                std::fprintf(stderr, "Sheaf is already running but does not answer.\n");
                return 1;
            case InstanceChannel::SendResult::noInstance:
                break;
            }
        }
    }
    if (line.print) {
        // The print panel is a widget dialog: this process alone is a widget application.
        QApplication app(argc, argv);
        setApplicationNames();
        QApplication::setApplicationDisplayName(QStringLiteral("Sheaf"));
        const int printed = DocumentPrinter::printWithPanel(
            QUrl::fromLocalFile(QFileInfo(*line.print).absoluteFilePath()), line.printJob);
        std::printf("%d\n", printed);
        return printed < 0 ? 1 : 0;
    }
    const LaunchRequest& request = line.request;

    // A GUI application without the widgets' set-up, which costs start-up time: the print panel
    // runs in a process of its own (--print).
    QGuiApplication app(argc, argv);
    setApplicationNames();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sheaf"));
    QGuiApplication::setDesktopFileName(QStringLiteral("sheaf"));
    DocumentPrinter::setPanelProgram(QCoreApplication::applicationFilePath());
    markLaunch("application");
    // Fonts and the cells' artwork are made ready on a worker while this thread goes on.
    std::jthread warmUp = startWarmUp();

    // Until the home screen's first frame is out, screens make only what it shows.
    LaunchState::shared().setFirstFrameShown(false);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("appicon"), new AppIconImageProvider);
    // The window and the home screen are loaded (imports, plugins, compiled types) on the engine's
    // loader thread while this thread goes on with the launch; building them later waits only for
    // what is not loaded by then.
    const QQmlComponent windowPreload(&engine, SceneWindow::source(), QQmlComponent::Asynchronous);
    const QQmlComponent homeScreenPreload(&engine, RootViewController::homeScreenSource(), QQmlComponent::Asynchronous);
    QObject::connect(&windowPreload, &QQmlComponent::statusChanged, [] { markLaunch("window's types loaded"); });
    QObject::connect(&homeScreenPreload, &QQmlComponent::statusChanged, [] { markLaunch("home screen's types loaded"); });
    markLaunch("engine");

    // The screenshot waits for the home screen's pictures as well.
    std::function<void(QQuickWindow*)> screenshot;
    if (line.screenshot) {
        const QString file = *line.screenshot;
        screenshot = [file](QQuickWindow* window) {
            const QImage image = window->grabWindow();
            const bool saved = !image.isNull() && image.save(file);
            if (!saved)
                std::fprintf(stderr, "Cannot write the screenshot to %s\n", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        };
    }

    // One Sheaf per user and library: from now on later launches hand their requests over here.
    InstanceChannel channel;
    if (!line.screenshot)
        channel.listen();

    if (line.openItem)
        RootViewController::setLaunchDocument(*line.openItem);
    LaunchState::serveQmlLoader();
    Application application;
    AppDelegate delegate(Dependencies::shared());
    markLaunch("dependencies");
    LaunchState::serveQmlLoader();
    application.setDelegate(&delegate);

    LaunchOptions launchOptions;
    if (!request.links.isEmpty())
        launchOptions.url = request.links.constFirst();
    if (request.notificationPayload)
        launchOptions.notification = NotificationResponse { *request.notificationPayload };
    delegate.didFinishLaunching(launchOptions);
    LaunchState::serveQmlLoader();
    markLaunch("launched");
    warmUpInterfaceFonts([&windowPreload] { return windowPreload.isLoading(); });
    markLaunch("interface fonts");

    WindowScene* scene = application.connectScene(SceneSession {}, connectionOptions(request), &engine);
    if (!scene || !scene->delegate() || !scene->delegate()->window() || !scene->delegate()->window()->quickWindow())
        return 1;
    SceneWindow* window = scene->delegate()->window();
    markLaunch("scene connected");
    if (line.size)
        window->quickWindow()->resize(*line.size);
    scene->followApplicationState();
    afterHomeScreenFirstFrame(window, [](QQuickWindow*) { markLaunch("home screen's first frame"); });
    afterHomeScreenFirstFrame(window, hooks.homeScreenFirstFrame);
    // Once the first frame is out, a worker loads the picture-format plugins, which the first
    // picture loaded from a file asks for (loading them all takes a while).
    std::jthread formats;
    afterHomeScreenFirstFrame(window, [&formats](QQuickWindow*) {
        LaunchState::shared().setFirstFrameShown(true);
        // The chosen icon (drawn from its artwork) is not in the first frame.
        AppIcons::applyWindowIcon();
        formats = std::jthread([] { QImageReader::supportedImageFormats(); });
    });
    if (screenshot && line.openItem)
        afterViewerFirstPage(window, screenshot);
    else if (screenshot)
        afterHomeScreenSettled(window, Dependencies::shared().thumbnailGenerator(), screenshot);

    QPointer<WindowScene> guardedScene(scene);
    QObject::connect(
        &channel, &InstanceChannel::messageReceived, &application, [guardedScene](const QByteArray& message) {
            if (const std::optional<LaunchRequest> handed = LaunchRequest::decode(message, LinkPolicy::standard()))
                routeToScene(guardedScene, *handed);
        });

    const int code = app.exec();
    // The scene (window, controllers, items) goes before the engine that made them.
    delete scene;
    return code;
}

} // namespace sheaf
