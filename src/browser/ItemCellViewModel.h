#pragma once

// The view-model of one listed item (a folder, a PDF document, a ZIP or a RAR archive): its
// picture, its two lines, the tap, and the action menu's operations (share, duplicate, rename,
// move, delete) with the prompts, sheets and alerts they raise. RowItemViewModel is the same for
// an item inside Recently deleted, where "Delete" removes the item for good at once.

#include "browser/AlertStyle.h"
#include "browser/BrowserServices.h"
#include "browser/ItemTappable.h"
#include "store/ItemKinds.h"
#include "store/UserStylePreferences.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <chrono>
#include <optional>

namespace sheaf {

class MoveToFolderSelectionListViewModel;

// The sheet a cell can present.
enum class ItemCellSheet { moveTo = 0, share = 1 };

// What the cell's view reads and calls.
class ItemCellDataSourceable : public ItemTappable {
public:
    virtual const Item& item() const = 0;
    virtual TableStyle style() const = 0;
    virtual QImage image() const = 0;
    virtual bool isShowingAlertRename() const = 0;
    virtual void setShowingAlertRename(bool showing) = 0;
    virtual std::optional<AlertStyle> alertStyle() const = 0;
    virtual void setAlertStyle(std::optional<AlertStyle> style) = 0;
    virtual std::optional<ItemCellSheet> currentSheet() const = 0;
    virtual void setCurrentSheet(std::optional<ItemCellSheet> sheet) = 0;
    virtual void rename(const std::optional<QString>& name) = 0;
    virtual void share() = 0;
    virtual void duplicate() = 0;
    virtual void requestRename() = 0;
    virtual void requestMove() = 0;
    virtual void requestDelete() = 0;
    virtual MoveToFolderSelectionListViewModel* makeMoveViewModel() = 0;
};

class ItemCellViewModel : public QObject, public ItemCellDataSourceable {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(int kind READ kind CONSTANT)
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(bool isGrid READ isGrid CONSTANT)
    Q_PROPERTY(QString imageName READ imageName CONSTANT)
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
    Q_PROPERTY(sheaf::ExtractionProgress* progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(bool isShowingAlertRename READ isShowingAlertRename WRITE setShowingAlertRename NOTIFY
            isShowingAlertRenameChanged)
    // The alert the screen shows while hasAlert is true; dismissAlert() once it has closed.
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertStyleChanged)
    Q_PROPERTY(sheaf::AlertStyle alert READ alert NOTIFY alertStyleChanged)
    Q_PROPERTY(int currentSheet READ currentSheetValue WRITE setCurrentSheetValue NOTIFY currentSheetChanged)
    Q_MOC_INCLUDE("browser/FolderSelectionListViewModel.h")
    Q_MOC_INCLUDE("store/ExtractionProgress.h")

public:
    ItemCellViewModel(Item item, TableStyle style, BrowserServices services, QObject* parent = nullptr);
    ~ItemCellViewModel() override;

    // Identity and the two lines.
    const Item& item() const override { return m_item; }
    QString name() const { return metadata(m_item).name(); }
    QString subtitle() const;
    int kind() const { return metadata(m_item).kind(); }
    QUrl url() const { return metadata(m_item).url(); }
    TableStyle style() const override { return m_style; }
    bool isGrid() const { return m_style == TableStyle::grid; }
    // The item's modification date (links not followed), read once: a document shown before
    // has it from the status read of its page count. None when it cannot be read.
    std::optional<std::chrono::system_clock::time_point> modificationDate() const;

    // The picture: an asset name ("FolderBlue", "EmptyFolderBlue", "ZIP", "RAR"; empty for a
    // document) and, for a document, its thumbnail once there is one.
    QString imageName() const;
    // Whether the subtitle and picture name have been read (the cell was shown or compared).
    bool isDescribed() const { return m_described; }
    // A document's first-page picture is drawn when the picture is first asked for, so a listing
    // of many documents draws only what is shown.
    QImage image() const override;
    void loadThumbnail();

    ExtractionProgress* progress() const override { return m_progress; }
    void setProgress(ExtractionProgress* progress) override;
    // The status line of the extraction ("Start", "Decompressing...", "Complete", "Error").
    QString progressText() const;
    void decompressZIP(const ZIPURL& item) override;
    void decompressRAR(const RARURL& item) override;

    bool isShowingAlertRename() const override { return m_isShowingAlertRename; }
    void setShowingAlertRename(bool showing) override;
    std::optional<AlertStyle> alertStyle() const override { return m_alerts.current(); }
    void setAlertStyle(std::optional<AlertStyle> style) override;
    bool hasAlert() const { return m_alerts.current().has_value(); }
    // The alert shown; the generic one while there is none.
    AlertStyle alert() const { return m_alerts.current().value_or(AlertStyle::generic()); }
    Q_INVOKABLE void dismissAlert() { setAlertStyle(std::nullopt); }
    std::optional<ItemCellSheet> currentSheet() const override { return m_currentSheet; }
    void setCurrentSheet(std::optional<ItemCellSheet> sheet) override;
    int currentSheetValue() const { return m_currentSheet ? int(*m_currentSheet) : -1; }
    void setCurrentSheetValue(int value);

    // The action menu.
    void rename(const std::optional<QString>& name) override;
    Q_INVOKABLE void renameTo(const QVariant& name);
    Q_INVOKABLE void share() override;
    Q_INVOKABLE void duplicate() override;
    Q_INVOKABLE void requestRename() override;
    Q_INVOKABLE void requestMove() override;
    Q_INVOKABLE void requestDelete() override;
    Q_INVOKABLE void moveToRecentlyDeleted();
    MoveToFolderSelectionListViewModel* makeMoveViewModel() override;
    // The same for QML: the sheet that shows the view-model owns it.
    Q_INVOKABLE sheaf::MoveToFolderSelectionListViewModel* makeMoveSheetViewModel();

    // The pending extraction's future, for whoever wants to wait on it.
    QFuture<void> extraction() const { return m_extraction; }

signals:
    void imageChanged();
    void progressChanged();
    void isShowingAlertRenameChanged();
    void alertStyleChanged();
    void currentSheetChanged();

protected:
    void setImage(const QImage& image);
    const BrowserServices& services() const { return m_services; }
    void report(AnalyticsEvent event, AnalyticsParameters parameters = {}) const;

private:
    void duplicateFolder(const QUrl& parent);
    void duplicateDocument(const QUrl& parent);
    void refreshLibraryListing();
    void startExtraction(QFuture<void> future);
    void generateThumbnail();

    Item m_item;
    TableStyle m_style;
    BrowserServices m_services;
    void describe() const;

    mutable bool m_described = false;
    mutable QString m_subtitle;
    mutable QString m_imageName;
    mutable std::optional<std::optional<std::chrono::system_clock::time_point>> m_modified;
    QImage m_image;
    mutable bool m_thumbnailWanted = false;
    QPointer<ExtractionProgress> m_progress;
    bool m_isShowingAlertRename = false;
    AlertSlot m_alerts;
    std::optional<ItemCellSheet> m_currentSheet;
    QFuture<void> m_extraction;
};

class RowItemViewModel : public sheaf::ItemCellViewModel {
    Q_OBJECT

public:
    using ItemCellViewModel::ItemCellViewModel;
    // Removes the item for good, without asking; a failure shows the generic alert.
    Q_INVOKABLE void requestDelete() override;
};

} // namespace sheaf
