/*
 * Runs the export and import commands of the command line. Export reads the chosen groups and
 * writes either delimited records or vCards of every non-placeholder entry, to the output stream
 * or to the file named by --output. Import takes the book lock and reads the whole input before
 * the book changes. It then picks or creates the target group, imports through CBookCommands,
 * saves when something changed and reports the counts. Warnings go to the error stream through
 * Fail with kOk, which leaves the returned status to the command.
 */
#include "app/BookCommands.h"
#include "cli/CliSupport.h"
#include "exchange/DelimitedExport.h"
#include "exchange/DelimitedReader.h"
#include "exchange/ImportSession.h"
#include "store/BookLock.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardWriter.h"

#include <QDir>
#include <QFileInfo>
#include <ranges>

// Export and import from the command line, through the same steps as the window's
// commands.
namespace cli {

namespace {

enum class Format { Unknown, Comma, Tab, CommaHeader, VCard4, VCard3 };

// Names match exactly and with case, so "CSV" is Unknown; "vcard" and "vcard4" are the same
// format.
Format FormatNamed(const QString& name) {
    if (name == u"csv")
        return Format::Comma;
    if (name == u"tab")
        return Format::Tab;
    if (name == u"csv-header")
        return Format::CommaHeader;
    if (name == u"vcard" || name == u"vcard4")
        return Format::VCard4;
    if (name == u"vcard3")
        return Format::VCard3;
    return Format::Unknown;
}

// The format of a file to import: what --format says, else what its name says.
Format FormatOfFile(const QString& named, const QString& path) {
    // A --format given, even an empty one, overrides the file name; an empty name yields Unknown.
    if (!named.isNull())
        return FormatNamed(named);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // vCard suffixes are checked here first; any other suffix is left to exchange::FormatOfPath.
    if (suffix == u"vcf" || suffix == u"vcard")
        return Format::VCard4;
    switch (exchange::FormatOfPath(path)) {
    case exchange::ImportFormat::Comma:
        return Format::Comma;
    case exchange::ImportFormat::Tab:
        return Format::Tab;
    case exchange::ImportFormat::None:
        break;
    }
    return Format::Unknown;
}

// The vCard formats also fall to Comma, but this is only called for delimited formats.
exchange::Layout LayoutOf(Format format) {
    switch (format) {
    case Format::Tab:
        return exchange::Layout::Tab;
    case Format::CommaHeader:
        return exchange::Layout::CommaHeader;
    default:
        return exchange::Layout::Comma;
    }
}

// The warnings and refusals the window would have shown, on the error stream; what
// went well is told by the command itself.
void Tell(Context& context, const CCommandOutcome& outcome) {
    for (const platform::MessageBox& message : outcome.messages) {
        // Success is reported by the command itself, so informational messages are not repeated
        // here.
        if (message.icon != platform::Icon::Information)
            Fail(context, kOk, message.text);
    }
}

bool WriteTo(Context& context, const QString& output, const exchange::DeviceWriter& write) {
    QString error;
    // An empty output means the context's output stream instead of a file.
    const bool written = output.isEmpty() ? write(*context.out, error)
                                          : exchange::WriteExportFile(output, write, error);
    if (!written) {
        Fail(context, kCannotWrite,
             QStringLiteral("the export could not be written%1: %2")
                 .arg(output.isEmpty()
                          ? QString()
                          : QStringLiteral(" to %1").arg(QDir::toNativeSeparators(output)),
                      error));
    }
    return written;
}

} // namespace

int Export(const Arguments& arguments, const QString& path, Context& context) {
    if (!arguments.words.isEmpty())
        return Fail(context, kUsage,
                    QStringLiteral("export takes no file; use --output to name one"));
    // Without --format the export writes vCard 4.
    const Format format =
        FormatNamed(arguments.format.isNull() ? QStringLiteral("vcard") : arguments.format);
    if (format == Format::Unknown)
        return Fail(context, kUsage,
                    QStringLiteral("unknown format %1; use csv, csv-header, tab, vcard or vcard3")
                        .arg(arguments.format));
    LoadedBook loaded = ReadGroups(path, context, arguments.group);
    if (!loaded.book)
        return loaded.status;
    const CGroupStore& store = loaded.book->Store();
    const std::vector<int>& groups = loaded.groups;

    // The contacts go out without the stand-ins of empty groups.
    bool written = false;
    if (format == Format::Comma || format == Format::Tab || format == Format::CommaHeader) {
        const exchange::Layout layout = LayoutOf(format);
        written = WriteTo(context, arguments.output, [&](QIODevice& device, QString& error) {
            std::string header;
            exchange::AppendHeader(header, layout);
            if (!exchange::WriteAll(device, header, error))
                return false;
            for (const int group : groups) {
                // The filter is lazy, so placeholders are skipped while records are written, with
                // no copy of the group.
                auto contacts = store.Group(group) | std::views::filter([](const CEntry& entry) {
                                    return !entry.IsPlaceholder();
                                });
                if (!exchange::WriteRecords(device, contacts, layout, error))
                    return false;
            }
            return true;
        });
    } else {
        vcard::CWriteOptions options;
        options.version = format == Format::VCard3 ? vcard::Version::V3 : vcard::Version::V4;
        options.page = store.GetCodePage();
        // Counted by the picture reader while WriteCards runs and read only after it has returned.
        int missingPictures = 0;
        options.readPicture = [&missingPictures](const QString& picture) {
            std::optional<vcard::CPhoto> photo = vcard::ReadPictureFile(picture);
            if (!photo)
                ++missingPictures;
            return photo;
        };
        std::vector<vcard::CCardSource> sources;
        for (const int group : groups) {
            for (const CEntry& entry : store.Group(group)) {
                // Sources point into the store, which loaded keeps alive until WriteCards is done.
                if (!entry.IsPlaceholder())
                    sources.push_back({&entry, &store.GroupName(group)});
            }
        }
        const std::string cards = vcard::WriteCards(sources, options);
        written = WriteTo(context, arguments.output, [&](QIODevice& device, QString& error) {
            return exchange::WriteAll(device, cards, error);
        });
        // The warning does not change the status, which depends only on whether the write
        // succeeded.
        if (missingPictures > 0)
            Fail(context, kOk,
                 QStringLiteral("warning: the pictures of %1 entries could not be read and were "
                                "left out")
                     .arg(missingPictures));
    }
    Finish(loaded, context);
    return written ? kOk : kCannotWrite;
}

int Import(const Arguments& arguments, const QString& path, Context& context) {
    // Exactly one file; none or several is a usage error.
    if (arguments.words.size() != 1)
        return Fail(context, kUsage, QStringLiteral("import takes one file"));
    // Made absolute so messages name the file in full.
    const QString file = QFileInfo(arguments.words.front()).absoluteFilePath();
    const Format format = FormatOfFile(arguments.format, file);
    if (format == Format::Unknown)
        return Fail(
            context, kUsage,
            arguments.format.isNull()
                ? QStringLiteral("cannot tell the format of %1 from its name; use "
                                 "--format csv, tab or vcard")
                      .arg(QDir::toNativeSeparators(file))
                : QStringLiteral("unknown format %1; use csv, tab or vcard").arg(arguments.format));
    // Only an explicit --format csv-header gets here, since no file name yields CommaHeader.
    if (format == Format::CommaHeader)
        return Fail(context, kUsage,
                    QStringLiteral("import reads csv-header files as csv: use --format csv"));

    // One writer per book: a running Orvanta would save its own copy over this import.
    const CBookLock lock = CBookLock::Take(path);
    // Only a lock held by another process refuses; any other failure to lock just warns and goes
    // on.
    if (lock.GetState() == CBookLock::State::HeldByOther)
        return Fail(context, kCannotWrite,
                    QStringLiteral("Orvanta has the address book %1 open; close it first, or "
                                   "import from its File menu")
                        .arg(QDir::toNativeSeparators(path)));
    if (!lock.IsHeld())
        Fail(context, kOk,
             QStringLiteral("warning: cannot lock the address book against Orvanta: %1")
                 .arg(lock.Error()));

    LoadedBook loaded = ReadBook(path, context, true);
    if (!loaded.book)
        return loaded.status;
    CContactBook& book = *loaded.book;
    CBookCommands commands(book);
    CGroupStore& store = book.Store();
    const TextCodec codec(store.GetCodePage());

    // Read the file first: one that cannot be read leaves the book untouched.
    CVCardImport cards;
    if (format == Format::VCard4 || format == Format::VCard3) {
        // Fills cards; on failure the book is still untouched.
        const CCommandOutcome read = commands.ReadVCards({file}, cards);
        if (!read.done) {
            Tell(context, read);
            return kBadInput;
        }
        // The group name and every card's text are checked together, so each character the code
        // page cannot hold is reported in one warning.
        QString texts = cards.groupName;
        for (const vcard::CCard& card : cards.cards)
            texts += vcard::CardTexts(card);
        if (const QString lost = codec.Unstorable(texts); !lost.isEmpty())
            Fail(context, kOk,
                 QStringLiteral("warning: the address book cannot hold %1; they are stored as '?'")
                     .arg(lost));
    } else {
        const CCommandOutcome opened =
            commands.BeginImport(file, format == Format::Tab ? exchange::ImportFormat::Tab
                                                             : exchange::ImportFormat::Comma);
        if (!opened.done) {
            Tell(context, opened);
            return kBadInput;
        }
        // A file without a row of column names has them as an export writes them, so
        // that an export comes back whole.
        exchange::CImportSession& session = *commands.Importing();
        // A file without a header row is mapped as an export of that layout writes it, so an
        // export comes back whole.
        if (!session.HasHeader())
            session.MapAsExported(LayoutOf(format));
        // An empty file is refused before any group is created.
        if (session.RecordCount() == 0)
            return Fail(context, kBadInput,
                        QStringLiteral("%1 holds no contacts; nothing was imported")
                            .arg(QDir::toNativeSeparators(file)));
    }

    // Into the group named, or a new one named after what was read.
    const bool vcards = format == Format::VCard4 || format == Format::VCard3;
    // A group name that matches no group gives an empty list, so a new group of that name is
    // created below.
    const std::vector<int> existing =
        arguments.group.isEmpty() ? std::vector<int>{} : ChosenGroups(store, arguments.group);
    if (!existing.empty()) {
        commands.ChangeGroup(existing.front());
    } else if (!vcards || commands.NeedsGroup(cards)) {
        QString groupName = arguments.group;
        if (groupName.isEmpty())
            groupName = vcards ? cards.groupName : QFileInfo(file).completeBaseName();
        commands.BeginImportGroup(groupName);
        commands.ImportIntoNewGroup();
    }

    const CCommandOutcome imported =
        vcards ? commands.ImportVCards(cards, context.makeShowable) : commands.Import();
    Tell(context, imported);
    if (imported.changed) {
        // The book is saved only when the import changed it.
        if (const CSaveReport saved = book.Save(); !saved.ok)
            return Fail(context, kCannotWrite, saved.text);
    }
    const CImportSummary& summary = commands.LastImport();
    const auto entries = [](int n) {
        return n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(n);
    };
    // True when some entries read were already in the book, updated or unchanged.
    const bool known = summary.updated + summary.unchanged > 0;
    // "no new entries" is said only when nothing was added and some were known; nothing added and
    // nothing known prints a count of 0 and returns kBadInput.
    QString told =
        summary.added == 0 && known
            ? QStringLiteral("Imported no new entries.")
            : QStringLiteral("Imported %1 into the group \"%2\".")
                  .arg(entries(summary.added), codec.ToUi(store.GroupName(summary.group)));
    if (summary.updated > 0)
        told += QStringLiteral(" Updated %1 the book already held.").arg(entries(summary.updated));
    if (summary.unchanged > 0)
        told += QStringLiteral(" %1 the book already held as they are.")
                    .arg(entries(summary.unchanged));
    Write(context.out, told + QLatin1Char('\n'));
    return summary.added > 0 || known ? kOk : kBadInput;
}

} // namespace cli
