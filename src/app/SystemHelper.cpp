/*
 * Decides whether the app runs in the phone or tablet idiom. An environment override wins, then
 * the primary screen's shorter side decides, and deviceType() maps the resulting idiom onto the
 * device type the protocol reports.
 */
#include "app/SystemHelper.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace sheaf {

SystemHelper& SystemHelper::shared()
{
    static SystemHelper* instance = new SystemHelper;
    return *instance;
}

Constants::DeviceType SystemHelper::deviceType() const
{
    return interfaceIdiom() == InterfaceIdiom::pad ? Constants::DeviceType::pad : Constants::DeviceType::phone;
}

InterfaceIdiom SystemHelper::idiomForScreenSize(int width, int height)
{
    // Using the shorter side makes the result the same in both orientations: 1024x500 gives phone,
    // 800x600 gives pad.
    return std::min(width, height) < 600 ? InterfaceIdiom::phone : InterfaceIdiom::pad;
}

InterfaceIdiom SystemHelper::interfaceIdiom()
{
    const QString forced = qEnvironmentVariable("SHEAF_INTERFACE_IDIOM").trimmed().toLower();
    if (forced == QLatin1String("phone"))
        return InterfaceIdiom::phone;
    if (forced == QLatin1String("pad") || forced == QLatin1String("tablet"))
        return InterfaceIdiom::pad;
    // Without a GUI application, as in a console or test run, there is no screen to ask, so phone
    // is assumed.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return InterfaceIdiom::phone;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return InterfaceIdiom::phone;
    const QSize size = screen->size();
    return idiomForScreenSize(size.width(), size.height());
}

} // namespace sheaf
