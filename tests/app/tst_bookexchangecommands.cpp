#include "BookTestHelpers.h"
#include "StoreBuilders.h"
#include "TestFiles.h"
#include "app/BookCommands.h"
#include "store/TextCodec.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace orvtest;

using orvtest::Texts;

namespace {

// A book whose first group holds two entries, the second selected; a folder to
// export into.
struct Fixture {
    CContactBook book;
    CBookCommands commands{book};
    QTemporaryDir folder;

    Fixture() {
        Append(book.Store().Group(0), Person("Grace", "Hopper"));
        Append(book.Store().Group(0), Person("Ada", "Lovelace"));
        commands.SetSelected(2);
    }
    QString Path(const QString& name) const { return folder.filePath(name); }
    CCommandOutcome Export(const QString& chosen, int filter,
                           platform::Answer answer = platform::Answer::Yes) {
        const CCommandOutcome begun = commands.BeginExport(chosen, filter);
        return commands.Export(begun.messages.empty() ? platform::Answer::Yes : answer);
    }
};

} // namespace

class TestBookExchangeCommands : public QObject {
    Q_OBJECT

private slots:
    // The current group goes to the completed name, and the user hears it is done;
    // the book, its selection and its file are untouched.
    void exportWritesTheCurrentGroup() {
        Fixture f;
        const CCommandOutcome outcome = f.Export(f.Path("friends"), 1);
        QVERIFY(outcome.done);
        QVERIFY(!outcome.changed);
        QCOMPARE(outcome.refresh, unsigned(CCommandOutcome::None));
        QCOMPARE(outcome.select, CCommandOutcome::kKeepSelection);
        QCOMPARE(outcome.messages.size(), std::size_t(1));
        QCOMPARE(outcome.messages[0].text, QStringLiteral("Export Complete"));
        QCOMPARE(outcome.messages[0].caption, QStringLiteral("Export"));
        QCOMPARE(outcome.messages[0].icon, platform::Icon::Information);
        COMPARE_BYTES(ReadBytes(f.Path("friends.txt")), "\tGrace\tHopper" + std::string(13, '\t') +
                                                            "\r\n\tAda\tLovelace" +
                                                            std::string(13, '\t') + "\r\n");
        QCOMPARE(f.commands.Selected(), 2);
        QCOMPARE(f.book.Store().Group(0).GetCount(), 2);
        QVERIFY(!f.book.HasUnsavedChanges());
    }

    // A write that fails says why and is never "Export Complete".
    void failedExportIsNoSuccess() {
        Fixture f;
        const CCommandOutcome outcome = f.Export(f.Path("missing/friends.csv"), 0);
        QVERIFY(!outcome.done);
        QCOMPARE(outcome.messages.size(), std::size_t(1));
        QCOMPARE(outcome.messages[0].icon, platform::Icon::Stop);
        QVERIFY(outcome.messages[0].text.startsWith(
            "The export could not be written to\n" +
            QDir::toNativeSeparators(f.Path("missing/friends.csv")) + "\n\n"));
        QVERIFY(!Texts(outcome).contains("Export Complete"));
    }

    // The save dialog asked about the name as typed; a completed name that is a file
    // already is asked about here, and only Yes replaces it.
    void completedNameIsAskedAbout() {
        Fixture f;
        WriteBytes(f.Path("friends.csv"), "keep");
        const CCommandOutcome question = f.commands.BeginExport(f.Path("friends"), 0);
        QCOMPARE(question.messages.size(), std::size_t(1));
        QCOMPARE(question.messages[0].buttons, platform::Buttons::YesNo);
        QVERIFY(question.messages[0].text.contains("already exists"));
        const CCommandOutcome refused = f.commands.Export(platform::Answer::No);
        QVERIFY(!refused.done);
        QVERIFY(refused.messages.empty());
        QCOMPARE(ReadBytes(f.Path("friends.csv")), std::string("keep"));

        QVERIFY(f.Export(f.Path("friends"), 0, platform::Answer::Yes).done);
        QVERIFY(ReadBytes(f.Path("friends.csv")).starts_with("\"\",\"Grace\""));
        // A name as typed was asked about by the dialog: no second question.
        QVERIFY(f.commands.BeginExport(f.Path("friends.csv"), 0).messages.empty());
    }

    // Import: a file that cannot be had is refused before anything happens; one that
    // can fills the current group, which is shown anew with nothing selected.
    void importIntoTheCurrentGroup() {
        Fixture f;
        const CCommandOutcome refused = f.commands.BeginImport(f.Path("none.csv"));
        QVERIFY(!refused.done);
        QCOMPARE(refused.messages.size(), std::size_t(1));
        QVERIFY(f.commands.Importing() == nullptr);

        WriteBytes(f.Path("in.csv"), "\"Edsger\",\"Dijkstra\"\r\n\"Barbara\",\"Liskov\"\r\n");
        QVERIFY(f.commands.BeginImport(f.Path("in.csv")).done);
        exchange::CImportSession* session = f.commands.Importing();
        QVERIFY(session != nullptr);
        QVERIFY(!session->Choose(0, 0));
        QVERIFY(!session->Choose(1, 1));
        const CCommandOutcome outcome = f.commands.Import();
        QVERIFY(outcome.done);
        QVERIFY(outcome.changed);
        QVERIFY(outcome.refresh & CCommandOutcome::NameList);
        QCOMPARE(outcome.select, 0);
        QVERIFY(outcome.messages.empty());
        QCOMPARE(f.commands.Selected(), 0);
        QVERIFY(f.commands.Importing() == nullptr);
        const CGroupList& list = f.book.Store().Group(0);
        QCOMPARE(list.GetCount(), 4);
        QCOMPARE(list.EntryAt(1)->GetFullName(), std::string("Barbara Liskov"));
        QCOMPARE(list.EntryAt(2)->GetFullName(), std::string("Edsger Dijkstra"));
        QCOMPARE(list.EntryAt(3)->GetFullName(), std::string("Grace Hopper"));
    }

    // A named new group is made by the import itself: with its entries, or not at all
    // when nothing comes in or the import is never carried out; naming it saves nothing.
    void importIntoANewGroup_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<int>("entries");
        QTest::newRow("records") << QByteArray(
                                        "\"Edsger\",\"Dijkstra\"\r\n\"Barbara\",\"Liskov\"\r\n")
                                 << true << 2;
        QTest::newRow("only empty lines") << QByteArray("\r\n\r\n") << true << 0;
        QTest::newRow("mapping cancelled")
            << QByteArray("\"Edsger\",\"Dijkstra\"\r\n") << false << 0;
    }
    void importIntoANewGroup() {
        QFETCH(QByteArray, file);
        QFETCH(bool, carriedOut);
        QFETCH(int, entries);
        Fixture f;
        QVERIFY(f.book.UseFile(f.Path("book.dat")).ok);
        const std::string before = ReadBytes(f.Path("book.dat"));
        CGroupStore& store = f.book.Store();
        WriteBytes(f.Path("in.csv"), file.toStdString());
        QVERIFY(f.commands.BeginImport(f.Path("in.csv")).done);
        QVERIFY(f.commands.BeginImportGroup(QStringLiteral("Caf\u00e9s")).done);
        QCOMPARE(store.GroupNameText, std::string("Caf\xc3\xa9s"));
        f.commands.ImportIntoNewGroup();
        QCOMPARE(ReadBytes(f.Path("book.dat")), before);
        QCOMPARE(store.GetGroupCount(), 2);
        if (carriedOut) {
            f.commands.Importing()->MapAsExported(exchange::Layout::Comma);
            const CCommandOutcome outcome = f.commands.Import();
            QCOMPARE(outcome.changed, entries > 0);
            QCOMPARE(bool(outcome.refresh & CCommandOutcome::GroupSelector), entries > 0);
        } else {
            // A later import into the current group takes no stale name with it.
            QVERIFY(f.commands.BeginImport(f.Path("in.csv")).done);
            f.commands.Importing()->MapAsExported(exchange::Layout::Comma);
            QVERIFY(f.commands.Import().changed);
            QCOMPARE(store.Group(0).GetCount(), 3);
        }
        QCOMPARE(f.commands.LastImport().added, carriedOut ? entries : 1);
        QCOMPARE(store.GetGroupCount(), entries > 0 ? 3 : 2);
        QCOMPARE(store.CurrentGroup(), entries > 0 ? 2 : 0);
        if (entries > 0) {
            QCOMPARE(store.GroupName(2), std::string("Caf\xc3\xa9s"));
            QCOMPARE(store.Group(2).GetCount(), entries);
            QCOMPARE(store.Group(2).EntryAt(1)->GetGroupName(), std::string("Caf\xc3\xa9s"));
            // Group and entries reach the file in the one save that follows.
            QVERIFY(f.book.Save().ok);
            CContactBook reread;
            QVERIFY(reread.UseFile(f.Path("book.dat")).ok);
            reread.LoadFileTrailer();
            QCOMPARE(reread.LoadGroups().outcome, CLoadReport::Outcome::Ok);
            QCOMPARE(reread.Store().GroupName(2), std::string("Caf\xc3\xa9s"));
            QCOMPARE(reread.Store().Group(2).GetCount(), entries);
        }
    }

    // Reading a file tells how far it got; once the user cancelled, it stops, with no
    // message and nothing to import.
    void readingCanBeCancelled() {
        Fixture f;
        std::string csv;
        std::string cards;
        for (int i = 0; i < 10000; ++i) {
            csv += "\"Name" + std::to_string(i) + "\",\"Last\"\r\n";
            cards +=
                "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Name" + std::to_string(i) + "\r\nEND:VCARD\r\n";
        }
        WriteBytes(f.Path("in.csv"), csv);
        WriteBytes(f.Path("in.vcf"), cards);

        platform::WorkProgress going;
        QVERIFY(
            f.commands.BeginImport(f.Path("in.csv"), exchange::ImportFormat::None, &going).done);
        QCOMPARE(f.commands.Importing()->RecordCount(), 10000);
        QVERIFY(going.Total() > 0 && going.Done() <= going.Total());
        CVCardImport import;
        platform::WorkProgress reading;
        QVERIFY(f.commands.ReadVCards({f.Path("in.vcf")}, import, &reading).done);
        QCOMPARE(import.cards.size(), std::size_t(10000));
        QCOMPARE(reading.Total(), std::uint64_t(1000));

        platform::WorkProgress cancelled;
        cancelled.Cancel();
        const CCommandOutcome csvRead =
            f.commands.BeginImport(f.Path("in.csv"), exchange::ImportFormat::None, &cancelled);
        QVERIFY(!csvRead.done);
        QVERIFY(csvRead.messages.empty());
        QVERIFY(f.commands.Importing() == nullptr);
        const CCommandOutcome cardsRead =
            f.commands.ReadVCards({f.Path("in.vcf")}, import, &cancelled);
        QVERIFY(!cardsRead.done);
        QVERIFY(cardsRead.messages.empty());
    }

    // Whatever comes in, a UTF-8 book stays UTF-8: after each way in (a CSV file with
    // a stray quote and a Windows-1252 value, a vCard in Windows-1252, an entry with
    // a byte that is no UTF-8) the saved file is valid UTF-8 and reads back with its
    // accents as they were.
    void everyWayInKeepsTheCodePage() {
        QTemporaryDir folder;
        const QString path = folder.filePath("data.dat");
        CContactBook book;
        QVERIFY(book.UseFile(path).ok);
        book.LoadFileTrailer();
        QVERIFY(book.LoadGroups().outcome == CLoadReport::Outcome::Ok);
        CBookCommands commands(book);
        CGroupStore& store = book.Store();
        store.Group(0).RemoveAll();
        Append(store.Group(0), Person("Zo\xc3\xab", "\xc3\x98"
                                                    "deg\xc3\xa5rd"));
        QVERIFY(book.Save().ok);

        const auto checkSaved = [&](const char* step) {
            QVERIFY2(book.Save().ok, step);
            QVERIFY2(IsValidUtf8(ReadBytes(path)), step);
            CContactBook again;
            QVERIFY2(again.UseFile(path).ok, step);
            again.LoadFileTrailer();
            QVERIFY2(again.LoadGroups().outcome == CLoadReport::Outcome::Ok, step);
            QVERIFY2(again.Store().GetCodePage() == CodePage::Utf8, step);
            bool found = false;
            for (const CEntry& entry : again.Store().Group(0))
                found = found || entry.GetFullName() == "Zo\xc3\xab \xc3\x98"
                                                        "deg\xc3\xa5rd";
            QVERIFY2(found, step);
        };

        WriteBytes(folder.filePath("mill.csv"), "\"Ann\",\"The \"Old\xe2\x80\x98"
                                                "Mill\"\",\"Caf\xe9\"\r\n");
        QVERIFY(commands.BeginImport(folder.filePath("mill.csv")).done);
        commands.Importing()->MapAsExported(exchange::Layout::Comma);
        QVERIFY(commands.Import().changed);
        checkSaved("csv");

        WriteBytes(folder.filePath("old.vcf"), "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                                               "N;CHARSET=windows-1252:M\xfcller;J\xfcrgen\r\n"
                                               "NOTE:Stra\xdf"
                                               "e\r\nEND:VCARD\r\n");
        CVCardImport cards;
        QVERIFY(commands.ReadVCards({folder.filePath("old.vcf")}, cards).done);
        QVERIFY(commands.ImportVCards(cards).changed);
        checkSaved("vcard");

        CEntry pasted = Person("Ren\xe9", "\xff\xfe");
        QVERIFY(store.AddEntry(pasted));
        QCOMPARE(store.Group(0).EntryAt(1)->GetFirstName(), std::string("Ren\xc3\xa9"));
        checkSaved("entry");
    }
};

QTEST_GUILESS_MAIN(TestBookExchangeCommands)
#include "tst_bookexchangecommands.moc"
