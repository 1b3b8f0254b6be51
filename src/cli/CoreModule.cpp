// The entry of sheaf-cli-core.so, the only symbol it exports: the command line on Qt's core library.

#include "cli/CoreModule.h"

#include "cli/Cli.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>

extern "C" __attribute__((visibility("default"))) int sheaf_cli_core_main_v1(int argc, char** argv)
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
