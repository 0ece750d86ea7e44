#include "app/BookCommands.h"
#include "exchange/DelimitedExport.h"
#include "store/TextCodec.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// vCard export and import: every other address book's format, both ways.

namespace {

using Scope = CBookCommands::VCardScope;

using Source = vcard::CCardSource;

// A message box's worth of problems: the first few, and how many more there were.
QString ProblemList(const QStringList& problems) {
    constexpr qsizetype kShown = 8;
    QStringList shown = problems.mid(0, kShown);
    if (problems.size() > kShown)
        shown << QStringLiteral("... and %1 more.").arg(problems.size() - kShown);
    return shown.join(QLatin1Char('\n'));
}

QString Entries(int count) {
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

} // namespace

CCommandOutcome CBookCommands::BeginExportVCard(VCardScope scope) {
    // The "{ EMPTY }" item of an empty group stands for no entry.
    if (scope == Scope::Entry && (SelectedEntry() == nullptr || SelectedEntry()->IsPlaceholder()))
        return NothingSelected();
    CGroupStore& store = Store();
    bool any = false;
    const int first = scope == Scope::Book ? 0 : store.CurrentGroup();
    const int last = scope == Scope::Book ? store.GetGroupCount() - 1 : store.CurrentGroup();
    for (int group = first; group <= last && !any; ++group) {
        for (const CEntry& entry : store.Group(group)) {
            if (!entry.IsPlaceholder()) {
                any = true;
                break;
            }
        }
    }
    if (!any) {
        CCommandOutcome outcome;
        outcome.messages.push_back(
            {scope == Scope::Book ? QStringLiteral("The address book has no entries to export.")
                                  : QStringLiteral("This group has no entries to export."),
             QStringLiteral("Export vCard"), platform::Icon::Information, platform::Buttons::Ok});
        return outcome;
    }
    return CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
}

QString CBookCommands::VCardFileName(VCardScope scope) const {
    const CGroupStore& store = book_.Store();
    const TextCodec codec(store.GetCodePage());
    QString name;
    if (scope == Scope::Entry && SelectedEntry() != nullptr) {
        const CEntry& entry = *SelectedEntry();
        name = codec.ToUi(entry.GetFullName()).trimmed();
        if (name.isEmpty())
            name = codec.ToUi(entry.Get(CEntry::Field::CompanyName)).trimmed();
    } else if (scope == Scope::Group) {
        name = codec.ToUi(store.GroupName(store.CurrentGroup())).trimmed();
    } else if (scope == Scope::Book) {
        name = QFileInfo(book_.Path()).completeBaseName();
    }
    // A name, not a path.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("contacts");
    return name + QStringLiteral(".vcf");
}

CCommandOutcome CBookCommands::ExportVCard(VCardScope scope, vcard::Version version,
                                           const QString& path) {
    CGroupStore& store = Store();
    std::vector<Source> sources;
    if (scope == Scope::Entry) {
        if (const CEntry* entry = SelectedEntry(); entry != nullptr && !entry->IsPlaceholder())
            sources.push_back({entry, &store.GroupName(store.CurrentGroup())});
    } else {
        const int first = scope == Scope::Book ? 0 : store.CurrentGroup();
        const int last = scope == Scope::Book ? store.GetGroupCount() - 1 : store.CurrentGroup();
        for (int group = first; group <= last; ++group) {
            for (const CEntry& entry : store.Group(group)) {
                if (!entry.IsPlaceholder())
                    sources.push_back({&entry, &store.GroupName(group)});
            }
        }
    }

    int missingPictures = 0;
    vcard::CWriteOptions options;
    options.version = version;
    options.page = store.GetCodePage();
    options.readPicture = [&missingPictures](const QString& picture) {
        std::optional<vcard::CPhoto> photo = vcard::ReadPictureFile(picture);
        if (!photo)
            ++missingPictures;
        return photo;
    };
    const std::string bytes = vcard::WriteCards(sources, options);

    CCommandOutcome outcome;
    const QString shown = QDir::toNativeSeparators(path);
    QString error;
    if (!exchange::WriteExportFile(path, bytes, error)) {
        outcome.messages.push_back(
            {QStringLiteral("The vCard file could not be written:\n%1\n%2").arg(shown, error),
             QStringLiteral("Export vCard"), platform::Icon::Stop, platform::Buttons::Ok});
        return outcome;
    }
    QString text = QStringLiteral("Export Complete\n\n%1 written to %2.")
                       .arg(Entries(int(sources.size())), shown);
    if (missingPictures > 0)
        text += QStringLiteral("\nThe pictures of %1 could not be read and were left out.")
                    .arg(Entries(missingPictures));
    outcome.messages.push_back(
        {text, QStringLiteral("Export vCard"),
         missingPictures > 0 ? platform::Icon::Warning : platform::Icon::Information,
         platform::Buttons::Ok});
    outcome.done = true;
    return outcome;
}

CCommandOutcome CBookCommands::ReadVCards(const QStringList& paths, CVCardImport& import) {
    import = CVCardImport();
    CCommandOutcome outcome;
    const auto refuse = [&outcome](const QString& text) {
        outcome.messages.push_back({text + QStringLiteral("\nNothing was imported."),
                                    QStringLiteral("Import vCard"), platform::Icon::Warning,
                                    platform::Buttons::Ok});
        return outcome;
    };
    for (const QString& path : paths) {
        const QString shown = QDir::toNativeSeparators(path);
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("The file\n%1\ncould not be read.").arg(shown));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return refuse(QStringLiteral("The file\n%1\ncould not be read.").arg(shown));
        vcard::CReadResult read =
            vcard::ReadCards(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        if (read.cards.empty())
            return refuse(
                QStringLiteral("The file\n%1\nholds no vCard (no BEGIN:VCARD line).").arg(shown));
        for (const QString& problem : read.report.problems)
            import.problems << (paths.size() > 1 ? QFileInfo(path).fileName() + QStringLiteral(": ")
                                                 : QString()) +
                                   problem;
        for (vcard::CCard& card : read.cards)
            import.cards.push_back(std::move(card));
    }
    // The group to offer: the one category every card carries, or the file's name.
    QString shared;
    bool same = true;
    for (const vcard::CCard& card : import.cards) {
        const QString category = card.categories.value(0);
        if (&card == &import.cards.front())
            shared = category;
        same = same && card.categories.size() == 1 && category == shared;
    }
    import.groupName =
        same && !shared.isEmpty() ? shared : QFileInfo(paths.value(0)).completeBaseName();
    return CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
}

CCommandOutcome CBookCommands::ImportVCards(const CVCardImport& import) {
    CGroupStore& store = Store();
    const TextCodec codec(store.GetCodePage());
    const QString folder = QFileInfo(book_.Path()).absolutePath();
    const QString group = codec.ToUi(store.GroupName(store.CurrentGroup()));
    QStringList problems = import.problems;
    // New entries go in front: the last card first, so that the group lists them in
    // the files' order.
    for (auto card = import.cards.rbegin(); card != import.cards.rend(); ++card) {
        QString picture;
        QStringList more;
        for (const vcard::CPhoto& photo : card->photos) {
            QString name = card->fullName;
            if (name.isEmpty())
                name = (card->firstName + QLatin1Char(' ') + card->lastName).trimmed();
            const QString saved = vcard::SavePhoto(photo, folder, name);
            if (saved.isEmpty())
                problems << QStringLiteral("The picture of %1 could not be saved in %2.")
                                .arg(name, QDir::toNativeSeparators(folder));
            else if (picture.isEmpty())
                picture = saved;
            else
                more << saved;
        }
        store.AddEntry(vcard::EntryOfCard(*card, codec, group, picture, more));
    }
    selected_ = 0;
    CCommandOutcome outcome = CCommandOutcome::Done(true, CCommandOutcome::NameList, 0);
    QString text = QStringLiteral("Import Complete\n\n%1 imported into the group %2.")
                       .arg(Entries(int(import.cards.size())), group);
    if (!problems.isEmpty())
        text += QStringLiteral("\n\n") + ProblemList(problems);
    outcome.messages.push_back(
        {text, QStringLiteral("Import vCard"),
         problems.isEmpty() ? platform::Icon::Information : platform::Icon::Warning,
         platform::Buttons::Ok});
    return outcome;
}
