/*
 * Paints a QImage inside a Qt Quick item, scaled to fit with its aspect kept and centred, clipped
 * to rounded corners when radius is positive; setting either property repaints only when the value
 * changes.
 */
#include "app/CellImage.h"

#include <QPainter>
#include <QPainterPath>

namespace sheaf {

CellImage::CellImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CellImage::setImage(const QImage& image)
{
    // Thumbnails arrive again for the same document (a generic picture first, then the page):
    // an identical picture is not drawn twice.
    if (image.cacheKey() == m_image.cacheKey() && image.size() == m_image.size())
        return;
    m_image = image;
    emit imageChanged();
    update();
}

void CellImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

QRectF CellImage::fittedRect(const QSizeF& image, const QRectF& bounds)
{
    if (image.isEmpty() || bounds.isEmpty())
        return {};
    // For example, a 200×100 image in bounds (0,0,100,100) scales to 100×50 and is placed at
    // (0,25).
    const QSizeF size = image.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.x() + (bounds.width() - size.width()) / 2,
        bounds.y() + (bounds.height() - size.height()) / 2, size.width(), size.height());
}

void CellImage::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const QRectF target = fittedRect(m_image.size(), boundingRect());
    // Skips painting when the item or the image has no area.
    if (target.isEmpty())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    // Without a radius, no clip is set and square corners are drawn.
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(target, m_radius, m_radius);
        painter->setClipPath(clip);
    }
    painter->drawImage(target, m_image);
}

} // namespace sheaf
