/*
 * Implements import, extract and thumbnail for sheaf-cli. thumbnail turns its arguments into
 * file-system bytes and runs the Qt-free thumbnail code. import and extract run through
 * ImportCommands, which holds the library's file manager and the two output streams. It resolves
 * every library path through libraryItem, so that nothing outside the root is touched, and reports
 * trouble on err with the shared exit codes. runImportCommand first installs a lazy loader for the
 * decoder of pictures other than JPEG.
 */
#include "cli/ImportCommands.h"
#include "cli/CliOutput.h"
#include "cli/GuiModule.h"
#include "cli/ThumbnailCommand.h"

#include "platform/fs/FileSystem.h"
#include "platform/l10n/L10n.h"
#include "store/ExtractionProgress.h"
#include "store/ItemKinds.h"
#include "store/PDFFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>

#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace sheaf::cli {

const char* const kImportUsage = R"(
Import, extraction and pictures:
  import FILE... [--into FOLDER]
                              Import files from anywhere on disk into FOLDER (the root by
                              default), as the application's Import does: PDF documents after
                              their checks, ZIP and RAR archives unchanged, pictures as
                              one-page documents. Prints the name each file got.
  extract ARCHIVE             Extract a ZIP archive of the library into a new folder beside it
                              (PDF documents and pictures only), or a RAR archive into its own
                              folder. Shows a progress bar on a terminal.
  thumbnail DOCUMENT OUT.png  Write the picture a document's cell shows: the first page fitted
                              inside 160 x 120 pixels. DOCUMENT may be anywhere on disk; an
                              existing OUT.png is never replaced.
)";

namespace {

QString genericMessage()
{
    // Used where the store gives no description of its own: a null result from importFile, an item
    // that is not an archive, or an extraction that throws.
    return L10n::localizedString(messages::generic);
}

// The decoder of pictures other than JPEG, from the Qt drawing library's module; asked for by the
// store on the first such picture. Without the module those pictures cannot be read: said once.
PictureDecoder moduleDecoder()
{
    std::string error;
    if (const GuiModule* module = guiModule(&error))
        return module->decodePicture;
    // Written to std::cerr, because the loader has no stream of the command; returning null leaves
    // such pictures unreadable.
    std::cerr << "sheaf-cli: pictures other than JPEG cannot be read: " << error << std::endl;
    return nullptr;
}

// The cell's picture of a document anywhere on disk: needs no library. The executable runs it
// itself without Qt; here it runs in process, with the same code.
int thumbnail(const QStringList& args, std::ostream& err)
{
    std::vector<std::string> names;
    // QFile::encodeName gives the local 8-bit file-name encoding, so each name reaches the file
    // system as the bytes it names there.
    for (const QString& arg : args)
        names.push_back(QFile::encodeName(arg).toStdString());
    return runThumbnailCommand(names, err);
}

class ImportCommands {
public:
    ImportCommands(PDFFileManager& manager, std::ostream& out, std::ostream& err)
        : m_manager(manager)
        , m_out(out)
        , m_err(err)
    { }

    int run(const QString& command, const QStringList& args)
    {
        // Only import and extract are expected here (isImportCommand); anything other than import
        // is taken as extract.
        if (command == QLatin1String("import"))
            return import(args);
        return extract(args);
    }

private:
    int usageError(const QString& what) { return cli::usageError(m_err, what); }
    int fail(const QString& message) { return cli::fail(m_err, message); }

    // Reports a path that libraryItem rejects or that does not exist; both look the same to the
    // user and exit with failed, not usage.
    int missing(const QString& relative)
    {
        m_err << "sheaf-cli: no such item in the library: " << relative.toStdString() << "\n";
        return failed;
    }

    QString rootPath() const { return m_manager.userRoot()->toLocalFile(); }

    // A location inside the library from a path relative to its root: no absolute path, no ".."
    // above the root, no symbolic link on the way that leads elsewhere. The item must exist.
    std::optional<QUrl> libraryItem(const QString& relative) const
    {
        // Empty, absolute or NUL-containing names are refused before any path is built from them.
        if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QChar(0)))
            return std::nullopt;
        // cleanPath folds "a/../.." to "..", so a climb hidden behind a name is caught by the next
        // test; "a/../b" becomes "b".
        const QString cleaned = QDir::cleanPath(relative);
        if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
            return std::nullopt;
        // "." is the root itself, returned as a folder URL with a trailing slash.
        if (cleaned == QLatin1String("."))
            return QUrl::fromLocalFile(QDir(rootPath()).absolutePath() + QLatin1Char('/'));
        const fs::Path root = fs::normalized(QFile::encodeName(rootPath()).toStdString());
        const fs::Path full
            = fs::Path(QFile::encodeName(rootPath()).toStdString()) / QFile::encodeName(cleaned).toStdString();
        const fs::Path parent = fs::normalized(full.parent_path());
        // The normalized parent must begin with every element of the normalized root. With root
        // /lib, a parent of /lib/Docs reaches root.end() and passes, while /other stops at its
        // first element and is refused. A parent shorter than the root stops early and is refused
        // too.
        const auto [end, _] = std::mismatch(root.begin(), root.end(), parent.begin(), parent.end());
        if (end != root.end())
            return std::nullopt;
        // The last name is joined unchanged to the checked parent.
        const fs::Path location = parent / full.filename();
        if (!fs::exists(location))
            return std::nullopt;
        // The folder flag goes into the URL, and import tests it with hasDirectoryPath.
        return fileURL(location, fs::isDirectory(location));
    }

    QString relativeName(const QUrl& location) const
    {
        const QString relative = QDir(rootPath()).relativeFilePath(localPathString(location));
        // The root itself gives an empty relative path, which is printed as ".".
        return relative.isEmpty() ? QStringLiteral(".") : relative;
    }

    static QString localPathString(const QUrl& location)
    {
        return QFile::decodeName(QByteArray::fromStdString(localPath(location).native()));
    }

    int import(const QStringList& args)
    {
        QStringList files;
        QString into = QStringLiteral(".");
        // --into may stand anywhere and may repeat, and the last one wins; every other argument,
        // even one starting with "-", is a file.
        for (int i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--into")) {
                if (i + 1 >= args.size())
                    return usageError(QStringLiteral("--into needs a folder"));
                into = args[++i];
            } else {
                files << args[i];
            }
        }
        if (files.isEmpty())
            return usageError(QStringLiteral("import needs a file"));
        const auto folder = libraryItem(into);
        // The target must exist and be a folder; a file given to --into is reported as missing.
        if (!folder || !hasDirectoryPath(*folder))
            return missing(into);

        // Each file is tried on its own: a failure prints "FILE: message" and sets the exit code
        // to failed, but the remaining files are still imported.
        int status = ok;
        for (const QString& file : files) {
            // Relative file names resolve against the working folder, not the library.
            const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
            QString message;
            try {
                if (const auto location = m_manager.importFile(url, DirectoryURL(*folder, &m_manager)))
                    m_out << lastPathComponent(*location).toStdString() << "\n";
                else
                    message = genericMessage();
            } catch (const PDFFileManager::Error& error) {
                message = error.description();
            } catch (const StoreError& error) {
                message = QString::fromLocal8Bit(error.what());
            }
            if (!message.isEmpty()) {
                m_err << file.toStdString() << ": " << message.toStdString() << "\n";
                status = failed;
            }
        }
        return status;
    }

    int extract(const QStringList& args)
    {
        if (args.size() != 1)
            return usageError(QStringLiteral("extract takes one archive"));
        const auto archive = libraryItem(args[0]);
        if (!archive)
            return missing(args[0]);
        const auto item = classify(*archive, &m_manager);
        // -1 stands for an item that could not be classified, so only ZIP and RAR archives get
        // past the next test.
        const int kind = item ? metadata(*item).kind() : -1;
        if (kind != int(ItemKind::zip) && kind != int(ItemKind::rar))
            return fail(genericMessage());

        ExtractionProgress progress;
        // The bar is drawn only when err is the process's std::cerr and that is a terminal, so
        // redirected or captured output gets no carriage returns.
        const bool showBar = &m_err == &std::cerr && ::isatty(STDERR_FILENO);
        QObject::connect(&progress, &ExtractionProgress::fractionChanged, [&] {
            if (showBar && progress.hasFraction())
                drawBar(progress.fraction());
        });

        QUrl destination;
        QFuture<void> future;
        if (kind == int(ItemKind::zip)) {
            const QString path = localPathString(*archive);
            // The archive's path without its last four characters names the new folder:
            // "Books/set.zip" gives "Books/set/".
            destination = QUrl::fromLocalFile(path.left(path.size() - 4) + QLatin1Char('/'));
            future = m_manager.decompressZIP(*archive, destination, &progress);
        } else {
            // A RAR archive extracts into the folder that holds it.
            destination = deletingLastPathComponent(*archive);
            future = m_manager.decompressRAR(*archive, destination, &progress);
        }
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        // The nested loop lets queued progress signals reach drawBar while extraction runs; it is
        // skipped for a future that has finished already.
        if (!future.isFinished())
            loop.exec();
        // Deliveries of the last fractions are still queued: let them through before the bar closes.
        QCoreApplication::processEvents();
        if (showBar)
            m_err << "\n";
        try {
            // waitForFinished rethrows an exception thrown by the extraction; it is reported with
            // the generic message after the bar's line is closed.
            future.waitForFinished();
        } catch (const std::exception&) {
            return fail(genericMessage());
        }
        // Prints the destination relative to the root, or "." for a RAR archive at the top of the
        // library.
        m_out << relativeName(destination).toStdString() << "\n";
        return ok;
    }

    void drawBar(double fraction)
    {
        constexpr int width = 40;
        // fraction must lie in 0..1 for the counts to fit the width: 0.5 gives 20 "#", 20 spaces
        // and "50%". "\r" returns to the line's start, so each call overwrites the last bar.
        const int filled = int(std::lround(fraction * width));
        m_err << "\r[" << std::string(std::size_t(filled), '#') << std::string(std::size_t(width - filled), ' ') << "] "
              << int(std::lround(fraction * 100)) << "%" << std::flush;
    }

    PDFFileManager& m_manager;
    std::ostream& m_out;
    std::ostream& m_err;
};

} // namespace

bool isImportCommand(const QString& command)
{
    return command == QLatin1String("import") || command == QLatin1String("extract");
}

bool isLibraryFreeCommand(const QString& command)
{
    return command == QLatin1String("thumbnail");
}

int runLibraryFreeCommand(const QString&, const QStringList& args, std::ostream&, std::ostream& err)
{
    // The command name is ignored, because thumbnail is the only library-free command.
    return thumbnail(args, err);
}

int runImportCommand(
    const QString& command, const QStringList& args, PDFFileManager& manager, std::ostream& out, std::ostream& err)
{
    // Installed before each command, so the module is looked up only when the store meets a
    // picture other than JPEG; a run that never meets one never loads it.
    imageimport::setPictureDecoderLoader(&moduleDecoder);
    return ImportCommands(manager, out, err).run(command, args);
}

} // namespace sheaf::cli
