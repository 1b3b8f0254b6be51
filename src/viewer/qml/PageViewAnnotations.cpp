/*
 * Turns a page's annotations and the model's shape layers into images for the scene graph.
 * AnnotationPictures::update is called for one page with the scale, the rect in view, the rect
 * worth drawing ahead, a clock and a deadline. It matches its entries to the page's annotation
 * list and draws each changed ("live") annotation alone, plain ink strokes bit by bit in small
 * tiles. Once an annotation has gone settleMs without change at a settled scale, it goes back into
 * the layer tiles, grids of pixels per scale that hold every other annotation flattened. forget
 * drops pictures whose ids were lost, so that update draws them again. OverlayPictures redraws
 * every shape layer at each call and keeps each layer's picture id.
 */
#include "viewer/qml/PageViewAnnotations.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace sheaf::pageview {

namespace {

// A picture of an annotation is never larger than this; beyond it, it is left out.
constexpr double maxPicturePixels = 1 << 25;

bool sameScale(double a, double b)
{
    return std::abs(a - b) <= 1e-6 * std::max(a, b);
}

} // namespace

// Grows rect outward to whole pixels at scale, so an image of it maps onto the pixel grid exactly.
// Rect left 10.3, width 5, scale 2: x0 = floor(20.6) = 20 and x1 = ceil(30.6) = 31, giving left 10
// and width 5.5. The 1e-6 slack keeps an edge already on the grid from growing a pixel through
// rounding.
QRectF alignedToPixels(const QRectF& rect, double scale)
{
    // The negated test also catches a NaN scale.
    if (rect.isEmpty() || !(scale > 0))
        return {};
    const double x0 = std::floor(rect.left() * scale + 1e-6);
    const double y0 = std::floor(rect.top() * scale + 1e-6);
    const double x1 = std::ceil(rect.right() * scale - 1e-6);
    const double y1 = std::ceil(rect.bottom() * scale - 1e-6);
    return QRectF(x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale);
}

// Display points the annotation may touch. The margin is the line width, capped at 200, plus 3 for
// half the stroke, its caps and antialiasing; without a border the width counts as 1, so the
// margin is 4.
QRectF AnnotationPictures::paintedArea(const PDFAnnotation& annotation, const QTransform& pageToDisplay)
{
    const double width = annotation.border() ? annotation.border()->lineWidth : 1.0;
    const double margin = std::min(width, 200.0) + 3;
    // An ink stroke paints along its paths, which may cover much less than its bounds (a stroke
    // being drawn has the whole page for bounds).
    QRectF area;
    // Ink paths are relative to the bounds' top-left corner, hence the translation. With no paths,
    // or only empty ones, the area stays null and the bounds are used.
    if (annotation.type() == QLatin1String("Ink") && !dynamic_cast<const PDFImageAnnotation*>(&annotation)) {
        for (const QPainterPath& path : annotation.paths())
            area = area.united(path.controlPointRect().translated(annotation.bounds().topLeft()));
    }
    // The bounds are normalized so that bounds with a negative width or height still give a proper
    // area.
    if (area.isNull())
        area = annotation.bounds().normalized();
    return pageToDisplay.mapRect(area).adjusted(-margin, -margin, margin, margin);
}

namespace {

// Draws with the painter's current transform. Save and restore keep the opacity off the next
// annotation, since drawTile paints many annotations with one painter.
void paint(QPainter& painter, const PDFAnnotation& annotation, PDFDisplayBox box)
{
    // A highlight multiplies its colour into the page under it. Drawn apart from the page it would
    // hide the text, so it shows as a translucent layer instead.
    const bool highlight = annotation.type() == QLatin1String("Highlight");
    if (highlight) {
        painter.save();
        painter.setOpacity(0.4);
    }
    annotation.draw(painter, box);
    if (highlight)
        painter.restore();
}

// An ink stroke of ours (not a picture) that shows: drawn opaque and shown at its colour's opacity.
bool isPlainInk(const PDFAnnotation& annotation)
{
    // Ink with a fully transparent colour goes through the general drawing instead, so it never
    // gets ink tiles.
    return annotation.type() == QLatin1String("Ink") && annotation.color().alpha() > 0
        && !dynamic_cast<const PDFImageAnnotation*>(&annotation);
}

// A transparent image for rect (points, on the pixel grid of scale).
QImage canvas(const QRectF& rect, double scale)
{
    // Beyond maxPicturePixels (1 << 25 pixels, 128 MiB at 4 bytes each) a null image comes back
    // and callers draw nothing; a rect under half a pixel high or wide also gives a null image.
    const QSize size(int(std::lround(rect.width() * scale)), int(std::lround(rect.height() * scale)));
    if (size.isEmpty() || double(size.width()) * size.height() > maxPicturePixels)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

// The picture becomes image, over rect; it keeps its id (and so its node on screen).
void keepImage(Picture& picture, QImage image, const QRectF& rect)
{
    // The id is given once and then kept across redraws, so the node on screen is reused. With a
    // null image the rect is emptied, so no node claims an area without pixels.
    if (!picture.isValid())
        picture.id = newPictureId();
    picture.rect = image.isNull() ? QRectF() : rect;
    picture.bytes = std::int64_t(image.sizeInBytes());
    picture.image = std::move(image);
}

// The painter maps page points into the image of rect.
void prepare(QPainter& painter, const QTransform& pageToDisplay, const QRectF& rect, double scale)
{
    // Page points go to display points (pageToDisplay), then to pixels (scale), then shift so the
    // rect's top-left pixel is the image origin. The shift is rounded to match alignedToPixels: a
    // rect at left 10 with scale 2 shifts by -20.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(pageToDisplay * QTransform::fromScale(scale, scale)
        * QTransform::fromTranslate(-std::round(rect.left() * scale), -std::round(rect.top() * scale)));
}

} // namespace

// Null when the canvas is refused; update then keeps an empty picture for the annotation.
QImage AnnotationPictures::draw(const PDFAnnotation& annotation, const QTransform& pageToDisplay, PDFDisplayBox box,
    const QRectF& rect, double scale)
{
    QImage image = canvas(rect, scale);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    prepare(painter, pageToDisplay, rect, scale);
    paint(painter, annotation, box);
    return image;
}

// Tiles are numbered row by row, columns to a row. The last column and row end at the pixel size
// of the page, so they can be narrower than tileSize.
QRectF AnnotationPictures::LayerSet::tileRect(int index) const
{
    const int column = index % columns;
    const int row = index / columns;
    const int size = PageViewCache::tileSize;
    const int x0 = column * size;
    const int y0 = row * size;
    const int x1 = std::min(pixels.width(), x0 + size);
    const int y1 = std::min(pixels.height(), y0 + size);
    return QRectF(x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale);
}

// Uses the same TileGrid arithmetic as the page content, so both kinds of tiles agree on which
// tiles cover a rect.
QRect AnnotationPictures::LayerSet::tilesOver(const QRectF& rect) const
{
    TileGrid grid;
    grid.scale = scale;
    grid.tileSize = PageViewCache::tileSize;
    grid.pixels = pixels;
    grid.columns = columns;
    grid.rows = rows;
    return grid.tilesOver(rect);
}

// Draws a stroke that is being added to without redrawing what is already drawn. When scale, area,
// colour, width and bounds match and the earlier paths are a prefix of the current ones, only the
// new paths are painted into the tiles they cross; otherwise all is reset and drawn from the first
// path. Paths are drawn opaque and the tile carries the colour's alpha as opacity, so overlapping
// paths do not darken one another.
void AnnotationPictures::drawLiveInk(
    Entry& entry, const PDFAnnotation& annotation, const QTransform& pageToDisplay, const QRectF& area, double scale)
{
    QColor opaque = annotation.color().toRgb();
    opaque.setAlpha(255);
    const double width = annotation.border() ? annotation.border()->lineWidth : 1.0;
    const std::vector<QPainterPath>& paths = annotation.paths();
    // The bounds must match because paths are placed relative to their top-left corner; moving it
    // would shift every pixel already drawn.
    const bool grew = !entry.inkPaths.empty() && sameScale(entry.scale, scale) && entry.inkArea == area
        && entry.inkColor == opaque && entry.inkWidth == width && entry.inkBounds == annotation.bounds()
        && paths.size() >= entry.inkPaths.size() && std::equal(entry.inkPaths.begin(), entry.inkPaths.end(), paths.begin());
    std::size_t from = entry.inkPaths.size();
    if (!grew) {
        entry.inkTiles.clear();
        entry.inkPaths.clear();
        from = 0;
    }
    // The new paths, by the tiles they cross.
    const double margin = std::min(width, 200.0) / 2 + 2;
    const QPointF origin = annotation.bounds().topLeft();
    std::map<int, std::vector<std::size_t>> touched;
    for (std::size_t i = from; i < paths.size(); ++i) {
        const QRectF painted = pageToDisplay.mapRect(paths[i].controlPointRect().translated(origin))
                                   .adjusted(-margin, -margin, margin, margin)
                                   .intersected(area);
        if (painted.isEmpty())
            continue;
        // Tiles are keyed row * 65536 + column, so columns are clamped into 0 ... 65535 to keep
        // one row's keys from running into the next; rows below 0 give no tile, since r1 is then
        // below r0.
        const int c0 = std::max(0, int(std::floor(painted.left() * scale / inkTileSize)));
        const int r0 = std::max(0, int(std::floor(painted.top() * scale / inkTileSize)));
        const int c1 = std::min(65535, int(std::floor(painted.right() * scale / inkTileSize)));
        const int r1 = int(std::floor(painted.bottom() * scale / inkTileSize));
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c)
                touched[r * 65536 + c].push_back(i);
        }
    }
    for (const auto& [index, drawn] : touched) {
        InkTile& tile = entry.inkTiles[index];
        const int column = index % 65536;
        const int row = index / 65536;
        // The tile's rect in display points: with scale 2, column 3 starts at 3 * inkTileSize / 2.
        const QRectF rect(column * double(inkTileSize) / scale, row * double(inkTileSize) / scale,
            inkTileSize / scale, inkTileSize / scale);
        // A tile's pixels are made once and kept, so the new paths are painted over what the
        // earlier paths left.
        if (tile.pixels.isNull()) {
            tile.pixels = QImage(inkTileSize, inkTileSize, QImage::Format_ARGB32_Premultiplied);
            if (tile.pixels.isNull())
                continue;
            tile.pixels.fill(Qt::transparent);
        }
        QPainter painter(&tile.pixels);
        prepare(painter, pageToDisplay, rect, scale);
        painter.setPen(QPen(opaque, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.translate(origin);
        for (const std::size_t i : drawn)
            painter.drawPath(paths[i]);
        painter.end();
        keepImage(tile.picture, tile.pixels, rect);
        // Applied at each redraw, since the colour's alpha may have changed.
        tile.picture.opacity = annotation.color().alphaF();
    }
    // Records the paths now drawn, so the next call only paints what follows them.
    entry.inkPaths.insert(entry.inkPaths.end(), paths.begin() + std::ptrdiff_t(from), paths.end());
    entry.inkColor = opaque;
    entry.inkWidth = width;
    entry.inkBounds = annotation.bounds();
    entry.inkArea = area;
}

// Reorders the entries to match annotations, reusing an entry by the annotation's address. It
// returns early when the order is unchanged and every annotation is still alive.
void AnnotationPictures::syncEntries(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations)
{
    bool same = annotations.size() == m_entries.size();
    for (std::size_t i = 0; same && i < annotations.size(); ++i)
        same = m_entries[i].key == annotations[i].get() && !m_entries[i].annotation.expired();
    if (same)
        return;
    // While m_changeCount still holds all ones, update has not run yet, so every annotation found
    // is one the page held when first shown.
    const bool first = m_changeCount == ~std::uint64_t(0);
    std::unordered_map<const PDFAnnotation*, std::size_t> previous;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Expired entries are left out, so a new annotation that happens to get an old one's
        // address is not taken for it.
        if (!m_entries[i].annotation.expired())
            previous.emplace(m_entries[i].key, i);
    }
    std::vector<bool> kept(m_entries.size(), false);
    std::vector<Entry> entries;
    entries.reserve(annotations.size());
    for (const auto& annotation : annotations) {
        const auto it = previous.find(annotation.get());
        if (it != previous.end()) {
            kept[it->second] = true;
            entries.push_back(std::move(m_entries[it->second]));
            continue;
        }
        Entry entry;
        entry.annotation = annotation;
        entry.key = annotation.get();
        // What the page held when first shown lies in the tiles; what comes later is being added
        // now, and is drawn alone until it settles.
        entry.live = !first;
        entries.push_back(std::move(entry));
    }
    // Annotations gone from the page take their place in the tiles with them.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // A removed annotation that was in the tiles has those tiles marked, so they are redrawn
        // without it. A live one never was in them.
        if (!kept[i] && !m_entries[i].live)
            markTiles(m_entries[i].painted);
    }
    m_entries = std::move(entries);
}

// Visits only tiles that already exist, in every scale's set. Tiles not made yet are drawn from
// the entries later anyway.
template <typename Visit>
void AnnotationPictures::forTilesOver(const QRectF& area, Visit visit)
{
    if (area.isEmpty())
        return;
    for (LayerSet& set : m_sets) {
        const QRect range = set.tilesOver(area);
        for (int r = range.top(); r <= range.bottom() && !range.isEmpty(); ++r) {
            for (int c = range.left(); c <= range.right(); ++c) {
                const int index = r * set.columns + c;
                const auto it = set.tiles.find(index);
                if (it != set.tiles.end())
                    visit(set, index, it->second);
            }
        }
    }
}

void AnnotationPictures::markTiles(const QRectF& area)
{
    forTilesOver(area, [](LayerSet&, int, LayerTile& tile) {
        // Urgent tiles are drawn even once the deadline has passed, so no removed or moved
        // annotation lingers on screen.
        tile.urgent = true;
        tile.drawn = false;
    });
}

// Paints one annotation on top of the existing tile pixels. This is right only when no tiled
// annotation lies above it.
void AnnotationPictures::paintOntoTiles(
    const PDFAnnotation& annotation, const QRectF& area, const QTransform& pageToDisplay, PDFDisplayBox box)
{
    forTilesOver(area, [&](LayerSet& set, int index, LayerTile& tile) {
        // A tile that was never drawn, is already due for a redraw, or lost its pixels (rect
        // valid, pixels null) cannot be painted over, so it is marked for a full redraw instead.
        if (!tile.drawn || tile.urgent || (tile.picture.rect.isValid() && tile.pixels.isNull())) {
            tile.urgent = true;
            tile.drawn = false;
            return;
        }
        const QRectF rect = set.tileRect(index);
        if (tile.pixels.isNull())
            tile.pixels = canvas(rect, set.scale);
        if (tile.pixels.isNull())
            return;
        QPainter painter(&tile.pixels);
        prepare(painter, pageToDisplay, rect, set.scale);
        paint(painter, annotation, box);
        painter.end();
        ++m_draws;
        keepImage(tile.picture, tile.pixels, rect);
    });
}

// Paints every tiled (non-live) annotation that touches the tile, in the page's order. The canvas
// is made only when an annotation touches the tile, so an empty tile gets a null image and an
// empty rect, yet still counts as drawn. If the canvas is refused, the tile stays drawn with
// nothing in it.
void AnnotationPictures::drawTile(
    LayerSet& set, int index, LayerTile& tile, const QTransform& pageToDisplay, PDFDisplayBox box)
{
    const QRectF rect = set.tileRect(index);
    QImage image;
    QPainter painter;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.live || !entry.painted.intersects(rect))
            continue;
        if (image.isNull()) {
            image = canvas(rect, set.scale);
            if (image.isNull())
                break;
            painter.begin(&image);
            prepare(painter, pageToDisplay, rect, set.scale);
        }
        // m_annotations has the same order as m_entries: update stores the list right after
        // syncEntries has ordered the entries by it.
        paint(painter, *m_annotations[i], box);
    }
    if (painter.isActive())
        painter.end();
    if (!image.isNull())
        ++m_draws;
    tile.pixels = image;
    keepImage(tile.picture, std::move(image), rect);
    tile.drawn = true;
    tile.urgent = false;
}

// True when every tile over rect exists in the set and is drawn. A rect covering no tile gives
// true.
bool AnnotationPictures::setCovers(const LayerSet& set, const QRectF& rect) const
{
    const QRect range = set.tilesOver(rect);
    for (int r = range.top(); r <= range.bottom() && !range.isEmpty(); ++r) {
        for (int c = range.left(); c <= range.right(); ++c) {
            const auto it = set.tiles.find(r * set.columns + c);
            if (it == set.tiles.end() || !it->second.drawn)
                return false;
        }
    }
    return true;
}

// Sets are appended as the scale settles, so the newest scale comes first. It picks the newest set
// covering the visible rect, else the newest with any drawn tile, else none.
AnnotationPictures::LayerSet* AnnotationPictures::shownSet()
{
    for (auto it = m_sets.rbegin(); it != m_sets.rend(); ++it) {
        if (setCovers(*it, m_visible))
            return &*it;
    }
    for (auto it = m_sets.rbegin(); it != m_sets.rend(); ++it) {
        for (const auto& [index, tile] : it->tiles) {
            if (tile.drawn)
                return &*it;
        }
    }
    return nullptr;
}

// Returns true when tiles were left for later because the deadline passed, so that the caller
// calls again. It returns false at once when nothing changed and no annotation is live.
bool AnnotationPictures::update(const PDFPage& page, PDFDisplayBox box, double scale, bool settled,
    const QRectF& visible, const QRectF& around, qint64 now, const QDeadlineTimer& deadline)
{
    const auto& annotations = page.annotations();
    const QTransform pageToDisplay = page.transformForBox(box);
    const QRectF shownArea = pageToDisplay.mapRect(page.boundsForBox(box));
    const QRectF wanted = visible.united(around).intersected(shownArea);
    const bool changes = page.changeCount() != m_changeCount || annotations.size() != m_entries.size();
    const bool sameView
        = sameScale(scale, m_scale) && settled == m_settled && visible == m_visible && around == m_around;
    // Live entries need the clock checked even when nothing else changed, to settle them.
    bool anyLive = std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.live; });
    if (!changes && sameView && !m_pending && !anyLive)
        return false;
    if (changes)
        syncEntries(annotations);
    m_annotations = annotations;
    m_changeCount = page.changeCount();
    m_scale = scale;
    m_settled = settled;
    m_visible = visible;
    m_around = around;

    // A change takes the annotation out of the tiles: it is drawn alone, at once.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        const PDFAnnotation& annotation = *annotations[i];
        // An entry revision of 0 counts as never seen. First sight of an annotation from the first
        // show leaves it in the tiles; one added later (already live) gets its settle clock
        // started.
        const bool changed = entry.revision != annotation.revision();
        if (changed) {
            const bool seen = entry.revision != 0;
            // It was drawn in the tiles, so they are redrawn without it while it shows on its own.
            if (seen && !entry.live)
                markTiles(entry.painted);
            if (seen || entry.live) {
                entry.live = true;
                entry.changedAt = now;
            }
            // The painted area is recomputed at each change and clipped to the page as shown.
            entry.painted = paintedArea(annotation, pageToDisplay).intersected(shownArea);
            entry.revision = annotation.revision();
        }
        if (!entry.live)
            continue;
        const QRectF inView = entry.painted.intersected(visible);
        // Up to date means the picture covers the part in view, or, for ink tiles, that they were
        // drawn for the same visible part of the page.
        const bool drawn = entry.inkPaths.empty() ? entry.picture.rect.contains(inView)
                                                  : entry.inkArea == visible.intersected(shownArea);
        if (!changed && sameScale(entry.scale, scale) && drawn)
            continue;
        // Every draw is counted, even an empty one. A live annotation out of view ends up with an
        // empty picture.
        const QRectF rect = alignedToPixels(inView, scale);
        ++m_draws;
        if (!rect.isEmpty() && isPlainInk(annotation)) {
            // The single picture is emptied so that only the ink tiles show the stroke.
            keepImage(entry.picture, QImage(), QRectF());
            drawLiveInk(entry, annotation, pageToDisplay, visible.intersected(shownArea), scale);
        } else {
            keepImage(entry.picture, rect.isEmpty() ? QImage() : draw(annotation, pageToDisplay, box, rect, scale), rect);
            entry.inkTiles.clear();
            entry.inkPaths.clear();
        }
        entry.scale = scale;
    }

    // Annotations that stopped changing go back into the tiles. One that lies above every other
    // in them (a stroke just drawn) is painted over them as they are; any other has them drawn
    // again below, at once.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        // Settling needs settleMs since the last change and a settled scale. The picture is
        // emptied but keeps its id.
        if (entry.live && now - entry.changedAt >= settleMs && settled) {
            entry.live = false;
            entry.picture = Picture { entry.picture.id, {}, {}, 0 };
            entry.scale = 0;
            entry.inkTiles.clear();
            entry.inkPaths.clear();
            // When every later entry is live, nothing tiled lies above this one, so painting it
            // over the tiles keeps the page's order.
            const bool topmost = std::all_of(
                m_entries.begin() + std::ptrdiff_t(i) + 1, m_entries.end(), [](const Entry& e) { return e.live; });
            if (topmost)
                paintOntoTiles(*annotations[i], entry.painted, pageToDisplay, box);
            else
                markTiles(entry.painted);
        }
    }

    // The tiles at the current scale, once it settled.
    if (settled && (m_sets.empty() || !sameScale(m_sets.back().scale, scale))) {
        LayerSet set;
        set.scale = scale;
        // Pixel size of the page at the new scale, rounded up, with the columns and rows rounded
        // up as well. A page 595 points wide at scale 2 is 1190 pixels, in ceil(1190 / tileSize)
        // columns.
        set.pixels = QSize(int(std::ceil(shownArea.width() * scale - 1e-6)), int(std::ceil(shownArea.height() * scale - 1e-6)));
        set.columns = (set.pixels.width() + PageViewCache::tileSize - 1) / PageViewCache::tileSize;
        set.rows = (set.pixels.height() + PageViewCache::tileSize - 1) / PageViewCache::tileSize;
        m_sets.push_back(std::move(set));
    }
    bool pending = false;
    for (std::size_t s = 0; s < m_sets.size(); ++s) {
        LayerSet& set = m_sets[s];
        // Only the newest set also reaches into the area worth drawing ahead; older sets keep only
        // tiles in view.
        const bool current = s + 1 == m_sets.size();
        const QRect range = set.tilesOver(current ? wanted : visible);
        // Tiles out of the range go.
        for (auto it = set.tiles.begin(); it != set.tiles.end();) {
            const int c = it->first % set.columns;
            const int r = it->first / set.columns;
            if (range.isEmpty() || !range.contains(c, r))
                it = set.tiles.erase(it);
            else
                ++it;
        }
        if (range.isEmpty())
            continue;
        // Nearest the view first. An earlier scale's tiles are only kept right, never completed.
        std::vector<std::pair<double, int>> order;
        for (int r = range.top(); r <= range.bottom(); ++r) {
            for (int c = range.left(); c <= range.right(); ++c) {
                const int index = r * set.columns + c;
                const auto it = set.tiles.find(index);
                // Drawn tiles are skipped. In older sets missing tiles are never made and only
                // urgent ones are redrawn; in the newest set missing tiles are made by the lookup
                // below.
                if (it != set.tiles.end() ? it->second.drawn || (!current && !it->second.urgent) : !current)
                    continue;
                order.emplace_back(QLineF(set.tileRect(index).center(), visible.center()).length(), index);
            }
        }
        std::sort(order.begin(), order.end());
        for (const auto& [distance, index] : order) {
            LayerTile& tile = set.tiles[index];
            // Urgent tiles are drawn whatever the deadline; others wait for the next call, which
            // pending asks for.
            if (!tile.urgent && deadline.hasExpired()) {
                pending = true;
                continue;
            }
            drawTile(set, index, tile, pageToDisplay, box);
        }
    }
    // Earlier scales go once the current one covers the view.
    if (m_sets.size() > 1 && setCovers(m_sets.back(), visible))
        m_sets.erase(m_sets.begin(), m_sets.end() - 1);

    m_pending = pending;
    return pending;
}

// The earliest time a live entry may settle, on the clock given to update, or -1 when none is
// live.
qint64 AnnotationPictures::nextSettle() const
{
    qint64 next = -1;
    for (const Entry& entry : m_entries) {
        if (entry.live && (next < 0 || entry.changedAt + settleMs < next))
            next = entry.changedAt + settleMs;
    }
    return next;
}

std::int64_t AnnotationPictures::bytes() const
{
    std::int64_t total = 0;
    for (const Entry& entry : m_entries) {
        total += entry.picture.bytes;
        for (const auto& [index, tile] : entry.inkTiles)
            total += tile.picture.bytes;
    }
    for (const LayerSet& set : m_sets) {
        for (const auto& [index, tile] : set.tiles)
            total += tile.picture.bytes;
    }
    return total;
}

// Pictures whose ids are lost are emptied but keep their ids. A live entry with scale 0 is drawn
// again whole, and a tile is no longer drawn. m_pending makes the next update run even when
// nothing else changed.
void AnnotationPictures::forget(const std::vector<PictureId>& lost)
{
    const std::unordered_set<PictureId> ids(lost.begin(), lost.end());
    for (Entry& entry : m_entries) {
        const bool inkLost = std::any_of(
            entry.inkTiles.begin(), entry.inkTiles.end(), [&](const auto& tile) { return ids.count(tile.second.picture.id); });
        if (ids.count(entry.picture.id) || inkLost) {
            entry.picture = Picture { entry.picture.id, {}, {}, 0 };
            entry.scale = 0; // a live one is drawn again, whole
            entry.inkTiles.clear();
            entry.inkPaths.clear();
        }
    }
    for (LayerSet& set : m_sets) {
        for (auto& [index, tile] : set.tiles) {
            if (ids.count(tile.picture.id)) {
                tile.picture = Picture { tile.picture.id, {}, {}, 0 };
                tile.pixels = QImage();
                tile.drawn = false;
            }
        }
    }
    m_pending = true;
}

// --- overlays -----------------------------------------------------------------------------------

void OverlayPictures::update(
    const std::vector<std::shared_ptr<PDFShapeLayer>>& layers, const QRectF& area, double pixelRatio)
{
    // Each call redraws every layer at pixelRatio, clipped to area. An entry finds its old id by
    // layer address, and entries of layers gone are dropped.
    std::vector<Entry> entries;
    entries.reserve(layers.size());
    for (const auto& layer : layers) {
        Entry entry;
        entry.layer = layer.get();
        // A layer keeps its picture's id (and so its node) from one drawing to the next.
        const auto old = std::find_if(
            m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.layer == layer.get(); });
        entry.picture.id = old != m_entries.end() ? old->picture.id : newPictureId();
        const QPainterPath path = layer->path();
        // A negative line width counts as 0, which draws no stroke.
        const double width = std::max(0.0, layer->lineWidth());
        // The path's extent grows by the width plus 2 for joins, caps and antialiasing.
        const QRectF rect = alignedToPixels(
            path.controlPointRect().adjusted(-width - 2, -width - 2, width + 2, width + 2).intersected(area),
            pixelRatio);
        // An empty path, or one outside area, keeps an entry and its id but has no image.
        if (!path.isEmpty() && !rect.isEmpty()) {
            QImage image(QSize(int(std::lround(rect.width() * pixelRatio)), int(std::lround(rect.height() * pixelRatio))),
                QImage::Format_ARGB32_Premultiplied);
            if (!image.isNull()) {
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.scale(pixelRatio, pixelRatio);
                painter.translate(-rect.topLeft());
                if (layer->fillColor().alpha() > 0)
                    painter.fillPath(path, layer->fillColor());
                if (width > 0 && layer->strokeColor().alpha() > 0) {
                    QPen pen(layer->strokeColor(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                    const auto dashes = layer->lineDashPattern();
                    if (!dashes.empty()) {
                        // The pattern is in points; the pen counts in line widths.
                        QList<qreal> pattern;
                        for (double dash : dashes)
                            pattern.append(std::max(0.0, dash) / width);
                        // An odd pattern is repeated so the pen gets pairs of dash and gap: [3]
                        // becomes [3, 3].
                        if (pattern.size() % 2)
                            pattern.append(pattern);
                        // Flat caps keep the caps from lengthening every dash beyond the pattern.
                        pen.setCapStyle(Qt::FlatCap);
                        pen.setDashPattern(pattern);
                    }
                    painter.strokePath(path, pen);
                }
                painter.end();
                entry.picture.rect = rect;
                entry.picture.bytes = std::int64_t(image.sizeInBytes());
                entry.picture.image = std::move(image);
            }
        }
        entries.push_back(std::move(entry));
    }
    m_entries = std::move(entries);
}

std::int64_t OverlayPictures::bytes() const
{
    std::int64_t total = 0;
    for (const Entry& entry : m_entries)
        total += entry.picture.bytes;
    return total;
}

} // namespace sheaf::pageview
