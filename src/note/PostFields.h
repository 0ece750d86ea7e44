#pragma once

#include <QString>
#include <QStringList>
#include <array>

// What the main program hands a desktop note: twenty texts on the note program's
// command line, each written as a caret, the text, a caret and a blank.
//
// A caret inside a text is written twice. Texts without carets therefore travel
// byte for byte in the plain format, and a caret no longer ends its field early:
// inside a field a caret is either followed by another one (a caret of the text)
// or by the blank that ends the field, never both.
namespace note {

enum class PostField {
    Note,
    CompanyName,
    EmailAddress,
    FaxNumber,
    GroupName,
    HomePhone,
    Homepage,
    MobilePhone,
    FullName,
    PagerNumber,
    Picture, // carried along, never shown
    CityLine,
    StreetAddress,
    WorkPhone,
    Country,
    WorkLabel,
    HomeLabel,
    FaxLabel,
    PagerLabel,
    MobileLabel,
};
inline constexpr int kPostFieldCount = 20;

class CPostFields {
public:
    const QString& Get(PostField field) const { return texts_[std::size_t(field)]; }
    void Set(PostField field, QString text) { texts_[std::size_t(field)] = std::move(text); }
    bool operator==(const CPostFields&) const = default;

private:
    std::array<QString, kPostFieldCount> texts_;
};

// The command-line text for fields.
QString JoinPostFields(const CPostFields& fields);
// The fields of a command-line text, in order: a field starts at the next caret and
// ends at the first caret that is not doubled. A field whose carets are missing is
// empty and leaves the rest of the text to the next one.
CPostFields ParsePostFields(QStringView text);

// The command line would show the entry to every user of the machine (and holds at most
// 128 KiB), so the main program hands the text over in a file only its owner can read:
// the option, then the file's path. The note reads the file and removes it.
inline constexpr const char* kFieldsFileOption = "--fields-file";
// Where those files are made, and how their names start; no other file is read.
QString PostFileFolder();
inline constexpr const char* kPostFilePrefix = "orvpost-";

// The note program's text: from the file its arguments name (the file is removed),
// or its arguments (the program itself not among them), joined by blanks as a shell
// would have split them.
QString PostText(const QStringList& arguments);
// Nothing to show: the note tells so and ends.
inline bool IsNoData(const QString& postText) {
    return postText.isEmpty();
}

} // namespace note
