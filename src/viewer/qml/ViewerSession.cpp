#include "ViewerSession.h"

#include "ink/PDFKitView.h"
#include "signatures/SignatureGestureRecognizer.h"
#include "store/UserStylePreferences.h"
#include "viewer/PDFGestureAnnotator.h"

#include <QQmlEngine>

#include <optional>

namespace sheaf {

namespace {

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
    // The host detaches its recognizers from the view the view-model owns: it goes first.
    m_host.reset();
    m_signatureRecognizer.reset();
    m_annotator.reset();
    m_viewModel.reset();
}

void ViewerSession::setDocument(const QUrl& document)
{
    if (document == m_document)
        return;
    m_document = document;
    emit documentChanged();
    open();
}

QObject* ViewerSession::picker() const
{
    return m_host ? m_host->picker() : nullptr;
}

QObject* ViewerSession::ruler() const
{
    return m_host ? m_host->annotationRuler() : nullptr;
}

void ViewerSession::open()
{
    close();
    m_host.reset();
    m_signatureRecognizer.reset();
    m_annotator.reset();
    m_viewModel.reset();
    m_closed = false;
    m_failed = false;
    if (installed() && m_document.isValid())
        m_viewModel = PDFViewModel::make(m_document, *installed());
    if (!m_viewModel) {
        m_failed = true;
        emit viewModelChanged();
        return;
    }
    QQmlEngine::setObjectOwnership(m_viewModel.get(), QQmlEngine::CppOwnership);
    PDFViewModel* model = m_viewModel.get();
    PDFView* view = model->pdfView();
    m_annotator = std::make_unique<PDFGestureAnnotator>(view, model->undoManager());
    m_signatureRecognizer = std::make_unique<SignatureGestureRecognizer>(view);
    m_signatureRecognizer->setSignatureDelegate(model, model);
    m_host = std::make_unique<PDFKitView>(view, model->undoManager(), [model] { model->showToolNotSupported(); });
    QQmlEngine::setObjectOwnership(m_host->picker(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_host->annotationRuler(), QQmlEngine::CppOwnership);
    m_host->setMarkupAnnotator(m_annotator.get());
    m_host->setSignatureRecognizer(m_signatureRecognizer.get());
    m_host->makeView();
    connect(model, &PDFViewModel::currentToolChanged, this, &ViewerSession::updateHost);
    connect(model, &PDFViewModel::isSearchingChanged, this, &ViewerSession::updateHost);
    updateHost();
    emit viewModelChanged();
}

void ViewerSession::updateHost()
{
    if (m_host && m_viewModel)
        m_host->updateView(m_viewModel->currentTool(), m_viewModel->isSearching());
}

void ViewerSession::close()
{
    if (m_closed || !m_viewModel)
        return;
    m_closed = true;
    m_viewModel->saveAndClose();
}

} // namespace sheaf
