#pragma once

// The page view's pictures of what lies over the page content: the page's annotations and the
// view's overlay layers (the lasso's outline, a live stroke drawn as a shape).
//
// Annotations are drawn from their in-memory objects (PDFAnnotation::draw) on the main thread, at
// the current scale, in two kinds of picture:
// - layer tiles: transparent tiles on the grid of the page content's tiles, each holding every
//   settled annotation that crosses it, in the page's order. However many annotations a page holds,
//   a frame draws a few tiles of them.
// - live pictures: an annotation that changes (one being drawn, moved, resized, or just added)
//   leaves the layer tiles and gets a picture of its own above them, drawn again alone at each of
//   its changes, in the frame of the change. The tiles it crossed are drawn again without it at
//   once, so it never shows twice. Once it has not changed for a moment it goes back into the
//   tiles it crosses and its own picture goes.
// A removed annotation's tiles are drawn again at once. When the scale settles on a new value the
// tiles are drawn again at it, within a time allowance per frame, nearest the view first; until
// they cover the view the earlier tiles show, stretched.

#include "platform/pdf/PDFAnnotation.h"
#include "viewer/qml/PageViewCache.h"

#include <QDeadlineTimer>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace sheaf {

class PDFPage;
class PDFShapeLayer;

namespace pageview {

class AnnotationPictures {
public:
    // How long an annotation stays live after its last change, in milliseconds.
    static constexpr int settleMs = 400;

    static constexpr int inkTileSize = 128;
    struct InkTile {
        Picture picture;
        QImage pixels;
    };
    struct Entry {
        std::weak_ptr<PDFAnnotation> annotation;
        const PDFAnnotation* key = nullptr;
        std::uint64_t revision = 0; // of the annotation when last looked at
        QRectF painted; // where it paints, points of the page as shown, at that revision
        bool live = false; // drawn in a picture of its own instead of the layer tiles
        qint64 changedAt = 0; // when it last changed, milliseconds on the view's clock
        double scale = 0; // of the live picture
        Picture picture; // the live picture, points of the page as shown (none for live ink)
        // A live ink stroke is drawn instead in small tiles of its own (on a grid of inkTileSize
        // pixels from the page's corner), opaque and shown at its colour's opacity (as a
        // translucent stroke drawn in one go looks). Their pixels are kept, so that a change that
        // only adds paths (a stroke being drawn) draws just those, into the few tiles they cross:
        // only those become new textures.
        std::map<int, InkTile> inkTiles; // by row * 65536 + column
        std::vector<QPainterPath> inkPaths; // the paths the tiles show
        QColor inkColor;
        double inkWidth = 0;
        QRectF inkBounds;
        QRectF inkArea; // the part of the page the tiles are drawn for
    };
    struct LayerTile {
        Picture picture; // null while the tile crosses no annotation
        QImage pixels; // the picture's pixels, kept to paint a settling annotation over
        bool drawn = false; // holds what it should, at its set's scale
        bool urgent = false; // shows an annotation that left the layer or the page
    };
    // The layer tiles at one scale.
    struct LayerSet {
        double scale = 0;
        QSize pixels; // the whole page at this scale
        int columns = 0;
        int rows = 0;
        std::map<int, LayerTile> tiles; // by row * columns + column
        QRectF tileRect(int index) const;
        QRect tilesOver(const QRectF& rect) const;
    };

    // Brings the pictures up to date for the page shown at scale pixels a point; visible is the
    // part of the page in view and around the part worth drawing ahead (points of the page as
    // shown), now the view's clock. With settled false (a zoom gesture runs) no tile is drawn at
    // the new scale yet. Changes are drawn whatever it takes; other work that does not fit before
    // deadline waits. Returns whether any of that work waits.
    bool update(const PDFPage& page, PDFDisplayBox box, double scale, bool settled, const QRectF& visible,
        const QRectF& around, qint64 now, const QDeadlineTimer& deadline);

    // In the page's order, bottom first; only live entries have pictures.
    std::vector<Entry>& entries() { return m_entries; }
    const std::vector<Entry>& entries() const { return m_entries; }
    // The set of layer tiles to show (null while none has anything drawn).
    LayerSet* shownSet();
    std::vector<LayerSet*> layerSets()
    {
        std::vector<LayerSet*> sets;
        for (LayerSet& set : m_sets)
            sets.push_back(&set);
        return sets;
    }
    // Whether a picture is drawn at the scale the last update was made for.
    bool isExact(double scale) const { return scale > 0 && std::abs(scale - m_scale) <= 1e-6 * m_scale; }

    // When the first live annotation settles (view clock, milliseconds); -1 while none is live.
    qint64 nextSettle() const;

    std::int64_t bytes() const;
    // Pictures whose textures were lost are drawn again.
    void forget(const std::vector<PictureId>& lost);
    // Pictures drawn since the view was made: live pictures and layer tiles (for tests).
    int drawCount() const { return m_draws; }

    // The picture of one annotation: rect (points of the page as shown) on the pixel grid of scale.
    static QImage draw(const PDFAnnotation& annotation, const QTransform& pageToDisplay, PDFDisplayBox box,
        const QRectF& rect, double scale);
    // Where the annotation may paint, in points of the page as shown: its bounds and a margin for
    // line caps, borders and frames.
    static QRectF paintedArea(const PDFAnnotation& annotation, const QTransform& pageToDisplay);

private:
    void syncEntries(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations);
    // Draws the live tiles of an ink stroke over area (points of the page as shown): only its
    // added paths when it just grew.
    static void drawLiveInk(
        Entry& entry, const PDFAnnotation& annotation, const QTransform& pageToDisplay, const QRectF& area, double scale);
    // Calls visit(set, index, tile) for every tile of every set over area.
    template <typename Visit>
    void forTilesOver(const QRectF& area, Visit visit);
    void markTiles(const QRectF& area);
    // Paints an annotation that lies above every other in the tiles over the tiles it crosses (area),
    // as they are; tiles not drawn yet are marked to be drawn.
    void paintOntoTiles(
        const PDFAnnotation& annotation, const QRectF& area, const QTransform& pageToDisplay, PDFDisplayBox box);
    void drawTile(LayerSet& set, int index, LayerTile& tile, const QTransform& pageToDisplay, PDFDisplayBox box);
    bool setCovers(const LayerSet& set, const QRectF& rect) const;

    std::vector<Entry> m_entries;
    std::vector<std::shared_ptr<PDFAnnotation>> m_annotations; // as the page held them at the last update
    std::vector<LayerSet> m_sets; // the last is the current scale's
    int m_draws = 0;
    std::uint64_t m_changeCount = ~std::uint64_t(0);
    double m_scale = 0;
    bool m_settled = false;
    bool m_pending = false;
    QRectF m_visible;
    QRectF m_around;
};

// The overlay layers of the view model, one picture each, in view points.
class OverlayPictures {
public:
    struct Entry {
        const PDFShapeLayer* layer = nullptr;
        Picture picture; // in view points
    };

    // Draws every layer again (they changed) at pixelRatio pixels a view point, within area (the
    // item's rectangle).
    void update(const std::vector<std::shared_ptr<PDFShapeLayer>>& layers, const QRectF& area, double pixelRatio);
    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<Entry>& entries() { return m_entries; }
    std::int64_t bytes() const;
    void clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};

// A rectangle aligned to the pixel grid of scale that covers rect.
QRectF alignedToPixels(const QRectF& rect, double scale);

} // namespace pageview
} // namespace sheaf
