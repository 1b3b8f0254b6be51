/*
 * Builds the home screen. viewDidLoad gathers browser services from the dependencies, makes the
 * home view-model, and hosts the home QML screen with it. It then opens any launch document: one
 * stored earlier by setLaunchDocument, consumed once, checked to be a PDF inside the library root,
 * and pushed onto the home screen's stack. open sends later destinations to the view-model and its
 * pickers.
 */
#include "app/RootViewController.h"

#include "app/AppLogging.h"
#include "ui/AppThemeManager.h"
#include "config/BuildConfiguration.h"
#include "app/Dependencies.h"
#include "ui/LaunchState.h"
#include "browser/HomeViewModel.h"
#include "viewer/qml/ViewerSession.h"

#include <QDir>
#include <QFileInfo>

#include <QQmlEngine>
#include <QQuickItem>

namespace sheaf {

RootViewController::RootViewController(
    std::optional<Destination> destination, Dependencies& dependencies, QObject* parent)
    : TrackerViewController(dependencies.analytics(), parent)
    , m_destination(destination)
    , m_dependencies(dependencies)
{ }

RootViewController::~RootViewController()
{
    // The screen binds to the view-model: it goes first.
    if (m_homeScreen)
        delete m_homeScreen.data();
    // The view-model is released only after its screen has been deleted.
    m_homeViewModel.reset();
}

QString RootViewController::destinationRawValue() const
{
    // Without a destination this gives an empty string.
    return m_destination ? rawValue(*m_destination) : QString();
}

std::optional<DocumentsDestination> RootViewController::documentsDestination(
    std::optional<Destination> destination, QObject* presenter)
{
    // Home, or no destination, needs no documents destination. importFile maps to its own kind,
    // and any other destination maps to importPhoto.
    if (!destination || *destination == Destination::home)
        return std::nullopt;
    DocumentsDestination documents;
    documents.kind = *destination == Destination::importFile ? DocumentsDestination::Kind::importFile
                                                             : DocumentsDestination::Kind::importPhoto;
    documents.controller = presenter;
    return documents;
}

QUrl RootViewController::homeScreenSource()
{
    return QUrl(QStringLiteral("qrc:/Sheaf/Browser/qml/HomeScreen.qml"));
}

QUrl RootViewController::documentScreenSource()
{
    return QUrl(QStringLiteral("qrc:/Sheaf/Viewer/qml/ViewerScreen.qml"));
}

namespace {

QString& launchDocument()
{
    // One pending item for the whole process: setLaunchDocument writes it and openLaunchDocument
    // empties it.
    static QString item;
    return item;
}

} // namespace

void RootViewController::setLaunchDocument(const QString& item)
{
    launchDocument() = item;
}

std::optional<QUrl> RootViewController::launchDocumentUrl(const QString& root, const QString& item)
{
    // Absolute items are refused outright; only paths relative to the root are considered.
    if (root.isEmpty() || item.isEmpty() || QDir::isAbsolutePath(item))
        return std::nullopt;
    // canonicalFilePath is empty for a path that does not exist, so both the root and the item
    // must exist on disk.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // Example: root "/lib" with item "a/b.pdf" gives "/lib/a/b.pdf", which passes. "../x.pdf"
    // resolves outside the root and fails. The appended "/" stops "/lib2/x.pdf" from counting as
    // inside "/lib".
    const QFileInfo file(QDir(root).filePath(item));
    const QString canonical = file.canonicalFilePath();
    // canonicalFilePath resolves links and "..": what is left must lie inside the root.
    if (canonicalRoot.isEmpty() || canonical.isEmpty() || !canonical.startsWith(canonicalRoot + QLatin1Char('/'))
        || !file.isFile() || file.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return QUrl::fromLocalFile(canonical);
}

void RootViewController::viewDidLoad()
{
    TrackerViewController::viewDidLoad();
    // The provider is created first, so its controller can be the presenter in the documents
    // destination.
    m_provider = new ViewControllerProvider(this, this);
    m_documentsDestination = documentsDestination(m_destination, m_provider->viewController());

    BrowserServices services;
    services.manager = &m_dependencies.pdfFileManager();
    services.work = &m_dependencies.backgroundWork();
    services.pageCounts = &m_dependencies.pageCounts();
    services.analytics = m_dependencies.analytics();
    services.thumbnailCache = m_dependencies.thumbnailCacheManager();
    services.thumbnailGenerator = m_dependencies.thumbnailGenerator();
    services.applicationDisplayName = BuildConfiguration::displayName();

    LaunchState::serveQmlLoader();
    // Without a library root there is nothing to show: the view stays empty.
    m_homeViewModel = HomeViewModel::make(services, m_documentsDestination);
    // When make returns nothing, no screen is hosted and no launch document is opened.
    if (!m_homeViewModel) {
        qCWarning(lcApp) << "The library root folder is unavailable; nothing to show";
        return;
    }
    // CppOwnership stops QML from deleting the view-model, which this controller holds and
    // releases in its destructor.
    QQmlEngine::setObjectOwnership(m_homeViewModel.get(), QQmlEngine::CppOwnership);
    markLaunch("home view-model");
    // The viewer's view-models are made with the same services.
    ViewerSession::installServices(services);

    // The hosted screen gets the view-model, the provider, the destination as raw text and the
    // viewer screen's source as initial properties.
    m_homeScreen = addHostedView(homeScreenSource(),
        {
            { QStringLiteral("homeViewModel"), QVariant::fromValue<QObject*>(m_homeViewModel.get()) },
            { QStringLiteral("viewControllerProvider"), QVariant::fromValue<QObject*>(m_provider.data()) },
            { QStringLiteral("destination"), destinationRawValue() },
            { QStringLiteral("documentScreen"), documentScreenSource() },
        },
        view());
    markLaunch("home screen");
    // Runs last because it needs m_homeScreen and its "stack" property.
    openLaunchDocument();
}

void RootViewController::openLaunchDocument()
{
    // exchange empties the pending item first, so it is tried only once, even when opening fails.
    const QString item = std::exchange(launchDocument(), QString());
    if (item.isEmpty() || !m_homeScreen)
        return;
    const OptionalURL root = m_dependencies.pdfFileManager().userRoot();
    const std::optional<QUrl> url = root ? launchDocumentUrl(root->toLocalFile(), item) : std::nullopt;
    auto* hosting = qobject_cast<HostingController*>(m_homeScreen.data());
    QQuickItem* home = hosting ? hosting->hostedItem() : nullptr;
    // The home QML item must expose a "stack" property holding an object with a push method;
    // otherwise nothing opens.
    QObject* stack = home ? home->property("stack").value<QObject*>() : nullptr;
    if (!url || !stack) {
        // The logged item text is cut to 200 characters.
        qCWarning(lcApp).noquote() << "⚠️ No PDF document in the library at" << item.left(200);
        return;
    }
    const QVariantMap properties { { QStringLiteral("document"), *url } };
    // Calls the stack's QML push with the viewer screen source, a map setting "document" to the
    // URL, and true.
    QMetaObject::invokeMethod(stack, "push", Q_ARG(QVariant, QVariant(documentScreenSource())),
        Q_ARG(QVariant, QVariant(properties)), Q_ARG(QVariant, QVariant(true)));
}

void RootViewController::open(Destination destination)
{
    // Any presented controller is dismissed first.
    if (presentedViewController())
        dismiss(false);
    // The signal is emitted even without a view-model; everything after it needs one.
    emit destinationRequested(rawValue(destination));
    if (!m_homeViewModel)
        return;
    m_homeViewModel->requestDestination(rawValue(destination));
    QObject* presenter = m_provider ? m_provider->viewController() : nullptr;
    switch (destination) {
    case Destination::importFile:
        // Both pickers are presented from the provider's controller, which may be null when there
        // is no provider.
        m_homeViewModel->presentDocumentPicker(presenter);
        break;
    case Destination::importPhoto:
        m_homeViewModel->presentImagePicker(presenter);
        break;
    case Destination::home:
        break;
    }
}

} // namespace sheaf
