#pragma once

// The tap on an item cell, shared by every cell view-model: while the screen is selecting a tap
// toggles the item's membership of the selection; otherwise an archive is extracted where it lies,
// and a folder or a document asks to be opened.

#include "browser/EditProperties.h"
#include "store/ExtractionProgress.h"
#include "store/ItemKinds.h"

namespace sheaf {

class AnalyticsProtocol;

class ItemTappable {
public:
    virtual ~ItemTappable() = default;

    virtual ExtractionProgress* progress() const = 0;
    virtual void setProgress(ExtractionProgress* progress) = 0;
    virtual void decompressZIP(const ZIPURL& item) = 0;
    virtual void decompressRAR(const RARURL& item) = 0;

    // Acts on a tap on item with the screen's selection; true when the cell should open the item.
    // A document reports "Home_Tap_File" through analytics (when given).
    bool handleTap(const Item& item, EditProperties& selection, AnalyticsProtocol* analytics);
};

// Whether a cell follows its navigation link after a tap.
inline bool shouldNavigate(bool tapResult, bool isBlockingNavigation)
{
    return tapResult && !isBlockingNavigation;
}

} // namespace sheaf
