/*
 * Exercises the sync state file of a CardDAV book: where its path lies beside the book, that
 * writing then reading gives back every field, that a missing file reads as an empty state, and
 * that a rewrite or a failed write leaves exactly one file. TwoGroups builds the shared fixture,
 * Describe flattens a state to text so two states compare with one QCOMPARE, and Files lists what
 * is left in the folder. Broken files are fed through data-driven rows; the expected phrase and
 * the file path must both appear in the error, and neither file may change.
 */
#include "TestFiles.h"
#include "carddav/SyncState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using namespace carddav;

namespace {

// Builds two groups: the first has a sync token and two cards, the second has no token and no
// cards, so a round trip also covers empty values.
CSyncState TwoGroups() {
    CSyncState state;
    CSyncedGroup friends;
    friends.group = QStringLiteral("Fr\u00fcnde");
    friends.collection = QUrl(QStringLiteral("https://dav.example.com/alice/contacts/"));
    friends.syncToken = QStringLiteral("http://radicale.org/ns/sync/30b5");
    // This card sets the last two members but leaves the fifth empty, while the next card sets
    // only the fifth, so each optional member appears in exactly one card, as roundTrip counts.
    friends.cards.push_back({QUrl(QStringLiteral("https://dav.example.com/alice/contacts/a.vcf")),
                             QStringLiteral("\"0a2d\""),
                             QStringLiteral("a"),
                             QStringLiteral("5e1f"),
                             {},
                             QStringLiteral("c0de"),
                             QStringLiteral("f00d")});
    // The href stays percent-encoded, and the uid is non-ASCII, so both encodings must survive the
    // file.
    friends.cards.push_back(
        {QUrl(QStringLiteral("https://dav.example.com/alice/contacts/%C3%A9t%C3%A9%20b.vcf")),
         QStringLiteral("W/\"7\""), QStringLiteral("\u00e9t\u00e9 b"), QStringLiteral("99aa"),
         QStringLiteral("77bc")});
    CSyncedGroup work;
    work.group = QStringLiteral("Work");
    work.collection = QUrl(QStringLiteral("http://127.0.0.1:5232/alice/work/"));
    state.groups = {friends, work};
    return state;
}

// Writes one line per group and one indented line per card, with URLs fully encoded, so a failed
// comparison shows which field differs; empty members print as empty fields.
QString Describe(const CSyncState& state) {
    QStringList lines;
    for (const CSyncedGroup& group : state.groups) {
        lines << QStringLiteral("%1 %2 [%3]")
                     .arg(group.group, group.collection.toString(QUrl::FullyEncoded),
                          group.syncToken);
        for (const CSyncedCard& card : group.cards)
            lines << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7")
                         .arg(card.href.toString(QUrl::FullyEncoded), card.etag, card.uid,
                              card.fingerprint, card.editedTo, card.picture, card.photo);
    }
    return lines.join(QLatin1Char('\n'));
}

// File names in the folder, so that a test sees no temporary file left behind.
QStringList Files(const QString& folder) {
    // Hidden is included so that a dot-prefixed temporary file would also be counted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestSyncState : public QObject {
    Q_OBJECT
private slots:
    void path();
    void roundTrip();
    void noFileYet();
    void replacedWhole();
    void failedWriteKeepsOldFile();
    void brokenFile_data();
    void brokenFile();
    void manyGroups_data();
    void manyGroups();
};

void TestSyncState::path() {
    QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("data.dat"));
    // The state file name is the book's path with .sync appended: data.dat becomes data.dat.sync.
    QCOMPARE(SyncStatePath(data), data + QStringLiteral(".sync"));
    // A book reached through a link keeps its state beside the real file.
    QDir(folder.path()).mkdir(QStringLiteral("real"));
    const QString real = folder.filePath(QStringLiteral("real/book.dat"));
    // The target must exist, since canonicalFilePath gives an empty string for a missing file.
    orvtest::WriteBytes(real, "x");
    const QString link = folder.filePath(QStringLiteral("link.dat"));
    QVERIFY(QFile::link(real, link));
    // The link is resolved first, so link.dat maps to real/book.dat.sync rather than
    // link.dat.sync.
    QCOMPARE(SyncStatePath(link), QFileInfo(real).canonicalFilePath() + QStringLiteral(".sync"));
}

void TestSyncState::roundTrip() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.dat.sync"));
    QString error;
    QVERIFY2(WriteSyncState(path, TwoGroups(), error), qPrintable(error));
    const std::optional<CSyncState> read = ReadSyncState(path, error);
    QVERIFY2(read, qPrintable(error));
    // Comparing the Describe text checks every field of every card, the empty ones included.
    QCOMPARE(Describe(*read), Describe(TwoGroups()));
    QVERIFY(read->FindGroup(QStringLiteral("Work")));
    // Group lookup is case-sensitive.
    QVERIFY(!read->FindGroup(QStringLiteral("work")));
    // The format as documented: readable by anything that reads JSON.
    const std::string bytes = orvtest::ReadBytes(path);
    QVERIFY(bytes.find("\"format\": \"orvanta-carddav-sync\"") != std::string::npos);
    QVERIFY(bytes.find("\"version\": 1") != std::string::npos);
    // The href is stored encoded, not decoded to the accented name.
    QVERIFY(bytes.find("%C3%A9t%C3%A9%20b.vcf") != std::string::npos);
    // Only an edited card has the optional member, so a file without one still reads.
    QCOMPARE(QByteArray::fromStdString(bytes).count("\"editedTo\""), 1);
    QCOMPARE(QByteArray::fromStdString(bytes).count("\"picture\""), 1);
    QCOMPARE(QByteArray::fromStdString(bytes).count("\"photo\""), 1);
}

// A missing state file is not an error: the read succeeds with no groups and leaves error empty.
void TestSyncState::noFileYet() {
    QTemporaryDir folder;
    QString error;
    const std::optional<CSyncState> read =
        ReadSyncState(folder.filePath(QStringLiteral("data.dat.sync")), error);
    QVERIFY(read);
    QVERIFY(read->groups.empty());
    QVERIFY(error.isEmpty());
}

void TestSyncState::replacedWhole() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.dat.sync"));
    QString error;
    QVERIFY(WriteSyncState(path, TwoGroups(), error));
    CSyncState smaller;
    // Keeps only the card-less Work group, so the second write is far shorter and any leftover
    // tail of the first file would break the comparison.
    smaller.groups.push_back(TwoGroups().groups.back());
    QVERIFY2(WriteSyncState(path, smaller, error), qPrintable(error));
    const std::optional<CSyncState> read = ReadSyncState(path, error);
    QVERIFY(read);
    QCOMPARE(Describe(*read), Describe(smaller));
    // Only the state file remains, so no temporary or backup file is left after a successful
    // write.
    QCOMPARE(Files(folder.path()), QStringList{QStringLiteral("data.dat.sync")});
}

void TestSyncState::failedWriteKeepsOldFile() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.dat.sync"));
    QString error;
    QVERIFY(WriteSyncState(path, TwoGroups(), error));
    const std::string before = orvtest::ReadBytes(path);

    // A disk that fills up halfway, made with a file size limit (even root obeys it).
    CSyncState big = TwoGroups();
    // 2000 copies of the first card make the content far larger than the limit set below.
    for (int n = 0; n < 2000; ++n)
        big.groups.front().cards.push_back(big.groups.front().cards.front());
    rlimit old{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Without ignoring SIGXFSZ, passing the limit would kill the test process; ignored, the write
    // fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Old size plus 100 bytes lets the write start but not finish, like a disk filling midway.
    small.rlim_cur = rlim_t(before.size() + 100);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Limit and handler are restored before any check, because a failing QVERIFY returns early and
    // would leave the limit in force for later tests.
    const bool written = WriteSyncState(path, big, error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QVERIFY2(error.contains(path), qPrintable(error));
    // The old file keeps its exact bytes.
    QCOMPARE(orvtest::ReadBytes(path), before);
    QCOMPARE(Files(folder.path()), QStringList{QStringLiteral("data.dat.sync")});
}

// Each row pairs file bytes with a phrase the error must contain; most rows change one thing in a
// valid file, so only that change can cause the refusal.
void TestSyncState::brokenFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    const QByteArray good = SyncStateBytes(TwoGroups());
    // Half of a valid file ends in the middle of the JSON.
    QTest::newRow("cut off") << good.left(good.size() / 2) << QStringLiteral("damaged");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("damaged");
    QTest::newRow("binary") << QByteArray("\x00\xff\x13garbage", 10) << QStringLiteral("damaged");
    QTest::newRow("array") << QByteArray("[1, 2]") << QStringLiteral("not a sync state file");
    QTest::newRow("other JSON") << QByteArray("{\"format\": \"something\", \"version\": 1}")
                                << QStringLiteral("not a sync state file");
    QTest::newRow("newer") << QByteArray(good).replace("\"version\": 1", "\"version\": 2")
                           << QStringLiteral("newer version of Orvanta");
    QTest::newRow("version text") << QByteArray(good).replace("\"version\": 1",
                                                              "\"version\": \"1\"")
                                  << QStringLiteral("no valid version");
    QTest::newRow("no groups") << QByteArray(
                                      "{\"format\": \"orvanta-carddav-sync\", \"version\": 1}")
                               << QStringLiteral("the file has no list \"groups\"");
    // Every href key is renamed, yet the error names card 1 of group 1, so the first problem found
    // is the one reported.
    QTest::newRow("card without href") << QByteArray(good).replace("\"href\"", "\"hrefx\"")
                                       << QStringLiteral("card 1 of group 1 has no text \"href\"");
    // A path without scheme and host is not accepted as a collection address.
    QTest::newRow("relative collection")
        << QByteArray(good).replace("http://127.0.0.1:5232/alice/work/", "/alice/work/")
        << QStringLiteral("group 2 has no address in \"collection\"");
    // Replacing the quoted 99aa with the bare number 99 makes the second card's fingerprint a JSON
    // number rather than text.
    QTest::newRow("etag a number")
        << QByteArray(good).replace("\"99aa\"", "99")
        << QStringLiteral("card 2 of group 1 has no text \"fingerprint\"");
    // Renames Work to the first group's name, given as UTF-8 bytes, so group 2 duplicates group 1.
    QTest::newRow("group twice") << QByteArray(good).replace("\"Work\"", "\"Fr\xc3\xbcnde\"")
                                 << QStringLiteral("group 2 names the group");
}

void TestSyncState::brokenFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("data.dat"));
    orvtest::WriteBytes(data, "the book's own bytes");
    // The state path comes from SyncStatePath, so the book sits beside it and a refused read is
    // checked to leave the book untouched too.
    const QString path = SyncStatePath(data);
    orvtest::WriteBytes(path, bytes.toStdString());
    QString error;
    QVERIFY(!ReadSyncState(path, error));
    QVERIFY2(error.contains(says), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
    // Refused, and neither file touched.
    QCOMPARE(orvtest::ReadBytes(path), bytes.toStdString());
    QCOMPARE(orvtest::ReadBytes(data), std::string("the book's own bytes"));
}

// A book of 100,000 tied groups: read whole, and a name given twice found however
// far apart the two are.
void TestSyncState::manyGroups_data() {
    QTest::addColumn<int>("repeated"); // the group whose name the last one repeats; 0: none
    QTest::newRow("all different") << 0;
    // Group 1 and group 100000 are the farthest pair apart.
    QTest::newRow("first and last alike") << 1;
    // Group 99999 is just before the last, so the duplicate pair is adjacent.
    QTest::newRow("neighbours alike") << 99999;
}

void TestSyncState::manyGroups() {
    QFETCH(int, repeated);
    constexpr int kGroups = 100000;
    CSyncState state;
    for (int n = 1; n <= kGroups; ++n) {
        CSyncedGroup group;
        // Only the last group may take a repeated name: with repeated = 1, group 100000 is named
        // Group 1, while its collection still uses n.
        group.group = QStringLiteral("Group %1").arg(n == kGroups && repeated ? repeated : n);
        group.collection = QUrl(QStringLiteral("https://dav.example.com/alice/g%1/").arg(n));
        state.groups.push_back(std::move(group));
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.dat.sync"));
    // Bytes are written directly, bypassing WriteSyncState, so the duplicate reaches the reader
    // unchecked.
    orvtest::WriteBytes(path, SyncStateBytes(state).toStdString());
    QString error;
    const std::optional<CSyncState> read = ReadSyncState(path, error);
    if (!repeated) {
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->groups.size(), std::size_t(kGroups));
        QCOMPARE(read->groups.back().group, QStringLiteral("Group %1").arg(kGroups));
        return;
    }
    QVERIFY(!read);
    // The error gives the later group's 1-based position and quotes the repeated name, e.g. group
    // 100000 names the group "Group 1" a second time.
    QVERIFY2(error.contains(QStringLiteral("group %1 names the group \"Group %2\" a second time")
                                .arg(kGroups)
                                .arg(repeated)),
             qPrintable(error));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSyncState)
#include "tst_syncstate.moc"
