#include "../platform/PdfTestSupport.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFView.h"
#include "viewer/PageView.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheaf;
using namespace pdftest;

class TestPageView : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }
    void smoke()
    {
        stdfs::path path = stdfs::path(m_home.path().toStdString()) / "t.pdf";
        QVERIFY(writeFile(path, textDocument(5)));
        if (qEnvironmentVariableIsSet("PV_DOC"))
            path = qgetenv("PV_DOC").toStdString();
        auto document = PDFDocument::open(path);
        QVERIFY(document);
        QQuickWindow window;
        window.resize(400, 500);
        PDFView view;
        view.setAutoScales(true);
        view.setDocument(document.get());
        PageView item(window.contentItem());
        item.setSize(QSizeF(400, 500));
        item.setPdfView(&view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(item.shownDetail(0) == PageView::PageDetail::sharp);
        if (qEnvironmentVariableIsSet("PV_ZOOM")) {
            item.zoomBy(qgetenv("PV_ZOOM").toDouble(), QPointF(200, 250));
            QTRY_VERIFY_WITH_TIMEOUT(item.shownDetail(item.shownPages().front()) == PageView::PageDetail::sharp, 20000);
            qDebug() << item.pictureBytes() << item.renderCount();
        }
        QImage image = window.grabWindow();
        image.save("/tmp/pv_smoke.png");
        item.setPdfView(nullptr);
    }
};

QTEST_MAIN(TestPageView)
#include "test_pageview.moc"
