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

} // namespace sheaf
