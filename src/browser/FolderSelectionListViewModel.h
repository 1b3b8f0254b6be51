#pragma once

// The folder picker's view-model: the folder tree of the library with the folders the items may
// go to, a "New folder" row under every folder, and the move or copy of every item into the
// chosen folder, failures reported per item.

#include "browser/AlertStyle.h"
#include "browser/BrowserServices.h"
#include "browser/SelectItemList.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace sheaf {

// What the picker's sheet reads and calls.
class FolderSelectionListDataSourceable {
public:
    virtual ~FolderSelectionListDataSourceable() = default;
    virtual QString title() const = 0;
    virtual QString callToAction() const = 0;
    virtual QString lastStoredText() const = 0;
    virtual const std::vector<SelectItemListItem>& items() const = 0;
    virtual std::optional<SelectItemListItem> selectedItem() const = 0;
    virtual void selectItem(const SelectItemListItem& item) = 0;
    virtual void confirmDestination(const SelectItemListItem& item) = 0;
    virtual void createFolder(const std::optional<QString>& name) = 0;
};

class BaseFolderSelectionListViewModel : public QObject, public FolderSelectionListDataSourceable {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString callToAction READ callToAction CONSTANT)
    Q_PROPERTY(QString lastStoredText READ lastStoredText CONSTANT)
    Q_PROPERTY(sheaf::FolderTreeModel* tree READ tree CONSTANT)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedItemChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY selectedItemChanged)
    Q_PROPERTY(bool isShowingFolderCreationAlert READ isShowingFolderCreationAlert WRITE setShowingFolderCreationAlert
            NOTIFY isShowingFolderCreationAlertChanged)
    Q_PROPERTY(bool shouldDismiss READ shouldDismiss WRITE setShouldDismiss NOTIFY shouldDismissChanged)
    // The alert the screen shows while hasAlert is true; dismissAlert() once it has closed.
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertStyleChanged)
    Q_PROPERTY(sheaf::AlertStyle alert READ alert NOTIFY alertStyleChanged)

public:
    // Runs the move or copy of one item into the destination; throws on failure.
    using ConfirmationAction = std::function<void(const QUrl& item, const DirectoryURL& destination)>;
    // The marker of a "New folder" row's location.
    static inline const QString newFolderMarker = QStringLiteral("VelaApps-Reserved-New-Folder-String");

    BaseFolderSelectionListViewModel(std::vector<QUrl> referenceURLs, ConfirmationAction action,
        BrowserServices services, QString title, QString callToAction, std::function<void()> onSuccess = {},
        QObject* parent = nullptr);

    QString title() const override { return m_title; }
    QString callToAction() const override { return m_callToAction; }
    QString lastStoredText() const override { return QString(); }
    const std::vector<SelectItemListItem>& items() const override { return m_items; }
    std::optional<SelectItemListItem> selectedItem() const override { return m_selectedItem; }
    const std::vector<QUrl>& referenceURLs() const { return m_referenceURLs; }
    std::optional<QUrl> lastSelectedNewFolderURL() const { return m_lastSelectedNewFolderURL; }
    FolderTreeModel* tree() const { return m_tree; }
    bool hasSelection() const { return m_selectedItem.has_value(); }
    // The confirm button's label ("Move to Invoices"); empty when there is no button.
    QString confirmTitle() const;

    bool isShowingFolderCreationAlert() const { return m_isShowingFolderCreationAlert; }
    void setShowingFolderCreationAlert(bool showing);
    bool shouldDismiss() const { return m_shouldDismiss; }
    void setShouldDismiss(bool dismiss);
    std::optional<AlertStyle> alertStyle() const { return m_alerts.current(); }
    void setAlertStyle(std::optional<AlertStyle> style);
    bool hasAlert() const { return m_alerts.current().has_value(); }
    // The alert shown; the generic one while there is none.
    AlertStyle alert() const { return m_alerts.current().value_or(AlertStyle::generic()); }
    Q_INVOKABLE void dismissAlert() { setAlertStyle(std::nullopt); }

    std::vector<SelectItemListItem> makeFolderTree() const;
    void selectItem(const SelectItemListItem& item) override;
    void confirmDestination(const SelectItemListItem& item) override;
    void createFolder(const std::optional<QString>& name) override;

    // The same for QML: a row by its identity, the current choice, a prompt's text (absent when
    // cancelled or empty).
    Q_INVOKABLE void selectItemWithId(qint64 id);
    // A row of the tree model by its index (QML numbers cannot hold every identity); a row that
    // cannot be chosen is ignored.
    Q_INVOKABLE void selectItemAt(const QModelIndex& index);
    Q_INVOKABLE void confirmSelection();
    Q_INVOKABLE void createFolderNamed(const QVariant& name);

    // The row with the identity, anywhere in the tree.
    std::optional<SelectItemListItem> findItem(qint64 id) const;

signals:
    void selectedItemChanged();
    void isShowingFolderCreationAlertChanged();
    void shouldDismissChanged();
    void alertStyleChanged();

private:
    std::vector<SelectItemListItem> rowsOf(const QUrl& folder) const;
    SelectItemListItem folderRow(const QUrl& folder, const QString& name) const;
    bool isValidFolder(const QUrl& folder) const;
    void rebuild();

    std::vector<QUrl> m_referenceURLs;
    ConfirmationAction m_confirmationAction;
    BrowserServices m_services;
    std::function<void()> m_onSuccess;
    std::optional<QUrl> m_lastSelectedNewFolderURL;
    QString m_title;
    QString m_callToAction;
    std::vector<SelectItemListItem> m_items;
    std::optional<SelectItemListItem> m_selectedItem;
    bool m_isShowingFolderCreationAlert = false;
    bool m_shouldDismiss = false;
    AlertSlot m_alerts;
    FolderTreeModel* m_tree;
};

class MoveToFolderSelectionListViewModel : public sheaf::BaseFolderSelectionListViewModel {
    Q_OBJECT

public:
    MoveToFolderSelectionListViewModel(std::vector<QUrl> referenceURLs, BrowserServices services,
        std::function<void()> onSuccess = {}, QObject* parent = nullptr);
};

class CopyToFolderSelectionListViewModel : public sheaf::BaseFolderSelectionListViewModel {
    Q_OBJECT

public:
    CopyToFolderSelectionListViewModel(std::vector<QUrl> referenceURLs, BrowserServices services,
        std::function<void()> onSuccess = {}, QObject* parent = nullptr);
};

} // namespace sheaf
