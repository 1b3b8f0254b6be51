#pragma once

#include <array>
#include <optional>
#include <QString>

namespace sheaf {

// The closed list of usage events, in the order of the event name table.
enum class AnalyticsEvent {
    iPadLayout,
    homeTapSettings,
    homeTapVelaAI,
    homeTapFile,
    homeTapSearch,
    sirishortcutSaveInput,
    settingsOpenSirishortcuts,
    settingsSwitchOnNotifications,
    settingsSwitchOffNotifications,
    settingsTapAppIcon,
    fileImportFromFile,
    fileImportFromGallery,
    folderImportFromFile,
    folderImportFromGallery,
    fileDelete,
    fileRenameOut,
    fileDuplicateOut,
    fileMoveToOut,
    fileShareOut,
    fileRenameIn,
    fileDuplicateIn,
    fileMoveToIn,
    fileShareIn,
    fileCopy,
    folderCreate,
    folderDuplicate,
    folderDelete,
    folderRename,
    folderMoveTo,
    homeLayoutChange,
    homeSortingChange,
    toolMore,
    toolSearch,
    toolRename,
    toolMove,
    toolSaveCopy,
    toolShare,
    toolPrint,
    toolOpenMenu,
    toolHighlight,
    toolUnderline,
    toolStrike,
    toolSignature,
    toolAnnotate,
    toolUndo,
    toolRedo,
    moveToMulti,
    deleteMulti,
    didTapVelaAccountCell,
};

inline constexpr std::size_t analyticsEventCount = static_cast<std::size_t>(AnalyticsEvent::didTapVelaAccountCell) + 1;

// The name an event is reported under, e.g. "Home_Tap_File".
QString analyticsEventName(AnalyticsEvent event);
// The event reported under name, if any (names are matched exactly).
std::optional<AnalyticsEvent> analyticsEventFromName(const QString& name);
// Every event, in declaration order.
const std::array<AnalyticsEvent, analyticsEventCount>& allAnalyticsEvents();

} // namespace sheaf
