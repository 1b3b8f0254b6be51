// sheaf-cli: the library from the command line, over the same file manager and library root as
// the application.

#include "cli/Cli.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Sheaf"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return sheaf::cli::run(args, std::cout, std::cerr);
}
