// The cells' artwork: drawn from the application's pictures at a size, kept once drawn, and shown
// by the cell picture item fitted inside it.

#include "ui/Artwork.h"
#include "ui/CellImage.h"

#include <QImageReader>
#include <QtTest>

#include <thread>

using namespace sheaf;

class ArtworkTest : public QObject {
    Q_OBJECT

private slots:
    void drawsFittedAndKeepsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        for (const char* name : { "FolderBlue", "EmptyFolderBlue", "ZIP", "RAR", "RecentlyDeleted" }) {
            QTest::newRow(name) << QString(name) << QSize(160, 120);
            QTest::newRow(QByteArray(name) + " tall") << QString(name) << QSize(62, 80);
        }
    }
    void drawsFittedAndKeepsIt()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QImage image = Artwork::image(name, size);
        QVERIFY(!image.isNull());
        // Fitted: one side meets the box, the other stays inside it, the picture's aspect kept.
        QVERIFY(image.width() <= size.width() && image.height() <= size.height());
        QVERIFY(image.width() == size.width() || image.height() == size.height());
        const QSize natural = QImageReader(":/Sheaf/Ui/qml/images/" + name + ".svg").size();
        QVERIFY(natural.isValid());
        QVERIFY(qAbs(double(image.width()) / image.height() - double(natural.width()) / natural.height()) < 0.05);
        // Something is drawn, and not everywhere.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        QVERIFY(opaque > image.width() * image.height() / 10);
        QVERIFY(opaque < image.width() * image.height());
        // Kept: the same picture comes back, also when asked for from another thread.
        QCOMPARE(Artwork::image(name, size).cacheKey(), image.cacheKey());
        qint64 fromWorker = 0;
        std::thread([&] { fromWorker = Artwork::image(name, size).cacheKey(); }).join();
        QCOMPARE(fromWorker, image.cacheKey());
    }

    void nothingForUnknownNamesOrNoSize()
    {
        QVERIFY(Artwork::image("NoSuchPicture", QSize(160, 120)).isNull());
        QVERIFY(Artwork::image("ZIP", QSize()).isNull());
        QVERIFY(Artwork::image("", QSize(160, 120)).isNull());
    }

    void cellImageShowsArtworkForItsSize()
    {
        CellImage item;
        item.setSize(QSizeF(80, 60));
        QSignalSpy painted(&item, &CellImage::paintedRectChanged);
        item.setArtwork("ZIP");
        QVERIFY(item.hasImage());
        QCOMPARE(item.image().cacheKey(), Artwork::image("ZIP", QSize(160, 120)).cacheKey());
        const QRectF rect = item.paintedRect();
        QVERIFY(QRectF(0, 0, 80, 60).contains(rect));
        QVERIFY(qFuzzyCompare(rect.height(), 60.0) || qFuzzyCompare(rect.width(), 80.0));
        QCOMPARE(rect.center(), QPointF(40, 30));
        QVERIFY(!painted.isEmpty());

        // A new size draws the artwork again for it; no name, no picture.
        item.setSize(QSizeF(31, 40));
        QCOMPARE(item.image().cacheKey(), Artwork::image("ZIP", QSize(62, 80)).cacheKey());
        item.setArtwork(QString());
        QVERIFY(!item.hasImage());
        QVERIFY(item.paintedRect().isEmpty());
    }
};

QTEST_MAIN(ArtworkTest)
#include "test_artwork.moc"
