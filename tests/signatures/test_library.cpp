// The signature library through its two view-models, on real files in a temporary SHEAF_HOME:
// storing from the capture canvas, listing, choosing and deleting in the chooser, what is skipped
// and kept, and failures shown with the generic alert.

#include "SignatureTestSupport.h"

#include "signatures/NewSignatureViewModel.h"
#include "signatures/SignatureLibrary.h"
#include "signatures/SignatureViewModel.h"

#include <QSignalSpy>

using namespace sheaf;
using namespace signaturetest;

namespace {

// Draws each stroke on the canvas as the capture screen's surface does.
void draw(SignatureCanvasModel& canvas, const std::vector<std::vector<QPointF>>& strokes)
{
    for (const auto& points : strokes) {
        canvas.beginStroke(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            canvas.appendPoint(points[i]);
        canvas.endStroke();
    }
}

// Stores a drawing through the capture screen's view-model; returns its id.
QString store(Library& lib, const std::vector<std::vector<QPointF>>& strokes)
{
    NewSignatureViewModel viewModel(lib.manager.get(), makeSignatureId());
    draw(*viewModel.canvas(), strokes);
    viewModel.confirm();
    return viewModel.shouldDismiss() ? viewModel.id() : QString();
}

QStringList ids(const std::vector<Signature>& signatures)
{
    QStringList result;
    for (const Signature& s : signatures)
        result << s.id;
    return result;
}

bool isGeneric(const std::optional<AlertStyle>& alert)
{
    return alert && alert->kind() == AlertStyle::Kind::generic;
}

} // namespace

class TestLibrary : public QObject {
    Q_OBJECT

private slots:
    // Confirming the capture screen stores the canvas's drawing under the view-model's id; the
    // chooser lists it after a reload, hands it over when chosen, and deleting its row removes
    // the file.
    void roundTrip()
    {
        Library lib;
        NewSignatureViewModel capture(lib.manager.get(), makeSignatureId());
        QVERIFY(isSignatureId(capture.id()));
        QCOMPARE(capture.title(), QStringLiteral("Signature"));
        QCOMPARE(NewSignatureViewModel::title(AlertStyle::VisualStyle::classic), QStringLiteral("Add new signature"));
        draw(*capture.canvas(), { { { 10, 10 }, { 60, 40 }, { 120, 15 } }, { { 20, 70 }, { 140, 70 } } });
        QSignalSpy dismissed(&capture, &NewSignatureViewModel::shouldDismissChanged);
        capture.confirm();
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(capture.shouldDismiss());
        QVERIFY(!capture.alertStyle());
        QCOMPARE(lib.listing(), QStringList { capture.id() });

        QFile file(lib.file(capture.id()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto stored = Drawing::fromData(file.readAll());
        QVERIFY(stored);
        QCOMPARE(*stored, capture.canvas()->drawing());
        QCOMPARE(stored->strokes().size(), std::size_t(2));
        for (const Stroke& stroke : stored->strokes()) {
            QCOMPARE(stroke.ink, SignatureCanvasModel::ink());
            QCOMPARE(stroke.width, 15.0);
        }

        std::vector<Signature> chosen;
        SignatureViewModel chooser(lib.manager.get(), [&](const Signature& s) { chosen.push_back(s); });
        QCOMPARE(chooser.count(), 0); // created empty, loads only through reload
        chooser.reload();
        QCOMPARE(ids(chooser.signatures()), QStringList { capture.id() });
        const QModelIndex row = chooser.signatureList()->index(0);
        QCOMPARE(row.data(SignatureListModel::IdRole).toString(), capture.id());
        QCOMPARE(row.data(SignatureListModel::StrokeCountRole).toInt(), 2);
        QCOMPARE(row.data(SignatureListModel::DrawingSizeRole).toSizeF(), stored->bounds().size());
        chooser.select(0);
        QCOMPARE(chosen.size(), std::size_t(1));
        QCOMPARE(chosen[0].id, capture.id());
        QCOMPARE(chosen[0].drawing, *stored);
        chooser.select(5); // no such row
        QCOMPARE(chosen.size(), std::size_t(1));

        // Saving again from the same screen replaces the same file.
        draw(*capture.canvas(), { { { 0, 0 }, { 5, 5 } } });
        QVERIFY(capture.save(*capture.canvas()));
        QCOMPARE(lib.listing(), QStringList { capture.id() });
        chooser.reload();
        QCOMPARE(chooser.signatures()[0].drawing.strokes().size(), std::size_t(3));

        chooser.deleteRow(0);
        QCOMPARE(chooser.count(), 0);
        QVERIFY(lib.listing().isEmpty());
        QVERIFY(!chooser.alertStyle());
    }

    // Nothing drawn, or everything cleared: confirming closes the screen and stores nothing, not
    // even the folder.
    void emptyCanvasStoresNothing_data()
    {
        QTest::addColumn<bool>("drawThenClear");
        QTest::newRow("nothing drawn") << false;
        QTest::newRow("cleared") << true;
    }
    void emptyCanvasStoresNothing()
    {
        QFETCH(bool, drawThenClear);
        Library lib;
        NewSignatureViewModel capture(lib.manager.get(), makeSignatureId());
        if (drawThenClear) {
            draw(*capture.canvas(), { { { 10, 10 }, { 60, 40 } }, { { 5, 5 }, { 9, 9 } } });
            capture.canvas()->clear();
            QVERIFY(capture.canvas()->isEmpty());
        }
        capture.confirm();
        QVERIFY(capture.shouldDismiss());
        QVERIFY(!capture.alertStyle());
        QVERIFY(!QFileInfo::exists(lib.folder()));
    }

    // The chooser lists in the order the folder lists its files (not by name or date); the
    // capture screen it opens stores under a fresh id each time, and leaving it reloads the list.
    void chooserOrderAndNewSignature()
    {
        Library lib;
        for (int i = 0; i < 5; ++i)
            QVERIFY(!store(lib, { { { 10.0 + i, 10 }, { 50, 50 } } }).isEmpty());
        SignatureViewModel chooser(lib.manager.get(), {});
        chooser.reload();
        QCOMPARE(ids(chooser.signatures()), lib.listing());

        QSignalSpy showing(&chooser, &SignatureViewModel::newSignatureShowingChanged);
        chooser.showNewSignature();
        QVERIFY(chooser.isNewSignatureShowing());
        QCOMPARE(showing.count(), 1);
        QPointer<NewSignatureViewModel> capture = chooser.newSignature();
        QVERIFY(capture);
        QVERIFY(isSignatureId(capture->id()));
        QVERIFY(!lib.listing().contains(capture->id()));
        draw(*capture->canvas(), { { { 1, 1 }, { 30, 30 } } });
        capture->confirm();
        const QString added = capture->id();
        chooser.setNewSignatureShowing(false);
        QVERIFY(!chooser.newSignature());
        QCOMPARE(chooser.count(), 5); // the reload runs on a later turn
        QTRY_COMPARE(chooser.count(), 6);
        QVERIFY(ids(chooser.signatures()).contains(added));
        QCOMPARE(ids(chooser.signatures()), lib.listing());
        QTRY_VERIFY(!capture); // released once the screen is gone

        chooser.showNewSignature();
        QVERIFY(chooser.newSignature()->id() != added);
    }

    // Deleting positions 0 and 2 of three leaves the one at 1, on disk as in the list; a row whose
    // file is already gone leaves all the same, without an alert.
    void deleteRows()
    {
        Library lib;
        for (int i = 0; i < 3; ++i)
            store(lib, { { { 10.0 * i, 10 }, { 50, 50 } } });
        SignatureViewModel chooser(lib.manager.get(), {});
        chooser.reload();
        const QStringList before = ids(chooser.signatures());
        QSignalSpy removed(chooser.signatureList(), &QAbstractItemModel::rowsRemoved);
        chooser.deleteRows({ 2, 0 });
        QCOMPARE(ids(chooser.signatures()), QStringList { before[1] });
        QCOMPARE(lib.listing(), QStringList { before[1] });
        QCOMPARE(removed.count(), 2);
        QVERIFY(!chooser.alertStyle());

        QVERIFY(QFile::remove(lib.file(before[1])));
        chooser.deleteRow(0);
        QCOMPARE(chooser.count(), 0);
        QVERIFY(!chooser.alertStyle());
    }

    // What is not a signature is neither listed nor touched: a file that does not decode, one over
    // the size limit (not even read), and stray names (one holding a valid drawing among them).
    void skippedAndKept()
    {
        Library lib;
        const QString kept = store(lib, { { { 10, 10 }, { 50, 50 } } });
        const QByteArray valid = zigzagDrawing(2, 5).dataRepresentation();
        const QString garbled = makeSignatureId();
        const QString truncated = makeSignatureId();
        const QString big = makeSignatureId();
        QVERIFY(lib.write(garbled, "not a drawing"));
        QVERIFY(lib.write(truncated, valid.left(valid.size() - 3)));
        QVERIFY(lib.write(big, valid));
        QVERIFY(QFile::resize(lib.file(big), PDFFileManager::maxSignatureFileSize + 1));
        const QStringList strays
            = { QStringLiteral("x.y"), QStringLiteral("notes.txt"), kept.toLower(), kept + QStringLiteral(".bak") };
        for (const QString& name : strays)
            QVERIFY(lib.write(name, valid));
        const QStringList before = lib.listing();

        SignatureViewModel chooser(lib.manager.get(), {});
        for (int pass = 0; pass < 2; ++pass) {
            chooser.reload();
            QCOMPARE(ids(chooser.signatures()), QStringList { kept });
        }
        QCOMPARE(lib.listing(), before);
        QCOMPARE(QFileInfo(lib.file(big)).size(), PDFFileManager::maxSignatureFileSize + 1);
    }

    // A save that fails (a read-only folder) shows the generic alert; the screen stays, with the
    // drawing, and nothing is listed. Once the folder is writable again, confirming stores it.
    void failedSaveShowsAlert()
    {
        Library lib;
        QVERIFY(QDir().mkpath(lib.folder()));
        NewSignatureViewModel capture(lib.manager.get(), makeSignatureId());
        draw(*capture.canvas(), { { { 10, 10 }, { 60, 40 } } });
        {
            ReadOnlyFolder readOnly(lib.folder());
            QSignalSpy alerts(&capture, &NewSignatureViewModel::alertStyleChanged);
            capture.confirm();
            QCOMPARE(alerts.count(), 1);
            QVERIFY(isGeneric(capture.alertStyle()));
            QCOMPARE(capture.alertStyle()->message(), QStringLiteral("Something went wrong, please try again"));
            QVERIFY(!capture.shouldDismiss());
            QCOMPARE(capture.canvas()->strokeCount(), 1);
            QVERIFY(lib.listing().isEmpty());
        }
        capture.setAlertVariant(QVariant()); // the alert was closed
        QVERIFY(!capture.alertStyle());
        capture.confirm();
        QVERIFY(capture.shouldDismiss());
        QCOMPARE(lib.listing(), QStringList { capture.id() });

        // A library whose signatures folder cannot be made fails the same way.
        Library blocked;
        QFile asFile(blocked.folder());
        QVERIFY(asFile.open(QIODevice::WriteOnly));
        asFile.close();
        NewSignatureViewModel other(blocked.manager.get(), makeSignatureId());
        draw(*other.canvas(), { { { 10, 10 }, { 60, 40 } } });
        other.confirm();
        QVERIFY(isGeneric(other.alertStyle()));
        QVERIFY(!other.shouldDismiss());
    }

    // A delete that fails shows the generic alert and the row stays, as the file does; the rows
    // that could be deleted go.
    void failedDeleteShowsAlert()
    {
        Library lib;
        store(lib, { { { 10, 10 }, { 50, 50 } } });
        store(lib, { { { 20, 10 }, { 50, 50 } } });
        SignatureViewModel chooser(lib.manager.get(), {});
        chooser.reload();
        const QStringList before = ids(chooser.signatures());
        {
            ReadOnlyFolder readOnly(lib.folder());
            chooser.deleteRows({ 0, 1 });
            QVERIFY(isGeneric(chooser.alertStyle()));
            QCOMPARE(ids(chooser.signatures()), before);
        }
        QCOMPARE(lib.listing(), before);
        chooser.setAlertStyle(std::nullopt);
        chooser.deleteRows({ 1 });
        QVERIFY(!chooser.alertStyle());
        QCOMPARE(ids(chooser.signatures()), QStringList { before[0] });
    }

    // The rows' pictures are drawn off the main thread for the box the chooser sets, fitted into
    // it; a reload keeps those already drawn for unchanged signatures.
    void pictures()
    {
        Library lib;
        for (int i = 0; i < 4; ++i)
            store(lib, { { { 10, 10 }, { 200.0 + 40 * i, 60 } }, { { 10, 60 }, { 100, 30 } } });
        SignatureViewModel chooser(lib.manager.get(), {});
        chooser.reload();
        QVERIFY(!chooser.picturesReady()); // no box yet: nothing is drawn
        QVERIFY(!chooser.pictureRenderer().isRendering());

        QSignalSpy ready(&chooser, &SignatureViewModel::picturesReadyChanged);
        chooser.setPixelRatio(2);
        chooser.setPictureBox(QSizeF(150, SignatureViewModel::pictureHeight));
        QTRY_VERIFY(chooser.picturesReady());
        for (int row = 0; row < chooser.count(); ++row) {
            const QModelIndex index = chooser.signatureList()->index(row);
            QVERIFY(index.data(SignatureListModel::HasPictureRole).toBool());
            const QImage picture = index.data(SignatureListModel::PictureRole).value<QImage>();
            const QSizeF drawn = chooser.signatures()[std::size_t(row)].drawing.bounds().size();
            const QSizeF fitted = drawn.scaled(QSizeF(150, 112), Qt::KeepAspectRatio);
            QCOMPARE(picture.devicePixelRatio(), 2.0);
            QVERIFY2(std::abs(picture.width() - fitted.width() * 2) <= 1
                    && std::abs(picture.height() - fitted.height() * 2) <= 1,
                qPrintable(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())));
            int inked = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    inked += qAlpha(picture.pixel(x, y)) > 128;
            QVERIFY(inked > 100);
        }

        // Unchanged signatures keep their pictures across a reload: ready at once.
        const QImage first = chooser.signatureList()->picture(0);
        chooser.reload();
        QVERIFY(chooser.picturesReady());
        QCOMPARE(chooser.signatureList()->picture(0).cacheKey(), first.cacheKey());
    }

    // A chooser opened again shows the pictures an earlier one drew for the same box and pixel
    // ratio at once; a signature whose drawing changed under its id, another ratio, or a deleted
    // signature is drawn anew.
    void picturesKeptForTheNextChooser()
    {
        Library lib;
        const QString kept = store(lib, { { { 10, 10 }, { 200, 60 } } });
        const QString changed = store(lib, { { { 10, 60 }, { 100, 30 } } });
        const QSizeF box(150, SignatureViewModel::pictureHeight);
        auto open = [&](qreal ratio) {
            auto chooser = std::make_unique<SignatureViewModel>(lib.manager.get(), SignatureViewModel::TapAction());
            chooser->setPixelRatio(ratio);
            chooser->setPictureBox(box);
            chooser->reload();
            return chooser;
        };
        auto row = [](const SignatureViewModel& chooser, const QString& id) {
            const auto& list = chooser.signatures();
            return int(
                std::find_if(list.begin(), list.end(), [&](const Signature& s) { return s.id == id; }) - list.begin());
        };
        QImage first;
        {
            auto chooser = open(2);
            QTRY_VERIFY(chooser->picturesReady());
            first = chooser->signatureList()->picture(row(*chooser, kept));
        }
        {
            auto chooser = open(2);
            QVERIFY(chooser->picturesReady());
            QCOMPARE(chooser->signatureList()->picture(row(*chooser, kept)).cacheKey(), first.cacheKey());
            chooser->deleteRow(row(*chooser, kept));
        }
        lib.manager->saveSignatureData(zigzagDrawing(2, 10).dataRepresentation(), changed);
        for (qreal ratio : { 2.0, 1.0 }) {
            auto chooser = open(ratio);
            QCOMPARE(ids(chooser->signatures()), QStringList { changed });
            QVERIFY(!chooser->picturesReady());
            QTRY_VERIFY(chooser->picturesReady());
        }
        NewSignatureViewModel again(lib.manager.get(), kept); // the deleted id stored anew
        draw(*again.canvas(), { { { 20, 20 }, { 120, 40 } } });
        again.confirm();
        auto chooser = open(2);
        QCOMPARE(chooser->count(), 2);
        QVERIFY(!chooser->picturesReady());
        QTRY_VERIFY(chooser->picturesReady());
        QVERIFY(chooser->signatureList()->picture(row(*chooser, kept)).cacheKey() != first.cacheKey());
    }

    // A new render drops the previous one: none of its pictures arrive.
    void renderReplacesRender()
    {
        std::vector<Signature> slow;
        for (int i = 0; i < 8; ++i)
            slow.push_back(Signature { makeSignatureId(), zigzagDrawing(40, 200, i) });
        const Signature quick { makeSignatureId(), zigzagDrawing(1, 3) };
        SignaturePictureRenderer renderer;
        QStringList arrived;
        connect(&renderer, &SignaturePictureRenderer::pictureReady, this,
            [&](int, const QString& id, const QImage& picture) {
                QVERIFY(!picture.isNull());
                arrived << id;
            });
        QSignalSpy finished(&renderer, &SignaturePictureRenderer::finished);
        renderer.render(slow, QSizeF(300, 112), 2);
        renderer.render({ quick }, QSizeF(300, 112), 2);
        QTRY_COMPARE(finished.count(), 1);
        SignaturePictureRenderer::defaultPool()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(arrived, QStringList { quick.id });
        QCOMPARE(finished.count(), 1);
        QVERIFY(!renderer.isRendering());
    }
};

QTEST_MAIN(TestLibrary)
#include "test_library.moc"
