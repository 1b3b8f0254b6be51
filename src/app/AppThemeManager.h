#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace sheaf {

// Semantic colours of the theme. Case 0 is the tint of every window.
enum class SemanticColor { accent = 0, background, secondaryBackground, label, secondaryLabel, separator };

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
