#pragma once

#include "store/Entry.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The row of column names that spreadsheets and other address books write above
// their records: which field each column holds.
namespace exchange {

// The field a column name stands for: Orvanta's own names and those that the common
// address books and spreadsheets write, in English, German, French, Spanish,
// Italian, Portuguese and Dutch; case, accents, blanks and punctuation aside.
std::optional<CEntry::Field> FieldOfHeader(const QString& name);

// The field of each column when record is a row of column names (at least two of
// its values name a field, and they are at least half of those that are not empty);
// empty when it is a record of data. A field named twice goes to its first column.
std::vector<std::optional<CEntry::Field>> HeaderFields(const QStringList& record);

} // namespace exchange
