/*
 * Registers the signature screens' types with QML under uri 1.0: only the canvas item can be
 * created from QML; the others are uncreatable, and QML reports the given reason when code tries
 * to make one.
 */
#include "signatures/SignatureQmlTypes.h"

#include "signatures/NewSignatureViewModel.h"
#include "signatures/SignatureCanvasItem.h"
#include "signatures/SignatureSizeSlider.h"
#include "signatures/SignatureViewModel.h"

#include <QtQml/qqml.h>

namespace sheaf {

void registerSignatureQmlTypes(const char* uri)
{
    const QString made = QStringLiteral("made by the view-models");
    qmlRegisterType<SignatureCanvasItem>(uri, 1, 0, "SignatureCanvas");
    qmlRegisterUncreatableType<SignatureCanvasModel>(uri, 1, 0, "SignatureCanvasModel", made);
    qmlRegisterUncreatableType<NewSignatureViewModel>(uri, 1, 0, "NewSignatureViewModel", made);
    qmlRegisterUncreatableType<SignatureViewModel>(uri, 1, 0, "SignatureViewModel", made);
    qmlRegisterUncreatableType<SignatureSizeSlider>(uri, 1, 0, "SignatureSizeSlider", made);
}

} // namespace sheaf
