#pragma once

// The pictures of the tool picker's buttons, drawn on a 28 x 28 grid scaled to the item: "pen",
// "marker", "pencil" (a tool with its tip in `tint`), "eraser.vector", "eraser.bitmap", "lasso"
// and "ruler". Lines are drawn in `color`. An unknown name draws nothing.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sheaf {

class InkGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY changed)

public:
    explicit InkGlyph(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QString m_name;
    QColor m_color = Qt::black;
    QColor m_tint = Qt::black;
};

} // namespace sheaf
