#pragma once

// The application's icons: the primary "AppIcon" and the 24 alternatives "CustomIcon1" to
// "CustomIcon24", drawn by the program at any size, so no artwork files are kept. The chosen
// alternative is stored in the settings store and used as the window icon. The same provider
// draws the small symbols of the settings rows.

#include <QIcon>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>
#include <QStringList>

#include <optional>

namespace sheaf {

class AppIcons {
public:
    static constexpr int alternateIconCount = 24;
    static inline const QString primaryIconName = QStringLiteral("AppIcon");
    static inline const QString settingsKey = QStringLiteral("alternateIconName");

    // "CustomIcon1" … "CustomIcon24", in that order.
    static QStringList alternateIconNames();
    static bool isIconName(const QString& name);

    // The stored alternative; none for the primary icon (or a stored name that is no icon).
    static std::optional<QString> alternateIconName();
    // Stores the choice (none: back to the primary icon) and applies it to the windows.
    static void setAlternateIconName(const std::optional<QString>& name);
    // The name of the icon in use.
    static QString currentIconName();

    // The icon drawn at size × size pixels; a null image for a name that is no icon.
    static QImage render(const QString& name, int size);
    // A settings-row symbol ("appicon", "share", "mail", "usage", "info") on its coloured tile.
    static QImage renderSymbol(const QString& symbol, int size);
    static QIcon icon(const QString& name);
    // Sets the icon in use on the application and its windows.
    static void applyWindowIcon();
};

// image://appicon/<icon name> and image://appicon/symbol/<symbol>.
class AppIconImageProvider : public QQuickImageProvider {
public:
    AppIconImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace sheaf
