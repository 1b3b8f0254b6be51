// The screens' tests: every tests/qml/tst_*.qml runs against the real view-models over a
// temporary library (the context property "library") in an offscreen window.

#include "TestLibrary.h"

#include "settings/AppIcons.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        // Settings and preferences land in a folder of the test's own.
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("SHEAF_HOME", m_home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/config")).toUtf8());
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        // The application's own picture provider, as the application registers it.
        engine->addImageProvider(QStringLiteral("appicon"), new sheaf::AppIconImageProvider);
        auto* library = new sheaf::TestLibrary(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("library"), library);
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

QUICK_TEST_MAIN_WITH_SETUP(sheaf_screens, Setup)

#include "main.moc"
