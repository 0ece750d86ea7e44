#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

// vCard, the address book format every other address book on Linux speaks: written
// as version 4.0 (RFC 6350) or 3.0 (RFC 2426), read in 2.1, 3.0 and 4.0. Widget-free,
// so that the main window and a command-line program share it.
namespace vcard {

enum class Version { V3, V4 };

// A picture carried inside a card.
struct CPhoto {
    std::string bytes;
    // Lower-case image subtype ("jpeg", "bmp", "png", "gif"); empty when unknown.
    std::string type;
};

// One card as read, in Unicode, mapped onto the fields of an entry. Whatever has
// no field of its own is kept in extras, each a short label and its value, in the
// order the card holds them.
struct CCard {
    QString firstName;
    QString lastName;
    QString companyName;
    QString homePhone;
    QString workPhone;
    QString faxNumber;
    QString pagerNumber;
    QString mobilePhone;
    QString streetAddress;
    QString city;
    QString state;
    QString zipCode;
    QString country;
    QString emailAddress;
    QString homepage;
    QString note;
    // FN, as the card spells the whole name.
    QString fullName;
    // UID: who the card is, from one export or sync to the next.
    QString uid;
    QStringList categories;
    // Inline pictures; the first is the entry's picture.
    std::vector<CPhoto> photos;
    std::vector<std::pair<QString, QString>> extras;
};

// The words a note uses for the properties an entry has no field for, by property
// name ("BDAY" is "Birthday"); a property not named here goes by its own name.
const std::vector<std::pair<const char*, const char*>>& PropertyLabels();

// The image subtype of picture bytes, judged from their first bytes; the extension
// of the file name as a fallback; empty when neither tells.
std::string PhotoTypeOf(const std::string& bytes, const QString& fileName = {});
// The file extension pictures of that type are saved with ("jpg" for JPEG, which
// is the one the card shows).
QString PhotoExtension(const std::string& type);

} // namespace vcard
