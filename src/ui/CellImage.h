#pragma once

// Draws an item cell's picture fitted inside the item, keeping its aspect, centred, with rounded
// corners: a document's thumbnail (QML gives it the cell view-model's `image`) or a named piece of
// the application's artwork (`artwork`, drawn for the item's size). The picture goes to the scene
// graph as a texture of its own: nothing is painted on the interface thread.

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sheaf {

class CellImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // The picture's size in pixels; empty while there is none.
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    // The name of the artwork shown instead of image; empty for none.
    Q_PROPERTY(QString artwork READ artwork WRITE setArtwork NOTIFY artworkChanged)
    // Where the picture lands inside the item.
    Q_PROPERTY(QRectF paintedRect READ paintedRect NOTIFY paintedRectChanged)

public:
    explicit CellImage(QQuickItem* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QSize imageSize() const { return m_image.size(); }
    bool hasImage() const { return !m_image.isNull(); }
    QString artwork() const { return m_artwork; }
    void setArtwork(const QString& name);
    QRectF paintedRect() const { return fittedRect(m_image.size(), boundingRect()); }

    // Where the picture lands inside bounds: fitted, aspect kept, centred.
    static QRectF fittedRect(const QSizeF& image, const QRectF& bounds);

    // The picture with its corners cut round by radius (in the item's units, drawn at target).
    static QImage roundedCorners(const QImage& image, const QSizeF& target, qreal radius);

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

signals:
    void imageChanged();
    void radiusChanged();
    void artworkChanged();
    void paintedRectChanged();

private:
    void drawArtwork();

    QImage m_image;
    QString m_artwork;
    qreal m_radius = 0;
    bool m_textureDirty = true;
};

} // namespace sheaf
