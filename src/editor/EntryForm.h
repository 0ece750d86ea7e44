#pragma once

#include "store/Entry.h"
#include "store/FieldLabels.h"
#include "store/TextCodec.h"

#include <QString>
#include <array>

// One row of the editor's Information page: its label, its box and the field it edits.
struct EditorRow {
    int labelId;    // number of the label control
    int editId;     // number of the edit box
    int fieldLabel; // index into CFieldLabels, or -1 for the fixed label
    CEntry::Field field;
    const char* fixedLabel; // the label of a row whose text is never changed
};

// The numbers of the Information page's labels and boxes, row by row.
inline constexpr int kIdCompanyNameLabel = 1139;
inline constexpr int kIdCompanyNameBox = 1070;
inline constexpr int kIdFirstNameLabel = 1140;
inline constexpr int kIdFirstNameBox = 1002;
inline constexpr int kIdLastNameLabel = 1141;
inline constexpr int kIdLastNameBox = 1003;
inline constexpr int kIdWorkLabel = 1142;
inline constexpr int kIdWorkBox = 1108;
inline constexpr int kIdHomeLabel = 1143;
inline constexpr int kIdHomeBox = 1004;
inline constexpr int kIdFaxLabel = 1144;
inline constexpr int kIdFaxBox = 1068;
inline constexpr int kIdPagerLabel = 1145;
inline constexpr int kIdPagerBox = 1067;
inline constexpr int kIdMobileLabel = 1146;
inline constexpr int kIdMobileBox = 1099;
inline constexpr int kIdStreetAddressLabel = 1147;
inline constexpr int kIdStreetAddressBox = 1005;
inline constexpr int kIdCityLabel = 1148;
inline constexpr int kIdCityBox = 1007;
inline constexpr int kIdStateLabel = 1149;
inline constexpr int kIdStateBox = 1008;
inline constexpr int kIdZipCodeLabel = 1150;
inline constexpr int kIdZipCodeBox = 1009;
inline constexpr int kIdCountryLabel = 1151;
inline constexpr int kIdCountryBox = 1116;
inline constexpr int kIdEmailAddressLabel = 1152;
inline constexpr int kIdEmailAddressBox = 1010;
inline constexpr int kIdHomepageLabel = 1153;
inline constexpr int kIdHomepageBox = 1058;
inline constexpr int kIdPictureLabel = 1154;
inline constexpr int kIdPictureBox = 1074;

// The rows top to bottom, in tab order.
inline constexpr int kEditorRowCount = 16;
extern const std::array<EditorRow, kEditorRowCount> kEditorRows;

// Rows the editor's rules look at.
inline constexpr int kRowCompanyName = 0;
inline constexpr int kRowFirstName = 1;
inline constexpr int kRowEmailAddress = 13;
inline constexpr int kRowPicture = 15;

// The label a row shows: the file's field label, or the default when that is empty.
QString RowLabel(const CFieldLabels& labels, int row, const TextCodec& codec);

// The texts the entry editor shows and edits, and its rules. No widgets: the pages
// move texts between their boxes and a form.
class CEntryForm {
public:
    void Load(const CEntry& entry, const TextCodec& codec);

    QString& Text(int row) { return texts_[std::size_t(row)]; }
    const QString& Text(int row) const { return texts_[std::size_t(row)]; }
    QString note;

    // OK is offered while First Name or Company Name holds anything, blanks included.
    bool HasName() const;
    // An address must contain an "@" somewhere; an empty one is allowed.
    bool HasAcceptableEmail() const;

    // Writes the sixteen rows into entry, and the note too when withNote. Group Name
    // and every other field stay as they are; texts go in exactly as typed.
    void Apply(CEntry& entry, const TextCodec& codec, bool withNote) const;

private:
    std::array<QString, kEditorRowCount> texts_;
};
