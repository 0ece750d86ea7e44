#include "ForkedChild.h"
#include "ScriptedServer.h"
#include "TestFiles.h"
#include "mail/Base64.h"
#include "mail/SendJob.h"
#include "mail/SendProgress.h"

#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What the sending process may map beyond what it has mapped already.
constexpr std::uint64_t kHeadroom = std::uint64_t(256) << 20;
// Random bytes at each end of the otherwise empty (sparse) file, so that the text at
// both ends of the data shows whether it came from the right place.
constexpr std::size_t kMarked = 57 * 72;
constexpr std::size_t kKept = 64 * 1024;
constexpr std::string_view kMessageEnd = "\r\n--#BOUNDARY#--\r\n.\r\n";

// Counts instead of recording: a list of every report would grow with the file.
class CountingProgress final : public CSendProgress {
public:
    void SetStatus(const std::string&) override { ++statuses; }
    void SetPosition(int percent) override { last = percent; }
    bool KeepGoing() const override { return true; }

    std::size_t statuses = 0;
    int last = -1;
};

// The address space this process has mapped, as the kernel counts it for the limit.
std::uint64_t AddressSpaceInUse() {
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * std::uint64_t(::sysconf(_SC_PAGESIZE));
}

// How the child ends; anything else is a crash.
enum ChildEnd { Sent = 0, NoLimit, LimitTooHigh, NotSent, SomethingTold, ProgressUnfinished };

const char* Describe(int code) {
    switch (code) {
    case Sent:
        return "sent";
    case NoLimit:
        return "the memory limit could not be set";
    case LimitTooHigh:
        return "the limit left room for the whole file";
    case NotSent:
        return "the job reported failure";
    case SomethingTold:
        return "the job had something to tell the user";
    case ProgressUnfinished:
        return "the bar did not reach 100";
    default:
        return "the child crashed";
    }
}

} // namespace

class TestBigAttachment : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer cannot run under an address-space limit");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        QSKIP("AddressSanitizer cannot run under an address-space limit");
#endif
#endif
    }

    // A file bigger than all the memory the sending process may still have goes
    // out whole: read and encoded as it is sent, never held. The sending runs in a
    // child under the limit; the server here counts the data and keeps only its
    // ends, which must be the file's text at the right place and length.
    void attachmentBiggerThanMemoryIsSent() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("huge.bin"));
        // Not a multiple of 3 or of a line, so the text ends in padding mid-line.
        const std::uint64_t size = AddressSpaceInUse() + kHeadroom + (std::uint64_t(64) << 20) + 1;
        qInfo("a file of %llu MB", static_cast<unsigned long long>(size >> 20));
        const std::string head = orvtest::RandomBytes(kMarked, 1);
        const std::string tail = orvtest::RandomBytes(kMarked, 2);
        {
            const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            const bool written =
                ::ftruncate(fd, off_t(size)) == 0 &&
                ::pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size()) &&
                ::pwrite(fd, tail.data(), tail.size(), off_t(size - tail.size())) ==
                    ssize_t(tail.size());
            ::close(fd);
            QVERIFY(written);
        }

        ScriptedServer server;
        server.GreetUpToData(1)
            .SkimData(kKept)
            .Say("250 queued\r\n")
            .ReadLine()
            .Say("221 bye\r\n")
            .ReadToClose()
            .Start();
        CSendRequest request;
        request.server = "127.0.0.1";
        request.port = server.Port();
        request.from = "Me <me@example.org>";
        request.to = "ann@example.org";
        request.subject = "Huge";
        request.body = "See the file.";
        request.attachments = {path};

        const int end = ExitCodeInChild([&request, size] {
            const std::uint64_t limit = AddressSpaceInUse() + kHeadroom;
            const rlimit cap{limit, limit};
            if (::setrlimit(RLIMIT_AS, &cap) != 0)
                return int(NoLimit);
            if (size <= limit)
                return int(LimitTooHigh);
            // The limit holds: the file could not even be held once, let alone with
            // its text.
            if (char* whole = new (std::nothrow) char[size]) {
                delete[] whole;
                return int(LimitTooHigh);
            }
            CountingProgress progress;
            bool told = false;
            const SendOutcome sent = RunSendJob(
                request, progress, [&told](const std::string&) { told = true; }, 0ms);
            if (sent != SendOutcome::Sent)
                return int(NotSent);
            if (told)
                return int(SomethingTold);
            return progress.last == 100 ? int(Sent) : int(ProgressUnfinished);
        });
        QVERIFY2(end == Sent, Describe(end));
        QVERIFY(server.ScriptCompleted());

        // The text begins right after the part header, with the file's first bytes...
        const std::string received = server.SkimmedHead();
        const std::string partStart = "filename=huge.bin\r\n\r\n";
        const std::size_t textStart = received.find(partStart);
        QVERIFY(textStart != std::string::npos);
        const std::size_t before = textStart + partStart.size();
        std::string firstLines;
        AppendBase64Lines(head, firstLines);
        QVERIFY(received.compare(before, firstLines.size(), firstLines) == 0);
        // ...ends with its last ones, from a line's start, then the message's end...
        const std::uint64_t lastLines = (size - tail.size() + 56) / 57 * 57;
        const std::string ending = EncodeBase64Lines(std::string_view(tail).substr(
                                       std::size_t(lastLines - (size - tail.size())))) +
                                   std::string(kMessageEnd);
        const std::string skimmedTail = server.SkimmedTail();
        QVERIFY(skimmedTail.ends_with(ending));
        // ...and is exactly as long as the file's size makes it.
        QCOMPARE(server.SkimmedLength(), before + EncodedBase64Size(size) + kMessageEnd.size());
    }
};

QTEST_GUILESS_MAIN(TestBigAttachment)
#include "tst_bigattachment.moc"
