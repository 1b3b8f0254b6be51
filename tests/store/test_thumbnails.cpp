// The thumbnail cache and its generator with real documents and a real event loop.

#include "../platform/PdfTestSupport.h"
#include "ImportTestSupport.h"
#include "StoreTestSupport.h"

#include "platform/pdf/PDFDocument.h"
#include "store/ThumbnailCacheManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <map>
#include <memory>
#include <vector>

using namespace sheaf;
using namespace importtest;
using storetest::toPath;
using storetest::writeFile;

class ThumbnailTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // A one-page document of width x height points showing the four-colour picture over the page.
    void makeDocument(const QString& name, int width, int height)
    {
        auto document = PDFDocument::createEmpty();
        auto page = PDFPage::fromImage(quadrants(width, height));
        QVERIFY(document && page && document->insertPage(*page, 0));
        QVERIFY(document->write(toPath(path(name))));
    }

    // A one-page document of text in a standard font, size points high: its glyphs come from the
    // font library and glyph cache of whichever thread draws it.
    void makeTextDocument(const QString& name, int size)
    {
        const QByteArray content = QStringLiteral("BT /F1 %1 Tf 20 40 Td (Thumbnail %1) Tj ET").arg(size).toLatin1();
        QByteArray pdf = "%PDF-1.4\n";
        std::vector<qsizetype> offsets;
        auto object = [&](const QByteArray& body) {
            offsets.push_back(pdf.size());
            pdf += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
        };
        object("<< /Type /Catalog /Pages 2 0 R >>");
        object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> >> >>");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
        object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        const qsizetype xref = pdf.size();
        pdf += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : offsets)
            pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n"
            + QByteArray::number(xref) + "\n%%EOF\n";
        QVERIFY(writeFile(path(name), pdf));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("SHEAF_HOME", m_dir->path().toUtf8());
    }

    // The first page fitted inside 80 x 60 points at scale 2: 160 x 120 pixels at most, the page's
    // proportions kept, a small page drawn larger.
    void fittedFirstPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("letter, portrait") << 612 << 792 << QSize(93, 120);
        QTest::newRow("4:3 landscape") << 800 << 600 << QSize(160, 120);
        QTest::newRow("wide strip") << 1000 << 100 << QSize(160, 16);
        QTest::newRow("small page") << 40 << 30 << QSize(160, 120);
    }
    void fittedFirstPage()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, expected);
        makeDocument("doc.pdf", width, height);
        const QImage picture = ThumbnailGenerator::render(toPath(path("doc.pdf")));
        QCOMPARE(picture.size(), expected);
        QVERIFY(sameQuadrants(picture, quadrants(width, height)));
    }

    // The picture is drawn by MuPDF alone (so the command line needs no drawing library); on a page
    // without annotations it is the very image of the page drawn by the viewer's renderer, whatever
    // the page's boxes and rotation.
    void pictureIsThePageAsTheViewerDrawsIt_data()
    {
        QTest::addColumn<QByteArray>("document");
        for (int rotation : { 0, 90, 180, 270 }) {
            QTest::addRow("cropped, rotated %d", rotation) << pdftest::buildPdf(
                { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [50 60 400 700] /Rotate "
                        + QByteArray::number(rotation) + " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                    pdftest::stream("",
                        pdftest::textContent(
                            { { 60, 650, "A turned page" }, { 200, 300, "middle" }, { 60, 100, "last" } })) });
        }
        QTest::newRow("text pages") << pdftest::textDocument(3);
    }
    void pictureIsThePageAsTheViewerDrawsIt()
    {
        QFETCH(QByteArray, document);
        QVERIFY(writeFile(path("doc.pdf"), document));
        const QImage picture = ThumbnailGenerator::render(toPath(path("doc.pdf")));
        QVERIFY(!picture.isNull());
        const auto pdf = PDFDocument::open(toPath(path("doc.pdf")));
        const QSizeF page = pdf->pageSize(0);
        const double fit = std::min(80 / page.width(), 60 / page.height());
        QCOMPARE(picture, pdf->renderPage(0, fit * 2));

        const PDFPixels pixels = ThumbnailGenerator::renderPixels(toPath(path("doc.pdf")));
        QCOMPARE(QSize(pixels.width, pixels.height), picture.size());
        QCOMPARE(pixels.rgb,
            QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.bytesPerLine() * picture.height()));
        // The PNG form decodes to the same pixels.
        QCOMPARE(QImage::fromData(encodePNG(pixels), "png").convertToFormat(QImage::Format_RGB888), picture);
    }

    void noPictureForWhatCannotBeDrawn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("hello");
        QTest::newRow("no page") << storetest::readFile(
            QStringLiteral(SHEAF_SHARED_FIXTURES) + "/pdf/qpdf_issue-100.pdf");
        QTest::newRow("encrypted with a user password") << storetest::readFile(
            QStringLiteral(SHEAF_SHARED_FIXTURES) + "/pdf/qpdf_enc-XI-R6_V5_U_view_O_master.pdf");
    }
    void noPictureForWhatCannotBeDrawn()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(writeFile(path("bad.pdf"), bytes));
        QVERIFY(ThumbnailGenerator::render(toPath(path("bad.pdf"))).isNull());

        auto cache = std::make_shared<ThumbnailCacheManager>();
        ThumbnailGenerator generator(2);
        bool delivered = false;
        QImage picture(1, 1, QImage::Format_RGB32);
        QObject receiver;
        generator.generate(url("bad.pdf"), cache, &receiver, [&](const QUrl&, const QImage& image) {
            delivered = true;
            picture = image;
        });
        QTRY_VERIFY(delivered);
        QVERIFY(picture.isNull());
        QCOMPARE(cache->count(), std::size_t(0));
    }

    // Pictures are drawn on the pool, stored in the cache there and delivered on the main thread.
    // A hit afterwards is a map look-up: the document's file is no longer needed.
    void generatedStoredAndDeliveredOnMain()
    {
        const int documents = 12;
        for (int i = 0; i < documents; ++i)
            makeDocument(QStringLiteral("doc%1.pdf").arg(i), 200 + 10 * i, 300);
        auto cache = std::make_shared<ThumbnailCacheManager>();
        ThumbnailGenerator generator(2);
        QObject receiver;
        std::map<QUrl, QImage> delivered;
        bool allOnMain = true;
        for (int i = 0; i < documents; ++i) {
            QCOMPARE(cache->thumbnail(url(QStringLiteral("doc%1.pdf").arg(i))), std::nullopt);
            generator.generate(
                url(QStringLiteral("doc%1.pdf").arg(i)), cache, &receiver, [&](const QUrl& u, const QImage& image) {
                    allOnMain = allOnMain && QThread::currentThread() == qApp->thread();
                    // Stored before it is handed over.
                    allOnMain = allOnMain && cache->thumbnail(u).has_value();
                    delivered[u] = image;
                });
        }
        QTRY_COMPARE(delivered.size(), std::size_t(documents));
        QVERIFY(allOnMain);
        QCOMPARE(cache->count(), std::size_t(documents));

        for (int i = 0; i < documents; ++i)
            QVERIFY(QFile::remove(path(QStringLiteral("doc%1.pdf").arg(i))));
        for (int i = 0; i < documents; ++i) {
            const QUrl u = url(QStringLiteral("doc%1.pdf").arg(i));
            const auto hit = cache->thumbnail(u);
            QVERIFY(hit);
            QCOMPARE(*hit, delivered[u]);
            QCOMPARE(hit->height(), 120);
        }
    }

    // A newer picture for a location replaces the older one; another spelling of the path is
    // another key.
    void laterPictureReplacesEarlier()
    {
        ThumbnailCacheManager cache;
        QImage first(4, 4, QImage::Format_RGB32);
        first.fill(Qt::red);
        QImage second(4, 4, QImage::Format_RGB32);
        second.fill(Qt::blue);
        cache.store(url("a.pdf"), first);
        cache.store(url("a.pdf"), second);
        QCOMPARE(*cache.thumbnail(url("a.pdf")), second);
        QCOMPARE(cache.thumbnail(QUrl::fromLocalFile(m_dir->path() + "/./a.pdf")), std::nullopt);
        QCOMPARE(cache.count(), std::size_t(1));
    }

    // Once the cell that asked is gone nothing is delivered to it; once the cache is gone nothing
    // is stored.
    void goneReceiverAndCache()
    {
        makeDocument("doc.pdf", 100, 100);
        ThumbnailGenerator generator(2);
        auto cache = std::make_shared<ThumbnailCacheManager>();
        int deliveries = 0;
        {
            QObject receiver;
            generator.generate(url("doc.pdf"), cache, &receiver, [&](const QUrl&, const QImage&) { ++deliveries; });
        }
        std::weak_ptr<ThumbnailCacheManager> gone;
        {
            auto shortLived = std::make_shared<ThumbnailCacheManager>();
            gone = shortLived;
        }
        QObject receiver;
        generator.generate(url("doc.pdf"), gone, &receiver, [&](const QUrl&, const QImage& image) {
            ++deliveries;
            QVERIFY(!image.isNull());
        });
        generator.waitForDone();
        QTRY_COMPARE(deliveries, 1);
        QTest::qWait(50);
        QCOMPARE(deliveries, 1);
        QCOMPARE(cache->count(), std::size_t(1)); // the first request stored its picture all the same
    }

    // Workers that draw side by side make exactly the pictures one thread makes alone, text
    // included.
    void poolDrawsWhatOneThreadDraws()
    {
        const int documents = 16;
        std::map<QUrl, QImage> expected;
        for (int i = 0; i < documents; ++i) {
            const QString name = QStringLiteral("text%1.pdf").arg(i);
            makeTextDocument(name, 10 + 3 * i);
            expected[url(name)] = ThumbnailGenerator::render(toPath(path(name)));
            QVERIFY(!expected[url(name)].isNull());
        }
        // The text is drawn: dark glyphs on the white page.
        const QImage& sample = expected[url("text10.pdf")];
        QCOMPARE(sample.size(), QSize(160, 120));
        bool dark = false;
        for (int y = 0; y < sample.height() && !dark; ++y) {
            for (int x = 0; x < sample.width() && !dark; ++x)
                dark = qGray(sample.pixel(x, y)) < 128;
        }
        QVERIFY(dark);

        auto cache = std::make_shared<ThumbnailCacheManager>();
        ThumbnailGenerator generator(2);
        for (int round = 0; round < 3; ++round) {
            for (const auto& [u, picture] : expected)
                generator.generate(u, cache, nullptr, {});
            generator.waitForDone();
            for (const auto& [u, picture] : expected)
                QCOMPARE(*cache->thumbnail(u), picture);
        }
    }

    // Making a picture on a thread leaves the documents that thread has open working as before.
    void openDocumentsOutliveAPicture()
    {
        makeDocument("open.pdf", 300, 200);
        makeTextDocument("text.pdf", 20);
        const auto document = PDFDocument::open(toPath(path("open.pdf")));
        QVERIFY(document);
        const QImage before = document->renderPage(0, 0.5);
        QVERIFY(!ThumbnailGenerator::render(toPath(path("text.pdf"))).isNull());
        const QImage after = document->renderPage(0, 0.5);
        QVERIFY(!after.isNull());
        QCOMPARE(after, before);
        QVERIFY(sameQuadrants(after, quadrants(300, 200)));
    }
};

QTEST_MAIN(ThumbnailTest)
#include "test_thumbnails.moc"
