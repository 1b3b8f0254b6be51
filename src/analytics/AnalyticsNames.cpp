/*
 * Maps analytics events and parameters to the names they are reported under, and back, through two
 * string tables indexed by the enum's underlying value. Table order must follow enum order
 * exactly: entry i names the enumerator whose value is i. The tables are sized by the count
 * constants. Reverse lookups scan a table linearly, and the arrays of all values are built at
 * compile time.
 */
#include "analytics/AnalyticsEvent.h"
#include "analytics/AnalyticsParameter.h"

#include <algorithm>
#include <utility>

namespace sheaf {

namespace {

// Entry i is the reported name of AnalyticsEvent value i, so a new event's name goes at the
// position of its enumerator.
constexpr std::array<const char*, analyticsEventCount> eventNames = {
    "iPad_Layout",
    "Home_Tap_Settings",
    "Home_Tap_VelaAI",
    "Home_Tap_File",
    "Home_Tap_Search",
    "Sirishortcut_save_input",
    "Settings_open_Sirishortcuts",
    "Settings_SwitchON_Notifications",
    "Settings_SwitchOFF_Notifications",
    "Settings_Tap_AppIcon",
    "File_Import_fromFile",
    "File_Import_fromGallery",
    "Folder_import_fromFile",
    "Folder_import_fromGallery",
    "File_Delete",
    "File_Rename_Out",
    "File_Duplicate_Out",
    "File_MoveTo_Out",
    "File_Share_Out",
    "File_Rename_In",
    "File_Duplicate_In",
    "File_MoveTo_In",
    "File_Share_In",
    "File_Copy",
    "Folder_Create",
    "Folder_Duplicate",
    "Folder_Delete",
    "Folder_Rename",
    "Folder_MoveTo",
    "Home_LayoutChange",
    "Home_SortingChange",
    "Tool_More",
    "Tool_Search",
    "Tool_Rename",
    "Tool_Move",
    "Tool_Save_Copy",
    "Tool_Share",
    "Tool_Print",
    "Tool_OpenMenu",
    "Tool_Highlight",
    "Tool_Underline",
    "Tool_Strike",
    "Tool_Signature",
    "Tool_Annotate",
    "Tool_Undo",
    "Tool_Redo",
    "MoveTo_Multi",
    "Delete_Multi",
    "Did_Tap_Vela_Account_Cell",
};

// Entry i names AnalyticsParameter value i, e.g. index 14, iPadLandscapeHalf, is
// "iPad_Landscape_1/2".
constexpr std::array<const char*, analyticsParameterCount> parameterNames = {
    "ADID",
    "AdGroup",
    "Campaign",
    "Creative",
    "Network",
    "VelaID",
    "AppStore_Country",
    "Feature",
    "Gender",
    "idfv",
    "Source_Language",
    "Speed",
    "EditCycle_Tap_Cycle",
    "iPad_Landscape_Full",
    "iPad_Landscape_1/2",
    "iPad_Landscape_1/3",
    "iPad_Landscape_2/3",
    "iPad_Portrait_Full",
    "iPad_Portrait_1/3",
    "iPad_Portrait_2/3",
    "iPhone",
    "Unknown",
    "View",
    "ToolBeingUsed",
    "FileType",
    "MultipleFiles",
    "SelectedLayout",
    "SelectedSorting",
    "Error",
};

// Produces the values 0..N-1 cast to E; this matches the enum only because its values run from
// zero without gaps.
template <typename E, std::size_t N> constexpr std::array<E, N> enumerate()
{
    std::array<E, N> all {};
    for (std::size_t i = 0; i < N; ++i)
        all[i] = static_cast<E>(i);
    return all;
}

// Built at compile time, so the references returned below point at static storage.
constexpr auto events = enumerate<AnalyticsEvent, analyticsEventCount>();
constexpr auto parameters = enumerate<AnalyticsParameter, analyticsParameterCount>();

template <typename E, std::size_t N>
std::optional<E> lookUp(const std::array<const char*, N>& names, const QString& name)
{
    // The comparison is exact and case-sensitive against the Latin-1 table text, and the first
    // match wins.
    const auto it = std::find_if(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
    if (it == names.end())
        return std::nullopt;
    // The match's position is the enumerator value, e.g. "Speed" at index 11 gives
    // AnalyticsParameter::speed.
    return static_cast<E>(it - names.begin());
}

} // namespace

QString analyticsEventName(AnalyticsEvent event)
{
    const auto i = static_cast<std::size_t>(event);
    // Values outside the table, such as a cast from an out-of-range integer, give an empty name
    // instead of reading past the array.
    return i < eventNames.size() ? QString::fromLatin1(eventNames[i]) : QString();
}

std::optional<AnalyticsEvent> analyticsEventFromName(const QString& name)
{
    return lookUp<AnalyticsEvent>(eventNames, name);
}

const std::array<AnalyticsEvent, analyticsEventCount>& allAnalyticsEvents()
{
    return events;
}

QString analyticsParameterName(AnalyticsParameter parameter)
{
    const auto i = static_cast<std::size_t>(parameter);
    return i < parameterNames.size() ? QString::fromLatin1(parameterNames[i]) : QString();
}

std::optional<AnalyticsParameter> analyticsParameterFromName(const QString& name)
{
    return lookUp<AnalyticsParameter>(parameterNames, name);
}

const std::array<AnalyticsParameter, analyticsParameterCount>& allAnalyticsParameters()
{
    return parameters;
}

QString analyticsFeatureName(AnalyticsFeature feature)
{
    switch (feature) {
    case AnalyticsFeature::directories:
        return QStringLiteral("Directories");
    case AnalyticsFeature::fileView:
        return QStringLiteral("File View");
    }
    // Reached only for a value that is no named enumerator, which gets empty text.
    return {};
}

} // namespace sheaf
