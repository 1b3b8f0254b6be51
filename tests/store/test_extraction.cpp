/*
 * Runs the ZIP and RAR extraction functions directly, on the test thread and without an event
 * loop, against shared fixtures and against ZIP archives built here with libarchive's writer. Each
 * test makes a Sandbox and snapshots what lies outside its destination. It then extracts with a
 * ProgressLog attached and checks that the outside is unchanged, that progress stayed within 0 to
 * 1 without falling, and that the destination holds exactly the expected items. The fixture tests
 * list the fixture folders themselves and look each file up in an outcome table. The built hostile
 * archives come from one static table that the extract and unpack tests both index by row.
 */
#include "../platform/FileSizeLimit.h"
#include "store/ArchiveExtractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <QTemporaryDir>
#include <QtTest>
#include <set>
#include <sstream>

using namespace sheaf;
namespace stdfs = std::filesystem;

namespace {

// Shared fixture folder, fixed at build time; the fixture tests list its "zip" and "rar"
// subfolders.
const stdfs::path sharedFixtures = SHEAF_SHARED_FIXTURES;

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string readText(const stdfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates first, so the file holds exactly text afterwards.
void writeText(const stdfs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Everything under root, as relative paths: folders end with "/", links are "name -> target".
QStringList tree(const stdfs::path& root)
{
    QStringList items;
    // Any error opening or walking the tree ends the listing quietly, so a folder that does not
    // exist lists as empty, which the failure checks rely on.
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(root, ec); !ec && it != stdfs::recursive_directory_iterator();
         it.increment(ec)) {
        const QString relative = QString::fromStdString(it->path().lexically_relative(root).generic_string());
        // recursive_directory_iterator does not follow links to folders by default, so a link is
        // listed once with its target and is not entered.
        if (it->is_symlink())
            items << relative + " -> " + QString::fromStdString(stdfs::read_symlink(it->path()).string());
        else
            items << (it->is_directory() ? relative + "/" : relative);
    }
    // Sorted so that two lists compare equal whatever order the directory returned.
    items.sort();
    return items;
}

// Every progress value an extraction reported.
struct ProgressLog {
    std::vector<double> values;
    // The callback captures this, so the log must outlive the extraction it is handed to.
    std::function<void(double)> callback()
    {
        return [this](double value) { values.push_back(value); };
    }
    // Every value must lie in [0, 1] and none may be below the one before; an empty log passes, so
    // tests that expect progress also check that the last value is 1.
    bool isMonotonicFraction() const
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] < 0.0 || values[i] > 1.0 || (i > 0 && values[i] < values[i - 1]))
                return false;
        }
        return true;
    }
};

// A folder tree in which the extraction's destination lies two levels deep, so that an entry
// escaping by "..", "../.." or through a link lands somewhere the test looks.
struct Sandbox {
    QTemporaryDir dir;
    // Members initialise in declaration order, so dir exists before root and destination are
    // derived from its path.
    stdfs::path root = dir.path().toStdString();
    stdfs::path destination = root / "outer" / "inner" / "out";
    QStringList before;

    Sandbox()
    {
        stdfs::create_directories(destination);
        // A file one level above the destination's parent, where an entry named
        // "../../neighbour.pdf" would land, so overwriting it shows in outside().
        writeText(root / "outer" / "neighbour.pdf", "neighbour");
    }
    // What lies outside the destination.
    QStringList outside() const
    {
        QStringList items = tree(root);
        // Only items under the destination are dropped; "outer/inner/out/" itself stays in the
        // list, so a destination that disappears also counts as a change outside.
        items.removeIf([](const QString& item) { return item.startsWith("outer/inner/out/"); });
        return items;
    }
};

// An entry of a ZIP archive built for a test.
struct ZipEntry {
    enum Kind { file, folder, link } kind = file;
    std::string name;
    // Empty for folders.
    std::string data; // the content of a file, the target of a link
};

// Writes a ZIP archive with libarchive's writer; options are writer options ("zip:...").
void writeZip(const stdfs::path& path, const std::vector<ZipEntry>& entries, const char* options = nullptr)
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (options)
        QCOMPARE(archive_write_set_options(writer, options), ARCHIVE_OK);
    QCOMPARE(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    for (const ZipEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (item.kind) {
        case ZipEntry::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size goes into the header before the data, so the writer knows how many bytes
            // follow.
            archive_entry_set_size(entry, la_int64_t(item.data.size()));
            break;
        case ZipEntry::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case ZipEntry::link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, item.data.c_str());
            break;
        }
        QCOMPARE(archive_write_header(writer, entry), ARCHIVE_OK);
        // Folders, links and empty files get a header but no data.
        if (item.kind == ZipEntry::file && !item.data.empty())
            QCOMPARE(archive_write_data(writer, item.data.data(), item.data.size()), la_ssize_t(item.data.size()));
        archive_entry_free(entry);
    }
    QCOMPARE(archive_write_close(writer), ARCHIVE_OK);
    archive_write_free(writer);
}

// Sets the uncompressed and compressed sizes of every entry of a stored ZIP to `size`, in the
// local headers and in the central directory, leaving the data as it is.
void declareSize(const stdfs::path& path, std::uint32_t size)
{
    std::string bytes = readText(path);
    // Writes size as four little-endian bytes starting at at; for example, 20 becomes the bytes 14
    // 00 00 00.
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    // In the ZIP format a local header keeps its compressed and uncompressed sizes 18 and 22 bytes
    // after its signature, and a central directory record keeps them at 20 and 24. Each search
    // resumes four bytes on, past the signature just found.
    for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4)) {
        put(at + 18);
        put(at + 22);
    }
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
        put(at + 20);
        put(at + 24);
    }
    writeText(path, bytes);
}

struct HostileZip {
    const char* name;
    std::vector<ZipEntry> entries;
    // libarchive writer options, or null for the defaults.
    const char* options;
    // For example, 20 with ten stored bytes makes the reader expect ten bytes more than the entry
    // holds.
    std::uint32_t declaredSize; // 0: as written
    // Whether the extraction must succeed.
    bool ok;
    std::map<QString, std::string> expected; // on success: every item of the destination
    const char* storedName = nullptr; // the name's bytes as the archive must hold them
};

// Both hostileZips and unpackKeepsPathsWithoutFolders index this table, so both judge the same
// archives. Failing cases expect nothing in the destination. Succeeding cases list every item,
// with folders ending in "/" and having empty content.
const std::vector<HostileZip>& hostileZipCases()
{
    using E = ZipEntry;
    // Traces: in "same name twice" the second copy arrives as "a/x - 1.pdf"; in "control
    // characters" the newline and the 0x7f byte each become "_"; "./a/./b\\c.txt" drops the "."
    // parts and splits at the backslash into a/b/c.txt; in the "link out" case the link is dropped
    // and "link" becomes a real folder holding x; "huge declared size" claims almost 2 GiB for ten
    // stored bytes.
    static const std::vector<HostileZip> cases = {
        { "parent traversal", { { E::file, "../evil.txt", "evil" } }, nullptr, 0, false, {} },
        { "absolute name", { { E::file, "/abs.txt", "evil" } }, nullptr, 0, false, {} },
        { "traversal after a good entry", { { E::file, "ok.pdf", "ok" }, { E::file, "a/../../evil.txt", "evil" } },
            nullptr, 0, false, {} },
        { "backslash traversal", { { E::file, "a\\..\\..\\evil.txt", "evil" } }, nullptr, 0, false, {} },
        { "drive letter", { { E::file, "C:\\evil.txt", "evil" } }, nullptr, 0, false, {} },
        { "link out, then a file through it", { { E::link, "link", "../../outside" }, { E::file, "link/x", "x" } },
            nullptr, 0, true, { { "link/", "" }, { "link/x", "x" } } },
        { "absolute link", { { E::link, "passwd", "/etc/passwd" }, { E::file, "keep.txt", "keep" } }, nullptr, 0, true,
            { { "keep.txt", "keep" } } },
        { "same name twice", { { E::file, "a/x.pdf", "first" }, { E::file, "a/x.pdf", "second" } }, nullptr, 0, true,
            { { "a/", "" }, { "a/x.pdf", "first" }, { "a/x - 1.pdf", "second" } } },
        { "file, then a folder of the same name", { { E::file, "a", "file" }, { E::file, "a/b", "b" } }, nullptr, 0,
            false, {} },
        { "empty file and folders",
            { { E::folder, "d/", "" }, { E::folder, "d/e/", "" }, { E::file, "d/e/0.pdf", "" } }, nullptr, 0, true,
            { { "d/", "" }, { "d/e/", "" }, { "d/e/0.pdf", "" } } },
        { "dot components and backslashes", { { E::file, "./a/./b\\c.txt", "c" } }, nullptr, 0, true,
            { { "a/", "" }, { "a/b/", "" }, { "a/b/c.txt", "c" } } },
        { "control characters", { { E::file, "bad\nname\x7f.pdf", "x" } }, nullptr, 0, true,
            { { "bad_name_.pdf", "x" } } },
        { "code page 437 name", { { E::file, "caf\xc3\xa9.pdf", "cafe" } }, "zip:hdrcharset=CP437", 0, true,
            { { "caf\xc3\xa9.pdf", "cafe" } }, "caf\x82.pdf" },
        { "huge declared size", { { E::file, "big.pdf", "0123456789" } }, "zip:compression=store", 0x7FFFFFF0u, false,
            {} },
        { "shorter than declared", { { E::file, "short.pdf", "0123456789" }, { E::file, "next.pdf", "next" } },
            "zip:compression=store", 20, false, {} },
    };
    return cases;
}

// The case's archive, written into the sandbox's root.
stdfs::path writeHostileZip(const Sandbox& box, const HostileZip& test)
{
    const stdfs::path zip = box.root / "archive.zip";
    writeZip(zip, test.entries, test.options);
    // Zero keeps the sizes libarchive wrote.
    if (test.declaredSize)
        declareSize(zip, test.declaredSize);
    return zip;
}

// Keys are file names in the fixtures' zip folder; a non-empty list is exactly what the
// destination must hold afterwards.
const std::map<QString, QStringList>& zipFixtureOutcomes()
{
    // Success: the destination's items. Failure: an empty list.
    static const std::map<QString, QStringList> outcomes = {
        { "la_zip.zip", {} }, // file2's checksum is wrong
        { "la_unzip_test_t_bad.zip", {} }, // extra field overruns the header
        { "la_zip_malformed1.zip", {} }, // 62 bytes declaring 808 MB
        { "la_zip_size_exceeds_declared_stored.zip", {} }, // more data than declared
        { "la_zip_traditional_encryption_data.zip", {} }, // ZipCrypto
        { "la_zip_winzip_aes256.zip", {} }, // AES-256
        { "la_unzip_test_symlink_dotdot.zip", { "safe.txt" } }, // both links dropped
        { "la_unzip_test_symlink_1.zip", { "dir/", "file.txt" } }, // all three links dropped
        // CP866 names without the UTF-8 flag, read as code page 437: valid, displayable UTF-8.
        { "la_zip_filename_cp866.zip",
            { "\u00c5\u00c9\u00ea\u00e9\u00e0\u00c6", "\u00bb\u03b1\u00bf\u00f3\u00d1\u0393" } },
    };
    return outcomes;
}

// Same shape for the RAR fixtures; the comments name entries, such as links, that extraction
// leaves out.
const std::map<QString, QStringList>& rarFixtureOutcomes()
{
    static const std::map<QString, QStringList> outcomes = {
        { "la_rar.rar", { "test.txt", "testdir/", "testdir/test.txt", "testemptydir/" } }, // link dropped
        { "la_rar5_stored.rar", { "helloworld.txt" } },
        { "la_rar5_symlink.rar", { "dir/", "file.txt" } }, // both links dropped
        { "rf_rar5-evil-symlink-traversal.rar", { "up/", "up/pwned.txt" } }, // "up -> .." dropped
        { "la_rar5_owner_name_toolong.rar", { "a/" } }, // the oversized owner name is ignored
        { "la_rar_encryption_header.rar", {} }, { "rf_rar5-psw.rar", {} }, { "rf_rar5-hpsw.rar", {} },
        { "la_rar_invalid1.rar", {} }, { "la_rar_endarc_huge.rar", {} }, { "la_rar5_truncated_huff.rar", {} },
        { "la_rar5_unpacked_size_exceeds_declared.rar", {} },
        { "la_rar5_multiarchive.part01.rar", {} }, // volumes 2-8 missing
    };
    return outcomes;
}

// One row per fixture in folder; a fixture without an expected outcome fails the test.
void addFixtureRows(const char* folder, const std::map<QString, QStringList>& outcomes)
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QStringList>("expected");
    // Every file in the folder gets a row, known or not, so a new fixture without an outcome fails
    // with a message instead of going untested. Rows are named by file name.
    for (const auto& entry : stdfs::directory_iterator(sharedFixtures / folder)) {
        const QString name = QString::fromStdString(entry.path().filename().string());
        const auto outcome = outcomes.find(name);
        QTest::newRow(qPrintable(name)) << QString::fromStdString(entry.path().string()) << (outcome != outcomes.end())
                                        << (outcome != outcomes.end() ? outcome->second : QStringList());
    }
}

} // namespace

// Calls the extraction functions synchronously; nothing here needs an event loop.
class TestExtraction : public QObject {
    Q_OBJECT

private slots:
    void zipFixtures_data() { addFixtureRows("zip", zipFixtureOutcomes()); }
    void zipFixtures()
    {
        QFETCH(QString, file);
        QFETCH(bool, known);
        QFETCH(QStringList, expected);
        QVERIFY2(known, "no expected outcome for this fixture");

        Sandbox box;
        const QStringList outsideBefore = box.outside();
        ProgressLog progress;
        const ExtractionResult result = extractZIPArchive(file.toStdString(), box.destination, progress.callback());

        // Checked before the result, so an entry escaping the destination is caught on success and
        // on failure alike.
        QCOMPARE(box.outside(), outsideBefore);
        QVERIFY(progress.isMonotonicFraction());
        if (expected.isEmpty()) {
            QVERIFY2(!result.ok, "a damaged, encrypted or hostile archive was extracted");
            QVERIFY(!result.error.empty());
            // The Sandbox made the destination beforehand, so a refused archive must leave it
            // empty rather than removing it.
            QCOMPARE(tree(box.destination), QStringList());
            return;
        }
        QVERIFY2(result.ok, result.error.c_str());
        expected.sort();
        QCOMPARE(tree(box.destination), expected);
        QCOMPARE(progress.values.back(), 1.0);
    }

    void hostileZips_data()
    {
        // Rows carry only an index into the static table and are named after the case.
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < hostileZipCases().size(); ++i)
            QTest::newRow(hostileZipCases()[i].name) << int(i);
    }
    void hostileZips()
    {
        QFETCH(int, index);
        const HostileZip& test = ::hostileZipCases()[std::size_t(index)];
        Sandbox box;
        const stdfs::path zip = writeHostileZip(box, test);
        // Confirms the writer stored the name in the bytes the case expects, so the test exercises
        // the name's decoding from the archive.
        if (test.storedName)
            QVERIFY(readText(zip).find(test.storedName) != std::string::npos);
        const QStringList outsideBefore = box.outside();

        ProgressLog progress;
        const ExtractionResult result = extractZIPArchive(zip, box.destination, progress.callback());

        QCOMPARE(box.outside(), outsideBefore);
        QVERIFY(progress.isMonotonicFraction());
        if (!test.ok) {
            QVERIFY2(!result.ok, "a hostile archive was extracted");
            QCOMPARE(tree(box.destination), QStringList());
            return;
        }
        QVERIFY2(result.ok, result.error.c_str());
        QStringList expected;
        for (const auto& [path, content] : test.expected) {
            expected << path;
            // Folders are checked only by their presence in the tree.
            if (!path.endsWith('/'))
                QCOMPARE(readText(box.destination / path.toStdString()), content);
        }
        expected.sort();
        QCOMPARE(tree(box.destination), expected);
        QCOMPARE(progress.values.back(), 1.0);
    }

    // Unpacking without the folders gives each file the path the extraction above gives it, with
    // the same bytes, and refuses what it refuses; a refused archive leaves no scratch folder.
    void unpackKeepsPathsWithoutFolders_data() { hostileZips_data(); }
    void unpackKeepsPathsWithoutFolders()
    {
        QFETCH(int, index);
        const HostileZip& test = ::hostileZipCases()[std::size_t(index)];
        Sandbox box;
        const stdfs::path zip = writeHostileZip(box, test);
        // The scratch folder does not exist yet and lies beside the destination; unpacking creates
        // it.
        const stdfs::path scratch = box.root / "outer" / "inner" / "scratch";
        const QStringList outsideBefore = box.outside();

        std::map<QString, std::string> files;
        std::vector<std::size_t> indices;
        std::vector<std::string> misplaced;
        ProgressLog progress;
        // The receiver accepts each file by returning an empty string. It reads the file where it
        // lies and records a wrong location, size or head in misplaced instead of failing inside
        // the callback.
        const ExtractionResult result = unpackZIPFiles(
            zip, scratch,
            [&](const UnpackedFile& file) {
                QStringList path;
                for (const std::string& component : file.path)
                    path << QString::fromStdString(component);
                const std::string bytes = readText(file.location);
                files[path.join('/')] = bytes;
                indices.push_back(file.index);
                if (file.location.parent_path() != scratch || bytes.size() != file.size
                    || file.head != bytes.substr(0, unpackedHeadSize))
                    misplaced.push_back(file.location.string());
                return std::string();
            },
            progress.callback());

        QVERIFY(progress.isMonotonicFraction());
        QCOMPARE(misplaced, std::vector<std::string>());
        if (!test.ok) {
            QVERIFY2(!result.ok, "a hostile archive was unpacked");
            // After a refusal the scratch folder is gone, along with any files already handed
            // over.
            QVERIFY(!stdfs::exists(scratch));
            QCOMPARE(box.outside(), outsideBefore);
            return;
        }
        QVERIFY2(result.ok, result.error.c_str());
        // Only files are expected, since unpacking hands over files and makes no folders.
        std::map<QString, std::string> expected;
        for (const auto& [path, content] : test.expected) {
            if (!path.endsWith('/'))
                expected[path] = content;
        }
        QCOMPARE(files, expected);
        QStringList names;
        // Files must be handed over with indices 0, 1, 2 and so on, in order, and named by their
        // index in scratch. Sorting the names as text matches tree's order, where "10" comes
        // before "2".
        for (std::size_t i = 0; i < indices.size(); ++i) {
            QCOMPARE(indices[i], i);
            names << QString::number(i);
        }
        names.sort();
        QCOMPARE(tree(scratch), names); // the files and nothing else: no folders
        QCOMPARE(progress.values.back(), 1.0);
        // On success the scratch folder stays for the caller, so the test removes it before
        // comparing the outside.
        stdfs::remove_all(scratch);
        QCOMPARE(box.outside(), outsideBefore);
    }

    // A file its receiver refuses stops the unpacking: no later file is handed over and the
    // scratch folder goes. A scratch folder that exists already is refused as it is.
    void unpackStopsWhenAFileIsRefused()
    {
        Sandbox box;
        const stdfs::path zip = box.root / "archive.zip";
        // A 5000-byte file whose head is compared against its first unpackedHeadSize bytes, while
        // b's head is its whole one-byte content.
        const std::string large(5000, 'a');
        writeZip(zip,
            { { ZipEntry::file, "a.pdf", large }, { ZipEntry::file, "b.pdf", "b" }, { ZipEntry::file, "c.pdf", "c" } });
        const stdfs::path scratch = box.root / "scratch";

        std::vector<std::string> seen;
        std::vector<std::string> heads;
        ExtractionResult result = unpackZIPFiles(zip, scratch,
            [&](const UnpackedFile& file) {
                seen.push_back(file.path.back());
                heads.push_back(file.head);
                // Refuses the second file; its message must come back unchanged as result.error,
                // and c.pdf is then not handed over.
                return seen.size() == 2 ? std::string("no room for b") : std::string();
            },
            {});
        QVERIFY(!result.ok);
        QCOMPARE(result.error, std::string("no room for b"));
        QCOMPARE(seen, std::vector<std::string>({ "a.pdf", "b.pdf" }));
        QCOMPARE(heads, std::vector<std::string>({ large.substr(0, unpackedHeadSize), "b" }));
        QVERIFY(!stdfs::exists(scratch));

        stdfs::create_directory(scratch);
        writeText(scratch / "mine.pdf", "mine");
        // Empty receiver and progress: the refusal comes from the existing folder alone, and
        // mine.pdf must survive it.
        result = unpackZIPFiles(zip, scratch, {}, {});
        QVERIFY(!result.ok);
        QCOMPARE(tree(scratch), QStringList { "mine.pdf" });
    }

    // One name many times over: every copy arrives under its own free name.
    void manyEntriesOfOneName()
    {
        Sandbox box;
        const stdfs::path zip = box.root / "archive.zip";
        std::vector<ZipEntry> entries;
        for (int i = 0; i < 2000; ++i)
            entries.push_back({ ZipEntry::file, "x.pdf", std::to_string(i) });
        writeZip(zip, entries, "zip:compression=store");
        QVERIFY(extractZIPArchive(zip, box.destination, {}).ok);
        QCOMPARE(tree(box.destination).size(), 2000);
        QCOMPARE(readText(box.destination / "x.pdf"), std::string("0"));
        // Numbering starts at 1 for the second copy and leaves no gaps, so the 2000th copy is "x -
        // 1999.pdf".
        QCOMPARE(readText(box.destination / "x - 1999.pdf"), std::string("1999"));
    }

    void zipDestinationMustBeFresh()
    {
        Sandbox box;
        const stdfs::path zip = box.root / "archive.zip";
        writeZip(zip, { { ZipEntry::file, "a.pdf", "new" } });
        // A destination that already holds a file is refused, and the file keeps its content.
        writeText(box.destination / "a.pdf", "mine");

        QVERIFY(!extractZIPArchive(zip, box.destination, {}).ok);
        QCOMPARE(readText(box.destination / "a.pdf"), std::string("mine"));
        QCOMPARE(tree(box.destination), QStringList { "a.pdf" });

        // A destination that does not exist yet is made, and removed again when extraction fails.
        const stdfs::path fresh = box.root / "fresh";
        QVERIFY(extractZIPArchive(zip, fresh, {}).ok);
        QCOMPARE(readText(fresh / "a.pdf"), std::string("new"));
        // The checksum failure of la_zip.zip makes this extraction fail after the destination was
        // created.
        QVERIFY(!extractZIPArchive(sharedFixtures / "zip" / "la_zip.zip", box.root / "fresh2", {}).ok);
        QVERIFY(!stdfs::exists(box.root / "fresh2"));
    }

    void rarFixtures_data() { addFixtureRows("rar", rarFixtureOutcomes()); }
    void rarFixtures()
    {
        QFETCH(QString, file);
        QFETCH(bool, known);
        QFETCH(QStringList, expected);
        QVERIFY2(known, "no expected outcome for this fixture");

        Sandbox box;
        // Unlike ZIP, RAR extracts into a folder that already holds a document, and every outcome
        // must leave that document in place.
        writeText(box.destination / "keep.pdf", "user's document");
        const QStringList outsideBefore = box.outside();
        ProgressLog progress;
        const ExtractionResult result = extractRARArchive(file.toStdString(), box.destination, progress.callback());

        QCOMPARE(box.outside(), outsideBefore);
        QVERIFY(progress.isMonotonicFraction());
        QCOMPARE(readText(box.destination / "keep.pdf"), std::string("user's document"));
        if (expected.isEmpty()) {
            QVERIFY2(!result.ok, "a damaged, encrypted or incomplete archive was extracted");
            QVERIFY(!result.error.empty());
            // A failed extraction removes what it wrote but keeps what was there before.
            QCOMPARE(tree(box.destination), QStringList { "keep.pdf" });
            return;
        }
        QVERIFY2(result.ok, result.error.c_str());
        expected << "keep.pdf";
        expected.sort();
        QCOMPARE(tree(box.destination), expected);
        QCOMPARE(progress.values.back(), 1.0);
    }

    void rarFixtureContents()
    {
        Sandbox box;
        QVERIFY(extractRARArchive(sharedFixtures / "rar" / "la_rar5_stored.rar", box.destination, {}).ok);
        QCOMPARE(readText(box.destination / "helloworld.txt"), std::string("hello libarchive test suite!\n"));
        QVERIFY(
            extractRARArchive(sharedFixtures / "rar" / "rf_rar5-evil-symlink-traversal.rar", box.destination, {}).ok);
        // Only the file's size is checked.
        QCOMPARE(stdfs::file_size(box.destination / "up" / "pwned.txt"), std::uintmax_t(23));
        // The archive gives folder "a" no permissions at all; the library's folders stay usable.
        QVERIFY(extractRARArchive(sharedFixtures / "rar" / "la_rar5_owner_name_toolong.rar", box.destination, {}).ok);
        const auto owner = stdfs::perms::owner_all;
        // Checks the owner's read, write and search bits on "a", although the archive grants none.
        QCOMPARE(stdfs::status(box.destination / "a").permissions() & owner, owner);
    }

    // The library replaces existing files and writes through existing links; extraction must
    // not. Each row prepares the destination folder, then extracts la_rar.rar into it.
    void rarNeverOverwrites_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("ok");
        QTest::newRow("existing file") << "test.txt" << false;
        QTest::newRow("existing file in a folder of the archive") << "testdir/test.txt" << false;
        QTest::newRow("link where the archive has a folder") << "testdir -> ../outside" << false;
        QTest::newRow("file where the archive has a folder") << "testemptydir" << false;
        QTest::newRow("folder of the archive exists: merged") << "testdir/mine.pdf" << true;
    }
    void rarNeverOverwrites()
    {
        QFETCH(QString, setup);
        QFETCH(bool, ok);
        Sandbox box;
        const stdfs::path folder = box.destination;
        // Does nothing, since the Sandbox already made the destination.
        stdfs::create_directory(folder);
        // Target for the link row; it lies inside the sandbox, so a write through the link would
        // show in tree(box.root).
        stdfs::create_directory(box.root / "outer" / "inner" / "outside");
        if (setup.contains(" -> ")) {
            stdfs::create_directory_symlink("../outside", folder / "testdir");
        } else {
            const stdfs::path item = folder / setup.toStdString();
            stdfs::create_directories(item.parent_path());
            writeText(item, "mine");
        }
        const QStringList before = tree(box.root);

        const ExtractionResult result = extractRARArchive(sharedFixtures / "rar" / "la_rar.rar", folder, {});

        QCOMPARE(result.ok, ok);
        if (!ok) {
            QCOMPARE(tree(box.root), before);
            // The link row has no file of its own to read back.
            if (!setup.contains(" -> "))
                QCOMPARE(readText(folder / setup.toStdString()), std::string("mine"));
            return;
        }
        // Merge row: test.txt and the archive's folders join mine.pdf, which keeps its content.
        QCOMPARE(tree(folder),
            QStringList({ "test.txt", "testdir/", "testdir/mine.pdf", "testdir/test.txt", "testemptydir/" }));
        QCOMPARE(readText(folder / "testdir" / "mine.pdf"), std::string("mine"));
    }

    // A write that fails part-way (as on a full disk) removes what the extraction wrote.
    void writeFailureLeavesNothing_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::newRow("zip") << true;
        QTest::newRow("rar") << false;
    }
    void writeFailureLeavesNothing()
    {
        QFETCH(bool, zip);
        Sandbox box;
        const stdfs::path archive = zip ? box.root / "archive.zip" : sharedFixtures / "rar" / "la_rar.rar";
        if (zip)
            writeZip(archive,
                { { ZipEntry::file, "small.pdf", "small" },
                    { ZipEntry::file, "large.pdf", std::string(256 * 1024, 'x') } });
        const QStringList before = tree(box.root);

        ExtractionResult result;
        {
            // 64 KiB lets small.pdf be written but not the 256 KiB large.pdf, so the ZIP failure
            // comes after one file is already in place. The limit is lifted at the end of the
            // block, before the checks.
            FileSizeLimit limit(zip ? 64 * 1024 : 10);
            result = zip ? extractZIPArchive(archive, box.destination, {})
                         : extractRARArchive(archive, box.destination, {});
        }
        QVERIFY(!result.ok);
        QCOMPARE(tree(box.root), before);
    }

    void cancelledExtractionLeavesNothing_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::newRow("zip") << true;
        QTest::newRow("rar") << false;
    }
    void cancelledExtractionLeavesNothing()
    {
        QFETCH(bool, zip);
        Sandbox box;
        const stdfs::path archive = zip ? box.root / "archive.zip" : sharedFixtures / "rar" / "la_rar.rar";
        if (zip)
            writeZip(archive, { { ZipEntry::file, "a.pdf", "a" }, { ZipEntry::file, "b.pdf", "b" } });
        const QStringList before = tree(box.root);

        int polls = 0;
        // Cancellation is requested from the third poll on, so the extraction must poll at least
        // three times and then stop.
        const auto cancelLater = [&polls] { return ++polls >= 3; };
        const ExtractionResult result = zip ? extractZIPArchive(archive, box.destination, {}, cancelLater)
                                            : extractRARArchive(archive, box.destination, {}, cancelLater);
        QVERIFY(!result.ok);
        QVERIFY(polls >= 3);
        // The whole root is compared, so the destination's own entry must survive as well.
        QCOMPARE(tree(box.root), before);
    }
};

QTEST_GUILESS_MAIN(TestExtraction)
#include "test_extraction.moc"
