#pragma once

#include "app/Destination.h"
#include "app/TrackerViewController.h"
#include "browser/DocumentsViewModel.h"
#include "browser/ViewControllerProvider.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace sheaf {

class Dependencies;
class HomeViewModel;

// Hosts the home screen. Built for a destination, fixed at construction.
class RootViewController : public TrackerViewController {
    Q_OBJECT
    Q_PROPERTY(QString destination READ destinationRawValue CONSTANT)

public:
    RootViewController(std::optional<Destination> destination, Dependencies& dependencies, QObject* parent = nullptr);
    ~RootViewController() override;

    std::optional<Destination> destination() const { return m_destination; }
    QString destinationRawValue() const;
    Dependencies& dependencies() const { return m_dependencies; }

    // Made by viewDidLoad.
    ViewControllerProvider* viewControllerProvider() const { return m_provider; }
    // What the library root's documents view-model was made to open first: the file or photo
    // picker presented from the provider's controller; none for home or no destination.
    const std::optional<DocumentsDestination>& documentsDestination() const { return m_documentsDestination; }
    // The home screen's view-model; none when the library root is unavailable.
    HomeViewModel* homeViewModel() const { return m_homeViewModel.get(); }
    // The hosted home screen; none without a QML engine.
    ViewController* homeScreen() const { return m_homeScreen; }

    // The documents destination of a root destination, presented from presenter.
    static std::optional<DocumentsDestination> documentsDestination(
        std::optional<Destination> destination, QObject* presenter);
    // The home screen (the browser's), and the screen it opens a PDF document in (the viewer's).
    static QUrl homeScreenSource();
    static QUrl documentScreenSource();

    // The library document (a path inside the library root, as "Folder/Report.pdf") shown in the
    // viewer as soon as the home screen is up: the launch request of `sheaf --open ITEM`.
    static void setLaunchDocument(const QString& item);
    // The file of such an item under root: a PDF document inside root, never outside it (no
    // "..", no absolute path, no link leading out); none otherwise.
    static std::optional<QUrl> launchDocumentUrl(const QString& root, const QString& item);

    // Leads the user to destination on this root: whatever is presented goes, and the home
    // view-model raises the destination's picker (none for home).
    void open(Destination destination);

signals:
    // Sent by open() for this destination ("import-file", "import-photo", "home"); the home
    // view-model is asked to present its picker.
    void destinationRequested(const QString& destination);

protected:
    void viewDidLoad() override;

private:
    void openLaunchDocument();

    std::optional<Destination> m_destination;
    Dependencies& m_dependencies;
    QPointer<ViewControllerProvider> m_provider;
    std::optional<DocumentsDestination> m_documentsDestination;
    // Declared before the hosted screen, which binds to it, so the screen goes first.
    std::unique_ptr<HomeViewModel> m_homeViewModel;
    QPointer<ViewController> m_homeScreen;
};

} // namespace sheaf
