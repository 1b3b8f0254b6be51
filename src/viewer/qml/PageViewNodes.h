#pragma once

// The page view's scene graph: one node per page shown (the sheet, its preview, its tiles at each
// scale, its annotations and the text selection, placed by one transform from the page's points to
// the item), and the overlay layers on top. Pictures become textures here, during the scene graph's
// synchronisation, which the scene graph's thread runs while the main thread waits. Pages out of
// view keep their nodes, out of the tree, for as long as their pictures are kept.
//
// Only image and rectangle nodes are used, so the software scene graph draws it as the OpenGL one
// does.

#include "viewer/qml/PageViewCache.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSGNode>
#include <QSGOpacityNode>
#include <QSGTransformNode>

#include <map>
#include <unordered_map>
#include <vector>

class QQuickWindow;
class QSGImageNode;
class QSGRectangleNode;
class QSGTexture;

namespace sheaf::pageview {

// A picture on screen, at its opacity: an image node and its texture, which it owns.
class PictureNode : public QSGOpacityNode {
public:
    PictureNode(QQuickWindow* window, QImage image, const QRectF& rect, bool opaque);
    ~PictureNode() override;
    PictureNode(const PictureNode&) = delete;
    PictureNode& operator=(const PictureNode&) = delete;

    void setImage(QQuickWindow* window, QImage image, const QRectF& rect, bool opaque);
    void setRect(const QRectF& rect);
    // Drawn pixel for pixel (nearest texel, the cheapest) or stretched (smoothed).
    void setExact(bool exact);

    std::uint64_t seen = 0;

private:
    QSGImageNode* m_node = nullptr;
    QSGTexture* m_texture = nullptr;
    QRectF m_rect;
    bool m_exact = false;
};

class PageNode : public QSGOpacityNode {
public:
    explicit PageNode(QQuickWindow* window);

    QSGTransformNode* transform = nullptr;
    QSGRectangleNode* frameEdges[4] = {}; // the hairline frame: top, bottom, left, right
    QSGRectangleNode* sheet = nullptr;
    QSGNode* preview = nullptr;
    QSGNode* grids = nullptr;
    QSGNode* layer = nullptr; // the annotation layer's tiles
    QSGNode* annotations = nullptr; // live annotations
    QSGNode* selection = nullptr;
    std::map<std::uint64_t, QSGNode*> gridNodes; // by grid id
    std::vector<PictureId> annotationOrder;
    std::uint64_t selectionGeneration = 0;
    std::uint64_t seen = 0;
    std::vector<std::uint64_t> keepGridsLater; // the grids this frame showed

    // The frame around a page of size (page points), hairline wide. Edges only: a filled rectangle
    // under the page would cost a fill of the whole page in every frame.
    void setFrame(const QSizeF& size, double hairline);
    // The node holding the tiles of grid; grids made later lie above those made earlier.
    QSGNode* gridNode(std::uint64_t gridId);
    // Drops the empty nodes of grids other than these.
    void keepGrids(const std::vector<std::uint64_t>& ids);
    // Places the annotation pictures in this order (bottom first) when it changed.
    void orderAnnotations(const std::vector<PictureNode*>& nodes, const std::vector<PictureId>& ids);
};

class RootNode : public QSGOpacityNode {
public:
    explicit RootNode(QQuickWindow* window);
    ~RootNode() override;
    RootNode(const RootNode&) = delete;
    RootNode& operator=(const RootNode&) = delete;

    // Starts a synchronisation.
    void beginFrame() { ++m_frame; }
    // Shows the picture under parent, making its texture when its image is new; null (and its id
    // in lost) when its texture is gone and it has no image.
    // exact: the picture is drawn at the scale it is shown at, on whole pixels.
    PictureNode* show(QQuickWindow* window, Picture& picture, QSGNode* parent, bool opaque, bool exact,
        std::vector<PictureId>& lost);
    // Keeps the picture without drawing it: its texture stays out of the tree; an image not made
    // into a texture yet stays an image.
    void keep(Picture& picture, std::vector<PictureId>& lost);
    PageNode* page(QQuickWindow* window, int index);
    // Puts a page in the tree or takes it out (its nodes and textures stay, unseen).
    void setShown(PageNode* page, bool shown);
    // Deletes the pictures and pages not shown since beginFrame().
    void endFrame();
    // Drops the nodes of grids the pages no longer have (after endFrame()).
    void keepGrids();

    // The background shows where no page lies: rects in item points, filled with color.
    void setBackground(QQuickWindow* window, const std::vector<QRectF>& rects, const QColor& color);

    QSGNode* background = nullptr;
    QSGNode* pages = nullptr;
    QSGNode* overlays = nullptr;
    std::vector<PictureId> overlayOrder;

private:
    std::uint64_t m_frame = 0;
    std::map<int, PageNode*> m_pages;
    std::unordered_map<PictureId, PictureNode*> m_pictures;
};

} // namespace sheaf::pageview
