#include "FakePrompter.h"
#include "StoreBuilders.h"
#include "TestFiles.h"
#include "store/DataFile.h"
#include "store/GroupStore.h"
#include "store/Scramble.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using orvtest::DataPath;
using orvtest::DescribeDifference;
using orvtest::FakePrompter;
using orvtest::FatalExit;
using orvtest::ReadBytes;
using orvtest::WriteBytes;

namespace {

#define COMPARE_BYTES(actual, expected)                                                            \
    QVERIFY2((actual) == (expected), qPrintable(DescribeDifference((actual), (expected))))

// A store big enough that writing it takes a while: entries with notes in three groups.
CGroupStore BigStore(const std::string& tag, int entries) {
    CGroupStore store;
    store.Reset(3);
    store.SetGroupName(2, "Club " + tag);
    for (int i = 0; i < entries; ++i) {
        CEntry entry;
        entry.SetFirstName(tag + std::to_string(i));
        entry.SetLastName("Surname");
        entry.SetNote(std::string(200, char('a' + i % 26)) + "\r\n" + tag);
        entry.SetGroupName(store.GroupName(2));
        bool ok = false;
        store.Group(i % 3).InsertEntry(1, entry, ok);
    }
    return store;
}

datafile::CFileTrailer Trailer(const CGroupStore& store, std::string password = {}) {
    datafile::CFileTrailer trailer;
    Scramble(password, kPasswordShift);
    trailer.password = password;
    trailer.groupName0 = store.GroupName(0);
    trailer.groupName1 = store.GroupName(1);
    return trailer;
}

std::string Image(const CGroupStore& store, const datafile::CFileTrailer& trailer) {
    std::string out;
    datafile::SaveDataFile(store, out);
    datafile::SaveFileTrailer(trailer, out);
    return out;
}

// The store a load of these bytes gives (each group in the reverse of file order).
std::string ImageAfterLoad(const std::string& bytes) {
    const CGroupStore store = orvtest::LoadedStore(bytes);
    return Image(store, Trailer(store));
}

} // namespace

class TestDataFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name = "data.dat") const { return dir_.filePath(name); }

private slots:
    void starterFileOnDisk() {
        FakePrompter prompter;
        CDataFile file(Path("starter.dat"), prompter);
        QVERIFY(!file.Exists());
        QVERIFY(file.CreateStarterFile());
        COMPARE_BYTES(ReadBytes(file.Path()), ReadBytes(DataPath("starter.dat")));

        CGroupStore store;
        file.LoadGroups(store);
        QCOMPARE(store.GetGroupCount(), 2);
        datafile::CFileTrailer trailer;
        bool required = false;
        QVERIFY(!file.LoadFileTrailer(trailer, required));
        QVERIFY(!required);
        QCOMPARE(trailer.groupName0, std::string("Personal"));
        QCOMPARE(trailer.labels.Get(CFieldLabels::City), std::string("City:"));
        QVERIFY(prompter.messages.empty());
    }

    void passwordIsUnscrambledAndRequired() {
        FakePrompter prompter;
        CDataFile file(DataPath("trailer.dat"), prompter);
        datafile::CFileTrailer trailer;
        bool required = false;
        QVERIFY(file.LoadFileTrailer(trailer, required));
        QVERIFY(required);
        QCOMPARE(trailer.password, std::string("abc"));
        QCOMPARE(trailer.groupName1, std::string("Work"));

        // An empty stored password leaves the flag as it was.
        CDataFile plain(DataPath("note.dat"), prompter);
        required = false;
        QVERIFY(plain.LoadFileTrailer(trailer, required));
        QVERIFY(!required);
        QCOMPARE(trailer.password, std::string());
    }

    void saveWritesGroupsAndTrailerTogether() {
        FakePrompter prompter;
        CDataFile source(DataPath("usergroups.dat"), prompter);
        CGroupStore store;
        source.LoadGroups(store);
        CDataFile target(Path("saved.dat"), prompter);
        QVERIFY(target.SaveDataFile(store, Trailer(store)));
        COMPARE_BYTES(ReadBytes(target.Path()), ReadBytes(DataPath("usergroups-saved.dat")));
        QVERIFY(prompter.messages.empty());
    }

    // The bytes read for the trailer serve the load that follows only while the file
    // is the one they were read from.
    void loadAfterTrailerReadsAFileReplacedMeanwhile() {
        FakePrompter prompter;
        const CGroupStore first = BigStore("first", 30);
        const CGroupStore second = BigStore("second", 31);
        QVERIFY(CDataFile(Path("kept.dat"), prompter).SaveDataFile(first, Trailer(first)));

        CDataFile same(Path("kept.dat"), prompter);
        datafile::CFileTrailer trailer;
        bool required = false;
        QVERIFY(same.LoadFileTrailer(trailer, required));
        CGroupStore loaded;
        same.LoadGroups(loaded);
        COMPARE_BYTES(Image(loaded, Trailer(loaded)), ImageAfterLoad(Image(first, Trailer(first))));

        CDataFile replaced(Path("kept.dat"), prompter);
        QVERIFY(replaced.LoadFileTrailer(trailer, required));
        QVERIFY(CDataFile(Path("kept.dat"), prompter).SaveDataFile(second, Trailer(second)));
        replaced.LoadGroups(loaded);
        COMPARE_BYTES(Image(loaded, Trailer(loaded)),
                      ImageAfterLoad(Image(second, Trailer(second))));
        QVERIFY(prompter.messages.empty());
    }

    // A book of several megabytes takes the big-buffer paths of reading and writing
    // and comes back the same, however often it goes round.
    void bigBookRoundTrips() {
        FakePrompter prompter;
        const CGroupStore big = BigStore("big", 20000);
        QVERIFY(CDataFile(Path("big.dat"), prompter).SaveDataFile(big, Trailer(big)));
        const std::string written = ReadBytes(Path("big.dat"));
        QVERIFY(written.size() > 4u * 1024 * 1024);
        COMPARE_BYTES(written, Image(big, Trailer(big)));
        CGroupStore loaded;
        CDataFile file(Path("big.dat"), prompter);
        datafile::CFileTrailer trailer;
        bool required = false;
        file.LoadFileTrailer(trailer, required);
        file.LoadGroups(loaded);
        QCOMPARE(loaded.Group(2).GetCount(), big.Group(2).GetCount());
        QVERIFY(file.SaveDataFile(loaded, Trailer(loaded)));
        CGroupStore again;
        CDataFile(Path("big.dat"), prompter).LoadGroups(again);
        // Two rounds reverse each group twice: the bytes are the first ones again.
        COMPARE_BYTES(Image(again, Trailer(again)), written);
        QVERIFY(prompter.messages.empty());
    }

    void windows1252FileIsDetected() {
        FakePrompter prompter;
        std::string bytes = datafile::StarterFile();
        bytes.replace(0, 9, "M\xfcller"); // ü in Windows-1252
        WriteBytes(Path("old.dat"), bytes);
        CGroupStore store;
        CDataFile(Path("old.dat"), prompter).LoadGroups(store);
        QCOMPARE(store.GetCodePage(), CodePage::Windows1252);
        const TextCodec codec(store.GetCodePage());
        QCOMPARE(codec.ToUi(store.Group(0).EntryAt(1)->GetFirstName()),
                 QStringLiteral("M\u00fcller"));
        // Saved back as it came: no re-encoding.
        CDataFile(Path("old.dat"), prompter).SaveDataFile(store, Trailer(store));
        QVERIFY(ReadBytes(Path("old.dat")).starts_with("M\xfcller"));
    }

    void missingFileIsFatal() {
        FakePrompter prompter;
        CDataFile file(Path("absent.dat"), prompter);
        CGroupStore store;
        QVERIFY_THROWS_EXCEPTION(FatalExit, file.LoadGroups(store));
        QCOMPARE(prompter.exitCode, std::optional<int>(-1));
        QCOMPARE(prompter.messages.size(), std::size_t(1));
        QCOMPARE(prompter.messages[0].text,
                 QStringLiteral("Fatal error executing the program : can't open file"));
        QCOMPARE(prompter.messages[0].caption, QStringLiteral("Fatal Error"));
        QCOMPARE(prompter.messages[0].icon, platform::Icon::Stop);
    }

    void readOnlyFileIsRefusedAndKept() {
        FakePrompter prompter;
        const QString path = Path("readonly.dat");
        WriteBytes(path, datafile::StarterFile());
        orvtest::MakeReadOnly(path);
        const CGroupStore store = BigStore("r", 10);
        CDataFile file(path, prompter);
        QVERIFY(!file.SaveDataFile(store, Trailer(store)));
        QCOMPARE(prompter.Texts(),
                 QStringList{"File is set to Read-only, can't write the file.\nSave Failed."});
        QCOMPARE(prompter.messages[0].caption, QStringLiteral("Error"));
        COMPARE_BYTES(ReadBytes(path), datafile::StarterFile());

        orvtest::MakeWritable(path);
        QVERIFY(file.SaveDataFile(store, Trailer(store)));
        COMPARE_BYTES(ReadBytes(path), Image(store, Trailer(store)));
    }

    void unreadableAttributesAreReported() {
        FakePrompter prompter;
        WriteBytes(Path("plain"), "x");
        CDataFile file(Path("plain/data.dat"), prompter); // a file used as a folder
        QVERIFY(!file.SaveDataFile(CGroupStore(), Trailer(CGroupStore())));
        QCOMPARE(prompter.Texts(), QStringList{"Reading file failed."});
    }

    void symlinkedFileIsReplacedAtItsTarget() {
        FakePrompter prompter;
        QDir(dir_.path()).mkdir("real");
        const QString target = Path("real/data.dat");
        WriteBytes(target, datafile::StarterFile());
        QVERIFY(QFile::link(target, Path("link.dat")));
        const CGroupStore store = BigStore("s", 5);
        QVERIFY(CDataFile(Path("link.dat"), prompter).SaveDataFile(store, Trailer(store)));
        QVERIFY(QFileInfo(Path("link.dat")).isSymLink());
        COMPARE_BYTES(ReadBytes(target), Image(store, Trailer(store)));
    }

    // A disk that fills up half-way through a save: the save says so, the old file stays.
    void failedWriteKeepsOldFile() {
        FakePrompter prompter;
        const QString path = Path("full.dat");
        WriteBytes(path, datafile::StarterFile());
        const CGroupStore store = BigStore("f", 3000); // well over the limit below

        struct rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = CDataFile(path, prompter).SaveDataFile(store, Trailer(store));
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        QCOMPARE(prompter.messages.size(), std::size_t(1));
        QVERIFY(prompter.messages[0].text.startsWith("Writing the file failed"));
        QVERIFY(prompter.messages[0].text.endsWith("\nSave Failed."));
        COMPARE_BYTES(ReadBytes(path), datafile::StarterFile());
        // No half-written file is left beside it.
        QCOMPARE(QDir(dir_.path()).entryList({"full.dat*"}, QDir::Files | QDir::Hidden),
                 QStringList{"full.dat"});
    }

    // Killed at any moment of saving, the file is always the old one or the new one.
    void killDuringSaveLeavesOldOrNew() {
        const QString path = Path("killed.dat");
        const CGroupStore a = BigStore("a", 6000);
        const CGroupStore b = BigStore("b", 6500);
        const std::string imageA = Image(a, Trailer(a, "pw"));
        const std::string imageB = Image(b, Trailer(b, "pw"));
        WriteBytes(path, imageA);

        QRandomGenerator random(11);
        int sawA = 0;
        int sawB = 0;
        for (int round = 0; round < 40; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                FakePrompter prompter;
                CDataFile file(path, prompter);
                for (int i = 0;; ++i) {
                    const CGroupStore& store = i % 2 ? a : b;
                    file.SaveDataFile(store, Trailer(store, "pw"));
                }
            }
            ::usleep(useconds_t(random.bounded(2000, 60000)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            const std::string now = ReadBytes(path);
            QVERIFY2(
                now == imageA || now == imageB,
                qPrintable(QString("round %1: a file of %2 bytes").arg(round).arg(now.size())));
            (now == imageA ? sawA : sawB)++;
        }
        qInfo("old/new seen: %d/%d", sawA, sawB);
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
