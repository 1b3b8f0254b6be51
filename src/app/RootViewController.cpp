#include "app/RootViewController.h"

#include "app/AppLogging.h"
#include "ui/AppThemeManager.h"
#include "config/BuildConfiguration.h"
#include "app/Dependencies.h"
#include "ui/LaunchState.h"
#include "browser/HomeViewModel.h"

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
    m_homeViewModel.reset();
}

QString RootViewController::destinationRawValue() const
{
    return m_destination ? rawValue(*m_destination) : QString();
}

std::optional<DocumentsDestination> RootViewController::documentsDestination(
    std::optional<Destination> destination, QObject* presenter)
{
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

void RootViewController::viewDidLoad()
{
    TrackerViewController::viewDidLoad();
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
    if (!m_homeViewModel) {
        qCWarning(lcApp) << "The library root folder is unavailable; nothing to show";
        return;
    }
    QQmlEngine::setObjectOwnership(m_homeViewModel.get(), QQmlEngine::CppOwnership);
    markLaunch("home view-model");

    m_homeScreen = addHostedView(homeScreenSource(),
        {
            { QStringLiteral("homeViewModel"), QVariant::fromValue<QObject*>(m_homeViewModel.get()) },
            { QStringLiteral("viewControllerProvider"), QVariant::fromValue<QObject*>(m_provider.data()) },
            { QStringLiteral("destination"), destinationRawValue() },
            { QStringLiteral("documentScreen"), documentScreenSource() },
        },
        view());
    markLaunch("home screen");
}

void RootViewController::open(Destination destination)
{
    if (presentedViewController())
        dismiss(false);
    emit destinationRequested(rawValue(destination));
    if (!m_homeViewModel)
        return;
    m_homeViewModel->requestDestination(rawValue(destination));
    QObject* presenter = m_provider ? m_provider->viewController() : nullptr;
    switch (destination) {
    case Destination::importFile:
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
