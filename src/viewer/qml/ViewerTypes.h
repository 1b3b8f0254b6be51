#pragma once

// The viewer's view-model and the types it hands to the screens, as QML sees them (they live in
// sheaf_viewer, which the command line links without QML).

#include "viewer/PDFViewModel.h"
#include "viewer/ToolsSelectionList.h"

#include <QtQml/qqml.h>

namespace sheaf::qml {

struct PDFViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::PDFViewModel)
    QML_NAMED_ELEMENT(PDFViewModel)
    QML_UNCREATABLE("made by the viewer's session")
};

struct ToolsSelectionListType {
    Q_GADGET
    QML_FOREIGN(sheaf::ToolsSelectionList)
    QML_NAMED_ELEMENT(ToolsSelectionList)
    QML_UNCREATABLE("made by the viewer's view-model")
};

} // namespace sheaf::qml
