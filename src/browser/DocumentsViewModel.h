#pragma once

// The view-model of one folder screen (the library root or a subfolder): the folder's items
// filtered by the search text and ordered by the display preferences, the selection mode, and the
// user's commands (new folder, import, delete or move the selection, layout and sort) turned into
// file operations and alerts. Published state changes on the main thread only.

#include "browser/AlertStyle.h"
#include "browser/BrowserServices.h"
#include "browser/EditProperties.h"
#include "browser/ItemListModel.h"
#include "platform/reactive/Subject.h"
#include "store/UserStylePreferences.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <optional>

namespace sheaf {

class MoveToFolderSelectionListViewModel;
class RecentlyDeletedViewModel;
class SourceImage;

// A pending navigation of a folder screen.
struct DocumentsDestination {
    enum class Kind { importFile, importPhoto, moveTo, settings };
    Kind kind = Kind::settings;
    // The view the picker is presented from (importFile, importPhoto); may be absent.
    QPointer<QObject> controller;
    // The folder picker for moving the selection (moveTo); owned by the view-model.
    QPointer<MoveToFolderSelectionListViewModel> moveTo;
};

// The two import sources of the import menu.
enum class ImportPicker { files, photos };

// What the folder screens read and call.
class DocumentsViewDataSourceable {
public:
    virtual ~DocumentsViewDataSourceable() = default;
    virtual QString title() const = 0;
    virtual bool hasContent() const = 0;
    virtual const EditProperties& editProperties() const = 0;
    virtual UserStylePreferences userStylePreferences() const = 0;
    virtual QString searchText() const = 0;
    virtual void setSearchText(const QString& text) = 0;
    virtual std::optional<AlertStyle> alertStyle() const = 0;
    virtual void requestFolderCreation() = 0;
    virtual void createFolder(const std::optional<QString>& name) = 0;
    virtual void importFile(const QUrl& file) = 0;
    virtual void enterSelectionMode() = 0;
    virtual void requestDeleteSelection() = 0;
    virtual void deleteSelection() = 0;
    virtual void showMoveToFolderPicker() = 0;
    virtual void setTableStyle(TableStyle style) = 0;
    virtual void setSortStyle(SortStyle style) = 0;
};

class DocumentsViewModel : public QObject, public DocumentsViewDataSourceable {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isSubfolder READ isSubfolder CONSTANT)
    Q_PROPERTY(bool canShowDeleted READ canShowDeleted CONSTANT)
    Q_PROPERTY(QUrl folder READ folder CONSTANT)
    Q_PROPERTY(sheaf::ItemListModel* items READ items CONSTANT)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY contentChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY contentChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY contentChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY editPropertiesChanged)
    Q_PROPERTY(QList<QUrl> selection READ selection NOTIFY editPropertiesChanged)
    Q_PROPERTY(bool animationsEnabled READ animationsEnabled NOTIFY animationsEnabledChanged)
    Q_PROPERTY(bool isGrid READ isGrid NOTIFY userStylePreferencesChanged)
    Q_PROPERTY(bool isSortedByDate READ isSortedByDate NOTIFY userStylePreferencesChanged)
    Q_PROPERTY(bool shouldDismiss READ shouldDismiss WRITE setShouldDismiss NOTIFY shouldDismissChanged)
    Q_PROPERTY(bool showImagePicker READ showImagePicker WRITE setShowImagePicker NOTIFY showImagePickerChanged)
    Q_PROPERTY(
        bool showDocumentPicker READ showDocumentPicker WRITE setShowDocumentPicker NOTIFY showDocumentPickerChanged)
    Q_PROPERTY(bool isShowingFolderCreationAlert READ isShowingFolderCreationAlert WRITE setShowingFolderCreationAlert
            NOTIFY isShowingFolderCreationAlertChanged)
    // The alert the screen shows while hasAlert is true; dismissAlert() once it has closed.
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertStyleChanged)
    Q_PROPERTY(sheaf::AlertStyle alert READ alert NOTIFY alertStyleChanged)
    Q_PROPERTY(int destination READ destinationValue NOTIFY destinationChanged)
    Q_PROPERTY(
        sheaf::MoveToFolderSelectionListViewModel* moveToViewModel READ moveToViewModel NOTIFY destinationChanged)
    Q_MOC_INCLUDE("browser/FolderSelectionListViewModel.h")
    Q_MOC_INCLUDE("browser/RecentlyDeletedViewModel.h")

public:
    // The library root's view-model; none when the user root is missing or no folder.
    static std::unique_ptr<DocumentsViewModel> makeRoot(
        BrowserServices services, std::optional<DocumentsDestination> destination = std::nullopt);
    ~DocumentsViewModel() override;

    QString title() const override { return m_title; }
    bool isSubfolder() const { return m_isSubfolder; }
    bool canShowDeleted() const { return m_canShowDeleted; }
    QUrl folder() const { return m_localDirectory.url(); }
    ItemListModel* items() const { return m_items; }

    bool hasContent() const override;
    QString emptyTitle() const;
    QString emptySubtitle() const;

    QString searchText() const override { return m_searchText; }
    void setSearchText(const QString& text) override;

    const EditProperties& editProperties() const override { return m_editProperties; }
    bool isEditing() const { return m_editProperties.isEditing; }
    QList<QUrl> selection() const { return m_editProperties.selection; }
    // The screen leaves selection mode itself.
    Q_INVOKABLE void exitSelectionMode();
    // While selecting: selects every item listed (the search's matches while searching).
    Q_INVOKABLE void selectAll();
    bool animationsEnabled() const { return m_animationsEnabled; }

    UserStylePreferences userStylePreferences() const override { return m_preferences; }
    bool isGrid() const { return m_preferences.table == TableStyle::grid; }
    bool isSortedByDate() const { return m_preferences.sort == SortStyle::date; }

    bool shouldDismiss() const { return m_shouldDismiss; }
    void setShouldDismiss(bool value);
    bool showImagePicker() const { return m_showImagePicker; }
    void setShowImagePicker(bool value);
    bool showDocumentPicker() const { return m_showDocumentPicker; }
    void setShowDocumentPicker(bool value);
    bool isShowingFolderCreationAlert() const { return m_isShowingFolderCreationAlert; }
    void setShowingFolderCreationAlert(bool value);
    std::optional<AlertStyle> alertStyle() const override { return m_alerts.current(); }
    void setAlertStyle(std::optional<AlertStyle> style);
    bool hasAlert() const { return m_alerts.current().has_value(); }
    // The alert shown; the generic one while there is none.
    AlertStyle alert() const { return m_alerts.current().value_or(AlertStyle::generic()); }
    Q_INVOKABLE void dismissAlert() { setAlertStyle(std::nullopt); }
    const std::optional<DocumentsDestination>& destination() const { return m_destination; }
    // -1 when none, else DocumentsDestination::Kind.
    int destinationValue() const { return m_destination ? int(m_destination->kind) : -1; }
    MoveToFolderSelectionListViewModel* moveToViewModel() const;
    // The screen has presented (or dropped) the pending destination.
    Q_INVOKABLE void clearDestination();
    QObject* importPresentationTarget() const { return m_importPresentationTarget; }

    // Operations.
    Q_INVOKABLE void presentDocumentPicker(QObject* from = nullptr);
    Q_INVOKABLE void presentImagePicker(QObject* from = nullptr);
    Q_INVOKABLE void requestFolderCreation() override;
    void createFolder(const std::optional<QString>& name) override;
    Q_INVOKABLE void createFolderNamed(const QVariant& name);
    Q_INVOKABLE void importFile(const QUrl& file) override;
    void importPhoto(const SourceImage& image);
    Q_INVOKABLE void importPhotoImage(const QImage& image);
    // A picture picked from a folder of pictures: read (on the import queue) and imported as a
    // photo. A file that holds no picture imports nothing.
    Q_INVOKABLE void importPhotoFile(const QUrl& file);
    Q_INVOKABLE void enterSelectionMode() override;
    Q_INVOKABLE void requestDeleteSelection() override;
    Q_INVOKABLE void deleteSelection() override;
    Q_INVOKABLE void showMoveToFolderPicker() override;
    void setTableStyle(TableStyle style) override;
    void setSortStyle(SortStyle style) override;
    Q_INVOKABLE void setGrid(bool grid) { setTableStyle(grid ? TableStyle::grid : TableStyle::list); }
    Q_INVOKABLE void setSortedByDate(bool byDate) { setSortStyle(byDate ? SortStyle::date : SortStyle::name); }
    // A tap on the cell at row; true when the screen should open it (a folder or a document).
    Q_INVOKABLE bool tapItem(int row, bool isBlockingNavigation = false);

    // Sub-screens; the caller owns them. None when not offered or not a folder.
    std::unique_ptr<DocumentsViewModel> makeSubfolderViewModel(const QUrl& folder) const;
    std::unique_ptr<RecentlyDeletedViewModel> makeRecentlyDeletedViewModel() const;
    // The same for QML: the screen that shows the view-model owns it.
    Q_INVOKABLE sheaf::DocumentsViewModel* subfolderViewModel(const QUrl& folder) const;
    Q_INVOKABLE sheaf::RecentlyDeletedViewModel* recentlyDeletedViewModel() const;

    // Re-reads the folder with the filter text.
    void reload(const QString& filter);

signals:
    void contentChanged();
    void searchTextChanged();
    void editPropertiesChanged();
    void animationsEnabledChanged();
    void userStylePreferencesChanged();
    void shouldDismissChanged();
    void showImagePickerChanged();
    void showDocumentPickerChanged();
    void isShowingFolderCreationAlertChanged();
    void alertStyleChanged();
    void destinationChanged();

protected:
    DocumentsViewModel(DirectoryURL directory, QString title, bool isSubfolder, bool canShowDeleted,
        BrowserServices services, std::optional<DocumentsDestination> destination, QObject* parent = nullptr);
    const BrowserServices& services() const { return m_services; }
    void report(AnalyticsEvent event, AnalyticsParameters parameters) const;

private:
    void handleDestination();
    void setEditProperties(EditProperties properties);
    void setAnimationsEnabled(bool enabled);

    BrowserServices m_services;
    DirectoryURL m_localDirectory;
    QPointer<QObject> m_importPresentationTarget;
    CancellableBag m_subscribers;
    bool m_canShowDeleted;
    QString m_title;
    bool m_isSubfolder;
    bool m_shouldDismiss = false;
    EditProperties m_editProperties;
    UserStylePreferences m_preferences;
    ItemListModel* m_items;
    bool m_userAlreadyTypedInSearchField = false;
    QString m_searchText;
    bool m_showImagePicker = false;
    bool m_showDocumentPicker = false;
    bool m_isShowingFolderCreationAlert = false;
    AlertSlot m_alerts;
    std::optional<DocumentsDestination> m_destination;
    bool m_animationsEnabled = true;
};

} // namespace sheaf
