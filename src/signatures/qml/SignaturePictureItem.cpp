#include "SignaturePictureItem.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace sheaf {

SignaturePictureItem::SignaturePictureItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SignaturePictureItem::setPicture(const QImage& picture)
{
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
    if (newGeometry.size() != oldGeometry.size())
        emit paintedRectChanged();
}

SignatureGlyph::SignatureGlyph(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void SignatureGlyph::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
    update();
}

void SignatureGlyph::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
    update();
}

void SignatureGlyph::setLineWidth(qreal width)
{
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    emit changed();
    update();
}

void SignatureGlyph::paint(QPainter* painter)
{
    if (width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->scale(width() / 24.0, height() / 24.0);
    painter->setPen(QPen(m_color, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    if (m_name == QLatin1String("arrow.uturn.backward")) {
        // A hook that comes from the right, turns down and back, and ends in an arrow head at the
        // upper left.
        QPainterPath path;
        path.moveTo(5, 9);
        path.lineTo(15, 9);
        path.cubicTo(22, 9, 22, 19, 15, 19);
        path.lineTo(9, 19);
        painter->drawPath(path);
        QPainterPath head;
        head.moveTo(9, 5);
        head.lineTo(5, 9);
        head.lineTo(9, 13);
        painter->drawPath(head);
    }
}

} // namespace sheaf
