#pragma once

// How folders are shown (list or grid) and in which order (name or date), kept in the settings
// store under "userTableStyle" and "userSortStyle", and the two orderings the item lists use.

#include <QSettings>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace sheaf {

enum class TableStyle { list, grid };
enum class SortStyle { name, date };

// The cases in menu order and their stored texts.
inline constexpr std::array<TableStyle, 2> allTableStyles { TableStyle::list, TableStyle::grid };
inline constexpr std::array<SortStyle, 2> allSortStyles { SortStyle::name, SortStyle::date };
QString rawValue(TableStyle style);
QString rawValue(SortStyle style);
std::optional<TableStyle> tableStyleFromRawValue(const QString& raw);
std::optional<SortStyle> sortStyleFromRawValue(const QString& raw);

struct UserStylePreferences {
    TableStyle table = TableStyle::grid;
    SortStyle sort = SortStyle::name;

    bool operator==(const UserStylePreferences&) const = default;

    static inline const QString tableKey = QStringLiteral("userTableStyle");
    static inline const QString sortKey = QStringLiteral("userSortStyle");

    // Starts from the defaults and takes each stored value that is exactly one of its cases'
    // texts; anything else (another text, another type) is ignored.
    static UserStylePreferences load(const QSettings& settings);
    // Writes both keys, every time.
    void save(QSettings& settings) const;

    // The same with the process's settings store (defaultSettings()).
    static UserStylePreferences load();
    void save() const;
};

// Whether the viewer shows its classic toolbar layout ("Classic viewer toolbar" in Settings), kept
// with the display preferences under "classicViewerToolbar": on only when stored as true.
inline const QString classicViewerToolbarKey = QStringLiteral("classicViewerToolbar");
bool loadClassicViewerToolbar(const QSettings& settings);
// The same with the process's settings store.
bool loadClassicViewerToolbar();
void saveClassicViewerToolbar(bool on);

// The process's settings store: the INI file "preferences.ini" in $SHEAF_HOME when it is set and
// not empty, else in the application's configuration location.
std::unique_ptr<QSettings> defaultSettings();

// Ordering by name: a before b when a's name, lower-cased, is less than b's in plain text order.
bool nameOrderedBefore(const QString& a, const QString& b);
// The content-modification date of a location (no link followed); none when it cannot be read.
std::optional<std::chrono::system_clock::time_point> contentModificationDate(const QUrl& url);

// Ordering by date, one pair at a time: a before b when both dates are readable and a's is later.
bool dateOrderedBefore(const QUrl& a, const QUrl& b);

// Sorts items in place by the style, stably: entries the rule cannot tell apart keep their order.
// Under date, the newest come first and entries without a readable date follow all dated ones.
// nameOf(item) gives the display name, dateOf(item) the content-modification date (optional).
template <typename T, typename NameOf, typename DateOf>
void sortItemsBy(std::vector<T>& items, SortStyle style, NameOf nameOf, DateOf dateOf)
{
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    if (style == SortStyle::name) {
        std::vector<QString> keys;
        keys.reserve(items.size());
        for (const auto& item : items)
            keys.push_back(QString(nameOf(item)).toLower());
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    } else {
        std::vector<std::optional<std::chrono::system_clock::time_point>> dates;
        dates.reserve(items.size());
        for (const auto& item : items)
            dates.push_back(dateOf(item));
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (dates[a] && dates[b])
                return *dates[a] > *dates[b];
            return dates[a].has_value() && !dates[b].has_value();
        });
    }
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
}

// The same with the date read from urlOf(item), the item's location.
template <typename T, typename NameOf, typename UrlOf>
void sortItems(std::vector<T>& items, SortStyle style, NameOf nameOf, UrlOf urlOf)
{
    sortItemsBy(items, style, nameOf, [&](const T& item) { return contentModificationDate(QUrl(urlOf(item))); });
}

} // namespace sheaf
