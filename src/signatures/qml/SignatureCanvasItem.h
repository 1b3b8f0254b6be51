#pragma once

// The drawing surface of the capture screen: shows a SignatureCanvasModel's strokes and feeds it
// the pointer that draws on it, mouse, finger and stylus alike (a stylus reaches the item as the
// mouse events Qt makes of its unhandled tablet events; its pressure rides along). One pointer draws
// at a time; further fingers are ignored. Strokes are painted into a picture of the item's size
// as they grow (only the new piece of the stroke each time), and the picture goes to the scene
// graph as a texture, which every renderer draws, the software one included. The background is
// left clear; with a cornerRadius, what lies outside the rounded box it fills is not shown.

#include "signatures/SignatureCanvas.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sheaf {

class SignatureCanvasItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SignatureCanvas)
    Q_PROPERTY(sheaf::SignatureCanvasModel* canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit SignatureCanvasItem(QQuickItem* parent = nullptr);
    ~SignatureCanvasItem() override;

    SignatureCanvasModel* canvas() const { return m_canvas; }
    void setCanvas(SignatureCanvasModel* canvas);

    // What the item shows, at its size times the window's pixel ratio (for tests and grabs).
    QImage picture() const { return m_frame; }

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

signals:
    void canvasChanged();
    void cornerRadiusChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    enum class Pointer { none, mouse, touch };

    double pixelRatio() const;
    void renderAll();
    void drawingChanged();
    void liveStrokeChanged();
    void begin(Pointer pointer, const QPointF& location, double force);
    void finish(bool cancelled);

    QPointer<SignatureCanvasModel> m_canvas;
    // The finished strokes, and what is shown: those with the stroke being drawn over them.
    QImage m_committed;
    QImage m_frame;
    int m_renderedStrokes = 0;
    std::size_t m_paintedLivePoints = 0;
    Pointer m_pointer = Pointer::none;
    int m_touchId = -1;
    bool m_textureDirty = true;
    qreal m_cornerRadius = 0;
};

} // namespace sheaf
