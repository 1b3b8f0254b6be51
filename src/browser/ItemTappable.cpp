/*
 * Decides what a tap on a cell does, and returns whether the item should be opened.
 */
#include "browser/ItemTappable.h"

#include "analytics/AnalyticsProtocol.h"

#include <QVariantMap>

namespace sheaf {

bool ItemTappable::handleTap(const Item& item, EditProperties& selection, AnalyticsProtocol* analytics)
{
    // While selecting, every kind of item, archives included, only toggles its selection, and
    // nothing opens.
    if (selection.isEditing) {
        selection.toggle(metadata(item).url());
        return false;
    }
    if (const auto* zip = std::get_if<ZIPURL>(&item)) {
        decompressZIP(*zip);
        return false;
    }
    if (const auto* rar = std::get_if<RARURL>(&item)) {
        decompressRAR(*rar);
        return false;
    }
    // Folders open without sending an event.
    if (std::holds_alternative<PDFURL>(item) && analytics)
        analytics->trackEvent(QStringLiteral("Home_Tap_File"), QVariantMap());
    return true;
}

} // namespace sheaf
