#pragma once

// The ink engine's models as QML sees them: the tool picker's model and the ruler's. They live in
// sheaf_ink, which the command line links without QML; registered from here, they give the
// screens typed properties that the QML compiler and qmllint check. The drawing host makes the
// ones the viewer shows; a screen may also make its own.

#include "ink/AnnotationRulerView.h"
#include "ink/ToolPicker.h"

#include <QtQml/qqml.h>

namespace sheaf::qml {

struct ToolPickerType {
    Q_GADGET
    QML_FOREIGN(sheaf::ToolPicker)
    QML_NAMED_ELEMENT(ToolPicker)
};

struct AnnotationRulerViewType {
    Q_GADGET
    QML_FOREIGN(sheaf::AnnotationRulerView)
    QML_NAMED_ELEMENT(AnnotationRulerView)
};

} // namespace sheaf::qml
