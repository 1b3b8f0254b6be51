/*
 * Sets up one throwaway library per test object. The constructor points SHEAF_HOME at the
 * temporary home before the file manager is built, and hands that manager the BackgroundWork pool;
 * the destructor drains that pool before any member is destroyed. services() copies raw pointers
 * to the manager and the work, and shared pointers to the analytics and the cache, into a
 * BrowserServices value, so that value must not outlive the Library. The path helpers name items
 * relative to the Documents root. events() and parameters() read back what the RecordingTracker
 * took.
 */
#pragma once

// A real library in a temporary folder for the browser tests: the file manager over it, an
// analytics facade whose only tracker records every event, and helpers to make items.

#include "../store/ImportTestSupport.h"
#include "../store/StoreTestSupport.h"

#include "analytics/AnalyticsService.h"
#include "analytics/RecordingTracker.h"
#include "analytics/VelaAnalyticsProxy.h"
#include "browser/BrowserServices.h"
#include "store/PDFFileManager.h"
#include "store/ThumbnailCacheManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace browsertest {

using namespace sheaf;

class Library {
public:
    // Members are built in declaration order before this body runs, so home and work already exist
    // here.
    Library()
    {
        qputenv("SHEAF_HOME", home.path().toUtf8());
        // The clock argument is nullptr, and the manager's background jobs run on work's pool.
        manager = std::make_unique<PDFFileManager>(home.path(), nullptr, work.pool());
        // Captures a raw pointer to the manager, which stays alive until after the destructor has
        // drained work.
        work.setImportsRunningHandler([m = manager.get()](bool running) { m->setImportIsLoading(running); });
        tracker = std::make_shared<RecordingTracker>();
        analytics = std::make_shared<AnalyticsService>(
            std::make_shared<VelaAnalyticsProxy>(std::vector<std::shared_ptr<Tracker>> { tracker }));
        cache = std::make_shared<ThumbnailCacheManager>();
    }
    ~Library()
    {
        // Imports and extractions use the manager from the pool: they end (or are dropped) first.
        work.cancelAndWait();
        // Delivers events queued by the ending jobs while the manager still exists; members are
        // destroyed only after this body.
        QCoreApplication::processEvents();
    }

    BrowserServices services(PageCountCache* pageCounts = nullptr)
    {
        BrowserServices s;
        s.manager = manager.get();
        s.work = &work;
        s.applicationDisplayName = QStringLiteral("Sheaf");
        s.analytics = analytics;
        s.thumbnailCache = cache;
        // With no page-count cache given, the BrowserServices default is left in place.
        if (pageCounts)
            s.pageCounts = pageCounts;
        return s;
    }

    QString root() const { return home.path() + QStringLiteral("/Documents"); }
    QString deleted() const { return home.path() + QStringLiteral("/VelaApps-Reserved-30-Days-Deleted-Files"); }
    QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }
    QUrl file(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }
    // Folder URLs end in '/', as rootURL does, while file URLs do not.
    QUrl folder(const QString& relative) const { return QUrl::fromLocalFile(path(relative) + QLatin1Char('/')); }
    QUrl rootURL() const { return QUrl::fromLocalFile(root() + QLatin1Char('/')); }

    // Like the other helpers, a failed QVERIFY returns only from the helper, not from the test
    // calling it.
    void pdf(const QString& relative, int pages = 1) { QVERIFY(storetest::makePDF(path(relative), pages)); }
    void mkdir(const QString& relative) { QVERIFY(QDir().mkpath(path(relative))); }
    void write(const QString& relative, const QByteArray& data) { QVERIFY(storetest::writeFile(path(relative), data)); }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

    // The events recorded, by name.
    QStringList events() const { return tracker->eventNames(); }
    // The parameters of the last event of that name, as texts.
    QMap<QString, QString> parameters(const QString& event) const
    {
        QMap<QString, QString> result;
        const auto& calls = tracker->calls();
        // Walks from the newest call back and stops at the first trackEvent of that name. The
        // result is empty if there is none or it had no properties.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->kind != RecordingTracker::Kind::trackEvent || it->name != event)
                continue;
            if (it->properties) {
                for (auto p = it->properties->begin(); p != it->properties->end(); ++p)
                    result.insert(p.key(), p.value().toString());
            }
            break;
        }
        return result;
    }

    QTemporaryDir home;
    BackgroundWork work;
    std::unique_ptr<PDFFileManager> manager;
    std::shared_ptr<RecordingTracker> tracker;
    std::shared_ptr<AnalyticsService> analytics;
    std::shared_ptr<ThumbnailCacheManager> cache;
};

inline QMap<QString, QString> view(QMap<QString, QString> extra = {})
{
    // Overwrites any View key already in extra.
    extra.insert(QStringLiteral("View"), QStringLiteral("Directories"));
    return extra;
}

} // namespace browsertest
