/*
 * Tests the fs wrapper: listing, kind and size checks that never follow symbolic links, moves and
 * copies that refuse existing targets, atomic writes through temporary files, item-name limits,
 * modification dates, directory creation and path normalisation. initTestCase points SHEAF_HOME at
 * a temporary home, and init gives each test a fresh folder inside it, so tests share no files.
 * Most checks pass an error_code and compare it with std::errc values. Many end by listing the
 * folder to show that no temporary or partial item stays behind. A FileSizeLimit scope makes large
 * writes fail, which later checks expect as file_too_large.
 */
#include "FileSizeLimit.h"
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <fstream>
#include <QTemporaryDir>
#include <QtTest>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace sheaf;
namespace stdfs = std::filesystem;
using fs::Path;

// Lets std::string serve as a column type in the _data slots.
Q_DECLARE_METATYPE(std::string)

namespace {

std::string readText(const Path& path)
{
    // Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const Path& path, const std::string& text)
{
    // Replaces the whole file without reporting failure; the tests check results by reading back.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> names(const std::vector<Path>& paths)
{
    std::vector<std::string> result;
    for (const auto& path : paths)
        result.push_back(path.filename().string());
    // Keeps file names only, sorted, so comparisons do not depend on listing order.
    std::sort(result.begin(), result.end());
    return result;
}

mode_t modeOf(const Path& path)
{
    // lstat reports on the link itself, not its target. Its result is not checked, and the zeroed
    // struct then gives mode 0. The mask keeps the permission, set-id and sticky bits.
    struct stat st { };
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

class TestFs : public QObject {
    Q_OBJECT

private:
    // The temporary home exported as SHEAF_HOME; it outlives every per-test folder.
    QTemporaryDir m_home;
    // init replaces this before each test, and resetting the pointer destroys the previous
    // QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    Path root() const { return Path(m_dir->path().toStdString()); }

    // root/file.txt ("file"), root/folder/inner.txt ("inner"), root/empty/
    void makeSamples()
    {
        writeText(root() / "file.txt", "file");
        stdfs::create_directory(root() / "folder");
        writeText(root() / "folder" / "inner.txt", "inner");
        stdfs::create_directory(root() / "empty");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Exported once for the whole run, before any per-test folder is made inside the home.
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    void init()
    {
        // QTemporaryDir fills in XXXXXX, giving each test its own folder under the home.
        m_dir = std::make_unique<QTemporaryDir>(m_home.path() + "/XXXXXX");
        QVERIFY(m_dir->isValid());
    }

    void listDirectory()
    {
        makeSamples();
        // A hidden file and a link to nothing must both be listed: listing skips no dot files and
        // does not check link targets.
        writeText(root() / ".hidden", "");
        stdfs::create_symlink("nowhere", root() / "dangling");
        std::error_code ec;
        const auto entries = fs::listDirectory(root(), ec);
        QVERIFY(!ec);
        QCOMPARE(names(entries), (std::vector<std::string> { ".hidden", "dangling", "empty", "file.txt", "folder" }));
        for (const auto& entry : entries)
            QCOMPARE(entry.parent_path(), root());

        // A missing folder gives no_such_file_or_directory, and the overload without an error code
        // gives an empty list. A file gives not_a_directory, and the dangling link gives some
        // error.
        fs::listDirectory(root() / "missing", ec);
        QCOMPARE(ec, std::errc::no_such_file_or_directory);
        QVERIFY(fs::listDirectory(root() / "missing").empty());
        QVERIFY(fs::listDirectory(root() / "file.txt", ec).empty());
        QCOMPARE(ec, std::errc::not_a_directory);
        QVERIFY(fs::listDirectory(root() / "dangling", ec).empty());
        QVERIFY(ec);
    }

    void kindsNeverFollowLinks()
    {
        makeSamples();
        // A link to a folder is not a folder, and a dangling link still exists. fileSize answers
        // only for regular files: 4 bytes for the sample file, nothing for a folder or a link to
        // one.
        stdfs::create_directory_symlink(root() / "folder", root() / "folderLink");
        stdfs::create_symlink(root() / "gone", root() / "dangling");
        QVERIFY(fs::isDirectory(root() / "folder"));
        QVERIFY(!fs::isDirectory(root() / "folderLink"));
        QVERIFY(!fs::isDirectory(root() / "file.txt"));
        QVERIFY(fs::isSymlink(root() / "folderLink"));
        QVERIFY(fs::exists(root() / "dangling"));
        QVERIFY(!fs::exists(root() / "gone"));
        QCOMPARE(fs::fileSize(root() / "file.txt"), std::optional<std::uintmax_t>(4));
        QVERIFY(!fs::fileSize(root() / "folder"));
        QVERIFY(!fs::fileSize(root() / "folderLink"));
    }

    void moveRefusesExistingTarget_data()
    {
        QTest::addColumn<std::string>("from");
        QTest::addColumn<std::string>("to");
        QTest::newRow("file onto file") << std::string("file.txt") << std::string("folder/inner.txt");
        QTest::newRow("file onto folder") << std::string("file.txt") << std::string("empty");
        QTest::newRow("folder onto file") << std::string("folder") << std::string("file.txt");
        QTest::newRow("folder onto empty folder") << std::string("folder") << std::string("empty");
        // Even moving a folder onto itself reports file_exists, and a dangling link counts as an
        // existing target.
        QTest::newRow("folder onto itself") << std::string("folder") << std::string("folder");
        QTest::newRow("file onto dangling link") << std::string("file.txt") << std::string("dangling");
    }

    void moveRefusesExistingTarget()
    {
        QFETCH(std::string, from);
        QFETCH(std::string, to);
        makeSamples();
        stdfs::create_symlink("nowhere", root() / "dangling");
        std::error_code ec;
        // After each refusal, every sample and the link are checked as unchanged.
        QVERIFY(!fs::moveNoReplace(root() / from, root() / to, ec));
        QCOMPARE(ec, std::errc::file_exists);
        QCOMPARE(readText(root() / "file.txt"), std::string("file"));
        QCOMPARE(readText(root() / "folder" / "inner.txt"), std::string("inner"));
        QVERIFY(fs::isDirectory(root() / "empty"));
        QVERIFY(fs::isSymlink(root() / "dangling"));
    }

    void moveFilesFoldersAndLinks()
    {
        makeSamples();
        // A relative link to file.txt. Once file.txt moves away the link dangles, and moving it
        // must still move the link itself with its target text unchanged.
        stdfs::create_symlink("file.txt", root() / "link");
        std::error_code ec;
        QVERIFY(fs::moveNoReplace(root() / "file.txt", root() / "empty" / "moved.txt", ec));
        QCOMPARE(readText(root() / "empty" / "moved.txt"), std::string("file"));
        QVERIFY(!fs::exists(root() / "file.txt"));

        QVERIFY(fs::moveNoReplace(root() / "folder", root() / "empty" / "folder", ec));
        QCOMPARE(readText(root() / "empty" / "folder" / "inner.txt"), std::string("inner"));

        QVERIFY(fs::moveNoReplace(root() / "link", root() / "renamedLink", ec));
        QVERIFY(fs::isSymlink(root() / "renamedLink"));
        QCOMPARE(stdfs::read_symlink(root() / "renamedLink"), Path("file.txt"));

        QVERIFY(!fs::moveNoReplace(root() / "missing", root() / "other", ec));
        QCOMPARE(ec, std::errc::no_such_file_or_directory);
        // Moving a folder into its own subtree gives invalid_argument and leaves both in place.
        QVERIFY(!fs::moveNoReplace(root() / "empty", root() / "empty" / "folder" / "inside", ec));
        QCOMPARE(ec, std::errc::invalid_argument);
        QVERIFY(fs::isDirectory(root() / "empty" / "folder"));
    }

    void copyFile()
    {
        makeSamples();
        chmod((root() / "file.txt").c_str(), 0640);
        std::error_code ec;
        // Set forty days back, so a copy that took the current time would show.
        const auto old = fs::Clock::now() - std::chrono::hours(24 * 40);
        QVERIFY(fs::setModificationDate(root() / "file.txt", old, ec));
        QVERIFY(fs::copyNoReplace(root() / "file.txt", root() / "copy.txt", ec));
        QCOMPARE(readText(root() / "copy.txt"), std::string("file"));
        // The copy keeps the 0640 permissions and the source's modification date.
        QCOMPARE(modeOf(root() / "copy.txt"), mode_t(0640));
        QCOMPARE(fs::modificationDate(root() / "copy.txt"), fs::modificationDate(root() / "file.txt"));

        QVERIFY(!fs::copyNoReplace(root() / "file.txt", root() / "folder" / "inner.txt", ec));
        QCOMPARE(ec, std::errc::file_exists);
        QCOMPARE(readText(root() / "folder" / "inner.txt"), std::string("inner"));
        // Copying onto an existing folder also reports file_exists, and nothing is written into
        // that folder.
        QVERIFY(!fs::copyNoReplace(root() / "folder", root() / "empty", ec));
        QCOMPARE(ec, std::errc::file_exists);
        QVERIFY(fs::listDirectory(root() / "empty").empty());
        QVERIFY(!fs::copyNoReplace(root() / "missing", root() / "x", ec));
        QCOMPARE(ec, std::errc::no_such_file_or_directory);
    }

    void copyTreeCopiesLinksNotTargets()
    {
        // An outside folder with a secret, and a tree that points at it in two ways.
        const Path outside = root() / "outside";
        stdfs::create_directory(outside);
        writeText(outside / "secret.txt", "secret");
        const Path tree = root() / "tree";
        stdfs::create_directories(tree / "sub" / "deeper");
        writeText(tree / "a.txt", "a");
        writeText(tree / "sub" / "deeper" / "b.txt", "b");
        chmod((tree / "sub").c_str(), 0750);
        stdfs::create_symlink(outside / "secret.txt", tree / "absolute");
        stdfs::create_symlink("../outside", tree / "relative");
        stdfs::create_directory_symlink(outside, tree / "sub" / "dirLink");
        // A named pipe in the tree; the listing of the copy below has no entry for it.
        QCOMPARE(mkfifo((tree / "pipe").c_str(), 0600), 0);

        std::error_code ec;
        const Path copy = root() / "copy";
        // Links are copied as links with the same target text, absolute or relative, including the
        // folder link. Folder permissions 0750 are kept, and the outside folder gains nothing.
        QVERIFY2(fs::copyNoReplace(tree, copy, ec), ec.message().c_str());
        QCOMPARE(names(fs::listDirectory(copy)), (std::vector<std::string> { "a.txt", "absolute", "relative", "sub" }));
        QCOMPARE(readText(copy / "sub" / "deeper" / "b.txt"), std::string("b"));
        QCOMPARE(modeOf(copy / "sub"), mode_t(0750));
        QVERIFY(fs::isSymlink(copy / "absolute"));
        QCOMPARE(stdfs::read_symlink(copy / "absolute"), outside / "secret.txt");
        QVERIFY(fs::isSymlink(copy / "relative"));
        QCOMPARE(stdfs::read_symlink(copy / "relative"), Path("../outside"));
        QVERIFY(fs::isSymlink(copy / "sub" / "dirLink"));
        QCOMPARE(names(fs::listDirectory(outside)), (std::vector<std::string> { "secret.txt" }));

        // A folder cannot be copied into itself.
        QVERIFY(!fs::copyNoReplace(tree, tree / "sub" / "again", ec));
        // Copying a folder into its own subtree gives invalid_argument and creates nothing.
        QCOMPARE(ec, std::errc::invalid_argument);
        QVERIFY(!fs::exists(tree / "sub" / "again"));

        // Removing the copy removes links, never what they point at.
        QVERIFY(fs::removeAll(copy, ec));
        // removeAll deleted the links but left the outside secret's bytes. A second call on the
        // removed copy reports no_such_file_or_directory.
        QVERIFY(!fs::exists(copy));
        QCOMPARE(readText(outside / "secret.txt"), std::string("secret"));
        QVERIFY(!fs::removeAll(copy, ec));
        QCOMPARE(ec, std::errc::no_such_file_or_directory);
    }

    void failedCopyRemovesWhatItWrote()
    {
        const Path tree = root() / "tree";
        stdfs::create_directories(tree / "a");
        writeText(tree / "a" / "small.txt", "small");
        // 256 KiB, four times the 64 KiB limit below, so copying the tree fails part-way and must
        // remove whatever it had already written.
        writeText(tree / "a" / "large.bin", std::string(256 * 1024, 'x'));
        writeText(tree / "z.txt", "z");
        std::error_code ec;
        {
            // Both copies fail under the limit, and ec holds the error from the second call.
            FileSizeLimit limit(64 * 1024);
            QVERIFY(!fs::copyNoReplace(tree, root() / "copy", ec));
            QVERIFY(!fs::copyNoReplace(tree / "a" / "large.bin", root() / "large.bin", ec));
        }
        QCOMPARE(ec, std::errc::file_too_large);
        // Neither copy left anything behind, and the source keeps all 262144 bytes.
        QVERIFY(!fs::exists(root() / "copy"));
        QVERIFY(!fs::exists(root() / "large.bin"));
        QCOMPARE(stdfs::file_size(tree / "a" / "large.bin"), std::uintmax_t(256 * 1024));
    }

    void replaceAtomically()
    {
        const Path target = root() / "doc.pdf";
        writeText(target, "original");
        // Mode 0604 is unusual, so the successful replace below can show that the permissions were
        // carried over.
        chmod(target.c_str(), 0604);
        std::error_code ec;

        // The writer fails: the target keeps its bytes and no temporary file stays behind.
        Path seen;
        // The writer writes part of the file, sets an error and returns false; replaceAtomically
        // must report that same error.
        QVERIFY(!fs::replaceAtomically(
            target,
            [&](const Path& temp, std::error_code& writeError) {
                seen = temp;
                writeText(temp, "half");
                writeError = std::make_error_code(std::errc::no_space_on_device);
                return false;
            },
            ec));
        QCOMPARE(ec, std::errc::no_space_on_device);
        QCOMPARE(seen.parent_path(), root());
        // The temporary file sits in the target's own folder, and its name starts with a dot, the
        // target's name and another dot.
        QVERIFY(seen.filename().string().rfind(".doc.pdf.", 0) == 0);
        QCOMPARE(readText(target), std::string("original"));
        QCOMPARE(names(fs::listDirectory(root())), (std::vector<std::string> { "doc.pdf" }));

        // A writer that throws cleans up the same way, and the exception reaches the caller.
        bool thrown = false;
        try {
            // The writer's exception reaches this catch. Afterwards the target and the listing are
            // checked as in the failing case.
            fs::replaceAtomically(
                target,
                [](const Path& temp, std::error_code&) -> bool {
                    writeText(temp, "half");
                    throw std::runtime_error("writer");
                },
                ec);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(readText(target), std::string("original"));
        QCOMPARE(names(fs::listDirectory(root())), (std::vector<std::string> { "doc.pdf" }));

        // A write that runs out of room part-way.
        {
            // 4096 bytes under a 1024-byte limit fail with file_too_large, and the target keeps
            // its bytes.
            FileSizeLimit limit(1024);
            QVERIFY(!fs::writeFileAtomically(target, std::string(4096, 'y'), ec));
        }
        QCOMPARE(ec, std::errc::file_too_large);
        QCOMPARE(readText(target), std::string("original"));
        QCOMPARE(names(fs::listDirectory(root())), (std::vector<std::string> { "doc.pdf" }));

        // Success replaces the bytes and keeps the permissions.
        QVERIFY(fs::writeFileAtomically(target, "replaced", ec));
        QCOMPARE(readText(target), std::string("replaced"));
        // Replacing keeps the 0604 set above.
        QCOMPARE(modeOf(target), mode_t(0604));
        QCOMPARE(names(fs::listDirectory(root())), (std::vector<std::string> { "doc.pdf" }));

        // A new target is created; a folder cannot be replaced.
        QVERIFY(fs::writeFileAtomically(root() / "new.txt", "new", ec));
        QCOMPARE(readText(root() / "new.txt"), std::string("new"));
        stdfs::create_directory(root() / "folder");
        // A folder target is refused and stays a folder.
        QVERIFY(!fs::writeFileAtomically(root() / "folder", "x", ec));
        QVERIFY(fs::isDirectory(root() / "folder"));
        QCOMPARE(names(fs::listDirectory(root())), (std::vector<std::string> { "doc.pdf", "folder", "new.txt" }));
    }

    void writeNewFileNeverReplaces()
    {
        const Path target = root() / "signature";
        // Returns a writer that captures its text by value, so each call writes its own content.
        auto writer = [](const std::string& text) {
            return [text](const Path& temp, std::error_code&) {
                writeText(temp, text);
                return true;
            };
        };
        std::error_code ec;
        QVERIFY(fs::writeNewFileAtomically(target, writer("first"), ec));
        QCOMPARE(readText(target), std::string("first"));
        // A second write to an existing name fails with file_exists and keeps the first bytes.
        QVERIFY(!fs::writeNewFileAtomically(target, writer("second"), ec));
        QCOMPARE(ec, std::errc::file_exists);
        QCOMPARE(readText(target), std::string("first"));
        stdfs::create_symlink("nowhere", root() / "dangling");
        // A dangling link also counts as existing, and the write does not follow it: no file named
        // nowhere appears.
        QVERIFY(!fs::writeNewFileAtomically(root() / "dangling", writer("third"), ec));
        QCOMPARE(ec, std::errc::file_exists);
        QVERIFY(!fs::exists(root() / "nowhere"));
        QCOMPARE(names(fs::listDirectory(root())), (std::vector<std::string> { "dangling", "signature" }));
    }

    // With syncs deferred, a write that succeeds reports no error, and one that fails still fails
    // with the writer's error and leaves nothing behind.
    void deferredSyncReportsWritesAsTheyWent()
    {
        // Syncs stay deferred while this object lives, which covers every write in the test.
        fs::DeferredSync deferred;
        std::error_code ec;
        QVERIFY(fs::writeFileAtomically(root() / "replaced.txt", "one", ec));
        QVERIFY2(!ec, ec.message().c_str());
        QVERIFY(fs::writeNewFileAtomically(
            root() / "new.txt",
            [](const Path& temp, std::error_code&) {
                writeText(temp, "two");
                return true;
            },
            ec));
        QVERIFY2(!ec, ec.message().c_str());
        QCOMPARE(readText(root() / "replaced.txt"), std::string("one"));
        QCOMPARE(readText(root() / "new.txt"), std::string("two"));

        QVERIFY(!fs::writeNewFileAtomically(
            root() / "failed.txt",
            [](const Path& temp, std::error_code& writeError) {
                writeText(temp, "half");
                writeError = std::make_error_code(std::errc::no_space_on_device);
                return false;
            },
            ec));
        // The failed write reports the writer's error, and the listing shows that failed.txt was
        // not created.
        QCOMPARE(ec, std::errc::no_space_on_device);
        QCOMPARE(names(fs::listDirectory(root())), (std::vector<std::string> { "new.txt", "replaced.txt" }));
    }

    void itemNames_data()
    {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<bool>("fits");
        const std::string euro = "\xe2\x82\xac"; // 3 bytes
        const std::string smile = "\xf0\x9f\x98\x80"; // 4 bytes
        std::string euros;
        // Names are measured in bytes against a limit of 255. 85 three-byte signs make exactly
        // 255, and 63 four-byte ones make 252, so adding .pdf reaches 256 while .pd reaches 255.
        for (int i = 0; i < 85; ++i)
            euros += euro;
        std::string smiles;
        for (int i = 0; i < 63; ++i)
            smiles += smile;
        QTest::newRow("255 ASCII bytes") << std::string(255, 'a') << true;
        QTest::newRow("256 ASCII bytes") << std::string(256, 'a') << false;
        QTest::newRow("85 euro signs (255 bytes)") << euros << true;
        QTest::newRow("85 euro signs and one byte") << euros + "a" << false;
        QTest::newRow("63 emoji and .pdf (256 bytes)") << smiles + ".pdf" << false;
        QTest::newRow("63 emoji and .pd (255 bytes)") << smiles + ".pd" << true;
        QTest::newRow("mixed scripts") << std::string("Ελληνικά 日本語 \xf0\x9f\x93\x84 Résumé.pdf") << true;
    }

    void itemNames()
    {
        QFETCH(std::string, name);
        QFETCH(bool, fits);
        // isValidItemName and the real write must agree on every row.
        QCOMPARE(fs::isValidItemName(name), fits);
        std::error_code ec;
        const Path file = root() / name;
        QCOMPARE(fs::writeFileAtomically(file, "data", ec), fits);
        if (!fits) {
            // Every operation that would create the long name reports filename_too_long, and the
            // listing shows only short: nothing half made.
            QCOMPARE(ec, std::errc::filename_too_long);
            QCOMPARE(fs::createDirectory(root() / name, ec), false);
            QCOMPARE(ec, std::errc::filename_too_long);
            writeText(root() / "short", "short");
            QVERIFY(!fs::moveNoReplace(root() / "short", root() / name, ec));
            QCOMPARE(ec, std::errc::filename_too_long);
            QVERIFY(!fs::copyNoReplace(root() / "short", root() / name, ec));
            QCOMPARE(ec, std::errc::filename_too_long);
            QCOMPARE(names(fs::listDirectory(root())), (std::vector<std::string> { "short" }));
            return;
        }
        QCOMPARE(names(fs::listDirectory(root())), (std::vector<std::string> { name }));
        // At 255 bytes, the dot-name-dot prefix form seen in replaceAtomically would not fit, so
        // this shows the temporary file is still named within the limit.
        QVERIFY(fs::writeFileAtomically(file, "again", ec)); // the temporary name fits as well
        QVERIFY(fs::copyNoReplace(file, root() / "copy", ec));
        QVERIFY(fs::createDirectory(root() / "folder", ec));
        QVERIFY(fs::moveNoReplace(file, root() / "folder" / name, ec));
        // Copies the folder to a folder with the long name, so root/name/name holds the moved
        // file's bytes.
        QVERIFY(fs::copyNoReplace(root() / "folder", root() / name, ec));
        QCOMPARE(readText(root() / name / name), std::string("again"));
        std::vector<std::string> expected { "copy", "folder", name };
        std::sort(expected.begin(), expected.end());
        QCOMPARE(names(fs::listDirectory(root())), expected);
    }

    void invalidItemNames()
    {
        // Empty, dot, dot-dot, names with a slash, and a name with an embedded NUL (built with an
        // explicit length of 3) are all refused.
        for (const std::string& name : { std::string(), std::string("."), std::string(".."), std::string("a/b"),
                 std::string("/"), std::string("a\0b", 3) })
            QVERIFY2(!fs::isValidItemName(name), name.c_str());
        // Only exactly . and .. are special: three dots and a leading dot are both valid.
        QVERIFY(fs::isValidItemName("..."));
        QVERIFY(fs::isValidItemName(".hidden"));
    }

    void modificationDates()
    {
        makeSamples();
        stdfs::create_symlink("file.txt", root() / "link");
        std::error_code ec;
        // A month back with 123 milliseconds added, so the exact comparison shows sub-second
        // precision is stored.
        const auto when = fs::Clock::now() - std::chrono::hours(24 * 31) + std::chrono::milliseconds(123);
        const auto before = fs::modificationDate(root() / "file.txt");
        QVERIFY(before);
        // Dates set and read on a link apply to the link itself.
        QVERIFY(fs::setModificationDate(root() / "link", when, ec));
        QCOMPARE(fs::modificationDate(root() / "link"), std::optional<fs::Clock::time_point>(when));
        QCOMPARE(fs::modificationDate(root() / "file.txt"), before); // the link's target is untouched
        QVERIFY(fs::setModificationDate(root() / "folder", when, ec));
        QCOMPARE(fs::modificationDate(root() / "folder"), std::optional<fs::Clock::time_point>(when));
        QVERIFY(!fs::modificationDate(root() / "missing"));
        QVERIFY(!fs::setModificationDate(root() / "missing", when, ec));
        QCOMPARE(ec, std::errc::no_such_file_or_directory);
    }

    void directoriesAndNormalisation()
    {
        std::error_code ec;
        QVERIFY(fs::createDirectories(root() / "a" / "b" / "c", ec));
        // Creating the same chain again succeeds. createDirectory, by contrast, fails with
        // file_exists on an existing folder and with no_such_file_or_directory when the parent is
        // missing.
        QVERIFY(fs::createDirectories(root() / "a" / "b" / "c", ec));
        QVERIFY(fs::createDirectory(root() / "a" / "d", ec));
        QVERIFY(!fs::createDirectory(root() / "a" / "d", ec));
        QCOMPARE(ec, std::errc::file_exists);
        QVERIFY(!fs::createDirectory(root() / "x" / "y", ec));
        QCOMPARE(ec, std::errc::no_such_file_or_directory);
        writeText(root() / "file", "");
        // A file where a folder should be makes createDirectories fail, whether it is the target
        // itself or a parent.
        QVERIFY(!fs::createDirectories(root() / "file", ec));
        QVERIFY(!fs::createDirectories(root() / "file" / "sub", ec));

        stdfs::create_directory_symlink(root() / "a" / "b", root() / "alias");
        // Expected paths are built on the canonical root, because the temporary folder's own path
        // may pass through links.
        const Path canonicalRoot = stdfs::canonical(root());
        // Dot, dot-dot and a trailing empty part are resolved: a/./b/../d/ becomes a/d.
        QCOMPARE(fs::normalized(root() / "a" / "." / "b" / ".." / "d" / ""), canonicalRoot / "a" / "d");
        // Links in the existing part of the path are resolved: alias/c becomes a/b/c.
        QCOMPARE(fs::normalized(root() / "alias" / "c"), canonicalRoot / "a" / "b" / "c");
        // Past the existing part the path is still normalised: not-yet/.. cancels although not-yet
        // does not exist, giving a/b/later.
        QCOMPARE(fs::normalized(root() / "alias" / "not-yet" / ".." / "later"), canonicalRoot / "a" / "b" / "later");
    }
};

// No GUI objects are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFs)
#include "test_fs.moc"
