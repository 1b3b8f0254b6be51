/*
 * Reports the tablet window layout to analytics. Once the view appears, it watches its window's
 * size, screen and screen orientation, and each change restarts a single-shot timer so that only
 * the settled layout is logged. When the timer fires, the focused window's width is compared with
 * its screen's width, sorted into a layout class and sent as one event. Phones and a missing focus
 * window send nothing.
 */
#include "app/TrackerViewController.h"

#include "app/Scene.h"
#include "app/SystemHelper.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

namespace sheaf {

TrackerViewController::TrackerViewController(std::shared_ptr<AnalyticsProtocol> analytics, QObject* parent)
    : ViewController(parent)
    , m_analytics(std::move(analytics))
{
    // Restarting a single-shot timer on every change collapses a burst of resize signals into one
    // report, settleMs after the last of them.
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { trackWindowLayout(); });
}

AnalyticsParameter TrackerViewController::layoutClass(double r, bool landscape)
{
    // Bands: under 0.4 is one third, under 0.6 is half (the landscape value is used in both
    // orientations), under 1 is two thirds, and 1 or more, or a negative ratio, is full; for
    // example, 700/1024 ≈ 0.68 gives two thirds.
    if (r >= 0 && r < 0.4)
        return landscape ? AnalyticsParameter::iPadLandscapeOneThird : AnalyticsParameter::iPadPortraitOneThird;
    if (r >= 0.4 && r < 0.6)
        return AnalyticsParameter::iPadLandscapeHalf;
    if (r >= 0.6 && r < 1)
        return landscape ? AnalyticsParameter::iPadLandscapeTwoThirds : AnalyticsParameter::iPadPortraitTwoThirds;
    return landscape ? AnalyticsParameter::iPadLandscapeFull : AnalyticsParameter::iPadPortraitFull;
}

std::optional<WindowLayoutMetrics> TrackerViewController::currentMetrics()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QWindow* key = QGuiApplication::focusWindow();
    if (!key)
        return std::nullopt;
    QScreen* screen = key->screen() ? key->screen() : QGuiApplication::primaryScreen();
    // A zero-width screen is rejected here because the ratio divides by the screen width.
    if (!screen || screen->geometry().width() <= 0)
        return std::nullopt;
    const Qt::ScreenOrientation orientation = screen->orientation();
    WindowLayoutMetrics metrics;
    metrics.keyWindowWidth = key->width();
    metrics.screenWidth = screen->geometry().width();
    metrics.landscape = orientation == Qt::LandscapeOrientation || orientation == Qt::InvertedLandscapeOrientation;
    metrics.isTablet = SystemHelper::shared().deviceType() == Constants::DeviceType::pad;
    return metrics;
}

void TrackerViewController::trackWindowLayout()
{
    trackWindowLayout(currentMetrics());
}

void TrackerViewController::trackWindowLayout(const std::optional<WindowLayoutMetrics>& metrics)
{
    if (!metrics || !metrics->isTablet || !m_analytics || metrics->screenWidth <= 0)
        return;
    // For example, a 512-wide window on a 1024-wide landscape screen gives 0.5, which is the half
    // class.
    const AnalyticsParameter layout = layoutClass(metrics->keyWindowWidth / metrics->screenWidth, metrics->landscape);
    m_analytics->log(
        AnalyticsEvent::iPadLayout, AnalyticsStringParameters { { layout, analyticsParameterName(layout) } });
}

void TrackerViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    observeWindow();
}

void TrackerViewController::observeWindow()
{
    SceneWindow* sceneWindow = window();
    QQuickWindow* quick = sceneWindow ? sceneWindow->quickWindow() : nullptr;
    // m_observing makes the connections happen once, however often the view appears; m_observing
    // stays false while there is no QQuickWindow, so a later appearance tries again.
    if (m_observing || !quick)
        return;
    m_observing = true;
    auto settle = [this] { m_settle.start(); };
    connect(quick, &QWindow::widthChanged, this, settle);
    connect(quick, &QWindow::heightChanged, this, settle);
    connect(quick, &QWindow::screenChanged, this, settle);
    if (QScreen* screen = quick->screen())
        connect(screen, &QScreen::orientationChanged, this, settle);
}

} // namespace sheaf
