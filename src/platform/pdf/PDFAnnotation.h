#pragma once

// Annotations as in-memory objects owned by their page. An annotation's identity is the identity
// of the object: two references to the same annotation compare equal as pointers, never by value.
// Annotations are shared (std::shared_ptr) so that an undo action can hold one that was removed
// from its page and put it back later.
//
// Coordinates are page points (PDF user space, origin at the lower left of the page). Ink paths
// and markup quadrilaterals are relative to the origin of the annotation's bounds, so moving an
// annotation only changes its bounds. Main thread only: the renderer draws from a snapshot made on
// the main thread (PDFAnnotationLayer).

#include "platform/drawing/Drawing.h"

#include <QColor>
#include <QImage>
#include <QLatin1String>
#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace sheaf {

class PDFPage;

// The annotation subtypes this layer loads, edits and writes. The constants carry the leading
// slash; an annotation's type() does not ("/" + type() == subtype).
namespace PDFAnnotationSubtype {
inline constexpr QLatin1String ink("/Ink");
inline constexpr QLatin1String highlight("/Highlight");
inline constexpr QLatin1String underline("/Underline");
inline constexpr QLatin1String strikeOut("/StrikeOut");
} // namespace PDFAnnotationSubtype

// Which box of a page a view shows.
enum class PDFDisplayBox { mediaBox, cropBox };

struct PDFBorder {
    double lineWidth = 1.0;
    friend bool operator==(const PDFBorder&, const PDFBorder&) = default;
};

class PDFAnnotation : public std::enable_shared_from_this<PDFAnnotation> {
public:
    // An annotation with bounds, a subtype (one of PDFAnnotationSubtype, leading slash optional)
    // and no properties: no colour (transparent), no border, no paths.
    PDFAnnotation(const QRectF& bounds, const QString& subtype);
    virtual ~PDFAnnotation();
    PDFAnnotation(const PDFAnnotation&) = delete;
    PDFAnnotation& operator=(const PDFAnnotation&) = delete;

    // The subtype without its leading slash: "Ink", "Highlight", "Underline" or "StrikeOut".
    QString type() const { return m_type; }

    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF& bounds);

    // The colour with its alpha (the annotation's opacity).
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    std::optional<PDFBorder> border() const { return m_border; }
    void setBorder(std::optional<PDFBorder> border);

    // The page the annotation is on; null while it is on none.
    PDFPage* page() const { return m_page; }

    // Ink paths, relative to the bounds' origin.
    const std::vector<QPainterPath>& paths() const { return m_paths; }
    void addBezierPath(const QPainterPath& path);
    // Removes the first path equal to path (same elements); false when there is none.
    bool removeBezierPath(const QPainterPath& path);
    // Replaces all paths at once (one change).
    void setBezierPaths(std::vector<QPainterPath> paths);

    // Markup quadrilaterals, relative to the bounds' origin, each with its four corners in the
    // order upper left, upper right, lower left, lower right. Empty means the whole bounds.
    const std::vector<QPolygonF>& quadrilateralPoints() const { return m_quads; }
    void setQuadrilateralPoints(std::vector<QPolygonF> quads);

    // Draws the annotation; painter maps page points to the target. Subclasses that draw
    // themselves call this first and draw over it.
    virtual void draw(QPainter& painter, PDFDisplayBox box) const;

    // Whether the annotation belongs in the document's file. An annotation that only shows
    // something while the document is open (a search outline) says no and is never written.
    virtual bool isWrittenToFile() const { return true; }

    // Increases with every change; the writer compares it with what it wrote last.
    std::uint64_t revision() const { return m_revision; }

protected:
    // Records a change: the revision grows and the page redraws.
    void noteChange();

private:
    friend class PDFPage;
    friend class PDFDocument;

    QString m_type;
    QRectF m_bounds;
    QColor m_color = Qt::transparent;
    std::optional<PDFBorder> m_border;
    std::vector<QPainterPath> m_paths;
    std::vector<QPolygonF> m_quads;
    PDFPage* m_page = nullptr;
    std::uint64_t m_revision = 1;
};

// The colour of a markup subtype (yellow highlight, red underline, black strike-out); none for
// any other subtype.
std::optional<QColor> markupColor(const QString& subtype);

// The thickness of an underline or strike-out line over a line of text lineHeight points high.
double markupLineWidth(double lineHeight);

// The line an underline (underline true) or a strike-out draws over a quadrilateral of text given
// as upper left, upper right, lower left, lower right (page points, in the text's own orientation),
// and its thickness: an underline runs along the lower edge, half its thickness inside, a
// strike-out through the middle. A null line for a quadrilateral without four corners.
QLineF markupStroke(const QPolygonF& quad, bool underline, double* thickness);

// Whether an annotation is of a subtype, given with or without its leading slash.
bool isAnnotationOfSubtype(const PDFAnnotation& annotation, const QString& subtype);

// Maps the picture's unit square (x to the right, y downwards: row 0 of the picture at y = 0) onto
// bounds (page points) so that the picture shows upright, filling bounds, on a page whose rotation
// is `rotation` degrees clockwise (0, 90, 180 or 270; other values count as the nearest quarter
// turn below).
QTransform uprightPictureTransform(const QRectF& bounds, int rotation);

// A picture placed on a page: a signature. It is an ink-subtype annotation without paths whose
// appearance is the picture, stretched over its bounds and turned against its page's rotation, so
// that it shows upright however the page is turned. While it is selected (being placed) a frame
// is drawn around it and size changes keep its centre.
//
// A picture made from a drawing may carry that drawing (the drawing's bounds are the picture's
// area). When every stroke of it draws as a plain line, the document receives the drawing's lines
// instead of the picture's pixels: sharp at every scale, and a fraction of the bytes. Read back,
// such an annotation is a picture again, drawn from what the document shows.
class PDFImageAnnotation : public PDFAnnotation {
public:
    PDFImageAnnotation(const QImage& image, const QRectF& bounds);
    // The picture of drawing over its bounds, scale pixels a drawing unit, drawn when it is first
    // asked for (shown, or written as pixels): a write that stores the lines never draws it.
    PDFImageAnnotation(std::shared_ptr<const Drawing> drawing, double scale, const QRectF& bounds);

    QImage image() const;
    // The drawing the picture shows, if it was made from one.
    const std::shared_ptr<const Drawing>& drawing() const { return m_drawing; }
    QRectF originalBounds() const { return m_originalBounds; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The current size; the first read takes it from the bounds. Writing stores it and, while
    // selected, sets the bounds to that size around the centre of the bounds.
    QSizeF size();
    void setSize(const QSizeF& size);

    void draw(QPainter& painter, PDFDisplayBox box) const override;

    // The colour of the frame drawn while selected: the application's accent colour.
    static QColor frameColor();

private:
    mutable QImage m_image;
    std::shared_ptr<const Drawing> m_drawing;
    mutable double m_pictureScale = 0; // of a picture not drawn yet
    QRectF m_originalBounds;
    bool m_selected = true;
    std::optional<QSizeF> m_size;
};

} // namespace sheaf
