#pragma once

// The drawing host without a window: what the viewer screen's PDF view host does with the editing
// tools. It owns the tool picker's model, the single-touch recognizer, the ink engine and the
// ruler; by the viewer's current tool it routes single touches to the ink engine or to the
// text-markup annotator (or lets the signature recognizer have them), shows or hides the picker,
// turns the picker's selection into the engine's Tool and shows the ruler when the picker asks for
// it. The screen wraps it: it shows the picker and the ruler from their models and calls
// updateView() whenever the viewer's state changes. Main thread only.

#include "ink/AnnotationRulerView.h"
#include "ink/InkTool.h"
#include "ink/PDFDrawer.h"
#include "ink/PDFGestureRecognizer.h"
#include "ink/ToolPicker.h"
#include "viewer/PDFGestureAnnotator.h"
#include "viewer/Tools.h"

#include <QObject>

#include <functional>
#include <optional>

namespace sheaf {

class PDFView;
class PDFTouchRecognizer;
class UndoManager;

// Listens to the tool picker for the host: changes of the selected tool (while the picker is
// visible) and of the ruler switch.
class PDFKitViewCoordinator : public QObject {
    Q_OBJECT

public:
    PDFKitViewCoordinator(ToolPicker* picker, std::function<void(std::optional<Tool>)> onPickerSelectedToolDidChange,
        std::function<void()> onRulerActiveDidChange, QObject* parent = nullptr);

    ToolPicker* picker() const { return m_picker; }
    // Starts listening to the picker (once; later calls change nothing).
    void observePicker();
    bool isObserving() const { return m_observing; }

    // The picker's events. A change of the selected tool is reported as a change of the selected
    // item, which covers it; so this one does nothing.
    void toolPickerSelectedToolDidChange();
    // While the picker is visible: onPickerSelectedToolDidChange with the picker's tool (none with
    // the ruler item selected).
    void toolPickerSelectedToolItemDidChange();
    // While the picker is visible: onRulerActiveDidChange.
    void toolPickerIsRulerActiveDidChange();

    // While true the events are dropped (the host is changing the picker itself).
    bool ignoresEvents = false;

private:
    ToolPicker* m_picker;
    std::function<void(std::optional<Tool>)> m_onToolChange;
    std::function<void()> m_onRulerChange;
    bool m_observing = false;
};

class PDFKitView : public QObject {
    Q_OBJECT

public:
    // Creating the host: a picker in the light style with the black pen selected, a ruler with a
    // zero frame, the single-touch recognizer, the ink engine with the default tool on pdfView and
    // undoManager, and lastSelectedTool from the picker. onUnsupportedToolSelected runs when the
    // picker offers a tool the engine cannot use.
    PDFKitView(PDFView* pdfView, UndoManager* undoManager, std::function<void()> onUnsupportedToolSelected,
        QObject* parent = nullptr);
    ~PDFKitView() override;

    PDFView* pdfView() const { return m_pdfView; }
    ToolPicker* picker() { return &m_picker; }
    AnnotationRulerView* annotationRuler() { return &m_ruler; }
    PDFGestureRecognizer* gestureRecognizer() { return &m_recognizer; }
    PDFDrawer* pdfDrawer() { return &m_drawer; }
    PDFKitViewCoordinator* coordinator() { return &m_coordinator; }
    const std::optional<Tool>& lastSelectedTool() const { return m_lastSelectedTool; }

    // The text-markup annotator single touches go to for the markup tools, and the signature
    // recognizer attached for the signature tool. Not owned; set by the viewer before the first
    // updateView().
    void setMarkupAnnotator(PDFGestureAnnotator* annotator);
    PDFGestureAnnotator* markupAnnotator() const { return m_annotator; }
    void setSignatureRecognizer(PDFTouchRecognizer* recognizer);

    // Making the view (once): the PDF view scales to fit, and the engine takes the last tool taken
    // from the picker, else the picker's tool, else the default tool.
    void makeView();
    // Updating the view for the viewer's current tool (on every change of the viewer's state).
    void updateView(std::optional<Tools> tool, bool isSearching);

    // The picker's selected tool as the engine's Tool; none with the ruler item selected or for a
    // tool the engine cannot use.
    static std::optional<Tool> toolFromPicker(const ToolPicker& picker);
    // A tool taken from the picker goes to the engine and the recognizer; none resets the picker to
    // the black pen (after onUnsupportedToolSelected) unless the ruler is active.
    void applyPickedTool(const std::optional<Tool>& tool);
    // Shows the ruler when the picker's ruler item is selected or its ruler is active (placed in
    // the middle of the PDF view the first time), otherwise hides it.
    void showOrHideRuler();

private:
    void hideRuler();

    PDFView* m_pdfView;
    std::function<void()> m_onUnsupportedToolSelected;
    ToolPicker m_picker;
    AnnotationRulerView m_ruler;
    PDFGestureRecognizer m_recognizer;
    PDFDrawer m_drawer;
    std::optional<Tool> m_lastSelectedTool;
    PDFKitViewCoordinator m_coordinator;
    PDFGestureAnnotator* m_annotator = nullptr;
    PDFTouchRecognizer* m_signatureRecognizer = nullptr;
};

} // namespace sheaf
