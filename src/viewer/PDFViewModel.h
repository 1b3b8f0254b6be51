#pragma once

// The state and logic behind the screen that shows one PDF document: the PDF view and its document,
// the one undo manager of every annotation edit, the search, the tool in use and the edits made
// since it became active, the sheets and alerts, signature placement, and writing the document back
// to its file at three moments only (leaving a markup or ink tool after an edit, just before the
// share sheet, when the screen closes) — and only when something was edited. Renaming, moving,
// copying and deleting the document go through the file manager and the folder pickers.
//
// Published properties change on the main thread only; reactions to the view-model's own changes
// (a new tool, the slider, selection and undo notifications, search results, a moved file) run in
// a later turn of the main queue, never inside the assignment that caused them.

#include "browser/AlertStyle.h"
#include "browser/BrowserServices.h"
#include "platform/pdf/PDFView.h"
#include "platform/reactive/Subject.h"
#include "platform/undo/UndoManager.h"
#include "signatures/Signature.h"
#include "store/ItemKinds.h"
#include "viewer/DocumentDelegate.h"
#include "viewer/SearchNavigationModel.h"
#include "viewer/Sheet.h"
#include "viewer/Tools.h"
#include "viewer/ToolsSelectionList.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace sheaf {

class BaseFolderSelectionListViewModel;

// What the viewer's screen reads and calls.
class PDFViewDataSourceable {
public:
    virtual ~PDFViewDataSourceable() = default;

    virtual PDFView* pdfView() const = 0;
    virtual UndoManager* undoManager() const = 0;
    virtual QString title() const = 0;
    virtual const std::vector<Tools>& toolbarItems() const = 0;
    virtual std::optional<Tools> currentTool() const = 0;
    virtual std::optional<Sheet> currentSheet() const = 0;
    virtual void setCurrentSheet(std::optional<Sheet> sheet) = 0;
    virtual bool isSearching() const = 0;
    virtual void setSearching(bool searching) = 0;
    virtual QString searchElement() const = 0;
    virtual void setSearchElement(const QString& text) = 0;
    virtual QString accessorySearchText() const = 0;
    virtual bool canGoNextOccurrence() const = 0;
    virtual bool canGoPreviousOccurrence() const = 0;
    virtual bool isUndoButtonDisabled() const = 0;
    virtual bool showSignatureBottomSheet() const = 0;
    virtual std::optional<AlertStyle> alertStyle() const = 0;
    virtual void setAlertStyle(std::optional<AlertStyle> style) = 0;
    virtual bool isShowingAlertRename() const = 0;
    virtual bool isToolNotSupportedToastShowing() const = 0;
    virtual bool isPrintOptionsShowing() const = 0;
    virtual bool isSignatureShowing() const = 0;
    virtual bool shouldDismiss() const = 0;
    // The document's file as last written (what the share sheet and the print panel take); empty
    // when the file is gone.
    virtual QUrl documentURL() const = 0;

    virtual void toggleSearch() = 0;
    virtual void undo() = 0;
    virtual void selectHighlight() = 0;
    virtual void selectAnnotate() = 0;
    virtual void showToolsMenu() = 0;
    virtual void selectToolbarItem(Tools tool) = 0;
    virtual void placeSignature(const Signature& signature) = 0;
    virtual void requestSignature() = 0;
    virtual void requestRename() = 0;
    virtual void applyRequestedTool() = 0;
    virtual void requestTool(Tools tool) = 0;
    virtual void cancelTool() = 0;
    virtual void finishTool() = 0;
    virtual bool saveAndClose() = 0;
    virtual void presentPrintOptions(bool showing) = 0;
    virtual std::unique_ptr<BaseFolderSelectionListViewModel> makeMoveViewModel() const = 0;
    virtual std::unique_ptr<BaseFolderSelectionListViewModel> makeCopyViewModel() const = 0;
    virtual void showToolNotSupported() = 0;
    virtual void rename(const std::optional<QString>& name) = 0;
    virtual void deleteSelectedSignature() = 0;
    virtual void confirmSignature() = 0;
    virtual void endSignatureToolIfEmpty() = 0;
    virtual int goToNextOccurrence() = 0;
    virtual int goToPreviousOccurrence() = 0;
};

class PDFViewModel : public QObject, public PDFViewDataSourceable, public SignatureGestureRecognizerDelegate {
    Q_OBJECT
    Q_PROPERTY(sheaf::PDFView* pdfView READ pdfView CONSTANT)
    Q_PROPERTY(sheaf::UndoManager* undoManager READ undoManager CONSTANT)
    Q_PROPERTY(QUrl pdfURL READ pdfURLValue NOTIFY pdfURLChanged)
    Q_PROPERTY(QUrl documentURL READ documentURL NOTIFY pdfURLChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QList<int> toolbarItems READ toolbarItemValues CONSTANT)
    Q_PROPERTY(sheaf::ToolsSelectionList* toolbarModel READ toolbarModel CONSTANT)
    Q_PROPERTY(sheaf::ToolsSelectionList* toolsMenuModel READ toolsMenuModel CONSTANT)
    Q_PROPERTY(sheaf::ToolsSelectionList* actionsMenuModel READ actionsMenuModel CONSTANT)
    Q_PROPERTY(int currentTool READ currentToolValue NOTIFY currentToolChanged)
    Q_PROPERTY(QString currentToolTitle READ currentToolTitle NOTIFY currentToolChanged)
    Q_PROPERTY(QString currentToolSymbol READ currentToolSymbol NOTIFY currentToolChanged)
    Q_PROPERTY(int currentSheet READ currentSheetValue WRITE setCurrentSheetValue NOTIFY currentSheetChanged)
    Q_PROPERTY(bool isDeleteRequested READ isDeleteRequested NOTIFY isDeleteRequestedChanged)
    Q_PROPERTY(
        bool isSignatureShowing READ isSignatureShowing WRITE setSignatureShowing NOTIFY isSignatureShowingChanged)
    Q_PROPERTY(bool isPrintOptionsShowing READ isPrintOptionsShowing NOTIFY isPrintOptionsShowingChanged)
    Q_PROPERTY(bool isToolNotSupportedToastShowing READ isToolNotSupportedToastShowing WRITE
            setToolNotSupportedToastShowing NOTIFY isToolNotSupportedToastShowingChanged)
    Q_PROPERTY(QString accessorySearchText READ accessorySearchText NOTIFY searchStateChanged)
    Q_PROPERTY(bool canGoNextOccurrence READ canGoNextOccurrence WRITE setCanGoNextOccurrence NOTIFY searchStateChanged)
    Q_PROPERTY(bool canGoPreviousOccurrence READ canGoPreviousOccurrence WRITE setCanGoPreviousOccurrence NOTIFY
            searchStateChanged)
    Q_PROPERTY(sheaf::SearchNavigationModel searchNavigationModel READ searchNavigationModel NOTIFY searchStateChanged)
    Q_PROPERTY(QVariant alert READ alertVariant WRITE setAlertVariant NOTIFY alertStyleChanged)
    // The alert the screen shows while hasAlert is true; dismissAlert() once it has closed.
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertStyleChanged)
    Q_PROPERTY(bool isShowingAlertRename READ isShowingAlertRename WRITE setShowingAlertRename NOTIFY
            isShowingAlertRenameChanged)
    Q_PROPERTY(bool isUndoButtonDisabled READ isUndoButtonDisabled NOTIFY undoStateChanged)
    Q_PROPERTY(bool isRedoButtonDisabled READ isRedoButtonDisabled NOTIFY undoStateChanged)
    Q_PROPERTY(int toolSessionUndoCount READ toolSessionUndoCount NOTIFY undoStateChanged)
    Q_PROPERTY(bool showSignatureBottomSheet READ showSignatureBottomSheet WRITE setShowSignatureBottomSheet NOTIFY
            showSignatureBottomSheetChanged)
    Q_PROPERTY(double signatureSizeSliderValue READ signatureSizeSliderValue WRITE setSignatureSizeSliderValue NOTIFY
            signatureSizeSliderValueChanged)
    Q_PROPERTY(double minSignatureSize READ minSignatureSize CONSTANT)
    Q_PROPERTY(double maxSignatureSize READ maxSignatureSize CONSTANT)
    Q_PROPERTY(bool shouldDismiss READ shouldDismiss NOTIFY shouldDismissChanged)
    Q_PROPERTY(bool isSearching READ isSearching WRITE setSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QString searchElement READ searchElement WRITE setSearchElement NOTIFY searchElementChanged)
    Q_PROPERTY(bool allowsAnnotating READ allowsAnnotating NOTIFY pdfURLChanged)

public:
    // The tools the document browser offers in the viewer's toolbar: highlight, annotate,
    // signature, underline, strikethrough.
    static std::vector<Tools> defaultToolbarItems();

    // The viewer of the PDF document at url; none when the file does not open as a PDF document.
    // search: the search delegate (a new DocumentDelegate when none is given).
    static std::unique_ptr<PDFViewModel> make(const QUrl& url, BrowserServices services,
        std::vector<Tools> toolbarItems = defaultToolbarItems(), std::unique_ptr<PDFSearchable> search = {},
        QObject* parent = nullptr);
    ~PDFViewModel() override;

    // MARK: Fields

    PDFFileManaging* manager() const { return m_services.manager; }
    const PDFURL& pdfURL() const { return m_pdfURL; }
    QUrl pdfURLValue() const { return m_pdfURL.url(); }
    PDFView* pdfView() const override { return m_pdfView; }
    PDFSearchable* docSearchable() const { return m_docSearchable.get(); }
    UndoManager* undoManager() const override { return m_undoManager; }
    const std::shared_ptr<PDFImageAnnotation>& selectedAnnotation() const { return m_selectedAnnotation; }
    const std::vector<Tools>& toolbarItems() const override { return m_toolbarItems; }
    QList<int> toolbarItemValues() const;
    ToolsSelectionList* toolbarModel() const { return m_toolbarModel; }
    ToolsSelectionList* toolsMenuModel() const { return m_toolsMenuModel; }
    ToolsSelectionList* actionsMenuModel() const { return m_actionsMenuModel; }
    QString title() const override { return m_title; }
    QUrl documentURL() const override;
    // A fresh copy of the document read from its file; none when it cannot be opened. The screen
    // reads the path instead (documentURL); nothing of the viewer calls this on a hot path.
    std::unique_ptr<PDFDocument> document() const;
    // Whether the document allows annotations: markup, annotate and signatures are refused when it
    // does not.
    bool allowsAnnotating() const;

    std::optional<Sheet> currentSheet() const override { return m_currentSheet; }
    void setCurrentSheet(std::optional<Sheet> sheet) override;
    // -1 for none, else a Sheet value.
    int currentSheetValue() const { return m_currentSheet ? int(*m_currentSheet) : -1; }
    void setCurrentSheetValue(int sheet);

    bool isDeleteRequested() const { return m_isDeleteRequested; }
    bool isSignatureShowing() const override { return m_isSignatureShowing; }
    void setSignatureShowing(bool showing);
    bool isPrintOptionsShowing() const override { return m_isPrintOptionsShowing; }
    bool isToolNotSupportedToastShowing() const override { return m_isToolNotSupportedToastShowing; }
    void setToolNotSupportedToastShowing(bool showing);

    QString accessorySearchText() const override { return m_accessorySearchText; }
    bool canGoNextOccurrence() const override { return m_canGoNextOccurrence; }
    void setCanGoNextOccurrence(bool can);
    bool canGoPreviousOccurrence() const override { return m_canGoPreviousOccurrence; }
    void setCanGoPreviousOccurrence(bool can);
    SearchNavigationModel searchNavigationModel();

    std::optional<AlertStyle> alertStyle() const override { return m_alertStyle; }
    void setAlertStyle(std::optional<AlertStyle> style) override;
    QVariant alertVariant() const;
    void setAlertVariant(const QVariant& value);
    bool hasAlert() const { return m_alertStyle.has_value(); }
    Q_INVOKABLE void dismissAlert() { setAlertStyle(std::nullopt); }
    bool isShowingAlertRename() const override { return m_isShowingAlertRename; }
    void setShowingAlertRename(bool showing);

    std::optional<Tools> currentTool() const override { return m_currentTool; }
    // -1 for none, else the tool's raw value.
    int currentToolValue() const { return m_currentTool ? int(*m_currentTool) : -1; }
    // The active tool's title; empty with no tool.
    QString currentToolTitle() const { return m_currentTool ? toolTitle(*m_currentTool) : QString(); }
    // The name of the active tool's symbol; empty with no tool.
    QString currentToolSymbol() const { return m_currentTool ? toolSymbol(*m_currentTool) : QString(); }
    std::optional<Tools> toolToRequest() const { return m_toolToRequest; }

    bool isUndoButtonDisabled() const override { return m_isUndoButtonDisabled; }
    bool isRedoButtonDisabled() const { return m_isRedoButtonDisabled; }
    int toolSessionUndoCount() const { return m_toolSessionUndoCount; }
    const std::optional<PDFSelection>& lastSelection() const { return m_lastSelection; }

    bool showSignatureBottomSheet() const override { return m_showSignatureBottomSheet; }
    void setShowSignatureBottomSheet(bool showing);
    double signatureSizeSliderValue() const { return m_signatureSizeSliderValue; }
    void setSignatureSizeSliderValue(double value);
    double minSignatureSize() const { return m_minSignatureSize; }
    // The width of the current page as shown, read the first time and kept; 720 without a page.
    double maxSignatureSize() const;

    bool shouldDismiss() const override { return m_shouldDismiss; }
    bool isSearching() const override { return m_isSearching; }
    void setSearching(bool searching) override;
    QString searchElement() const override { return m_searchElement; }
    void setSearchElement(const QString& text) override;

    // Whether annotations were changed since the document was last written.
    bool hasUnsavedEdits() const { return m_hasUnsavedEdits; }

    // MARK: Operations

    Q_INVOKABLE void toggleSearch() override;
    Q_INVOKABLE void undo() override;
    Q_INVOKABLE void selectHighlight() override;
    Q_INVOKABLE void selectAnnotate() override;
    Q_INVOKABLE void showToolsMenu() override;
    void selectToolbarItem(Tools tool) override;
    Q_INVOKABLE void selectToolbarItem(int tool);
    void placeSignature(const Signature& signature) override;
    // The stored signature with that id placed on the current page; false when there is none.
    Q_INVOKABLE bool placeSignatureWithId(const QString& id);
    // A signature picked in a chooser (the signature sheet, or the one pushed in the tools menu):
    // placed, then, in a later turn, the chooser and the sheet close.
    Q_INVOKABLE void pickSignature(const QString& id);
    void pickSignature(const Signature& signature);
    Q_INVOKABLE void requestSignature() override;
    Q_INVOKABLE void requestRename() override;
    Q_INVOKABLE void applyRequestedTool() override;
    void requestTool(Tools tool) override;
    Q_INVOKABLE void requestTool(int tool);
    Q_INVOKABLE void cancelTool() override;
    Q_INVOKABLE void finishTool() override;
    // The screen was removed: writes the document (unless it was deleted or nothing was edited)
    // and stops observing. False when the write failed (the generic alert is set).
    Q_INVOKABLE bool saveAndClose() override;
    // Called with the new value whenever isPrintOptionsShowing changes: asks for the print panel
    // (printRequested) when true.
    Q_INVOKABLE void presentPrintOptions(bool showing) override;
    // The print panel finished, for any reason.
    Q_INVOKABLE void printPanelFinished();
    std::unique_ptr<BaseFolderSelectionListViewModel> makeMoveViewModel() const override;
    std::unique_ptr<BaseFolderSelectionListViewModel> makeCopyViewModel() const override;
    // The same for QML: a new picker owned by the view-model (the previous one it made is dropped).
    Q_INVOKABLE QObject* moveViewModel();
    Q_INVOKABLE QObject* copyViewModel();
    Q_INVOKABLE void showToolNotSupported() override;
    void rename(const std::optional<QString>& name) override;
    // The rename prompt's OK: its text, absent (undefined or null) when there is none.
    Q_INVOKABLE void renameTo(const QVariant& name);
    Q_INVOKABLE void deleteSelectedSignature() override;
    Q_INVOKABLE void confirmSignature() override;
    Q_INVOKABLE void endSignatureToolIfEmpty() override;
    Q_INVOKABLE int goToNextOccurrence() override;
    Q_INVOKABLE int goToPreviousOccurrence() override;

    // SignatureGestureRecognizerDelegate: drags the signature being placed (view coordinates).
    void signatureGestureMoved(const QPointF& from, const QPointF& to) override;

signals:
    void pdfURLChanged();
    void titleChanged();
    void currentToolChanged();
    void currentSheetChanged();
    void isDeleteRequestedChanged();
    void isSignatureShowingChanged();
    void isPrintOptionsShowingChanged();
    void isToolNotSupportedToastShowingChanged();
    void searchStateChanged();
    void alertStyleChanged();
    void isShowingAlertRenameChanged();
    void undoStateChanged();
    void showSignatureBottomSheetChanged();
    void signatureSizeSliderValueChanged();
    void shouldDismissChanged();
    void isSearchingChanged();
    void searchElementChanged();
    // The print panel should show: the file to print and the job's name.
    void printRequested(const QUrl& file, const QString& jobName);
    // The document was opened again from another file (after a move).
    void documentReplaced();

private:
    PDFViewModel(const QUrl& url, std::unique_ptr<PDFDocument> document, BrowserServices services,
        std::vector<Tools> toolbarItems, std::unique_ptr<PDFSearchable> search, QObject* parent);

    void observe();
    void setCurrentTool(std::optional<Tools> tool);
    void currentToolDidChange(std::optional<Tools> tool);
    void setPrintOptionsShowing(bool showing);
    void setDeleteRequested(bool requested);
    void setShouldDismiss(bool dismiss);
    void setPdfURL(const PDFURL& url);
    void setTitle(const QString& title);
    void refreshUndoButtons();
    void updateSearchCounter(const SearchResults& results);
    void resizeSelectedSignature(double width);
    // In a later turn: the chooser and its sheet close.
    void closeSignatureChooser();
    void showSelectedAnnotation(bool selected);
    void releaseSelectedAnnotation();
    void deleteDocument();
    void documentMoved(const QUrl& url);
    // Writes the document to its file when something was edited since the last write; on failure
    // the generic alert shows and the file stays as it was. True when the file holds the edits.
    bool saveIfEdited();
    bool writeDocument();
    // Refuses a tool that annotates a document that does not allow it: the toast shows.
    bool refuseAnnotating();
    // An event, with the "View" parameter when withView.
    void report(AnalyticsEvent event, bool withView);
    void reportTool(Tools tool, bool beingUsed);

    BrowserServices m_services;
    PDFURL m_pdfURL;
    std::unique_ptr<PDFDocument> m_document;
    AnnotationUndoPDFView* m_pdfView;
    std::unique_ptr<PDFSearchable> m_docSearchable;
    UndoManager* m_undoManager;
    CancellableBag m_subscribers;
    std::vector<QMetaObject::Connection> m_connections;
    std::shared_ptr<PDFImageAnnotation> m_selectedAnnotation;
    std::vector<Tools> m_toolbarItems;
    ToolsSelectionList* m_toolbarModel;
    ToolsSelectionList* m_toolsMenuModel;
    ToolsSelectionList* m_actionsMenuModel;
    QPointer<QObject> m_picker;
    std::optional<Sheet> m_currentSheet;
    bool m_isDeleteRequested = false;
    bool m_isSignatureShowing = false;
    bool m_isPrintOptionsShowing = false;
    bool m_isToolNotSupportedToastShowing = false;
    QString m_accessorySearchText;
    bool m_canGoNextOccurrence = false;
    bool m_canGoPreviousOccurrence = false;
    std::optional<AlertStyle> m_alertStyle;
    bool m_isShowingAlertRename = false;
    std::optional<Tools> m_currentTool;
    std::optional<Tools> m_toolToRequest;
    bool m_isUndoButtonDisabled = true;
    bool m_isRedoButtonDisabled = true;
    int m_toolSessionUndoCount = 0;
    std::optional<PDFSelection> m_lastSelection;
    bool m_showSignatureBottomSheet = false;
    double m_signatureSizeSliderValue = 1.0;
    mutable std::optional<double> m_maxSignatureSize;
    double m_minSignatureSize = 5.0;
    bool m_shouldDismiss = false;
    bool m_isSearching = false;
    QString m_searchElement;
    QString m_title;
    bool m_hasUnsavedEdits = false;
    bool m_closed = false;
};

} // namespace sheaf
