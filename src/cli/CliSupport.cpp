/*
 * Holds the steps the commands share: writing text, reporting a failure with its exit status, and
 * reading a book and choosing its groups. ReadBook checks that the file is there, opens it and
 * reads its trailer. It then asks for and checks a password when one is set, and only after that
 * loads the groups. A failed step leaves a null book and a status in the LoadedBook. Finish ends a
 * command's use of that book.
 */
#include "cli/CliSupport.h"

#include <QDir>
#include <QFileInfo>

namespace cli {

namespace {

constexpr const char* kProgram = "orvanta-cli";

} // namespace

void Write(QIODevice* device, const QString& text) {
    // Output is always UTF-8.
    device->write(text.toUtf8());
}

// Callers also pass kOk just to print a warning and go on.
int Fail(Context& context, int status, const QString& text) {
    Write(context.err, QStringLiteral("%1: %2\n").arg(QLatin1String(kProgram), text));
    return status;
}

LoadedBook ReadBook(const QString& path, Context& context, bool create) {
    LoadedBook loaded;
    const bool there = QFileInfo::exists(path);
    if (!there && !create) {
        loaded.status = Fail(context, kCannotRead,
                             QStringLiteral("no address book at %1 (start Orvanta once to create "
                                            "it, or name one with --book)")
                                 .arg(QDir::toNativeSeparators(path)));
        return loaded;
    }
    auto book = std::make_unique<CContactBook>();
    if (const CSaveReport used = book->UseFile(path); !used.ok) {
        // With create, a failure here is one of writing, so the status is kCannotWrite (4) rather
        // than kCannotRead (3).
        loaded.status = Fail(context, create ? kCannotWrite : kCannotRead, used.text);
        return loaded;
    }
    if (!there)
        Write(context.err, QStringLiteral("%1: made a new address book at %2\n")
                               .arg(QLatin1String(kProgram), QDir::toNativeSeparators(path)));
    book->LoadFileTrailer();
    if (book->passwordRequired) {
        const std::optional<QString> given =
            context.askPassword
                ? context.askPassword(
                      QStringLiteral("Password for %1: ").arg(QDir::toNativeSeparators(path)))
                : std::nullopt;
        if (!given) {
            loaded.status = Fail(context, kCannotRead,
                                 QStringLiteral("the address book is protected by a password; "
                                                "run this from a terminal to give it"));
            return loaded;
        }
        // The typed password is encoded to the book's code page before it is compared with
        // book->password.
        if (TextCodec(book->Store().GetCodePage()).FromUi(*given) != book->password) {
            loaded.status =
                Fail(context, kCannotRead, QStringLiteral("Wrong password. Access denied."));
            return loaded;
        }
        book->passwordRequired = false;
    }
    const CLoadReport report = book->LoadGroups();
    if (report.IsFatal()) {
        loaded.status = Fail(context, kCannotRead, report.text);
        return loaded;
    }
    // A warning lets the command go on; only a fatal report stops it.
    if (report.outcome == CLoadReport::Outcome::Warning)
        Write(context.err,
              QStringLiteral("%1: warning: %2\n").arg(QLatin1String(kProgram), report.text));
    loaded.book = std::move(book);
    return loaded;
}

LoadedBook ReadGroups(const QString& path, Context& context, const QString& name) {
    LoadedBook loaded = ReadBook(path, context);
    if (!loaded.book)
        return loaded;
    loaded.groups = ChosenGroups(loaded.book->Store(), name);
    if (loaded.groups.empty()) {
        // The book is dropped so that a refused group looks like a failed read: a null book with
        // its status.
        loaded.book.reset();
        loaded.status = Fail(context, kUsage, QStringLiteral("there is no group \"%1\"").arg(name));
    }
    return loaded;
}

void Finish(LoadedBook& loaded, const Context& context) {
    // Releasing without deleting leaves the book's memory to process exit; otherwise the book is
    // destroyed along with the LoadedBook.
    if (context.leaveBookToExit)
        (void)loaded.book.release();
}

std::vector<int> ChosenGroups(const CGroupStore& store, const QString& name) {
    std::vector<int> groups;
    const TextCodec codec(store.GetCodePage());
    // Names are compared exactly after decoding, so every group with that name is chosen. A null
    // name chooses all groups, but an empty non-null name matches only a group whose name is
    // empty.
    for (int group = 0; group < store.GetGroupCount(); ++group) {
        if (name.isNull() || codec.ToUi(store.GroupName(group)) == name)
            groups.push_back(group);
    }
    return groups;
}

} // namespace cli
