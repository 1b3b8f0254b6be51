#include "app/RootViewController.h"

#include "app/AppLogging.h"
#include "app/AppThemeManager.h"
#include "app/Dependencies.h"
#include "app/LibraryListModel.h"

#include <QQuickItem>

namespace sheaf {

QObject* ViewControllerProvider::viewControllerObject() const
{
    return m_viewController.data();
}

RootViewController::RootViewController(
    std::optional<Destination> destination, Dependencies& dependencies, QObject* parent)
    : TrackerViewController(dependencies.analytics(), parent)
    , m_destination(destination)
    , m_dependencies(dependencies)
{ }

RootViewController::~RootViewController() = default;

QString RootViewController::destinationRawValue() const
{
    return m_destination ? rawValue(*m_destination) : QString();
}

DocumentsDestination::Kind RootViewController::documentsDestinationKind(std::optional<Destination> destination)
{
    if (!destination)
        return DocumentsDestination::Kind::none;
    switch (*destination) {
    case Destination::importFile:
        return DocumentsDestination::Kind::importFile;
    case Destination::importPhoto:
        return DocumentsDestination::Kind::importPhoto;
    case Destination::home:
        break;
    }
    return DocumentsDestination::Kind::none;
}

QUrl RootViewController::homeScreenSource()
{
    return QUrl(QStringLiteral("qrc:/Sheaf/qml/HomeScreen.qml"));
}

void RootViewController::viewDidLoad()
{
    TrackerViewController::viewDidLoad();
    m_provider = new ViewControllerProvider(this, this);

    m_documentsDestination.kind = documentsDestinationKind(m_destination);
    if (m_documentsDestination.kind != DocumentsDestination::Kind::none)
        m_documentsDestination.presenter = m_provider->viewController();

    // The home screen's model, over the library root. Without a root there is nothing to show.
    const std::optional<QUrl> root = m_dependencies.pdfFileManager().userRoot();
    if (!root) {
        qCWarning(lcApp) << "The library root folder is unavailable; nothing to show";
        return;
    }
    m_homeViewModel = new LibraryListModel(&m_dependencies.pdfFileManager(), *root, this);

    m_homeScreen = addHostedView(homeScreenSource(),
        {
            { QStringLiteral("rootViewController"), QVariant::fromValue<QObject*>(this) },
            { QStringLiteral("libraryModel"), QVariant::fromValue<QObject*>(m_homeViewModel) },
            { QStringLiteral("viewControllerProvider"), QVariant::fromValue<QObject*>(m_provider.data()) },
            { QStringLiteral("destination"), destinationRawValue() },
        },
        view());
}

void RootViewController::open(Destination destination)
{
    if (presentedViewController())
        dismiss(false);
    emit destinationRequested(rawValue(destination));
}

} // namespace sheaf
