#pragma once

// Makes the signature screens' C++ types known to QML under uri, version 1.0: the capture surface
// (SignatureCanvasItem) as "SignatureCanvas", and the view-models and models the screens read as
// types QML does not create.

namespace sheaf {

void registerSignatureQmlTypes(const char* uri);

} // namespace sheaf
