#pragma once

// The viewer's tools. The same values drive the toolbar, the actions menu and the tools menu;
// their raw values are stable (a raw value of 12 or more is no tool).

#include <QObject>
#include <QString>

#include <optional>

namespace sheaf {

namespace ToolsEnum {
Q_NAMESPACE

enum class Tools {
    highlight = 0,
    underline = 1,
    strikethrough = 2,
    annotate = 3,
    signature = 4,
    search = 5,
    rename = 6,
    moveTo = 7,
    saveCopy = 8,
    share = 9,
    print = 10,
    deleteDocument = 11, // "delete"
};
Q_ENUM_NS(Tools)

} // namespace ToolsEnum

using ToolsEnum::Tools;

inline constexpr int toolsCount = 12;

// The tool of a raw value; none for a value outside 0...11.
std::optional<Tools> toolFromRawValue(int rawValue);
// The localised title ("Highlight", "Save a Copy", ...).
QString toolTitle(Tools tool);
// The name of the tool's symbol ("highlighter", "pencil.tip.crop.circle", ...).
QString toolSymbol(Tools tool);
// Whether the tool marks text up: highlight, underline or strikethrough.
bool isMarkupTool(Tools tool);

} // namespace sheaf
