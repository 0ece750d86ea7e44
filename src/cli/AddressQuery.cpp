/*
 * Answers a mail client's address query. QueryAddresses walks every group's entries that have an
 * e-mail address and keeps those whose name, company or address the matcher accepts, giving each
 * address-and-name pair once. QueryAnswer turns the matches into a status line followed by
 * TAB-separated lines, with OneColumn keeping every value inside its column.
 */
#include "cli/AddressQuery.h"

#include "groups/Search.h"

#include <QSet>

namespace cli {

namespace {

// Whom an entry stands for: its name, or its company when it has no name.
QString ShownName(const CEntry& entry, const TextCodec& codec) {
    QString name = codec.ToUi(entry.GetFullName()).trimmed();
    if (name.isEmpty())
        name = codec.ToUi(entry.Get(CEntry::Field::CompanyName)).trimmed();
    return name;
}

} // namespace

std::vector<AddressMatch> QueryAddresses(const CGroupStore& store, const QString& text) {
    const CodePage page = store.GetCodePage();
    const TextCodec codec(page);
    const CEntryMatcher matcher = CEntryMatcher::FromUi(text, page);
    std::vector<AddressMatch> matches;
    // Keyed on address and name together, so one address shown under two different names appears
    // twice.
    QSet<QPair<QString, QString>> given;
    for (int group = 0; group < store.GetGroupCount(); ++group) {
        QString groupName;
        for (const CEntry& entry : store.Group(group)) {
            const std::string_view address = entry.Get(CEntry::Field::EmailAddress);
            if (address.empty())
                continue;
            if (!matcher.MatchesName(entry) && !matcher.MatchesCompany(entry) &&
                !matcher.MatchesText(address))
                continue;
            AddressMatch match{
                OneColumn(codec.ToUi(address)).trimmed(), OneColumn(ShownName(entry, codec)), {}};
            // An address that is blank after trimming is skipped, as is a pair already given from
            // an earlier group.
            if (match.address.isEmpty() || given.contains({match.address, match.name}))
                continue;
            given.insert({match.address, match.name});
            // A null name means not yet converted, so each group's name is converted once and only
            // when it has a match, even when that name is empty.
            if (groupName.isNull())
                groupName = OneColumn(codec.ToUi(store.GroupName(group)));
            match.group = groupName;
            matches.push_back(std::move(match));
        }
    }
    return matches;
}

QByteArray QueryAnswer(const std::vector<AddressMatch>& matches, const QString& text) {
    QString answer;
    if (matches.empty())
        answer = QStringLiteral("Orvanta: no address found for \"%1\"\n").arg(OneColumn(text));
    else
        answer =
            QStringLiteral("Orvanta: %1 %2 found for \"%3\"\n")
                .arg(matches.size())
                .arg(matches.size() == 1 ? QStringLiteral("address") : QStringLiteral("addresses"))
                .arg(OneColumn(text));
    for (const AddressMatch& match : matches)
        answer += match.address + u'\t' + match.name + u'\t' + match.group + u'\n';
    return answer.toUtf8();
}

QString OneColumn(const QString& text) {
    QString column = text;
    for (QChar& ch : column) {
        if (ch == u'\t' || ch == u'\r' || ch == u'\n')
            ch = u' ';
    }
    return column;
}

} // namespace cli
