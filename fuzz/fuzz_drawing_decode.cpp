// Arbitrary bytes as the content of a signature file. The decoder must refuse what is not a
// drawing without crashing; what it accepts must be written back to the very same bytes and read
// back to an equal drawing, whose bounds and picture can be made.

#include "FuzzSupport.h"

#include "platform/drawing/Drawing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace sheaf;
using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto drawing = Drawing::fromData(bytes);
    if (!drawing)
        return 0;

    const QByteArray again = drawing->dataRepresentation();
    require(again == bytes, "an accepted drawing is written back to the same bytes");
    const auto reread = Drawing::fromData(again);
    require(reread.has_value(), "a written drawing reads back");
    require(*reread == *drawing, "the drawing read back is equal");

    const QRectF bounds = drawing->bounds();
    require(drawing->isEmpty() == bounds.isNull(), "empty exactly when there are no bounds");
    if (!drawing->isEmpty()) {
        // A small picture of the whole drawing, whatever its extent.
        const double scale = 64.0 / std::max(bounds.width(), bounds.height());
        (void)drawing->image(bounds, scale);
    }
    return 0;
}
