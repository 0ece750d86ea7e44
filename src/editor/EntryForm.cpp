#include "editor/EntryForm.h"

using F = CEntry::Field;

const std::array<EditorRow, kEditorRowCount> kEditorRows = {{
    {1139, 1070, CFieldLabels::CompanyName, F::CompanyName, nullptr},
    {1140, 1002, CFieldLabels::FirstName, F::FirstName, nullptr},
    {1141, 1003, CFieldLabels::LastName, F::LastName, nullptr},
    {1142, 1108, CFieldLabels::Work, F::WorkPhone, nullptr},
    {1143, 1004, CFieldLabels::Home, F::HomePhone, nullptr},
    {1144, 1068, CFieldLabels::Fax, F::FaxNumber, nullptr},
    {1145, 1067, CFieldLabels::Pager, F::PagerNumber, nullptr},
    {1146, 1099, CFieldLabels::Mobile, F::MobilePhone, nullptr},
    {1147, 1005, CFieldLabels::StreetAddress, F::StreetAddress, nullptr},
    {1148, 1007, CFieldLabels::City, F::City, nullptr},
    {1149, 1008, CFieldLabels::State, F::State, nullptr},
    {1150, 1009, CFieldLabels::ZipCode, F::ZipCode, nullptr},
    {1151, 1116, CFieldLabels::Country, F::Country, nullptr},
    {1152, 1010, CFieldLabels::EmailAddress, F::EmailAddress, nullptr},
    {1153, 1058, CFieldLabels::Homepage, F::Homepage, nullptr},
    {1154, 1074, -1, F::Picture, "Pict&ure:"},
}};

QString RowLabel(const CFieldLabels& labels, int row, const TextCodec& codec) {
    const EditorRow& info = kEditorRows[std::size_t(row)];
    if (info.fieldLabel < 0)
        return QString::fromLatin1(info.fixedLabel);
    const std::string& text = labels.Get(info.fieldLabel);
    if (text.empty()) {
        const std::string_view fallback = CFieldLabels::Default(info.fieldLabel);
        return QString::fromLatin1(fallback.data(), qsizetype(fallback.size()));
    }
    return codec.ToUi(text);
}

void CEntryForm::Load(const CEntry& entry, const TextCodec& codec) {
    for (int row = 0; row < kEditorRowCount; ++row)
        Text(row) = codec.ToUi(entry.Get(kEditorRows[std::size_t(row)].field));
    note = codec.ToUi(entry.GetNote());
}

bool CEntryForm::HasName() const {
    return !Text(kRowFirstName).isEmpty() || !Text(kRowCompanyName).isEmpty();
}

bool CEntryForm::HasAcceptableEmail() const {
    const QString& address = Text(kRowEmailAddress);
    return address.isEmpty() || address.contains(QLatin1Char('@'));
}

void CEntryForm::Apply(CEntry& entry, const TextCodec& codec, bool withNote) const {
    for (int row = 0; row < kEditorRowCount; ++row)
        entry.Set(kEditorRows[std::size_t(row)].field, codec.FromUi(Text(row)));
    if (withNote)
        entry.SetNote(codec.FromUi(note));
}
