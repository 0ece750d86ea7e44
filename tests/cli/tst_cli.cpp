/*
 * Drives the command-line front end in process through cli::Run, checking exit statuses and the
 * exact text on standard output and standard error. initTestCase writes one shared book with
 * WriteBook, and the read-only tests point at it with --book. Tests that change a book work on a
 * new book or a copy of the shared one in their own temporary folder, so the shared book stays as
 * written. RunCli gives each run fresh buffers, a prompt that returns a fixed password and counts
 * its calls, and an environment that is empty unless one is passed. realProgram alone starts the
 * built executable as a separate process.
 */
#include "StoreBuilders.h"
#include "TestFiles.h"
#include "cli/AddressQuery.h"
#include "cli/BookLocation.h"
#include "cli/CliRun.h"
#include "store/BookLock.h"
#include "store/ContactBook.h"
#include "vcard/ShowablePhoto.h"
#include "vcard/VCardReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using F = CEntry::Field;

// Builds a person through orvtest::Person and then sets the mailbox field. An empty email gives an
// entry without a mailbox, which the query test shows is left out of query answers even when its
// company matches.
CEntry Contact(const std::string& first, const std::string& last, const std::string& company,
               const std::string& email) {
    CEntry entry = orvtest::Person(first, last, company);
    entry.Set(F::EmailAddress, email);
    return entry;
}

// A book on disk: Personal and Business, and a user group "Club".
QString WriteBook(const QString& folder, const std::string& password = {}) {
    const QString path = folder + QStringLiteral("/data.dat");
    CContactBook book;
    // Any failure yields an empty path, which initTestCase and the other callers test with
    // isEmpty.
    if (!book.UseFile(path).ok)
        return {};
    book.LoadFileTrailer();
    book.LoadGroups();
    CGroupStore& store = book.Store();
    // Three groups. Only index 2 is named here; the groups listing shows the other two as Personal
    // and Business.
    store.Reset(3);
    store.SetGroupName(2, "Club");
    orvtest::Append(store.Group(0), Contact("Zoë", "Adams", "", "zoe@example.org"));
    orvtest::Append(store.Group(0), Contact("John", "Smith", "Acme", "john.smith@acme.test"));
    orvtest::Append(store.Group(0), Contact("Nobody", "Mailless", "Acme", ""));
    orvtest::Append(store.Group(1), Contact("", "", "Smithy Works", "office@smithy.test"));
    // The tab and the CR LF inside the names check that output stays one line per entry; the query
    // answer shows them as single spaces, "Odd Name Line Break".
    orvtest::Append(store.Group(1), Contact("Odd\tName", "Line\r\nBreak", "", "odd@example.org"));
    // The same mailbox kept in two groups.
    orvtest::Append(store.Group(2), Contact("John", "Smith", "Acme", "john.smith@acme.test"));
    // With the duplicate John Smith above, Club holds two entries. The query test expects that
    // mailbox once, under Personal, the first group holding it.
    orvtest::Append(store.Group(2), Contact("Joan", "Smith", "", "joan@club.test"));
    // The password is set before Save, so the saved file is protected whenever one is passed, as
    // protectedBook does.
    book.password = password;
    if (!book.Save().ok)
        return {};
    // The path is returned only once Save has succeeded.
    return path;
}

// The result of one run: status stays -1 until cli::Run returns, and asked counts the password
// prompt's calls.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
    int asked = 0;
};

// password is what the prompt returns on every call; nullopt plays a run with no terminal to ask.
// An empty environment gives DefaultBookPath nothing to go by, so callers pass --book.
Outcome RunCli(const QStringList& arguments, std::optional<QString> password = std::nullopt,
               QProcessEnvironment environment = {}) {
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    Outcome outcome;
    // The prompt lambda captures outcome and password by reference, which holds because cli::Run
    // returns before RunCli does.
    cli::Context context{environment,
                         &out,
                         &err,
                         [&](const QString&) {
                             ++outcome.asked;
                             return password;
                         },
                         false,
                         vcard::MakeShowable,
                         {}};
    outcome.status = cli::Run(arguments, context);
    // The buffers are decoded as UTF-8 so that names such as "Zoë" compare equal to the expected
    // QStrings.
    outcome.out = QString::fromUtf8(out.data());
    outcome.err = QString::fromUtf8(err.data());
    return outcome;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The lock against a running Orvanta lives in the runtime folder: one of the test's own.
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        // Written once for every test that only reads it.
        book_ = WriteBook(dir_.path());
        QVERIFY(!book_.isEmpty());
    }

    // The rows set the order in which the book path is found. A named data folder wins. Otherwise
    // XDG_DATA_HOME is used, but only if it is absolute. Otherwise HOME/.local/share is used. Each
    // of the last two gets the program's folder and data.dat appended.
    void bookLocation_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("expected");
        QTest::newRow("data folder named")
            << QStringList{"ORVANTA_DATA=/srv/book", "XDG_DATA_HOME=/x", "HOME=/h"}
            << "/srv/book/data.dat";
        QTest::newRow("XDG data home")
            << QStringList{"XDG_DATA_HOME=/x", "HOME=/h"} << "/x/Orvanta/data.dat";
        QTest::newRow("relative XDG ignored")
            << QStringList{"XDG_DATA_HOME=rel", "HOME=/h"} << "/h/.local/share/Orvanta/data.dat";
        QTest::newRow("home only") << QStringList{"HOME=/h"} << "/h/.local/share/Orvanta/data.dat";
    }
    void bookLocation() {
        QFETCH(QStringList, variables);
        QFETCH(QString, expected);
        QProcessEnvironment environment;
        // Each "NAME=value" splits at its first '='. section(u'=', 1) keeps the rest whole, so a
        // value may itself contain '='.
        for (const QString& variable : variables)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        // The environment is passed in explicitly, so the test's own process variables play no
        // part.
        QCOMPARE(cli::DefaultBookPath(environment), expected);
    }

    // Each answer line is mailbox, name and group, separated by tabs. Matching ignores case and
    // accents and looks at names, company and mailbox. For "SMITH", John Smith is matched by last
    // name, Smithy Works by company and Joan Smith by last name. John's two copies give one line,
    // under Personal.
    void query_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("last name, any case, mailbox once")
            << "SMITH"
            << QStringList{"john.smith@acme.test\tJohn Smith\tPersonal",
                           "office@smithy.test\tSmithy Works\tBusiness",
                           "joan@club.test\tJoan Smith\tClub"};
        QTest::newRow("company") << "acme"
                                 << QStringList{"john.smith@acme.test\tJohn Smith\tPersonal"};
        QTest::newRow("address part")
            << "example.org"
            << QStringList{"zoe@example.org\tZoë Adams\tPersonal",
                           "odd@example.org\tOdd Name Line Break\tBusiness"};
        QTest::newRow("beyond ASCII")
            << "ZOË" << QStringList{"zoe@example.org\tZoë Adams\tPersonal"};
        QTest::newRow("accents and case ignored")
            << "ZOE ADAMS" << QStringList{"zoe@example.org\tZoë Adams\tPersonal"};
        QTest::newRow("nothing") << "qzxv" << QStringList{};
    }
    void query() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        const Outcome outcome = RunCli({"--book", book_, "query", text});
        // An empty answer must end with kNothingFound rather than kOk, so a caller can tell from
        // the status alone.
        QCOMPARE(outcome.status, lines.isEmpty() ? int(cli::kNothingFound) : int(cli::kOk));
        QStringList got = outcome.out.split(u'\n');
        // Output ending in '\n' splits into a last empty element; removing it proves the final
        // line end.
        QCOMPARE(got.takeLast(), QString()); // ends with a line end
        // The first line is a free-text header that starts with the program name and a colon. It
        // is present even when nothing matched, and it is dropped before the answer lines are
        // compared.
        QVERIFY2(!got.isEmpty() && got.takeFirst().startsWith(QStringLiteral("Orvanta: ")),
                 qPrintable(outcome.out));
        QCOMPARE(got, lines);
        QCOMPARE(outcome.err, QString());
    }

    void listAndGroups() {
        const Outcome groups = RunCli({"groups", "--book", book_});
        QCOMPARE(groups.status, int(cli::kOk));
        // Counts are entries, not mailboxes: Personal has 3 because Nobody Mailless counts too.
        QCOMPARE(groups.out, QStringLiteral("Personal\t3\nBusiness\t2\nClub\t2\n"));

        // The "--book=path" form is accepted, and so is a global option placed before the command.
        const Outcome club = RunCli({"--book=" + book_, "list", "--group", "Club"});
        QCOMPARE(club.status, int(cli::kOk));
        // Seven tab-separated columns: name, company, mailbox, three empty ones, then group. Lines
        // sort by the shown name, so Joan comes before John.
        QCOMPARE(club.out, QStringLiteral("Joan Smith\t\tjoan@club.test\t\t\t\tClub\n"
                                          "John Smith\tAcme\tjohn.smith@acme.test\t\t\t\tClub\n"));
        const Outcome personal = RunCli({"--book", book_, "list", "-g", "Personal"});
        QStringList names;
        for (const QString& line : personal.out.split(u'\n', Qt::SkipEmptyParts))
            names << line.section(u'\t', 0, 0);
        QCOMPARE(names, (QStringList{"John Smith", "Nobody Mailless", "Zoë Adams"}));
        // Without a group, every entry of every group is listed: seven, counting John Smith once
        // in Personal and once in Club.
        QCOMPARE(RunCli({"--book", book_, "list"}).out.count(u'\n'), 7);
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Every row fails before any output; the message is checked as a substring of standard
        // error.
        QTest::newRow("no command") << QStringList{} << int(cli::kUsage) << "no command";
        QTest::newRow("unknown command")
            << QStringList{"frobnicate"} << int(cli::kUsage) << "unknown command frobnicate";
        QTest::newRow("unknown option")
            << QStringList{"query", "--fast", "x"} << int(cli::kUsage) << "unknown option --fast";
        QTest::newRow("option without value")
            << QStringList{"list", "--group"} << int(cli::kUsage) << "--group needs a value";
        QTest::newRow("query without text")
            << QStringList{"query"} << int(cli::kUsage) << "query takes one text";
        QTest::newRow("no such group")
            << QStringList{"list", "--group", "Nope"} << int(cli::kUsage) << "no group \"Nope\"";
        QTest::newRow("no book") << QStringList{"--book", "/nonexistent/data.dat", "query", "x"}
                                 << int(cli::kCannotRead)
                                 << "no address book at /nonexistent/data.dat";
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        // --book is prepended only when the row names no book of its own. Prepending the path
        // first and then the option leaves "--book path" in order at the front.
        if (!arguments.contains(QStringLiteral("--book")))
            arguments.prepend(book_), arguments.prepend(QStringLiteral("--book"));
        const Outcome outcome = RunCli(arguments);
        QCOMPARE(outcome.status, status);
        // Errors carry the "orvanta-cli: " prefix, and nothing at all goes to standard output.
        QVERIFY2(outcome.err.startsWith(QStringLiteral("orvanta-cli: ")) &&
                     outcome.err.contains(message),
                 qPrintable(outcome.err));
        QCOMPARE(outcome.out, QString());
    }

    void protectedBook_data() {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("right") << std::optional<QString>(QStringLiteral("sésame")) << int(cli::kOk)
                               << "";
        QTest::newRow("wrong") << std::optional<QString>(QStringLiteral("sesame"))
                               << int(cli::kCannotRead) << "Wrong password. Access denied.";
        // A missing answer is refused with its own message rather than being tried as a password.
        QTest::newRow("no terminal")
            << std::optional<QString>() << int(cli::kCannotRead) << "protected by a password";
    }
    void protectedBook() {
        QFETCH(std::optional<QString>, given);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString path = WriteBook(folder.path(), "sésame");
        QVERIFY(!path.isEmpty());
        const Outcome outcome = RunCli({"--book", path, "query", "joan"}, given);
        // The prompt is asked exactly once, even after a wrong password.
        QCOMPARE(outcome.asked, 1);
        QCOMPARE(outcome.status, status);
        // The matching mailbox shows up only when the book was opened.
        QCOMPARE(outcome.out.contains(QStringLiteral("joan@club.test")), status == cli::kOk);
        QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    }

    void exportFormats() {
        const Outcome csv =
            RunCli({"--book", book_, "export", "--format", "csv", "--group", "Club"});
        QCOMPARE(csv.status, int(cli::kOk));
        // Sixteen quoted fields per row, each row ending in CR LF. Company is first, then first
        // and last name, and the mailbox is the 13th field. Rows keep the list order, Joan then
        // John.
        QCOMPARE(csv.out,
                 QStringLiteral("\"\",\"Joan\",\"Smith\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                                "\"\",\"joan@club.test\",\"\",\"\",\"\"\r\n"
                                "\"Acme\",\"John\",\"Smith\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                                "\"\",\"\",\"john.smith@acme.test\",\"\",\"\",\"\"\r\n"));

        // The whole book as vCard by default, each card with its group.
        const Outcome cards = RunCli({"--book", book_, "export"});
        QCOMPARE(cards.status, int(cli::kOk));
        // The vCard output is read back with the library's own reader. Seven cards with no
        // reported problems show that every entry, duplicate included, was written as a valid
        // card.
        const vcard::CReadResult read = vcard::ReadCards(cards.out.toStdString());
        QCOMPARE(int(read.cards.size()), 7);
        QVERIFY(read.report.problems.isEmpty());
        QStringList seen;
        for (const vcard::CCard& card : read.cards)
            seen << card.firstName + u'/' + card.categories.join(u',');
        QVERIFY2(seen.contains(QStringLiteral("Joan/Club")) &&
                     seen.contains(QStringLiteral("Zoë/Personal")),
                 qPrintable(seen.join(u' ')));

        QTemporaryDir folder;
        const QString missing = folder.filePath(QStringLiteral("no/such/folder/out.vcf"));
        // The target folder does not exist, so writing fails with kCannotWrite. Export does not
        // create the folder, and no file is left behind.
        const Outcome failed = RunCli({"--book", book_, "export", "-o", missing});
        QCOMPARE(failed.status, int(cli::kCannotWrite));
        QVERIFY2(failed.err.contains(QStringLiteral("could not be written")),
                 qPrintable(failed.err));
        QVERIFY(!QFileInfo::exists(missing));
        // An unknown --format is a usage error, not a write failure.
        QCOMPARE(RunCli({"--book", book_, "export", "--format", "xml"}).status, int(cli::kUsage));
    }

    // What goes out comes back: into a new book as vCard, into a new group as CSV.
    void importRoundTrips() {
        QTemporaryDir folder;
        const QString cards = folder.filePath(QStringLiteral("all.vcf"));
        QCOMPARE(RunCli({"--book", book_, "export", "--output", cards}).status, int(cli::kOk));
        // The fresh folder exists but holds no book; the import creates the book in it.
        const QString fresh = folder.filePath(QStringLiteral("fresh/data.dat"));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("fresh"))));
        const Outcome imported = RunCli({"--book", fresh, "import", cards});
        QCOMPARE(imported.status, int(cli::kOk));
        // With no --group, the new group takes its name from the imported file's base name:
        // all.vcf becomes "all".
        QCOMPARE(imported.out, QStringLiteral("Imported 7 entries into the group \"all\".\n"));
        const Outcome listed = RunCli({"--book", fresh, "list", "--group", "all"});
        QVERIFY2(listed.out.contains(QStringLiteral("John Smith\tAcme\tjohn.smith@acme.test\t")),
                 qPrintable(listed.out));
        // The same cards again are no second entries, and make no group.
        const Outcome twice = RunCli({"--book", fresh, "import", cards});
        QCOMPARE(twice.status, int(cli::kOk));
        QVERIFY2(twice.out.contains(QStringLiteral("7 entries the book already held as they are")),
                 qPrintable(twice.out));
        QCOMPARE(RunCli({"--book", fresh, "list", "--group", "all"}).out, listed.out);
        // The second import added neither entries nor a group, leaving three groups.
        QCOMPARE(RunCli({"--book", fresh, "groups"}).out.count(u'\n'), 3);

        const QString club = folder.filePath(QStringLiteral("club.csv"));
        QCOMPARE(RunCli({"--book", book_, "export", "-f", "csv", "-g", "Club", "-o", club}).status,
                 int(cli::kOk));
        const QString copy = folder.filePath(QStringLiteral("copy/data.dat"));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("copy"))));
        // The shared book is copied so that this import leaves it untouched.
        QVERIFY(QFile::copy(book_, copy));
        const Outcome csv = RunCli({"--book", copy, "import", club, "--group", "Club copy"});
        QCOMPARE(csv.status, int(cli::kOk));
        // Listing the imported group matches the Club listing once the group column is renamed,
        // which shows that CSV carries every listed field.
        QCOMPARE(RunCli({"--book", copy, "list", "-g", "Club copy"}).out,
                 RunCli({"--book", copy, "list", "-g", "Club"})
                     .out.replace(QStringLiteral("\tClub\n"), QStringLiteral("\tClub copy\n")));
        // Four groups: the three copied with the book plus "Club copy".
        QCOMPARE(RunCli({"--book", copy, "groups"}).out.count(u'\n'), 4);
    }

    // Every delimited layout brings a group back whole, tabs and line breaks in its
    // values included; --format decides how a file is read, whatever its name says.
    void delimitedRoundTrips_data() {
        // An empty readAs lets the file name choose the layout, and an upper-case ".CSV" still
        // counts. A tab-separated file named ".csv" must be read with "-f tab".
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("readAs");
        QTest::newRow("csv, upper-case name") << "csv"
                                              << "BUSINESS.CSV" << QStringList{};
        QTest::newRow("tab named as csv") << "tab"
                                          << "business.csv" << QStringList{"-f", "tab"};
        QTest::newRow("csv with header") << "csv-header"
                                         << "business.csv" << QStringList{};
    }
    void delimitedRoundTrips() {
        QFETCH(QString, format);
        QFETCH(QString, fileName);
        QFETCH(QStringList, readAs);
        QTemporaryDir folder;
        const QString file = folder.filePath(fileName);
        QCOMPARE(
            RunCli({"--book", book_, "export", "-f", format, "-g", "Business", "-o", file}).status,
            int(cli::kOk));
        const QString copy = folder.filePath(QStringLiteral("data.dat"));
        QVERIFY(QFile::copy(book_, copy));
        const Outcome imported =
            RunCli(QStringList{"--book", copy, "import", file, "--group", "Again"} + readAs);
        QCOMPARE(imported.status, int(cli::kOk));
        // An empty standard error means the import raised no warnings about the data.
        QVERIFY2(imported.err.isEmpty(), qPrintable(imported.err));
        // Business holds the entry whose names contain a tab and a CR LF, so equal listings show
        // these survive each layout.
        QCOMPARE(RunCli({"--book", copy, "list", "-g", "Again"}).out,
                 RunCli({"--book", copy, "list", "-g", "Business"})
                     .out.replace(QStringLiteral("\tBusiness\n"), QStringLiteral("\tAgain\n")));
    }

    // A file without a single contact is refused, and no empty group is left behind.
    void emptyFileLeavesNoGroup() {
        QTemporaryDir folder;
        const QString path = WriteBook(folder.path());
        const std::string before = orvtest::ReadBytes(path);
        const QString empty = folder.filePath(QStringLiteral("empty.csv"));
        // A file of nothing but line ends: readable text with no rows.
        orvtest::WriteBytes(empty, "\r\n\r\n");
        const Outcome outcome = RunCli({"--book", path, "import", empty});
        QCOMPARE(outcome.status, int(cli::kBadInput));
        QVERIFY2(outcome.err.contains(QStringLiteral("holds no contacts")),
                 qPrintable(outcome.err));
        // The book file must match byte for byte what it was before, so nothing was written, not
        // even an empty group.
        COMPARE_BYTES(orvtest::ReadBytes(path), before);
    }

    // A card's PNG picture is saved as the JPEG the card shows, as the window saves
    // it; bytes that are no picture, whatever the card calls them, are left out and
    // told; a link in the picture's place is never written through.
    void photosComeInAsTheWindowShowsThem() {
        QTemporaryDir folder;
        const QString path = WriteBook(folder.path());
        const QString outside = folder.filePath(QStringLiteral("outside.jpg"));
        // "Ann Lee.jpg" is a symbolic link to outside.jpg, which does not exist. Writing the
        // picture through the link would create that file.
        QVERIFY(QFile::link(outside, folder.filePath(QStringLiteral("Ann Lee.jpg"))));
        const QByteArray png = QByteArray::fromStdString(
            orvtest::ReadBytes(orvtest::DataPath("pictures/wide_640x480.png")));
        const QString cards = folder.filePath(QStringLiteral("photos.vcf"));
        // Two cards. Ann Lee has a real PNG. Bo Ray has a shell script labelled as JPEG.
        orvtest::WriteBytes(cards, ("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nFN:Ann Lee\r\n"
                                    "PHOTO;ENCODING=b;TYPE=PNG:" +
                                    png.toBase64() +
                                    "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:Ray;Bo\r\n"
                                    "PHOTO;ENCODING=b;TYPE=JPEG:" +
                                    QByteArray("#!/bin/sh\necho not a picture\n").toBase64() +
                                    "\r\nEND:VCARD\r\n")
                                       .toStdString());
        const Outcome outcome = RunCli({"--book", path, "import", cards});
        QCOMPARE(outcome.status, int(cli::kOk));
        // A picture that cannot be read is reported on standard error, yet the run still ends with
        // kOk.
        QVERIFY2(outcome.err.contains(QStringLiteral("The picture of Bo Ray is no picture")),
                 qPrintable(outcome.err));
        QVERIFY(!QFileInfo::exists(outside));
        const std::string saved =
            orvtest::ReadBytes(folder.filePath(QStringLiteral("Ann Lee (2).jpg")));
        // The saved bytes begin with the JPEG start-of-image marker, so the PNG was converted and
        // not copied.
        QVERIFY(saved.starts_with("\xFF\xD8\xFF"));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("Bo Ray.jpg"))));
    }

    // Nothing of the book changes when the import is refused.
    void importRefusals() {
        QTemporaryDir folder;
        const QString path = WriteBook(folder.path());
        const std::string before = orvtest::ReadBytes(path);
        const QString junk = folder.filePath(QStringLiteral("junk.csv"));
        // The explicit length of 10 keeps the embedded zero bytes, which a plain C string would
        // cut off.
        orvtest::WriteBytes(junk,
                            std::string("\0\x01\x02binary\0", 10) + orvtest::RandomBytes(300, 7));
        const QString cards = folder.filePath(QStringLiteral("cards.vcf"));
        orvtest::WriteBytes(
            cards, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nFN:Ann Lee\r\nEND:VCARD\r\n");

        const Outcome notText = RunCli({"--book", path, "import", junk});
        QCOMPARE(notText.status, int(cli::kBadInput));
        QVERIFY(!notText.err.isEmpty());

        // cards.dat does not exist. The unknown extension is refused as a usage error pointing to
        // --format, before the file is read.
        const Outcome unknown =
            RunCli({"--book", path, "import", folder.filePath(QStringLiteral("cards.dat"))});
        QCOMPARE(unknown.status, int(cli::kUsage));
        QVERIFY2(unknown.err.contains(QStringLiteral("--format")), qPrintable(unknown.err));

        {
            // A running Orvanta holds the book.
            const CBookLock held = CBookLock::Take(path);
            QCOMPARE(held.GetState(), CBookLock::State::Taken);
            const Outcome locked = RunCli({"--book", path, "import", cards});
            QCOMPARE(locked.status, int(cli::kCannotWrite));
            QVERIFY2(locked.err.contains(QStringLiteral("Orvanta has the address book")),
                     qPrintable(locked.err));
        }
        // None of the three refusals wrote to the book.
        COMPARE_BYTES(orvtest::ReadBytes(path), before);

        const Outcome taken = RunCli({"--book", path, "import", cards});
        QCOMPARE(taken.status, int(cli::kOk));
        // One entry is reported in the singular.
        QCOMPARE(taken.out, QStringLiteral("Imported 1 entry into the group \"cards\".\n"));
    }

    // As a mail client runs it: the book found through the environment, the answer on
    // standard output, the exit status telling whether anything was found.
    void realProgram() {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The data-folder variable points at the shared book's folder, so the program finds
        // data.dat with no --book.
        environment.insert(QStringLiteral("ORVANTA_DATA"), dir_.path());
        program.setProcessEnvironment(environment);
        // ORV_CLI_PATH comes from the build, as the path of the built executable.
        program.start(QStringLiteral(ORV_CLI_PATH),
                      {QStringLiteral("query"), QStringLiteral("joan")});
        // The wait is capped at 60000 ms.
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), int(cli::kOk));
        // Only the tail is checked, since the header line comes first.
        QVERIFY(program.readAllStandardOutput().endsWith("\njoan@club.test\tJoan Smith\tClub\n"));

        program.start(QStringLiteral(ORV_CLI_PATH), {QStringLiteral("--help")});
        QVERIFY(program.waitForFinished(60000));
        // --help counts as success, with status 0, and prints usage on standard output.
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardOutput().startsWith("Usage: orvanta-cli"));
    }

private:
    // The folder for the test's runtime directory, where locks are kept.
    QTemporaryDir runtime_;
    QTemporaryDir dir_;
    // Path of the shared book; empty if WriteBook failed.
    QString book_;
};

// No GUI application object is created; the command-line code runs without one.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
