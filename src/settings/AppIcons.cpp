/*
 * Draws the application's icons and settings-row symbols with QPainter at whatever size is
 * requested, and stores which icon is chosen. styleFor turns an icon name into a hue and a light
 * or dark variant, and render paints that through drawIcon, which lays three drawSheet calls over
 * a gradient tile. renderSymbol does the same for symbol tiles through drawSymbol. AppIconEngine
 * calls render lazily for QIcon, and AppIconImageProvider sends QML requests to render or
 * renderSymbol by id prefix.
 */
#include "settings/AppIcons.h"

#include "store/UserStylePreferences.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <cmath>

namespace sheaf {

namespace {

// The look of one icon: a hue in degrees for QColor::fromHsl, and whether the tile is dark with
// coloured paper instead of coloured with white paper. The defaults are the primary icon's.
struct IconStyle {
    int hue = 212;
    bool dark = false;
};

std::optional<IconStyle> styleFor(const QString& name)
{
    if (name == AppIcons::primaryIconName)
        return IconStyle {};
    if (!name.startsWith(QLatin1String("CustomIcon")))
        return std::nullopt;
    bool ok = false;
    // The suffix after the ten characters of "CustomIcon" must parse as a number.
    const int n = name.mid(10).toInt(&ok);
    // The name must also print back unchanged, so "CustomIcon07" parses to 7 but fails against
    // "CustomIcon7", and "CustomIcon25" fails the range. For n = 14 the hue is ((14 - 1) % 12) *
    // 30 = 30, dark since 14 > 12; n = 1 and n = 13 both give hue 0, light and dark.
    if (!ok || n < 1 || n > AppIcons::alternateIconCount || name != QStringLiteral("CustomIcon%1").arg(n))
        return std::nullopt;
    // Twelve hues, light on colour first, then colour on dark.
    return IconStyle { ((n - 1) % 12) * 30, n > 12 };
}

QPainterPath roundedSquare(qreal size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size, size), size * 0.225, size * 0.225);
    return path;
}

// One sheet of paper, centred on the origin.
void drawSheet(QPainter& p, qreal s, qreal angle, QPointF offset, const QColor& paper, const QColor& ink, bool front)
{
    // Every size is a fraction of the icon side s, and offset is also in units of s, so the same
    // drawing works at 16 or 4096 pixels. The sheet is rotated by angle degrees about its own
    // centre.
    const qreal w = s * 0.44;
    const qreal h = s * 0.56;
    // save/restore keeps this sheet's translation, rotation, pen and brush from carrying into the
    // next sheet.
    p.save();
    p.translate(s / 2 + offset.x() * s, s / 2 + offset.y() * s);
    p.rotate(angle);
    const QRectF sheet(-w / 2, -h / 2, w, h);
    const qreal fold = s * 0.11;
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    p.setPen(Qt::NoPen);
    // A translucent copy shifted down and right is painted first and serves as the sheet's shadow.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPath(outline.translated(s * 0.012, s * 0.02));
    p.setBrush(paper);
    p.drawPath(outline);
    if (front) {
        // Only the front sheet gets the folded-corner triangle in a darker shade of its paper,
        // plus the text lines.
        QPainterPath corner;
        corner.moveTo(sheet.right() - fold, sheet.top());
        corner.lineTo(sheet.right() - fold, sheet.top() + fold);
        corner.lineTo(sheet.right(), sheet.top() + fold);
        corner.closeSubpath();
        p.setBrush(paper.darker(118));
        p.drawPath(corner);
        QPen pen(ink, s * 0.035, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const qreal left = sheet.left() + w * 0.18;
        const qreal lengths[] = { 0.56, 0.64, 0.64, 0.42 };
        for (int i = 0; i < 4; ++i) {
            // The four rows sit at 34%, 50%, 66% and 82% of the sheet's height; lengths gives each
            // line's share of the width.
            const qreal y = sheet.top() + h * (0.34 + 0.16 * i);
            p.drawLine(QPointF(left, y), QPointF(left + w * lengths[i], y));
        }
    }
    p.restore();
}

void drawIcon(QPainter& p, qreal s, const IconStyle& style)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor hue = QColor::fromHsl(style.hue, 150, 110);
    QLinearGradient background(0, 0, 0, s);
    if (style.dark) {
        background.setColorAt(0, QColor(0x2c, 0x2f, 0x36));
        background.setColorAt(1, QColor(0x14, 0x15, 0x19));
    } else {
        background.setColorAt(0, QColor::fromHsl(style.hue, 170, 140));
        background.setColorAt(1, QColor::fromHsl(style.hue, 170, 85));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawPath(roundedSquare(s));

    // Light styles use near-white paper with coloured ink; dark styles swap to coloured paper with
    // dark translucent ink.
    const QColor paper = style.dark ? QColor::fromHsl(style.hue, 170, 165) : QColor(0xfb, 0xfb, 0xfd);
    const QColor back = style.dark ? QColor::fromHsl(style.hue, 120, 120) : QColor(0xe4, 0xe8, 0xef);
    const QColor ink = style.dark ? QColor(0x20, 0x22, 0x28, 200) : hue;
    // Sheets are painted back to front, so the third call, the one with front set, lands on top.
    drawSheet(p, s, -14, { -0.07, 0.02 }, back.darker(108), ink, false);
    drawSheet(p, s, -5, { -0.02, 0.0 }, back, ink, false);
    drawSheet(p, s, 6, { 0.05, -0.01 }, paper, ink, true);
}

void drawSymbol(QPainter& p, qreal s, const QString& symbol)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A symbol name matched by no branch below keeps this tile colour and gets the sheet stack in
    // the final branch, which is how "appicon" is drawn.
    QColor tile(0x1f, 0x6f, 0xc4);
    if (symbol == QLatin1String("share"))
        tile = QColor(0x2e, 0x9e, 0x5b);
    else if (symbol == QLatin1String("mail"))
        tile = QColor(0x2f, 0x80, 0xed);
    else if (symbol == QLatin1String("usage"))
        tile = QColor(0x8e, 0x5c, 0xd9);
    else if (symbol == QLatin1String("info"))
        tile = QColor(0x7a, 0x80, 0x8a);
    else if (symbol == QLatin1String("toolbar"))
        tile = QColor(0xe0, 0x8a, 0x1e);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.24, s * 0.24);
    QPen pen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto at = [s](qreal x, qreal y) { return QPointF(x * s, y * s); };
    if (symbol == QLatin1String("share")) {
        QPainterPath tray;
        tray.moveTo(at(0.36, 0.42));
        tray.lineTo(at(0.28, 0.42));
        tray.lineTo(at(0.28, 0.78));
        tray.lineTo(at(0.72, 0.78));
        tray.lineTo(at(0.72, 0.42));
        tray.lineTo(at(0.64, 0.42));
        p.drawPath(tray);
        p.drawLine(at(0.5, 0.2), at(0.5, 0.6));
        p.drawLine(at(0.38, 0.32), at(0.5, 0.2));
        p.drawLine(at(0.62, 0.32), at(0.5, 0.2));
    } else if (symbol == QLatin1String("mail")) {
        p.drawRoundedRect(QRectF(at(0.2, 0.3), at(0.8, 0.72)), s * 0.05, s * 0.05);
        QPainterPath flap;
        flap.moveTo(at(0.22, 0.33));
        flap.lineTo(at(0.5, 0.54));
        flap.lineTo(at(0.78, 0.33));
        p.drawPath(flap);
    } else if (symbol == QLatin1String("usage")) {
        p.drawLine(at(0.3, 0.74), at(0.3, 0.52));
        p.drawLine(at(0.5, 0.74), at(0.5, 0.3));
        p.drawLine(at(0.7, 0.74), at(0.7, 0.44));
    } else if (symbol == QLatin1String("info")) {
        p.drawLine(at(0.5, 0.46), at(0.5, 0.74));
        // The dot is filled, not stroked, so the brush turns white and the pen is dropped after
        // the stem has been drawn with it.
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(at(0.5, 0.3), s * 0.065, s * 0.065);
    } else if (symbol == QLatin1String("toolbar")) {
        // A page with a bar of three buttons under it.
        p.drawRoundedRect(QRectF(at(0.24, 0.2), at(0.76, 0.58)), s * 0.04, s * 0.04);
        p.drawLine(at(0.22, 0.74), at(0.78, 0.74));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        for (qreal x : { 0.32, 0.5, 0.68 })
            p.drawEllipse(at(x, 0.74), s * 0.045, s * 0.045);
    } else {
        // The app icon row: a small stack of sheets.
        drawSheet(p, s, -8, { -0.03, 0.02 }, QColor(255, 255, 255, 150), Qt::white, false);
        drawSheet(p, s, 6, { 0.04, -0.01 }, Qt::white, tile, true);
    }
}

// Draws the icon at whatever size is asked for, when it is asked for.
class AppIconEngine : public QIconEngine {
public:
    explicit AppIconEngine(QString name)
        : m_name(std::move(name))
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // A non-square rect gets a square image of its shorter side, anchored at the rect's
        // top-left corner. Nothing is drawn when render returns a null image.
        const int side = std::min(rect.width(), rect.height());
        const QImage image = AppIcons::render(m_name, side);
        if (!image.isNull())
            painter->drawImage(QRect(rect.topLeft(), QSize(side, side)), image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Each call draws afresh; the engine keeps no cache of rendered sizes.
        return QPixmap::fromImage(AppIcons::render(m_name, std::min(size.width(), size.height())));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 128, 128 }, { 256, 256 } };
    }
    QIconEngine* clone() const override { return new AppIconEngine(m_name); }
    QString key() const override { return QStringLiteral("sheaf.appicon"); }

private:
    QString m_name;
};

} // namespace

QStringList AppIcons::alternateIconNames()
{
    QStringList names;
    for (int i = 1; i <= alternateIconCount; ++i)
        names.append(QStringLiteral("CustomIcon%1").arg(i));
    return names;
}

bool AppIcons::isIconName(const QString& name)
{
    return styleFor(name).has_value();
}

std::optional<QString> AppIcons::alternateIconName()
{
    const QString stored = defaultSettings()->value(settingsKey).toString();
    // A stored "AppIcon", an empty value or a name that is no longer valid all read as no
    // alternative.
    if (stored.isEmpty() || stored == primaryIconName || !isIconName(stored))
        return std::nullopt;
    return stored;
}

void AppIcons::setAlternateIconName(const std::optional<QString>& name)
{
    {
        // The inner block releases the settings handle before applyWindowIcon reads the choice
        // back through currentIconName. An invalid name or the primary name removes the key.
        const auto settings = defaultSettings();
        if (name && isIconName(*name) && *name != primaryIconName)
            settings->setValue(settingsKey, *name);
        else
            settings->remove(settingsKey);
        settings->sync();
    }
    applyWindowIcon();
}

QString AppIcons::currentIconName()
{
    return alternateIconName().value_or(primaryIconName);
}

QImage AppIcons::render(const QString& name, int size)
{
    const std::optional<IconStyle> style = styleFor(name);
    // Sides outside 1 to 4096 and unknown names give a null image.
    if (!style || size <= 0 || size > 4096)
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Starting transparent keeps the area outside the rounded tile see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawIcon(painter, size, *style);
    return image;
}

QImage AppIcons::renderSymbol(const QString& symbol, int size)
{
    if (size <= 0 || size > 1024)
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawSymbol(painter, size, symbol);
    return image;
}

QIcon AppIcons::icon(const QString& name)
{
    // Drawn at the sizes the platform asks for, when it asks: nothing is drawn at start-up for a
    // window system that shows no icon.
    if (!isIconName(name))
        return QIcon();
    // The QIcon takes ownership of the engine.
    return QIcon(new AppIconEngine(name));
}

void AppIcons::applyWindowIcon()
{
    // Under a plain QCoreApplication there is no window icon to set, so nothing happens.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QIcon windowIcon = icon(currentIconName());
    // setWindowIcon covers windows created later; the loop updates those already open.
    QGuiApplication::setWindowIcon(windowIcon);
    for (QWindow* window : QGuiApplication::topLevelWindows())
        window->setIcon(windowIcon);
}

AppIconImageProvider::AppIconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage AppIconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The larger requested dimension is used as the side, or 120 when neither is positive: 40 × 60
    // draws at 60, and 0 × 0 draws at 120.
    const int side = std::max(requestedSize.width(), requestedSize.height()) > 0
        ? std::max(requestedSize.width(), requestedSize.height())
        : 120;
    // Ids starting with "symbol/" lose those seven characters, so "symbol/share" draws the share
    // symbol; any other id is taken as an icon name.
    QImage image = id.startsWith(QLatin1String("symbol/")) ? AppIcons::renderSymbol(id.mid(7), side)
                                                           : AppIcons::render(id, side);
    if (size)
        *size = image.size();
    return image;
}

} // namespace sheaf
