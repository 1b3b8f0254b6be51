#pragma once

// The ruler lying over the PDF view, as a Qt Quick item: it shows an AnnotationRulerView where the
// model puts it (its parent must have the PDF view's coordinates, as the page view has) and moves
// and turns it with the user's input, handing each step to the model, whose snapping then follows:
// one finger or the mouse drags it; two fingers turn it (and drag it by their midpoint); the
// mouse wheel over it turns it by 5 degrees a notch; and the round handle at its right end turns
// it around its centre to follow the pointer. Input that starts on the ruler never reaches what
// lies below it. Shown while the model is shown.

#include "ink/AnnotationRulerView.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sheaf {

class AnnotationRulerItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AnnotationRuler)
    Q_PROPERTY(sheaf::AnnotationRulerView* ruler READ ruler WRITE setRuler NOTIFY rulerChanged)
    // The turning handle's centre and radius, in the item's own coordinates.
    Q_PROPERTY(QPointF handleCenter READ handleCenter NOTIFY handleChanged)
    Q_PROPERTY(qreal handleRadius READ handleRadius CONSTANT)

public:
    static constexpr double wheelStepDegrees = 5;

    explicit AnnotationRulerItem(QQuickItem* parent = nullptr);
    ~AnnotationRulerItem() override;

    AnnotationRulerView* ruler() const { return m_ruler; }
    void setRuler(AnnotationRulerView* ruler);

    QPointF handleCenter() const;
    qreal handleRadius() const { return 12; }

    void paint(QPainter* painter) override;

signals:
    void rulerChanged();
    void handleChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Drag { none, move, turn };

    void follow();
    // A scene point in the PDF view's coordinates (the parent's).
    QPointF toView(const QPointF& scenePoint) const;
    bool onHandle(const QPointF& localPoint) const;
    void begin(const QPointF& localPoint, const QPointF& viewPoint);
    void moveTo(const QPointF& viewPoint);

    QPointer<AnnotationRulerView> m_ruler;
    Drag m_drag = Drag::none;
    QPointF m_last;
    // Two fingers: their ids, and the line between them at the last step.
    int m_first = -1;
    int m_second = -1;
    QLineF m_fingers;
};

} // namespace sheaf
