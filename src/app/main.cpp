#include "app/LibraryListModel.h"
#include "store/PDFFileManager.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <chrono>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sheaf"));
    QApplication::setApplicationDisplayName(QStringLiteral("Sheaf"));

    sheaf::PDFFileManager fileManager(sheaf::PDFFileManager::defaultDocumentsDirectory(),
                                      [] { return std::chrono::system_clock::now(); });
    const QUrl root = fileManager.userRoot().value_or(QUrl());
    sheaf::LibraryListModel libraryModel(&fileManager, root);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.rootContext()->setContextProperty(QStringLiteral("libraryModel"), &libraryModel);
    engine.load(QUrl(QStringLiteral("qrc:/Sheaf/qml/Main.qml")));
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
