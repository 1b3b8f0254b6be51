/*
 * Checks the user's table and sort style preferences and the helpers that sort listed items by
 * them. The preferences are checked for raw text values, loading from and saving to INI-format
 * QSettings, and the default store in the SHEAF_HOME folder. Each case gets its own INI path from
 * a counter, so stored keys from one row never reach another. Sorting is driven through a local
 * Entry type, whose name and URL are handed to sortItems by two accessor lambdas.
 */
#include "StoreTestSupport.h"

#include "store/UserStylePreferences.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace sheaf;
using namespace storetest;

namespace {

// The smallest item sortItems can work on: a name for name order and a URL whose file gives the
// date.
struct Entry {
    QString name;
    QUrl url;
};

QStringList namesOf(const std::vector<Entry>& entries)
{
    QStringList names;
    for (const auto& entry : entries)
        names << entry.name;
    return names;
}

void sortEntries(std::vector<Entry>& entries, SortStyle style)
{
    sortItems(
        entries, style, [](const Entry& e) { return e.name; }, [](const Entry& e) { return e.url; });
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    int m_counter = 0;

    // Each call returns a new path, prefs1.ini, prefs2.ini, ...; nothing is created until a
    // QSettings object writes there.
    QString freshIni() { return m_home.filePath(QStringLiteral("prefs%1.ini").arg(++m_counter)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", QFile::encodeName(m_home.path()));
    }

    void casesAndRawValues()
    {
        QCOMPARE(rawValue(TableStyle::list), QStringLiteral("list"));
        QCOMPARE(rawValue(TableStyle::grid), QStringLiteral("grid"));
        QCOMPARE(rawValue(SortStyle::name), QStringLiteral("name"));
        QCOMPARE(rawValue(SortStyle::date), QStringLiteral("date"));
        QVERIFY(allTableStyles[0] == TableStyle::list && allTableStyles[1] == TableStyle::grid);
        QVERIFY(allSortStyles[0] == SortStyle::name && allSortStyles[1] == SortStyle::date);

        const UserStylePreferences defaults;
        // Defaults are the grid layout sorted by name; equality compares both fields.
        QVERIFY(defaults.table == TableStyle::grid && defaults.sort == SortStyle::name);
        QVERIFY((defaults == UserStylePreferences { TableStyle::grid, SortStyle::name }));
        QVERIFY(!(defaults == UserStylePreferences { TableStyle::list, SortStyle::name }));
        QVERIFY(!(defaults == UserStylePreferences { TableStyle::grid, SortStyle::date }));
    }

    void load_data()
    {
        // An invalid variant means the key is never written, so load sees it as absent.
        QTest::addColumn<QVariant>("storedTable"); // an invalid variant stores nothing
        QTest::addColumn<QVariant>("storedSort");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sort");

        QTest::newRow("nothing stored") << QVariant() << QVariant() << "grid"
                                        << "name";
        QTest::newRow("both stored") << QVariant("list") << QVariant("date") << "list"
                                     << "date";
        QTest::newRow("only the sort") << QVariant() << QVariant("date") << "grid"
                                       << "date";
        // Only the exact lowercase raw text is accepted. Each field falls back to its own default
        // independently, as "only the sort" keeps grid while taking date.
        QTest::newRow("capitalised text ignored") << QVariant("List") << QVariant("Date") << "grid"
                                                  << "name";
        QTest::newRow("other text ignored") << QVariant("tiles") << QVariant("size") << "grid"
                                            << "name";
        QTest::newRow("padded text ignored") << QVariant(" list") << QVariant("date ") << "grid"
                                             << "name";
        QTest::newRow("number ignored") << QVariant(1) << QVariant(0) << "grid"
                                        << "name";
        QTest::newRow("list of texts ignored")
            << QVariant(QStringList { "list", "grid" }) << QVariant(QStringList { "date", "name" }) << "grid"
            << "name";
    }

    void load()
    {
        QFETCH(QVariant, storedTable);
        QFETCH(QVariant, storedSort);
        QFETCH(QString, table);
        QFETCH(QString, sort);

        const QString path = freshIni();
        {
            QSettings writer(path, QSettings::IniFormat);
            if (storedTable.isValid())
                writer.setValue("userTableStyle", storedTable);
            if (storedSort.isValid())
                writer.setValue("userSortStyle", storedSort);
        }
        const QSettings reader(path, QSettings::IniFormat);
        const auto loaded = UserStylePreferences::load(reader);
        QCOMPARE(rawValue(loaded.table), table);
        QCOMPARE(rawValue(loaded.sort), sort);
    }

    void saveWritesBothKeys()
    {
        const QString path = freshIni();
        {
            QSettings settings(path, QSettings::IniFormat);
            UserStylePreferences preferences = UserStylePreferences::load(settings);
            // The sort field is left at the loaded default, yet saving still writes its key.
            preferences.table = TableStyle::list; // only the layout changes
            preferences.save(settings);
        }
        const QString text = QString::fromUtf8(readFile(path));
        // On failure the message shows the whole file text.
        QVERIFY2(text.contains("userTableStyle=list"), qPrintable(text));
        QVERIFY2(text.contains("userSortStyle=name"), qPrintable(text));

        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(UserStylePreferences::load(settings), (UserStylePreferences { TableStyle::list, SortStyle::name }));
    }

    void defaultStoreLivesInTheHomeFolder()
    {
        const QString path = m_home.filePath("preferences.ini");
        // The file must not exist yet, so the first load shows the defaults that apply when
        // nothing is stored.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(UserStylePreferences::load(), UserStylePreferences {});
        UserStylePreferences { TableStyle::list, SortStyle::date }.save();
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(UserStylePreferences::load(), (UserStylePreferences { TableStyle::list, SortStyle::date }));
        QCOMPARE(defaultSettings()->fileName(), path);
    }

    void sortByName_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("sorted");

        QTest::newRow("case is ignored") << QStringList { "Banana", "apple" } << QStringList { "apple", "Banana" };
        QTest::newRow("folders and documents interleave")
            << QStringList { "Zeta", "alpha", "Mid.zip" } << QStringList { "alpha", "Mid.zip", "Zeta" };
        // "A" and "a" compare equal ignoring case, as do "b" and "B", so each pair keeps its
        // listed order.
        QTest::newRow("equal names keep the listing order")
            << QStringList { "b", "A", "a", "B" } << QStringList { "A", "a", "b", "B" };
        QTest::newRow("unicode lower-casing")
            << QStringList { "Écran", "zèbre", "éclair" } << QStringList { "zèbre", "éclair", "Écran" };
    }

    void sortByName()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, sorted);

        std::vector<Entry> entries;
        for (const QString& name : listed)
            entries.push_back({ name, QUrl::fromLocalFile("/nowhere/" + name) });
        sortEntries(entries, SortStyle::name);
        QCOMPARE(namesOf(entries), sorted);
        QCOMPARE(nameOrderedBefore("apple", "Banana"), true);
        // The order is strict: names equal ignoring case are not ordered before each other.
        QCOMPARE(nameOrderedBefore("A", "a"), false);
    }

    void sortByDate()
    {
        const QString folder = m_home.filePath("dated");
        QVERIFY(QDir().mkpath(folder + "/Yesterday folder"));
        QVERIFY(writeFile(folder + "/today.pdf", "x"));
        QVERIFY(writeFile(folder + "/last week.pdf", "x"));
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(setModified(folder + "/Yesterday folder", now.addDays(-1)));
        QVERIFY(setModified(folder + "/today.pdf", now));
        QVERIFY(setModified(folder + "/last week.pdf", now.addDays(-7)));

        auto entry = [&](const QString& name) { return Entry { name, QUrl::fromLocalFile(folder + "/" + name) }; };
        // "gone 1" and "gone 2" have no file, so no modification date can be read for them.
        std::vector<Entry> entries { entry("gone 1"), entry("last week.pdf"), entry("Yesterday folder"),
            entry("gone 2"), entry("today.pdf") };
        sortEntries(entries, SortStyle::date);
        // Newest first; entries without a readable date after them, in their listed order.
        QCOMPARE(
            namesOf(entries), (QStringList { "today.pdf", "Yesterday folder", "last week.pdf", "gone 1", "gone 2" }));

        QVERIFY(dateOrderedBefore(entry("today.pdf").url, entry("Yesterday folder").url));
        QVERIFY(!dateOrderedBefore(entry("Yesterday folder").url, entry("today.pdf").url));
        // Between a dated and an undated entry neither is before the other. The sorted listing
        // above still puts the undated ones last, so that placement does not come from this
        // comparison alone.
        QVERIFY(!dateOrderedBefore(entry("today.pdf").url, entry("gone 1").url));
        QVERIFY(!dateOrderedBefore(entry("gone 1").url, entry("today.pdf").url));
    }
};

// Runs with a QCoreApplication and no GUI; the moc include after it is needed for the Q_OBJECT
// class in this file.
QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
