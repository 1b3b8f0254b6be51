#pragma once

// What the browser's view-models are given at creation: the file manager, the background work
// that imports run on, the analytics facade, the thumbnail cache with the generator that fills it,
// and the page-count cache. The file manager and the background work are required; without a
// page-count cache every count opens its document.

#include "analytics/AnalyticsProtocol.h"
#include "browser/PageCountCache.h"
#include "store/BackgroundWork.h"
#include "store/PDFFileManager.h"
#include "store/ThumbnailCacheManager.h"

#include <memory>

namespace sheaf {

struct BrowserServices {
    PDFFileManaging* manager = nullptr;
    BackgroundWork* work = nullptr;
    std::shared_ptr<AnalyticsProtocol> analytics;
    std::shared_ptr<ThumbnailCacheManager> thumbnailCache;
    std::shared_ptr<ThumbnailGenerator> thumbnailGenerator;
    PageCountCache* pageCounts = nullptr;
    // The application's display name (BuildConfiguration::displayName()): the title of the
    // library root and of the folder tree's root row.
    QString applicationDisplayName;
};

// The value of the "View" parameter of every browser event.
inline const QString directoriesView = QStringLiteral("Directories");

} // namespace sheaf
