/*
 * Builds and updates the page view's scene-graph nodes. RootNode keeps every PageNode and
 * PictureNode in maps keyed by page index and picture id, and a frame counter decides which of
 * them survive. A synchronisation calls beginFrame, then page() and show() or keep() for what is
 * visible or only kept, each stamping the node's seen with the current frame; endFrame then
 * deletes every picture and page left unstamped, and keepGrids after it drops empty grid
 * containers. PictureNode wraps one image node and the texture it shows, which it deletes itself.
 * Nodes taken out of the tree stay in the maps, so the root's destructor deletes the ones the tree
 * would not.
 */
#include "viewer/qml/PageViewNodes.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>

#include <algorithm>

namespace sheaf::pageview {

namespace {

// Opaque images get TextureIsOpaque alone; other images are flagged as having alpha and may be
// packed into an atlas. Callers check for a null result.
QSGTexture* makeTexture(QQuickWindow* window, QImage image, bool opaque)
{
    QQuickWindow::CreateTextureOptions options;
    if (opaque)
        options |= QQuickWindow::TextureIsOpaque;
    else
        options = QQuickWindow::CreateTextureOptions(QQuickWindow::TextureHasAlphaChannel)
            | QQuickWindow::TextureCanUseAtlas;
    return window->createTextureFromImage(image, options);
}

// A node that holds others. The software scene graph places a node added later from the state it
// recorded for the node's parent, and it records one for transform, clip and opacity nodes only:
// so every node that holds others (the root and the page nodes too) is an opacity node (fully
// opaque), never a plain node, or what is added under it lands at the window's corner.
QSGNode* container()
{
    return new QSGOpacityNode;
}

} // namespace

// --- PictureNode --------------------------------------------------------------------------------

PictureNode::PictureNode(QQuickWindow* window, QImage image, const QRectF& rect, bool opaque)
    : m_rect(rect)
{
    // The texture is made first; if it comes back null the image node is still built and placed,
    // only without a texture.
    m_texture = makeTexture(window, std::move(image), opaque);
    m_node = window->createImageNode();
    m_node->setFiltering(QSGTexture::Linear);
    // The image node must not delete the texture: PictureNode deletes it in its destructor and
    // when setImage swaps it.
    m_node->setOwnsTexture(false);
    if (m_texture)
        m_node->setTexture(m_texture);
    m_node->setRect(rect);
    // The image node is this opacity node's only child, so setOpacity on the PictureNode fades
    // exactly this image.
    appendChildNode(m_node);
}

PictureNode::~PictureNode()
{
    // Detached before deletion so this node keeps no pointer to a freed child.
    removeChildNode(m_node);
    delete m_node; // before the texture it shows
    delete m_texture;
}

void PictureNode::setImage(QQuickWindow* window, QImage image, const QRectF& rect, bool opaque)
{
    // The new texture is made before the old one goes: if making it fails, the node keeps its old
    // texture and its old rect.
    QSGTexture* texture = makeTexture(window, std::move(image), opaque);
    if (!texture)
        return;
    // The node is given the new texture before the old one is deleted, so it never points at a
    // freed texture.
    m_node->setTexture(texture);
    delete m_texture;
    m_texture = texture;
    m_rect = rect;
    m_node->setRect(rect);
}

void PictureNode::setExact(bool exact)
{
    // An unchanged value leaves the node untouched.
    if (exact == m_exact)
        return;
    m_exact = exact;
    m_node->setFiltering(exact ? QSGTexture::Nearest : QSGTexture::Linear);
}

void PictureNode::setRect(const QRectF& rect)
{
    if (rect == m_rect)
        return;
    m_rect = rect;
    m_node->setRect(rect);
}

// --- PageNode -----------------------------------------------------------------------------------

PageNode::PageNode(QQuickWindow* window)
{
    // Everything the page draws hangs under this one transform, so setting its matrix places the
    // whole page at once.
    transform = new QSGTransformNode;
    appendChildNode(transform);
    // Four edge rectangles, indexed as frameEdges documents (top, bottom, left, right), all in the
    // frame's grey.
    for (QSGRectangleNode*& edge : frameEdges) {
        edge = window->createRectangleNode();
        edge->setColor(QColor(0xc4, 0xc4, 0xc8));
        transform->appendChildNode(edge);
    }
    sheet = window->createRectangleNode();
    sheet->setColor(Qt::white);
    transform->appendChildNode(sheet);
    preview = container();
    grids = container();
    layer = container();
    annotations = container();
    selection = container();
    // Child order is stacking order: the preview lies under the grid tiles, then come the
    // annotation layer's tiles, the live annotations, and the selection on top.
    transform->appendChildNode(preview);
    transform->appendChildNode(grids);
    transform->appendChildNode(layer);
    transform->appendChildNode(annotations);
    transform->appendChildNode(selection);
}

void PageNode::setFrame(const QSizeF& size, double hairline)
{
    const double w = size.width();
    const double h = size.height();
    // Top and bottom reach one hairline past each side so they fill the corners; for size 100x50
    // and hairline 1: top (-1,-1,102,1), bottom (-1,50,102,1), left (-1,0,1,50), right
    // (100,0,1,50), all outside the sheet.
    frameEdges[0]->setRect(QRectF(-hairline, -hairline, w + 2 * hairline, hairline));
    frameEdges[1]->setRect(QRectF(-hairline, h, w + 2 * hairline, hairline));
    frameEdges[2]->setRect(QRectF(-hairline, 0, hairline, h));
    frameEdges[3]->setRect(QRectF(w, 0, hairline, h));
}

QSGNode* PageNode::gridNode(std::uint64_t gridId)
{
    const auto it = gridNodes.find(gridId);
    if (it != gridNodes.end())
        return it->second;
    QSGNode* node = container();
    // Grid ids grow with time: a new grid goes above every existing one.
    grids->appendChildNode(node);
    // The map lets the same id find this container again in later frames.
    gridNodes.emplace(gridId, node);
    return node;
}

void PageNode::keepGrids(const std::vector<std::uint64_t>& ids)
{
    for (auto it = gridNodes.begin(); it != gridNodes.end();) {
        // A grid goes only when it is both missing from ids and empty; a grid that is not listed
        // but still holds tiles stays until a later call finds it empty.
        if (std::find(ids.begin(), ids.end(), it->first) == ids.end() && it->second->childCount() == 0) {
            grids->removeChildNode(it->second);
            delete it->second;
            // erase returns the next iterator, so the loop does not advance again here.
            it = gridNodes.erase(it);
        } else {
            ++it;
        }
    }
}

void PageNode::orderAnnotations(const std::vector<PictureNode*>& nodes, const std::vector<PictureId>& ids)
{
    // Only the ids are compared, so a new nodes list with the same ids is not applied.
    if (ids == annotationOrder)
        return;
    // This only detaches the children; the PictureNodes stay in the root's map, which owns them.
    annotations->removeAllChildNodes();
    for (PictureNode* node : nodes) {
        // A node may still hang under another parent, and appendChildNode needs a node without
        // one.
        if (node->parent())
            node->parent()->removeChildNode(node);
        annotations->appendChildNode(node);
    }
    annotationOrder = ids;
}

// --- RootNode -----------------------------------------------------------------------------------

RootNode::RootNode(QQuickWindow* window)
{
    // The root stacks the background, then the pages, then the overlays on top.
    background = container();
    appendChildNode(background);
    pages = container();
    appendChildNode(pages);
    overlays = container();
    appendChildNode(overlays);
}

RootNode::~RootNode()
{
    // Pages and pictures out of the tree are not among the children the tree deletes.
    for (auto& [id, picture] : m_pictures) {
        if (!picture->parent())
            delete picture;
    }
    for (auto& [index, page] : m_pages) {
        if (!page->parent())
            delete page;
    }
}

void RootNode::setBackground(QQuickWindow* window, const std::vector<QRectF>& rects, const QColor& color)
{
    // Grows or shrinks the pool of rectangles to rects.size() and reuses the rest; with 3 nodes
    // and 2 rects the last node is deleted, then the loop below updates the remaining two in
    // order.
    while (background->childCount() < int(rects.size()))
        background->appendChildNode(window->createRectangleNode());
    while (background->childCount() > int(rects.size())) {
        QSGNode* last = background->lastChild();
        background->removeChildNode(last);
        delete last;
    }
    QSGNode* child = background->firstChild();
    for (const QRectF& rect : rects) {
        // The cast relies on background holding the rectangle nodes this method adds.
        auto* node = static_cast<QSGRectangleNode*>(child);
        node->setRect(rect);
        node->setColor(color);
        child = child->nextSibling();
    }
}

void RootNode::setShown(PageNode* page, bool shown)
{
    // Showing a page that is already shown, or hiding one that is already hidden, changes nothing.
    if (shown && !page->parent())
        pages->appendChildNode(page);
    else if (!shown && page->parent())
        pages->removeChildNode(page);
}

PageNode* RootNode::page(QQuickWindow* window, int index)
{
    auto it = m_pages.find(index);
    if (it == m_pages.end())
        it = m_pages.emplace(index, new PageNode(window)).first;
    // Stamping the page here keeps it through this frame's endFrame, whether or not it is put in
    // the tree.
    it->second->seen = m_frame;
    return it->second;
}

PictureNode* RootNode::show(
    QQuickWindow* window, Picture& picture, QSGNode* parent, bool opaque, bool exact, std::vector<PictureId>& lost)
{
    // An invalid picture or one with an empty rect gets no node and no stamp, so a node it had
    // before is deleted at endFrame.
    if (!picture.isValid() || picture.rect.isEmpty())
        return nullptr;
    const auto it = m_pictures.find(picture.id);
    PictureNode* node = it == m_pictures.end() ? nullptr : it->second;
    // An image on the picture means new pixels: they go into the existing node's texture, or into
    // a new node.
    if (!picture.image.isNull()) {
        if (node) {
            node->setImage(window, std::move(picture.image), picture.rect, opaque);
        } else {
            node = new PictureNode(window, std::move(picture.image), picture.rect, opaque);
            m_pictures.emplace(picture.id, node);
        }
        // The image is left null once it is a texture, so a later frame does not upload it again.
        picture.image = QImage();
    } else if (!node) {
        // No image and no texture: there is nothing to draw from, so the id goes into lost and
        // nothing is stamped.
        lost.push_back(picture.id);
        return nullptr;
    } else {
        // Same texture as before; only the placement may have moved.
        node->setRect(picture.rect);
    }
    // Reparented only when the parent differs, so a node already in place keeps its position among
    // its siblings.
    if (node->parent() != parent) {
        if (node->parent())
            node->parent()->removeChildNode(node);
        parent->appendChildNode(node);
    }
    node->setExact(exact);
    node->setOpacity(picture.opacity);
    // The stamp keeps the node and its texture through endFrame.
    node->seen = m_frame;
    return node;
}

void RootNode::keep(Picture& picture, std::vector<PictureId>& lost)
{
    // Same rule as show(): such a picture gets no stamp and its node goes at endFrame.
    if (!picture.isValid() || picture.rect.isEmpty())
        return;
    const auto it = m_pictures.find(picture.id);
    if (it == m_pictures.end()) {
        // With an image but no node, the image stays on the picture until a show() uploads it.
        if (picture.image.isNull())
            lost.push_back(picture.id);
        return;
    }
    PictureNode* node = it->second;
    if (!picture.image.isNull()) {
        // A new drawing of a picture that is not shown: the old texture goes, the image waits.
        if (QSGNode* parent = node->parent())
            parent->removeChildNode(node);
        // Deleting the node frees the old texture; picture.image is left as it is, so a later
        // show() makes a new node from it.
        delete node;
        m_pictures.erase(it);
        return;
    }
    // Out of the tree but stamped: the texture survives this frame without being drawn.
    if (QSGNode* parent = node->parent())
        parent->removeChildNode(node);
    node->seen = m_frame;
}

void RootNode::endFrame()
{
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        // Anything neither shown nor kept since beginFrame is deleted, in or out of the tree.
        if (it->second->seen != m_frame) {
            if (QSGNode* parent = it->second->parent())
                parent->removeChildNode(it->second);
            delete it->second;
            it = m_pictures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it->second->seen != m_frame) {
            // Pages are only ever put under pages, by setShown.
            if (it->second->parent())
                pages->removeChildNode(it->second);
            delete it->second;
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
}

// Runs after endFrame, so only the pages that survived it are visited; each drops the empty grids
// missing from its keepGridsLater.
void RootNode::keepGrids()
{
    for (auto& [index, page] : m_pages)
        page->keepGrids(page->keepGridsLater);
}

} // namespace sheaf::pageview
