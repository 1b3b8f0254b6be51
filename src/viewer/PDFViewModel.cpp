/*
 * Drives the screen for one local PDF file. `make` opens the file, and the constructor connects
 * the view, the shared undo manager, the search delegate and the toolbar models. `observe`
 * connects the view's selection, the undo notifications, the search results and the file moves,
 * and most of the reactions run in a later turn of `MainQueue`. A tool is chosen in two steps: a
 * request is stored in `m_toolToRequest`, then `applyRequestedTool` takes it and sets
 * `m_currentTool`, and edits made while a tool is active are counted in `m_toolSessionUndoCount`.
 * `saveIfEdited` writes only when `m_hasUnsavedEdits` is set. A placed signature stays in
 * `m_selectedAnnotation`, where the slider and the drag gesture resize and move it.
 */
#include "viewer/PDFViewModel.h"

#include "browser/FolderSelectionListViewModel.h"
#include "browser/ItemNames.h"
#include "platform/l10n/L10n.h"
#include "platform/reactive/MainQueue.h"
#include "signatures/SignaturePicture.h"
#include "store/Errors.h"
#include "viewer/AnnotationUndo.h"
#include "viewer/DocumentWriting.h"
#include "viewer/Markup.h"

#include <QFileInfo>
#include <QTransform>

#include <cmath>

namespace sheaf {

namespace {

// The value of the "View" parameter of the viewer's events.
const QString fileView = QStringLiteral("File View");

// The counter's text when nothing matches; it is also the counter's text before any search has
// run.
QString noResultsText()
{
    return L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "No Results Found"));
}

// Only the five annotating tools have an analytics event. For any other tool `reportTool` logs
// nothing.
std::optional<AnalyticsEvent> toolEvent(Tools tool)
{
    switch (tool) {
    case Tools::highlight:
        return AnalyticsEvent::toolHighlight;
    case Tools::underline:
        return AnalyticsEvent::toolUnderline;
    case Tools::strikethrough:
        return AnalyticsEvent::toolStrike;
    case Tools::annotate:
        return AnalyticsEvent::toolAnnotate;
    case Tools::signature:
        return AnalyticsEvent::toolSignature;
    default:
        return std::nullopt;
    }
}

// Tools that edit the document: their edits are counted, and leaving one after an edit writes.
bool isEditingTool(Tools tool)
{
    return isMarkupTool(tool) || tool == Tools::annotate;
}

// Leaving any of these tools is reported by `finishTool`, but only the editing tools write there.
// Signature edits wait for a later save.
bool annotates(Tools tool)
{
    return isEditingTool(tool) || tool == Tools::signature;
}

// Quarter turns a page is turned by as shown.
int quarterTurns(const PDFPage& page)
{
    // The modulo is applied twice so that negative rotations land in 0..3. For example, -90 gives
    // -1 % 4 = -1, then (-1 + 4) % 4 = 3; 450 gives 5 % 4 = 1.
    return ((page.rotation() / 90) % 4 + 4) % 4;
}

// The width, as shown, of an annotation's bounds on page (a page shown turned a quarter shows the
// bounds' height across).
double shownWidth(const QRectF& bounds, const PDFPage* page)
{
    // With no page, the bounds' own width is used.
    return page && quarterTurns(*page) % 2 ? bounds.height() : bounds.width();
}

} // namespace

std::vector<Tools> PDFViewModel::defaultToolbarItems()
{
    return { Tools::highlight, Tools::annotate, Tools::signature, Tools::underline, Tools::strikethrough };
}

std::unique_ptr<PDFViewModel> PDFViewModel::make(const QUrl& url, BrowserServices services,
    std::vector<Tools> toolbarItems, std::unique_ptr<PDFSearchable> search, QObject* parent)
{
    // URLs that are not local files are refused before any read.
    if (!url.isLocalFile())
        return nullptr;
    auto document = PDFDocument::open(localPath(url));
    // A document locked by a password it was not given shows nothing: it does not open here.
    if (!document || (document->isEncrypted() && document->pageCount() == 0))
        return nullptr;
    // `new` is used instead of `make_unique` because the constructor is private.
    return std::unique_ptr<PDFViewModel>(new PDFViewModel(
        url, std::move(document), std::move(services), std::move(toolbarItems), std::move(search), parent));
}

// The initializers depend on declaration order: `m_toolbarModel` reads `m_toolbarItems`, and
// `m_title` reads `m_pdfURL`, and both are declared after what they read. Without an injected
// search, a `DocumentDelegate` is used.
PDFViewModel::PDFViewModel(const QUrl& url, std::unique_ptr<PDFDocument> document, BrowserServices services,
    std::vector<Tools> toolbarItems, std::unique_ptr<PDFSearchable> search, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_pdfURL(url)
    , m_document(std::move(document))
    , m_pdfView(new AnnotationUndoPDFView(this))
    , m_docSearchable(search ? std::move(search) : std::make_unique<DocumentDelegate>())
    , m_undoManager(new UndoManager(this))
    , m_toolbarItems(std::move(toolbarItems))
    , m_toolbarModel(new ToolsSelectionList(ToolsSelectionList::toolbarRows(m_toolbarItems), this))
    , m_toolsMenuModel(new ToolsSelectionList(ToolsSelectionList::toolsMenuRows(), this))
    , m_actionsMenuModel(new ToolsSelectionList(ToolsSelectionList::actionsMenuRows(), this))
    , m_accessorySearchText(noResultsText())
    , m_title(m_pdfURL.name())
{
    // The view gets the undo manager before the document, so annotation edits on the document's
    // pages can be recorded from the start. The search gets the view, and the observers are
    // connected last.
    m_pdfView->annotationUndoManager = m_undoManager;
    m_pdfView->setDocument(m_document.get());
    m_docSearchable->setPdfView(m_pdfView);
    observe();
}

PDFViewModel::~PDFViewModel()
{
    // Subscriptions and signal connections are cut first, so no notification reaches an object
    // that is being torn down.
    m_subscribers.cancelAll();
    for (const auto& connection : m_connections)
        disconnect(connection);
    // The search stops before the document goes; the view lets go of it first.
    m_docSearchable->cancelFind();
    m_docSearchable->clear();
    m_docSearchable.reset();
    m_undoManager->removeAllActions();
    // The view lets go of the document before `m_document` deletes it, so the view never points to
    // a deleted document.
    m_pdfView->setDocument(nullptr);
    m_document.reset();
}

void PDFViewModel::observe()
{
    // 1. Text selection: every non-empty selection of the view is kept as the last one.
    m_connections.push_back(connect(m_pdfView, &PDFView::selectionChanged, this, [this] {
        // Empty selections are ignored, so the last real selection stays available after the
        // view's selection clears, for example when a markup tool is then picked.
        const PDFSelection selection = m_pdfView->currentSelection();
        if (selection.isEmpty())
            return;
        MainQueue::async(this, [this, selection] { m_lastSelection = selection; });
    }));

    // 2. The undo manager. Groups closed while undoing or redoing record the reverse steps: they
    // are no new edits and are not counted.
    m_connections.push_back(connect(m_undoManager, &UndoManager::didOpenUndoGroup, this,
        [this] { MainQueue::async(this, [this] { refreshUndoButtons(); }); }));
    // Only the outermost group counts (`groupingLevel` 0). `m_hasUnsavedEdits` is set at once, but
    // the session count grows in a later turn and only while a tool is active.
    m_connections.push_back(connect(m_undoManager, &UndoManager::didCloseUndoGroup, this, [this] {
        if (m_undoManager->groupingLevel() != 0 || m_undoManager->isUndoing() || m_undoManager->isRedoing())
            return;
        m_hasUnsavedEdits = true;
        MainQueue::async(this, [this] {
            if (m_currentTool) {
                ++m_toolSessionUndoCount;
                emit undoStateChanged();
            }
        });
    }));
    // Undoing changes the document compared with the written file, so it counts as unsaved. The
    // session count is decremented but never goes below zero.
    m_connections.push_back(connect(m_undoManager, &UndoManager::didUndo, this, [this] {
        m_hasUnsavedEdits = true;
        MainQueue::async(this, [this] {
            if (m_toolSessionUndoCount > 0)
                --m_toolSessionUndoCount;
            refreshUndoButtons();
        });
    }));
    // Redoing adds back to the session count only while a tool is active, so a redo made with no
    // tool is not undone by `cancelTool`.
    m_connections.push_back(connect(m_undoManager, &UndoManager::didRedo, this, [this] {
        m_hasUnsavedEdits = true;
        MainQueue::async(this, [this] {
            if (m_currentTool)
                ++m_toolSessionUndoCount;
            refreshUndoButtons();
        });
    }));

    // 5. The search results: the counter.
    m_subscribers.add(m_docSearchable->results().sinkOnMain(
        [this](const SearchResults& results) { updateSearchCounter(results); }, this));

    // 6. A move of the document: it is opened again from where it went. Only moves after the
    // viewer opened count.
    if (manager()) {
        m_subscribers.add(manager()->lastMovedURLPublisher().changesOnMain(
            [this](const OptionalURL& url) {
                if (url)
                    documentMoved(*url);
            },
            this));
    }
}

// MARK: Fields

QList<int> PDFViewModel::toolbarItemValues() const
{
    // Raw enum values, for QML.
    QList<int> values;
    for (Tools tool : m_toolbarItems)
        values.append(int(tool));
    return values;
}

QUrl PDFViewModel::documentURL() const
{
    // `isFile` is false both for a missing path and for a directory, and in both cases the result
    // is an empty URL.
    const QString path = m_pdfURL.url().toLocalFile();
    return QFileInfo(path).isFile() ? m_pdfURL.url() : QUrl();
}

std::unique_ptr<PDFDocument> PDFViewModel::document() const
{
    // A fresh read from disk, so it holds only what was last written. When the file cannot be
    // read, `createEmpty()` is returned instead of null.
    auto document = PDFDocument::open(localPath(m_pdfURL.url()));
    return document ? std::move(document) : PDFDocument::createEmpty();
}

bool PDFViewModel::allowsAnnotating() const
{
    // False when there is no document.
    return m_document && m_document->allowsCommenting();
}

void PDFViewModel::setPdfURL(const PDFURL& url)
{
    // Unlike most setters here, this one and `setTitle` emit only when the value really changes.
    if (url == m_pdfURL)
        return;
    m_pdfURL = url;
    emit pdfURLChanged();
}

void PDFViewModel::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void PDFViewModel::setCurrentSheet(std::optional<Sheet> sheet)
{
    m_currentSheet = sheet;
    emit currentSheetChanged();
}

void PDFViewModel::setCurrentSheetValue(int sheet)
{
    // Any value outside 0..int(Sheet::signature), including -1, means no sheet.
    setCurrentSheet(sheet >= 0 && sheet <= int(Sheet::signature) ? std::optional(Sheet(sheet)) : std::nullopt);
}

void PDFViewModel::setDeleteRequested(bool requested)
{
    m_isDeleteRequested = requested;
    emit isDeleteRequestedChanged();
}

void PDFViewModel::setSignatureShowing(bool showing)
{
    m_isSignatureShowing = showing;
    emit isSignatureShowingChanged();
}

void PDFViewModel::setPrintOptionsShowing(bool showing)
{
    m_isPrintOptionsShowing = showing;
    emit isPrintOptionsShowingChanged();
}

void PDFViewModel::setToolNotSupportedToastShowing(bool showing)
{
    m_isToolNotSupportedToastShowing = showing;
    emit isToolNotSupportedToastShowingChanged();
}

void PDFViewModel::setCanGoNextOccurrence(bool can)
{
    m_canGoNextOccurrence = can;
    emit searchStateChanged();
}

void PDFViewModel::setCanGoPreviousOccurrence(bool can)
{
    m_canGoPreviousOccurrence = can;
    emit searchStateChanged();
}

// The callbacks hold a `QPointer`, so calling them after the view-model is destroyed does nothing.
SearchNavigationModel PDFViewModel::searchNavigationModel()
{
    SearchNavigationModel model;
    model.isSearching = m_isSearching;
    model.accessoryText = m_accessorySearchText;
    model.canGoPrevious = m_canGoPreviousOccurrence;
    model.canGoNext = m_canGoNextOccurrence;
    QPointer<PDFViewModel> self(this);
    model.onPrevious = [self] {
        if (self)
            self->goToPreviousOccurrence();
    };
    model.onNext = [self] {
        if (self)
            self->goToNextOccurrence();
    };
    return model;
}

void PDFViewModel::setAlertStyle(std::optional<AlertStyle> style)
{
    m_alertStyle = std::move(style);
    emit alertStyleChanged();
}

QVariant PDFViewModel::alertVariant() const
{
    return m_alertStyle ? QVariant::fromValue(*m_alertStyle) : QVariant();
}

void PDFViewModel::setAlertVariant(const QVariant& value)
{
    // A null, invalid or unconvertible variant clears the alert.
    if (value.canConvert<AlertStyle>() && value.isValid() && !value.isNull())
        setAlertStyle(value.value<AlertStyle>());
    else
        setAlertStyle(std::nullopt);
}

void PDFViewModel::setShowingAlertRename(bool showing)
{
    m_isShowingAlertRename = showing;
    emit isShowingAlertRenameChanged();
}

void PDFViewModel::setShowSignatureBottomSheet(bool showing)
{
    m_showSignatureBottomSheet = showing;
    emit showSignatureBottomSheetChanged();
}

void PDFViewModel::setSignatureSizeSliderValue(double value)
{
    // NaN and infinity are dropped without emitting anything and without resizing.
    if (!std::isfinite(value))
        return;
    m_signatureSizeSliderValue = value;
    emit signatureSizeSliderValueChanged();
    // 4. The slider: the signature being placed takes the new width, in a later turn.
    MainQueue::async(this, [this, value] { resizeSelectedSignature(value); });
}

double PDFViewModel::maxSignatureSize() const
{
    // Computed on the first read and cached. The cache is never reset, so later page changes and
    // `documentMoved` leave it as it is.
    if (!m_maxSignatureSize) {
        const PDFPage* page = m_pdfView->currentPage();
        m_maxSignatureSize = page ? shownWidth(page->boundsForBox(m_pdfView->displayBox()), page) : 720.0;
    }
    return *m_maxSignatureSize;
}

void PDFViewModel::setShouldDismiss(bool dismiss)
{
    m_shouldDismiss = dismiss;
    emit shouldDismissChanged();
}

void PDFViewModel::setSearching(bool searching)
{
    // Both signals are emitted, because the navigation model also carries `isSearching`.
    m_isSearching = searching;
    emit isSearchingChanged();
    emit searchStateChanged();
    m_docSearchable->setSearching(searching);
}

void PDFViewModel::setSearchElement(const QString& text)
{
    m_searchElement = text;
    emit searchElementChanged();
    // Each change of text starts a new find. Its results reach `updateSearchCounter` through the
    // `results()` subscription in `observe`.
    m_docSearchable->beginFind(text);
}

void PDFViewModel::setCurrentTool(std::optional<Tools> tool)
{
    m_currentTool = tool;
    emit currentToolChanged();
    // 3. The tool changed: handled in a later turn, with the value assigned.
    MainQueue::async(this, [this, tool] { currentToolDidChange(tool); });
}

void PDFViewModel::currentToolDidChange(std::optional<Tools> tool)
{
    // Any non-null tool starts a new session at zero edits. Clearing the tool keeps the count,
    // which `finishTool` has already read synchronously.
    if (tool) {
        m_toolSessionUndoCount = 0;
        emit undoStateChanged();
    }
    if (!m_lastSelection || !tool || !isMarkupTool(*tool))
        return;
    // Markup of the last selection: every line of it toggles, and the tool ends at once (without
    // its leave event and without writing).
    const PDFSelection selection = *m_lastSelection;
    toggleMarkupOfSelection(*markupSubtype(*tool), selection, m_undoManager);
    // This queues another `currentToolDidChange` with no tool. That call neither resets the count
    // nor marks up, because the null check returns early.
    setCurrentTool(std::nullopt);
    m_pdfView->clearSelection();
    m_lastSelection.reset();
}

void PDFViewModel::refreshUndoButtons()
{
    // Computed from the undo manager itself rather than from the session count, so the buttons
    // follow the whole undo stack.
    m_isUndoButtonDisabled = !m_undoManager->canUndo();
    m_isRedoButtonDisabled = !m_undoManager->canRedo();
    emit undoStateChanged();
}

void PDFViewModel::updateSearchCounter(const SearchResults& results)
{
    // The index is zero-based. For example, index 2 of 5 shows "3/5" with next (2 < 4) and
    // previous both enabled; index 4 shows "5/5" with next disabled.
    const int index = m_docSearchable->currentIndex();
    if (results.count > 0) {
        m_accessorySearchText = QString::number(index + 1) + QLatin1Char('/') + QString::number(results.count);
        m_canGoNextOccurrence = index < results.count - 1;
        m_canGoPreviousOccurrence = index > 0;
    } else {
        m_accessorySearchText = noResultsText();
        m_canGoNextOccurrence = false;
        m_canGoPreviousOccurrence = false;
    }
    emit searchStateChanged();
}

void PDFViewModel::report(AnalyticsEvent event, bool withView)
{
    // Without an analytics service nothing is logged.
    if (!m_services.analytics)
        return;
    if (withView)
        m_services.analytics->log(event, AnalyticsParameters { { AnalyticsParameter::view, fileView } });
    else
        m_services.analytics->log(event);
}

void PDFViewModel::reportTool(Tools tool, bool beingUsed)
{
    const auto event = toolEvent(tool);
    if (event && m_services.analytics) {
        m_services.analytics->log(*event,
            AnalyticsParameters {
                { AnalyticsParameter::view, fileView }, { AnalyticsParameter::toolBeingUsed, beingUsed } });
    }
}

// True means the tool was refused and the toast is showing; callers stop on true.
bool PDFViewModel::refuseAnnotating()
{
    if (allowsAnnotating())
        return false;
    showToolNotSupported();
    return true;
}

// MARK: Operations

void PDFViewModel::toggleSearch()
{
    setSearching(!m_isSearching);
}

void PDFViewModel::undo()
{
    // The event is logged before undoing. The count and the buttons follow through the `didUndo`
    // observer.
    report(AnalyticsEvent::toolUndo, true);
    m_undoManager->undo();
}

void PDFViewModel::selectHighlight()
{
    // The pending tool is set directly, bypassing `requestTool`'s duplicate check and sheet
    // handling.
    m_toolToRequest = Tools::highlight;
    applyRequestedTool();
}

void PDFViewModel::selectAnnotate()
{
    m_toolToRequest = Tools::annotate;
    applyRequestedTool();
}

void PDFViewModel::showToolsMenu()
{
    setCurrentSheet(Sheet::menu);
    report(AnalyticsEvent::toolMore, false);
}

void PDFViewModel::selectToolbarItem(Tools tool)
{
    // Highlight and annotate are applied directly. Underline and strikethrough first go through
    // `requestTool`, which closes the sheet (or returns early if that same tool is already
    // pending), and are then applied. Signature opens its sheet, and other tools are ignored.
    switch (tool) {
    case Tools::highlight:
    case Tools::annotate:
        m_toolToRequest = tool;
        applyRequestedTool();
        break;
    case Tools::underline:
    case Tools::strikethrough:
        requestTool(tool);
        applyRequestedTool();
        break;
    case Tools::signature:
        requestSignature();
        break;
    default:
        break;
    }
}

void PDFViewModel::selectToolbarItem(int tool)
{
    // Raw values that match no tool are ignored.
    if (const auto value = toolFromRawValue(tool))
        selectToolbarItem(*value);
}

void PDFViewModel::requestSignature()
{
    // A refused signature opens neither the sheet nor the tool.
    if (refuseAnnotating())
        return;
    setCurrentSheet(Sheet::signature);
    setCurrentTool(Tools::signature);
}

void PDFViewModel::requestRename()
{
    // Any active tool ends before the rename prompt shows. Two events are logged for the one
    // action.
    setCurrentTool(std::nullopt);
    setShowingAlertRename(true);
    report(AnalyticsEvent::toolRename, false);
    report(AnalyticsEvent::fileRenameIn, false);
}

void PDFViewModel::requestTool(Tools tool)
{
    // Asking again for the tool that is already pending does nothing, so repeated taps log no
    // repeated events.
    if (m_toolToRequest == tool)
        return;
    m_toolToRequest = tool;
    switch (tool) {
    case Tools::signature:
        break;
    // Only the pending tool and the sheet change here. The picker sheet itself opens in
    // `applyRequestedTool`, after the save.
    case Tools::moveTo:
        setCurrentTool(std::nullopt);
        setCurrentSheet(std::nullopt);
        report(AnalyticsEvent::fileMoveToIn, true);
        break;
    case Tools::saveCopy:
        setCurrentSheet(std::nullopt);
        setCurrentTool(std::nullopt);
        break;
    case Tools::share:
        setCurrentSheet(std::nullopt);
        setCurrentTool(std::nullopt);
        report(AnalyticsEvent::fileShareIn, true);
        break;
    case Tools::deleteDocument: {
        QPointer<PDFViewModel> self(this);
        setAlertStyle(AlertStyle::deleteConfirmation([self] {
            if (self)
                self->deleteDocument();
        }));
        // The pending request is dropped at once, so a later `applyRequestedTool` clears tool and
        // sheet instead of raising the alert twice, and a second delete request is not blocked by
        // the duplicate check.
        m_toolToRequest.reset();
        break;
    }
    default:
        setCurrentSheet(std::nullopt);
        break;
    }
}

void PDFViewModel::requestTool(int tool)
{
    if (const auto value = toolFromRawValue(tool))
        requestTool(*value);
}

void PDFViewModel::applyRequestedTool()
{
    if (m_selectedAnnotation)
        showSelectedAnnotation(false);
    // `std::exchange` takes the request and clears it, so each request is applied at most once.
    const std::optional<Tools> tool = std::exchange(m_toolToRequest, std::nullopt);
    // With nothing pending: the tool ends, the file manager's URLs are refreshed and the sheet
    // closes.
    if (!tool) {
        setCurrentTool(std::nullopt);
        if (manager())
            manager()->refreshAvailableURLs();
        setCurrentSheet(std::nullopt);
        return;
    }
    switch (*tool) {
    case Tools::highlight:
    case Tools::underline:
    case Tools::strikethrough:
    case Tools::annotate:
        // When refused, the current tool stays unchanged and only the toast shows.
        if (refuseAnnotating())
            break;
        setCurrentTool(*tool);
        reportTool(*tool, true);
        break;
    case Tools::signature:
        if (refuseAnnotating())
            break;
        setCurrentTool(Tools::signature);
        // The signature already placed, hidden at the top of this method, shows as selected again.
        if (m_selectedAnnotation)
            showSelectedAnnotation(true);
        setSignatureShowing(true);
        reportTool(Tools::signature, true);
        break;
    case Tools::search:
        setCurrentTool(std::nullopt);
        setSearching(true);
        report(AnalyticsEvent::toolSearch, false);
        break;
    case Tools::rename:
        requestRename();
        break;
    case Tools::moveTo:
        // The picker moves the file as it is on disk: the edits go with it.
        if (!saveIfEdited())
            break;
        setCurrentSheet(Sheet::moveTo);
        report(AnalyticsEvent::toolMove, false);
        break;
    case Tools::saveCopy:
        if (!saveIfEdited())
            break;
        setCurrentSheet(Sheet::copy);
        report(AnalyticsEvent::toolSaveCopy, false);
        break;
    case Tools::share:
        if (!saveIfEdited())
            break;
        setCurrentSheet(Sheet::share);
        report(AnalyticsEvent::toolShare, false);
        break;
    case Tools::print:
        // The tool is cleared even when the save then fails.
        setCurrentTool(std::nullopt);
        if (!saveIfEdited())
            break;
        setPrintOptionsShowing(true);
        report(AnalyticsEvent::toolPrint, false);
        break;
    // Tools not listed in this switch fall through it and do nothing.
    case Tools::deleteDocument: {
        QPointer<PDFViewModel> self(this);
        setAlertStyle(AlertStyle::deleteConfirmation([self] {
            if (self)
                self->deleteDocument();
        }));
        break;
    }
    }
}

void PDFViewModel::finishTool()
{
    // The tool and its edit count are read before `setCurrentTool` clears the tool.
    const std::optional<Tools> tool = m_currentTool;
    const int edits = m_toolSessionUndoCount;
    if (m_selectedAnnotation)
        showSelectedAnnotation(false);
    if (tool && annotates(*tool)) {
        // The signature is released before the event is logged; the second release below then
        // finds nothing.
        if (*tool == Tools::signature)
            releaseSelectedAnnotation();
        reportTool(*tool, false);
    }
    setCurrentTool(std::nullopt);
    releaseSelectedAnnotation();
    // For example, a highlight session with 2 edits writes the file, while a signature session
    // never writes here and leaves `m_hasUnsavedEdits` set for a later save.
    if (edits >= 1 && tool && isEditingTool(*tool))
        saveIfEdited();
}

void PDFViewModel::cancelTool()
{
    if (m_showSignatureBottomSheet)
        setShowSignatureBottomSheet(false);
    // At most the session's edits are undone, and the loop stops early if the undo stack runs out.
    for (int i = 0; i < m_toolSessionUndoCount; ++i) {
        if (!m_undoManager->canUndo())
            break;
        m_undoManager->undo();
    }
    // The count is zeroed at once. The deferred `didUndo` handlers then find 0 and leave it there,
    // so `finishTool` sees no edits and does not write.
    m_toolSessionUndoCount = 0;
    m_isUndoButtonDisabled = !m_undoManager->canUndo();
    m_isRedoButtonDisabled = !m_undoManager->canRedo();
    emit undoStateChanged();
    finishTool();
}

bool PDFViewModel::saveAndClose()
{
    // Closing twice, closing with no document in the view, or closing after a delete writes
    // nothing and reports success.
    if (m_closed || !m_pdfView->document() || m_isDeleteRequested)
        return true;
    // The flag is set before writing, so a re-entrant call returns at the check above.
    m_closed = true;
    if (m_selectedAnnotation)
        showSelectedAnnotation(false);
    // The search is stopped before the write, which is given the same search delegate.
    m_docSearchable->cancelFind();
    m_docSearchable->clear();
    const bool saved = saveIfEdited();
    // Observation stops whether or not the write succeeded.
    m_subscribers.cancelAll();
    for (const auto& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    return saved;
}

bool PDFViewModel::writeDocument()
{
    QString error;
    // On failure `m_hasUnsavedEdits` stays true, so a later save tries the write again.
    if (!writeDocumentBack(*m_document, localPath(m_pdfURL.url()), m_docSearchable.get(), &error)) {
        qWarning("Viewer: the document could not be written: %s", qPrintable(error));
        setAlertStyle(AlertStyle::generic());
        return false;
    }
    m_hasUnsavedEdits = false;
    return true;
}

bool PDFViewModel::saveIfEdited()
{
    // True also when there is no document, since there is nothing to write.
    if (!m_hasUnsavedEdits || !m_document)
        return true;
    return writeDocument();
}

void PDFViewModel::presentPrintOptions(bool showing)
{
    // Only the change to true asks for a print panel.
    if (!showing)
        return;
    // The file as last written, read afresh: nothing to print when it cannot be read.
    if (!PDFDocument::open(localPath(m_pdfURL.url()))) {
        setPrintOptionsShowing(false);
        setAlertStyle(AlertStyle::generic());
        return;
    }
    // The title becomes the print job's name.
    emit printRequested(m_pdfURL.url(), m_title);
}

void PDFViewModel::printPanelFinished()
{
    setPrintOptionsShowing(false);
}

std::unique_ptr<BaseFolderSelectionListViewModel> PDFViewModel::makeMoveViewModel() const
{
    // Each picker gets only this document's URL and the shared services.
    return std::make_unique<MoveToFolderSelectionListViewModel>(std::vector<QUrl> { m_pdfURL.url() }, m_services);
}

std::unique_ptr<BaseFolderSelectionListViewModel> PDFViewModel::makeCopyViewModel() const
{
    return std::make_unique<CopyToFolderSelectionListViewModel>(std::vector<QUrl> { m_pdfURL.url() }, m_services);
}

QObject* PDFViewModel::moveViewModel()
{
    // Deletes the picker made before, if it still exists (a destroyed one leaves the `QPointer`
    // null). The new picker is released from its `unique_ptr` to be owned by this object as its Qt
    // parent.
    delete m_picker.data();
    auto picker = makeMoveViewModel().release();
    picker->setParent(this);
    m_picker = picker;
    return picker;
}

QObject* PDFViewModel::copyViewModel()
{
    delete m_picker.data();
    auto picker = makeCopyViewModel().release();
    picker->setParent(this);
    m_picker = picker;
    return picker;
}

void PDFViewModel::showToolNotSupported()
{
    setToolNotSupportedToastShowing(true);
}

void PDFViewModel::rename(const std::optional<QString>& name)
{
    // A missing name or no file manager does nothing.
    if (!name || !manager())
        return;
    // The library adds the ".pdf": one typed at the end is not doubled, and a name no file can
    // have is told as such, not as a name already taken.
    const QString baseName = itemNames::documentBaseName(*name);
    if (const auto problem = itemNames::problem(baseName, QStringLiteral("pdf"))) {
        setAlertStyle(AlertStyle::invalidName(*problem));
        return;
    }
    // The location the file manager actually gave the file, as it reports it.
    std::optional<QUrl> given;
    // Values the sink delivers before `sink` returns are ignored; only URLs reported while
    // `renameItem` runs count.
    bool replayed = false;
    Cancellable watch = manager()->lastUpdatedURLPublisher().sink([&](const OptionalURL& url) {
        if (replayed && url)
            given = *url;
    });
    replayed = true;
    try {
        manager()->renameItem(m_pdfURL.url(), baseName);
    } catch (const std::exception& error) {
        // A name failure shows the rename error, and any other exception shows the generic alert.
        // URL and title stay unchanged in both cases.
        setAlertStyle(isNameFailure(error) ? AlertStyle::renameErrorFile() : AlertStyle::generic());
        return;
    }
    watch.cancel();
    // When the manager reported no URL, the URL is derived by renaming the current one.
    const QUrl url = given ? *given : m_pdfURL.renamed(baseName).url();
    // A result that is not a local `.pdf` leaves URL and title as they were.
    if (!url.isLocalFile() || pathExtension(url) != QLatin1String("pdf"))
        return;
    // The open document keeps reading the same file under its new name.
    setPdfURL(PDFURL(url));
    setTitle(m_pdfURL.name());
}

void PDFViewModel::renameTo(const QVariant& name)
{
    if (!name.isValid() || name.isNull())
        rename(std::nullopt);
    else
        rename(name.toString());
}

void PDFViewModel::deleteDocument()
{
    // Without a file manager nothing is deleted.
    if (!manager())
        return;
    try {
        manager()->deleteItem(m_pdfURL.url());
    } catch (const std::exception&) {
        // On failure the delete state is not set, so the screen stays and can still save.
        setAlertStyle(AlertStyle::generic());
        return;
    }
    // `isDeleteRequested` keeps `saveAndClose` from writing the deleted file back.
    setDeleteRequested(true);
    setCurrentSheet(std::nullopt);
    setShouldDismiss(true);
    setAlertStyle(std::nullopt);
}

void PDFViewModel::documentMoved(const QUrl& url)
{
    // Non-local files, non-PDF files and the document's own current URL are ignored.
    if (!url.isLocalFile() || pathExtension(url) != QLatin1String("pdf") || url == m_pdfURL.url())
        return;
    // Only this document's move: the file keeps its name where it went.
    if (lastPathComponent(url) != lastPathComponent(m_pdfURL.url()))
        return;
    // The new file is opened before anything is torn down, so a file that fails to open leaves the
    // viewer unchanged.
    auto moved = PDFDocument::open(localPath(url));
    if (!moved)
        return;
    // The old document's pages go: nothing may point to them any more.
    m_docSearchable->cancelFind();
    m_docSearchable->clear();
    releaseSelectedAnnotation();
    m_lastSelection.reset();
    // Undo actions are cleared together with the edit count, which is why unsaved edits are
    // dropped below.
    m_undoManager->removeAllActions();
    m_toolSessionUndoCount = 0;
    refreshUndoButtons();
    setPdfURL(PDFURL(url));
    // The view gets the new document before `m_document` deletes the old one, so it never points
    // to a freed document.
    m_pdfView->setDocument(moved.get());
    m_document = std::move(moved);
    m_hasUnsavedEdits = false;
    m_docSearchable->setPdfView(m_pdfView);
    emit documentReplaced();
}

// MARK: Signatures

bool PDFViewModel::placeSignatureWithId(const QString& id)
{
    // A missing manager or an id that `isSignatureId` rejects gives false without loading.
    if (!manager() || !isSignatureId(id))
        return false;
    for (const SignatureFile& file : manager()->loadSignatures()) {
        if (file.id != id)
            continue;
        // The first stored file with that id is used. Data that does not decode gives false
        // instead of trying later files.
        const auto drawing = Drawing::fromData(file.data);
        if (!drawing)
            return false;
        placeSignature(Signature { id, *drawing });
        return true;
    }
    return false;
}

void PDFViewModel::pickSignature(const QString& id)
{
    // The chooser closes even when nothing was placed.
    placeSignatureWithId(id);
    closeSignatureChooser();
}

void PDFViewModel::pickSignature(const Signature& signature)
{
    placeSignature(signature);
    closeSignatureChooser();
}

void PDFViewModel::closeSignatureChooser()
{
    // Deferred to a later turn, so the sheet closes after placement has updated the view's state.
    MainQueue::async(this, [this] {
        setSignatureShowing(false);
        setCurrentSheet(std::nullopt);
    });
}

void PDFViewModel::placeSignature(const Signature& signature)
{
    // A refused document shows the toast. A missing page or an empty drawing places nothing.
    if (refuseAnnotating())
        return;
    PDFPage* page = m_pdfView->currentPage();
    if (!page)
        return;
    m_pdfView->setAutoScales(true);
    const QRectF pageBox = page->boundsForBox(m_pdfView->displayBox());
    const QRectF drawingBox = signature.drawing.bounds();
    if (drawingBox.isEmpty())
        return;
    const double width = drawingBox.width();
    // The slider takes the drawing's width in a later turn, and that in turn resizes the new
    // annotation. Because the width is the shown width, the scale comes out as 1.
    MainQueue::async(this, [this, width] { setSignatureSizeSliderValue(width); });

    // The lower left corner at the middle of the page; on a page shown turned, the bounds are the
    // drawing's turned with it (the picture annotation draws itself upright on such a page).
    const int turns = quarterTurns(*page);
    // For example, a 200×80 drawing on a page turned 90° gets 80×200 bounds, whose shown width is
    // still 200.
    const QSizeF size = turns % 2 ? drawingBox.size().transposed() : drawingBox.size();
    const QRectF bounds(pageBox.center(), size);
    auto annotation = makeSignatureAnnotation(signature, bounds);
    annotation->setSelected(true);
    // Added through the undo manager, so the placement can be undone. The annotation is kept as
    // the one the slider and drag act on.
    addAnnotationWithUndo(*page, annotation, m_undoManager);
    m_selectedAnnotation = annotation;
    QPointer<PDFViewModel> self(this);
    // The bottom sheet appears after 500 ms, only if the view-model still exists.
    MainQueue::after(500, this, [self] {
        if (self)
            self->setShowSignatureBottomSheet(true);
    });
}

void PDFViewModel::resizeSelectedSignature(double width)
{
    // `!(width > 0)` also rejects NaN.
    if (!m_selectedAnnotation || !(width > 0))
        return;
    const QRectF bounds = m_selectedAnnotation->bounds();
    const double shown = shownWidth(bounds, m_selectedAnnotation->page());
    if (!(shown > 0))
        return;
    // The scale is uniform, so the aspect ratio is kept. For example, 80×200 bounds shown 200 wide
    // with the slider at 100 give a scale of 0.5 and become 40×100.
    const double scale = width / shown;
    m_selectedAnnotation->setSize(QSizeF(bounds.width() * scale, bounds.height() * scale));
    m_hasUnsavedEdits = true;
}

void PDFViewModel::signatureGestureMoved(const QPointF& from, const QPointF& to)
{
    // Only a placed annotation that is still on a page can be dragged.
    if (!m_selectedAnnotation || !m_selectedAnnotation->page())
        return;
    PDFPage* page = m_selectedAnnotation->page();
    PDFPage* target = m_pdfView->pageForPoint(to, true);
    if (!target)
        return;
    const QRectF bounds = m_selectedAnnotation->bounds();
    const QPointF oldCentre = m_pdfView->convertPointFromPage(bounds.center(), page);
    // The finger's offset from the annotation's centre is kept: the new centre is to + (oldCentre
    // − from) in view coordinates, then converted to the target page.
    const QPointF newCentre = m_pdfView->convertPointToPage(
        QPointF(to.x() + oldCentre.x() - from.x(), to.y() + oldCentre.y() - from.y()), target);
    // A drag onto another page moves the annotation there directly, not through the undo manager.
    if (target != page) {
        page->removeAnnotation(m_selectedAnnotation);
        target->addAnnotation(m_selectedAnnotation);
    }
    // The size is unchanged; only the centre moves.
    QRectF moved(QPointF(), bounds.size());
    moved.moveCenter(newCentre);
    m_selectedAnnotation->setSelected(true);
    m_selectedAnnotation->setBounds(moved);
    m_hasUnsavedEdits = true;
}

void PDFViewModel::showSelectedAnnotation(bool selected)
{
    // Nothing happens without a placed annotation.
    if (!m_selectedAnnotation)
        return;
    m_selectedAnnotation->setSelected(selected);
    // The bounds are set again unchanged, after the selection state.
    m_selectedAnnotation->setBounds(m_selectedAnnotation->bounds());
}

void PDFViewModel::releaseSelectedAnnotation()
{
    if (!m_selectedAnnotation)
        return;
    // The annotation is deselected and then forgotten; it stays on its page.
    showSelectedAnnotation(false);
    m_selectedAnnotation.reset();
}

void PDFViewModel::deleteSelectedSignature()
{
    setShowSignatureBottomSheet(false);
    // Removed through the undo manager, so the deletion can be undone.
    if (m_selectedAnnotation && m_selectedAnnotation->page())
        removeAnnotationWithUndo(*m_selectedAnnotation->page(), m_selectedAnnotation, m_undoManager);
    setCurrentTool(std::nullopt);
    releaseSelectedAnnotation();
}

void PDFViewModel::confirmSignature()
{
    // The annotation stays where it is and is only deselected and forgotten.
    setShowSignatureBottomSheet(false);
    setCurrentTool(std::nullopt);
    releaseSelectedAnnotation();
}

void PDFViewModel::endSignatureToolIfEmpty()
{
    // Ends the signature tool only when nothing was placed.
    if (m_currentTool == Tools::signature && !m_selectedAnnotation)
        setCurrentTool(std::nullopt);
}

// MARK: Search

int PDFViewModel::goToNextOccurrence()
{
    // Returns whatever the search delegate returns.
    return m_docSearchable->goToNextMatch();
}

int PDFViewModel::goToPreviousOccurrence()
{
    return m_docSearchable->goToPreviousMatch();
}

} // namespace sheaf
