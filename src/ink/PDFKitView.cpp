/*
 * Ties the tool picker's model to the ink engine and the single-touch recognizer, and decides by
 * the viewer's tool where single touches go. Once observePicker runs, the coordinator forwards
 * picker signals into applyPickedTool and showOrHideRuler; applyPickedTool turns the picker's
 * selection into the drawer's tool and switches drawing on or off, and showOrHideRuler keeps the
 * ruler, the recognizer's exclusion and the drawer's ruler in step. updateView attaches or
 * detaches the recognizers for the markup, annotate, signature and remaining cases.
 * m_lastSelectedTool keeps the last tool applied, for when the picker yields none.
 */
#include "ink/PDFKitView.h"

#include "platform/pdf/PDFView.h"

#include <algorithm>

namespace sheaf {

namespace {

// The diameter of a bitmap eraser whose width is not positive.
constexpr double fallbackEraserDiameter = 20;

// The ruler's first place: 70 % of the PDF view's width (160 to 420 points), 64 high, in the middle
// but at least 80 points from the top.
QRectF initialRulerFrame(const QSizeF& view)
{
    // Example: a view 400 wide gives 280 wide at x = 60; one 1000 wide clamps 700 to 420 at x =
    // 290.
    const double width = std::clamp(0.7 * view.width(), 160.0, 420.0);
    const double height = 64;
    // A view narrower than 160 gives a negative centre (100 wide: (100 - 160) / 2 = -30), so x is
    // held at 0.
    const double x = std::max(0.0, (view.width() - width) / 2);
    // A view 300 high gives y = 118; one 200 high gives 68, raised to 80.
    const double y = std::max(80.0, (view.height() - height) / 2);
    return QRectF(x, y, width, height);
}

} // namespace

// --- PDFKitViewCoordinator ----------------------------------------------------------------------

PDFKitViewCoordinator::PDFKitViewCoordinator(ToolPicker* picker,
    std::function<void(std::optional<Tool>)> onPickerSelectedToolDidChange,
    std::function<void()> onRulerActiveDidChange, QObject* parent)
    : QObject(parent)
    , m_picker(picker)
    , m_onToolChange(std::move(onPickerSelectedToolDidChange))
    , m_onRulerChange(std::move(onRulerActiveDidChange))
{ }

void PDFKitViewCoordinator::observePicker()
{
    // updateView calls this on every switch to the annotate tool; without the guard each signal
    // would be connected again and delivered once more per call.
    if (m_observing)
        return;
    m_observing = true;
    // The picker's selectedToolChanged drives the item handler; toolPickerSelectedToolDidChange is
    // left unconnected.
    connect(
        m_picker, &ToolPicker::selectedToolChanged, this, &PDFKitViewCoordinator::toolPickerSelectedToolItemDidChange);
    connect(m_picker, &ToolPicker::rulerActiveChanged, this, &PDFKitViewCoordinator::toolPickerIsRulerActiveDidChange);
}

void PDFKitViewCoordinator::toolPickerSelectedToolDidChange()
{ }

void PDFKitViewCoordinator::toolPickerSelectedToolItemDidChange()
{
    // Drops the change made by the host's own resetToDefaultPen, and any change while the picker
    // is hidden.
    if (ignoresEvents || !m_picker->isVisible())
        return;
    if (m_onToolChange)
        m_onToolChange(m_picker->isRulerItemSelected() ? std::nullopt : PDFKitView::toolFromPicker(*m_picker));
}

void PDFKitViewCoordinator::toolPickerIsRulerActiveDidChange()
{
    if (ignoresEvents || !m_picker->isVisible())
        return;
    if (m_onRulerChange)
        m_onRulerChange();
}

// --- PDFKitView ---------------------------------------------------------------------------------

PDFKitView::PDFKitView(
    PDFView* pdfView, UndoManager* undoManager, std::function<void()> onUnsupportedToolSelected, QObject* parent)
    : QObject(parent)
    , m_pdfView(pdfView)
    , m_onUnsupportedToolSelected(std::move(onUnsupportedToolSelected))
    , m_drawer(defaultTool(), pdfView, undoManager)
    , m_coordinator(
          &m_picker, [this](std::optional<Tool> tool) { applyPickedTool(tool); }, [this] { showOrHideRuler(); })
{
    m_picker.setInterfaceStyle(ToolPicker::InterfaceStyle::light);
    m_picker.resetToDefaultPen();
    // The picker was just reset to the pen, so this starts as that ink tool.
    m_lastSelectedTool = m_picker.isRulerItemSelected() ? std::nullopt : toolFromPicker(m_picker);
}

PDFKitView::~PDFKitView()
{
    if (m_pdfView) {
        // The recognizer is a member and dies with this object, so the view must not keep it.
        m_pdfView->removeGestureRecognizer(&m_recognizer);
        if (m_signatureRecognizer)
            m_pdfView->removeGestureRecognizer(m_signatureRecognizer);
    }
}

void PDFKitView::setMarkupAnnotator(PDFGestureAnnotator* annotator)
{
    m_annotator = annotator;
}

void PDFKitView::setSignatureRecognizer(PDFTouchRecognizer* recognizer)
{
    m_signatureRecognizer = recognizer;
}

void PDFKitView::makeView()
{
    m_pdfView->setAutoScales(true);
    // Order of preference: the tool last applied, then the picker's tool, then the default tool.
    std::optional<Tool> tool = m_lastSelectedTool;
    if (!tool && !m_picker.isRulerItemSelected())
        tool = toolFromPicker(m_picker);
    m_drawer.setDrawingTool(tool.value_or(defaultTool()));
}

std::optional<Tool> PDFKitView::toolFromPicker(const ToolPicker& picker)
{
    if (picker.isRulerItemSelected())
        return std::nullopt;
    const PickerTool tool = picker.selectedTool();
    switch (tool.kind) {
    case PickerTool::Kind::eraser:
        // A bitmap eraser without a positive width gets the fallback diameter: width 0 gives
        // pixelEraser(20).
        if (tool.eraserType == PickerEraserType::bitmap || tool.eraserType == PickerEraserType::fixedWidthBitmap)
            return Tool::pixelEraser(tool.width > 0 ? tool.width : fallbackEraserDiameter);
        return Tool::eraser();
    case PickerTool::Kind::inking: {
        InkParameters ink;
        // Brush and any other ink type fall through to the pen.
        ink.type = tool.inkType == PickerInkType::marker ? InkType::marker
            : tool.inkType == PickerInkType::pencil      ? InkType::pencil
                                                         : InkType::pen;
        ink.width = tool.width;
        // The colour's alpha becomes the opacity (a marker with alpha 0.5 draws at 0.5); an
        // invalid colour draws opaque.
        ink.opacity = tool.color.isValid() ? tool.color.alphaF() : 1.0;
        ink.color = tool.color;
        return Tool::ink(ink);
    }
    case PickerTool::Kind::lasso:
        return Tool::lasso();
    case PickerTool::Kind::other:
        // None here makes applyPickedTool reset the picker to the pen.
        return std::nullopt;
    }
    // Reached only if kind holds a value outside its four enumerators.
    return std::nullopt;
}

void PDFKitView::applyPickedTool(const std::optional<Tool>& tool)
{
    // The ruler item keeps drawing off, so single touches on the page only serve the ruler.
    if (m_picker.isRulerItemSelected()) {
        m_drawer.setDrawingTool(Tool::ruler());
        m_recognizer.isDrawingEnabled = false;
        showOrHideRuler();
        return;
    }
    if (!tool) {
        // With the ruler switched on, an empty pick keeps the current tool and does not reset the
        // picker.
        if (m_picker.isRulerActive())
            return;
        if (m_onUnsupportedToolSelected)
            m_onUnsupportedToolSelected();
        // resetToDefaultPen emits selectedToolChanged; without this flag the coordinator would
        // call back into this method during the reset.
        m_coordinator.ignoresEvents = true;
        m_picker.resetToDefaultPen();
        m_coordinator.ignoresEvents = false;
        // After the reset the pen item is selected, so toolFromPicker yields the ink pen here.
        const Tool picked = toolFromPicker(m_picker).value_or(defaultTool());
        m_lastSelectedTool = picked;
        m_drawer.setDrawingTool(picked);
        m_recognizer.isDrawingEnabled = !picked.is(Tool::Kind::ruler);
        return;
    }
    m_lastSelectedTool = tool;
    m_drawer.setDrawingTool(*tool);
    m_recognizer.isDrawingEnabled = !tool->is(Tool::Kind::ruler);
    showOrHideRuler();
}

void PDFKitView::hideRuler()
{
    // Clearing the exclusion and the drawer's ruler lets touches where the ruler was draw again.
    m_ruler.setShown(false);
    m_recognizer.excludedTouchView = nullptr;
    m_recognizer.isOwnDelegate = false;
    m_drawer.setRuler(nullptr);
}

void PDFKitView::showOrHideRuler()
{
    if (!m_picker.isRulerItemSelected() && !m_picker.isRulerActive()) {
        hideRuler();
        return;
    }
    // Only an empty ruler, as created with a zero frame, is placed; a frame set before is kept.
    if (m_ruler.bounds().isEmpty())
        m_ruler.setFrame(initialRulerFrame(m_pdfView->viewSize()));
    m_ruler.setShown(true);
    m_recognizer.excludedTouchView = &m_ruler;
    m_recognizer.isOwnDelegate = true;
    m_drawer.setRuler(&m_ruler);
}

void PDFKitView::updateView(std::optional<Tools> tool, bool isSearching)
{
    // An empty tool is never markup.
    const bool markup = tool && isMarkupTool(*tool);
    if (markup) {
        // Leaving the ink tools directly for markup: the ruler and the lasso selection go with them.
        m_drawer.clearLassoSelection();
        hideRuler();
        m_pdfView->addGestureRecognizer(&m_recognizer);
        m_recognizer.gestureDelegate = m_annotator;
        m_recognizer.isDrawingEnabled = true;
        if (m_annotator)
            m_annotator->setTool(*tool);
        m_picker.setVisible(false);
        return;
    }
    // Comparing the optional with a value is false when no tool is set.
    if (tool == Tools::annotate) {
        m_coordinator.observePicker();
        m_pdfView->addGestureRecognizer(&m_recognizer);
        m_recognizer.gestureDelegate = &m_drawer;
        std::optional<Tool> picked;
        if (m_picker.isRulerItemSelected())
            picked = Tool::ruler();
        else
            picked = toolFromPicker(m_picker);
        // Unlike applyPickedTool, an unusable picker tool does not reset the picker here; the last
        // tool applied, else the default tool, is used.
        const Tool next = picked ? *picked : m_lastSelectedTool.value_or(defaultTool());
        m_drawer.setDrawingTool(next);
        m_recognizer.isDrawingEnabled = !next.is(Tool::Kind::ruler);
        showOrHideRuler();
        m_picker.setVisible(true);
        return;
    }
    if (tool == Tools::signature) {
        // The signature recognizer alone takes the touches.
        m_recognizer.gestureDelegate = nullptr;
        m_drawer.clearLassoSelection();
        hideRuler();
        m_pdfView->removeGestureRecognizer(&m_recognizer);
        if (m_signatureRecognizer)
            m_pdfView->addGestureRecognizer(m_signatureRecognizer);
        m_picker.setVisible(false);
        return;
    }
    // Any other tool, or none: both recognizers leave the view, so touches go to the view's
    // scrolling and zooming.
    m_recognizer.gestureDelegate = nullptr;
    m_drawer.clearLassoSelection();
    hideRuler();
    m_pdfView->removeGestureRecognizer(&m_recognizer);
    if (m_signatureRecognizer)
        m_pdfView->removeGestureRecognizer(m_signatureRecognizer);
    // During a search the picker keeps its visibility.
    if (!isSearching)
        m_picker.setVisible(false);
}

} // namespace sheaf
