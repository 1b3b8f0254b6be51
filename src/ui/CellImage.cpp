/*
 * Shows one cell picture as a single textured scene-graph node. The picture comes either from
 * setImage or from setArtwork, which asks Artwork for the named drawing at the item's pixel size
 * and asks again on each resize. Changes to the picture, radius or size set m_textureDirty and
 * schedule an update. updatePaintNode then builds a fresh node from the rounded picture; when
 * nothing is dirty it only moves the existing node to the fitted rectangle.
 */
#include "ui/CellImage.h"

#include "ui/Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

namespace sheaf {

CellImage::CellImage(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void CellImage::setImage(const QImage& image)
{
    // Thumbnails arrive again for the same document (a generic picture first, then the page):
    // an identical picture is not drawn twice.
    if (image.cacheKey() == m_image.cacheKey() && image.size() == m_image.size())
        return;
    m_image = image;
    // The next updatePaintNode replaces the node, since its texture still holds the old picture.
    m_textureDirty = true;
    emit imageChanged();
    emit paintedRectChanged();
    update();
}

void CellImage::setArtwork(const QString& name)
{
    if (name == m_artwork)
        return;
    m_artwork = name;
    emit artworkChanged();
    drawArtwork();
}

void CellImage::drawArtwork()
{
    if (m_artwork.isEmpty()) {
        setImage(QImage());
        return;
    }
    // An 80 by 60 item asks for 160 by 120 pixels. An item with no size yet draws nothing;
    // geometryChange draws the artwork once a size arrives.
    const QSize pixels = (size() * Artwork::pixelsPerPoint).toSize();
    if (!pixels.isEmpty())
        setImage(Artwork::image(m_artwork, pixels));
}

void CellImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    m_textureDirty = true;
    emit radiusChanged();
    update();
}

QRectF CellImage::fittedRect(const QSizeF& image, const QRectF& bounds)
{
    if (image.isEmpty() || bounds.isEmpty())
        return {};
    // Example: a 200 by 100 picture in a 100 by 100 box becomes 100 by 50, placed at y 25.
    const QSizeF size = image.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.x() + (bounds.width() - size.width()) / 2,
        bounds.y() + (bounds.height() - size.height()) / 2, size.width(), size.height());
}

QImage CellImage::roundedCorners(const QImage& image, const QSizeF& target, qreal radius)
{
    if (image.isNull() || radius <= 0 || target.isEmpty())
        return image;
    // The radius in the picture's own pixels.
    const qreal scale = std::min(image.width() / target.width(), image.height() / target.height());
    // Example: 200 by 150 pixels shown at 100 by 75 gives scale 2, so a radius of 8 rounds 16
    // pixels of the picture.
    const qreal r = radius * scale;
    QImage rounded(image.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), r, r);
    painter.setClipPath(clip);
    painter.drawImage(QPointF(0, 0), image);
    return rounded;
}

void CellImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_textureDirty = true;
        if (!m_artwork.isEmpty())
            drawArtwork();
        emit paintedRectChanged();
        update();
    }
}

QSGNode* CellImage::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    const QRectF target = fittedRect(m_image.size(), boundingRect());
    if (m_image.isNull() || target.isEmpty() || !window()) {
        delete node;
        return nullptr;
    }
    if (node && m_textureDirty) {
        // A new picture gets a node of its own; the old node takes its texture with it.
        delete node;
        node = nullptr;
    }
    if (!node) {
        QSGTexture* texture = window()->createTextureFromImage(roundedCorners(m_image, target.size(), m_radius),
            QQuickWindow::TextureHasAlphaChannel);
        // Without a texture no node is returned and the dirty flag stays set, so the next update
        // tries again.
        if (!texture)
            return nullptr;
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(texture);
        node->setFiltering(QSGTexture::Linear);
        m_textureDirty = false;
    }
    node->setRect(target);
    // The texture holds the whole picture, so the source is always all of it, and setRect scales
    // it into the fitted place.
    node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(m_image.size())));
    return node;
}

} // namespace sheaf
