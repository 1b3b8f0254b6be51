#pragma once

// What the browser's view-models are given at creation: the file manager, the analytics facade,
// the thumbnail cache with the generator that fills it, and the page-count cache. Only the file
// manager is required.

#include "analytics/AnalyticsProtocol.h"
#include "browser/PageCountCache.h"
#include "store/PDFFileManager.h"
#include "store/ThumbnailCacheManager.h"

#include <memory>

namespace sheaf {

struct BrowserServices {
    PDFFileManaging* manager = nullptr;
    std::shared_ptr<AnalyticsProtocol> analytics;
    std::shared_ptr<ThumbnailCacheManager> thumbnailCache;
    std::shared_ptr<ThumbnailGenerator> thumbnailGenerator;
    PageCountCache* pageCounts = &PageCountCache::shared();
    // The application's display name: the title of the library root and of the folder tree's
    // root row.
    QString applicationDisplayName = QStringLiteral("Sheaf");
};

// The value of the "View" parameter of every browser event.
inline const QString directoriesView = QStringLiteral("Directories");

} // namespace sheaf
