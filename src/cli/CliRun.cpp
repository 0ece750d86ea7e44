/*
 * Turns the command line into an Arguments record and hands it to one command. Query, list and
 * groups are done here over a book from ReadBook or ReadGroups; export and import have their own
 * functions, and sync is whatever function the Context carries. A parse error, help or version
 * ends the run before any book is read. Each command checks its words, reads the book, writes its
 * lines to context.out, calls Finish and returns an exit status. Every failure goes through Fail,
 * which writes to context.err and returns that status.
 */
#include "cli/CliRun.h"

#include "cli/AddressQuery.h"
#include "cli/BookLocation.h"
#include "cli/CliSupport.h"
#include "store/ContactBook.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

namespace cli {

// Options may come before or after the command: the first non-option argument is the command, and
// the rest are its words. Long options take a value inline (--group=Work) or from the next
// argument; short ones take it only from the next argument, so -g=Work is an unknown option.
// Parsing stops at the first error. Example: --book=a.dat query bob gives book a.dat, command
// query and words [bob].
Arguments Parse(const QStringList& arguments) {
    Arguments parsed;
    // Moves i past the value so the loop does not read it again as an argument; with none left it
    // sets the error, which also ends the loop.
    const auto value = [&](qsizetype& i, const QString& option, QString& into) {
        if (i + 1 >= arguments.size()) {
            parsed.error = QStringLiteral("%1 needs a value").arg(option);
            return;
        }
        into = arguments[++i];
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i) {
        const QString& argument = arguments[i];
        // After --, every argument is a word, and a lone - is always a word.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u'-') {
            if (parsed.command.isEmpty())
                parsed.command = argument;
            else
                parsed.words << argument;
            continue;
        }
        QString option = argument;
        QString inlineValue;
        bool hasInline = false;
        // The split is at the first =, so the value keeps any later ones: --output=a=b.csv writes
        // to a=b.csv.
        if (const qsizetype equals = argument.indexOf(u'=');
            argument.startsWith(u"--") && equals > 0) {
            option = argument.left(equals);
            inlineValue = argument.mid(equals + 1);
            hasInline = true;
        }
        // Stays null for flags and for --; an inline value given to one of them is refused below.
        QString* target = nullptr;
        // This test comes after the split, so --=x is refused as taking no value.
        if (option == u"--") {
            optionsEnded = true;
        } else if (option == u"-h" || option == u"--help") {
            parsed.help = true;
        } else if (option == u"--version") {
            parsed.version = true;
        } else if (option == u"--book" || option == u"-b") {
            target = &parsed.book;
        } else if (option == u"--group" || option == u"-g") {
            target = &parsed.group;
        } else if (option == u"--format" || option == u"-f") {
            target = &parsed.format;
        } else if (option == u"--output" || option == u"-o") {
            target = &parsed.output;
        } else {
            parsed.error = QStringLiteral("unknown option %1").arg(argument);
        }
        if (target != nullptr) {
            if (hasInline)
                *target = inlineValue;
            else
                value(i, option, *target);
        } else if (hasInline && parsed.error.isEmpty()) {
            parsed.error = QStringLiteral("%1 takes no value").arg(option);
        }
    }
    return parsed;
}

namespace {

// The answer is written even when nothing matches; the status is then kNothingFound (1), so a
// caller can tell an empty result from a failure.
int Query(const Arguments& arguments, const QString& path, Context& context) {
    if (arguments.words.size() != 1)
        return Fail(context, kUsage, QStringLiteral("query takes one text to look for"));
    LoadedBook loaded = ReadBook(path, context);
    if (!loaded.book)
        return loaded.status;
    const std::vector<AddressMatch> matches =
        QueryAddresses(loaded.book->Store(), arguments.words.front());
    context.out->write(QueryAnswer(matches, arguments.words.front()));
    Finish(loaded, context);
    return matches.empty() ? kNothingFound : kOk;
}

// One line per group in store order: its name decoded from the book's code page, a tab, then the
// group's count.
int ListGroups(const Arguments& arguments, const QString& path, Context& context) {
    if (!arguments.words.isEmpty())
        return Fail(context, kUsage, QStringLiteral("groups takes no text"));
    LoadedBook loaded = ReadBook(path, context);
    if (!loaded.book)
        return loaded.status;
    const CGroupStore& store = loaded.book->Store();
    const TextCodec codec(store.GetCodePage());
    QString text;
    for (int group = 0; group < store.GetGroupCount(); ++group) {
        text += OneColumn(codec.ToUi(store.GroupName(group))) + u'\t' +
                QString::number(store.Group(group).GetCount()) + u'\n';
    }
    Write(context.out, text);
    Finish(loaded, context);
    return kOk;
}

// Groups come in store order, and within a group contacts are sorted by their shown name.
int ListEntries(const Arguments& arguments, const QString& path, Context& context) {
    if (!arguments.words.isEmpty())
        return Fail(context, kUsage,
                    QStringLiteral("list takes no text; use --group to choose a group"));
    LoadedBook loaded = ReadGroups(path, context, arguments.group);
    if (!loaded.book)
        return loaded.status;
    const CGroupStore& store = loaded.book->Store();
    const std::vector<int>& groups = loaded.groups;
    const TextCodec codec(store.GetCodePage());
    using F = CEntry::Field;
    QString text;
    for (const int group : groups) {
        const QString groupName = OneColumn(codec.ToUi(store.GroupName(group)));
        // In the order of names a user sees, whoever has no name by the company.
        std::vector<const CEntry*> entries;
        // The data of each item is its entry's index in entries, so after sorting the item still
        // leads back to its entry.
        std::vector<CNameItem> items;
        for (const CEntry& entry : store.Group(group)) {
            if (entry.IsPlaceholder())
                continue; // an empty group's stand-in, not a contact
            std::string shown = entry.GetFullName();
            // A full name of a single space counts as no name. An entry whose full name is " " and
            // whose company is Acme sorts as Acme, but its printed name column, trimmed, is empty.
            if (shown == " ")
                shown = entry.GetCompanyName();
            items.push_back({std::move(shown), int(entries.size())});
            entries.push_back(&entry);
        }
        // Items are sorted while their names are still in the book's encoding, with the code page
        // passed along.
        SortNameItems(items, store.GetCodePage());
        for (const CNameItem& item : items) {
            const CEntry& entry = *entries[std::size_t(item.data)];
            const auto column = [&](F field) {
                return OneColumn(codec.ToUi(entry.Get(field))).trimmed();
            };
            // Seven columns: name, company, e-mail, work, home and mobile phone, then the group.
            // Every column but the group is trimmed.
            text += OneColumn(codec.ToUi(entry.GetFullName())).trimmed() + u'\t' +
                    column(F::CompanyName) + u'\t' + column(F::EmailAddress) + u'\t' +
                    column(F::WorkPhone) + u'\t' + column(F::HomePhone) + u'\t' +
                    column(F::MobilePhone) + u'\t' + groupName + u'\n';
        }
    }
    Write(context.out, text);
    Finish(loaded, context);
    return kOk;
}

} // namespace

QString HelpText() {
    return QStringLiteral(
        "Usage: orvanta-cli [--book FILE] COMMAND [OPTIONS]\n"
        "\n"
        "Reads and writes the Orvanta address book from the command line.\n"
        "\n"
        "Commands:\n"
        "  query TEXT        the contacts whose name, company or e-mail address holds\n"
        "                    TEXT, for a mail client's address completion: a status\n"
        "                    line, then ADDRESS<TAB>NAME<TAB>GROUP lines\n"
        "                    (mutt: set query_command=\"orvanta-cli query %s\")\n"
        "  list [--group NAME]\n"
        "                    every contact, or those of one group: NAME<TAB>COMPANY<TAB>\n"
        "                    EMAIL<TAB>WORK<TAB>HOME<TAB>MOBILE<TAB>GROUP lines\n"
        "  groups            every group with its number of entries\n"
        "  export [--format csv|csv-header|tab|vcard|vcard3] [--group NAME] [--output FILE]\n"
        "                    the contacts of every group, or of one, to standard output\n"
        "                    or FILE (written whole or not at all); vCard 4.0 unless\n"
        "                    told otherwise, each card with its group as CATEGORIES\n"
        "  import FILE [--format csv|tab|vcard] [--group NAME]\n"
        "                    adds the contacts of a vCard (.vcf) or comma- or\n"
        "                    tab-separated file (.csv, .txt, .tab; columns by its header\n"
        "                    row, else as export writes them) to the group NAME, which\n"
        "                    is made when there is none; by default to a new group\n"
        "                    named after the file\n"
        "  sync [--group NAME]\n"
        "                    syncs every group that is tied to a CardDAV address book\n"
        "                    (Options, Sync Account in Orvanta), or the one named, and\n"
        "                    prints what moved; when Orvanta has the book open, it asks\n"
        "                    Orvanta to sync and prints its report\n"
        "\n"
        "Options:\n"
        "  -b, --book FILE   the data file to use; by default data.dat in $ORVANTA_DATA,\n"
        "                    or in $XDG_DATA_HOME/Orvanta (~/.local/share/Orvanta)\n"
        "  -g, --group NAME  the group to work on\n"
        "  -f, --format F    the file format of export or import\n"
        "  -o, --output FILE where export writes\n"
        "  -h, --help        this text\n"
        "      --version     the program's version\n"
        "\n"
        "A book protected by a password asks for it on the terminal. Import will not\n"
        "write a book that Orvanta has open. Sync takes the account's password from the\n"
        "desktop's keyring.\n"
        "\n"
        "Exit status: 0 done, 1 a query found nothing, 2 wrong usage, 3 the book cannot\n"
        "be read (or the password was wrong), 4 the book or the export cannot be written\n"
        "(the book is open in Orvanta, or saving failed), 5 the file to import cannot be\n"
        "read or holds no contact, 6 nothing to sync or the sync failed (the report says\n"
        "why; what was done is kept), 7 Orvanta is busy and could not sync just now.\n");
}

// Checks come in a fixed order: a parse error, then --help, then --version. Help therefore wins
// over anything given with it, and none of the three reads a book. --book is made absolute against
// the current directory; without it, the path comes from the environment.
int Run(const QStringList& arguments, Context& context) {
    const Arguments parsed = Parse(arguments);
    if (!parsed.error.isEmpty())
        return Fail(context, kUsage, parsed.error + QStringLiteral("; see orvanta-cli --help"));
    if (parsed.help) {
        Write(context.out, HelpText());
        return kOk;
    }
    if (parsed.version) {
        Write(context.out, QStringLiteral("orvanta-cli 3.53\n"));
        return kOk;
    }
    const QString path = parsed.book.isEmpty() ? DefaultBookPath(context.environment)
                                               : QFileInfo(parsed.book).absoluteFilePath();
    if (parsed.command == u"query")
        return Query(parsed, path, context);
    if (parsed.command == u"list")
        return ListEntries(parsed, path, context);
    if (parsed.command == u"groups")
        return ListGroups(parsed, path, context);
    if (parsed.command == u"export")
        return Export(parsed, path, context);
    if (parsed.command == u"import")
        return Import(parsed, path, context);
    if (parsed.command == u"sync") {
        // context.sync is empty in a program built without sync. The check avoids calling an empty
        // std::function, which would throw.
        if (!context.sync)
            return Fail(context, kUsage, QStringLiteral("this build of orvanta-cli cannot sync"));
        return context.sync(parsed, path, context);
    }
    // The empty command is checked only after the known ones, so it gets its own message instead
    // of "unknown command".
    if (parsed.command.isEmpty())
        return Fail(context, kUsage, QStringLiteral("no command given; see orvanta-cli --help"));
    return Fail(context, kUsage,
                QStringLiteral("unknown command %1; see orvanta-cli --help").arg(parsed.command));
}

} // namespace cli
