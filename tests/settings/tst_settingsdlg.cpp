/*
 * Drives the settings dialog through its controls and checks what it shows, what it writes to the
 * settings store, the secret store and the startup entry, and what it tells the user. Each test
 * builds a Session, which points XDG_CONFIG_HOME at a temporary folder before any dialog opens, so
 * the settings and the startup entry the tests check live under that folder. Values are seeded
 * with Store before Open and read back with ReadNumber and ReadText after OK. Messages go to a
 * fake prompter and passwords to a fake secret store, and tests inspect both directly.
 * CheckPreview grabs the preview widget and tests its pixels against the expected colours.
 */
#include "DesktopEntryReader.h"
#include "FakePrompter.h"
#include "FakeSecretStore.h"
#include "InkPixels.h"
#include "TestFiles.h"
#include "controls/ColorPickerButton.h"
#include "controls/ColorPopupDlg.h"
#include "mail/MailSettings.h"
#include "settings/Preferences.h"
#include "settings/SettingsDlg.h"
#include "settings/SettingsKey.h"
#include "settings/SettingsPreview.h"
#include "settings/ShortcutFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using orvtest::FakePrompter;
using orvtest::ReadBytes;
using orvtest::WriteBytes;

namespace {

// The three colours as the settings store them, one packed number each with red in the low byte,
// as Qt() below unpacks them. Tests compare it field by field with what the dialog's colour
// buttons hold.
struct Stored {
    std::uint32_t background, text, link;
};

// Everything a test starts from: its own settings folder, a data folder and the dialog.
struct Session {
    // Becomes the user's config folder through XDG_CONFIG_HOME; BlockSettings and the
    // startup-entry tests work inside it.
    QTemporaryDir config;
    // The data folder handed to the dialog when Open gets no folder of its own.
    QTemporaryDir data;
    // Tests read the messages the dialog sent here, either as whole boxes or through Texts().
    FakePrompter prompter;
    // Holds passwords in its secrets map, and can be made to fail every call through failWith.
    orvtest::FakeSecretStore secrets;
    // Declared last so it is destroyed first, before the prompter and secret store it was built
    // with.
    std::unique_ptr<CSettingsDlg> dialog;

    // Members are built before this body runs, so the temporary folder exists when the variable is
    // set, and the variable is set before any Open reads it.
    Session() { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }

    // Building a new dialog resets the unique_ptr, so the previous dialog is destroyed and a
    // reference an earlier Open returned must not be used again. An empty folder falls back to the
    // data folder; fontFace is the main window's face, which a stored face overrides (see
    // readsEveryValue).
    CSettingsDlg& Open(const QString& fontFace = {}, const QString& folder = {}) {
        dialog = std::make_unique<CSettingsDlg>(prompter, secrets, fontFace,
                                                folder.isEmpty() ? data.path() : folder);
        dialog->show();
        return *dialog;
    }

    // Makes the settings folder impossible to create: a file stands where it goes.
    void BlockSettings() {
        // The folder must go first, because the file is written at its very path.
        QDir(config.filePath("Orvanta")).removeRecursively();
        WriteBytes(config.filePath("Orvanta"), "not a folder");
    }

    // The file the settings store uses for kOrvantaKey; tests compare its bytes or check whether
    // it exists.
    QString SettingsFile() const { return CSettingsKey::PathFor(kOrvantaKey); }

    // qobject_cast gives null both when the id has no control and when the control is of another
    // type; qFatal then ends the whole run, not only the current test.
    template <typename W> W* Get(int id) const {
        auto* widget = qobject_cast<W*>(dialog->Control(id));
        if (!widget)
            qFatal("control %d missing", id);
        return widget;
    }
    QString Face() const { return Get<QComboBox>(CSettingsDlg::kIdFontFace)->currentText(); }
    // Read from the buttons on each call, so it always reflects their current colours.
    Stored Colours() const {
        return {dialog->ColourButton(CSettingsDlg::kIdBackground)->Color(),
                dialog->ColourButton(CSettingsDlg::kIdText)->Color(),
                dialog->ColourButton(CSettingsDlg::kIdLink)->Color()};
    }
    // A left mouse click on the control; Get ends the run if the id is not a button.
    void Press(int id) { QTest::mouseClick(Get<QAbstractButton>(id), Qt::LeftButton); }
};

// Writes straight to the store under kOrvantaKey, as an earlier run would have; tests call it
// before Open so the dialog reads the value. Both calls must return 0, and a failed QCOMPARE
// returns from this helper only.
void Store(const QString& name, std::uint32_t value) {
    CSettingsKey key;
    QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
    QCOMPARE(key.WriteDword(name, value), 0);
}

// The text form, which also lets a test store the port as text rather than as a number.
void Store(const QString& name, const QString& text) {
    CSettingsKey key;
    QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
    QCOMPARE(key.WriteString(name, text), 0);
}

// Gives nullopt when the key cannot be opened or the value cannot be read, so a value never
// written differs from a stored 0.
std::optional<std::uint32_t> ReadNumber(const QString& name) {
    CSettingsKey key;
    std::uint32_t value = 0;
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) != 0 || key.ReadDword(name, value) != 0)
        return std::nullopt;
    return value;
}

// Gives nullopt on the same failures, so a missing value differs from an empty string.
std::optional<QString> ReadText(const QString& name) {
    CSettingsKey key;
    QString text;
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) != 0 || key.ReadString(name, text) != 0)
        return std::nullopt;
    return text;
}

// The face the dialog should offer when none is set: Arial, or what stands in for it.
QString ExpectedDefaultFace() {
    if (QFontDatabase::families().contains("Arial"))
        return "Arial";
    // Without that face, asks which family the font system resolves instead and drops a trailing
    // part in brackets, so "Family [Foundry]" becomes "Family", the form the font list uses.
    return QFontInfo(QFont("Arial")).family().section(" [", 0, 0);
}

// Unpacks a stored colour with red in the lowest byte: 0x123456 gives red 0x56, green 0x34 and
// blue 0x12, and 0x0000FF is pure red.
QColor Qt(std::uint32_t ref) {
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

// The preview shows the background below its frame line, the name in the text
// colour and the link in the link colour. Text in the background's own colour cannot
// be seen at all.
void CheckPreview(CSettingsPreview& preview, Stored colours) {
    // Renders the widget into an image so its pixels can be tested.
    const QImage image = preview.grab().toImage();
    const QColor background = Qt(colours.background);
    // Two points at the left edge, one near the bottom and one at y 8 near the top, both expected
    // to be plain background.
    QCOMPARE(image.pixelColor(2, image.height() - 2).rgb(), background.rgb());
    QCOMPARE(image.pixelColor(2, 8).rgb(), background.rgb());
    // The name's band runs from its own top to the link's top, and the link's band gets the same
    // height.
    const int lineHeight = preview.LinkPosition().y() - preview.NamePosition().y();
    const QImage name = image.copy(0, preview.NamePosition().y(), image.width(), lineHeight);
    const QImage link = image.copy(0, preview.LinkPosition().y(), image.width(), lineHeight);
    // With text in the background's colour the name is invisible, so only background pixels may
    // appear in its band.
    if (colours.text == colours.background)
        QVERIFY(orvtest::OnlyBackground(name, background));
    else
        QVERIFY(orvtest::HasInk(name, background, Qt(colours.text)));
    // The link colour must not show in the name's band, unless it equals the text colour and so
    // cannot be told apart.
    QVERIFY(!orvtest::HasInk(name, background, Qt(colours.link)) || colours.link == colours.text);
    QVERIFY(orvtest::HasInk(link, background, Qt(colours.link)));
}

} // namespace

// Each private slot is one test. A slot ending in _data fills the table of rows that QFETCH reads
// in the slot of the same name, which then runs once per row.
class TestSettingsDlg : public QObject {
    Q_OBJECT

private slots:
    // Covers blocked settings, no face, a full face and a lower-case beginning of a face; with no
    // face given, the default face is expected.
    void freshSystem_data() {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("mainFace");
        QTest::addColumn<QString>("face");
        QTest::newRow("no settings yet") << false << "" << ExpectedDefaultFace();
        QTest::newRow("settings cannot be opened") << true << "" << ExpectedDefaultFace();
        QTest::newRow("main window's face") << false << "DejaVu Serif"
                                            << "DejaVu Serif";
        QTest::newRow("face given by its beginning") << false << "dejavu sans m"
                                                     << "DejaVu Sans Mono";
    }
    // In every row the dialog opens with the default colours, an unticked but enabled minimize
    // box, empty mail fields, port 587 with STARTTLS, and a masked password box that stays
    // disabled while no login is entered. It shows no message, even when the settings cannot be
    // read.
    void freshSystem() {
        QFETCH(bool, blocked);
        QFETCH(QString, mainFace);
        QFETCH(QString, face);
        Session session;
        // Blocking before Open makes the dialog's read of the settings fail.
        if (blocked)
            session.BlockSettings();
        CSettingsDlg& dialog = session.Open(mainFace);
        QCOMPARE(dialog.windowTitle(), QString("Settings..."));
        QCOMPARE(session.Colours().background, 0x000000u);
        QCOMPARE(session.Colours().text, 0xFFFFFFu);
        QCOMPARE(session.Colours().link, 0x00FF00u);
        QCOMPARE(session.Face(), face);
        QVERIFY(!session.Get<QCheckBox>(CSettingsDlg::kIdMinimize)->isChecked());
        QVERIFY(session.Get<QCheckBox>(CSettingsDlg::kIdMinimize)->isEnabled());
        for (int id : {CSettingsDlg::kIdUserName, CSettingsDlg::kIdEmail, CSettingsDlg::kIdSmtp})
            QCOMPARE(session.Get<QLineEdit>(id)->text(), QString());
        QCOMPARE(session.Get<QPlainTextEdit>(CSettingsDlg::kIdSignature)->toPlainText(), QString());
        // A new user starts as mail providers want: STARTTLS on port 587.
        QCOMPARE(session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPort)->text(), QString("587"));
        QCOMPARE(session.Get<QComboBox>(CSettingsDlg::kIdSmtpSecurity)->currentText(),
                 QString("STARTTLS"));
        QCOMPARE(session.Get<QLineEdit>(CSettingsDlg::kIdSmtpLogin)->text(), QString());
        QCOMPARE(session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPassword)->text(), QString());
        QCOMPARE(session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPassword)->echoMode(),
                 QLineEdit::Password);
        QVERIFY(!session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPassword)->isEnabled());
        QCOMPARE(session.Get<QLineEdit>(CSettingsDlg::kIdFeedbackAddress)->text(), QString());
        CheckPreview(*dialog.Preview(), {0x000000, 0xFFFFFF, 0x00FF00});
        QVERIFY(session.prompter.messages.empty());
    }

    void fontListHoldsScalableFacesSorted() {
        Session session;
        session.Open();
        QComboBox* fonts = session.Get<QComboBox>(CSettingsDlg::kIdFontFace);
        QVERIFY(fonts->count() > 0);
        QStringList faces;
        for (int row = 0; row < fonts->count(); ++row)
            faces << fonts->itemText(row);
        // Each pair must compare strictly below zero, so the list is sorted without regard to case
        // and no two faces differ only in case.
        for (int row = 1; row < faces.size(); ++row)
            QVERIFY2(QString::compare(faces[row - 1], faces[row], Qt::CaseInsensitive) < 0,
                     qPrintable(faces[row - 1] + " / " + faces[row]));
        // removeDuplicates returns how many entries it removed.
        QCOMPARE(faces.removeDuplicates(), 0);
        for (const QString& face : faces) {
            QVERIFY2(QFontDatabase::isScalable(face), qPrintable(face));
            // Names alone, as the card asks for them; no foundry in brackets.
            QVERIFY2(!face.contains('['), qPrintable(face));
        }
    }

    // Rows where all three stored colours are equal come out as the defaults 0, 0xFFFFFF and
    // 0x00FF00; two equal colours with a distinct third are shown as stored.
    void storedColours_data() {
        QTest::addColumn<quint32>("background");
        QTest::addColumn<quint32>("text");
        QTest::addColumn<quint32>("link");
        QTest::addColumn<quint32>("shownBackground");
        QTest::addColumn<quint32>("shownText");
        QTest::addColumn<quint32>("shownLink");
        QTest::newRow("all white")
            << 0xFFFFFFu << 0xFFFFFFu << 0xFFFFFFu << 0u << 0xFFFFFFu << 0x00FF00u;
        QTest::newRow("all black") << 0u << 0u << 0u << 0u << 0xFFFFFFu << 0x00FF00u;
        QTest::newRow("the defaults themselves")
            << 0u << 0xFFFFFFu << 0x00FF00u << 0u << 0xFFFFFFu << 0x00FF00u;
        QTest::newRow("two whites are kept")
            << 0xFFFFFFu << 0xFFFFFFu << 0x0000FFu << 0xFFFFFFu << 0xFFFFFFu << 0x0000FFu;
        QTest::newRow("own scheme")
            << 0x123456u << 0xABCDEFu << 0x0000FFu << 0x123456u << 0xABCDEFu << 0x0000FFu;
    }
    // Stores the three colours before Open, then checks both the buttons and the preview against
    // the shown columns.
    void storedColours() {
        QFETCH(quint32, background);
        QFETCH(quint32, text);
        QFETCH(quint32, link);
        QFETCH(quint32, shownBackground);
        QFETCH(quint32, shownText);
        QFETCH(quint32, shownLink);
        Session session;
        Store("Color_Background", background);
        Store("Color_Text", text);
        Store("Color_Link", link);
        CSettingsDlg& dialog = session.Open();
        QCOMPARE(session.Colours().background, shownBackground);
        QCOMPARE(session.Colours().text, shownText);
        QCOMPARE(session.Colours().link, shownLink);
        CheckPreview(*dialog.Preview(), {shownBackground, shownText, shownLink});
    }

    // Only a stored 1 ticks the box; 0 and 2 both leave it unticked.
    void readsEveryValue_data() {
        QTest::addColumn<quint32>("minimize");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("start in the tray") << 1u << true;
        QTest::newRow("normal start") << 0u << false;
        QTest::newRow("only exactly 1 ticks") << 2u << false;
    }
    // The stored face wins over the one passed to Open, and the signature's CRLF line breaks show
    // as single newlines.
    void readsEveryValue() {
        QFETCH(quint32, minimize);
        QFETCH(bool, ticked);
        Session session;
        Store("Minimize", minimize);
        Store("Font Face", QString("DejaVu Sans Mono"));
        Store("User Name", QString("Ada Lovelace"));
        Store("Email", QString("ada@example.org"));
        Store("SMTP", QString("smtp.example.org"));
        Store("Signature", QString("Ada\r\nLondon"));
        session.Open("DejaVu Serif");
        QCOMPARE(session.Get<QCheckBox>(CSettingsDlg::kIdMinimize)->isChecked(), ticked);
        QCOMPARE(session.Face(), QString("DejaVu Sans Mono"));
        QCOMPARE(session.Get<QLineEdit>(CSettingsDlg::kIdUserName)->text(),
                 QString("Ada Lovelace"));
        QCOMPARE(session.Get<QLineEdit>(CSettingsDlg::kIdEmail)->text(),
                 QString("ada@example.org"));
        QCOMPARE(session.Get<QLineEdit>(CSettingsDlg::kIdSmtp)->text(),
                 QString("smtp.example.org"));
        QCOMPARE(session.Get<QPlainTextEdit>(CSettingsDlg::kIdSignature)->toPlainText(),
                 QString("Ada\nLondon"));
    }

    // Changes every kind of control, presses OK, and checks the store, the preferences the dialog
    // hands over and the preferences loaded afresh.
    void okWritesEveryValueAndVersion() {
        Session session;
        CSettingsDlg& dialog = session.Open();
        session.Get<QLineEdit>(CSettingsDlg::kIdUserName)->setText("Grace Hopper");
        session.Get<QLineEdit>(CSettingsDlg::kIdEmail)->setText("grace@navy.example");
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtp)->setText("mail.navy.example");
        QTest::keyClicks(session.Get<QPlainTextEdit>(CSettingsDlg::kIdSignature), "Grace");
        QTest::keyClick(session.Get<QPlainTextEdit>(CSettingsDlg::kIdSignature), Qt::Key_Return);
        QTest::keyClicks(session.Get<QPlainTextEdit>(CSettingsDlg::kIdSignature), "Arlington");
        session.Get<QCheckBox>(CSettingsDlg::kIdMinimize)->click(); // ignored were it disabled
        session.Get<QComboBox>(CSettingsDlg::kIdFontFace)->setCurrentText("DejaVu Serif");
        // Set on the button itself, without going through the colour popup.
        dialog.ColourButton(CSettingsDlg::kIdBackground)->SetColor(0x102030);
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(session.prompter.messages.empty());

        // Text and link were never touched, so their defaults are written.
        QCOMPARE(ReadNumber("Color_Background"), std::optional<std::uint32_t>(0x102030));
        QCOMPARE(ReadNumber("Color_Text"), std::optional<std::uint32_t>(0xFFFFFF));
        QCOMPARE(ReadNumber("Color_Link"), std::optional<std::uint32_t>(0x00FF00));
        QCOMPARE(ReadNumber("Minimize"), std::optional<std::uint32_t>(1));
        // The version is written on every OK, whether or not anything changed (see the next test).
        QCOMPARE(ReadNumber("Version"), std::optional<std::uint32_t>(352));
        QCOMPARE(ReadText("Font Face"), std::optional<QString>("DejaVu Serif"));
        QCOMPARE(ReadText("User Name"), std::optional<QString>("Grace Hopper"));
        QCOMPARE(ReadText("Email"), std::optional<QString>("grace@navy.example"));
        QCOMPARE(ReadText("SMTP"), std::optional<QString>("mail.navy.example"));
        // The newline typed with Return is stored as CRLF, the reverse of what readsEveryValue
        // sees on reading.
        QCOMPARE(ReadText("Signature"), std::optional<QString>("Grace\r\nArlington"));

        // What the main window takes, and what it reads at its next start.
        CPreferences taken;
        // ApplyTo fills the preferences from the dialog and LoadPreferences fills them from the
        // store; the loop requires both to agree.
        dialog.ApplyTo(taken);
        const CPreferences next = LoadPreferences();
        for (const CPreferences& preferences : {taken, next}) {
            QCOMPARE(preferences.background, 0x102030u);
            QCOMPARE(preferences.text, 0xFFFFFFu);
            QCOMPARE(preferences.link, 0x00FF00u);
            QCOMPARE(preferences.fontFace, QString("DejaVu Serif"));
            QVERIFY(preferences.minimize);
        }
    }

    // Only the text colour is stored. OK writes it back unchanged along with 0 for minimize, the
    // face given to Open and an empty Email, so values never stored before are written too.
    void okWithoutChangesStillWritesVersion() {
        Session session;
        Store("Color_Text", 0x0000FFu);
        session.Open("DejaVu Serif");
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(ReadNumber("Version"), std::optional<std::uint32_t>(352));
        QCOMPARE(ReadNumber("Color_Text"), std::optional<std::uint32_t>(0x0000FF));
        QCOMPARE(ReadNumber("Minimize"), std::optional<std::uint32_t>(0));
        QCOMPARE(ReadText("Font Face"), std::optional<QString>("DejaVu Serif"));
        QCOMPARE(ReadText("Email"), std::optional<QString>(""));
    }

    // Blank-only and @-less addresses are rejected, while an empty address is allowed.
    void emailRule_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no @") << "abc" << false;
        QTest::newRow("blank only") << " " << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("with @") << "a@b" << true;
    }
    void emailRule() {
        QFETCH(QString, email);
        QFETCH(bool, accepted);
        Session session;
        CSettingsDlg& dialog = session.Open();
        // The window must be active for focusWidget to report the dialog's focus at the end.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        session.Get<QLineEdit>(CSettingsDlg::kIdEmail)->setText(email);
        // Focus moves away from the email box, so finding it there afterwards shows that the
        // dialog put it back.
        session.Get<QLineEdit>(CSettingsDlg::kIdUserName)->setFocus();
        session.Press(CSettingsDlg::kIdOk);
        if (accepted) {
            QVERIFY(session.prompter.messages.empty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(ReadText("Email"), std::optional<QString>(email));
            return;
        }
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        const platform::MessageBox& box = session.prompter.messages.front();
        QCOMPARE(box.text, QString("You entered invalid Email address"));
        QCOMPARE(box.caption, QString("Oops..."));
        QCOMPARE(box.icon, platform::Icon::Warning);
        QCOMPARE(box.buttons, platform::Buttons::Ok);
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), session.Get<QLineEdit>(CSettingsDlg::kIdEmail));
        // Nothing was stored before Open, so an existing settings file would mean something was
        // written despite the rejection.
        QVERIFY(!QFile::exists(session.SettingsFile()));
    }

    // The port and the feedback address, which the mail windows read: shown as
    // stored (without a server or a port, STARTTLS's 587), written on OK as the mail
    // reads them.
    void portAndFeedbackAddress_data() {
        QTest::addColumn<int>("storedAs"); // 0 nothing, 1 number, 2 text
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed"); // null: left as shown
        QTest::addColumn<quint32>("written");
        QTest::newRow("nothing stored: 587") << 0 << ""
                                             << "587" << QString() << 587u;
        QTest::newRow("stored number") << 1 << "587"
                                       << "587" << QString() << 587u;
        // Text with a leading blank is shown unchanged and written back as the number 2525.
        QTest::newRow("text written by hand") << 2 << " 2525"
                                              << " 2525" << QString() << 2525u;
        QTest::newRow("typed") << 0 << ""
                               << "587"
                               << "465" << 465u;
        // A 25 stored without a server was the old default, never a choice.
        QTest::newRow("highest port") << 1 << "25"
                                      << "587"
                                      << "65535" << 65535u;
    }
    // The new feedback address holds quotes and a comma, and it must come back verbatim from both
    // the store and the mail settings.
    void portAndFeedbackAddress() {
        QFETCH(int, storedAs);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(quint32, written);
        Session session;
        // Row value 0 stores nothing, so the dialog shows the default port.
        if (storedAs == 1)
            Store("SMTP Port", stored.toUInt());
        else if (storedAs == 2)
            Store("SMTP Port", stored);
        Store("Feedback Address", QString("Team <team@example.org>"));
        CSettingsDlg& dialog = session.Open();
        auto* port = session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPort);
        auto* feedback = session.Get<QLineEdit>(CSettingsDlg::kIdFeedbackAddress);
        QTEST(port->text(), "shown");
        QCOMPARE(feedback->text(), QString("Team <team@example.org>"));
        if (!typed.isNull())
            port->setText(typed);
        feedback->setText("\"Smith, Jo\" <jo@example.org>");
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(session.prompter.messages.empty());
        QCOMPARE(ReadNumber("SMTP Port"), std::optional<std::uint32_t>(written));
        QCOMPARE(ReadText("Feedback Address"),
                 std::optional<QString>("\"Smith, Jo\" <jo@example.org>"));
        // What the mail windows take from it.
        const CMailSettings mail = CMailSettings::Load();
        QVERIFY(mail.portValid);
        QCOMPARE(quint32(mail.port), written);
        QCOMPARE(mail.feedbackAddress, QString("\"Smith, Jo\" <jo@example.org>"));
    }

    // The connection security beside the server and port: what a file holds, a
    // file from before there was a choice (plain, as it always was), and the port
    // following the choice while it is the usual one.
    void securityShownAsStored_data() {
        QTest::addColumn<int>("stored"); // -1 none stored
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port"); // 0 none stored
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("shownPort");
        // A stored server with no stored security reads as None, and as port 25 when no port is
        // stored either.
        QTest::newRow("old file with a server") << -1 << "mail.example.org" << 0 << "None"
                                                << "25";
        QTest::newRow("old file with a server and port")
            << -1 << "mail.example.org" << 2525 << "None"
            << "2525";
        QTest::newRow("STARTTLS") << 1 << "mail.example.org" << 587 << "STARTTLS"
                                  << "587";
        QTest::newRow("TLS") << 2 << "mail.example.org" << 465 << "TLS"
                             << "465";
        QTest::newRow("none chosen") << 0 << "mail.example.org" << 25 << "None"
                                     << "25";
        // An unknown number shows as STARTTLS in the dialog, while the mail settings mark it
        // invalid.
        QTest::newRow("a number that names none") << 7 << "mail.example.org" << 587 << "STARTTLS"
                                                  << "587";
    }
    void securityShownAsStored() {
        QFETCH(int, stored);
        QFETCH(QString, server);
        QFETCH(int, port);
        Session session;
        if (stored >= 0)
            Store("SMTP Security", std::uint32_t(stored));
        Store("SMTP", server);
        if (port > 0)
            Store("SMTP Port", std::uint32_t(port));
        session.Open();
        QTEST(session.Get<QComboBox>(CSettingsDlg::kIdSmtpSecurity)->currentText(), "shown");
        QTEST(session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPort)->text(), "shownPort");
        if (stored < 0) {
            // What the mail reads from the same file: the classic conversation.
            const CMailSettings mail = CMailSettings::Load();
            QCOMPARE(mail.security, SmtpSecurity::None);
            QVERIFY(mail.securityValid);
            // Without a stored port the mail reads 25.
            QCOMPARE(int(mail.port), port > 0 ? port : 25);
        }
        if (stored == 7)
            QVERIFY(!CMailSettings::Load().securityValid);
    }

    // The port follows the security choice only while it holds that choice's usual port: 587 for
    // STARTTLS, 465 for TLS and 25 for None.
    void portFollowsSecurity() {
        Session session;
        CSettingsDlg& dialog = session.Open();
        auto* security = session.Get<QComboBox>(CSettingsDlg::kIdSmtpSecurity);
        auto* port = session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPort);
        QCOMPARE(port->text(), QString("587"));
        security->setCurrentText("TLS");
        QCOMPARE(port->text(), QString("465"));
        security->setCurrentText("None");
        QCOMPARE(port->text(), QString("25"));
        // A port of the user's own stays.
        port->setText("2525");
        security->setCurrentText("STARTTLS");
        QCOMPARE(port->text(), QString("2525"));
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // STARTTLS is stored as 1, the same number securityShownAsStored reads back.
        QCOMPARE(ReadNumber("SMTP Security"), std::optional<std::uint32_t>(1));
        QCOMPARE(ReadNumber("SMTP Port"), std::optional<std::uint32_t>(2525));
        const CMailSettings mail = CMailSettings::Load();
        QCOMPARE(mail.security, SmtpSecurity::StartTls);
        QCOMPARE(int(mail.port), 2525);
    }

    // Tab goes down the mail form as it reads: server, port, security, login, password.
    void tabGoesDownTheMailForm() {
        Session session;
        CSettingsDlg& dialog = session.Open();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // A login enables the password box. Tab skips disabled widgets, so without a login the
        // chain would jump from login to feedback address.
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtpLogin)->setText("ann");
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtp)->setFocus();
        for (int id :
             {CSettingsDlg::kIdSmtpPort, CSettingsDlg::kIdSmtpSecurity, CSettingsDlg::kIdSmtpLogin,
              CSettingsDlg::kIdSmtpPassword, CSettingsDlg::kIdFeedbackAddress}) {
            // Each Tab starts from whatever holds focus now, so one wrong step also fails every
            // later comparison.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), dialog.Control(id));
        }
    }

    // The login's user name goes to the settings, its password to the keyring
    // alone: not a byte of it in any file of the settings folder.
    void passwordGoesToTheKeyringOnly() {
        Session session;
        CSettingsDlg& dialog = session.Open();
        // Blanks and capitals around the server show that the secret's key uses it trimmed and in
        // lower case.
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtp)->setText(" Mail.Example.org ");
        auto* password = session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPassword);
        // The password box stays disabled until a login is typed.
        QVERIFY(!password->isEnabled());
        QTest::keyClicks(session.Get<QLineEdit>(CSettingsDlg::kIdSmtpLogin), "ann@example.org");
        QVERIFY(password->isEnabled());
        QTest::keyClicks(password, "Tr0ub4dor&3");
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(session.prompter.Texts(), QStringList());
        QCOMPARE(ReadText("SMTP Login"), std::optional<QString>("ann@example.org"));
        // The key is "smtp:", then the login, an @ and the normalised server; the login keeps its
        // own @.
        QCOMPARE(
            session.secrets.secrets,
            (QMap<QString, QString>{{"smtp:ann@example.org@mail.example.org", "Tr0ub4dor&3"}}));
        QCOMPARE(SmtpSecretKey("ann@example.org", " Mail.Example.org "),
                 QString("smtp:ann@example.org@mail.example.org"));
        // Hidden files and every subfolder are included, so the password may sit in no file the
        // settings folder holds.
        QDirIterator files(session.config.path(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        int seen = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            ++seen;
            QVERIFY2(ReadBytes(path).find("Tr0ub4dor") == std::string::npos, qPrintable(path));
        }
        // At least one file was scanned, so the search did not run over an empty folder.
        QVERIFY(seen > 0);
        QCOMPARE(CMailSettings::Load().login, QString("ann@example.org"));

        // Opened again: the keyring is not read, the box is empty and says why; OK
        // without typing keeps the password.
        CSettingsDlg& again = session.Open();
        auto* box = session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPassword);
        QCOMPARE(box->text(), QString());
        QVERIFY(box->placeholderText().contains("keyring"));
        // Pressing OK with the box left empty keeps the stored password as it was.
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(session.secrets.secrets.value("smtp:ann@example.org@mail.example.org"),
                 QString("Tr0ub4dor&3"));
    }

    // A password belongs to its login and server: another server, or no login any
    // more, takes it out of the keyring.
    void passwordLeavesWithItsLogin() {
        Session session;
        Store("SMTP", QString("mail.example.org"));
        Store("SMTP Login", QString("ann"));
        // The old password is keyed by the old login and server.
        session.secrets.secrets.insert("smtp:ann@mail.example.org", "old");
        CSettingsDlg& dialog = session.Open();
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtp)->setText("smtp.other.example");
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Changing the server drops the old entry, and no new entry is made without a typed
        // password.
        QVERIFY(session.secrets.secrets.isEmpty());
        // Nothing typed for the new server: the user is told, the rest is saved.
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        QVERIFY(session.prompter.messages[0].text.startsWith(
            "No password is kept for the login \"ann\" at \"smtp.other.example\""));
        QCOMPARE(ReadText("SMTP"), std::optional<QString>("smtp.other.example"));

        // Cleared so the next checks see only messages from the second dialog.
        session.prompter.messages.clear();
        // Seeded under the new server, so clearing the login has something to remove.
        session.secrets.secrets.insert("smtp:ann@smtp.other.example", "new");
        CSettingsDlg& cleared = session.Open();
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtpLogin)->clear();
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(cleared.result(), int(QDialog::Accepted));
        QVERIFY(session.secrets.secrets.isEmpty());
        // Removing a password because its login is gone draws no message.
        QCOMPARE(session.prompter.Texts(), QStringList());
        QCOMPARE(ReadText("SMTP Login"), std::optional<QString>(""));
    }

    // A keyring that fails: the settings are saved, the password is not, and the
    // user reads why; no file gets it instead.
    void keyringThatFails() {
        Session session;
        // Every secret-store call fails with this text, which the dialog's message is expected to
        // pass on.
        session.secrets.failWith = "No keyring is available on this desktop.";
        CSettingsDlg& dialog = session.Open();
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtp)->setText("mail.example.org");
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtpLogin)->setText("ann");
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPassword)->setText("pw-in-memory-only");
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        QVERIFY(session.prompter.messages[0].text.contains(
            "could not keep the password: No keyring is available on this desktop."));
        QCOMPARE(ReadText("SMTP Login"), std::optional<QString>("ann"));
        // The password must not appear in the settings file even though the store could not keep
        // it.
        QVERIFY(ReadBytes(session.SettingsFile()).find("pw-in-memory") == std::string::npos);
    }

    // Every row must be rejected: zero, one past the highest port, letters, and nothing at all.
    void portRule_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("zero") << "0";
        QTest::newRow("beyond 65535") << "65536";
        QTest::newRow("not a number") << "smtp";
        QTest::newRow("empty") << "";
    }
    // On rejection the dialog stays open with focus on the port box, shows one warning, and writes
    // no settings file.
    void portRule() {
        QFETCH(QString, port);
        Session session;
        CSettingsDlg& dialog = session.Open();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPort)->setText(port);
        session.Press(CSettingsDlg::kIdOk);
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        const platform::MessageBox& box = session.prompter.messages.front();
        QCOMPARE(box.text, QString("The SMTP port must be a number from 1 to 65535."));
        QCOMPARE(box.caption, QString("Oops..."));
        QCOMPARE(box.icon, platform::Icon::Warning);
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), session.Get<QLineEdit>(CSettingsDlg::kIdSmtpPort));
        QVERIFY(!QFile::exists(session.SettingsFile()));
    }

    void defaultRestoresColoursAndKeepsTheFont() {
        Session session;
        Store("Color_Background", 0x123456u);
        Store("Color_Text", 0xFFFFFFu);
        Store("Color_Link", 0x00FF00u);
        CSettingsDlg& dialog = session.Open();
        // One colour through the popup, as the user picks it.
        QTimer::singleShot(0, [] {
            auto* popup = qobject_cast<CColorPopupDlg*>(QApplication::activePopupWidget());
            if (popup)
                QTest::mouseClick(popup->Control(CColorPopupDlg::kIdFirstCell + 13),
                                  Qt::LeftButton);
        });
        QTest::mouseClick(dialog.ColourButton(CSettingsDlg::kIdText), Qt::LeftButton);
        QCOMPARE(session.Colours().text, 0x0000FFu);
        CheckPreview(*dialog.Preview(), {0x123456, 0x0000FF, 0x00FF00});
        dialog.ColourButton(CSettingsDlg::kIdLink)->SetColor(0xFF00FF);
        session.Get<QComboBox>(CSettingsDlg::kIdFontFace)->setCurrentText("DejaVu Serif");

        // Default restores the three default colours but keeps the chosen face, and it writes
        // nothing: the store still holds the old background.
        session.Press(CSettingsDlg::kIdDefault);
        QCOMPARE(session.Colours().background, 0x000000u);
        QCOMPARE(session.Colours().text, 0xFFFFFFu);
        QCOMPARE(session.Colours().link, 0x00FF00u);
        QCOMPARE(session.Face(), QString("DejaVu Serif"));
        CheckPreview(*dialog.Preview(), {0x000000, 0xFFFFFF, 0x00FF00});
        QCOMPARE(ReadNumber("Color_Background"), std::optional<std::uint32_t>(0x123456));
    }

    void previewFollowsTheFontList() {
        Session session;
        CSettingsDlg& dialog = session.Open();
        session.Get<QComboBox>(CSettingsDlg::kIdFontFace)->setCurrentText("DejaVu Serif");
        // QFontInfo gives the family actually resolved, so the check fails if the preview falls
        // back to another face.
        QCOMPARE(QFontInfo(dialog.Preview()->SampleFont()).family(), QString("DejaVu Serif"));
        session.Get<QComboBox>(CSettingsDlg::kIdFontFace)->setCurrentText("DejaVu Sans Mono");
        QCOMPARE(QFontInfo(dialog.Preview()->SampleFont()).family(), QString("DejaVu Sans Mono"));
        QCOMPARE(dialog.Preview()->SampleFont().weight(), QFont::Normal);
    }

    // Changes colours, presses Default, changes the face and the server, then cancels; the
    // settings file must match byte for byte what it held before Open.
    void cancelWritesNothing() {
        Session session;
        Store("Color_Background", 0x123456u);
        Store("Font Face", QString("DejaVu Serif"));
        const std::string before = ReadBytes(session.SettingsFile());
        CSettingsDlg& dialog = session.Open("DejaVu Serif");
        dialog.ColourButton(CSettingsDlg::kIdBackground)->SetColor(0xFFFFFF);
        session.Press(CSettingsDlg::kIdDefault);
        session.Get<QComboBox>(CSettingsDlg::kIdFontFace)->setCurrentText("DejaVu Sans Mono");
        session.Get<QLineEdit>(CSettingsDlg::kIdSmtp)->setText("smtp.example.org");
        session.Press(CSettingsDlg::kIdCancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(ReadBytes(session.SettingsFile()), before);
        QVERIFY(session.prompter.messages.empty());
    }

    void settingsThatCannotBeWrittenAreTold() {
        Session session;
        CSettingsDlg& dialog = session.Open();
        // The folder is blocked after Open, so reading worked and only the write on OK fails.
        session.BlockSettings();
        dialog.ColourButton(CSettingsDlg::kIdLink)->SetColor(0x0000FF);
        session.Press(CSettingsDlg::kIdOk);
        // Exactly one error message, captioned Error, with its text checked verbatim.
        QCOMPARE(session.prompter.Texts(), QStringList{"Internal Error!(err:22)"});
        QCOMPARE(session.prompter.messages.front().caption, QString("Error"));
        // The new look still holds for this run.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        CPreferences taken;
        dialog.ApplyTo(taken);
        // The dialog still hands over its new colour, and the default face because no face was
        // given or stored.
        QCOMPARE(taken.link, 0x0000FFu);
        QCOMPARE(taken.fontFace, ExpectedDefaultFace());
    }

    // Folder names with blanks, quotes, dollar, backslash, percent and backticks, each of which
    // the desktop entry's escaping must carry through unchanged.
    void startupEntryStartsTheProgramInTheDataFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "contacts";
        QTest::newRow("blanks and quotes") << "My \"best\" friends' list ";
        QTest::newRow("dollar, backslash, percent") << "$HOME\\n 100% %f `x`";
    }
    void startupEntryStartsTheProgramInTheDataFolder() {
        QFETCH(QString, name);
        Session session;
        const QString folder = session.data.filePath(name);
        QVERIFY(QDir().mkpath(folder));
        session.Open({}, folder);
        const QString entry = session.config.filePath("autostart/Orvanta.desktop");
        // The startup entry lies under XDG_CONFIG_HOME, which Session points at its temporary
        // folder.
        QCOMPARE(CShortcutFile::StartupPath(), entry);
        session.Press(CSettingsDlg::kIdPutShortcut);
        QVERIFY(session.prompter.messages.empty());

        const auto keys = desktopentry::ReadGroup(entry);
        // If parsing fails, the file's bytes are shown as the failure message.
        QVERIFY2(keys, ReadBytes(entry).c_str());
        const auto exec = desktopentry::Unescape(keys->value("Exec"));
        QVERIFY(exec);
        // Exec must split into exactly one word, the running program, with no arguments; the data
        // folder goes into Path instead.
        QCOMPARE(desktopentry::SplitExec(*exec),
                 std::optional<QStringList>(QStringList{QCoreApplication::applicationFilePath()}));
        QCOMPARE(desktopentry::Unescape(keys->value("Path")), std::optional<QString>(folder));
        QCOMPARE(desktopentry::Unescape(keys->value("Comment")),
                 std::optional<QString>("Shortcut to Orvanta"));
    }

    void putReplacesAndRemoveTwiceFails() {
        Session session;
        const QString entry = CShortcutFile::StartupPath();
        // A foreign entry at the startup path, which the first put must overwrite.
        WriteBytes(entry, "[Desktop Entry]\nType=Application\nExec=/somewhere/else\n");
        session.Open();
        session.Press(CSettingsDlg::kIdPutShortcut);
        const auto keys = desktopentry::ReadGroup(entry);
        QVERIFY(keys);
        QCOMPARE(desktopentry::SplitExec(*desktopentry::Unescape(keys->value("Exec"))),
                 std::optional<QStringList>(QStringList{QCoreApplication::applicationFilePath()}));
        // Putting an entry that already exists succeeds without a message.
        session.Press(CSettingsDlg::kIdPutShortcut);
        QVERIFY(session.prompter.messages.empty());

        session.Press(CSettingsDlg::kIdRemoveShortcut);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(session.prompter.messages.empty());
        // Removing an entry that is already gone gives a message with an empty caption, and the
        // dialog stays open.
        session.Press(CSettingsDlg::kIdRemoveShortcut);
        QCOMPARE(session.prompter.Texts(), QStringList{"Delete fail"});
        QCOMPARE(session.prompter.messages.back().caption, QString());
        QVERIFY(session.dialog->isVisible());
    }

    void putThatCannotWriteTellsBoth() {
        Session session;
        // A file named autostart takes the place of the folder the entry needs.
        WriteBytes(session.config.filePath("autostart"), "not a folder");
        session.Open();
        session.Press(CSettingsDlg::kIdPutShortcut);
        // Both messages must appear, in this order.
        QCOMPARE(session.prompter.Texts(),
                 (QStringList{"Shortcut creation failed", "Cannot save shortcut"}));
        QVERIFY(session.dialog->isVisible());
    }
};

// Creates the application object the widgets need, then runs every test slot of the class in
// declaration order.
QTEST_MAIN(TestSettingsDlg)
#include "tst_settingsdlg.moc"
