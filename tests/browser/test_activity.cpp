// The share sheet's activities on real files: saving a copy never replaces anything, e-mail is
// composed by the program found on PATH with the file as one argument, and opening goes to the
// desktop's handler.

#include "browser/qml/ActivityActions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheaf;

namespace {

// Makes the parent folders first; the result of mkpath is not checked, so a failure there shows up
// as a failed open. Returns true only if every byte was written.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives the marker instead of an empty array, so a comparison expecting
    // empty content cannot pass on a missing file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Takes the URLs that QDesktopServices hands to the "file" scheme.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Named "open" because openGoesToTheDesktop registers this slot by that name with
    // QDesktopServices.
    void open(const QUrl& url) { urls.append(url); }
};

// m_dir holds the fake mail programs and the shared "arguments" file they write into. m_path keeps
// the PATH from the start so cleanup can restore it after the tests that replace it.
class ActivityTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_path;

    // A folder holding a fake xdg-email that records its arguments, one a line, and exits with code.
    QString fakeMailProgram(int code)
    {
        // One folder per exit code, so the scripts for 0 and 3 never overwrite each other.
        const QString bin = m_dir.filePath(QStringLiteral("bin-%1").arg(code));
        // Each argument is printed as data with printf '%s\n', one to a line, into the arguments
        // file that the tests read back; the script then exits with the given code.
        const QString script = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1\"\nexit %2\n")
                                   .arg(m_dir.filePath(QStringLiteral("arguments")))
                                   .arg(code);
        // An empty string means failure, which callers check with isEmpty.
        if (!writeFile(bin + QStringLiteral("/xdg-email"), script.toUtf8()))
            return {};
        // The owner's execute bit lets a PATH lookup find the script as a program.
        QFile::setPermissions(bin + QStringLiteral("/xdg-email"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return bin;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("SHEAF_HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
        m_path = qgetenv("PATH");
    }

    void cleanup()
    {
        // Runs after every test function, so a PATH set by one mail test never reaches the next.
        qputenv("PATH", m_path);
        QFile::remove(m_dir.filePath(QStringLiteral("arguments")));
    }

    void saveCopy_data()
    {
        QTest::addColumn<bool>("sourceIsFolder");
        QTest::addColumn<QString>("inTheWay"); // what is already at the target: "", "file", "folder"
        QTest::addColumn<bool>("completes");

        // Only the two rows with nothing at the target complete; the four with something in the
        // way, in each file and folder combination, do not.
        QTest::newRow("file") << false << "" << true;
        QTest::newRow("folder with its content") << true << "" << true;
        QTest::newRow("file over a file") << false << "file" << false;
        QTest::newRow("file over a folder") << false << "folder" << false;
        QTest::newRow("folder over a folder") << true << "folder" << false;
        QTest::newRow("folder over a file") << true << "file" << false;
    }

    void saveCopy()
    {
        QFETCH(bool, sourceIsFolder);
        QFETCH(QString, inTheWay);
        QFETCH(bool, completes);

        QTemporaryDir dir;
        // The source is named Report.pdf even when it is a folder, so the target path is the same
        // in every row.
        const QString source = dir.filePath(QStringLiteral("library/Report.pdf"));
        if (sourceIsFolder)
            QVERIFY(writeFile(source + QStringLiteral("/inner.pdf"), "inner"));
        else
            QVERIFY(writeFile(source, "the new report"));
        const QString folder = dir.filePath(QStringLiteral("chosen"));
        const QString target = folder + QStringLiteral("/Report.pdf");
        QVERIFY(QDir().mkpath(folder));
        if (inTheWay == QLatin1String("file"))
            QVERIFY(writeFile(target, "the old report"));
        else if (inTheWay == QLatin1String("folder"))
            QVERIFY(writeFile(target + QStringLiteral("/kept.pdf"), "kept"));

        ActivityActions actions;
        const QVariantMap result = actions.saveCopy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(folder));
        QCOMPARE(result.value(QStringLiteral("completed")).toBool(), completes);
        if (completes) {
            QVERIFY(result.value(QStringLiteral("message")).toString().isEmpty());
            QCOMPARE(result.value(QStringLiteral("url")).toUrl(), QUrl::fromLocalFile(target));
            if (sourceIsFolder)
                QCOMPARE(readFile(target + QStringLiteral("/inner.pdf")), QByteArray("inner"));
            else
                QCOMPARE(readFile(target), QByteArray("the new report"));
        } else {
            // A refusal is reported in the message, which must mention that the target already
            // exists.
            QVERIFY(result.value(QStringLiteral("message")).toString().contains(QStringLiteral("already exists")));
            // What was there is there as it was.
            if (inTheWay == QLatin1String("file"))
                QCOMPARE(readFile(target), QByteArray("the old report"));
            else
                QCOMPARE(QDir(target).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                    QStringList { QStringLiteral("kept.pdf") });
        }
        // The original never moves.
        QVERIFY(QFileInfo::exists(source));
    }

    void saveCopyRefusesWhatCannotBeDone()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Report.pdf"));
        QVERIFY(writeFile(source, "report"));
        ActivityActions actions;
        // Its own folder already holds it.
        QVariantMap result = actions.saveCopy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(dir.path()));
        QVERIFY(!result.value(QStringLiteral("completed")).toBool());
        QCOMPARE(readFile(source), QByteArray("report"));
        // No such folder, a file for a folder, no such item.
        result = actions.saveCopy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(dir.filePath(QStringLiteral("none"))));
        QVERIFY(!result.value(QStringLiteral("completed")).toBool());
        QVERIFY(!result.value(QStringLiteral("message")).toString().isEmpty());
        // The chosen folder is a file.
        result = actions.saveCopy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(source));
        QVERIFY(!result.value(QStringLiteral("completed")).toBool());
        // The source is missing.
        result = actions.saveCopy(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.pdf"))), QUrl::fromLocalFile(dir.path()));
        QVERIFY(!result.value(QStringLiteral("completed")).toBool());
        QVERIFY(!result.value(QStringLiteral("message")).toString().isEmpty());
    }

    void mailWithoutProgramFails()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.pdf"));
        QVERIFY(writeFile(file, "a"));
        // PATH names a folder that is never created, so no xdg-email can be found.
        qputenv("PATH", dir.filePath(QStringLiteral("empty-bin")).toUtf8());
        ActivityActions actions;
        QSignalSpy finished(&actions, &ActivityActions::mailFinished);
        QVERIFY(!actions.canSendMail());
        QVERIFY(!actions.sendByEmail(QUrl::fromLocalFile(file)));
        QVERIFY(!actions.lastError().isEmpty());
        QVERIFY(!actions.isSending());
        // A short wait lets any queued signal arrive. A refusal made up front must emit nothing.
        QTest::qWait(20);
        QCOMPARE(finished.count(), 0);
    }

    void mailPassesFileAsOneArgument()
    {
        const QString bin = fakeMailProgram(0);
        QVERIFY(!bin.isEmpty());
        qputenv("PATH", bin.toUtf8());
        QTemporaryDir dir;
        // A name a shell would act on.
        const QString file = dir.filePath(QStringLiteral("Q3 $(touch pwned) 'x'; rm -rf x `id`.pdf"));
        QVERIFY(writeFile(file, "a"));

        ActivityActions actions;
        QSignalSpy finished(&actions, &ActivityActions::mailFinished);
        QVERIFY(actions.canSendMail());
        QVERIFY(actions.sendByEmail(QUrl::fromLocalFile(file)));
        QVERIFY(actions.isSending());
        // A second call is refused while the first composition runs.
        QVERIFY(!actions.sendByEmail(QUrl::fromLocalFile(file))); // one composition at a time
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!actions.isSending());
        // Exactly two lines, --attach and the full path, show that the name reached the program as
        // one argument.
        QCOMPARE(QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("arguments")))),
            QStringLiteral("--attach\n") + file + QLatin1Char('\n'));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));
        // Also checks the working directory, in case the name was run as a command there.
        QVERIFY(!QFileInfo::exists(QStringLiteral("pwned")));
    }

    void mailFailureIsReported()
    {
        const QString bin = fakeMailProgram(3);
        QVERIFY(!bin.isEmpty());
        qputenv("PATH", bin.toUtf8());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.pdf"));
        QVERIFY(writeFile(file, "a"));

        ActivityActions actions;
        QSignalSpy finished(&actions, &ActivityActions::mailFinished);
        QVERIFY(actions.sendByEmail(QUrl::fromLocalFile(file)));
        QTRY_COMPARE(finished.count(), 1);
        // Exit code 3 gives mailFinished(false, message), and lastError holds the same message.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!finished.at(0).at(1).toString().isEmpty());
        QCOMPARE(actions.lastError(), finished.at(0).at(1).toString());
        // A folder is never attached.
        QVERIFY(!actions.sendByEmail(QUrl::fromLocalFile(dir.path())));
    }

    void openGoesToTheDesktop()
    {
        UrlRecorder recorder;
        // file: URLs go to the recorder instead of the desktop until unsetUrlHandler.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a b.pdf"));
        QVERIFY(writeFile(file, "a"));
        ActivityActions actions;
        QVERIFY(actions.openWithApplication(QUrl::fromLocalFile(file)));
        QVERIFY(!actions.openWithApplication(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.pdf")))));
        // The missing file and the https URL are refused before reaching the handler, so the
        // recorder holds only the first URL.
        QVERIFY(!actions.openWithApplication(QUrl(QStringLiteral("https://example.org/a.pdf"))));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(recorder.urls, QList<QUrl> { QUrl::fromLocalFile(file) });
    }
};

QTEST_MAIN(ActivityTest)
#include "test_activity.moc"
