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
