#pragma once

// The item that shows a PDF view model (PDFView) on screen: the document's pages one under the
// other, scrolled and zoomed by the model, drawn with the scene graph.
//
// Drawing. The pages' content comes from MuPDF on worker threads (PageViewCache): a small preview
// shows a page the moment it enters the view, sharp tiles at the current scale replace it, tiles
// out of view are dropped under a memory budget. The page content is drawn without the annotations
// the PDF layer holds as objects; those are drawn over it one picture each, from their objects, and
// a change of one redraws that one alone within the frame (PageViewAnnotations). The text selection
// and the model's overlay layers lie on top.
//
// Input. Every contact (a finger, the mouse with its left button, a stylus) is first offered to the
// touch recognizers attached to the model (PDFTouchRecognizer.h): while one of them holds a
// sequence, the item neither scrolls nor selects for it. Otherwise one finger drags the pages (a
// quick release flings them), a long press then drag selects text, the mouse's press and drag
// selects text, and two fingers scroll and zoom together. The wheel scrolls (with Ctrl it zooms
// around the pointer); with the keyboard focus, PgUp/PgDn/Home/End/Space and the arrows scroll and
// Ctrl++ / Ctrl+- / Ctrl+0 zoom in, out and back to the page width.
//
// Zoom runs from the scale at which the pages fill the width (fit width) to 800 % (8 view points a
// page point) or fit width when that is larger. Scrolling is exposed as contentX / contentY over
// contentWidth / contentHeight, what a scroll bar binds to.

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFView.h"
#include "viewer/qml/PageViewAnnotations.h"
#include "viewer/qml/PageViewCache.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QAbstractAnimation>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sheaf {

class PDFTouchRecognizer;

// The view model as the type of PageView's pdfView property in QML (made in C++ by the viewer's
// view-model, never in QML).
struct PDFViewForeign {
    Q_GADGET
    QML_FOREIGN(sheaf::PDFView)
    QML_ANONYMOUS
};

class PageView : public QQuickItem, private PDFAnnotationObserver {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sheaf::PDFView* pdfView READ pdfView WRITE setPdfView NOTIFY pdfViewChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY documentChanged)
    // The page under the middle of the view, from 0; -1 without pages.
    Q_PROPERTY(int currentPageIndex READ currentPageIndex NOTIFY currentPageIndexChanged)

    // Scrolling, in view points: the view shows contentX ... contentX + width of contentWidth.
    Q_PROPERTY(qreal contentX READ contentX WRITE setContentX NOTIFY viewportChanged)
    Q_PROPERTY(qreal contentY READ contentY WRITE setContentY NOTIFY viewportChanged)
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY viewportChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY viewportChanged)

    // View points a page point (1 is 100 %), within the limits below.
    Q_PROPERTY(qreal scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY viewportChanged)
    Q_PROPERTY(qreal minimumScaleFactor READ minimumScaleFactor NOTIFY viewportChanged)
    Q_PROPERTY(qreal maximumScaleFactor READ maximumScaleFactor NOTIFY viewportChanged)
    // Whether the pages follow the view's width (the model's autoScales).
    Q_PROPERTY(bool fitsWidth READ fitsWidth NOTIFY viewportChanged)

    // The pages move under a finger, a fling or a pinch.
    Q_PROPERTY(bool moving READ isMoving NOTIFY movingChanged)
    Q_PROPERTY(bool flicking READ isFlicking NOTIFY movingChanged)
    // A text selection is being dragged out.
    Q_PROPERTY(bool selecting READ isSelecting NOTIFY selectingChanged)
    // Whether input scrolls, zooms and selects (recognizers get their input either way).
    Q_PROPERTY(bool interactive READ isInteractive WRITE setInteractive NOTIFY interactiveChanged)

    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor selectionColor READ selectionColor WRITE setSelectionColor NOTIFY selectionColorChanged)

    // The speed a fling starts with at most and how fast it slows down (view points a second, and
    // a second squared).
    Q_PROPERTY(qreal maximumFlickVelocity READ maximumFlickVelocity WRITE setMaximumFlickVelocity NOTIFY
            flickParametersChanged)
    Q_PROPERTY(qreal flickDeceleration READ flickDeceleration WRITE setFlickDeceleration NOTIFY flickParametersChanged)

    // Bytes the pictures of page content may hold (what is in view is kept even above it), and
    // what all pictures hold now, annotations and overlays included.
    Q_PROPERTY(qint64 memoryBudget READ memoryBudget WRITE setMemoryBudget NOTIFY memoryBudgetChanged)
    Q_PROPERTY(qint64 pictureBytes READ pictureBytes NOTIFY picturesChanged)
    // Page content drawn by the workers so far (previews and tiles).
    Q_PROPERTY(int renderCount READ renderCount NOTIFY picturesChanged)
    // Whether anything shown is still to be drawn better (isRendering()).
    Q_PROPERTY(bool rendering READ isRendering NOTIFY picturesChanged)

public:
    explicit PageView(QQuickItem* parent = nullptr);
    ~PageView() override;

    // The model shown; not owned. Its view size follows the item's size.
    PDFView* pdfView() const { return m_view; }
    void setPdfView(PDFView* view);

    int pageCount() const;
    int currentPageIndex() const;

    qreal contentX() const;
    void setContentX(qreal x);
    qreal contentY() const;
    void setContentY(qreal y);
    qreal contentWidth() const;
    qreal contentHeight() const;

    qreal scaleFactor() const;
    void setScaleFactor(qreal scale);
    qreal minimumScaleFactor() const;
    qreal maximumScaleFactor() const;
    bool fitsWidth() const;

    bool isMoving() const { return m_dragging || m_pinching || isFlicking(); }
    bool isFlicking() const;
    bool isSelecting() const { return m_selecting; }
    bool isInteractive() const { return m_interactive; }
    void setInteractive(bool interactive);

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor& color);

    qreal maximumFlickVelocity() const { return m_maxFlickVelocity; }
    void setMaximumFlickVelocity(qreal velocity);
    qreal flickDeceleration() const { return m_flickDeceleration; }
    void setFlickDeceleration(qreal deceleration);

    qint64 memoryBudget() const;
    void setMemoryBudget(qint64 bytes);
    qint64 pictureBytes() const;
    int renderCount() const;

    // Zoom by factor around anchor (item coordinates), within the limits.
    Q_INVOKABLE void zoomBy(qreal factor, const QPointF& anchor);
    // Zoom one step in or out around the middle of the view.
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    // Back to the width of the pages.
    Q_INVOKABLE void zoomToFit();
    Q_INVOKABLE void scrollBy(qreal dx, qreal dy);
    // Scrolls so that the page's top lies at the top of the view.
    Q_INVOKABLE void goToPage(int index);
    // Sets the pages moving at velocity (view points a second), slowing down to a stop.
    Q_INVOKABLE void flick(qreal velocityX, qreal velocityY);
    Q_INVOKABLE void cancelFlick();

    // What the last frame showed of a page: nothing but the white sheet, its preview only (parts
    // of it at least), or sharp tiles at the current scale all over the part in view.
    enum class PageDetail { none, preview, sharp };
    PageDetail shownDetail(int pageIndex) const;
    // The pages the last frame showed, in order.
    std::vector<int> shownPages() const { return m_shownPages; }
    // Annotation pictures drawn so far: layer tiles, and one picture of an annotation at each of
    // its changes.
    int annotationDrawCount() const;
    // Whether anything shown is still to be drawn better: work waiting or running on the workers,
    // annotations waiting to be drawn at the current scale or to go back into their layer, or a
    // zoom not settled yet. For tests and measurements.
    bool isRendering() const;

signals:
    void pdfViewChanged();
    void documentChanged();
    void currentPageIndexChanged();
    void viewportChanged();
    void movingChanged();
    void selectingChanged();
    void interactiveChanged();
    void backgroundColorChanged();
    void selectionColorChanged();
    void flickParametersChanged();
    void memoryBudgetChanged();
    void picturesChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void releaseResources() override;

    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class FlingAnimation;
    friend class FlingAnimation;

    // A sequence of contacts from the first down to the last up.
    struct Contact {
        int id = 0;
        QPointF position;
        QPointF previous;
    };
    enum class Gesture { none, recognizer, waiting, dragging, selecting, pinching };

    void annotationsDidChange(PDFPage& page) override;
    void documentWasSet();
    void viewChanged();
    void scheduleFrame();
    // Asks the workers for what the view shows now; the pages in view, with the part of each in
    // view and the part worth drawing ahead (points of the page as shown).
    std::map<int, std::pair<QRectF, QRectF>> requestPictures();
    double pixelRatio() const;
    double renderScale() const;
    bool scaleSettled() const;
    bool movingFast();
    void scaleChanging();
    void clampScale();

    // Input.
    void beginSequence(const std::vector<Contact>& down, int count);
    void contactsDown(const std::vector<Contact>& down, int count);
    // The contacts' new positions.
    void follow(const std::vector<Contact>& contacts);
    void contactsMoved(const std::vector<Contact>& moved);
    void contactsUp(const std::vector<Contact>& up);
    void cancelSequence();
    bool recognizerHolds() const;
    void takeOver();
    void startDrag(const QPointF& from, const QPointF& to);
    void dragTo(const QPointF& at);
    void endDrag();
    void startPinch();
    void pinchMoved();
    void startSelection(const QPointF& at);
    void selectTo(const QPointF& at);
    void endSelection();
    void setDragging(bool dragging);
    void setPinching(bool pinching);
    void setSelecting(bool selecting);
    void longPressed();
    void flickStep(qreal seconds);
    void autoScrollStep();

    QPointer<PDFView> m_view;
    PDFDocument* m_document = nullptr;
    PDFDocument::AnnotationObservation m_observation;
    pageview::PageViewCache m_cache;
    std::map<int, pageview::AnnotationPictures> m_annotations;
    QElapsedTimer m_clock;
    QTimer m_annotationSettle;
    QTimer m_motionTimer;
    struct Move {
        qint64 ms;
        QPointF position;
    };
    std::vector<Move> m_moves; // scroll positions of the last tenth of a second
    int m_retiredAnnotationDraws = 0;
    pageview::OverlayPictures m_overlays;
    bool m_overlaysChanged = true;
    bool m_annotationsPending = false;
    bool m_polishPending = false;
    bool m_requestSettled = true; // whether the workers were last asked for the settled scale
    std::map<int, std::vector<QRectF>> m_selectionRects; // page → rects in points of the page as shown
    std::uint64_t m_selectionGeneration = 1;
    bool m_selectionChanged = true;
    std::vector<int> m_shownPages;
    std::map<int, PageDetail> m_shownDetail;
    std::vector<pageview::PictureId> m_lost;
    int m_lastCurrentPage = -1;
    QPointF m_lastOffset;
    double m_lastScale = 0;
    QPointF m_motion; // direction of the last scroll, for reading pages ahead

    QColor m_background = QColor(0xe8, 0xe8, 0xea);
    QColor m_selectionColor = QColor(0x1a, 0x73, 0xe8, 80);
    bool m_interactive = true;

    // Zoom in progress: the scale settles a little after the last change.
    QElapsedTimer m_scaleChangedAt;
    QTimer m_settleTimer;
    bool m_pinching = false;
    bool m_continuousZoom = false; // the scale changes by a gesture

    // Input in progress.
    Gesture m_gesture = Gesture::none;
    std::vector<Contact> m_contacts;
    std::vector<PDFTouchRecognizer*> m_participants;
    bool m_mouseSequence = false;
    QPointF m_pressPosition;
    QTimer m_longPress;
    bool m_dragging = false;
    bool m_selecting = false;
    PDFPage* m_selectionPage = nullptr; // where the selection began
    QPointF m_selectionAnchor; // the point it began at, page points
    QPointF m_selectionPoint; // the moving end, item coordinates
    QPointF m_dragOrigin;
    QTimer m_autoScroll;
    struct Sample {
        qint64 ms;
        QPointF position;
    };
    std::vector<Sample> m_samples;
    qint64 m_eventTime = 0; // the time stamp of the event being handled, in milliseconds
    double m_pinchDistance = 0;
    QPointF m_pinchCentre;

    qreal m_maxFlickVelocity = 8000;
    qreal m_flickDeceleration = 2500;
    QPointer<QAbstractAnimation> m_fling;
};

} // namespace sheaf
