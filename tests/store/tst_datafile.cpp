#include "StoreBuilders.h"
#include "TestFiles.h"
#include "exchange/DelimitedExport.h"
#include "store/DataFile.h"
#include "store/GroupStore.h"
#include "store/Scramble.h"
#include "vcard/VCardEntry.h"

#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using orvtest::DataPath;
using orvtest::DescribeDifference;
using orvtest::ReadBytes;
using orvtest::WriteBytes;

namespace {

// A save that went through; else the report's text says why not.
#define VERIFY_SAVED(save)                                                                         \
    do {                                                                                           \
        const CSaveReport saveReport = (save);                                                     \
        QVERIFY2(saveReport.ok, qPrintable(saveReport.text));                                      \
    } while (false)

// A load with nothing to tell the user.
#define VERIFY_LOADED(load)                                                                        \
    do {                                                                                           \
        const CLoadReport loadReport = (load);                                                     \
        QVERIFY2(loadReport.outcome == CLoadReport::Outcome::Ok, qPrintable(loadReport.text));     \
    } while (false)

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

// The uid and gid of a user who owns nothing here.
constexpr uid_t kNobody = 65534;

// The caption of a report from a child that found the facility it needs missing.
const QString kSkipped = QStringLiteral("skipped");

// How a save run in a child process ended.
struct ChildSave {
    bool exited = false; // false: killed by a signal
    int exitCode = -1;
    QString text; // the report's text, or what went wrong before the save
};

// Runs save in a child process and brings back its outcome. With dropPrivileges,
// a child of root runs as kNobody (root ignores permission bits); a child of any
// other user is refused them already. The exit code is 0 for a save that went
// through, 1 for one that failed, 2 for a child that could not be set up, 3 for
// one whose report has the caption kSkipped.
ChildSave SaveInChild(bool dropPrivileges, const std::function<CSaveReport()>& save) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const auto finish = [&pipeFds](int code, const QString& text) {
            const QByteArray bytes = text.toUtf8();
            const ssize_t written =
                ::write(pipeFds[1], bytes.constData(), std::size_t(bytes.size()));
            ::_exit(written == bytes.size() ? code : 2);
        };
        if (dropPrivileges && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            finish(2, "could not drop privileges");
        const CSaveReport report = save();
        finish(report.caption == kSkipped ? 3 : report.ok ? 0 : 1, report.text);
    }
    ::close(pipeFds[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        text.append(buffer, got);
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildSave result;
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.text = QString::fromUtf8(text);
    return result;
}

// Mounts a file system of a few kilobytes on folder, seen by this process alone
// (a mount namespace of its own, in a user namespace where not root). Empty on
// success, else why not.
QString MountSmallDisk(const QString& folder) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QString("no user namespace: %1").arg(std::strerror(errno));
        const auto put = [](const char* file, const QByteArray& text) {
            QFile map(file);
            return map.open(QIODevice::WriteOnly) && map.write(text) == text.size();
        };
        if (!put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map",
                 QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") ||
            !put("/proc/self/gid_map",
                 QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1"))
            return "no user mapping";
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return QString("no mount namespace: %1").arg(std::strerror(errno));
    }
    // Nothing mounted here may reach the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QString("mounts stay shared: %1").arg(std::strerror(errno));
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
        return QString("no tmpfs: %1").arg(std::strerror(errno));
    return {};
}

// The files of a folder, hidden ones too.
QStringList FilesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Trailer, then groups, as a start reads a data file.
CLoadReport LoadAsAtStart(CDataFile& file, datafile::CFileTrailer& trailer, CGroupStore& store) {
    bool required = false;
    file.LoadFileTrailer(trailer, required);
    return file.LoadGroups(store);
}

} // namespace

class TestDataFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name = "data.dat") const { return dir_.filePath(name); }

private slots:
    void starterFileOnDisk() {
        CDataFile file(Path("starter.dat"));
        QVERIFY(!file.Exists());
        VERIFY_SAVED(file.CreateStarterFile());
        COMPARE_BYTES(ReadBytes(file.Path()), ReadBytes(DataPath("starter.dat")));

        CGroupStore store;
        VERIFY_LOADED(file.LoadGroups(store));
        QCOMPARE(store.GetGroupCount(), 2);
        datafile::CFileTrailer trailer;
        bool required = false;
        QVERIFY(!file.LoadFileTrailer(trailer, required));
        QVERIFY(!required);
        QCOMPARE(trailer.groupName0, std::string("Personal"));
        QCOMPARE(trailer.labels.Get(CFieldLabels::City), std::string("City:"));
    }

    void passwordIsUnscrambledAndRequired() {
        CDataFile file(DataPath("trailer.dat"));
        datafile::CFileTrailer trailer;
        bool required = false;
        QVERIFY(file.LoadFileTrailer(trailer, required));
        QVERIFY(required);
        QCOMPARE(trailer.password, std::string("abc"));
        QCOMPARE(trailer.groupName1, std::string("Work"));

        // An empty stored password leaves the flag as it was.
        CDataFile plain(DataPath("note.dat"));
        required = false;
        QVERIFY(plain.LoadFileTrailer(trailer, required));
        QVERIFY(!required);
        QCOMPARE(trailer.password, std::string());
    }

    // What Orvanta creates with contacts in it is its owner's alone, whatever the
    // umask; a file that is there keeps the mode its owner gave it.
    void filesAreTheOwners_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("before"); // mode of the file there, 0 for none
        QTest::addColumn<int>("after");
        for (const auto& [kind, name] : {std::pair{0, "book"}, {1, "export"}, {2, "photo"}}) {
            QTest::addRow("%s made", name) << kind << 0 << 0600;
            if (kind != 2) // a photo never replaces a file
                QTest::addRow("%s replaced", name) << kind << 0644 << 0644;
        }
    }
    void filesAreTheOwners() {
        QFETCH(int, kind);
        QFETCH(int, before);
        QFETCH(int, after);
        const mode_t mask = ::umask(022);
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        QString path = Path(QTest::currentDataTag());
        if (before != 0) {
            WriteBytes(path, "old");
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
        }
        QString error;
        switch (kind) {
        case 0: {
            CGroupStore store;
            VERIFY_SAVED(CDataFile(path).Write(store, Trailer(store)));
            break;
        }
        case 1:
            QVERIFY2(exchange::WriteExportFile(path, "Ada,Lovelace\r\n", error), qPrintable(error));
            break;
        default:
            path =
                vcard::SavePhoto({std::string("\x89PNG\r\n\x1a\n", 8), "png"}, dir_.path(), "Ada");
            QVERIFY(!path.isEmpty());
        }
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), after);
    }

    void saveWritesGroupsAndTrailerTogether() {
        CDataFile source(DataPath("usergroups.dat"));
        CGroupStore store;
        VERIFY_LOADED(source.LoadGroups(store));
        CDataFile target(Path("saved.dat"));
        VERIFY_SAVED(target.Write(store, Trailer(store)));
        COMPARE_BYTES(ReadBytes(target.Path()), ReadBytes(DataPath("usergroups-saved.dat")));
    }

    // The bytes read for the trailer serve the load that follows only while the file
    // is the one they were read from.
    void loadAfterTrailerReadsAFileReplacedMeanwhile() {
        const CGroupStore first = BigStore("first", 30);
        const CGroupStore second = BigStore("second", 31);
        VERIFY_SAVED(CDataFile(Path("kept.dat")).Write(first, Trailer(first)));

        CDataFile same(Path("kept.dat"));
        datafile::CFileTrailer trailer;
        bool required = false;
        QVERIFY(same.LoadFileTrailer(trailer, required));
        CGroupStore loaded;
        VERIFY_LOADED(same.LoadGroups(loaded));
        COMPARE_BYTES(Image(loaded, Trailer(loaded)), ImageAfterLoad(Image(first, Trailer(first))));

        CDataFile replaced(Path("kept.dat"));
        QVERIFY(replaced.LoadFileTrailer(trailer, required));
        VERIFY_SAVED(CDataFile(Path("kept.dat")).Write(second, Trailer(second)));
        VERIFY_LOADED(replaced.LoadGroups(loaded));
        COMPARE_BYTES(Image(loaded, Trailer(loaded)),
                      ImageAfterLoad(Image(second, Trailer(second))));
    }

    // A book of several megabytes takes the big-buffer paths of reading and writing
    // and comes back the same, however often it goes round.
    void bigBookRoundTrips() {
        const CGroupStore big = BigStore("big", 20000);
        VERIFY_SAVED(CDataFile(Path("big.dat")).Write(big, Trailer(big)));
        const std::string written = ReadBytes(Path("big.dat"));
        QVERIFY(written.size() > 4u * 1024 * 1024);
        COMPARE_BYTES(written, Image(big, Trailer(big)));
        CGroupStore loaded;
        CDataFile file(Path("big.dat"));
        datafile::CFileTrailer trailer;
        bool required = false;
        file.LoadFileTrailer(trailer, required);
        VERIFY_LOADED(file.LoadGroups(loaded));
        QCOMPARE(loaded.Group(2).GetCount(), big.Group(2).GetCount());
        VERIFY_SAVED(file.Write(loaded, Trailer(loaded)));
        CGroupStore again;
        VERIFY_LOADED(CDataFile(Path("big.dat")).LoadGroups(again));
        // Two rounds reverse each group twice: the bytes are the first ones again.
        COMPARE_BYTES(Image(again, Trailer(again)), written);
    }

    void windows1252FileIsDetected() {
        std::string bytes = datafile::StarterFile();
        bytes.replace(0, 9, "M\xfcller"); // ü in Windows-1252
        WriteBytes(Path("old.dat"), bytes);
        CGroupStore store;
        VERIFY_LOADED(CDataFile(Path("old.dat")).LoadGroups(store));
        QCOMPARE(store.GetCodePage(), CodePage::Windows1252);
        const TextCodec codec(store.GetCodePage());
        QCOMPARE(codec.ToUi(store.Group(0).EntryAt(1)->GetFirstName()),
                 QStringLiteral("M\u00fcller"));
        // Saved back as it came: no re-encoding.
        VERIFY_SAVED(CDataFile(Path("old.dat")).Write(store, Trailer(store)));
        QVERIFY(ReadBytes(Path("old.dat")).starts_with("M\xfcller"));
    }

    void missingFileIsFatal() {
        CDataFile file(Path("absent.dat"));
        CGroupStore store;
        const CLoadReport report = file.LoadGroups(store);
        QVERIFY(report.IsFatal());
        QCOMPARE(report.text,
                 QStringLiteral("Fatal error executing the program : can't open file"));
        QCOMPARE(report.caption, QStringLiteral("Fatal Error"));
        QCOMPARE(report.icon, platform::Icon::Stop);
    }

    void readOnlyFileIsRefusedAndKept() {
        const QString path = Path("readonly.dat");
        WriteBytes(path, datafile::StarterFile());
        orvtest::MakeReadOnly(path);
        const CGroupStore store = BigStore("r", 10);
        CDataFile file(path);
        const CSaveReport refused = file.Write(store, Trailer(store));
        QVERIFY(!refused.ok);
        QCOMPARE(refused.text,
                 QStringLiteral("File is set to Read-only, can't write the file.\nSave Failed."));
        QCOMPARE(refused.caption, QStringLiteral("Error"));
        COMPARE_BYTES(ReadBytes(path), datafile::StarterFile());

        orvtest::MakeWritable(path);
        VERIFY_SAVED(file.Write(store, Trailer(store)));
        COMPARE_BYTES(ReadBytes(path), Image(store, Trailer(store)));
    }

    void unreadableAttributesAreReported() {
        WriteBytes(Path("plain"), "x");
        CDataFile file(Path("plain/data.dat")); // a file used as a folder
        const CSaveReport report = file.Write(CGroupStore(), Trailer(CGroupStore()));
        QVERIFY(!report.ok);
        QCOMPARE(report.text, QStringLiteral("Reading file failed."));
        QCOMPARE(report.caption, QStringLiteral("Error"));
    }

    void symlinkedFileIsReplacedAtItsTarget() {
        QDir(dir_.path()).mkdir("real");
        const QString target = Path("real/data.dat");
        WriteBytes(target, datafile::StarterFile());
        QVERIFY(QFile::link(target, Path("link.dat")));
        const CGroupStore store = BigStore("s", 5);
        VERIFY_SAVED(CDataFile(Path("link.dat")).Write(store, Trailer(store)));
        QVERIFY(QFileInfo(Path("link.dat")).isSymLink());
        COMPARE_BYTES(ReadBytes(target), Image(store, Trailer(store)));
    }

    // A disk that fills up half-way through a save: the save says so, the old file stays.
    void failedWriteKeepsOldFile() {
        const QString path = Path("full.dat");
        WriteBytes(path, datafile::StarterFile());
        const CGroupStore store = BigStore("f", 3000); // well over the limit below

        struct rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const CSaveReport report = CDataFile(path).Write(store, Trailer(store));
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!report.ok);
        QVERIFY(report.text.startsWith("Writing the file failed"));
        QVERIFY(report.text.endsWith("\nSave Failed."));
        QCOMPARE(report.caption, QStringLiteral("Error"));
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
        int killedWhileWriting = 0;
        for (int round = 0; round < 40; ++round) {
            // The child says when each write starts ('S') and ends ('E').
            int progress[2];
            QVERIFY(::pipe(progress) == 0);
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(progress[0]);
                CDataFile file(path);
                for (int i = 0;; ++i) {
                    const CGroupStore& store = i % 2 ? a : b;
                    if (::write(progress[1], "S", 1) != 1)
                        ::_exit(2);
                    file.Write(store, Trailer(store, "pw"));
                    if (::write(progress[1], "E", 1) != 1)
                        ::_exit(2);
                }
            }
            ::close(progress[1]);
            // At least one write ended, so either file may be the one on disk; then a
            // moment more, so the kill lands anywhere in the writes that follow.
            const int ends = 1 + int(random.bounded(3));
            std::string told;
            char mark = 0;
            while (std::count(told.begin(), told.end(), 'E') < ends &&
                   ::read(progress[0], &mark, 1) == 1)
                told += mark;
            ::usleep(useconds_t(random.bounded(0, 8000)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            for (ssize_t got; (got = ::read(progress[0], &mark, 1)) == 1;)
                told += mark;
            ::close(progress[0]);
            if (!told.empty() && told.back() == 'S')
                ++killedWhileWriting;
            const std::string now = ReadBytes(path);
            QVERIFY2(
                now == imageA || now == imageB,
                qPrintable(QString("round %1: a file of %2 bytes").arg(round).arg(now.size())));
            (now == imageA ? sawA : sawB)++;
        }
        qInfo("old/new seen: %d/%d, killed while writing: %d", sawA, sawB, killedWhileWriting);
        // Otherwise the rounds proved nothing: no kill hit a write, or none replaced the file.
        QVERIFY(killedWhileWriting > 0);
        QVERIFY(sawA > 0 && sawB > 0);
    }

    // Every outcome of a save comes back with the text and caption the user is to
    // see; a refused one leaves the file as it was.
    void writeReportsItsOutcome_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("writable") << "report.dat" << false << true << QString();
        QTest::newRow("read-only") << "report-ro.dat" << true << false
                                   << "File is set to Read-only, can't write the file.\nSave "
                                      "Failed.";
        QTest::newRow("attributes unreadable")
            << "report-plain/data.dat" << false << false << "Reading file failed.";
    }
    void writeReportsItsOutcome() {
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        WriteBytes(Path("report-plain"), "x"); // a file where a folder should be
        if (!name.contains('/'))
            WriteBytes(Path(name), datafile::StarterFile());
        if (readOnly)
            orvtest::MakeReadOnly(Path(name));
        const std::string before = ReadBytes(Path(name));

        const CGroupStore store = BigStore("w", 12);
        const CSaveReport report = CDataFile(Path(name)).Write(store, Trailer(store));
        QCOMPARE(report.ok, ok);
        QCOMPARE(report.text, text);
        QCOMPARE(report.caption, ok ? QString() : QStringLiteral("Error"));
        COMPARE_BYTES(ReadBytes(Path(name)), ok ? Image(store, Trailer(store)) : before);
    }

    // A copy of the book saved on a thread of its own while the original changes.
    void writeRunsOnAnotherThread() {
        CGroupStore store = BigStore("t", 4000);
        const CGroupStore snapshot = store;
        const datafile::CFileTrailer trailer = Trailer(snapshot, "pw");
        CDataFile file(Path("thread.dat"));
        CSaveReport report;
        std::thread saver([&] { report = file.Write(snapshot, trailer); });
        for (int i = 0; i < 200; ++i)
            store.Group(1).RemoveAll();
        saver.join();
        QVERIFY(report.ok);
        COMPARE_BYTES(ReadBytes(file.Path()), Image(snapshot, trailer));
    }

    // A writable file in a folder the user may not write to (a shared folder, one an
    // administrator made) is saved in place; a folder that allows it keeps the
    // atomic replacement (the tests above).
    void lockedFolderSavesInPlace() {
        const QString folder = Path("locked");
        QVERIFY(QDir(dir_.path()).mkpath("locked"));
        const QString path = folder + "/data.dat";
        WriteBytes(path, datafile::StarterFile());
        const bool root = ::geteuid() == 0;
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        if (root)
            QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);

        const CGroupStore store = BigStore("l", 300);
        const ChildSave result = SaveInChild(true, [&] {
            // Only a folder that really refuses new files tests anything.
            const QByteArray probe = QFile::encodeName(folder + "/probe");
            const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0 || errno != EACCES)
                return CSaveReport::Failed("the folder takes new files", {});
            return CDataFile(path).Write(store, Trailer(store));
        });
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QVERIFY2(result.exited && result.exitCode == 0, qPrintable(result.text));
        COMPARE_BYTES(ReadBytes(path), Image(store, Trailer(store)));
        QCOMPARE(FilesIn(folder), QStringList{"data.dat"});
    }

    // A file-size limit: the program lives on, the save says why it failed, and the
    // old file stays. The child leaves the signal as it finds it: the store must
    // keep it from ending the program by itself.
    void sizeLimitFailsTheSaveAndSaysWhy() {
        const QString path = Path("limited.dat");
        WriteBytes(path, datafile::StarterFile());
        const CGroupStore store = BigStore("z", 3000);
        const ChildSave result = SaveInChild(false, [&] {
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit small {};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 64 * 1024;
            if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                return CSaveReport{true, "no size limit could be set", {}};
            return CDataFile(path).Write(store, Trailer(store));
        });
        QVERIFY2(result.exited, "the save ended the program");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.text, QStringLiteral("Writing the file failed: %1\nSave Failed.")
                                  .arg(QString::fromLocal8Bit(std::strerror(EFBIG))));
        COMPARE_BYTES(ReadBytes(path), datafile::StarterFile());
        QVERIFY(!FilesIn(dir_.path()).join(' ').contains("limited.dat."));
    }

    // A save of several chunks whose writing fails in any one of them, at its first
    // byte, half-way or at its last: the save says why, and the old file stays, byte
    // for byte, with nothing left beside it.
    void writeFailingInAnyChunkKeepsOldFile() {
        QVERIFY(QDir(dir_.path()).mkpath("chunks"));
        const QString folder = Path("chunks");
        const QString path = folder + "/data.dat";
        const CGroupStore old = BigStore("o", 40);
        const std::string oldImage = Image(old, Trailer(old));
        const CGroupStore store = BigStore("k", 14000);
        const datafile::CFileTrailer trailer = Trailer(store, "pw");

        // Where each chunk the save hands to the writer begins in the new file.
        std::vector<std::size_t> starts;
        std::size_t total = 0;
        const auto drain = [&starts, &total](std::string& bytes) {
            starts.push_back(total);
            total += bytes.size();
            bytes.clear();
            return true;
        };
        std::string chunk;
        QVERIFY(datafile::SaveDataFile(store, chunk, drain));
        datafile::SaveFileTrailer(trailer, chunk);
        drain(chunk);
        QCOMPARE(total, Image(store, trailer).size());
        QVERIFY2(starts.size() >= 3, qPrintable(QString("%1 chunks").arg(starts.size())));

        const QString why = QStringLiteral("Writing the file failed: %1\nSave Failed.")
                                .arg(QString::fromLocal8Bit(std::strerror(EFBIG)));
        for (std::size_t n = 0; n < starts.size(); ++n) {
            const std::size_t end = n + 1 < starts.size() ? starts[n + 1] : total;
            for (const std::size_t limit : {starts[n], (starts[n] + end) / 2, end - 1}) {
                const QString where =
                    QString("chunk %1 of %2, limit %3: ").arg(n + 1).arg(starts.size()).arg(limit);
                WriteBytes(path, oldImage);
                const ChildSave result = SaveInChild(false, [&] {
                    std::signal(SIGXFSZ, SIG_DFL);
                    struct rlimit small {};
                    getrlimit(RLIMIT_FSIZE, &small);
                    small.rlim_cur = rlim_t(limit);
                    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                        return CSaveReport::Failed("no size limit could be set", {});
                    return CDataFile(path).Write(store, trailer);
                });
                QVERIFY2(result.exited, qPrintable(where + "the save ended the program"));
                QVERIFY2(result.exitCode == 1 && result.text == why,
                         qPrintable(where + QString::number(result.exitCode) + " " + result.text));
                QVERIFY2(ReadBytes(path) == oldImage, qPrintable(where + "the old file changed"));
                QCOMPARE(FilesIn(folder), QStringList{"data.dat"});
            }
        }
    }

    // A disk that fills up: the save tells the system's reason, and the old file and
    // nothing else stays on it.
    void fullDiskFailsTheSaveAndSaysWhy() {
        QVERIFY(QDir(dir_.path()).mkpath("small"));
        const QString folder = Path("small");
        const QString path = folder + "/data.dat";
        const CGroupStore store = BigStore("n", 3000);
        const ChildSave result = SaveInChild(false, [&] {
            if (const QString missing = MountSmallDisk(folder); !missing.isEmpty())
                return CSaveReport::Failed(missing, kSkipped);
            WriteBytes(path, datafile::StarterFile());
            CSaveReport report = CDataFile(path).Write(store, Trailer(store));
            if (ReadBytes(path) != datafile::StarterFile())
                report.text += " (the old file changed)";
            if (FilesIn(folder) != QStringList{"data.dat"})
                report.text += " (left: " + FilesIn(folder).join(' ') + ")";
            return report;
        });
        if (result.exitCode == 3)
            QSKIP(qPrintable("no small disk can be had here: " + result.text));
        QVERIFY(result.exited);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.text, QStringLiteral("Writing the file failed: %1\nSave Failed.")
                                  .arg(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    }

    // A file the loader cannot read to its end is kept, byte for byte, before the
    // first save replaces it, and the user hears of it once, when it is loaded.
    void damagedFileKeepsItsOriginal_data() {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<int>("keptBefore"); // kept copies of an earlier damage
        const CGroupStore big = BigStore("d", 3000);
        const std::string whole = Image(big, Trailer(big, "pw"));
        std::string stray = whole;
        stray[stray.size() / 2] = '\x1a';
        QTest::newRow("stray end-of-data byte") << QByteArray::fromStdString(stray) << 0;
        QTest::newRow("bytes after the trailer")
            << QByteArray::fromStdString(whole + "\x0eextra\x07more") << 0;
        QTest::newRow("cut inside a record")
            << QByteArray::fromStdString(whole.substr(0, whole.size() / 3)) << 0;
        QRandomGenerator random(7);
        QByteArray noise(64 * 1024, '\0');
        for (char& byte : noise)
            byte = char(random.bounded(256));
        QTest::newRow("random bytes") << noise << 0;
        QTest::newRow("earlier copies kept") << QByteArray::fromStdString(stray) << 2;
    }
    void damagedFileKeepsItsOriginal() {
        QFETCH(QByteArray, original);
        QFETCH(int, keptBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.dat");
        WriteBytes(path, original.toStdString());
        QStringList kept{"data.dat.damaged"};
        for (int n = 2; n <= keptBefore + 1; ++n)
            kept << QString("data.dat.damaged-%1").arg(n);
        for (int n = 0; n < keptBefore; ++n)
            WriteBytes(dir.filePath(kept[n]), "earlier " + std::to_string(n));

        CDataFile file(path);
        datafile::CFileTrailer trailer;
        CGroupStore store;
        const CLoadReport warning = LoadAsAtStart(file, trailer, store);
        QCOMPARE(warning.outcome, CLoadReport::Outcome::Warning);
        QCOMPARE(warning.icon, platform::Icon::Warning);
        QCOMPARE(warning.caption, QStringLiteral("Orvanta"));
        QCOMPARE(warning.text,
                 QStringLiteral("The data file %1 is damaged: not all of it could be read.\n"
                                "What could be read is shown. Before the book is saved, the "
                                "original file is kept as %2.")
                     .arg(path, dir.filePath(kept.last())));

        const std::string saved = Image(store, trailer);
        VERIFY_SAVED(file.Write(store, trailer));
        COMPARE_BYTES(ReadBytes(path), saved);
        COMPARE_BYTES(ReadBytes(dir.filePath(kept.last())), original.toStdString());
        for (int n = 0; n < keptBefore; ++n)
            COMPARE_BYTES(ReadBytes(dir.filePath(kept[n])), "earlier " + std::to_string(n));

        // The book now on disk is whole: saving it again keeps nothing more.
        store.Group(1).RemoveAll();
        VERIFY_SAVED(file.Write(store, trailer));
        QCOMPARE(FilesIn(dir.path()), QStringList{"data.dat"} + kept);
        // Loaded again, it is whole: nothing more to tell.
        VERIFY_LOADED(LoadAsAtStart(file, trailer, store));
    }

    // Files the program writes, and files cut where the writer may stop, are never
    // taken for damaged ones.
    void wholeFileIsNeverKept_data() {
        QTest::addColumn<QByteArray>("bytes");
        const CGroupStore big = BigStore("c", 500);
        std::string groupsOnly;
        datafile::SaveDataFile(big, groupsOnly);
        QTest::newRow("starter file") << QByteArray::fromStdString(datafile::StarterFile());
        QTest::newRow("full save") << QByteArray::fromStdString(Image(big, Trailer(big, "pw")));
        QTest::newRow("groups without trailer") << QByteArray::fromStdString(groupsOnly);
        QTest::newRow("end-of-file padding")
            << QByteArray::fromStdString(Image(big, Trailer(big)) + "\x1a\x1a");
        QTest::newRow("empty file") << QByteArray();
    }
    void wholeFileIsNeverKept() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.dat");
        WriteBytes(path, bytes.toStdString());
        CDataFile file(path);
        datafile::CFileTrailer trailer;
        CGroupStore store;
        VERIFY_LOADED(LoadAsAtStart(file, trailer, store));
        VERIFY_SAVED(file.Write(store, trailer));
        QCOMPARE(FilesIn(dir.path()), QStringList{"data.dat"});
    }

    // Where a damaged original cannot be kept, the save does not replace it.
    void damagedFileInLockedFolderIsNotReplaced() {
        const QString folder = Path("locked-damaged");
        QVERIFY(QDir(dir_.path()).mkpath("locked-damaged"));
        const QString path = folder + "/data.dat";
        const std::string damaged = datafile::StarterFile() + "\x1a" + "rest of the book";
        WriteBytes(path, damaged);
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);

        const ChildSave result = SaveInChild(true, [&] {
            CDataFile file(path);
            CGroupStore store;
            if (file.LoadGroups(store).outcome != CLoadReport::Outcome::Warning)
                return CSaveReport::Failed("no warning at load", {});
            return file.Write(store, Trailer(store));
        });
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.text,
                 QStringLiteral("Keeping the damaged original as %1 failed: %2\nSave Failed.")
                     .arg(path + ".damaged", QString::fromLocal8Bit(std::strerror(EACCES))));
        COMPARE_BYTES(ReadBytes(path), damaged);
    }

    // What is not a regular file is refused at once: a FIFO would block the start for
    // ever, a device fill memory until the program dies.
    void notRegularFileIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text"); // %1 the path
        const QString notRegular = "The data file %1 is not a regular file and cannot be read.";
        QTest::newRow("FIFO") << "fifo" << notRegular;
        QTest::newRow("link to /dev/zero") << "zero" << notRegular;
        QTest::newRow("folder") << "folder"
                                << "Fatal error executing the program : can't open file";
    }
    void notRegularFileIsRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.dat");
        const QByteArray name = QFile::encodeName(path);
        if (kind == "fifo")
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == "zero")
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        else
            QVERIFY(QDir(dir.path()).mkdir("data.dat"));

        ::alarm(15); // a hang ends the test instead of stalling it
        CDataFile file(path);
        datafile::CFileTrailer trailer;
        bool required = false;
        QVERIFY(!file.LoadFileTrailer(trailer, required));
        CGroupStore store;
        const CLoadReport report = file.LoadGroups(store);
        ::alarm(0);
        QVERIFY(report.IsFatal());
        QCOMPARE(report.text, text.contains("%1") ? text.arg(path) : text);
        QCOMPARE(report.caption, QStringLiteral("Fatal Error"));
        QCOMPARE(report.icon, platform::Icon::Stop);
    }

    // A link to a regular file is read as that file.
    void linkToRegularFileIsRead() {
        QVERIFY(QFile::link(DataPath("usergroups.dat"), Path("usergroups-link.dat")));
        CGroupStore store;
        VERIFY_LOADED(CDataFile(Path("usergroups-link.dat")).LoadGroups(store));
        QVERIFY(store.GetGroupCount() > 2);
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
