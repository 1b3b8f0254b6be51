#pragma once

#include "app/Destination.h"
#include "app/LibraryListModel.h"
#include "app/TrackerViewController.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sheaf {

class Dependencies;

// Holds the root view controller weakly, so that pickers and sheets opened from QML screens are
// presented from a real controller.
class ViewControllerProvider : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* viewController READ viewControllerObject CONSTANT)

public:
    explicit ViewControllerProvider(ViewController* controller, QObject* parent = nullptr)
        : QObject(parent)
        , m_viewController(controller)
    { }
    ViewController* viewController() const { return m_viewController; }
    QObject* viewControllerObject() const;

private:
    QPointer<ViewController> m_viewController;
};

// What the documents screen of the library root opens first: nothing, the file picker or the
// photo picker, presented from the provider's controller.
struct DocumentsDestination {
    enum class Kind { none, importFile, importPhoto };
    Kind kind = Kind::none;
    QPointer<ViewController> presenter;
};

// Hosts the home screen. Built for a destination, fixed at construction.
class RootViewController : public TrackerViewController {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString destination READ destinationRawValue CONSTANT)

public:
    RootViewController(std::optional<Destination> destination, Dependencies& dependencies, QObject* parent = nullptr);
    ~RootViewController() override;

    std::optional<Destination> destination() const { return m_destination; }
    QString destinationRawValue() const;
    Dependencies& dependencies() const { return m_dependencies; }

    // Made by viewDidLoad.
    ViewControllerProvider* viewControllerProvider() const { return m_provider; }
    const DocumentsDestination& documentsDestination() const { return m_documentsDestination; }
    // The home screen's model; none when the library root is unavailable.
    LibraryListModel* homeViewModel() const { return m_homeViewModel; }
    // The hosted home screen; none without a QML engine.
    ViewController* homeScreen() const { return m_homeScreen; }

    static DocumentsDestination::Kind documentsDestinationKind(std::optional<Destination> destination);
    static QUrl homeScreenSource();

    // Leads the user to destination on this root: whatever is presented goes, and the home screen
    // is asked to open the destination.
    void open(Destination destination);

signals:
    // The home screen opens this destination ("import-file", "import-photo", "home").
    void destinationRequested(const QString& destination);

protected:
    void viewDidLoad() override;

private:
    std::optional<Destination> m_destination;
    Dependencies& m_dependencies;
    QPointer<ViewControllerProvider> m_provider;
    DocumentsDestination m_documentsDestination;
    QPointer<LibraryListModel> m_homeViewModel;
    QPointer<ViewController> m_homeScreen;
};

} // namespace sheaf
