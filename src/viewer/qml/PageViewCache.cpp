/*
 * Keeps, for each page of the document, a display list, a whole-page preview picture and grids of
 * tiles at up to four scales, drawn on a pool of worker threads and taken back on this object's
 * thread. request() records which pages and tiles the view wants this frame and cancels work
 * nobody wants. It then trims memory with enforceBudget and starts work with pump(), which calls
 * startNext until the workers are busy or nothing is left. Workers post results back as queued
 * calls; a result counts only if the generation, the recording ticket or the tile's cancellation
 * handle still match. setDocument cancels everything, empties the pages and bumps the generation.
 */
#include "viewer/qml/PageViewCache.h"

#include "platform/pdf/PDFDocument.h"

#include <QRunnable>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

namespace sheaf::pageview {

namespace {

// Pages farther than this from every page in view or expected lose their display list (their
// pictures stay while the budget allows).
constexpr int keptContentDistance = 3;
// A preview is never larger than this many pixels, whatever the page's size.
constexpr double maxPreviewPixels = 1.0e6;
// Grids of earlier scales kept as stand-ins, besides the current one.
constexpr std::size_t maxGrids = 3;

std::int64_t imageBytes(const QImage& image)
{
    return std::int64_t(image.sizeInBytes());
}

// Relative tolerance: 2.0 and 2.000001 differ by 1e-6, within 1e-6 × 2, so they count as one
// scale. Two zeros also compare equal.
bool sameScale(double a, double b)
{
    return std::abs(a - b) <= 1e-6 * std::max(a, b);
}

} // namespace

// Ids start at 1 and only grow, so each picture's id is distinct within the process; the atomic
// lets any thread take one.
PictureId newPictureId()
{
    static std::atomic<PictureId> next { 1 };
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The last column and row are clipped to the page's pixels: with a tile size of 256 and a page 300
// pixels wide at scale 2, column 1 covers pixels 256 to 300, that is points 128 to 150.
QRectF TileGrid::tileRect(int column, int row) const
{
    const int x0 = column * tileSize;
    const int y0 = row * tileSize;
    const int x1 = std::min(pixels.width(), x0 + tileSize);
    const int y1 = std::min(pixels.height(), y0 + tileSize);
    return QRectF(x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale);
}

// Floor for the first tile and ceil minus one for the last, so a rect ending exactly on a tile
// border stops there. With tile size 256, pixels 0 to 512 give columns 0 and 1, not 2. A rect
// wholly outside the page's pixels gives an empty QRect.
QRect TileGrid::tilesOver(const QRectF& rect) const
{
    if (rect.isEmpty() || columns == 0 || rows == 0)
        return {};
    const QRectF px(rect.left() * scale, rect.top() * scale, rect.width() * scale, rect.height() * scale);
    const int c0 = std::clamp(int(std::floor(px.left() / tileSize)), 0, columns - 1);
    const int c1 = std::clamp(int(std::ceil(px.right() / tileSize)) - 1, 0, columns - 1);
    const int r0 = std::clamp(int(std::floor(px.top() / tileSize)), 0, rows - 1);
    const int r1 = std::clamp(int(std::ceil(px.bottom() / tileSize)) - 1, 0, rows - 1);
    if (px.right() <= 0 || px.bottom() <= 0 || px.left() >= pixels.width() || px.top() >= pixels.height()
        || c1 < c0 || r1 < r0)
        return {};
    return QRect(c0, r0, c1 - c0 + 1, r1 - r0 + 1);
}

// Only the last grid counts as current, and only while its scale is the requested one; every
// earlier grid is passed as not current.
template <typename Visit> void PageViewCache::forEachTile(PageContent& page, Visit visit)
{
    for (std::size_t g = 0; g < page.grids.size(); ++g) {
        TileGrid& grid = *page.grids[g];
        const bool current = g + 1 == page.grids.size() && sameScale(grid.scale, m_request.scale);
        for (int r = 0; r < grid.rows; ++r) {
            for (int c = 0; c < grid.columns; ++c)
                visit(grid, current, c, r, grid.at(c, r));
        }
    }
}

namespace {

// Makes the calling worker give way to the interface and scene-graph threads when they compete
// for a core (a lower scheduling weight, once per thread): a frame should not wait for a page
// being drawn ahead of time. Nice 5 weighs a third of the interface's, so pages still come on a
// busy machine.
void yieldToInterface()
{
    // The thread_local initializer runs once per worker thread. Passing the thread id from
    // SYS_gettid with PRIO_PROCESS lowers that thread's nice value alone on Linux, not the whole
    // process.
    static thread_local const bool done = [] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
        return true;
    }();
    (void)done;
}

} // namespace

PageViewCache::PageViewCache(QObject* parent)
    : QObject(parent)
{
    // Two workers at least: one draws what is in view while the other reads the next page.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 4));
    // Workers never expire, so a thread lowered once is reused instead of being replaced by a new
    // one at normal priority.
    m_pool.setExpiryTimeout(-1);

}

// setDocument(nullptr) cancels all work and discards queued jobs; waitForDone then blocks until
// the running jobs return.
PageViewCache::~PageViewCache()
{
    setDocument(nullptr);
    m_pool.waitForDone();
}

// Cancelling and then clearing the pool removes jobs not yet started. Jobs already running still
// post results, but the new generation makes those results ignored. That is also why the running
// counts drop to zero here: those results will never decrement them.
void PageViewCache::setDocument(PDFDocument* document)
{
    for (auto& [index, page] : m_pages) {
        auto cancel = [](Tile& tile) {
            if (tile.cancellation)
                tile.cancellation->cancel();
        };
        cancel(page.preview);
        for (auto& grid : page.grids)
            std::for_each(grid->tiles.begin(), grid->tiles.end(), cancel);
    }
    m_pool.clear();
    m_pages.clear();
    m_document = document;
    ++m_generation;
    m_running = 0;
    m_runningTiles = 0;
    emit picturesChanged();
}

// A negative budget is held at 0, which lets enforceBudget drop every picture it ranks as a
// candidate.
void PageViewCache::setBudget(std::int64_t bytes)
{
    m_budget = std::max<std::int64_t>(0, bytes);
    enforceBudget();
}

// Counts only preview and tile pictures; display lists are not included.
std::int64_t PageViewCache::bytesInUse() const
{
    std::int64_t total = 0;
    for (const auto& [index, page] : m_pages) {
        total += page.preview.picture.bytes;
        for (const auto& grid : page.grids) {
            for (const Tile& tile : grid->tiles)
                total += tile.picture.bytes;
        }
    }
    return total;
}

const PageContent* PageViewCache::page(int index) const
{
    const auto it = m_pages.find(index);
    return it == m_pages.end() ? nullptr : &it->second;
}

// Returns the last grid when its scale matches. Otherwise, with create, it moves an earlier grid
// of that scale to the back or makes a new one. Beyond maxGrids + 1 grids the oldest are dropped,
// their running work cancelled. Example: a page 612 points wide at scale 1.5 gives 918 pixels; the
// 1e-6 keeps a product such as 918.0000001 from gaining a pixel. With tile size 256 that makes
// (918 + 255) / 256 = 4 columns.
TileGrid* PageViewCache::currentGrid(PageContent& page, double scale, bool create)
{
    if (!page.grids.empty() && sameScale(page.grids.back()->scale, scale))
        return page.grids.back().get();
    if (!create || page.size.isEmpty())
        return nullptr;
    // A grid of this scale made earlier becomes the current one again.
    for (auto it = page.grids.begin(); it != page.grids.end(); ++it) {
        if (sameScale((*it)->scale, scale)) {
            auto grid = std::move(*it);
            page.grids.erase(it);
            page.grids.push_back(std::move(grid));
            return page.grids.back().get();
        }
    }
    auto grid = std::make_unique<TileGrid>();
    // Grid ids start at 1 and are shared by all pages, so finishTile can use id 0 for the preview
    // and find a grid even after grids were reordered or erased.
    static std::uint64_t nextGrid = 1;
    grid->id = nextGrid++;
    grid->scale = scale;
    grid->tileSize = tileSize;
    grid->pixels = QSize(int(std::ceil(page.size.width() * scale - 1e-6)), int(std::ceil(page.size.height() * scale - 1e-6)));
    grid->columns = (grid->pixels.width() + tileSize - 1) / tileSize;
    grid->rows = (grid->pixels.height() + tileSize - 1) / tileSize;
    grid->tiles.resize(std::size_t(grid->columns) * std::size_t(grid->rows));
    page.grids.push_back(std::move(grid));
    while (page.grids.size() > maxGrids + 1) {
        for (Tile& tile : page.grids.front()->tiles)
            dropTile(tile);
        page.grids.erase(page.grids.begin());
    }
    return page.grids.back().get();
}

// Cancels any running job and resets the tile to its default, dropping its picture.
void PageViewCache::dropTile(Tile& tile)
{
    if (tile.cancellation)
        tile.cancellation->cancel();
    tile = Tile();
}

void PageViewCache::dropPage(std::map<int, PageContent>::iterator it)
{
    dropTile(it->second.preview);
    for (auto& grid : it->second.grids) {
        for (Tile& tile : grid->tiles)
            dropTile(tile);
    }
    m_pages.erase(it);
}

// True only when the grid at the requested scale exists and every tile over rect is ready.
// Ready-but-stale tiles count as covering.
bool PageViewCache::covered(const PageContent& page, const QRectF& rect) const
{
    if (page.grids.empty() || !sameScale(page.grids.back()->scale, m_request.scale))
        return false;
    const TileGrid& grid = *page.grids.back();
    const QRect range = grid.tilesOver(rect);
    if (range.isEmpty())
        return false;
    for (int r = range.top(); r <= range.bottom(); ++r) {
        for (int c = range.left(); c <= range.right(); ++c) {
            if (grid.at(c, r).state != Tile::State::ready)
                return false;
        }
    }
    return true;
}

void PageViewCache::request(const ViewRequest& request)
{
    m_request = request;
    // The frame number marks everything wanted by this request; any page or tile whose wantedAt
    // differs is unwanted from now on.
    ++m_frame;
    if (!m_document)
        return;
    for (const ViewRequest::Page& wanted : request.pages) {
        PDFPage* pdfPage = wanted.page;
        if (!pdfPage)
            continue;
        auto [it, added] = m_pages.try_emplace(pdfPage->index());
        PageContent& page = it->second;
        if (added)
            page.index = pdfPage->index();
        page.wantedAt = m_frame;
        // A write may have turned edited annotations into objects of the file: the page is read
        // again and drawn again; its pictures stay until their replacements arrive.
        if (page.content.isValid() && page.recording != PageContent::Recording::running
            && !page.content.matches(*pdfPage)) {
            page.content = PDFPageContent();
            page.recording = PageContent::Recording::none;
            auto outdate = [this](Tile& tile) {
                if (tile.state == Tile::State::ready)
                    tile.stale = true;
                else
                    dropTile(tile);
            };
            outdate(page.preview);
            for (auto& grid : page.grids)
                std::for_each(grid->tiles.begin(), grid->tiles.end(), outdate);
        }
        // A display list is created but not recorded yet; recording none makes startNext record
        // it.
        if (!page.content.isValid() && page.recording != PageContent::Recording::running) {
            page.content = PDFPageContent(*pdfPage, request.box);
            page.size = page.content.size();
            page.recording = PageContent::Recording::none;
        }
        // Pages out of view, or any page during a zoom gesture, get no wanted tiles; they still
        // keep their display list and preview.
        if (wanted.visible.isEmpty() || !request.scaleSettled)
            continue;
        if (TileGrid* grid = currentGrid(page, request.scale, true)) {
            const QRect range = grid->tilesOver(wanted.around.united(wanted.visible));
            for (int r = range.top(); r <= range.bottom() && !range.isEmpty(); ++r) {
                for (int c = range.left(); c <= range.right(); ++c)
                    grid->at(c, r).wantedAt = m_frame;
            }
        }
    }
    // Work for tiles nobody wants any more stops; tiles of earlier scales that the current scale
    // covers go.
    for (auto& [index, page] : m_pages) {
        // Running tiles of earlier grids, or current tiles not wanted this frame, are cancelled.
        // An earlier-scale tile whose area the current grid fully covers with ready tiles is
        // dropped.
        forEachTile(page, [&](TileGrid& grid, bool current, int c, int r, Tile& tile) {
            if (tile.state == Tile::State::rendering && (!current || tile.wantedAt != m_frame))
                tile.cancellation->cancel();
            else if (!current && tile.state != Tile::State::rendering && tile.picture.isValid()
                && covered(page, grid.tileRect(c, r)))
                dropTile(tile);
        });
    }
    enforceBudget();
    pump();
}

void PageViewCache::enforceBudget()
{
    // Pages far from everything wanted give up their display list, and those with nothing left go.
    std::vector<int> wanted;
    for (const auto& page : m_request.pages) {
        if (page.page)
            wanted.push_back(page.page->index());
    }
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        PageContent& page = it->second;
        // Distance in page numbers to the nearest wanted page. With no wanted pages it stays at
        // the int maximum, so every unwanted page that is not recording loses its display list.
        int distance = std::numeric_limits<int>::max();
        for (int index : wanted)
            distance = std::min(distance, std::abs(index - page.index));
        if (page.wantedAt != m_frame && distance > keptContentDistance
            && page.recording != PageContent::Recording::running) {
            page.content = PDFPageContent();
            page.recording = PageContent::Recording::none;
        }
        bool holds = page.preview.state != Tile::State::empty;
        for (const auto& grid : page.grids) {
            for (const Tile& tile : grid->tiles)
                holds = holds || tile.state != Tile::State::empty;
        }
        // A page that holds no picture, is not wanted and is not recording is erased outright.
        if (!holds && page.wantedAt != m_frame && page.recording != PageContent::Recording::running)
            it = m_pages.erase(it);
        else
            ++it;
    }

    std::int64_t total = bytesInUse();
    if (total <= m_budget)
        return;
    // Candidates, cheapest loss first: (rank, age, distance, tile).
    struct Candidate {
        // Rank 0 is an earlier-scale tile out of view; 1 is an earlier-scale tile in view; 2 is a
        // current tile out of view and not wanted, or an unwanted page's preview; 3 is a current
        // tile out of view but wanted around it. Current tiles in view, and previews of wanted
        // pages, are never candidates.
        int rank;
        std::uint64_t wantedAt;
        double distance;
        Tile* tile;
    };
    std::vector<Candidate> candidates;
    std::map<int, QRectF> visible;
    for (const auto& page : m_request.pages) {
        if (page.page && !page.visible.isEmpty())
            visible[page.page->index()] = page.visible;
    }
    for (auto& [index, page] : m_pages) {
        const auto seen = visible.find(index);
        const bool inView = seen != visible.end();
        forEachTile(page, [&](TileGrid& grid, bool current, int c, int r, Tile& tile) {
            if (!tile.picture.isValid())
                return;
            const QRectF rect = grid.tileRect(c, r);
            const bool shown = inView && rect.intersects(seen->second);
            // In-view distance is measured in pixels from the tile's centre to the view's centre.
            // A page out of view gets 1e9 plus its gap to the first wanted page, so it sorts
            // beyond any tile of a page in view.
            const double distance = inView ? QLineF(rect.center(), seen->second.center()).length() * grid.scale
                                           : 1e9 + std::abs(index - (wanted.empty() ? 0 : wanted.front()));
            if (!current)
                candidates.push_back({ shown ? 1 : 0, tile.wantedAt, -distance, &tile });
            else if (!shown)
                candidates.push_back({ tile.wantedAt == m_frame ? 3 : 2, tile.wantedAt, -distance, &tile });
        });
        if (page.preview.picture.isValid() && page.wantedAt != m_frame) {
            const double distance = 1e9 + std::abs(index - (wanted.empty() ? 0 : wanted.front()));
            candidates.push_back({ 2, page.wantedAt, -distance, &page.preview });
        }
    }
    // Lower rank first, then the oldest wantedAt, then the largest distance, since distance is
    // stored negated.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.wantedAt != b.wantedAt)
            return a.wantedAt < b.wantedAt;
        return a.distance < b.distance;
    });
    // Drops candidates in that order until the total fits; any running job on a dropped tile is
    // cancelled as well.
    for (const Candidate& candidate : candidates) {
        if (total <= m_budget)
            break;
        total -= candidate.tile->picture.bytes;
        dropTile(*candidate.tile);
    }
}

void PageViewCache::pump()
{
    // Starts jobs until every pool thread has one or startNext finds nothing to start.
    while (m_running < std::size_t(m_pool.maxThreadCount()) && startNext()) { }
}

// Starts at most one job per call, in priority order, and returns whether it started one.
bool PageViewCache::startNext()
{
    if (!m_document)
        return false;
    const ViewRequest& request = m_request;
    auto entry = [this](const ViewRequest::Page& wanted) -> PageContent* {
        const auto it = wanted.page ? m_pages.find(wanted.page->index()) : m_pages.end();
        return it == m_pages.end() ? nullptr : &it->second;
    };
    auto needsRecording = [](const PageContent& page) {
        return page.content.isValid() && page.recording == PageContent::Recording::none;
    };
    auto needsPreview = [](const PageContent& page) {
        return page.recording == PageContent::Recording::done && page.preview.needsDrawing();
    };
    // The tile of the current grid over rect nearest to the centre of centreRect that is not drawn.
    // One worker stays free of tiles, for the next page's display list and preview.
    const bool tileWorkerFree = m_runningTiles + 1 < std::size_t(m_pool.maxThreadCount());
    auto nextTile = [&](PageContent& page, const QRectF& rect, const QRectF& centreRect) -> bool {
        if (page.recording != PageContent::Recording::done || !request.scaleSettled || request.movingFast
            || !tileWorkerFree)
            return false;
        TileGrid* grid = currentGrid(page, request.scale, false);
        if (!grid)
            return false;
        // The first tile of a grid is drawn alone: it fills MuPDF's store with the page's decoded
        // pictures and glyphs, which the other tiles then share instead of each decoding them.
        bool drawn = false;
        bool drawing = false;
        for (const Tile& tile : grid->tiles) {
            drawn = drawn || tile.state == Tile::State::ready;
            drawing = drawing || tile.state == Tile::State::rendering;
        }
        if (drawing && !drawn)
            return false;
        // Picks the undrawn tile whose centre lies nearest the centre of centreRect, so drawing
        // spreads outward from the middle of the view.
        const QRect range = grid->tilesOver(rect);
        if (range.isEmpty())
            return false;
        const QPointF centre = centreRect.center();
        Tile* best = nullptr;
        QRectF bestRect;
        double bestDistance = 0;
        for (int r = range.top(); r <= range.bottom(); ++r) {
            for (int c = range.left(); c <= range.right(); ++c) {
                Tile& tile = grid->at(c, r);
                if (!tile.needsDrawing())
                    continue;
                const QRectF tileRect = grid->tileRect(c, r);
                const double distance = QLineF(tileRect.center(), centre).length();
                if (!best || distance < bestDistance) {
                    best = &tile;
                    bestRect = tileRect;
                    bestDistance = distance;
                }
            }
        }
        if (!best)
            return false;
        startTile(page, grid, *best, bestRect, grid->scale);
        return true;
    };

    // 1. Pages in view: their display list and preview, then their tiles.
    for (const auto& wanted : request.pages) {
        PageContent* page = entry(wanted);
        if (!page || wanted.visible.isEmpty())
            continue;
        if (needsRecording(*page)) {
            startRecording(*page);
            return true;
        }
    }
    for (const auto& wanted : request.pages) {
        PageContent* page = entry(wanted);
        if (page && !wanted.visible.isEmpty() && needsPreview(*page)) {
            startTile(*page, nullptr, page->preview, QRectF(QPointF(), page->size), page->previewScale);
            return true;
        }
    }
    for (const auto& wanted : request.pages) {
        PageContent* page = entry(wanted);
        if (page && !wanted.visible.isEmpty() && nextTile(*page, wanted.visible, wanted.visible))
            return true;
    }
    // What lies out of view is drawn only while the budget has room for it: drawn and dropped
    // again at once, it would keep the workers busy for nothing.
    const std::int64_t room = m_budget - bytesInUse();
    // Bytes per square point of a preview at 4 bytes a pixel. At preview scale 0.5 that is 1 byte,
    // so a 612 × 792 page needs about 485 KB of room.
    const double previewBytes = 4 * request.previewScale * request.previewScale;
    // 2. Pages expected soon: display list and preview, so they show at once when they arrive.
    for (const auto& wanted : request.pages) {
        PageContent* page = entry(wanted);
        if (!page || !wanted.visible.isEmpty())
            continue;
        // A page whose size is not known yet is assumed to be 612 × 792 points.
        const QSizeF size = page->size.isEmpty() ? QSizeF(612, 792) : page->size;
        if (double(room) < previewBytes * size.width() * size.height())
            continue;
        if (needsRecording(*page)) {
            startRecording(*page);
            return true;
        }
        if (needsPreview(*page)) {
            startTile(*page, nullptr, page->preview, QRectF(QPointF(), page->size), page->previewScale);
            return true;
        }
    }
    // 3. Tiles around the view.
    if (room < std::int64_t(4) * tileSize * tileSize)
        return false;
    for (const auto& wanted : request.pages) {
        PageContent* page = entry(wanted);
        if (page && !wanted.visible.isEmpty() && nextTile(*page, wanted.around, wanted.visible))
            return true;
    }
    return false;
}

// The ticket lets finishRecording ignore the result of an earlier recording of the same page. The
// preview scale is capped at maxPreviewPixels: a 612 × 792 page (484,704 square points) at preview
// scale 2 would take about 1.94 million pixels, so the scale becomes sqrt(1e6 / 484,704), about
// 1.436.
void PageViewCache::startRecording(PageContent& page)
{
    page.recording = PageContent::Recording::running;
    const std::uint64_t ticket = ++page.recordingTicket;
    const int index = page.index;
    const PDFPageContent content = page.content;
    double scale = m_request.previewScale;
    const double area = page.size.width() * page.size.height();
    if (area > 0 && area * scale * scale > maxPreviewPixels)
        scale = std::sqrt(maxPreviewPixels / area);
    page.previewScale = scale;
    if (page.preview.cancellation)
        page.preview.cancellation->cancel();
    page.preview.state = Tile::State::rendering;
    page.preview.cancellation = std::make_shared<PDFRenderCancellation>();
    const QSizeF size = page.size;
    const std::uint64_t generation = m_generation;
    ++m_running;
    // The worker records the display list and then draws the preview from it on the same thread.
    // It posts both back as one queued call on this object's thread.
    m_pool.start([this, content, ticket, index, scale, size, generation] {
        yieldToInterface();
        const bool ok = content.record();
        QImage preview = ok ? content.render(QRectF(QPointF(), size), scale) : QImage();
        QMetaObject::invokeMethod(
            this,
            [this, content, ticket, index, ok, preview = std::move(preview), scale, generation] {
                // A result from before setDocument is dropped without touching m_running, which
                // setDocument already reset.
                if (generation != m_generation)
                    return;
                --m_running;
                auto it = m_pages.find(index);
                // The result is used only when the page still exists and no newer recording has
                // started; pump runs in either case, since a worker is free again.
                if (it != m_pages.end() && it->second.recordingTicket == ticket)
                    finishRecording(index, content, ok, preview, scale);
                pump();
            },
            Qt::QueuedConnection);
    });
}

void PageViewCache::finishRecording(int index, const PDFPageContent& content, bool ok, const QImage& preview, double scale)
{
    PageContent& page = m_pages[index];
    // On failure an earlier preview picture stays ready; without one, the preview becomes failed.
    if (!ok) {
        page.recording = PageContent::Recording::failed;
        page.preview.cancellation.reset();
        page.preview.state = page.preview.picture.isValid() ? Tile::State::ready : Tile::State::failed;
        emit picturesChanged();
        return;
    }
    page.content = content;
    page.recording = PageContent::Recording::done;
    page.preview.cancellation.reset();
    if (preview.isNull()) {
        page.preview.state = page.preview.picture.isValid() ? Tile::State::ready : Tile::State::failed;
    } else {
        page.preview.state = Tile::State::ready;
        page.preview.stale = false;
        page.preview.picture = Picture { newPictureId(), QRectF(QPointF(), page.size), preview, imageBytes(preview) };
        page.previewScale = scale;
        ++m_renders;
        emit renderCountChanged();
    }
    enforceBudget();
    emit picturesChanged();
}

// A tile is found again by its grid's id and its slot in that grid's vector, not by pointer, since
// grids can be moved or erased before the result arrives. Grid id 0 with slot -1 means the
// preview.
void PageViewCache::startTile(PageContent& page, TileGrid* grid, Tile& tile, const QRectF& rect, double scale)
{
    tile.state = Tile::State::rendering;
    tile.cancellation = std::make_shared<PDFRenderCancellation>();
    const int index = page.index;
    const std::uint64_t gridId = grid ? grid->id : 0;
    const int slot = grid ? int(&tile - grid->tiles.data()) : -1;
    const PDFPageContent content = page.content;
    const auto cancellation = tile.cancellation;
    const std::uint64_t generation = m_generation;
    ++m_running;
    const bool isTile = grid != nullptr;
    m_runningTiles += isTile;
    m_pool.start([this, content, rect, scale, cancellation, index, gridId, slot, generation, isTile] {
        yieldToInterface();
        // A job cancelled before it starts returns a null image without drawing.
        QImage image = cancellation->isCancelled() ? QImage() : content.render(rect, scale, cancellation.get());
        QMetaObject::invokeMethod(
            this,
            [this, index, gridId, slot, image = std::move(image), cancellation, generation, isTile] {
                if (generation != m_generation)
                    return;
                --m_running;
                m_runningTiles -= isTile;
                finishTile(index, gridId, slot, image, cancellation);
                pump();
            },
            Qt::QueuedConnection);
    });
}

// The tile's rectangle comes back from its slot: with 4 columns, slot 9 is column 1, row 2.
void PageViewCache::finishTile(int index, std::uint64_t gridId, int slot, const QImage& image,
    const std::shared_ptr<PDFRenderCancellation>& cancellation)
{
    const auto it = m_pages.find(index);
    if (it == m_pages.end())
        return;
    PageContent& page = it->second;
    Tile* tile = nullptr;
    QRectF rect;
    if (gridId == 0) {
        tile = &page.preview;
        rect = QRectF(QPointF(), page.size);
    } else {
        for (auto& grid : page.grids) {
            if (grid->id == gridId && slot >= 0 && slot < int(grid->tiles.size())) {
                tile = &grid->tiles[std::size_t(slot)];
                rect = grid->tileRect(slot % grid->columns, slot / grid->columns);
            }
        }
    }
    // A dropped or restarted tile holds a different handle, or none, so a late result for it is
    // ignored.
    if (!tile || tile->cancellation != cancellation)
        return; // dropped meanwhile
    tile->cancellation.reset();
    // A null image means cancelled or failed. An existing stale picture stays ready; otherwise the
    // tile becomes empty if it was cancelled, or failed if not.
    if (image.isNull()) {
        if (tile->picture.isValid())
            tile->state = Tile::State::ready; // the stale picture stays
        else
            tile->state = cancellation->isCancelled() ? Tile::State::empty : Tile::State::failed;
        return;
    }
    tile->state = Tile::State::ready;
    tile->stale = false;
    tile->picture = Picture { newPictureId(), rect, image, imageBytes(image) };
    ++m_renders;
    emit renderCountChanged();
    enforceBudget();
    emit picturesChanged();
}

// Tiles and previews whose texture ids were lost go back to default tiles, with no picture and no
// running job.
void PageViewCache::forgetTextures(const std::vector<PictureId>& lost)
{
    const std::unordered_set<PictureId> ids(lost.begin(), lost.end());
    for (auto& [index, page] : m_pages) {
        if (ids.count(page.preview.picture.id))
            page.preview = Tile();
        for (auto& grid : page.grids) {
            for (Tile& tile : grid->tiles) {
                if (ids.count(tile.picture.id))
                    tile = Tile();
            }
        }
    }
}

} // namespace sheaf::pageview
