/*
 * Hands the selected entry to a separate note program. The entry is copied into the store's
 * working entry, and PostText turns its fields and the book's labels into one text. That text is
 * written to a temporary file, and the program is started with the file's name. Any failure along
 * the way ends in a warning message, not a started program.
 */
#include "app/BookCommands.h"
#include "note/PostFields.h"
#include "store/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

// Post: the selected entry handed to the desktop note program.

QString CBookCommands::PostProgram(const QString& folder) {
    // The program is looked for right in folder, under that exact name, with no extension added.
    return QDir(folder).filePath(QStringLiteral("orvpost"));
}

QString CBookCommands::PostText() {
    using note::PostField;
    CGroupStore& store = Store();
    // Reads the working entry, not the selection: Post fills it first, so a call on its own sends
    // whatever the working entry last held.
    const CEntry& entry = store.WorkingEntry();
    const CFieldLabels& labels = book_.Labels();
    const TextCodec codec(store.GetCodePage());
    note::CPostFields fields;
    // Every value, whether it is entry bytes or a label, is converted from the store's code page
    // to UI text before it is set.
    const auto set = [&](PostField field, std::string_view bytes) {
        fields.Set(field, codec.ToUi(bytes));
    };
    using F = CEntry::Field;
    set(PostField::Note, entry.Get(F::Note));
    set(PostField::CompanyName, entry.Get(F::CompanyName));
    set(PostField::EmailAddress, entry.Get(F::EmailAddress));
    set(PostField::FaxNumber, entry.Get(F::FaxNumber));
    set(PostField::GroupName, store.GroupName(store.CurrentGroup()));
    set(PostField::HomePhone, entry.Get(F::HomePhone));
    set(PostField::Homepage, entry.Get(F::Homepage));
    set(PostField::MobilePhone, entry.Get(F::MobilePhone));
    set(PostField::FullName, entry.GetFullName());
    set(PostField::PagerNumber, entry.Get(F::PagerNumber));
    set(PostField::Picture, entry.Get(F::Picture));
    set(PostField::CityLine, entry.GetCityStateZip());
    set(PostField::StreetAddress, entry.Get(F::StreetAddress));
    set(PostField::WorkPhone, entry.Get(F::WorkPhone));
    set(PostField::Country, entry.Get(F::Country));
    set(PostField::WorkLabel, labels.Get(CFieldLabels::Work));
    set(PostField::HomeLabel, labels.Get(CFieldLabels::Home));
    set(PostField::FaxLabel, labels.Get(CFieldLabels::Fax));
    set(PostField::PagerLabel, labels.Get(CFieldLabels::Pager));
    set(PostField::MobileLabel, labels.Get(CFieldLabels::Mobile));
    return note::JoinPostFields(fields);
}

CCommandOutcome CBookCommands::Post(const QString& folder, platform::Desktop& desktop) {
    CEntry& working = Store().WorkingEntry();
    // Cleared first, so with no selection the note gets an empty entry and not the one worked on
    // before.
    working.Clear();
    if (const CEntry* stored = SelectedEntry())
        working = *stored;
    const QString program = PostProgram(folder);
    // Checked before any file is written, so a missing program leaves no temporary file behind.
    if (!QFileInfo(program).isFile()) {
        CCommandOutcome outcome;
        outcome.messages.push_back({QStringLiteral("Orvanta Poster is not found."),
                                    QStringLiteral("ORVPoster"), platform::Icon::Warning,
                                    platform::Buttons::Ok});
        return outcome;
    }
    // Made readable by its owner only; the note removes it once read.
    QTemporaryFile handed(
        QDir(note::PostFileFolder()).filePath(QLatin1String(note::kPostFilePrefix) + "XXXXXX"));
    // The file must outlive this object, because the started program reads it later.
    handed.setAutoRemove(false);
    const QByteArray text = PostText().toUtf8();
    const bool opened = handed.open();
    const bool written = opened && handed.write(text) == text.size() && handed.flush();
    // Holds the error of the failed open, write or flush; it is read before close.
    const QString writeError = handed.errorString();
    handed.close();
    if (!written || !desktop.StartDetached(
                        program, {QLatin1String(note::kFieldsFileOption), handed.fileName()})) {
        // Removes a file that was created but not handed over; if open failed there is no file to
        // remove.
        if (opened)
            QFile::remove(handed.fileName());
        CCommandOutcome outcome;
        outcome.messages.push_back(
            {written
                 ? QStringLiteral("Orvanta Poster could not be started.")
                 : QStringLiteral("The entry could not be handed to Orvanta Poster: ") + writeError,
             QStringLiteral("ORVPoster"), platform::Icon::Warning, platform::Buttons::Ok});
        return outcome;
    }
    return CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
}
