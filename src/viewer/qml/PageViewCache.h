#pragma once

// What the page view shows of each page's content, and the workers that draw it.
//
// Each page shown gets a display list, recorded once on a worker (PDFPageContent). From it the
// workers draw, in order of need: a small picture of the whole page (the preview), which stands in
// for the page at any scale the moment it enters the view; then tiles of tileSize pixels at the
// current scale, the ones in view first, then those around the view. Tiles of an earlier scale stay
// as stand-ins, stretched, until the new scale covers the view. Every picture is counted against a
// memory budget; what lies out of view goes first (earlier scales, then tiles farthest from the
// view, then previews of far pages), and nothing in view is ever dropped.
//
// Pictures are handed to the scene graph by PageViewNodes: their image is moved into a texture
// during the scene graph's synchronisation and the image dropped; the picture keeps its id, its
// place and its size in bytes for as long as the texture lives.
//
// Main thread, except for the work in the thread pool.

#include "platform/pdf/PDFRenderer.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QThreadPool>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace sheaf {

class PDFDocument;
class PDFPage;

namespace pageview {

using PictureId = std::uint64_t;

// A picture of part of a page, in points of the page as shown (origin at its upper left).
struct Picture {
    PictureId id = 0; // 0: no picture
    QRectF rect;
    QImage image; // waiting for the scene graph; null once it became a texture
    std::int64_t bytes = 0;
    double opacity = 1; // shown at this opacity
    bool isValid() const { return id != 0; }
};

PictureId newPictureId();

struct Tile {
    enum class State : std::uint8_t { empty, rendering, ready, failed };
    State state = State::empty;
    Picture picture;
    std::shared_ptr<PDFRenderCancellation> cancellation; // while rendering
    std::uint64_t wantedAt = 0; // the last frame that wanted it
    // Ready, but showing the page as it was before its content was read again: shown until the
    // new drawing replaces it.
    bool stale = false;

    bool needsDrawing() const { return state == State::empty || (state == State::ready && stale); }
};

// The tiles of one page at one scale.
struct TileGrid {
    std::uint64_t id = 0;
    double scale = 1; // pixels a point
    int tileSize = 512;
    QSize pixels; // the whole page at this scale
    int columns = 0;
    int rows = 0;
    std::vector<Tile> tiles; // row by row

    // The part of the page tile (column, row) covers, in points.
    QRectF tileRect(int column, int row) const;
    // The tiles over rect (points), as a range of columns and rows; empty when rect misses the page.
    QRect tilesOver(const QRectF& rect) const;
    Tile& at(int column, int row) { return tiles[std::size_t(row * columns + column)]; }
    const Tile& at(int column, int row) const { return tiles[std::size_t(row * columns + column)]; }
};

struct PageContent {
    enum class Recording : std::uint8_t { none, running, done, failed };

    int index = -1;
    QSizeF size; // points, as shown
    PDFPageContent content;
    Recording recording = Recording::none;
    std::uint64_t recordingTicket = 0; // tells the recording that finished from one started since
    Tile preview;
    double previewScale = 0;
    std::vector<std::unique_ptr<TileGrid>> grids; // oldest first; the last one may be the current scale's
    std::uint64_t wantedAt = 0; // the last frame in which the page was in view or about to be
};

// What the view wants this frame.
struct ViewRequest {
    struct Page {
        PDFPage* page = nullptr;
        QRectF visible; // the part in view, in points of the page as shown; empty for a page only expected soon
        QRectF around; // the part worth drawing ahead (visible grown by some margin), in points
        double distance = 0; // how far from the view's centre, for ordering (view points)
    };
    std::vector<Page> pages; // in view first, then those expected soon
    double scale = 1; // pixels a point the tiles should be drawn at
    bool scaleSettled = true; // false while a zoom gesture runs: no new tiles are started
    // The pages move fast (a fling): tiles wait, the workers read pages and draw previews, which is
    // all a page flying past shows.
    bool movingFast = false;
    double previewScale = 0.5; // pixels a point of the previews of pages not drawn yet
    PDFDisplayBox box = PDFDisplayBox::cropBox;
};

class PageViewCache : public QObject {
    Q_OBJECT

public:
    static constexpr int tileSize = 512;

    explicit PageViewCache(QObject* parent = nullptr);
    ~PageViewCache() override;

    // Drops everything; the pages of document are drawn from now on (may be null).
    void setDocument(PDFDocument* document);

    // Bytes the pictures may hold in all; what is in view is kept even above it.
    std::int64_t budget() const { return m_budget; }
    void setBudget(std::int64_t bytes);
    // Bytes the pictures hold now (images waiting for the scene graph and textures).
    std::int64_t bytesInUse() const;

    // Takes the view's wishes for this frame: starts the work they need, cancels work nobody
    // wants any more and drops pictures under the budget.
    void request(const ViewRequest& request);

    // The pages there is anything of; the scene graph shows these.
    const std::map<int, PageContent>& pages() const { return m_pages; }
    std::map<int, PageContent>& pages() { return m_pages; }
    const PageContent* page(int index) const;

    // Called during the scene graph's synchronisation when the textures of the pictures were lost
    // (a new window, a lost graphics context): pictures that had become textures are drawn again.
    void forgetTextures(const std::vector<PictureId>& lost);

    // Renders finished (previews and tiles, for tests and measurements).
    int renderCount() const { return m_renders; }
    // Work waiting or running.
    int pendingCount() const { return int(m_running); }

    // The number of worker threads.
    int threadCount() const { return m_pool.maxThreadCount(); }

signals:
    // Pictures arrived: the view redraws.
    void picturesChanged();
    void renderCountChanged();

private:
    struct Job;
    void pump();
    bool startNext();
    void startRecording(PageContent& page);
    void startTile(PageContent& page, TileGrid* grid, Tile& tile, const QRectF& rect, double scale);
    void finishRecording(int index, const PDFPageContent& content, bool ok, const QImage& preview, double scale);
    void finishTile(int index, std::uint64_t gridId, int slot, const QImage& image,
        const std::shared_ptr<PDFRenderCancellation>& cancellation);
    void dropTile(Tile& tile);
    void dropPage(std::map<int, PageContent>::iterator it);
    TileGrid* currentGrid(PageContent& page, double scale, bool create);
    void enforceBudget();
    bool covered(const PageContent& page, const QRectF& rect) const;
    // Calls visit(grid, current, column, row, tile) for every tile of the page; current: the grid
    // is the one at the requested scale.
    template <typename Visit> void forEachTile(PageContent& page, Visit visit);

    PDFDocument* m_document = nullptr;
    std::map<int, PageContent> m_pages;
    ViewRequest m_request;
    std::uint64_t m_frame = 0;
    std::int64_t m_budget = std::int64_t(160) << 20;
    QThreadPool m_pool;
    std::size_t m_running = 0;
    std::size_t m_runningTiles = 0;
    int m_renders = 0;
    std::uint64_t m_generation = 0; // grows with setDocument: older results are dropped
};

} // namespace pageview
} // namespace sheaf
