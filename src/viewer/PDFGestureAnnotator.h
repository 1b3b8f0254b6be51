#pragma once

// Drag markup: with a markup tool chosen and no text selected, a one-finger drag over the text
// marks up the text it covers. While the finger moves, previews on the pages show the text covered
// so far (the union of the text from the start point to every point passed, so the stretch only
// grows during one drag); when the finger lifts, the previews go and the covered text is marked up,
// one annotation per line and page, as one undo step. A drag never removes existing markup.
//
// The drawing host sets the tool and hands the single-touch gestures over the PDF view to the
// annotator while a markup tool is active. Points are in the PDF view's coordinates. Main thread
// only.

#include "platform/pdf/PDFGestureRecognizerDelegate.h"
#include "platform/pdf/PDFView.h"
#include "platform/undo/UndoManager.h"
#include "viewer/Tools.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace sheaf {

class PDFGestureAnnotator : public PDFGestureRecognizerDelegate {
public:
    // Neither is owned; both must outlive the annotator's gestures (the view may go first: the
    // annotator then does nothing).
    PDFGestureAnnotator(PDFView* pdfView, UndoManager* undoManager);
    ~PDFGestureAnnotator() override;
    PDFGestureAnnotator(const PDFGestureAnnotator&) = delete;
    PDFGestureAnnotator& operator=(const PDFGestureAnnotator&) = delete;

    // The markup tool (highlight, underline or strikethrough); with any other tool, or none, drags
    // do nothing. Leaving the tool need not clear it.
    std::optional<Tools> tool() const { return m_tool; }
    void setTool(std::optional<Tools> tool) { m_tool = tool; }

    PDFView* pdfView() const { return m_pdfView; }
    UndoManager* undoManager() const { return m_undoManager; }

    void gestureBegan(const QPointF& point) override;
    void gestureMoved(const QPointF& point) override;
    // Marks up the text covered (the point lifted counts as a last move).
    void gestureEnded(const QPointF& point) override;
    // The system took the touch: the previews go without an undo step, nothing is marked up, and
    // the annotator is idle again.
    void gestureCancelled() override;

    // The drag in progress: where it started and where it is, the text covered so far and the
    // previews on the pages. Idle (no start) between drags.
    std::optional<QPointF> initialLocation() const { return m_initialLocation; }
    std::optional<QPointF> currentLocation() const { return m_currentLocation; }
    const std::optional<PDFSelection>& selection() const { return m_selection; }
    const std::vector<std::shared_ptr<PDFAnnotation>>& temporarySelections() const { return m_temporarySelections; }
    bool isIdle() const { return !m_initialLocation; }

private:
    void extend(const QPointF& point);
    void showPreviews();
    void removePreviews();
    void reset();

    QPointer<PDFView> m_pdfView;
    UndoManager* m_undoManager;
    QMetaObject::Connection m_documentConnection;
    std::optional<QPointF> m_initialLocation;
    std::optional<QPointF> m_currentLocation;
    std::optional<PDFSelection> m_selection;
    std::vector<std::shared_ptr<PDFAnnotation>> m_temporarySelections;
    std::optional<Tools> m_tool;
};

} // namespace sheaf
