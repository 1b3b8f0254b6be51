// The screens' tests: every tests/qml/tst_*.qml runs against the real view-models over a
// temporary library (the context property "library") in an offscreen window.
//
// A QML warning (a failed binding, a TypeError, a console.warn) is a fault of the screens: one
// printed while a test function runs fails that function, and one printed between test functions
// (while a file loads, or after its last test) fails the run. A test that expects a warning says
// so with ignoreWarning().

#include "TestLibrary.h"

#include "settings/AppIcons.h"

#include <QDir>
#include <QMutex>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQuickTest>

#include <cstdio>
#include <memory>

namespace {

QtMessageHandler previousHandler = nullptr;
bool handlerInstalled = false;
QMutex strayMutex;
QStringList strayWarnings;

bool isQmlWarning(const QMessageLogContext& context, const QString& message)
{
    const QLatin1String category(context.category ? context.category : "");
    if (category == QLatin1String("qml") || category == QLatin1String("js"))
        return true;
    const QString file = QString::fromUtf8(context.file ? context.file : "");
    if (file.endsWith(QLatin1String(".qml")) || file.endsWith(QLatin1String(".js")))
        return true;
    return message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String(".js:"))
        || message.startsWith(QLatin1String("QQml")) || message.startsWith(QLatin1String("QML "));
}

void recordStray(const QString& message)
{
    QMutexLocker lock(&strayMutex);
    strayWarnings.append(message);
}

void failOnQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && isQmlWarning(context, message)) {
        if (QTest::currentTestFunction()) {
            // The test log fails the running function on this message unless the test said it
            // expects it (ignoreWarning wins over failOnWarning).
            QTest::failOnWarning(message.toUtf8().constData());
        } else {
            recordStray(message);
        }
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// The test log puts its own message handler in place when the first test function starts: ours
// goes in front of it then, once.
void installHandlerOnceLogging()
{
    if (handlerInstalled || !QTest::currentTestFunction())
        return;
    previousHandler = qInstallMessageHandler(failOnQmlWarning);
    handlerInstalled = true;
}

} // namespace

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        // Settings and preferences land in a folder of the test's own.
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("SHEAF_HOME", m_home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/config")).toUtf8());
        // A home of the test's own, with the documents and pictures folders the pickers open in.
        const QString home = m_home->path() + QStringLiteral("/home");
        QDir().mkpath(home + QStringLiteral("/Documents"));
        QDir().mkpath(home + QStringLiteral("/Pictures"));
        qputenv("HOME", home.toUtf8());
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // The engine tells its errors (failed bindings, TypeErrors) before it prints them: in a
        // test function our handler is put in place first, so the print fails the function;
        // while the file loads they are kept and fail the run.
        connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& warnings) {
            installHandlerOnceLogging();
            if (!handlerInstalled) {
                for (const QQmlError& warning : warnings)
                    recordStray(warning.toString());
            }
        });
        // console.warn does not pass the engine: the handler also goes in place on the first
        // turn of the event loop inside a test function.
        auto* poll = new QTimer(engine);
        poll->setInterval(1);
        connect(poll, &QTimer::timeout, poll, [poll] {
            installHandlerOnceLogging();
            if (handlerInstalled)
                poll->stop();
        });
        poll->start();

        engine->addImportPath(QStringLiteral("qrc:/"));
        // The application's own picture provider, as the application registers it.
        engine->addImageProvider(QStringLiteral("appicon"), new sheaf::AppIconImageProvider);
        auto* library = new sheaf::TestLibrary(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("library"), library);
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    int result = quick_test_main_with_setup(argc, argv, "sheaf_screens", QUICK_TEST_SOURCE_DIR, &setup);
    QMutexLocker lock(&strayMutex);
    for (const QString& warning : std::as_const(strayWarnings))
        std::fprintf(stderr, "FAIL!  : QML warning outside a test function: %s\n", qPrintable(warning));
    if (!strayWarnings.isEmpty() && result == 0)
        result = 1;
    return result;
}

#include "main.moc"
