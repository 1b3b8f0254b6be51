/*
 * Turns the store's signature files into signatures, skipping any file whose data
 * Drawing::fromData rejects, and finds one by id with a linear search that returns a copy of the
 * first match.
 */
#include "signatures/SignatureLibrary.h"

#include <algorithm>

namespace sheaf {

std::vector<Signature> loadSignatures(const PDFFileManaging& manager)
{
    std::vector<Signature> signatures;
    for (const SignatureFile& file : manager.loadSignatures()) {
        if (auto drawing = Drawing::fromData(file.data))
            signatures.push_back(Signature { file.id, std::move(*drawing) });
    }
    return signatures;
}

std::optional<Signature> findSignature(const std::vector<Signature>& signatures, const QString& id)
{
    const auto it = std::find_if(signatures.begin(), signatures.end(), [&](const Signature& s) { return s.id == id; });
    if (it == signatures.end())
        return std::nullopt;
    return *it;
}

} // namespace sheaf
