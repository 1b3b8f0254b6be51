/*
 * Tests the alert texts, buttons, button roles and actions, the values a screen reads through the
 * meta-object, the progress status text and the translated and counted strings behind them. Every
 * text goes through the translators installed on QCoreApplication, so a test that needs a
 * translation builds an InstalledTranslator on the stack, and it stays in force until the end of
 * that scope. make gives one alert per Kind, with the fixed arguments that the rows of
 * contents_data expect. initTestCase points SHEAF_HOME at a temporary directory before any other
 * slot runs.
 */
#include "browser/AlertStyle.h"
#include "platform/l10n/L10n.h"

#include <cmath>
#include <limits>
#include <QCoreApplication>
#include <QHash>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <stdexcept>

using namespace sheaf;

namespace {

// A translation held in memory: key → text, under one context.
class TableTranslator : public QTranslator {
public:
    // Both arguments are moved in, so the table is owned by the translator and outlives any lookup
    // made while it is installed.
    TableTranslator(QString context, QHash<QString, QString> table)
        : m_context(std::move(context))
        , m_table(std::move(table))
    { }
    // A key that is missing, or a lookup under another context, gives a null QString.
    // QCoreApplication::translate reads that as "no translation here" and goes on to the next
    // installed translator or returns the source text unchanged.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (QLatin1String(context) != m_context)
            return {};
        return m_table.value(QString::fromUtf8(sourceText));
    }
    // This translator never loads .qm data, so the base class's isEmpty, which looks only at
    // loaded data, would report it as empty.
    bool isEmpty() const override { return false; }

private:
    // Only lookups made under this exact context are answered.
    // localizedStringReturnsTheKeyWithoutTranslation relies on this when it installs a table under
    // "SomethingElse".
    QString m_context;
    QHash<QString, QString> m_table;
};

// Installs in the constructor and removes in the destructor, so the translation applies only
// within the declaring scope. The translator is held by value and its address is given to Qt, so
// an instance must stay where it is while it is installed.
struct InstalledTranslator {
    TableTranslator translator;
    // By default the context is L10n::context, the context the app's lookups use, so the table
    // takes effect without naming it.
    explicit InstalledTranslator(QHash<QString, QString> table, QString context = QString::fromLatin1(L10n::context))
        : translator(std::move(context), std::move(table))
    {
        // Qt searches the most recently installed translator first, so a later InstalledTranslator
        // takes precedence over an earlier one for the same key.
        QCoreApplication::installTranslator(&translator);
    }
    ~InstalledTranslator() { QCoreApplication::removeTranslator(&translator); }
};

// One shared expected text for the four error kinds that report a name clash, in both the current
// and the classic message.
const QString nameClash = QStringLiteral("An item with the same name already exists in this location");

} // namespace

// QTest::addColumn and QFETCH need these types registered with the meta-type system, or the
// data-driven slots below would not compile.
Q_DECLARE_METATYPE(AlertStyle::Kind)
Q_DECLARE_METATYPE(std::optional<double>)

class TestAlertStyle : public QObject {
    Q_OBJECT

private:
    // A member, so the directory and the SHEAF_HOME value that points at it stay valid for every
    // slot and are removed only when the test object is destroyed.
    QTemporaryDir m_home;

    // The arguments here must match the contents_data rows. For example, importError's text "The
    // file is encrypted" must come back as both its message and its classic message, and
    // invalidName's text must come back unchanged.
    static AlertStyle make(AlertStyle::Kind kind)
    {
        switch (kind) {
        case AlertStyle::Kind::importError:
            return AlertStyle::importError(QStringLiteral("The file is encrypted"));
        case AlertStyle::Kind::deleteConfirmation:
            return AlertStyle::deleteConfirmation([] {});
        case AlertStyle::Kind::moveToError:
            return AlertStyle::moveToError();
        case AlertStyle::Kind::renameErrorFile:
            return AlertStyle::renameErrorFile();
        case AlertStyle::Kind::renameErrorFolder:
            return AlertStyle::renameErrorFolder();
        case AlertStyle::Kind::createFolderError:
            return AlertStyle::createFolderError();
        case AlertStyle::Kind::generic:
            return AlertStyle::generic();
        case AlertStyle::Kind::invalidName:
            return AlertStyle::invalidName("A name can't contain \"/\".");
        }
        // Reached only for a value outside the listed enumerators. The default alert is returned,
        // which aDefaultAlertIsGeneric shows to be the generic one.
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before any other slot runs, so anything that reads the home location sees the
        // temporary directory.
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    // Roles are stored as ints, so QList<int> compares without registering AlertButton::Role.
    // classicMessage differs from message only in the deleteConfirmation row.
    void contents_data()
    {
        QTest::addColumn<AlertStyle::Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("classicMessage");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QList<int>>("roles");

        // A single OK button with the default-action role, shared by every acknowledgement-only
        // kind.
        const QList<int> ok { int(AlertButton::Role::defaultAction) };
        QTest::newRow("importError") << AlertStyle::Kind::importError << "Error"
                                     << "The file is encrypted"
                                     << "The file is encrypted" << QStringList { "OK" } << ok;
        // Cancel comes first (index 0) and Delete second (index 1).
        // deleteRunsTheActionAndCancelDoesNot and the triggerButton(1) calls elsewhere depend on
        // this order.
        QTest::newRow("deleteConfirmation")
            << AlertStyle::Kind::deleteConfirmation << "Delete file"
            << "Deleted items remain in 'Recently deleted' for 30 days."
            << "Are you sure you want to delete the selected item?" << QStringList { "Cancel", "Delete" }
            << QList<int> { int(AlertButton::Role::cancel), int(AlertButton::Role::destructive) };
        QTest::newRow("moveToError") << AlertStyle::Kind::moveToError << "Error" << nameClash << nameClash
                                     << QStringList { "OK" } << ok;
        QTest::newRow("renameErrorFile") << AlertStyle::Kind::renameErrorFile << "Error" << nameClash << nameClash
                                         << QStringList { "OK" } << ok;
        QTest::newRow("renameErrorFolder")
            << AlertStyle::Kind::renameErrorFolder << "Error" << nameClash << nameClash << QStringList { "OK" } << ok;
        QTest::newRow("createFolderError")
            << AlertStyle::Kind::createFolderError << "Error" << nameClash << nameClash << QStringList { "OK" } << ok;
        QTest::newRow("invalidName") << AlertStyle::Kind::invalidName << "Error"
                                     << "A name can't contain \"/\"."
                                     << "A name can't contain \"/\"." << QStringList { "OK" } << ok;
        QTest::newRow("generic") << AlertStyle::Kind::generic << "Error"
                                 << "Something went wrong, please try again"
                                 << "Something went wrong, please try again" << QStringList { "OK" } << ok;
    }

    void contents()
    {
        QFETCH(AlertStyle::Kind, kind);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, classicMessage);
        QFETCH(QStringList, buttons);
        QFETCH(QList<int>, roles);

        const AlertStyle style = make(kind);
        QCOMPARE(style.kind(), kind);
        QCOMPARE(style.title(), title);
        QCOMPARE(style.message(), message);
        // The no-argument message() must equal the current visual style's message, not the classic
        // one.
        QCOMPARE(style.message(AlertStyle::VisualStyle::current), message);
        QCOMPARE(style.message(AlertStyle::VisualStyle::classic), classicMessage);
        QCOMPARE(style.buttonTitles(), buttons);
        QList<int> actualRoles;
        // Each role is turned into an int so the list can be compared with the roles column.
        for (const AlertButton& button : style.buttons())
            actualRoles.append(int(button.role));
        QCOMPARE(actualRoles, roles);

        // The same texts through the meta-object, as a screen reads them.
        QCOMPARE(AlertStyle::staticMetaObject.property(AlertStyle::staticMetaObject.indexOfProperty("title"))
                     .readOnGadget(&style)
                     .toString(),
            title);
        // buttonTitles must come through the gadget property with the same titles and in the same
        // order as buttonTitles().
        QCOMPARE(AlertStyle::staticMetaObject.property(AlertStyle::staticMetaObject.indexOfProperty("buttonTitles"))
                     .readOnGadget(&style)
                     .toStringList(),
            buttons);
        // buttonRoles is read as enumerator names. Each expected int is therefore mapped to its
        // key through QMetaEnum, e.g. int(AlertButton::Role::cancel) becomes "cancel".
        QStringList roleNames;
        for (const int role : roles)
            roleNames.append(QString::fromLatin1(QMetaEnum::fromType<AlertButton::Role>().valueToKey(role)));
        QCOMPARE(AlertStyle::staticMetaObject.property(AlertStyle::staticMetaObject.indexOfProperty("buttonRoles"))
                     .readOnGadget(&style)
                     .toStringList(),
            roleNames);
    }

    void aDefaultAlertIsGeneric()
    {
        // A default-constructed alert, made with no factory call.
        const AlertStyle placeholder;
        QCOMPARE(placeholder.kind(), AlertStyle::Kind::generic);
        QCOMPARE(placeholder.message(), QStringLiteral("Something went wrong, please try again"));
    }

    void importErrorShowsTheErrorTextAsItIs()
    {
        // An empty error text gives an empty message under the usual title.
        const AlertStyle empty = AlertStyle::importError(QString());
        QCOMPARE(empty.title(), QStringLiteral("Error"));
        QCOMPARE(empty.message(), QString());

        // The exception overload takes the exception's text. The accented characters must come
        // through the narrow what() string intact.
        const AlertStyle fromException = AlertStyle::importError(std::runtime_error("Le fichier est protégé"));
        QCOMPARE(fromException.message(), QStringLiteral("Le fichier est protégé"));

        // The error's text is not looked up again, while the title is.
        InstalledTranslator german({ { "Error", "Fehler" } });
        // The word "Error", which has a translation here, is used as the error text. A second
        // lookup of the message would therefore show up as "Fehler".
        const AlertStyle style = AlertStyle::importError(QStringLiteral("Error"));
        QCOMPARE(style.title(), QStringLiteral("Fehler"));
        QCOMPARE(style.message(), QStringLiteral("Error"));
        // description() gives the same untranslated text as message() here.
        QCOMPARE(style.description(), QStringLiteral("Error"));
    }

    void deleteRunsTheActionAndCancelDoesNot()
    {
        int runs = 0;
        const AlertStyle style = AlertStyle::deleteConfirmation([&runs] { ++runs; });
        const QList<AlertButton> buttons = style.buttons();
        QCOMPARE(buttons.size(), 2);

        // Triggers a copy taken from buttons(), not the alert itself; Cancel carries no delete
        // action.
        buttons[0].trigger(); // Cancel
        QCOMPARE(runs, 0);
        // Index 0 is Cancel. -1 and 2 lie outside the two buttons, and none of the three may run
        // the action.
        style.triggerButton(0);
        style.triggerButton(-1);
        style.triggerButton(2);
        QCOMPARE(runs, 0);

        buttons[1].trigger(); // Delete
        QCOMPARE(runs, 1);
        // triggerButton(1) has the same effect as triggering the Delete button directly: one more
        // run.
        style.triggerButton(1);
        QCOMPARE(runs, 2);

        // A copy of the alert carries the same action.
        const AlertStyle copy = style;
        // The copy's Delete raises the same counter, taking it from 2 to 3.
        copy.triggerButton(1);
        QCOMPARE(runs, 3);
    }

    void acknowledgementButtonsRunNothing()
    {
        // Acknowledgement-only kinds: their single button must carry an empty action, and
        // triggering it must not throw.
        for (const AlertStyle::Kind kind :
            { AlertStyle::Kind::importError, AlertStyle::Kind::moveToError, AlertStyle::Kind::generic }) {
            const AlertStyle style = make(kind);
            QVERIFY(!style.buttons().constFirst().action);
            style.triggerButton(0);
        }
        // An empty delete action is safe to confirm.
        AlertStyle::deleteConfirmation({}).triggerButton(1);
    }

    void textsFollowTheInstalledTranslation()
    {
        // "Start" is included so that the progress status text, which goes through the same
        // lookup, is covered as well. The delete message key is absent on purpose.
        InstalledTranslator german({ { "Delete file", "Datei löschen" }, { "Cancel", "Abbrechen" },
            { "Delete", "Löschen" }, { "Start", "Beginn" } });
        const AlertStyle style = AlertStyle::deleteConfirmation([] {});
        QCOMPARE(style.title(), QStringLiteral("Datei löschen"));
        QCOMPARE(style.buttonTitles(), (QStringList { "Abbrechen", "Löschen" }));
        // Keys without a translation come back as they are.
        QCOMPARE(style.message(), QStringLiteral("Deleted items remain in 'Recently deleted' for 30 days."));
        // A fraction of exactly 0.0 selects the "Start" key, which this table translates to
        // "Beginn".
        QCOMPARE(LabelProgressViewStyle::statusText(0.0), QStringLiteral("Beginn"));
    }

    void progressStatusText_data()
    {
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::addColumn<QString>("text");
        // No fraction and NaN both give "Error". Exactly 0 gives "Start" and exactly 1 gives
        // "Complete". Anything strictly between the two, even 1e-9 or 0.999999, gives
        // "Decompressing...".
        QTest::newRow("indeterminate") << std::optional<double>() << "Error";
        QTest::newRow("zero") << std::optional<double>(0.0) << "Start";
        QTest::newRow("half") << std::optional<double>(0.5) << "Decompressing...";
        QTest::newRow("just above zero") << std::optional<double>(1e-9) << "Decompressing...";
        QTest::newRow("just below one") << std::optional<double>(0.999999) << "Decompressing...";
        QTest::newRow("one") << std::optional<double>(1.0) << "Complete";
        QTest::newRow("not a number") << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << "Error";
    }

    void progressStatusText()
    {
        QFETCH(std::optional<double>, fraction);
        QFETCH(QString, text);
        QCOMPARE(LabelProgressViewStyle::statusText(fraction), text);
    }

    // The lookup that every text above goes through.

    void localizedStringReturnsTheKeyWithoutTranslation()
    {
        // The QString and const char* overloads both return the key when no translator answers.
        QCOMPARE(L10n::localizedString(QStringLiteral("Importing File...")), QStringLiteral("Importing File..."));
        QCOMPARE(L10n::localizedString("Recently deleted"), QStringLiteral("Recently deleted"));
        // A non-ASCII key must come back character for character.
        QCOMPARE(L10n::localizedString(QStringLiteral("Ünïcödé ✓")), QStringLiteral("Ünïcödé ✓"));
        // A null C string gives an empty QString, not a crash.
        QCOMPARE(L10n::localizedString(static_cast<const char*>(nullptr)), QString());

        // Only a translation of our own context counts.
        InstalledTranslator other({ { "Rename", "Umbenennen" } }, QStringLiteral("SomethingElse"));
        QCOMPARE(L10n::localizedString("Rename"), QStringLiteral("Rename"));
        // Installed after "other", so it is searched first, and it uses L10n::context, so the key
        // now translates.
        InstalledTranslator ours({ { "Rename", "Umbenennen" } });
        QCOMPARE(L10n::localizedString(QStringLiteral("Rename")), QStringLiteral("Umbenennen"));
    }

    // n == 1 picks the singular key and any other n, including 0, picks the plural. Each "%" or
    // "%@" is replaced by n, so ("% Page", "% Pages", 1000) gives "1000 Pages".
    void countText_data()
    {
        QTest::addColumn<QByteArray>("singular");
        QTest::addColumn<QByteArray>("plural");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("one document") << QByteArray("% Document") << QByteArray("% Documents") << qint64(1)
                                      << "1 Document";
        QTest::newRow("seven documents") << QByteArray("% Document") << QByteArray("% Documents") << qint64(7)
                                         << "7 Documents";
        QTest::newRow("no documents") << QByteArray("% Document") << QByteArray("% Documents") << qint64(0)
                                      << "0 Documents";
        QTest::newRow("one page") << QByteArray("% Page") << QByteArray("% Pages") << qint64(1) << "1 Page";
        QTest::newRow("many pages") << QByteArray("% Page") << QByteArray("% Pages") << qint64(1000) << "1000 Pages";
        // 5,000,000,000 is beyond the 32-bit range, so the count must stay 64-bit all the way to
        // the text.
        QTest::newRow("large") << QByteArray("% Page") << QByteArray("% Pages") << qint64(5'000'000'000LL)
                               << "5000000000 Pages";
        // A key written with "%@" gets the number once, with no "@" left over.
        QTest::newRow("at placeholder") << QByteArray("%@ Item selected") << QByteArray("%@ Items selected")
                                        << qint64(3) << "3 Items selected";
        QTest::newRow("at placeholder, one")
            << QByteArray("%@ Item selected") << QByteArray("%@ Items selected") << qint64(1) << "1 Item selected";
        // With n = 2 the plural "% of %@" has both placeholders filled, giving "2 of 2".
        QTest::newRow("two placeholders") << QByteArray("% of %") << QByteArray("% of %@") << qint64(2) << "2 of 2";
        // A key with no placeholder comes back as it is, without the number.
        QTest::newRow("no placeholder") << QByteArray("Document") << QByteArray("Documents") << qint64(2)
                                        << "Documents";
    }

    void countText()
    {
        QFETCH(QByteArray, singular);
        QFETCH(QByteArray, plural);
        QFETCH(qint64, n);
        QFETCH(QString, text);
        // The QByteArrays live until the end of the slot, so the pointers from constData stay
        // valid during the call.
        QCOMPARE(L10n::countText(singular.constData(), plural.constData(), n), text);
    }

    void countTextFillsTheTranslatedText()
    {
        // The English keys are looked up first and the number is filled into the translated text.
        // The German singular uses "%@" and the plural uses "%", and both are filled.
        InstalledTranslator german({ { "% Document", "%@ Dokument" }, { "% Documents", "% Dokumente" } });
        QCOMPARE(L10n::countText("% Document", "% Documents", 1), QStringLiteral("1 Dokument"));
        QCOMPARE(L10n::countText("% Document", "% Documents", 12), QStringLiteral("12 Dokumente"));
    }
};

// A QCoreApplication is created without a GUI. The translators above are installed on it.
QTEST_GUILESS_MAIN(TestAlertStyle)
#include "test_alertstyle.moc"
