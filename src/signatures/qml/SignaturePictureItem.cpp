/*
 * Draws a QImage centred in the item, scaled down with its aspect kept only when it is larger than
 * the item. paintedRect does the fitting for paint and for QML, and its signal is emitted whenever
 * the picture or the item's size changes.
 */
#include "SignaturePictureItem.h"

#include <QPainter>
#include <QQuickWindow>

namespace sheaf {

SignaturePictureItem::SignaturePictureItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SignaturePictureItem::setPicture(const QImage& picture)
{
    // An image with the same cache key emits no signals and causes no repaint.
    if (picture.cacheKey() == m_picture.cacheKey())
        return;
    m_picture = picture;
    emit pictureChanged();
    emit paintedRectChanged();
    update();
}

void SignaturePictureItem::setPictureVariant(const QVariant& picture)
{
    setPicture(picture.canConvert<QImage>() ? picture.value<QImage>() : QImage());
}

QRectF SignaturePictureItem::paintedRect() const
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return QRectF();
    // A 400×200 image at ratio 2 is 200×100 units; in a 100×100 item it is scaled to 100×50 and
    // placed at (0, 25).
    const qreal ratio = m_picture.devicePixelRatio() > 0 ? m_picture.devicePixelRatio() : 1.0;
    QSizeF size = QSizeF(m_picture.size()) / ratio;
    if (size.width() > width() || size.height() > height())
        size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void SignaturePictureItem::paint(QPainter* painter)
{
    const QRectF target = paintedRect();
    if (target.isEmpty())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_picture);
}

void SignaturePictureItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A new size moves the centred rectangle, even when the picture is unchanged.
    if (newGeometry.size() != oldGeometry.size())
        emit paintedRectChanged();
}

} // namespace sheaf
