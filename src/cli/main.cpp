// sheaf-cli: the library from the command line, over the same file manager and library root as
// the application.

#include "cli/Cli.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Sheaf"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int status = sheaf::cli::run(args, std::cout, std::cerr);
    // Every file the command wrote is complete and closed, and no work is left on another thread:
    // the output is flushed and the process ends without tearing down its libraries one by one.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}
