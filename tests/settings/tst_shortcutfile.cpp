/*
 * Tests that CShortcutFile writes a desktop entry that a desktop can read back. The cases cover
 * where the startup entry lives under XDG_CONFIG_HOME, names holding any character surviving the
 * escaping of Exec and Path, arguments kept as separate words, replacing an existing entry, and
 * refusing values the format cannot hold. A refused or failed Set leaves the entry pending, so a
 * later Save with no arguments writes it, and Save with nothing pending succeeds without writing.
 * Read parses every written file with the desktopentry reader, as a desktop would. All tests share
 * the one temporary config home set in initTestCase.
 */
#include "DesktopEntryReader.h"
#include "TestFiles.h"
#include "settings/ShortcutFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using orvtest::ReadBytes;
using orvtest::WriteBytes;

namespace {

// The launch-relevant fields after unescaping; type stays raw because it is only compared with a
// fixed word.
struct Entry {
    QString name;
    QString comment;
    QStringList command;
    QString path;
    QString type;
};

// The entry at path as a desktop would read it; fails the test when it cannot.
std::optional<Entry> Read(const QString& path) {
    // Each desktopentry step returns an empty optional when it cannot parse, so any failure makes
    // Read empty and lets the caller print the file's raw bytes.
    const auto keys = desktopentry::ReadGroup(path);
    if (!keys)
        return std::nullopt;
    const auto name = desktopentry::Unescape(keys->value("Name"));
    const auto comment = desktopentry::Unescape(keys->value("Comment"));
    const auto exec = desktopentry::Unescape(keys->value("Exec"));
    const auto folder = desktopentry::Unescape(keys->value("Path"));
    if (!name || !comment || !exec || !folder)
        return std::nullopt;
    // Splitting happens after unescaping, so a quoted program path containing blanks comes back as
    // one element rather than several.
    const auto command = desktopentry::SplitExec(*exec);
    if (!command)
        return std::nullopt;
    return Entry{*name, *comment, *command, *folder, keys->value("Type")};
}

} // namespace

class TestShortcutFile : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

private slots:
    // Every StartupPath in these tests resolves inside the temporary directory, which keeps the
    // user's real autostart folder untouched; this must run before any test asks for the path.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", home_.path().toUtf8()); }

    void startupEntryLivesInTheAutostartFolder() {
        QCOMPARE(CShortcutFile::StartupPath(), home_.filePath("autostart/Orvanta.desktop"));
        // A relative XDG_CONFIG_HOME is ignored and the path falls back to ~/.config; the variable
        // is restored afterwards so later tests write into the temporary home again.
        qputenv("XDG_CONFIG_HOME", "relative/config");
        QCOMPARE(CShortcutFile::StartupPath(),
                 QDir::homePath() + "/.config/autostart/Orvanta.desktop");
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    }

    // Each row puts into the folder name characters that quoting or escaping could mangle: shell
    // metacharacters, desktop-entry escapes, field codes such as %f, and line breaks that would
    // end a key.
    void folderAndProgramSurviveAnyName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Contacts";
        QTest::newRow("blanks") << "My  Contacts and more";
        QTest::newRow("double quotes") << "say \"cheese\" now";
        QTest::newRow("single quotes") << "Bob's 'list'";
        QTest::newRow("dollar") << "$HOME and ${PATH} $(id)";
        QTest::newRow("backslash") << "back\\slash\\\\twice\\";
        QTest::newRow("percent") << "100% %f %u %%";
        QTest::newRow("backtick and shell") << "`rm -rf ~`; a|b & c > d < e * ? #x ~";
        QTest::newRow("escape look-alikes") << "\\s\\n\\t\\\"";
        QTest::newRow("tab, line feed, return") << "a\tb\nc\rd";
        QTest::newRow("blank at both ends") << "  padded  ";
        QTest::newRow("equals and brackets") << "a=b [Desktop Entry] c";
        QTest::newRow("non-ASCII") << "Адреса Größe 連絡先";
    }
    void folderAndProgramSurviveAnyName() {
        QFETCH(QString, name);
        const QString folder = home_.filePath(name);
        // The blank in "bin dir" makes the program path need quoting in Exec even for the plain
        // row.
        const QString program = folder + "/bin dir/Orvanta";
        const QString path = CShortcutFile::StartupPath();
        CShortcutFile shortcut;
        QVERIFY(shortcut.Set(path, program, folder, "Shortcut to Orvanta"));
        // A successful Set writes at once and leaves nothing for Save to do.
        QVERIFY(!shortcut.IsPending());

        const auto entry = Read(path);
        QVERIFY2(entry, ReadBytes(path).c_str());
        QCOMPARE(entry->command, QStringList{program});
        QCOMPARE(entry->path, folder);
        // Name is always the fixed "Orvanta", whatever folder or comment was given.
        QCOMPARE(entry->name, QString("Orvanta"));
        QCOMPARE(entry->comment, QString("Shortcut to Orvanta"));
        QCOMPARE(entry->type, QString("Application"));
    }

    void argumentsStaySeparate() {
        const QString path = home_.filePath("autostart/args.desktop");
        CShortcutFile shortcut;
        // The empty and the "$x" arguments must come back as words of their own, neither dropped
        // nor expanded.
        QVERIFY(shortcut.Set(path, "/opt/Orvanta", "/data", {}, {"one two", "", "$x"}));
        const auto entry = Read(path);
        QVERIFY(entry);
        QCOMPARE(entry->command, (QStringList{"/opt/Orvanta", "one two", "", "$x"}));
    }

    void setReplacesAnExistingEntry() {
        const QString path = CShortcutFile::StartupPath();
        // Hidden=true would hide the old entry; its absence afterwards shows that Set rewrites the
        // whole group rather than merging keys into it.
        WriteBytes(path, "[Desktop Entry]\nExec=/old/program\nHidden=true\n");
        CShortcutFile shortcut;
        QVERIFY(shortcut.Set(path, "/new/Orvanta", "/new/data", "Shortcut to Orvanta"));
        const auto keys = desktopentry::ReadGroup(path);
        QVERIFY(keys);
        QVERIFY(!keys->contains("Hidden"));
        QCOMPARE(Read(path)->command, QStringList{"/new/Orvanta"});
    }

    void refusesWhatTheFormatCannotCarry_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("program");
        // Control, escape and delete characters cannot be written into the entry, and an empty
        // program leaves nothing to run.
        QTest::newRow("control character in the folder") << "/data/a\x01z"
                                                         << "/opt/Orvanta";
        QTest::newRow("escape character in the program") << "/data"
                                                         << "/opt/\x1b[31mOrvanta";
        QTest::newRow("delete character") << "/data/\x7f"
                                          << "/opt/Orvanta";
        QTest::newRow("no program") << "/data"
                                    << "";
    }
    void refusesWhatTheFormatCannotCarry() {
        QFETCH(QString, folder);
        QFETCH(QString, program);
        const QString path = home_.filePath("autostart/refused.desktop");
        CShortcutFile shortcut;
        QVERIFY(!shortcut.Set(path, program, folder, "Shortcut to Orvanta"));
        // A refused Set stays pending, and Save keeps failing on the same values without ever
        // creating the file.
        QVERIFY(shortcut.IsPending());
        QVERIFY(!shortcut.Save());
        QVERIFY(!QFile::exists(path));
    }

    void failedWriteStaysPendingAndKeepsNothingHalfDone() {
        // A file where the folder should be: the entry cannot be written.
        QTemporaryDir config;
        // A plain file named autostart stops the folder from being created, so the write fails.
        WriteBytes(config.filePath("autostart"), "in the way");
        const QString path = config.filePath("autostart/Orvanta.desktop");
        CShortcutFile shortcut;
        QVERIFY(!shortcut.Set(path, "/opt/Orvanta", "/data", "Shortcut to Orvanta"));
        QVERIFY(shortcut.IsPending());
        QVERIFY(!shortcut.Save());
        // The failed attempt must neither replace nor remove the blocking file.
        QCOMPARE(ReadBytes(config.filePath("autostart")), std::string("in the way"));

        // Once the way is clear, the pending entry is written by Save alone.
        QVERIFY(QFile::remove(config.filePath("autostart")));
        // Save retries with the values kept from the failed Set.
        QVERIFY(shortcut.Save());
        QVERIFY(!shortcut.IsPending());
        QCOMPARE(Read(path)->command, QStringList{"/opt/Orvanta"});
    }

    void saveWithNothingPendingWritesNothing() {
        const QString path = home_.filePath("autostart/untouched.desktop");
        CShortcutFile shortcut;
        // With nothing pending, Save reports success.
        QVERIFY(shortcut.Save());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestShortcutFile)
#include "tst_shortcutfile.moc"
