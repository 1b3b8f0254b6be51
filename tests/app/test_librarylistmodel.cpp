// The window's library list over a real file manager and a real event loop.

#include "app/LibraryListModel.h"
#include "store/PDFFileManager.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheaf;

class LibraryListModelTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheLibrary()
    {
        QTemporaryDir home;
        PDFFileManager manager(home.path(), [] { return std::chrono::system_clock::now(); });
        QDir(manager.userRoot()->toLocalFile()).mkpath(QStringLiteral("beta"));
        LibraryListModel model(&manager, *manager.userRoot());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0), LibraryListModel::NameRole).toString(), QStringLiteral("beta"));
        QCOMPARE(model.data(model.index(0), LibraryListModel::SubtitleRole).toString(), QStringLiteral("0 Documents"));

        // A change made through the file manager reaches the list on a later turn of the event loop.
        manager.createFolder(QStringLiteral("Alpha"), DirectoryURL(*manager.userRoot(), &manager), true);
        QCOMPARE(model.rowCount(), 1);
        QTRY_COMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0), LibraryListModel::NameRole).toString(), QStringLiteral("Alpha"));
        QCOMPARE(model.data(model.index(0), LibraryListModel::KindRole).toInt(), 0);
    }
};

QTEST_MAIN(LibraryListModelTest)
#include "test_librarylistmodel.moc"
