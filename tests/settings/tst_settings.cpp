/*
 * Tests the settings layer: CSettingsKey values in a per-user config file, the case-insensitive
 * CProfile ini file, and the two readers of the same stored values, LoadPreferences at start-up
 * and CSettingsValues for the settings dialog. Each reader applies its own defaults. initTestCase
 * points XDG_CONFIG_HOME at a temporary folder for the whole run, and init deletes both files
 * before every test, so each test starts with nothing stored. WriteColours stores the three colour
 * values that LoadPreferences and the dialog then read.
 */
#include "settings/Preferences.h"
#include "settings/Profile.h"
#include "settings/SettingsKey.h"
#include "settings/SettingsValues.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

    // Writes the three colour values as dwords; Open returns 0 on success, as do the other key
    // calls checked here.
    static void WriteColours(std::uint32_t background, std::uint32_t text, std::uint32_t link) {
        CSettingsKey key;
        QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
        key.WriteDword("Color_Background", background);
        key.WriteDword("Color_Text", text);
        key.WriteDword("Color_Link", link);
    }

private slots:
    // Set before any path is resolved, so no test reads or writes the user's real configuration.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", home_.path().toUtf8()); }
    void init() {
        QFile::remove(CSettingsKey::PathFor(kOrvantaKey));
        QFile::remove(CProfile::DefaultPath());
    }

    void filesLiveInTheUsersConfigFolder() {
        // Both files sit in an "Orvanta" folder under the config home, one .conf for keys and one
        // .ini for the profile.
        QCOMPARE(CSettingsKey::PathFor(kOrvantaKey), home_.filePath("Orvanta/Orvanta.conf"));
        QCOMPARE(CProfile::DefaultPath(), home_.filePath("Orvanta/Orvanta.ini"));
    }

    void valuesRoundTripAndFailuresLeaveOutputAlone() {
        {
            // This key goes out of scope before a second key reads, so the values must come back
            // through the file, not from the same object.
            CSettingsKey key;
            QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
            QCOMPARE(key.WriteDword("Sort", 2), 0);
            QCOMPARE(key.WriteString("SMTP", "mail.example.org"), 0);
            // 500 characters followed by CRLF, to check that long text and line breaks both
            // survive.
            QCOMPARE(key.WriteString("Signature", QString(500, 'x') + "\r\nBye"), 0);
            QCOMPARE(key.WriteString("Empty", QString()), 0);
        }
        CSettingsKey key;
        QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
        std::uint32_t number = 7;
        QCOMPARE(key.ReadDword("Sort", number), 0);
        QCOMPARE(number, 2U);
        QString text = "before";
        QCOMPARE(key.ReadString("SMTP", text), 0);
        QCOMPARE(text, QString("mail.example.org"));
        // Long texts read whole.
        QCOMPARE(key.ReadString("Signature", text), 0);
        QCOMPARE(text, QString(500, 'x') + "\r\nBye");
        QCOMPARE(key.ReadString("Empty", text), 0);
        QCOMPARE(text, QString());

        // Absent values and values of the other type are not read.
        text = "kept";
        number = 9;
        QVERIFY(key.ReadString("Absent", text) != 0);
        QVERIFY(key.ReadDword("Absent", number) != 0);
        // A value stored as text cannot be read as a dword, and a dword cannot be read as a
        // string.
        QVERIFY(key.ReadDword("SMTP", number) != 0);
        QVERIFY(key.ReadString("Sort", text) != 0);
        QCOMPARE(text, QString("kept"));
        QCOMPARE(number, 9U);

        key.Close();
        // After Close, reads fail even for a value that exists.
        QVERIFY(key.ReadDword("Sort", number) != 0);
    }

    void freshSystemDefaults() {
        const CPreferences preferences = LoadPreferences();
        // With no file, start-up uses a black background, white text, link 0x00FF00 and sort mode
        // 1.
        QCOMPARE(preferences.background, 0x000000U);
        QCOMPARE(preferences.text, 0xFFFFFFU);
        QCOMPARE(preferences.link, 0x00FF00U);
        QCOMPARE(preferences.sortMode, 1);
        QVERIFY(!preferences.minimize);
        QVERIFY(preferences.fontFace.isEmpty());
    }

    void colourRule_data() {
        QTest::addColumn<uint>("background");
        QTest::addColumn<uint>("text");
        QTest::addColumn<uint>("link");
        QTest::addColumn<uint>("expectBackground");
        QTest::addColumn<uint>("expectText");
        QTest::addColumn<uint>("expectLink");
        // Per the rows below, three white or three black colours are replaced by black, white and
        // 0xFF00; any other combination is kept, even white text with a white link.
        QTest::newRow("all white")
            << 0xFFFFFFu << 0xFFFFFFu << 0xFFFFFFu << 0u << 0xFFFFFFu << 0xFF00u;
        QTest::newRow("all black") << 0u << 0u << 0u << 0u << 0xFFFFFFu << 0xFF00u;
        QTest::newRow("black white green kept")
            << 0u << 0xFFFFFFu << 0xFF00u << 0u << 0xFFFFFFu << 0xFF00u;
        QTest::newRow("own choice kept")
            << 0x102030u << 0xFFFFFFu << 0xFFFFFFu << 0x102030u << 0xFFFFFFu << 0xFFFFFFu;
    }
    void colourRule() {
        QFETCH(uint, background);
        QFETCH(uint, text);
        QFETCH(uint, link);
        WriteColours(background, text, link);
        const CPreferences preferences = LoadPreferences();
        QTEST(uint(preferences.background), "expectBackground");
        QTEST(uint(preferences.text), "expectText");
        QTEST(uint(preferences.link), "expectLink");
    }

    // Start-up and the settings dialog read the same key, each with its own defaults:
    // start-up fills a missing colour with the default, the dialog with white, and the
    // colour rule runs after.
    void missingColours_data() {
        // -1 means the value is not written; qint64 holds -1 as well as every 32-bit colour.
        QTest::addColumn<qint64>("background"); // -1: not stored
        QTest::addColumn<qint64>("text");
        QTest::addColumn<qint64>("link");
        QTest::addColumn<uint>("startBackground");
        QTest::addColumn<uint>("startText");
        QTest::addColumn<uint>("startLink");
        QTest::addColumn<uint>("dialogBackground");
        QTest::addColumn<uint>("dialogText");
        QTest::addColumn<uint>("dialogLink");
        QTest::newRow("none stored")
            << -1LL << -1LL << -1LL << 0u << 0xFFFFFFu << 0xFF00u << 0u << 0xFFFFFFu << 0xFF00u;
        QTest::newRow("white, link missing") << 0xFFFFFFLL << 0xFFFFFFLL << -1LL << 0xFFFFFFu
                                             << 0xFFFFFFu << 0xFF00u << 0u << 0xFFFFFFu << 0xFF00u;
        // Start-up fills the missing link with 0xFF00, giving 0, 0, 0xFF00, which the rule keeps.
        // The dialog fills it with white, giving 0, 0, 0xFFFFFF, which it also keeps. In the white
        // row, the dialog's white fill makes all three white, so the rule resets them.
        QTest::newRow("black, link missing")
            << 0LL << 0LL << -1LL << 0u << 0u << 0xFF00u << 0u << 0u << 0xFFFFFFu;
        QTest::newRow("background only") << 0x102030LL << -1LL << -1LL << 0x102030u << 0xFFFFFFu
                                         << 0xFF00u << 0x102030u << 0xFFFFFFu << 0xFFFFFFu;
    }
    void missingColours() {
        QFETCH(qint64, background);
        QFETCH(qint64, text);
        QFETCH(qint64, link);
        {
            CSettingsKey key;
            QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
            const std::pair<const char*, qint64> colours[] = {
                {"Color_Background", background}, {"Color_Text", text}, {"Color_Link", link}};
            for (const auto& [name, value] : colours) {
                if (value >= 0)
                    QCOMPARE(key.WriteDword(name, std::uint32_t(value)), 0);
            }
        }
        const CPreferences start = LoadPreferences();
        QTEST(uint(start.background), "startBackground");
        QTEST(uint(start.text), "startText");
        QTEST(uint(start.link), "startLink");

        CSettingsKey key;
        QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
        CSettingsValues dialog;
        dialog.Read(key);
        QTEST(uint(dialog.background), "dialogBackground");
        QTEST(uint(dialog.text), "dialogText");
        QTEST(uint(dialog.link), "dialogLink");
    }

    // Start-up minimizes for any number but 0; the dialog ticks its box only for 1.
    void minimizeReadings_data() {
        QTest::addColumn<QVariant>("stored"); // a number, a text, or nothing
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("inDialog");
        QTest::newRow("not stored") << QVariant() << false << false;
        QTest::newRow("0") << QVariant(0u) << false << false;
        QTest::newRow("1") << QVariant(1u) << true << true;
        QTest::newRow("2") << QVariant(2u) << true << false;
        QTest::newRow("stored as text") << QVariant(QStringLiteral("1")) << false << false;
    }
    void minimizeReadings() {
        QFETCH(QVariant, stored);
        CSettingsKey key;
        QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
        // An unsigned number is written as a dword, any other valid value as text, and an invalid
        // QVariant writes nothing.
        if (stored.typeId() == QMetaType::UInt)
            QCOMPARE(key.WriteDword("Minimize", stored.toUInt()), 0);
        else if (stored.isValid())
            QCOMPARE(key.WriteString("Minimize", stored.toString()), 0);
        // Closed before LoadPreferences reads, then reopened for the dialog's reader.
        key.Close();

        // A stored 2 minimizes at start-up but leaves the dialog's box unticked, and text counts
        // as nothing stored for both readers.
        QTEST(LoadPreferences().minimize, "atStart");
        QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
        CSettingsValues dialog;
        dialog.Read(key);
        QTEST(dialog.minimize, "inDialog");
    }

    void sortModeIsStoredAtOnce() {
        // No other step is needed: LoadPreferences sees each stored mode at once.
        StoreSortMode(0);
        QCOMPARE(LoadPreferences().sortMode, 0);
        StoreSortMode(2);
        QCOMPARE(LoadPreferences().sortMode, 2);
    }

    void profileKeysIgnoreCase() {
        {
            CProfile profile;
            QVERIFY(profile.WriteInt("displayx", 120));
            QVERIFY(profile.WriteInt("SelectedGroup", 3));
        }
        CProfile profile;
        // Keys are written in one case and found in any other.
        QCOMPARE(profile.ReadInt("Displayx", -1), 120);
        QCOMPARE(profile.ReadInt("selectedgroup", 0), 3);
        QCOMPARE(profile.ReadInt("width", 460), 460);
        QVERIFY(profile.Contains("DISPLAYX"));
        // Contains matches whole keys only, so "x" does not match "displayx".
        QVERIFY(!profile.Contains("x"));
        // Writing with different case replaces the existing key instead of adding a second one.
        QVERIFY(profile.WriteInt("Displayx", 7));
        QCOMPARE(profile.ReadInt("displayx", -1), 7);
    }

    void unwritableFolderFailsToOpen() {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        QTemporaryDir locked;
        // Owner may read and enter the folder but not write it, so Open must fail there with a
        // nonzero code.
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", locked.path().toUtf8());
        CSettingsKey key;
        QVERIFY(key.Open(CSettingsKey::CurrentUser, kOrvantaKey) != 0);
        // Restored so that later tests use the temporary home again.
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
