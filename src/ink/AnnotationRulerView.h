#pragma once

// The ruler lying over the PDF view: a strip that can be dragged and rotated, whose long edges pull
// nearby ink points onto themselves. This is its model without a window: where it lies (a size, a
// centre and an angle, in the PDF view's coordinates), how pans and rotations move it, which points
// belong to it, how it snaps a point, and what its picture consists of. The item that shows it
// draws drawing() and hands its pan and rotation steps to handlePan()/handleRotation().
//
// The ruler's own coordinates have their origin at its upper left corner, x along its length and y
// across, before the rotation; the PDF view's coordinates are view points (origin at the upper
// left of the visible area, y down). Main thread only.

#include <QColor>
#include <QLineF>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <vector>

namespace sheaf {

class AnnotationRulerView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QRectF frame READ frame NOTIFY geometryChanged)
    Q_PROPERTY(QPointF center READ center NOTIFY geometryChanged)
    Q_PROPERTY(QSizeF size READ size NOTIFY geometryChanged)
    Q_PROPERTY(double rotation READ rotation NOTIFY geometryChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel CONSTANT)

public:
    // How far from an edge (in view points) a point is pulled onto it.
    static constexpr double snapDistance = 28;

    // A ruler with a zero frame, not shown.
    explicit AnnotationRulerView(QObject* parent = nullptr);

    // The unrotated rectangle: origin at (0, 0) and the ruler's size.
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_size); }
    QSizeF size() const { return m_size; }
    QPointF center() const { return m_center; }
    // The rotation in radians, clockwise on screen (y grows downwards).
    double rotation() const { return m_rotation; }
    // The smallest upright rectangle around the rotated ruler, in the PDF view's coordinates.
    QRectF frame() const;
    // Places an unrotated ruler: size and centre from rect. Keeps the rotation (a rotated ruler
    // turns around the new centre).
    void setFrame(const QRectF& rect);

    // Whether it is shown over the PDF view (the host adds and removes it).
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    // Maps from the ruler's own coordinates to the PDF view's, and back.
    QTransform transformToView() const;
    QPointF mapToView(QPointF local) const;
    QPointF mapFromView(QPointF viewPoint) const;

    // A point (ruler coordinates) belongs to the ruler when it lies inside its bounds.
    bool pointInside(QPointF local) const;
    // The same for a point in the PDF view's coordinates: inside the rotated strip.
    bool containsViewPoint(QPointF viewPoint) const;

    // A pan step: the centre moves by translation (view points); the caller then resets its
    // translation, so each step carries only the new part.
    Q_INVOKABLE void handlePan(QPointF translation);
    // A rotation step in radians (clockwise on screen), likewise reset by the caller.
    Q_INVOKABLE void handleRotation(double radians);

    // The point (PDF view coordinates) pulled onto the nearer long edge when it lies within
    // snapDistance of it and not more than snapDistance beyond either end; x is then kept within
    // the ruler's length. Ties go to the top edge. Any other point comes back as it is.
    QPointF snappedPoint(QPointF viewPoint) const;

    // The picture, in the ruler's own coordinates: a rounded rectangle filled and outlined, and
    // tick marks from both long edges.
    struct Drawing {
        QRectF outline;
        double cornerRadius = 0;
        QColor fill;
        QColor stroke;
        double lineWidth = 0;
        QColor tickColor;
        double tickWidth = 0;
        std::vector<QLineF> ticks;
    };
    Drawing drawing() const;

    QString accessibilityLabel() const;

signals:
    void geometryChanged();
    void shownChanged();

private:
    QSizeF m_size;
    QPointF m_center;
    double m_rotation = 0;
    bool m_shown = false;
};

} // namespace sheaf
