/*
 * Qt Test suite for the analytics layer. It checks the event and parameter name tables in both
 * directions, the conversion of QVariant values into AnalyticsProperty, the way AnalyticsService
 * and SheafAnalytics pass events and user properties through the proxy to each tracker, and the
 * way UsageAnalyticsReporter gates collection on a consent field in the profile. A
 * RecordingTracker records calls so that tests can compare names, properties and operations.
 * WarningCapture collects the warnings printed about dropped values. initTestCase points
 * SHEAF_HOME at a temporary directory for the whole run.
 */
#include "analytics/AnalyticsService.h"
#include "analytics/RecordingTracker.h"
#include "analytics/UsageAnalyticsReporter.h"

#include <QDate>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <set>

using namespace sheaf;

namespace {

// Collects the warnings printed while a test runs.
struct WarningCapture {
    // Static because a message handler is a plain function pointer, so the handler can reach no
    // per-object state.
    static inline QStringList warnings;
    static inline QtMessageHandler previous = nullptr;

    // Warnings are kept and not printed; every other message type goes on to the previous handler,
    // if there is one.
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg)
            warnings.append(message);
        else if (previous)
            previous(type, context, message);
    }
    // Each capture starts with an empty list, so tests see only the warnings printed during their
    // own scope.
    WarningCapture()
    {
        warnings.clear();
        previous = qInstallMessageHandler(handler);
    }
    // Restores the earlier handler when the capture leaves scope.
    ~WarningCapture() { qInstallMessageHandler(previous); }
};

// The tracker's shared_ptr is kept beside the service, so a test can read the calls that the
// service passed on to it.
struct Fixture {
    std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>();
    AnalyticsService service { std::make_shared<VelaAnalyticsProxy>(
        std::vector<std::shared_ptr<Tracker>> { tracker }) };
};

} // namespace

// These metatypes let the types serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(AnalyticsEvent)
Q_DECLARE_METATYPE(AnalyticsParameter)
Q_DECLARE_METATYPE(std::optional<QVariantMap>)

class TestAnalytics : public QObject {
    Q_OBJECT

private:
    // A member, so the temporary directory lasts for every test and is removed with the test
    // object.
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set once before the first test, for the whole run.
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    // The rows cover the first and last events of the table and its irregular spellings:
    // lower-case segments, upper-case ON and OFF, and a lower-case import.
    void eventNames_data()
    {
        QTest::addColumn<AnalyticsEvent>("event");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << AnalyticsEvent::iPadLayout << "iPad_Layout";
        QTest::newRow("VelaAI") << AnalyticsEvent::homeTapVelaAI << "Home_Tap_VelaAI";
        QTest::newRow("lower-case shortcut") << AnalyticsEvent::sirishortcutSaveInput << "Sirishortcut_save_input";
        QTest::newRow("SwitchON") << AnalyticsEvent::settingsSwitchOnNotifications << "Settings_SwitchON_Notifications";
        QTest::newRow("SwitchOFF") << AnalyticsEvent::settingsSwitchOffNotifications
                                   << "Settings_SwitchOFF_Notifications";
        QTest::newRow("file import") << AnalyticsEvent::fileImportFromGallery << "File_Import_fromGallery";
        QTest::newRow("folder import, lower-case i")
            << AnalyticsEvent::folderImportFromFile << "Folder_import_fromFile";
        QTest::newRow("move out") << AnalyticsEvent::fileMoveToOut << "File_MoveTo_Out";
        QTest::newRow("share in") << AnalyticsEvent::fileShareIn << "File_Share_In";
        QTest::newRow("copy") << AnalyticsEvent::fileCopy << "File_Copy";
        QTest::newRow("folder move") << AnalyticsEvent::folderMoveTo << "Folder_MoveTo";
        QTest::newRow("layout") << AnalyticsEvent::homeLayoutChange << "Home_LayoutChange";
        QTest::newRow("sorting") << AnalyticsEvent::homeSortingChange << "Home_SortingChange";
        QTest::newRow("save copy") << AnalyticsEvent::toolSaveCopy << "Tool_Save_Copy";
        QTest::newRow("open menu") << AnalyticsEvent::toolOpenMenu << "Tool_OpenMenu";
        QTest::newRow("strike") << AnalyticsEvent::toolStrike << "Tool_Strike";
        QTest::newRow("redo") << AnalyticsEvent::toolRedo << "Tool_Redo";
        QTest::newRow("move multi") << AnalyticsEvent::moveToMulti << "MoveTo_Multi";
        QTest::newRow("last") << AnalyticsEvent::didTapVelaAccountCell << "Did_Tap_Vela_Account_Cell";
    }

    void eventNames()
    {
        QFETCH(AnalyticsEvent, event);
        QFETCH(QString, name);
        QCOMPARE(analyticsEventName(event), name);
        // Each name must also lead back to its event, not only be produced by it.
        QCOMPARE(analyticsEventFromName(name), event);
    }

    void eventTableIsComplete()
    {
        // The table holds exactly 49 events; each one must have a non-empty name that no other
        // event shares and that looks up to that same event.
        QCOMPARE(allAnalyticsEvents().size(), std::size_t(49));
        std::set<QString> names;
        for (AnalyticsEvent event : allAnalyticsEvents()) {
            const QString name = analyticsEventName(event);
            QVERIFY2(!name.isEmpty(), "an event without a name");
            QVERIFY2(names.insert(name).second, qPrintable("two events named " + name));
            QCOMPARE(analyticsEventFromName(name), event);
        }
        // A name that is not in the table, and an empty string, give no event rather than a
        // default one.
        QCOMPARE(analyticsEventFromName(QStringLiteral("home_tap_file")), std::nullopt);
        QCOMPARE(analyticsEventFromName(QString()), std::nullopt);
    }

    void parameterNames_data()
    {
        QTest::addColumn<AnalyticsParameter>("parameter");
        QTest::addColumn<QString>("name");
        // Among the rows are names with slashes and one written all in lower case.
        QTest::newRow("first") << AnalyticsParameter::adid << "ADID";
        QTest::newRow("ad group") << AnalyticsParameter::adjustAdGroup << "AdGroup";
        QTest::newRow("network") << AnalyticsParameter::adjustNetwork << "Network";
        QTest::newRow("vela id") << AnalyticsParameter::velaid << "VelaID";
        QTest::newRow("country") << AnalyticsParameter::appStoreCountry << "AppStore_Country";
        QTest::newRow("idfv lower-case") << AnalyticsParameter::idfv << "idfv";
        QTest::newRow("edit cycle") << AnalyticsParameter::editCycleTapCycle << "EditCycle_Tap_Cycle";
        QTest::newRow("landscape full") << AnalyticsParameter::iPadLandscapeFull << "iPad_Landscape_Full";
        QTest::newRow("landscape half") << AnalyticsParameter::iPadLandscapeHalf << "iPad_Landscape_1/2";
        QTest::newRow("landscape third") << AnalyticsParameter::iPadLandscapeOneThird << "iPad_Landscape_1/3";
        QTest::newRow("landscape two thirds") << AnalyticsParameter::iPadLandscapeTwoThirds << "iPad_Landscape_2/3";
        QTest::newRow("portrait full") << AnalyticsParameter::iPadPortraitFull << "iPad_Portrait_Full";
        QTest::newRow("portrait third") << AnalyticsParameter::iPadPortraitOneThird << "iPad_Portrait_1/3";
        QTest::newRow("portrait two thirds") << AnalyticsParameter::iPadPortraitTwoThirds << "iPad_Portrait_2/3";
        QTest::newRow("phone") << AnalyticsParameter::iPhone << "iPhone";
        QTest::newRow("unknown") << AnalyticsParameter::unknown << "Unknown";
        QTest::newRow("view") << AnalyticsParameter::view << "View";
        QTest::newRow("tool") << AnalyticsParameter::toolBeingUsed << "ToolBeingUsed";
        QTest::newRow("multiple") << AnalyticsParameter::multipleFiles << "MultipleFiles";
        QTest::newRow("sorting") << AnalyticsParameter::selectedSorting << "SelectedSorting";
        QTest::newRow("last") << AnalyticsParameter::error << "Error";
    }

    void parameterNames()
    {
        QFETCH(AnalyticsParameter, parameter);
        QFETCH(QString, name);
        QCOMPARE(analyticsParameterName(parameter), name);
        QCOMPARE(analyticsParameterFromName(name), parameter);
    }

    void parameterTableIsComplete()
    {
        // The table holds exactly 29 parameters, each with a different name; feature names may
        // contain spaces, as "File View" does.
        QCOMPARE(allAnalyticsParameters().size(), std::size_t(29));
        std::set<QString> names;
        for (AnalyticsParameter parameter : allAnalyticsParameters())
            QVERIFY(names.insert(analyticsParameterName(parameter)).second);
        QCOMPARE(analyticsFeatureName(AnalyticsFeature::directories), QStringLiteral("Directories"));
        QCOMPARE(analyticsFeatureName(AnalyticsFeature::fileView), QStringLiteral("File View"));
    }

    // Supported are strings (even a null one), bool, the integer types up to 64 bits, uint, double
    // and float; the largest qulonglong does not fit and gives nothing, as do bytes, URLs, lists,
    // maps and an invalid QVariant.
    void propertyFromVariant_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<std::optional<AnalyticsProperty>>("expected");
        using P = std::optional<AnalyticsProperty>;
        QTest::newRow("text") << QVariant(QStringLiteral("grid")) << P(AnalyticsProperty("grid"));
        QTest::newRow("empty text") << QVariant(QString()) << P(AnalyticsProperty(QString()));
        QTest::newRow("bool") << QVariant(true) << P(AnalyticsProperty(true));
        QTest::newRow("int") << QVariant(42) << P(AnalyticsProperty(42));
        QTest::newRow("qint64") << QVariant(qint64(1) << 40) << P(AnalyticsProperty(qint64(1) << 40));
        QTest::newRow("uint") << QVariant(uint(7)) << P(AnalyticsProperty(7));
        QTest::newRow("double") << QVariant(0.25) << P(AnalyticsProperty(0.25));
        QTest::newRow("float") << QVariant(1.5f) << P(AnalyticsProperty(1.5));
        QTest::newRow("unsigned too large") << QVariant(std::numeric_limits<qulonglong>::max()) << P();
        QTest::newRow("bytes") << QVariant(QByteArray("x")) << P();
        QTest::newRow("url") << QVariant(QUrl("https://example.org")) << P();
        QTest::newRow("list") << QVariant(QStringList { "a" }) << P();
        QTest::newRow("map") << QVariant(QVariantMap { { "a", 1 } }) << P();
        QTest::newRow("invalid") << QVariant() << P();
    }

    void propertyFromVariant()
    {
        QFETCH(QVariant, value);
        QFETCH(std::optional<AnalyticsProperty>, expected);
        const auto property = AnalyticsProperty::fromVariant(value);
        QCOMPARE(property.has_value(), expected.has_value());
        if (expected) {
            // Comparing the variant index makes the kind of value matter as well as equality, so
            // uint 7 must end up stored like int 7 and float 1.5 like double 1.5; toVariant must
            // also match.
            QCOMPARE(property->value().index(), expected->value().index());
            QVERIFY(*property == *expected);
            QCOMPARE(property->toVariant(), expected->toVariant());
        }
    }

    // Parameter keys become their names and values keep their types; a log without parameters
    // differs from one with an empty set, as the last two comparisons show.
    void logConvertsNamesAndKeepsTypes()
    {
        Fixture f;
        f.service.log(AnalyticsEvent::homeTapSearch);
        f.service.log(AnalyticsEvent::toolHighlight,
            AnalyticsParameters { { AnalyticsParameter::view, analyticsFeatureName(AnalyticsFeature::fileView) },
                { AnalyticsParameter::toolBeingUsed, true } });
        f.service.log(AnalyticsEvent::homeLayoutChange,
            AnalyticsStringParameters {
                { AnalyticsParameter::view, "Directories" }, { AnalyticsParameter::selectedSorting, "date" } });
        f.service.log(AnalyticsEvent::folderDelete, AnalyticsParameters {});

        const QList<RecordingTracker::Call>& calls = f.tracker->calls();
        QCOMPARE(calls.size(), 4);
        QCOMPARE(f.tracker->eventNames(),
            (QStringList { "Home_Tap_Search", "Tool_Highlight", "Home_LayoutChange", "Folder_Delete" }));
        // No parameters given: none, not an empty dictionary.
        QCOMPARE(calls[0].properties, std::nullopt);
        QCOMPARE(calls[1].properties,
            (AnalyticsProperties { { "View", AnalyticsProperty("File View") }, { "ToolBeingUsed", true } }));
        // The bool must stay a bool, not be turned into text or a number.
        QVERIFY(calls[1].properties->value("ToolBeingUsed").isBool());
        QCOMPARE(calls[2].properties,
            (AnalyticsProperties {
                { "View", AnalyticsProperty("Directories") }, { "SelectedSorting", AnalyticsProperty("date") } }));
        // An empty parameter set given to log reaches this tracker as an empty map, unlike the
        // call without parameters.
        QCOMPARE(calls[3].properties, AnalyticsProperties {});
    }

    // set, setOnce and append each reach the tracker with their own operation, and parameter keys
    // become their names (adjustCampaign as "Campaign").
    void userPropertySettersUseNamesAndOperations()
    {
        Fixture f;
        const AnalyticsStringParameters attribution { { AnalyticsParameter::adjustCampaign, "spring" },
            { AnalyticsParameter::idfv, "A-1" } };
        f.service.setUserProperties(attribution);
        f.service.setUserPropertiesOnce({ { AnalyticsParameter::appStoreCountry, "DE" } });
        f.service.appendUserProperties({ { AnalyticsParameter::sourceLanguage, "en" } });

        const QList<RecordingTracker::Call>& calls = f.tracker->calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].properties,
            (AnalyticsProperties {
                { "Campaign", AnalyticsProperty("spring") }, { "idfv", AnalyticsProperty("A-1") } }));
        QCOMPARE(calls[0].operation, UserPropertyOperation::set);
        QCOMPARE(calls[1].properties, (AnalyticsProperties { { "AppStore_Country", AnalyticsProperty("DE") } }));
        QCOMPARE(calls[1].operation, UserPropertyOperation::setOnce);
        QCOMPARE(calls[2].operation, UserPropertyOperation::append);
    }

    // Both trackers write into one journal, so its order shows that each call reaches every
    // tracker, first then second, before the next call starts.
    void proxyCallsEveryTrackerInOrder()
    {
        auto journal = std::make_shared<QStringList>();
        auto first = std::make_shared<RecordingTracker>("first", journal);
        auto second = std::make_shared<RecordingTracker>("second", journal);
        SheafAnalytics analytics(
            std::make_shared<VelaAnalyticsProxy>(std::vector<std::shared_ptr<Tracker>> { first, second }));

        analytics.log(AnalyticsEvent::fileDelete);
        analytics.setUserProfile({ { "Gender", "x" } });
        analytics.setUserProperties({ { AnalyticsParameter::gender, "x" } });
        analytics.reset();
        analytics.applicationDidLaunch();

        QCOMPARE(*journal,
            (QStringList { "first:trackEvent File_Delete", "second:trackEvent File_Delete", "first:setUserProfile",
                "second:setUserProfile", "first:setUserProperty", "second:setUserProperty", "first:reset",
                "second:reset", "first:applicationDidLaunch", "second:applicationDidLaunch" }));
    }

    // Each unsupported value is dropped with exactly one warning; QVariantMap sorts its keys, so
    // the a_ to g_ prefixes fix the order of the warnings.
    void freeEventDropsUnsupportedValuesWithOneWarningEach()
    {
        Fixture f;
        WarningCapture capture;
        f.service.trackEvent("Tool_More",
            QVariantMap { { "a_count", 3 }, { "b_link", QUrl("https://example.org/a") }, { "c_flag", false },
                { "d_day", QDate(2024, 1, 2) }, { "e_ratio", 0.5 }, { "f_nothing", QVariant() }, { "g_name", "x" } });

        // An invalid QVariant is printed as null of type QVariant.
        QCOMPARE(capture.warnings,
            (QStringList {
                "⚠️ Analytics trackEvent warning: Unable to cast https://example.org/a of type QUrl to "
                "AnalyticsProperty",
                "⚠️ Analytics trackEvent warning: Unable to cast 2024-01-02 of type QDate to AnalyticsProperty",
                "⚠️ Analytics trackEvent warning: Unable to cast null of type QVariant to AnalyticsProperty",
            }));
        const auto event = f.tracker->lastEvent();
        QVERIFY(event);
        QCOMPARE(event->name, QStringLiteral("Tool_More"));
        // Only the int, the bool, the double and the string arrive.
        QCOMPARE(event->properties,
            (AnalyticsProperties {
                { "a_count", 3 }, { "c_flag", false }, { "e_ratio", 0.5 }, { "g_name", AnalyticsProperty("x") } }));

        // Only supported values: nothing is printed.
        capture.warnings.clear();
        f.service.trackEvent("Tool_Search", { { "View", "File View" } });
        QCOMPARE(capture.warnings, QStringList {});
    }

    // setUserProfile drops the string list with one warning and still makes its one call with the
    // remaining string.
    void userProfileDropsUnsupportedValues()
    {
        Fixture f;
        WarningCapture capture;
        f.service.setUserProfile({ { "userId", "u-1" }, { "tags", QStringList { "a", "b" } } });
        QCOMPARE(capture.warnings.size(), 1);
        // Only the start and end of the warning are checked, leaving out how the list itself is
        // printed.
        QVERIFY2(capture.warnings[0].startsWith("⚠️ Analytics setUserProfile warning: Unable to cast "),
            qPrintable(capture.warnings[0]));
        QVERIFY2(
            capture.warnings[0].endsWith(" of type QStringList to AnalyticsProperty"), qPrintable(capture.warnings[0]));
        QCOMPARE(f.tracker->calls().size(), 1);
        QCOMPARE(f.tracker->calls()[0].kind, RecordingTracker::Kind::setUserProfile);
        QCOMPARE(f.tracker->calls()[0].properties, (AnalyticsProperties { { "userId", AnalyticsProperty("u-1") } }));
    }

    // Collection is on only when the consent field is the bool true: the text "true", the number
    // 1, false, a missing field and a missing profile all leave it off.
    void collectionSwitch_data()
    {
        QTest::addColumn<std::optional<QVariantMap>>("profile");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no profile") << std::optional<QVariantMap>() << false;
        QTest::newRow("consent true") << std::optional<QVariantMap>(QVariantMap { { "analyticsConsent", true } })
                                      << true;
        QTest::newRow("consent false") << std::optional<QVariantMap>(QVariantMap { { "analyticsConsent", false } })
                                       << false;
        QTest::newRow("consent as text") << std::optional<QVariantMap>(QVariantMap { { "analyticsConsent", "true" } })
                                         << false;
        QTest::newRow("consent as number")
            << std::optional<QVariantMap>(QVariantMap { { "analyticsConsent", 1 } }) << false;
        QTest::newRow("profile without the field")
            << std::optional<QVariantMap>(QVariantMap { { "name", "A" } }) << false;
    }

    void collectionSwitch()
    {
        QFETCH(std::optional<QVariantMap>, profile);
        QFETCH(bool, enabled);
        auto reporter = std::make_shared<UsageAnalyticsReporter>();
        AnalyticsService service(
            std::make_shared<VelaAnalyticsProxy>(std::vector<std::shared_ptr<Tracker>> { reporter }));

        WarningCapture capture;
        reporter->configure(profile);
        QCOMPARE(reporter->isCollectionEnabled(), enabled);
        // The "No user profile found" warning appears exactly when no profile is given.
        QCOMPARE(capture.warnings.contains(QStringLiteral("No user profile found")), !profile.has_value());

        service.log(AnalyticsEvent::folderCreate, AnalyticsParameters { { AnalyticsParameter::view, "Directories" } });
        service.trackEvent("Home_Tap_File", {});
        service.setUserProperties({ { AnalyticsParameter::velaid, "v-1" } });

        // With collection off, neither events nor user properties are kept.
        if (!enabled) {
            QCOMPARE(reporter->pendingEvents().size(), 0);
            QCOMPARE(reporter->userProperties().size(), 0);
            return;
        }
        const QList<UsageAnalyticsReporter::Event> expected {
            { "Folder_Create", AnalyticsProperties { { "View", AnalyticsProperty("Directories") } } },
            // An empty parameter dictionary is sent as none.
            { "Home_Tap_File", std::nullopt },
        };
        // The reporter is compared against both the logged event and the free one, with names
        // converted and values as given.
        QCOMPARE(reporter->pendingEvents(), expected);
        QCOMPARE(reporter->userProperties(), (AnalyticsProperties { { "VelaID", AnalyticsProperty("v-1") } }));
    }

    // setOnce keeps its first value (DE, not FR) while set overwrites (f then m);
    // takePendingEvents hands the events over and empties the outbox.
    void reporterKeepsOnlyWhatConsentAllows()
    {
        auto reporter = std::make_shared<UsageAnalyticsReporter>();
        AnalyticsService service(
            std::make_shared<VelaAnalyticsProxy>(std::vector<std::shared_ptr<Tracker>> { reporter }));

        // Before it is configured nothing is collected.
        service.log(AnalyticsEvent::fileDelete);
        QCOMPARE(reporter->pendingEvents().size(), 0);

        reporter->configure(QVariantMap { { UsageAnalyticsReporter::consentField, true } });
        service.setUserPropertiesOnce({ { AnalyticsParameter::appStoreCountry, "DE" } });
        service.setUserPropertiesOnce({ { AnalyticsParameter::appStoreCountry, "FR" } });
        service.setUserProperties({ { AnalyticsParameter::gender, "f" } });
        service.setUserProperties({ { AnalyticsParameter::gender, "m" } });
        QCOMPARE(reporter->userProperties(),
            (AnalyticsProperties {
                { "AppStore_Country", AnalyticsProperty("DE") }, { "Gender", AnalyticsProperty("m") } }));

        service.log(AnalyticsEvent::fileDelete);
        service.log(AnalyticsEvent::fileShareOut);
        QCOMPARE(reporter->takePendingEvents().size(), 2);
        QCOMPARE(reporter->pendingEvents().size(), 0);

        // Withdrawn consent drops what was still waiting.
        service.log(AnalyticsEvent::fileDelete);
        // Withdrawing consent clears the pending events and the user properties.
        reporter->configure(QVariantMap { { UsageAnalyticsReporter::consentField, false } });
        QCOMPARE(reporter->pendingEvents().size(), 0);
        QCOMPARE(reporter->userProperties().size(), 0);

        reporter->configure(QVariantMap { { UsageAnalyticsReporter::consentField, true } });
        service.log(AnalyticsEvent::fileDelete);
        service.setUserProperties({ { AnalyticsParameter::gender, "m" } });
        // reset clears what was collected but leaves collection on.
        service.reset();
        QCOMPARE(reporter->pendingEvents().size(), 0);
        QCOMPARE(reporter->userProperties().size(), 0);
        QVERIFY(reporter->isCollectionEnabled());
    }

    // The outbox holds at most outboxLimit events and drops the oldest first: with outboxLimit + 5
    // events named "0" upward, "0" to "4" are dropped, so the first one left is "5" and the last
    // is outboxLimit + 4.
    void outboxIsBounded()
    {
        // A thousand console lines would say nothing here.
        QLoggingCategory::setFilterRules(QStringLiteral("sheaf.analytics.usage.debug=false"));
        UsageAnalyticsReporter reporter;
        reporter.configure(QVariantMap { { UsageAnalyticsReporter::consentField, true } });
        for (qsizetype i = 0; i < UsageAnalyticsReporter::outboxLimit + 5; ++i)
            reporter.trackEvent(QString::number(i), std::nullopt);
        const auto pending = reporter.pendingEvents();
        QCOMPARE(pending.size(), UsageAnalyticsReporter::outboxLimit);
        QCOMPARE(pending.first().name, QStringLiteral("5"));
        QCOMPARE(pending.last().name, QString::number(UsageAnalyticsReporter::outboxLimit + 4));
        // Puts the logging rules back for the tests that follow.
        QLoggingCategory::setFilterRules(QString());
    }

    // shared() gives one service whose single tracker is the shared reporter; a default
    // SheafAnalytics has a proxy of its own with the same reporter, and AnalyticsFactory hands out
    // the shared service.
    void sharedInstancesShareTheReporter()
    {
        const auto service = AnalyticsService::shared();
        QCOMPARE(AnalyticsService::shared(), service);
        QCOMPARE(service->analytics()->trackers().size(), std::size_t(1));
        QCOMPARE(service->analytics()->trackers()[0], std::shared_ptr<Tracker>(UsageAnalyticsReporter::shared()));

        SheafAnalytics forLibraries;
        QVERIFY(forLibraries.analytics() != service->analytics());
        QCOMPARE(forLibraries.analytics()->trackers().size(), std::size_t(1));
        QCOMPARE(forLibraries.analytics()->trackers()[0], std::shared_ptr<Tracker>(UsageAnalyticsReporter::shared()));

        QCOMPARE(AnalyticsFactory().analytics(), std::shared_ptr<AnalyticsProtocol>(service));
    }
};

QTEST_GUILESS_MAIN(TestAnalytics)
#include "test_analytics.moc"
