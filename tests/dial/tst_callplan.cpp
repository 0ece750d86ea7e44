/*
 * Tests the dial helpers that turn an address-book entry into something callable. It covers how a
 * dial string is assembled from a mode letter, a call-waiting code, an optional outside line and
 * the number. It also checks which entry fields become number items and which make an entry
 * callable, the name shown for a call, the list of call-waiting codes, tel: URLs, and reading the
 * modem device back from stored settings. Data-driven cases pair a _data slot that adds columns
 * and rows with a slot that QFETCHes them and QTESTs the result against the named expected column.
 */
#include "dial/CallPlan.h"
#include "settings/SettingsKey.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Calls Set once per field/text pair, in the order given, on a default entry, so any field not
// listed stays as the default entry has it.
CEntry Entry(std::initializer_list<std::pair<CEntry::Field, const char*>> fields) {
    CEntry entry;
    for (const auto& [field, text] : fields)
        entry.Set(field, text);
    return entry;
}

} // namespace

class TestCallPlan : public QObject {
    Q_OBJECT

private slots:
    void dialStrings_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("outside"); // -1: none
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("dial");
        // Expected strings are plain concatenation, e.g. "T" + "*70," + "9" + "555 0100" gives
        // "T*70,9555 0100". Spaces in the number are kept, and a two-digit line such as 81 is
        // written out whole.
        QTest::newRow("all of it") << "T"
                                   << "*70," << 9 << "555 0100"
                                   << "T*70,9555 0100";
        QTest::newRow("pulse, nothing else") << "P"
                                             << "" << -1 << "5550100"
                                             << "P5550100";
        QTest::newRow("two-digit outside line") << "T"
                                                << "70#," << 81 << "555"
                                                << "T70#,81555";
        QTest::newRow("outside line only") << "T"
                                           << "" << 0 << "555"
                                           << "T0555";
    }
    void dialStrings() {
        QFETCH(QString, mode);
        QFETCH(QString, code);
        QFETCH(int, outside);
        QFETCH(QString, number);
        // Only negative values mean no outside line. 0 stays a real line, so the row "outside line
        // only" dials "T0555".
        const std::optional<int> line = outside < 0 ? std::nullopt : std::optional<int>(outside);
        // The mode column holds a one-letter string, and only its first character is passed, as a
        // Latin-1 char.
        QTEST(QString::fromStdString(
                  dial::DialString(mode.at(0).toLatin1(), code, line, number.toStdString())),
              "dial");
    }

    // Home, Work, Mobile, Pager, Fax, each under its label; empty ones left out.
    void numberItems() {
        using F = CEntry::Field;
        // Only the Mobile label is replaced. The expected texts show "Cell:" for it, while Home,
        // Pager and Fax keep labels ending in ':'.
        CFieldLabels labels;
        labels.Set(CFieldLabels::Mobile, "Cell:");
        // Fields are set in reverse display order and WorkPhone is left empty. The expected list
        // is still Home, Mobile, Pager, Fax with no Work item, so the order comes from the fields,
        // not from how they were set.
        const CEntry entry = Entry({{F::FaxNumber, "5"},
                                    {F::PagerNumber, "4"},
                                    {F::MobilePhone, "3"},
                                    {F::HomePhone, "1"}});
        const std::vector<dial::NumberItem> items = dial::NumberItems(entry, labels);
        QStringList texts;
        for (const dial::NumberItem& item : items)
            texts << QString::fromStdString(item.text);
        QCOMPARE(texts, (QStringList{"(Home:) 1", "(Cell:) 3", "(Pager:) 4", "(Fax:) 5"}));
        // Indices are into the filtered list. With Work skipped, item 1 is the mobile number and
        // item 3 the fax.
        QCOMPARE(items[1].field, F::MobilePhone);
        QCOMPARE(items[3].field, F::FaxNumber);
    }

    void callable_data() {
        using F = CEntry::Field;
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("callable");
        QTest::newRow("home") << int(F::HomePhone) << true;
        QTest::newRow("work") << int(F::WorkPhone) << true;
        QTest::newRow("mobile") << int(F::MobilePhone) << true;
        QTest::newRow("pager") << int(F::PagerNumber) << true;
        // A fax number is listed as a number item above, yet on its own it does not make the entry
        // callable.
        QTest::newRow("fax alone") << int(F::FaxNumber) << false;
        QTest::newRow("email") << int(F::EmailAddress) << false;
    }
    void callable() {
        QFETCH(int, field);
        // Each row fills exactly one field with "555", so the result depends only on which field
        // it is.
        const CEntry entry = Entry({{CEntry::Field(field), "555"}});
        QTEST(dial::HasCallableNumber(entry), "callable");
    }

    void nameShown() {
        using F = CEntry::Field;
        // With first and last name, the shown name equals GetFullName. With a first name and a
        // company but no last name, the company is shown instead.
        QCOMPARE(dial::CallName(Entry({{F::FirstName, "Grace"}, {F::LastName, "Hopper"}})),
                 Entry({{F::FirstName, "Grace"}, {F::LastName, "Hopper"}}).GetFullName());
        QCOMPARE(dial::CallName(Entry({{F::FirstName, "Grace"}, {F::CompanyName, "Navy"}})),
                 std::string("Navy"));
    }

    void waitingCodesInCodePointOrder() {
        // Code-point order means '*' (0x2A) sorts before '1' (0x31), which sorts before '7'
        // (0x37).
        QCOMPARE(dial::CallWaitingCodes(), (QStringList{"*70,", "1170,", "70#,"}));
    }

    void telUrls_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("url");
        // Spaces are dropped, while a leading '+', parentheses and hyphens are kept. A '+' after
        // the first character is dropped ("1+2" becomes "tel:12"). Text with no digits yields an
        // invalid URL.
        QTest::newRow("plain") << "555 0100"
                               << "tel:5550100";
        QTest::newRow("international") << "+44 (20) 7946-0018"
                                       << "tel:+44(20)7946-0018";
        QTest::newRow("plus inside dropped") << "1+2"
                                             << "tel:12";
        QTest::newRow("no digits") << "ask reception"
                                   << "";
    }
    void telUrls() {
        QFETCH(QString, number);
        const QUrl url = dial::TelUrl(number.toStdString());
        // An invalid URL is turned into an empty string, which is what the "no digits" row
        // expects.
        QTEST(url.isValid() ? url.toString() : QString(), "url");
    }

    void modemDeviceFromPreferences() {
        QTemporaryDir config;
        // Points XDG_CONFIG_HOME at a fresh temporary folder. The first check then expects no
        // stored device path.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QVERIFY(dial::StoredLineOptions().devicePath.isEmpty());
        CSettingsKey key;
        QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), int(CSettingsKey::Success));
        // The value is written with spaces around it, and StoredLineOptions is expected to give it
        // back trimmed.
        QCOMPARE(key.WriteString(dial::kModemDeviceValue, " /dev/ttyS4 "),
                 int(CSettingsKey::Success));
        // The key is closed before StoredLineOptions reads the value back.
        key.Close();
        QCOMPARE(dial::StoredLineOptions().devicePath, QByteArray("/dev/ttyS4"));
    }
};

QTEST_GUILESS_MAIN(TestCallPlan)
#include "tst_callplan.moc"
