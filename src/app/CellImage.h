#pragma once

// Draws an item cell's picture (a document's thumbnail) fitted inside the item, keeping its
// aspect, centred, with rounded corners. QML gives it the cell view-model's `image`.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sheaf {

class CellImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // The picture's size in pixels; empty while there is none.
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)

public:
    explicit CellImage(QQuickItem* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QSize imageSize() const { return m_image.size(); }
    bool hasImage() const { return !m_image.isNull(); }

    // Where the picture lands inside bounds: fitted, aspect kept, centred.
    static QRectF fittedRect(const QSizeF& image, const QRectF& bounds);

    void paint(QPainter* painter) override;

signals:
    void imageChanged();
    void radiusChanged();

private:
    QImage m_image;
    qreal m_radius = 0;
};

} // namespace sheaf
