#pragma once

#include "analytics/AnalyticsService.h"
#include "app/ViewController.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace sheaf {

class VelaUserManager;

// The application's bridge object: the root and the top view controller, the global user
// manager, and event forwarding to the usage-analytics client.
class VELAManager : public QObject {
    Q_OBJECT

public:
    explicit VELAManager(QObject* parent = nullptr);

    static VELAManager& shared();
    static void setShared(VELAManager* manager);

    ViewController* rootViewController() const { return m_rootViewController; }
    void setRootViewController(ViewController* controller) { m_rootViewController = controller; }
    VelaUserManager& globalUserManager() const;
    std::shared_ptr<AnalyticsService> analytics() const { return AnalyticsService::shared(); }

    // Forwards an event and its parameters to the usage-analytics client's event logging
    // (values the client cannot take are left out).
    void log(const QString& event, const std::optional<QVariantMap>& parameters);

    // From the root along the presented controllers, stopping before one that is being
    // dismissed; none without a root.
    ViewController* topViewController() const;

private:
    QPointer<ViewController> m_rootViewController;
};

} // namespace sheaf
