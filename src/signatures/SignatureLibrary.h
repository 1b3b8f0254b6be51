#pragma once

// The signature library on the store's signature files: each file's data decoded as a drawing.

#include "signatures/Signature.h"
#include "store/PDFFileManager.h"

#include <optional>
#include <vector>

namespace sheaf {

// The stored signatures in folder-listing order. A file whose data is not a drawing is skipped
// (and stays on disk); never throws.
std::vector<Signature> loadSignatures(const PDFFileManaging& manager);

// The signature with that id, or none.
std::optional<Signature> findSignature(const std::vector<Signature>& signatures, const QString& id);

} // namespace sheaf
