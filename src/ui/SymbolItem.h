#pragma once

// Paints a line symbol drawn on a 24 × 24 grid, scaled to the item's size: an outline stroked
// in `color`, filled parts in `color`, and strokes in `inverseColor` drawn over the filled parts.
// Each part is SVG path data (M, L, H, V, C, S, Q, T, A and Z, absolute or relative). `name`
// picks one of the application's symbols (read once per process); a few symbols are a short text
// instead, which `text` gives for the screen to draw.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sheaf {

// Reads SVG path data into a QPainterPath. Stops at the first malformed command and keeps
// what came before it, as SVG renderers do.
QPainterPath parseSvgPath(const QString& data);

class SymbolItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString text READ text NOTIFY nameChanged)
    Q_PROPERTY(QString strokePath READ strokePath WRITE setStrokePath NOTIFY drawingChanged)
    Q_PROPERTY(QString fillPath READ fillPath WRITE setFillPath NOTIFY drawingChanged)
    Q_PROPERTY(QString innerPath READ innerPath WRITE setInnerPath NOTIFY drawingChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY drawingChanged)
    Q_PROPERTY(QColor inverseColor READ inverseColor WRITE setInverseColor NOTIFY drawingChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY drawingChanged)

public:
    explicit SymbolItem(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    // The symbol's drawing; an unknown name draws nothing.
    void setName(const QString& name);
    QString text() const { return m_text; }
    // Every symbol name there is.
    static QStringList names();

    QString strokePath() const { return m_strokeData; }
    void setStrokePath(const QString& data);
    QString fillPath() const { return m_fillData; }
    void setFillPath(const QString& data);
    QString innerPath() const { return m_innerData; }
    void setInnerPath(const QString& data);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor inverseColor() const { return m_inverseColor; }
    void setInverseColor(const QColor& color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void drawingChanged();

private:
    void changed();

    QString m_name;
    QString m_text;
    QString m_strokeData;
    QString m_fillData;
    QString m_innerData;
    QPainterPath m_stroke;
    QPainterPath m_fill;
    QPainterPath m_inner;
    QColor m_color { Qt::black };
    QColor m_inverseColor { Qt::white };
    qreal m_lineWidth = 1.8;
};

} // namespace sheaf
