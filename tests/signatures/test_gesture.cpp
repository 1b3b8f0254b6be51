// The signature gesture recognizer on a real PDF view model and document: which touches it takes
// and what it tells its delegate.

#include "../platform/PdfTestSupport.h"

#include "platform/pdf/PDFView.h"
#include "signatures/SignatureGestureRecognizer.h"

#include <QtTest>

using namespace sheaf;
using namespace pdftest;

namespace {

struct Recorder : SignatureGestureRecognizerDelegate {
    std::vector<std::pair<QPointF, QPointF>> moves;
    void signatureGestureMoved(const QPointF& from, const QPointF& to) override { moves.emplace_back(from, to); }
};

PDFTouch touch(int id, QPointF location, QPointF previous)
{
    return PDFTouch { id, location, previous };
}

} // namespace

class TestGesture : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PDFDocument> m_document;
    PDFView m_view;
    std::shared_ptr<PDFImageAnnotation> m_picture;

    QPointF onPage(int index, QPointF pagePoint) const
    {
        return m_view.convertPointFromPage(pagePoint, m_document->page(index));
    }

private slots:
    // Two 300 x 300 pages; page 1 holds a plain ink stroke at (20, 20, 60, 60), a picture at
    // (100, 100, 100, 50), a picture partly covered by an ink stroke on top at (200, 200, 60, 60),
    // and a picture that reaches below the page at (100, -20, 100, 40).
    void initTestCase()
    {
        const QString path = m_dir.path() + QStringLiteral("/two.pdf");
        QVERIFY(writeFile(path.toStdString(), textDocument(2)));
        m_document = PDFDocument::open(path.toStdString());
        QVERIFY(m_document);
        PDFPage* page = m_document->page(0);
        auto ink = std::make_shared<PDFAnnotation>(QRectF(20, 20, 60, 60), PDFAnnotationSubtype::ink);
        page->addAnnotation(ink);
        const QImage image(10, 5, QImage::Format_ARGB32);
        m_picture = std::make_shared<PDFImageAnnotation>(image, QRectF(100, 100, 100, 50));
        page->addAnnotation(m_picture);
        page->addAnnotation(std::make_shared<PDFImageAnnotation>(image, QRectF(200, 200, 60, 60)));
        page->addAnnotation(std::make_shared<PDFAnnotation>(QRectF(230, 230, 60, 60), PDFAnnotationSubtype::ink));
        page->addAnnotation(std::make_shared<PDFImageAnnotation>(image, QRectF(100, -20, 100, 40)));
        m_view.setDocument(m_document.get());
        m_view.setViewSize(QSizeF(400, 900));
        m_view.setAutoScales(true);
    }

    // Only a touch on a picture annotation of the page under it is taken: not a blank part of a
    // page, not another kind of annotation (nor a picture under one), not the gap between pages
    // however close a picture reaches to it.
    void takesTouchesOnPicturesOnly_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QPointF>("pagePoint");
        QTest::addColumn<bool>("taken");
        QTest::newRow("picture") << 0 << QPointF(150, 120) << true;
        QTest::newRow("picture edge") << 0 << QPointF(100, 100) << true;
        QTest::newRow("blank part of the page") << 0 << QPointF(150, 250) << false;
        QTest::newRow("blank part of another page") << 1 << QPointF(150, 120) << false;
        QTest::newRow("ink stroke") << 0 << QPointF(50, 50) << false;
        QTest::newRow("picture under an ink stroke") << 0 << QPointF(240, 240) << false;
        QTest::newRow("picture beside the ink over it") << 0 << QPointF(210, 210) << true;
        QTest::newRow("picture reaching off the page, on it") << 0 << QPointF(150, 5) << true;
        QTest::newRow("picture reaching off the page, in the gap") << 0 << QPointF(150, -4) << false;
    }
    void takesTouchesOnPicturesOnly()
    {
        QFETCH(int, page);
        QFETCH(QPointF, pagePoint);
        QFETCH(bool, taken);
        SignatureGestureRecognizer recognizer(&m_view);
        const QPointF at = onPage(page, pagePoint);
        if (pagePoint.y() < 0)
            QCOMPARE(m_view.pageForPoint(at, false), nullptr); // really in the gap
        QCOMPARE(recognizer.shouldReceiveTouch(touch(1, at, at)), taken);
    }

    void noViewTakesNothing()
    {
        SignatureGestureRecognizer detached;
        const QPointF at = onPage(0, QPointF(150, 120));
        QVERIFY(!detached.shouldReceiveTouch(touch(1, at, at)));
        PDFView empty;
        SignatureGestureRecognizer onEmpty(&empty);
        QVERIFY(!onEmpty.shouldReceiveTouch(touch(1, at, at)));
    }

    // One moving touch reaches the delegate with its previous and current location; moves of more
    // touches do not; the states follow the sequence; cancelling fails it.
    void reportsOneFingerMoves()
    {
        SignatureGestureRecognizer recognizer(&m_view);
        Recorder delegate;
        recognizer.setSignatureDelegate(&delegate);
        QCOMPARE(recognizer.signatureDelegate(), &delegate);
        const QPointF a = onPage(0, QPointF(150, 120));
        const QPointF b = a + QPointF(12, -7);
        const QPointF c = b + QPointF(3, 30);
        QCOMPARE(recognizer.state(), PDFTouchRecognizer::State::possible);
        recognizer.touchesBegan({ touch(1, a, a) }, 1);
        QCOMPARE(recognizer.state(), PDFTouchRecognizer::State::began);
        recognizer.touchesMoved({ touch(1, b, a) });
        QCOMPARE(recognizer.state(), PDFTouchRecognizer::State::changed);
        recognizer.touchesMoved({ touch(1, c, b), touch(2, c, a) });
        recognizer.touchesMoved({ touch(1, c + QPointF(1, 1), c) });
        QCOMPARE(delegate.moves.size(), std::size_t(2));
        QCOMPARE(delegate.moves[0], std::make_pair(a, b));
        QCOMPARE(delegate.moves[1], std::make_pair(c, c + QPointF(1, 1)));
        recognizer.touchesEnded({ touch(1, c, c) });
        QCOMPARE(recognizer.state(), PDFTouchRecognizer::State::ended);

        recognizer.reset();
        recognizer.touchesBegan({ touch(3, a, a) }, 1);
        recognizer.touchesCancelled();
        QCOMPARE(recognizer.state(), PDFTouchRecognizer::State::failed);
    }

    // Once the view-model behind the delegate is gone, moves do nothing.
    void goneDelegateDoesNothing()
    {
        SignatureGestureRecognizer recognizer(&m_view);
        Recorder delegate;
        auto lifetime = std::make_unique<QObject>();
        recognizer.setSignatureDelegate(&delegate, lifetime.get());
        const QPointF a = onPage(0, QPointF(150, 120));
        recognizer.touchesBegan({ touch(1, a, a) }, 1);
        recognizer.touchesMoved({ touch(1, a + QPointF(1, 0), a) });
        QCOMPARE(delegate.moves.size(), std::size_t(1));
        lifetime.reset();
        QCOMPARE(recognizer.signatureDelegate(), nullptr);
        recognizer.touchesMoved({ touch(1, a + QPointF(2, 0), a + QPointF(1, 0)) });
        QCOMPARE(delegate.moves.size(), std::size_t(1));
        QCOMPARE(recognizer.state(), PDFTouchRecognizer::State::changed);
    }
};

QTEST_MAIN(TestGesture)
#include "test_gesture.moc"
