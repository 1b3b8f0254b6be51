/*
 * Holds one document's viewer objects and rebuilds them whenever the document URL changes. open()
 * closes the previous document, tears down the old objects, builds the view-model from the
 * installed services, and then builds the gesture annotator, the signature recognizer and the
 * drawing host over the view-model's PDF view. Signals from the view-model keep the host's tool
 * and searching state, and the signature chooser, in step with it. close() saves through the
 * view-model at most once for each opened document.
 */
#include "ViewerSession.h"

#include "ink/PDFKitView.h"
#include "signatures/SignatureGestureRecognizer.h"
#include "signatures/SignatureViewModel.h"
#include "store/UserStylePreferences.h"
#include "viewer/PDFGestureAnnotator.h"

#include <QQmlEngine>

#include <optional>

namespace sheaf {

namespace {

// A function-local static: one set of services for the whole process, shared by every session and
// empty until installServices.
std::optional<BrowserServices>& installed()
{
    static std::optional<BrowserServices> services;
    return services;
}

} // namespace

void ViewerSession::installServices(const BrowserServices& services)
{
    installed() = services;
}

void ViewerSession::uninstallServices()
{
    installed().reset();
}

ViewerSession::ViewerSession(QObject* parent)
    : QObject(parent)
    , m_classicToolbar(loadClassicViewerToolbar())
{ }

ViewerSession::~ViewerSession()
{
    close();
    // The same teardown order as open(): the chooser, the host, the recognizer, the annotator, and
    // the view-model last.
    m_signatureChooser.reset();
    // The host detaches its recognizers from the view the view-model owns: it goes first.
    m_host.reset();
    m_signatureRecognizer.reset();
    m_annotator.reset();
    m_viewModel.reset();
}

void ViewerSession::setDocument(const QUrl& document)
{
    // Setting the same URL again neither reopens nor saves the document.
    if (document == m_document)
        return;
    m_document = document;
    emit documentChanged();
    open();
}

ToolPicker* ViewerSession::picker() const
{
    return m_host ? m_host->picker() : nullptr;
}

AnnotationRulerView* ViewerSession::ruler() const
{
    return m_host ? m_host->annotationRuler() : nullptr;
}

void ViewerSession::open()
{
    // The previous document is saved before its objects are torn down.
    close();
    if (m_signatureChooser) {
        m_signatureChooser.reset();
        emit signatureChooserChanged();
    }
    m_host.reset();
    m_signatureRecognizer.reset();
    m_annotator.reset();
    m_viewModel.reset();
    // The flags are reset so that the new document can be closed once and failed describes this
    // attempt.
    m_closed = false;
    m_failed = false;
    // Without installed services or with an invalid URL, no view-model is made and the session
    // reports failure.
    if (installed() && m_document.isValid())
        m_viewModel = PDFViewModel::make(m_document, *installed());
    if (!m_viewModel) {
        m_failed = true;
        emit viewModelChanged();
        return;
    }
    // C++ ownership keeps the QML engine from deleting objects that the session's unique_ptrs
    // delete.
    QQmlEngine::setObjectOwnership(m_viewModel.get(), QQmlEngine::CppOwnership);
    PDFViewModel* model = m_viewModel.get();
    PDFView* view = model->pdfView();
    m_annotator = std::make_unique<PDFGestureAnnotator>(view, model->undoManager());
    m_signatureRecognizer = std::make_unique<SignatureGestureRecognizer>(view);
    m_signatureRecognizer->setSignatureDelegate(model, model);
    // The lambda holds a raw pointer to the model; the host is always reset before the model, so
    // the pointer outlives every call through it.
    m_host = std::make_unique<PDFKitView>(view, model->undoManager(), [model] { model->showToolNotSupported(); });
    QQmlEngine::setObjectOwnership(m_host->picker(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_host->annotationRuler(), QQmlEngine::CppOwnership);
    m_host->setMarkupAnnotator(m_annotator.get());
    m_host->setSignatureRecognizer(m_signatureRecognizer.get());
    m_host->makeView();
    connect(model, &PDFViewModel::currentToolChanged, this, &ViewerSession::updateHost);
    connect(model, &PDFViewModel::isSearchingChanged, this, &ViewerSession::updateHost);
    connect(model, &PDFViewModel::currentSheetChanged, this, &ViewerSession::updateSignatureChooser);
    // Pushes the current tool and searching state once, since the connections only react to later
    // changes.
    updateHost();
    emit viewModelChanged();
}

void ViewerSession::updateHost()
{
    if (m_host && m_viewModel)
        m_host->updateView(m_viewModel->currentTool(), m_viewModel->isSearching());
}

void ViewerSession::updateSignatureChooser()
{
    PDFViewModel* model = m_viewModel.get();
    const bool shown = model && model->currentSheet() == Sheet::signature;
    // The chooser exists exactly while the signature sheet is shown; with no change there is
    // nothing to do.
    if (shown == bool(m_signatureChooser))
        return;
    if (shown) {
        m_signatureChooser = std::make_unique<SignatureViewModel>(
            model->manager(), [model](const Signature& signature) { model->pickSignature(signature); });
        QQmlEngine::setObjectOwnership(m_signatureChooser.get(), QQmlEngine::CppOwnership);
        emit signatureChooserChanged();
    } else {
        // The sheet's screens still hold it while they go: it goes on a later turn.
        m_signatureChooser.release()->deleteLater();
        emit signatureChooserChanged();
    }
}

void ViewerSession::close()
{
    // m_closed keeps repeated calls (the screen's and the destructor's) from saving twice; without
    // a view-model there is nothing to save.
    if (m_closed || !m_viewModel)
        return;
    m_closed = true;
    m_viewModel->saveAndClose();
}

} // namespace sheaf
