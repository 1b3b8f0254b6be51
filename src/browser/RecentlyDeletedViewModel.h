#pragma once

// The view-model of the Recently deleted screen (the deleted root, or a folder inside it): the
// PDF documents and folders there, filtered by the search text and ordered by the shared display
// preferences. Its cells remove their item for good.

#include "browser/BrowserServices.h"
#include "browser/EditProperties.h"
#include "browser/ItemListModel.h"
#include "platform/reactive/Subject.h"
#include "store/UserStylePreferences.h"

#include <QObject>

#include <memory>

namespace sheaf {

class RecentlyDeletedViewModelDataSourceable {
public:
    virtual ~RecentlyDeletedViewModelDataSourceable() = default;
    virtual QString title() const = 0;
    virtual bool hasContent() const = 0;
    virtual QString searchText() const = 0;
    virtual void setSearchText(const QString& text) = 0;
    virtual UserStylePreferences userStylePreferences() const = 0;
    virtual void savePreferences(const UserStylePreferences& preferences) = 0;
    virtual void setTableStyle(TableStyle style) = 0;
    virtual void setSortStyle(SortStyle style) = 0;
};

class RecentlyDeletedViewModel : public QObject, public RecentlyDeletedViewModelDataSourceable {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl folder READ folder CONSTANT)
    Q_PROPERTY(sheaf::ItemListModel* items READ filteredItems CONSTANT)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY contentChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY contentChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY editPropertiesChanged)
    Q_PROPERTY(bool isGrid READ isGrid NOTIFY userStylePreferencesChanged)
    Q_PROPERTY(bool isSortedByDate READ isSortedByDate NOTIFY userStylePreferencesChanged)
    Q_PROPERTY(bool shouldDismiss READ shouldDismiss WRITE setShouldDismiss NOTIFY shouldDismissChanged)

public:
    // title absent: the folder's name.
    RecentlyDeletedViewModel(
        DirectoryURL directory, std::optional<QString> title, BrowserServices services, QObject* parent = nullptr);
    ~RecentlyDeletedViewModel() override;

    QString title() const override { return m_title; }
    QUrl folder() const { return m_directory.url(); }
    ItemListModel* filteredItems() const { return m_filteredItems; }

    bool hasContent() const override;
    QString emptyTitle() const;
    QString searchText() const override { return m_searchText; }
    void setSearchText(const QString& text) override;
    const EditProperties& editProperties() const { return m_editProperties; }
    bool isEditing() const { return m_editProperties.isEditing; }
    bool shouldDismiss() const { return m_shouldDismiss; }
    void setShouldDismiss(bool value);

    UserStylePreferences userStylePreferences() const override { return m_preferences; }
    bool isGrid() const { return m_preferences.table == TableStyle::grid; }
    bool isSortedByDate() const { return m_preferences.sort == SortStyle::date; }
    // Saves both preferences, then has every open list re-read.
    void savePreferences(const UserStylePreferences& preferences) override;
    void setTableStyle(TableStyle style) override;
    void setSortStyle(SortStyle style) override;
    Q_INVOKABLE void setGrid(bool grid);
    Q_INVOKABLE void setSortedByDate(bool byDate);
    Q_INVOKABLE bool tapItem(int row, bool isBlockingNavigation = false);

    // A folder inside Recently deleted, browsed with its own list titled with its name.
    std::unique_ptr<RecentlyDeletedViewModel> makeSubfolderViewModel(const QUrl& folder) const;
    // The same for QML: the screen that shows the view-model owns it.
    Q_INVOKABLE sheaf::RecentlyDeletedViewModel* subfolderViewModel(const QUrl& folder) const;

signals:
    void contentChanged();
    void searchTextChanged();
    void editPropertiesChanged();
    void userStylePreferencesChanged();
    void shouldDismissChanged();

private:
    void reload(const QString& filter);

    BrowserServices m_services;
    DirectoryURL m_directory;
    CancellableBag m_subscribers;
    UserStylePreferences m_preferences;
    ItemListModel* m_filteredItems;
    QString m_searchText;
    EditProperties m_editProperties;
    bool m_shouldDismiss = false;
    QString m_title;
};

} // namespace sheaf
