#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace sheaf {

// Semantic colours of the theme. Case 0 is the tint of every window.
enum class SemanticColor {
    accent = 0,
    background,
    secondaryBackground,
    label,
    secondaryLabel,
    separator,
    tertiaryLabel, // hints, disabled text
    destructive, // delete buttons and destructive actions
    onAccent, // text and symbols drawn on the accent colour
    selection, // the fill behind a chosen row or cell
    card, // cells, sheets and grouped rows
    fill, // text fields and quiet controls
    toastBackground, // toasts and the import overlay (a translucent material)
    scrim, // dims the screen behind an alert or a sheet
    success, // a finished action
    folder, // the folder artwork's blue, for symbols drawn beside it
};

// Fixed theme colours, light and dark. The theme is dark when the system palette is dark
// (SHEAF_THEME=light|dark overrides) and announces every change. QML reads it as Theme.
class AppThemeManager : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor secondaryBackground READ secondaryBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor label READ label NOTIFY themeChanged)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel NOTIFY themeChanged)
    Q_PROPERTY(QColor separator READ separator NOTIFY themeChanged)
    Q_PROPERTY(QColor tertiaryLabel READ tertiaryLabel NOTIFY themeChanged)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY themeChanged)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY themeChanged)
    Q_PROPERTY(QColor selection READ selection NOTIFY themeChanged)
    Q_PROPERTY(QColor card READ card NOTIFY themeChanged)
    Q_PROPERTY(QColor fill READ fill NOTIFY themeChanged)
    Q_PROPERTY(QColor toastBackground READ toastBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY themeChanged)
    Q_PROPERTY(QColor success READ success NOTIFY themeChanged)
    Q_PROPERTY(QColor folder READ folder NOTIFY themeChanged)

public:
    static AppThemeManager& shared();
    static AppThemeManager* create(QQmlEngine*, QJSEngine*);

    QColor color(SemanticColor color) const;
    static QColor color(SemanticColor color, bool dark);

    bool isDark() const { return m_dark; }
    void setDark(bool dark);

    QColor accent() const { return color(SemanticColor::accent); }
    QColor background() const { return color(SemanticColor::background); }
    QColor secondaryBackground() const { return color(SemanticColor::secondaryBackground); }
    QColor label() const { return color(SemanticColor::label); }
    QColor secondaryLabel() const { return color(SemanticColor::secondaryLabel); }
    QColor separator() const { return color(SemanticColor::separator); }
    QColor tertiaryLabel() const { return color(SemanticColor::tertiaryLabel); }
    QColor destructive() const { return color(SemanticColor::destructive); }
    QColor onAccent() const { return color(SemanticColor::onAccent); }
    QColor selection() const { return color(SemanticColor::selection); }
    QColor card() const { return color(SemanticColor::card); }
    QColor fill() const { return color(SemanticColor::fill); }
    QColor toastBackground() const { return color(SemanticColor::toastBackground); }
    QColor scrim() const { return color(SemanticColor::scrim); }
    QColor success() const { return color(SemanticColor::success); }
    QColor folder() const { return color(SemanticColor::folder); }

signals:
    void themeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AppThemeManager(QObject* parent = nullptr);
    static bool systemIsDark();

    bool m_dark = false;
};

} // namespace sheaf
