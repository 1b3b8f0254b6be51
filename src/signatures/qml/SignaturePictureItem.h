#pragma once

// Shows a picture handed over as a QImage in a variant (a chooser row's signature, drawn on a
// worker, as the row's model gives it): fitted into the item, aspect kept, centred; a picture
// larger than the item is scaled down, a smaller one is shown at its own size (its pixels divided
// by its pixel ratio). Nothing is shown for a null picture.

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sheaf {

class SignaturePictureItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SignatureImage)
    Q_PROPERTY(QVariant picture READ pictureVariant WRITE setPictureVariant NOTIFY pictureChanged)
    // The rectangle the picture fills, in item coordinates (empty without a picture).
    Q_PROPERTY(QRectF paintedRect READ paintedRect NOTIFY paintedRectChanged)

public:
    explicit SignaturePictureItem(QQuickItem* parent = nullptr);

    QImage picture() const { return m_picture; }
    void setPicture(const QImage& picture);
    QVariant pictureVariant() const { return QVariant::fromValue(m_picture); }
    // Anything but an image clears the picture.
    void setPictureVariant(const QVariant& picture);
    QRectF paintedRect() const;

    void paint(QPainter* painter) override;

signals:
    void pictureChanged();
    void paintedRectChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QImage m_picture;
};

// A line symbol of the signature screens that the shared symbols lack, drawn in one colour on a
// 24 x 24 grid scaled to the item: "arrow.uturn.backward" (undo).
class SignatureGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)

public:
    explicit SignatureGlyph(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QString m_name;
    QColor m_color = Qt::black;
    qreal m_lineWidth = 2;
};

} // namespace sheaf
