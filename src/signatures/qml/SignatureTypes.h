#pragma once

// The signature view-models and the capture canvas's model as QML sees them. They live in
// sheaf_signatures, which the command line links without QML; registered from here, they give the
// screens typed properties that the QML compiler and qmllint check.

#include "signatures/NewSignatureViewModel.h"
#include "signatures/SignatureCanvas.h"
#include "signatures/SignatureViewModel.h"

#include <QtQml/qqml.h>

namespace sheaf::qml {

struct SignatureViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::SignatureViewModel)
    QML_NAMED_ELEMENT(SignatureViewModel)
    QML_UNCREATABLE("made by the viewer for its signature sheet")
};

struct NewSignatureViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::NewSignatureViewModel)
    QML_NAMED_ELEMENT(NewSignatureViewModel)
    QML_UNCREATABLE("made by the chooser's view-model")
};

struct SignatureCanvasModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::SignatureCanvasModel)
    QML_NAMED_ELEMENT(SignatureCanvasModel)
    QML_UNCREATABLE("made by the capture screen's view-model")
};

} // namespace sheaf::qml
