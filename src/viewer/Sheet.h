#pragma once

// The sheets the viewer can show, at most one at a time: the tools menu, the share sheet, the
// folder pickers for moving and for saving a copy, and the signature chooser. The view-model
// holds the one shown, or none.

#include <QObject>

namespace sheaf {

namespace SheetEnum {
Q_NAMESPACE

enum class Sheet {
    menu = 0,
    share = 1,
    moveTo = 2,
    copy = 3,
    signature = 4,
};
Q_ENUM_NS(Sheet)

} // namespace SheetEnum

using SheetEnum::Sheet;

} // namespace sheaf
