// Line symbols: SVG path data read into painter paths, and the symbol painted at its size.

#include "ui/SymbolItem.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace sheaf;

class SymbolTest : public QObject {
    Q_OBJECT

private slots:
    void parsesPathData_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QRectF>("bounds");

        QTest::newRow("lines") << "M5 12.5 L10 17.5 L19 7" << QRectF(5, 7, 14, 10.5);
        QTest::newRow("implicit lineto after moveto") << "M5 5 10 10 15 5" << QRectF(5, 5, 10, 5);
        QTest::newRow("relative") << "m5 5 l10 0 v4 h-10 z" << QRectF(5, 5, 10, 4);
        QTest::newRow("commas and no spaces") << "M1,2L-3-4" << QRectF(-3, -4, 4, 6);
        QTest::newRow("exponent") << "M0 0 L1e1 2.5E0" << QRectF(0, 0, 10, 2.5);
        QTest::newRow("circle of two arcs") << "M2.5 12 A9.5 9.5 0 1 1 21.5 12 A9.5 9.5 0 1 1 2.5 12 Z"
                                            << QRectF(2.5, 2.5, 19, 19);
        QTest::newRow("arc flags run together") << "M2 12 a10 10 0 1120 0" << QRectF(2, 2, 20, 10);
        QTest::newRow("radius too small is scaled up") << "M0 0 A1 1 0 0 1 10 0" << QRectF(0, -5, 10, 5);
        QTest::newRow("quadratic") << "M0 0 Q5 10 10 0" << QRectF(0, 0, 10, 5);
        QTest::newRow("smooth cubic") << "M0 0 C0 4 4 4 4 0 S8 -4 8 0" << QRectF(0, -3, 8, 6);
        // Malformed data keeps what came before the fault.
        QTest::newRow("missing number") << "M0 0 L4 4 L9" << QRectF(0, 0, 4, 4);
        QTest::newRow("unknown command") << "M0 0 L4 4 X 9 9" << QRectF(0, 0, 4, 4);
        QTest::newRow("numbers before any command") << "4 4 L9 9" << QRectF();
        QTest::newRow("empty") << "" << QRectF();
    }
    void parsesPathData()
    {
        QFETCH(QString, data);
        QFETCH(QRectF, bounds);
        const QRectF actual = parseSvgPath(data).boundingRect();
        const qreal tolerance = 0.05;
        QVERIFY2(std::abs(actual.left() - bounds.left()) < tolerance && std::abs(actual.top() - bounds.top()) < tolerance
                && std::abs(actual.right() - bounds.right()) < tolerance
                && std::abs(actual.bottom() - bounds.bottom()) < tolerance,
            qPrintable(QStringLiteral("got %1,%2 %3×%4")
                           .arg(actual.x())
                           .arg(actual.y())
                           .arg(actual.width())
                           .arg(actual.height())));
    }

    // An arc's curve passes through the circle: every point lies at the radius from the centre.
    void arcsFollowTheCircle()
    {
        const QPainterPath path = parseSvgPath(QStringLiteral("M2.5 12 A9.5 9.5 0 1 1 21.5 12 A9.5 9.5 0 1 1 2.5 12"));
        for (int i = 0; i <= 40; ++i) {
            const QPointF p = path.pointAtPercent(i / 40.0);
            QVERIFY2(std::abs(std::hypot(p.x() - 12, p.y() - 12) - 9.5) < 0.02, qPrintable(QString::number(i)));
        }
    }

    // Every symbol the screens can name draws something, inside the 24-point grid.
    void everySymbolDrawsInsideItsGrid()
    {
        const QStringList names = SymbolItem::names();
        QVERIFY(names.contains(QStringLiteral("trash")));
        for (const QString& name : names) {
            SymbolItem symbol;
            symbol.setName(name);
            if (!symbol.text().isEmpty())
                continue;
            QPainterPath all = parseSvgPath(symbol.strokePath());
            all.addPath(parseSvgPath(symbol.fillPath()));
            all.addPath(parseSvgPath(symbol.innerPath()));
            QVERIFY2(!all.isEmpty(), qPrintable(name));
            QVERIFY2(QRectF(0, 0, 24, 24).contains(all.boundingRect()), qPrintable(name));
        }
        SymbolItem unknown;
        unknown.setName(QStringLiteral("no.such.symbol"));
        QVERIFY(unknown.strokePath().isEmpty() && unknown.fillPath().isEmpty() && unknown.text().isEmpty());
    }

    // A filled circle with a cross drawn over it: the fill in the colour, the cross in the inverse
    // colour, nothing outside the circle; scaled from the 24-point grid to the item's size.
    void paintsFilledPartsAndStrokesOverThem()
    {
        SymbolItem symbol;
        symbol.setSize(QSizeF(48, 48));
        symbol.setFillPath(QStringLiteral("M2 12 A10 10 0 1 1 22 12 A10 10 0 1 1 2 12 Z"));
        symbol.setInnerPath(QStringLiteral("M8.5 8.5 L15.5 15.5 M15.5 8.5 L8.5 15.5"));
        symbol.setColor(Qt::red);
        symbol.setInverseColor(Qt::white);
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        symbol.paint(&painter);
        painter.end();
        QCOMPARE(image.pixelColor(24, 24), QColor(Qt::white)); // where the cross meets
        QCOMPARE(image.pixelColor(24, 10), QColor(Qt::red)); // inside the circle, off the cross
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0); // outside
    }
};

QTEST_MAIN(SymbolTest)
#include "test_symbol.moc"
