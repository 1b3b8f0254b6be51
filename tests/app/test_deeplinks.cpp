// Links and notification payloads: where they lead, when they are handled, and what is refused.
// Real DeepLinkManager instances and a real event loop for the half-second replay.

#include "app/DeepLinkManager.h"
#include "app/LaunchRequest.h"
#include "app/LinkPolicy.h"
#include "app/PushNotificationService.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace sheaf;

namespace {

// One recorded navigation: the URL the manager handed over and the ActionSource it reported with
// that URL.
struct Navigation {
    QUrl url;
    ActionSource source;
};

// Records every navigation the manager hands over.
struct NavigationLog {
    explicit NavigationLog(VelaDeepLinkManager& manager)
    {
        // The manager is also the connection's context object, so the connection ends when the
        // manager is destroyed; the lambda captures this, so entries are only appended while the
        // log itself is alive.
        QObject::connect(&manager, &VelaDeepLinkManager::navigationRequested, &manager,
            [this](const QUrl& url, ActionSource source) {
                // Entries are appended in emission order, so entries.first() is always the
                // earliest navigation the manager requested.
                entries.append({ url, source });
            });
    }
    QList<Navigation> entries;
};

// Places the link under custom.a.deeplink, next to an aps alert and a text "i" field. QString::arg
// inserts it without JSON escaping, so callers pass links that contain no quotes or backslashes.
QByteArray payloadWithLink(const QString& link)
{
    return QStringLiteral("{\"aps\":{\"alert\":\"Hi\"},\"custom\":{\"i\":\"42\",\"a\":{\"deeplink\":\"%1\"}}}")
        .arg(link)
        .toUtf8();
}

} // namespace

class DeepLinksTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a URL with its expected last path component. A bare host gives an empty
    // string but a lone "/" path gives "/", a trailing slash is skipped ("a/import-file/" gives
    // "import-file"), the query is ignored, and percent-encoding is decoded (%2D becomes "-").
    void lastPathComponent_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("component");
        QTest::newRow("custom scheme") << "sheaf://host/import-photo"
                                       << "import-photo";
        QTest::newRow("trailing slash") << "https://sheaf.example.org/a/import-file/"
                                        << "import-file";
        QTest::newRow("no path") << "https://sheaf.example.org"
                                 << "";
        QTest::newRow("root path") << "https://sheaf.example.org/"
                                   << "/";
        QTest::newRow("query ignored") << "sheaf://host/home?x=import-file"
                                       << "home";
        QTest::newRow("encoded") << "sheaf://host/import%2Dphoto"
                                 << "import-photo";
    }
    // Both the free function and VelaDynamicLinksHandler are checked against the same row. The
    // handler must return a link for every row, including the empty-path one, and that link must
    // keep the original URL and report the same component as its path.
    void lastPathComponent()
    {
        QFETCH(QString, url);
        QFETCH(QString, component);
        QCOMPARE(linkLastPathComponent(QUrl(url)), component);
        const auto link = VelaDynamicLinksHandler().dynamicLink(QUrl(url));
        QVERIFY(link);
        QCOMPARE(link->dynamicLink, std::optional<QUrl>(QUrl(url)));
        QCOMPARE(link->path, std::optional<QString>(component));
    }

    // Expected destinations are stored as int, so the column only needs a built-in metatype. Any
    // path other than exactly import-photo or import-file falls back to home, and "Import-Photo"
    // shows that matching is case sensitive.
    void destination_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("destination");
        QTest::newRow("no url") << QString() << int(Destination::home);
        QTest::newRow("import-photo") << "sheaf://host/import-photo" << int(Destination::importPhoto);
        QTest::newRow("import-file on the web")
            << "https://sheaf.example.org/import-file" << int(Destination::importFile);
        QTest::newRow("home") << "sheaf://host/home" << int(Destination::home);
        QTest::newRow("other") << "sheaf://host/other" << int(Destination::home);
        QTest::newRow("unknown") << "sheaf://host/unknown" << int(Destination::home);
        QTest::newRow("empty path") << "https://sheaf.example.org" << int(Destination::home);
        QTest::newRow("case matters") << "sheaf://host/Import-Photo" << int(Destination::home);
    }
    void destination()
    {
        QFETCH(QString, url);
        QFETCH(int, destination);
        DeepLinkManager manager;
        // An empty row string stands for having no link at all. It maps to nullopt rather than to
        // an empty QUrl, so destination receives the optional's empty state.
        const std::optional<QUrl> link = url.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(url));
        QCOMPARE(int(manager.destination(link)), destination);
    }

    // With the handler cleared, a path that would otherwise lead to importPhoto resolves to home,
    // and handleOpenedURL reports the link as not recognised.
    void destinationWithoutHandlerIsHome()
    {
        DeepLinkManager manager;
        manager.setHandler(nullptr);
        QCOMPARE(manager.destination(QUrl(QStringLiteral("sheaf://host/import-photo"))), Destination::home);
        QVERIFY(!manager.handleOpenedURL(QUrl(QStringLiteral("sheaf://host/import-photo"))));
    }

    // recognised is handleOpenedURL's return value and navigated is whether navigationRequested
    // fired; the two differ. A URL with an empty last component is not recognised but still
    // navigates, while "other" is recognised and produces no navigation.
    void openedURL_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<bool>("navigated");
        QTest::newRow("empty last path component") << "https://sheaf.example.org" << false << true;
        QTest::newRow("import-file") << "sheaf://host/import-file" << true << true;
        QTest::newRow("other is the application's own") << "sheaf://host/other" << true << false;
    }
    // One test run per row. When a navigation happens it must carry the opened URL unchanged and
    // be tagged openedLink.
    void openedURL()
    {
        QFETCH(QString, url);
        QFETCH(bool, recognised);
        QFETCH(bool, navigated);
        DeepLinkManager manager;
        NavigationLog log(manager);
        QCOMPARE(manager.handleOpenedURL(QUrl(url)), recognised);
        QCOMPARE(log.entries.size(), navigated ? 1 : 0);
        if (navigated) {
            QCOMPARE(log.entries.first().url, QUrl(url));
            QCOMPARE(log.entries.first().source, ActionSource::openedLink);
        }
    }

    // The second argument to handleIncomingLink tells whether the scene is active. A link is
    // handled immediately only when the interface is loaded and the scene is active; otherwise it
    // goes into the single pending slot and overwrites whatever was there.
    void incomingLinkWaitsUntilTheInterfaceIsActive()
    {
        DeepLinkManager manager;
        NavigationLog log(manager);
        const QUrl first(QStringLiteral("sheaf://host/import-photo"));
        const QUrl second(QStringLiteral("sheaf://host/import-file"));

        // Before the interface is loaded, even an active scene queues.
        manager.handleIncomingLink(first, true, ActionSource::openedLink);
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(manager.pendingDeeplink()->url, first);

        // Loaded but inactive: queued, replacing the earlier one.
        manager.setAppUILoaded(true);
        manager.handleIncomingLink(second, false, ActionSource::openedLink);
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(manager.pendingDeeplink()->url, second);

        // Active: handled now; another URL leaves the pending one alone, the same URL clears it.
        manager.handleIncomingLink(first, true, ActionSource::openedLink);
        // Handling first leaves second pending, because only an incoming URL equal to the pending
        // one clears the slot, as the next call shows.
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(manager.pendingDeeplink()->url, second);
        manager.handleIncomingLink(second, true, ActionSource::openedLink);
        QCOMPARE(log.entries.size(), 2);
        QVERIFY(!manager.pendingDeeplink());
    }

    // The replay needs a loaded interface. A check made before setAppUILoaded does nothing even
    // after twice the delay, and the link stays pending until a later check.
    void pendingLinkIsPlayedOnceAfterTheDelay()
    {
        DeepLinkManager manager;
        NavigationLog log(manager);
        const QUrl link(QStringLiteral("sheaf://host/import-photo"));
        manager.handleIncomingLink(link, false, ActionSource::openedLink);

        // Not before the interface is loaded.
        manager.checkForPendingDeepLinks();
        QTest::qWait(2 * DeepLinkManager::pendingLinkDelayMs);
        QVERIFY(log.entries.isEmpty());
        QVERIFY(manager.pendingDeeplink());

        manager.setAppUILoaded(true);
        QElapsedTimer clock;
        clock.start();
        manager.checkForPendingDeepLinks();
        // A single event-processing pass right after the check must not navigate yet. This shows
        // the replay waits for a timer rather than being queued for the next loop iteration.
        QCoreApplication::processEvents();
        QVERIFY(log.entries.isEmpty());
        QTRY_COMPARE(log.entries.size(), 1);
        // The 20 ms margin tolerates a timer that fires slightly early. For example, with a 500 ms
        // delay any elapsed time from 480 ms passes.
        QVERIFY(clock.elapsed() >= DeepLinkManager::pendingLinkDelayMs - 20);
        QCOMPARE(log.entries.first().url, link);
        // Playing the link empties the pending slot, which is why a further check has nothing left
        // to replay.
        QVERIFY(!manager.pendingDeeplink());

        // Checking again plays nothing more.
        manager.checkForPendingDeepLinks();
        QTest::qWait(2 * DeepLinkManager::pendingLinkDelayMs);
        QCOMPARE(log.entries.size(), 1);
    }

    // A pending link queued with quickAction as its source is removed by the replay instead of
    // being navigated. The 50 ms wait after the slot empties gives a late navigation the chance to
    // show up in the log.
    void pendingLinkOfAnotherSourceIsDropped()
    {
        DeepLinkManager manager;
        NavigationLog log(manager);
        manager.setAppUILoaded(true);
        manager.enqueue(QUrl(QStringLiteral("sheaf://host/import-file")), ActionSource::quickAction);
        manager.checkForPendingDeepLinks();
        QTRY_VERIFY(!manager.pendingDeeplink());
        QTest::qWait(50);
        QVERIFY(log.entries.isEmpty());
    }

    // An empty expected link means deepLink must return nullopt. The refusals cover structure
    // (custom and a must be objects, every value in a and the "i" field must be text), input that
    // is not a JSON object, and links turned down by URL parsing, by scheme, or by host.
    void pushMessage_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("link");
        const QString none;
        QTest::newRow("link") << payloadWithLink(QStringLiteral("sheaf://host/import-photo"))
                              << "sheaf://host/import-photo";
        QTest::newRow("web link") << payloadWithLink(QStringLiteral("https://sheaf.example.org/import-file"))
                                  << "https://sheaf.example.org/import-file";
        QTest::newRow("no custom") << QByteArray("{\"aps\":{}}") << none;
        QTest::newRow("custom null") << QByteArray("{\"custom\":null}") << none;
        QTest::newRow("no a") << QByteArray("{\"custom\":{\"i\":\"1\"}}") << none;
        QTest::newRow("no deeplink") << QByteArray("{\"custom\":{\"a\":{\"other\":\"x\"}}}") << none;
        QTest::newRow("custom not an object") << QByteArray("{\"custom\":\"sheaf://host/home\"}") << none;
        QTest::newRow("a not an object") << QByteArray("{\"custom\":{\"a\":[\"sheaf://host/home\"]}}") << none;
        QTest::newRow("a value not text")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"sheaf://host/home\",\"n\":1}}}") << none;
        QTest::newRow("deeplink not text") << QByteArray("{\"custom\":{\"a\":{\"deeplink\":7}}}") << none;
        QTest::newRow("i not text") << QByteArray("{\"custom\":{\"i\":5,\"a\":{\"deeplink\":\"sheaf://host/home\"}}}")
                                    << none;
        QTest::newRow("not json") << QByteArray("{custom: nope") << none;
        QTest::newRow("json array") << QByteArray("[{\"custom\":{}}]") << none;
        QTest::newRow("empty") << QByteArray() << none;
        QTest::newRow("rejected as a URL") << payloadWithLink(QStringLiteral("not a url")) << none;
        QTest::newRow("broken host") << payloadWithLink(QStringLiteral("https://[bad/import-file")) << none;
        QTest::newRow("file location") << payloadWithLink(QStringLiteral("file:///etc/passwd")) << none;
        QTest::newRow("another site") << payloadWithLink(QStringLiteral("https://example.com/import-file")) << none;
        // The padding alone is maxPayloadBytes bytes long, so the whole payload goes over the
        // limit by the length of its JSON wrapper and must be refused even though its link is
        // valid.
        QTest::newRow("too big") << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"sheaf://host/home\",\"pad\":\"")
                + QByteArray(PushMessage::maxPayloadBytes, 'x') + QByteArray("\"}}}")
                                 << none;
    }
    // If a row that should be refused yields a URL, the failure message prints that URL.
    void pushMessage()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, link);
        const std::optional<QUrl> url = PushNotificationService::deepLink(payload);
        if (link.isEmpty())
            QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
        else
            QCOMPARE(url, std::optional<QUrl>(QUrl(link)));
    }

    // The third constructor argument is queried at delivery time for whether the scene is active.
    // Capturing active by reference lets the test change it between deliveries. Constructing the
    // service makes it the centre's delegate.
    void tappedNotification()
    {
        DeepLinkManager manager;
        NavigationLog log(manager);
        UserNotificationCenter center;
        bool active = false;
        PushNotificationService service(&manager, center, [&active] { return active; });
        QCOMPARE(center.delegate(), &service);

        int completions = 0;
        const QUrl link(QStringLiteral("sheaf://host/import-photo"));
        // The scene is not active: the link waits, as coming from a notification.
        center.deliver({ payloadWithLink(link.toString()) }, [&] { ++completions; });
        // The completion handler has already run once when deliver returns, before anything is
        // checked about the link.
        QCOMPARE(completions, 1);
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(manager.pendingDeeplink()->url, link);
        QCOMPARE(manager.pendingDeeplink()->source, ActionSource::pushNotification);

        // Active: handled at once.
        manager.clearPendingDeeplink();
        // The pending slot was cleared beforehand, so the final check that nothing is pending
        // concerns the later deliveries, not the first one.
        active = true;
        center.deliver({ payloadWithLink(link.toString()) }, [&] { ++completions; });
        QCOMPARE(completions, 2);
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(log.entries.first().source, ActionSource::pushNotification);

        // A malformed payload leads nowhere and still completes.
        center.deliver({ QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"not a url\"}}}") }, [&] { ++completions; });
        center.deliver({ QByteArray("garbage") }, [&] { ++completions; });
        // Four deliveries give four completions. The two malformed payloads neither navigate nor
        // queue a link.
        QCOMPARE(completions, 4);
        QCOMPARE(log.entries.size(), 1);
        QVERIFY(!manager.pendingDeeplink());
    }

    // When the service goes out of scope, the centre's delegate becomes null. A delivery after
    // that still runs its completion handler even though no service sees the payload.
    void serviceLeavesTheCentreWhenGone()
    {
        DeepLinkManager manager;
        UserNotificationCenter center;
        {
            PushNotificationService service(&manager, center, [] { return true; });
        }
        QCOMPARE(center.delegate(), nullptr);
        bool completed = false;
        center.deliver({ payloadWithLink(QStringLiteral("sheaf://host/home")) }, [&] { completed = true; });
        QVERIFY(completed);
    }

    // Accepted links use the custom scheme in any letter case, or https on the configured domain
    // or one of its subdomains. The host is matched as a whole name, so look-alike names and the
    // domain placed in the user-info part are refused. The last row's path alone is maxLength
    // characters, so the full text is longer than maxLength.
    void linkPolicy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("custom scheme") << "sheaf://host/import-photo" << true;
        QTest::newRow("custom scheme, upper case") << "SHEAF://host/import-photo" << true;
        QTest::newRow("own domain") << "https://sheaf.example.org/import-file" << true;
        QTest::newRow("own subdomain") << "https://www.sheaf.example.org/home" << true;
        QTest::newRow("look-alike domain") << "https://evilsheaf.example.org/home" << false;
        QTest::newRow("own domain as user info") << "https://sheaf.example.org@evil.example/home" << false;
        QTest::newRow("plain http") << "http://sheaf.example.org/home" << false;
        QTest::newRow("file") << "file:///home/user/import-photo" << false;
        QTest::newRow("path") << "/home/user/doc.pdf" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("spaces") << "sheaf://host/import photo" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("too long") << "sheaf://host/" + QString(LinkPolicy::maxLength, u'a') << false;
    }
    void linkPolicy()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // The policy is given exactly one allowed domain, sheaf.example.org, which all of the
        // https rows are judged against.
        const LinkPolicy policy({ QStringLiteral("sheaf.example.org") });
        QCOMPARE(policy.accept(text).has_value(), accepted);
    }

    // fromArguments runs each argument through the policy. The two accepted links are kept, the
    // refused plain path is reported in rejected, and the notification text is carried along as
    // the payload.
    void launchRequestRoundTrip()
    {
        const LinkPolicy policy({ QStringLiteral("sheaf.example.org") });
        const LaunchRequest request
            = LaunchRequest::fromArguments({ QStringLiteral("sheaf://host/import-photo"), QStringLiteral("/etc/passwd"),
                                               QStringLiteral("https://sheaf.example.org/import-file") },
                QStringLiteral("{\"custom\":{}}"), policy);
        QCOMPARE(request.links.size(), 2);
        QCOMPARE(request.rejected, QStringList { QStringLiteral("/etc/passwd") });

        // Encoding and then decoding with the same policy must return the same links and the same
        // notification payload.
        const auto decoded = LaunchRequest::decode(request.encode(), policy);
        QVERIFY(decoded);
        QCOMPARE(decoded->links, request.links);
        QCOMPARE(decoded->notificationPayload, request.notificationPayload);

        // What arrives is checked again: a forged message cannot smuggle other links in.
        const auto forged = LaunchRequest::decode(
            "{\"links\":[\"file:///etc/passwd\",\"sheaf://host/home\",5],\"notification\":7}", policy);
        // Decoding checks each entry again. The file URL and the number are dropped one by one
        // without failing the message, and a notification that is not text becomes an absent
        // payload. Text that is not JSON, or a links field that is not an array, makes decode fail
        // as a whole.
        QVERIFY(forged);
        QCOMPARE(forged->links, QList<QUrl> { QUrl(QStringLiteral("sheaf://host/home")) });
        QVERIFY(!forged->notificationPayload);
        QVERIFY(!LaunchRequest::decode("not json", policy));
        QVERIFY(!LaunchRequest::decode("{\"links\":\"sheaf://host/home\"}", policy));
    }
};

// Creates the application object and runs every private slot, calling each data-driven one once
// per row. The event loop it provides drives the timers that qWait and the QTRY_ macros wait on.
QTEST_MAIN(DeepLinksTest)
#include "test_deeplinks.moc"
