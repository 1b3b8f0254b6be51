/*
 * Runs one sheaf-cli invocation: Session::run picks the command by its first argument, handing
 * commands that need no library to their own modules before the library is opened. Library
 * commands construct a PDFFileManager, turn every path argument into a URL confined to the library
 * root through resolve(), call the store, and map a StoreError to a localized message on standard
 * error. Each command returns the success, failure or usage status.
 */
#include "cli/Cli.h"
#include "cli/CliOutput.h"

#include "cli/ImportCommands.h"
#include "cli/PdfCommands.h"
#include "cli/SealCommand.h"
#include "cli/SignatureCommands.h"

#include "platform/fs/FileSystem.h"
#include "platform/l10n/L10n.h"
#include "store/ItemKinds.h"
#include "store/PDFFileManager.h"
#include "store/UserStylePreferences.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <optional>

namespace sheaf::cli {

namespace {

// Printed by --help ahead of the other modules' usage texts.
const char* const kUsage = R"(Usage: sheaf-cli COMMAND [ARGUMENTS]

The Sheaf library from the command line. ITEM and FOLDER are paths relative to the library
root ("." is the root itself); nothing outside the library can be named. The library lives in
$SHEAF_HOME when it is set, otherwise in the application's data folder.

Commands:
  ls [FOLDER]                 List a folder (the root by default), one item a line:
                              NAME<TAB>SUBTITLE<TAB>KIND, KIND one of folder, pdf, zip, rar,
                              in the order the application shows them.
  mkdir NAME [--in FOLDER]    Create a folder named NAME in FOLDER (the root by default).
  rename ITEM NEWNAME         Rename a document or folder. A document keeps ".pdf": give the
                              new name without it.
  mv ITEM... FOLDER           Move items into FOLDER. Nothing is ever replaced.
  cp DOCUMENT FOLDER          Copy a PDF document into FOLDER.
  dup ITEM                    Duplicate a document or folder next to itself.
  rm ITEM...                  Move items into Recently deleted (kept for 30 days).
  rm --permanently ITEM...    Remove items for good.
  trash                       List Recently deleted, like ls.
  --help                      Show this text.

Errors print the application's message on standard error and exit with status 1; a usage
error exits with status 2.
)";

QString genericMessage()
{
    return L10n::localizedString(messages::generic);
}

// The message of a failed operation of the store.
QString failureMessage(const StoreError& error)
{
    return L10n::localizedString(sheaf::failureMessage(error));
}

class Session {
public:
    Session(std::ostream& out, std::ostream& err)
        : m_out(out)
        , m_err(err)
    { }

    int run(const QStringList& args)
    {
        // No arguments print the help too but return the usage status, while an explicit --help or
        // -h succeeds.
        if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
            m_out << kUsage << kPdfUsage << kImportUsage << kSignatureUsage << kSealUsage;
            return args.isEmpty() ? usage : ok;
        }
        if (isPdfCommand(args.first()))
            return runPdfCommand(args.first(), args.mid(1), m_out, m_err);
        if (isLibraryFreeCommand(args.first()))
            return runLibraryFreeCommand(args.first(), args.mid(1), m_out, m_err);
        if (args.first() == QLatin1String("seal"))
            return runSealCommand(args.mid(1), m_out, m_err);
        if (isSignatureCommand(args.first()))
            return runSignatureCommand(args.first(), args.mid(1), m_out, m_err);
        // Only the commands on the library open it: its folders are made and Recently deleted is
        // purged when the file manager starts.
        m_manager.emplace(PDFFileManager::defaultDocumentsDirectory(), [] { return std::chrono::system_clock::now(); });
        // A library whose root could not be set up ends every library command with the generic
        // message.
        if (!m_manager->userRoot())
            return fail(genericMessage());
        const QString command = args.first();
        const QStringList rest = args.mid(1);
        if (isImportCommand(command))
            return runImportCommand(command, rest, *m_manager, m_out, m_err);
        if (command == QLatin1String("ls"))
            return ls(rest);
        if (command == QLatin1String("mkdir"))
            return mkdir(rest);
        if (command == QLatin1String("rename"))
            return rename(rest);
        if (command == QLatin1String("mv"))
            return mv(rest);
        if (command == QLatin1String("cp"))
            return cp(rest);
        if (command == QLatin1String("dup"))
            return dup(rest);
        if (command == QLatin1String("rm"))
            return rm(rest);
        if (command == QLatin1String("trash"))
            return trash(rest);
        return usageError(QStringLiteral("unknown command: %1").arg(command));
    }

private:
    int usageError(const QString& what) { return cli::usageError(m_err, what); }
    int fail(const QString& message) { return cli::fail(m_err, message); }

    // The location of a path relative to the library root. The path may not leave the root: no
    // ".." that climbs above it, no absolute path, and no symbolic link on the way that points
    // elsewhere. The last component itself is not resolved, so a link can be named and removed.
    std::optional<QUrl> resolve(const QString& relative) const
    {
        const QString rootPath = m_manager->userRoot()->toLocalFile();
        if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QChar(0)))
            return std::nullopt;
        // cleanPath folds inner "..": "a/../../x" becomes "../x", which the next check rejects,
        // while "a/../b" becomes "b" and goes on.
        const QString cleaned = QDir::cleanPath(relative);
        if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
            return std::nullopt;
        if (cleaned == QLatin1String("."))
            return QUrl::fromLocalFile(QDir(rootPath).absolutePath() + QLatin1Char('/'));

        const fs::Path root = fs::normalized(rootPath.toStdString());
        const fs::Path full = fs::Path(rootPath.toStdString()) / cleaned.toStdString();
        const fs::Path parent = fs::normalized(full.parent_path());
        // The check is component by component: with root /lib, a parent /lib2 differs at its
        // second component and is refused although /lib is a prefix of its text; a parent at or
        // below /lib matches every root component.
        const auto [end, _] = std::mismatch(root.begin(), root.end(), parent.begin(), parent.end());
        if (end != root.end())
            return std::nullopt;
        const fs::Path location = parent / full.filename();
        const QString path = QString::fromStdString(location.string());
        // Folders get a trailing "/", which hasDirectoryPath in dup relies on to tell them from
        // documents.
        if (fs::isDirectory(location))
            return QUrl::fromLocalFile(path + QLatin1Char('/'));
        return QUrl::fromLocalFile(path);
    }

    std::optional<QUrl> existingItem(const QString& relative)
    {
        auto url = resolve(relative);
        // resolve does not check existence; this and existingFolder add it, turning a missing item
        // into nullopt.
        if (!url || !fs::exists(url->toLocalFile().toStdString()))
            return std::nullopt;
        return url;
    }

    std::optional<QUrl> existingFolder(const QString& relative)
    {
        auto url = existingItem(relative);
        if (!url || !fs::isDirectory(url->toLocalFile().toStdString()))
            return std::nullopt;
        return url;
    }

    int missing(const QString& relative)
    {
        m_err << "sheaf-cli: no such item in the library: " << relative.toStdString() << "\n";
        // Reports, with the text the user gave, a path that did not resolve or does not exist, and
        // yields the failure status.
        return failed;
    }

    static const char* kindName(int kind)
    {
        switch (ItemKind(kind)) {
        case ItemKind::folder:
            return "folder";
        case ItemKind::pdf:
            return "pdf";
        case ItemKind::zip:
            return "zip";
        case ItemKind::rar:
            return "rar";
        }
        // Reached only for a value outside the four kinds, since every case returns.
        return "?";
    }

    void printListing(const QUrl& folder)
    {
        std::vector<Item> items;
        for (const QUrl& url : PDFFileManager::contentsOfDirectory(folder)) {
            // URLs that classify does not take as library items are left out of the listing.
            if (auto item = classify(url, &*m_manager))
                items.push_back(std::move(*item));
        }
        // The saved preferences choose the sort, with names and URLs as the keys sortItems is
        // given, so the order matches the application's.
        const UserStylePreferences preferences = UserStylePreferences::load();
        sortItems(
            items, preferences.sort, [](const Item& i) { return metadata(i).name(); },
            [](const Item& i) { return metadata(i).url(); });
        for (const Item& item : items) {
            const auto& m = metadata(item);
            m_out << m.name().toStdString() << '\t' << m.subtitle().toStdString() << '\t' << kindName(m.kind()) << '\n';
        }
    }

    int ls(const QStringList& args)
    {
        if (args.size() > 1)
            return usageError(QStringLiteral("ls takes at most one folder"));
        // Without an argument the root "." is listed.
        const QString relative = args.value(0, QStringLiteral("."));
        auto folder = existingFolder(relative);
        if (!folder)
            return missing(relative);
        printListing(*folder);
        return ok;
    }

    int trash(const QStringList& args)
    {
        if (!args.isEmpty())
            return usageError(QStringLiteral("trash takes no arguments"));
        // Recently deleted may be missing even when the root opened; that ends in the generic
        // message.
        if (!m_manager->deletedRoot())
            return fail(genericMessage());
        printListing(*m_manager->deletedRoot());
        return ok;
    }

    int mkdir(const QStringList& args)
    {
        QString name;
        QString in = QStringLiteral(".");
        for (int i = 0; i < args.size(); ++i) {
            // --in takes the argument after it; a final --in with nothing after it is taken as the
            // name, and any second name is a usage error.
            if (args[i] == QLatin1String("--in") && i + 1 < args.size())
                in = args[++i];
            else if (name.isNull())
                name = args[i];
            else
                return usageError(QStringLiteral("mkdir takes one name"));
        }
        if (name.isNull())
            return usageError(QStringLiteral("mkdir needs a name"));
        auto parent = existingFolder(in);
        if (!parent)
            return missing(in);
        try {
            // The store reports failure by throwing StoreError, translated here into the store's
            // own message.
            m_manager->createFolder(name, DirectoryURL(*parent, &*m_manager), true);
        } catch (const StoreError& error) {
            return fail(failureMessage(error));
        }
        return ok;
    }

    int rename(const QStringList& args)
    {
        if (args.size() != 2)
            return usageError(QStringLiteral("rename takes an item and a new name"));
        auto item = existingItem(args[0]);
        if (!item)
            return missing(args[0]);
        try {
            m_manager->renameItem(*item, args[1]);
        } catch (const StoreError& error) {
            return fail(failureMessage(error));
        }
        return ok;
    }

    int mv(const QStringList& args)
    {
        if (args.size() < 2)
            return usageError(QStringLiteral("mv takes one or more items and a folder"));
        // The last argument is the target; it is checked first, so a missing target moves nothing.
        auto folder = existingFolder(args.last());
        if (!folder)
            return missing(args.last());
        int status = ok;
        // Each item is tried even after a failure, so one missing or refused item does not stop
        // the rest; the status is that of the last failure, or ok.
        for (const QString& relative : args.mid(0, args.size() - 1)) {
            auto item = existingItem(relative);
            if (!item) {
                status = missing(relative);
                continue;
            }
            try {
                m_manager->moveItem(*item, *folder);
            } catch (const StoreError& error) {
                status = fail(failureMessage(error));
            }
        }
        return status;
    }

    int cp(const QStringList& args)
    {
        if (args.size() != 2)
            return usageError(QStringLiteral("cp takes a document and a folder"));
        auto document = existingItem(args[0]);
        if (!document)
            return missing(args[0]);
        auto folder = existingFolder(args[1]);
        if (!folder)
            return missing(args[1]);
        // Only a local file with the pdf extension is copied; any other item fails with the
        // generic message before the store is called.
        if (document->isLocalFile() && pathExtension(*document) != QLatin1String("pdf"))
            return fail(genericMessage());
        try {
            m_manager->copyDocument(*document, DirectoryURL(*folder, &*m_manager));
        } catch (const StoreError& error) {
            return fail(failureMessage(error));
        }
        return ok;
    }

    int dup(const QStringList& args)
    {
        if (args.size() != 1)
            return usageError(QStringLiteral("dup takes one item"));
        auto item = existingItem(args[0]);
        if (!item)
            return missing(args[0]);
        // The duplicate goes into the item's own folder: a folder URL, with its trailing "/", is
        // copied as a folder and a .pdf as a document; anything else fails.
        const QUrl parent = deletingLastPathComponent(*item);
        try {
            if (hasDirectoryPath(*item))
                m_manager->copyFolder(*item, parent);
            else if (pathExtension(*item) == QLatin1String("pdf"))
                m_manager->copyDocument(*item, DirectoryURL(parent, &*m_manager));
            else
                return fail(genericMessage());
        } catch (const StoreError&) {
            // Any StoreError here is reported with the generic message rather than the store's.
            return fail(genericMessage());
        }
        return ok;
    }

    int rm(const QStringList& args)
    {
        bool permanently = false;
        QStringList items;
        // --permanently may appear anywhere among the arguments and applies to every item.
        for (const QString& a : args) {
            if (a == QLatin1String("--permanently"))
                permanently = true;
            else
                items << a;
        }
        if (items.isEmpty())
            return usageError(QStringLiteral("rm needs an item"));
        // As in mv, every item is tried and the last failure decides the status.
        int status = ok;
        for (const QString& relative : items) {
            auto item = existingItem(relative);
            // The library root itself, named as "." or anything that cleans to it, is refused as
            // if missing.
            if (!item || QDir::cleanPath(relative) == QLatin1String(".")) {
                status = missing(relative);
                continue;
            }
            try {
                if (permanently)
                    m_manager->deleteItemPermanently(*item);
                else
                    m_manager->deleteItem(*item);
            } catch (const StoreError&) {
                status = fail(genericMessage());
            }
        }
        return status;
    }

    std::ostream& m_out;
    std::ostream& m_err;
    // Constructed only for commands on the library, so the others never open it.
    std::optional<PDFFileManager> m_manager;
};

} // namespace

int run(const QStringList& args, std::ostream& out, std::ostream& err)
{
    // A fresh Session per call, writing to the given streams rather than to the process's own.
    Session session(out, err);
    return session.run(args);
}

} // namespace sheaf::cli
