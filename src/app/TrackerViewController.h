#pragma once

#include "analytics/AnalyticsProtocol.h"
#include "app/ViewController.h"

#include <QTimer>

#include <memory>
#include <optional>

namespace sheaf {

// What the tablet layout is worked out from.
struct WindowLayoutMetrics {
    double keyWindowWidth = 0;
    double screenWidth = 0;
    bool landscape = false;
    bool isTablet = false;
};

// A controller that reports the tablet window layout ("iPad_Layout") after every size change of
// its window and every change of the screen's orientation, once the change has settled.
class TrackerViewController : public ViewController {
    Q_OBJECT

public:
    // How long a window size must hold before it counts as the end of a size transition.
    static constexpr int settleMs = 300;

    explicit TrackerViewController(std::shared_ptr<AnalyticsProtocol> analytics, QObject* parent = nullptr);

    const std::shared_ptr<AnalyticsProtocol>& analytics() const { return m_analytics; }

    // The layout class for the window's share of the screen width.
    static AnalyticsParameter layoutClass(double ratio, bool landscape);

    // Sends "iPad_Layout" for the key window; nothing without one or off tablets.
    void trackWindowLayout();
    void trackWindowLayout(const std::optional<WindowLayoutMetrics>& metrics);
    // The application's key window against its screen.
    static std::optional<WindowLayoutMetrics> currentMetrics();

    void viewDidAppear(bool animated) override;

private:
    void observeWindow();

    std::shared_ptr<AnalyticsProtocol> m_analytics;
    QTimer m_settle;
    bool m_observing = false;
};

} // namespace sheaf
