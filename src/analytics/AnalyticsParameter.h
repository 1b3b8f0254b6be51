#pragma once

#include <array>
#include <optional>
#include <QString>

namespace sheaf {

// Names of event parameters, user properties and the tablet layout classes, in table order.
enum class AnalyticsParameter {
    adid,
    adjustAdGroup,
    adjustCampaign,
    adjustCreative,
    adjustNetwork,
    velaid,
    appStoreCountry,
    feature,
    gender,
    idfv,
    sourceLanguage,
    speed,
    editCycleTapCycle,
    iPadLandscapeFull,
    iPadLandscapeHalf,
    iPadLandscapeOneThird,
    iPadLandscapeTwoThirds,
    iPadPortraitFull,
    iPadPortraitOneThird,
    iPadPortraitTwoThirds,
    iPhone,
    unknown,
    view,
    toolBeingUsed,
    fileType,
    multipleFiles,
    selectedLayout,
    selectedSorting,
    error,
};

inline constexpr std::size_t analyticsParameterCount = static_cast<std::size_t>(AnalyticsParameter::error) + 1;

// The name a parameter is reported under, e.g. "iPad_Landscape_1/2".
QString analyticsParameterName(AnalyticsParameter parameter);
std::optional<AnalyticsParameter> analyticsParameterFromName(const QString& name);
const std::array<AnalyticsParameter, analyticsParameterCount>& allAnalyticsParameters();

// Screens and features named as text values. The application's own events use these two as the
// value of "View".
enum class AnalyticsFeature {
    directories,
    fileView,
};

QString analyticsFeatureName(AnalyticsFeature feature);

} // namespace sheaf
