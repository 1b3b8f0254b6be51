/*
 * Turns the two display styles into stored texts and back, reads and writes them (and the classic
 * toolbar flag) in an INI settings file, and gives the name and date orderings of items. Loading
 * starts from the defaults and takes a stored value only when it is a text that exactly matches a
 * case's text, so a hand-edited or foreign value is ignored rather than failing. Saving writes
 * both keys and syncs at once. The overloads without a settings argument open a fresh store
 * through defaultSettings() on each call.
 */
#include "store/UserStylePreferences.h"

#include "platform/fs/FileSystem.h"
#include "store/ItemKinds.h"

#include <QDir>
#include <QStandardPaths>
#include <QVariant>

namespace sheaf {

QString rawValue(TableStyle style)
{
    // Every case other than list gives "grid", so each of the two cases has its own text, and the
    // text reads back through tableStyleFromRawValue.
    return style == TableStyle::list ? QStringLiteral("list") : QStringLiteral("grid");
}

QString rawValue(SortStyle style)
{
    return style == SortStyle::name ? QStringLiteral("name") : QStringLiteral("date");
}

std::optional<TableStyle> tableStyleFromRawValue(const QString& raw)
{
    // Exact, case-sensitive match against each case's text: "List" or "" gives no value, and load
    // keeps the default.
    for (TableStyle style : allTableStyles) {
        if (rawValue(style) == raw)
            return style;
    }
    return std::nullopt;
}

std::optional<SortStyle> sortStyleFromRawValue(const QString& raw)
{
    for (SortStyle style : allSortStyles) {
        if (rawValue(style) == raw)
            return style;
    }
    return std::nullopt;
}

namespace {

// The stored text of a key, only when a text is stored there.
std::optional<QString> storedText(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    // A value of any other type, such as a number, counts as not stored.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

UserStylePreferences UserStylePreferences::load(const QSettings& settings)
{
    UserStylePreferences preferences;
    if (const auto text = storedText(settings, sortKey)) {
        if (const auto sort = sortStyleFromRawValue(*text))
            preferences.sort = *sort;
    }
    if (const auto text = storedText(settings, tableKey)) {
        if (const auto table = tableStyleFromRawValue(*text))
            preferences.table = *table;
    }
    return preferences;
}

void UserStylePreferences::save(QSettings& settings) const
{
    settings.setValue(tableKey, rawValue(table));
    settings.setValue(sortKey, rawValue(sort));
    // Writes the file now rather than when the settings object is destroyed.
    settings.sync();
}

UserStylePreferences UserStylePreferences::load()
{
    // The store returned by defaultSettings() is destroyed at the end of this statement.
    return load(*defaultSettings());
}

void UserStylePreferences::save() const
{
    save(*defaultSettings());
}

bool loadClassicViewerToolbar(const QSettings& settings)
{
    const QVariant value = settings.value(classicViewerToolbarKey);
    // An INI file gives back the text "true"; a stored Boolean is true itself.
    return value.typeId() == QMetaType::Bool ? value.toBool() : value.toString() == QLatin1String("true");
}

bool loadClassicViewerToolbar()
{
    return loadClassicViewerToolbar(*defaultSettings());
}

void saveClassicViewerToolbar(bool on)
{
    auto settings = defaultSettings();
    settings->setValue(classicViewerToolbarKey, on);
    settings->sync();
}

std::unique_ptr<QSettings> defaultSettings()
{
    QString folder = qEnvironmentVariable("SHEAF_HOME");
    // An unset or empty SHEAF_HOME falls back to the configuration location.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return std::make_unique<QSettings>(QDir(folder).filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
}

bool nameOrderedBefore(const QString& a, const QString& b)
{
    // "apple" comes before "Banana" because "apple" < "banana"; names differing only in case are
    // ordered neither way.
    return a.toLower() < b.toLower();
}

std::optional<std::chrono::system_clock::time_point> contentModificationDate(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    return fs::modificationDate(localPath(url));
}

bool dateOrderedBefore(const QUrl& a, const QUrl& b)
{
    const auto dateA = contentModificationDate(a);
    const auto dateB = contentModificationDate(b);
    // When either date is missing, the result is false in both directions.
    return dateA && dateB && *dateA > *dateB;
}

} // namespace sheaf
