/*
 * Moves entries between the book and vCard files, in both directions. Export runs in steps.
 * BeginExportVCard refuses when there is nothing to export, VCardFileName proposes a name,
 * TakeVCardExport gathers the chosen entries with their group names, and WriteVCardExport writes
 * the file, with optional progress and cancel. Import reads all files into one CVCardImport with
 * ReadVCards. MatchCards then pairs each card with an entry to leave as it is, an entry to update,
 * or none, which makes the card New. ImportVCards matches again against the book as it is then,
 * updates entries in place, adds New cards to the current group and saves the cards' photos beside
 * the book.
 */
#include "app/BookCommands.h"
#include "exchange/DelimitedExport.h"
#include "store/TextCodec.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

// vCard export and import: every other address book's format, both ways.

namespace {

using Scope = CBookCommands::VCardScope;

using Source = vcard::CCardSource;

// Whether some card is new to the book, and so needs a group.
bool AnyNew(const std::vector<CCardMatch>& matches) {
    // Decides both whether a new group is asked for and whether ImportVCards opens one.
    return std::any_of(matches.begin(), matches.end(),
                       [](const CCardMatch& match) { return match.kind == CCardMatch::Kind::New; });
}

// A message box's worth of problems: the first few, and how many more there were.
QString ProblemList(const QStringList& problems) {
    // 11 problems give the first 8 lines and "... and 3 more."; 8 or fewer are listed in full.
    constexpr qsizetype kShown = 8;
    QStringList shown = problems.mid(0, kShown);
    if (problems.size() > kShown)
        shown << QStringLiteral("... and %1 more.").arg(problems.size() - kShown);
    return shown.join(QLatin1Char('\n'));
}

// First and last name (the company for a firm without them) without regard to case,
// with the e-mail address when withEmail: who an entry is when no UID says it. Empty when withEmail
// and the entry has none, as names alone do not tell two people apart.
QString IdentityKey(const CEntry& entry, const TextCodec& codec, bool withEmail) {
    using F = CEntry::Field;
    // Filled in the order e-mail, first name, last name, company, each with inner spaces collapsed
    // and case folded. Ann Lee of Acme at ann@x gives ann@x, ann, lee, and an empty company,
    // because names are present.
    QStringList parts;
    for (const F field : {F::EmailAddress, F::FirstName, F::LastName, F::CompanyName})
        parts << codec.ToUi(entry.Get(field)).simplified().toCaseFolded();
    // The name key keeps an empty first part, so two entries with the same names but different
    // e-mail addresses share it.
    if (!withEmail)
        parts.front().clear();
    else if (parts.front().isEmpty())
        return {};
    // A person's new company is still the person; a firm has only its company.
    if (!parts[1].isEmpty() || !parts[2].isEmpty())
        parts[3].clear();
    // Empty parts still keep their place, so a first name and a last name cannot trade places and
    // give the same key.
    return parts.join(QChar(0x1f));
}

// Every field the same but the group and the picture (a photo comes in as a new file).
bool SameContents(const CEntry& one, const CEntry& other) {
    // Compares stored bytes, field by field, by index from 0 to kFieldCount - 1.
    for (int f = 0; f < CEntry::kFieldCount; ++f) {
        const auto field = CEntry::Field(f);
        if (field != CEntry::Field::GroupName && field != CEntry::Field::Picture &&
            one.Get(field) != other.Get(field))
            return false;
    }
    return true;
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
    // Book scope covers groups 0 to count - 1, and any other scope only the current group; a book
    // with no groups gives an empty range and so the message below.
    const int first = scope == Scope::Book ? 0 : store.CurrentGroup();
    const int last = scope == Scope::Book ? store.GetGroupCount() - 1 : store.CurrentGroup();
    // The scan stops at the first real entry it finds.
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
        // Uses the entry's full name, or its company when that is blank; a selected entry with
        // neither ends up as contacts.vcf, and so does having no selection.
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
    return WriteVCardExport(TakeVCardExport(scope, version, path));
}

CBookCommands::CVCardExport CBookCommands::TakeVCardExport(VCardScope scope, vcard::Version version,
                                                           const QString& path) const {
    const CGroupStore& store = book_.Store();
    CVCardExport job;
    job.version = version;
    job.page = store.GetCodePage();
    job.path = path;
    // entries and groups stay parallel, index for index, and a placeholder is dropped from both.
    const auto take = [&job](const CEntry& entry, const std::string& group) {
        if (!entry.IsPlaceholder()) {
            job.entries.push_back(entry);
            job.groups.push_back(group);
        }
    };
    if (scope == Scope::Entry) {
        // Entry scope takes the selection with the current group's name; with no selection the job
        // stays empty.
        if (const CEntry* entry = SelectedEntry(); entry != nullptr)
            take(*entry, store.GroupName(store.CurrentGroup()));
    } else {
        const int first = scope == Scope::Book ? 0 : store.CurrentGroup();
        const int last = scope == Scope::Book ? store.GetGroupCount() - 1 : store.CurrentGroup();
        for (int group = first; group <= last; ++group) {
            for (const CEntry& entry : store.Group(group))
                take(entry, store.GroupName(group));
        }
    }
    return job;
}

CCommandOutcome CBookCommands::WriteVCardExport(const CVCardExport& job,
                                                platform::WorkProgress* progress) {
    std::vector<Source> sources;
    sources.reserve(job.entries.size());
    // Each source points into job, so job must outlive WriteCards below.
    for (std::size_t i = 0; i < job.entries.size(); ++i)
        sources.push_back({&job.entries[i], &job.groups[i]});
    const QString& path = job.path;

    int missingPictures = 0;
    vcard::CWriteOptions options;
    options.version = job.version;
    options.page = job.page;
    if (progress != nullptr)
        options.goOn = [progress](std::size_t done, std::size_t total) {
            return progress->GoOn(done, total);
        };
    // Counts each picture that cannot be read; the count feeds the warning below.
    options.readPicture = [&missingPictures](const QString& picture) {
        std::optional<vcard::CPhoto> photo = vcard::ReadPictureFile(picture);
        if (!photo)
            ++missingPictures;
        return photo;
    };
    const std::string bytes = vcard::WriteCards(sources, options);
    // A cancelled export writes no file and returns an empty outcome with no message.
    if (progress != nullptr && progress->Cancelled())
        return {};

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

CCommandOutcome CBookCommands::ReadVCards(const QStringList& paths, CVCardImport& import,
                                          platform::WorkProgress* progress) {
    import = CVCardImport();
    CCommandOutcome outcome;
    // Each file is one part of the way.
    constexpr std::uint64_t kPart = 1000;
    std::uint64_t part = 0;
    vcard::ReadGoOn goOn;
    if (progress != nullptr)
        goOn = [&](std::size_t done, std::size_t total) {
            // Each file is kPart units of a total of kPart times the number of files; with 3
            // files, halfway through the second reports 1000 + 500 of 3000.
            return progress->GoOn(part * kPart + kPart * done / std::max<std::size_t>(total, 1),
                                  kPart * std::uint64_t(paths.size()));
        };
    const auto refuse = [&outcome](const QString& text) {
        outcome.messages.push_back({text + QStringLiteral("\nNothing was imported."),
                                    QStringLiteral("Import vCard"), platform::Icon::Warning,
                                    platform::Buttons::Ok});
        // The outcome goes back with done unset, and cards read from earlier files stay in import.
        return outcome;
    };
    for (const QString& path : paths) {
        const QString shown = QDir::toNativeSeparators(path);
        QFile file(path);
        // One unreadable file refuses the whole import, not just that file.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("The file\n%1\ncould not be read.").arg(shown));
        // Reading takes a few times the file in memory: a limit says so before it runs out.
        constexpr qint64 kMaxFile = qint64(256) << 20;
        const QString tooBig =
            QStringLiteral("The file\n%1\nis too big: Orvanta imports vCard files of up to 256 MB.")
                .arg(shown);
        // The size is checked before reading; a file that still cannot fit in memory reaches the
        // bad_alloc catch, which gives the same message.
        if (file.size() > kMaxFile)
            return refuse(tooBig);
        vcard::CReadResult read;
        try {
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                return refuse(QStringLiteral("The file\n%1\ncould not be read.").arg(shown));
            read = vcard::ReadCards(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                    goOn);
        } catch (const std::bad_alloc&) {
            return refuse(tooBig);
        }
        // A cancel ends the read with an empty outcome and no message.
        if (progress != nullptr && progress->Cancelled())
            return {};
        ++part;
        // A file without a single card refuses the import too, even when the other files hold
        // cards.
        if (read.cards.empty())
            return refuse(
                QStringLiteral("The file\n%1\nholds no vCard (no BEGIN:VCARD line).").arg(shown));
        // With more than one file, each problem starts with its file's name, so the list shows
        // where it came from.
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
    // Every card must carry exactly one category, and the same one. Two cards that each carry just
    // Friends offer Friends, but a card with Friends and Work falls back to the first file's base
    // name; with no paths at all, the name offered is empty.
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

std::vector<CCardMatch> CBookCommands::MatchCards(const CVCardImport& import) const {
    const CGroupStore& store = book_.Store();
    const TextCodec codec(store.GetCodePage());
    // Every entry of the book once, by what tells it apart; one person may be kept in
    // several groups.
    struct Known {
        // place is the entry's group and 1-based position, with kind Update, ready to become a
        // card's match.
        CCardMatch place;
        const CEntry* entry;
    };
    using Index = std::unordered_multimap<QString, Known>;
    Index byUid;
    Index byKey;
    Index byName;
    const std::string_view heading(vcard::kExtrasHeading);
    // A card Orvanta wrote names its entry by the UID made of the entry's names then;
    // worth making for every entry only when such a card comes.
    const bool nameUids =
        std::any_of(import.cards.begin(), import.cards.end(), [](const vcard::CCard& card) {
            return !card.uid.trimmed().isEmpty() && !vcard::IsLastingUid(card.uid);
        });
    for (int group = 0; group < store.GetGroupCount(); ++group) {
        // Counts every item of the group, the placeholder included, so positions follow the group
        // as it is stored.
        int position = 0;
        for (const CEntry& entry : store.Group(group)) {
            ++position;
            if (entry.IsPlaceholder())
                continue;
            const Known place{{CCardMatch::Kind::Update, group, position}, &entry};
            if (entry.Get(CEntry::Field::Note).find(heading) != std::string_view::npos) {
                const QString uid = vcard::UidOfNote(codec.ToUi(entry.Get(CEntry::Field::Note)));
                if (!uid.isEmpty())
                    byUid.emplace(uid, place);
            }
            if (nameUids)
                byUid.emplace(vcard::CardUid(entry, store.GroupName(group)), place);
            // An entry without an e-mail address gets no e-mail key, but every entry gets a name
            // key.
            if (const QString key = IdentityKey(entry, codec, true); !key.isEmpty())
                byKey.emplace(key, place);
            byName.emplace(IdentityKey(entry, codec, false), place);
        }
    }
    // An entry answers for one card of the import only.
    std::set<std::pair<int, int>> claimed;
    std::vector<CCardMatch> matches;
    matches.reserve(import.cards.size());
    for (const vcard::CCard& card : import.cards) {
        // The card as an entry with no group, used only to build its keys.
        const CEntry plain = vcard::EntryOfCard(card, codec, {});
        // A UID an entry keeps names it, whatever made it.
        const bool lasting = vcard::IsLastingUid(card.uid) || byUid.count(card.uid.trimmed()) > 0;
        const Index& strong = lasting ? byUid : byKey;
        const QString strongKey = lasting ? card.uid.trimmed() : IdentityKey(plain, codec, true);
        CCardMatch match;
        // The very same entry first, wherever it is; else the first the card's UID or
        // e-mail address names. Names alone find only the very same entry.
        for (const auto& [index, key, update] :
             {std::tuple{&strong, strongKey, true},
              std::tuple{static_cast<const Index*>(&byName), IdentityKey(plain, codec, false),
                         false}}) {
            // An empty key, such as that of a card with no e-mail address, skips that index.
            if (key.isEmpty())
                continue;
            const auto [from, to] = index->equal_range(key);
            // Every unclaimed candidate is tried until one has the same contents. Failing that,
            // the first unclaimed candidate of the strong index becomes an Update; the name index
            // can only give Unchanged.
            for (auto at = from; at != to && match.kind != CCardMatch::Kind::Unchanged; ++at) {
                const CCardMatch& place = at->second.place;
                if (claimed.count({place.group, place.position}) != 0)
                    continue;
                const CEntry entry =
                    vcard::EntryOfCard(card, codec, codec.ToUi(store.GroupName(place.group)));
                if (SameContents(entry, *at->second.entry)) {
                    match = place;
                    match.kind = CCardMatch::Kind::Unchanged;
                } else if (update && match.kind == CCardMatch::Kind::New) {
                    match = place;
                }
            }
            // A match from the strong index ends the search; the name index is tried only while
            // the card is still New.
            if (match.kind != CCardMatch::Kind::New)
                break;
        }
        // Claiming keeps two cards off one entry: with two identical cards and one matching entry,
        // the first card is Unchanged and the second New.
        if (match.kind != CCardMatch::Kind::New)
            claimed.insert({match.group, match.position});
        matches.push_back(match);
    }
    return matches;
}

bool CBookCommands::NeedsGroup(const CVCardImport& import) const {
    // Runs the full matching; ImportVCards does its own matching again.
    return AnyNew(MatchCards(import));
}

CCommandOutcome CBookCommands::ImportVCards(const CVCardImport& import,
                                            const PhotoConverter& makeShowable) {
    const std::vector<CCardMatch> matches = MatchCards(import);
    CGroupStore& store = Store();
    const TextCodec codec(store.GetCodePage());
    // made only tells whether a group was opened; when it was not, any New card goes into whatever
    // group is current.
    const bool made = AnyNew(matches) && OpenNewGroup();
    newGroup_.reset();
    const QString folder = QFileInfo(book_.Path()).absolutePath();
    // Read after OpenNewGroup, so it names the group that new entries go into.
    const QString group = codec.ToUi(store.GroupName(store.CurrentGroup()));
    QStringList problems = import.problems;
    constexpr int kMaxPhotos = 10000;
    constexpr std::size_t kMaxPhotoTotal = 512u << 20;
    int photos = 0;
    std::size_t photoBytes = 0;
    const auto savePhotos = [&](const vcard::CCard& card, QString& picture, QStringList& more) {
        for (vcard::CPhoto photo : card.photos) {
            QString name = card.fullName;
            if (name.isEmpty())
                name = (card.firstName + QLatin1Char(' ') + card.lastName).trimmed();
            // Only pictures, and not without end.
            if (vcard::PhotoTypeOf(photo.bytes).empty()) {
                problems << vcard::ReadyPhoto(photo, name, {});
                continue;
            }
            // Every typed photo raises the count, refused ones too; a photo over the single-photo
            // limit is not added to the running total, because the || stops before the addition.
            if (++photos > kMaxPhotos || photo.bytes.size() > vcard::kMaxPhotoBytes ||
                (photoBytes += photo.bytes.size()) > kMaxPhotoTotal) {
                problems << QStringLiteral("The picture of %1 was left out: an import keeps at "
                                           "most %2 pictures of up to 16 MB, 512 MB in all.")
                                .arg(name)
                                .arg(kMaxPhotos);
                continue;
            }
            if (const QString problem = vcard::ReadyPhoto(photo, name, makeShowable);
                !problem.isEmpty()) {
                problems << problem;
                continue;
            }
            // The first saved photo becomes the entry's picture and the rest go to more; a failed
            // save only adds a problem.
            const QString saved = vcard::SavePhoto(photo, folder, name);
            if (saved.isEmpty())
                problems << QStringLiteral("The picture of %1 could not be saved in %2.")
                                .arg(name, QDir::toNativeSeparators(folder));
            else if (picture.isEmpty())
                picture = saved;
            else
                more << saved;
        }
    };
    // Updates first, by place, so that the walk through each group stays linear.
    std::vector<std::size_t> updates;
    int added = 0;
    int unchanged = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (matches[i].kind == CCardMatch::Kind::Update)
            updates.push_back(i);
        else if (matches[i].kind == CCardMatch::Kind::Unchanged)
            ++unchanged;
    }
    // Sorted by group, then position; all updates run before any entry is added, because adding in
    // front would shift the positions that matches hold.
    std::sort(updates.begin(), updates.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(matches[a].group, matches[a].position) <
               std::pair(matches[b].group, matches[b].position);
    });
    for (const std::size_t i : updates) {
        const vcard::CCard& card = import.cards[i];
        CGroupList& list = store.Group(matches[i].group);
        const CEntry* old = list.EntryAt(matches[i].position);
        QString picture;
        QStringList more;
        savePhotos(card, picture, more);
        // Without a new photo, the entry keeps its old picture.
        if (picture.isEmpty())
            picture = codec.ToUi(old->Get(CEntry::Field::Picture));
        const QString oldGroup = codec.ToUi(old->Get(CEntry::Field::GroupName));
        CEntry entry = vcard::EntryOfCard(card, codec, oldGroup, picture, more);
        // The old group name is put back as stored bytes, so the round trip through UI text cannot
        // alter it.
        entry.SetGroupName(old->Get(CEntry::Field::GroupName));
        list.ReplaceEntry(matches[i].position, std::move(entry));
    }
    // New entries go in front: the last card first, so that the group lists them in
    // the files' order.
    for (std::size_t i = import.cards.size(); i-- > 0;) {
        if (matches[i].kind != CCardMatch::Kind::New)
            continue;
        const vcard::CCard& card = import.cards[i];
        QString picture;
        QStringList more;
        savePhotos(card, picture, more);
        // Each entry goes into the current group, which after OpenNewGroup is the new one.
        store.AddEntry(vcard::EntryOfCard(card, codec, group, picture, more));
        ++added;
    }
    // The selection goes back to 0, since the additions in front moved every position.
    selected_ = 0;
    lastImport_ = {added, int(updates.size()), unchanged, store.CurrentGroup()};
    constexpr unsigned kGroups =
        CCommandOutcome::GroupSelector | CCommandOutcome::GroupCommands | CCommandOutcome::Card;
    CCommandOutcome outcome = CCommandOutcome::Done(
        added > 0 || !updates.empty(), CCommandOutcome::NameList | (made ? kGroups : 0u), 0);
    // The import line appears when something was added, or when nothing matched at all. 2 cards
    // that are both unchanged give "No new entries." followed by the unchanged line, while 3 New
    // cards give "3 entries imported into the group".
    QString text = added > 0 || (updates.empty() && unchanged == 0)
                       ? QStringLiteral("Import Complete\n\n%1 imported into the group %2.")
                             .arg(Entries(added), group)
                       : QStringLiteral("Import Complete\n\nNo new entries.");
    if (!updates.empty())
        text += QStringLiteral("\n%1 the book already held updated where they are.")
                    .arg(Entries(int(updates.size())));
    if (unchanged > 0)
        text += QStringLiteral("\n%1 the book already held as they are left unchanged.")
                    .arg(Entries(unchanged));
    if (!problems.isEmpty())
        text += QStringLiteral("\n\n") + ProblemList(problems);
    outcome.messages.push_back(
        {text, QStringLiteral("Import vCard"),
         problems.isEmpty() ? platform::Icon::Information : platform::Icon::Warning,
         platform::Buttons::Ok});
    return outcome;
}
