/*
 * Wraps a PDFKitView, built over its own PDFView and UndoManager, so QML screen tests can switch
 * tools, read the drawing engine's tool and count unsupported-tool reports. The view and undo
 * manager are declared before the host, so the host is destroyed first and never outlives them.
 */
#include "InkTestHost.h"

#include <QtQml/qqml.h>

namespace sheaf {

InkTestHost::InkTestHost(QObject* parent)
    : QObject(parent)
    , m_view(std::make_unique<PDFView>())
    , m_undo(std::make_unique<UndoManager>())
{
    m_view->setViewSize(QSizeF(390, 700));
    // The host is built after the view size is set and before makeView; each unsupported-tool
    // report only bumps the counter read back as unsupportedCount.
    m_host = std::make_unique<PDFKitView>(m_view.get(), m_undo.get(), [this] { ++m_unsupported; });
    m_host->makeView();
}

InkTestHost::~InkTestHost() = default;

QSizeF InkTestHost::viewSize() const
{
    return m_view->viewSize();
}

void InkTestHost::setViewSize(const QSizeF& size)
{
    m_view->setViewSize(size);
}

void InkTestHost::annotate()
{
    m_host->updateView(Tools::annotate, false);
}

void InkTestHost::leaveTool()
{
    m_host->updateView(std::nullopt, false);
}

QString InkTestHost::drawingTool() const
{
    return m_host->pdfDrawer()->drawingTool().description();
}

void InkTestHost::offerUnsupportedTool()
{
    m_host->picker()->setSelectedTool(PickerTool::other());
}

QPointF InkTestHost::snapped(const QPointF& point) const
{
    return m_host->annotationRuler()->snappedPoint(point);
}

} // namespace sheaf

namespace {

void registerInkTestHost()
{
    // Runs at static initialisation through Q_CONSTRUCTOR_FUNCTION, so any QML file can import
    // SheafInkTest 1.0 without main registering the type.
    qmlRegisterType<sheaf::InkTestHost>("SheafInkTest", 1, 0, "InkTestHost");
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(registerInkTestHost)
