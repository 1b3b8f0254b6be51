/*
 * Keeps one process-wide theme whose dark flag starts from the system palette and follows the
 * application's palette changes, announcing each real change with themeChanged. QML obtains the
 * same instance through create, so QML and C++ read one flag. Every colour comes from a fixed
 * light/dark table that can also be queried for either mode without an instance.
 */
#include "ui/AppThemeManager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

namespace sheaf {

AppThemeManager::AppThemeManager(QObject* parent)
    : QObject(parent)
    , m_dark(systemIsDark())
{
    // The filter is installed only if an application object already exists at construction.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

AppThemeManager& AppThemeManager::shared()
{
    // Created on the first call and not deleted here.
    static AppThemeManager* instance = new AppThemeManager;
    return *instance;
}

AppThemeManager* AppThemeManager::create(QQmlEngine*, QJSEngine*)
{
    AppThemeManager* theme = &shared();
    // Keeps the QML engine from destroying the shared instance.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

bool AppThemeManager::systemIsDark()
{
    // Trimmed and lower-cased, so " Dark " forces dark; any other value falls through to the
    // palette.
    const QString forced = qEnvironmentVariable("SHEAF_THEME").trimmed().toLower();
    if (forced == QLatin1String("dark"))
        return true;
    if (forced == QLatin1String("light"))
        return false;
    // Without a GUI application there is no palette to read, so the theme is light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    // Dark when the window background is darker than its text, for example window lightness 30
    // against text lightness 220.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void AppThemeManager::setDark(bool dark)
{
    // Emits only on a real change, so bindings are not re-evaluated for nothing.
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit themeChanged();
}

bool AppThemeManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        setDark(systemIsDark());
    // Passes the event on; the filter only watches and consumes nothing.
    return QObject::eventFilter(watched, event);
}

QColor AppThemeManager::color(SemanticColor semantic) const
{
    return color(semantic, m_dark);
}

QColor AppThemeManager::color(SemanticColor semantic, bool dark)
{
    switch (semantic) {
    case SemanticColor::accent:
        return dark ? QColor(0x4d, 0x9c, 0xf0) : QColor(0x1f, 0x6f, 0xc4);
    case SemanticColor::background:
        return dark ? QColor(0x16, 0x17, 0x1a) : QColor(0xf3, 0xf4, 0xf7);
    case SemanticColor::secondaryBackground:
        return dark ? QColor(0x24, 0x26, 0x2b) : QColor(0xff, 0xff, 0xff);
    case SemanticColor::label:
        return dark ? QColor(0xf1, 0xf2, 0xf5) : QColor(0x1b, 0x1c, 0x1f);
    case SemanticColor::secondaryLabel:
        return dark ? QColor(0x9c, 0xa0, 0xa8) : QColor(0x6b, 0x6f, 0x78);
    case SemanticColor::separator:
        return dark ? QColor(0x38, 0x3a, 0x40) : QColor(0xd7, 0xd9, 0xde);
    case SemanticColor::tertiaryLabel:
        return dark ? QColor(0x62, 0x66, 0x6e) : QColor(0xa3, 0xa7, 0xaf);
    case SemanticColor::destructive:
        return dark ? QColor(0xff, 0x5c, 0x52) : QColor(0xd7, 0x33, 0x2b);
    case SemanticColor::onAccent:
        return QColor(0xff, 0xff, 0xff);
    case SemanticColor::selection:
        // The fourth argument is alpha, so the selection is drawn translucent over the cell.
        return dark ? QColor(0x4d, 0x9c, 0xf0, 0x38) : QColor(0x1f, 0x6f, 0xc4, 0x1f);
    case SemanticColor::card:
        return dark ? QColor(0x1f, 0x21, 0x25) : QColor(0xff, 0xff, 0xff);
    case SemanticColor::fill:
        return dark ? QColor(0x2c, 0x2e, 0x34) : QColor(0xe9, 0xeb, 0xef);
    case SemanticColor::toastBackground:
        return dark ? QColor(0x2a, 0x2c, 0x32, 0xf0) : QColor(0xfb, 0xfb, 0xfd, 0xf0);
    case SemanticColor::scrim:
        return dark ? QColor(0x00, 0x00, 0x00, 0x8c) : QColor(0x10, 0x12, 0x18, 0x52);
    case SemanticColor::success:
        return dark ? QColor(0x3f, 0xc2, 0x6a) : QColor(0x25, 0x93, 0x4b);
    case SemanticColor::folder:
        return dark ? QColor(0x5a, 0xa8, 0xf5) : QColor(0x3a, 0x8c, 0xe6);
    }
    // Reached only for a value outside the enum's cases; it gives an invalid colour.
    return {};
}

} // namespace sheaf
