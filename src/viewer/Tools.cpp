/*
 * Turns raw values into tools and gives each tool its localised title and symbol name.
 * isMarkupTool picks out the three text markup tools. Each function is a plain switch over the
 * enumerators, so a new tool needs a case in toolTitle and in toolSymbol, and toolsCount must be
 * raised for toolFromRawValue to accept it.
 */
#include "viewer/Tools.h"

#include "platform/l10n/L10n.h"

namespace sheaf {

std::optional<Tools> toolFromRawValue(int rawValue)
{
    // Valid values are 0 to toolsCount - 1. With 12 tools, 11 gives deleteDocument, while 12 and
    // -1 give none. The cast below is only reached inside that range.
    if (rawValue < 0 || rawValue >= toolsCount)
        return std::nullopt;
    return static_cast<Tools>(rawValue);
}

QString toolTitle(Tools tool)
{
    // QT_TRANSLATE_NOOP only marks each literal under the "Sheaf" context for translation
    // extraction and returns the English text unchanged. Localising it is left to the single
    // L10n::localizedString call after the switch.
    const char* title = "";
    switch (tool) {
    case Tools::highlight:
        title = QT_TRANSLATE_NOOP("Sheaf", "Highlight");
        break;
    case Tools::underline:
        title = QT_TRANSLATE_NOOP("Sheaf", "Underline");
        break;
    case Tools::strikethrough:
        title = QT_TRANSLATE_NOOP("Sheaf", "Strikethrough");
        break;
    case Tools::annotate:
        title = QT_TRANSLATE_NOOP("Sheaf", "Annotate");
        break;
    case Tools::signature:
        title = QT_TRANSLATE_NOOP("Sheaf", "Signature");
        break;
    case Tools::search:
        title = QT_TRANSLATE_NOOP("Sheaf", "Search");
        break;
    case Tools::rename:
        title = QT_TRANSLATE_NOOP("Sheaf", "Rename");
        break;
    case Tools::moveTo:
        title = QT_TRANSLATE_NOOP("Sheaf", "Move");
        break;
    case Tools::saveCopy:
        title = QT_TRANSLATE_NOOP("Sheaf", "Save a Copy");
        break;
    case Tools::share:
        title = QT_TRANSLATE_NOOP("Sheaf", "Share");
        break;
    case Tools::print:
        title = QT_TRANSLATE_NOOP("Sheaf", "Print");
        break;
    case Tools::deleteDocument:
        title = QT_TRANSLATE_NOOP("Sheaf", "Delete");
        break;
    }
    return L10n::localizedString(title);
}

QString toolSymbol(Tools tool)
{
    // Symbol names are returned as they are and are not translated. The empty result after the
    // switch is only reached for a value outside the enumerators, such as one cast from an
    // unchecked raw value.
    switch (tool) {
    case Tools::highlight:
        return QStringLiteral("highlighter");
    case Tools::underline:
        return QStringLiteral("underline");
    case Tools::strikethrough:
        return QStringLiteral("strikethrough");
    case Tools::annotate:
        return QStringLiteral("pencil.tip.crop.circle");
    case Tools::signature:
        return QStringLiteral("signature");
    case Tools::search:
        return QStringLiteral("magnifyingglass");
    case Tools::rename:
        return QStringLiteral("pencil");
    case Tools::moveTo:
        return QStringLiteral("folder");
    case Tools::saveCopy:
        return QStringLiteral("square.and.arrow.down");
    case Tools::share:
        return QStringLiteral("square.and.arrow.up");
    case Tools::print:
        return QStringLiteral("printer");
    case Tools::deleteDocument:
        return QStringLiteral("trash");
    }
    return {};
}

bool isMarkupTool(Tools tool)
{
    return tool == Tools::highlight || tool == Tools::underline || tool == Tools::strikethrough;
}

} // namespace sheaf
