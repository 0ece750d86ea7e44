/*
 * Defines the Information page's row table and moves texts between entry fields and UI strings
 * through the codec. The kRow constants, the page's layout and its tab order all index into the
 * row order of kEditorRows, so moving a row changes all three.
 */
#include "editor/EntryForm.h"

using F = CEntry::Field;

// Only the picture row has fieldLabel -1 and a fixed text. The '&' in that text marks the label's
// mnemonic letter, as Qt labels read it.
const std::array<EditorRow, kEditorRowCount> kEditorRows = {{
    {kIdCompanyNameLabel, kIdCompanyNameBox, CFieldLabels::CompanyName, F::CompanyName, nullptr},
    {kIdFirstNameLabel, kIdFirstNameBox, CFieldLabels::FirstName, F::FirstName, nullptr},
    {kIdLastNameLabel, kIdLastNameBox, CFieldLabels::LastName, F::LastName, nullptr},
    {kIdWorkLabel, kIdWorkBox, CFieldLabels::Work, F::WorkPhone, nullptr},
    {kIdHomeLabel, kIdHomeBox, CFieldLabels::Home, F::HomePhone, nullptr},
    {kIdFaxLabel, kIdFaxBox, CFieldLabels::Fax, F::FaxNumber, nullptr},
    {kIdPagerLabel, kIdPagerBox, CFieldLabels::Pager, F::PagerNumber, nullptr},
    {kIdMobileLabel, kIdMobileBox, CFieldLabels::Mobile, F::MobilePhone, nullptr},
    {kIdStreetAddressLabel, kIdStreetAddressBox, CFieldLabels::StreetAddress, F::StreetAddress,
     nullptr},
    {kIdCityLabel, kIdCityBox, CFieldLabels::City, F::City, nullptr},
    {kIdStateLabel, kIdStateBox, CFieldLabels::State, F::State, nullptr},
    {kIdZipCodeLabel, kIdZipCodeBox, CFieldLabels::ZipCode, F::ZipCode, nullptr},
    {kIdCountryLabel, kIdCountryBox, CFieldLabels::Country, F::Country, nullptr},
    {kIdEmailAddressLabel, kIdEmailAddressBox, CFieldLabels::EmailAddress, F::EmailAddress,
     nullptr},
    {kIdHomepageLabel, kIdHomepageBox, CFieldLabels::Homepage, F::Homepage, nullptr},
    {kIdPictureLabel, kIdPictureBox, -1, F::Picture, "Pict&ure:"},
}};

QString RowLabel(const CFieldLabels& labels, int row, const TextCodec& codec) {
    const EditorRow& info = kEditorRows[std::size_t(row)];
    if (info.fieldLabel < 0)
        return QString::fromLatin1(info.fixedLabel);
    // An empty file label falls back to CFieldLabels::Default, read as Latin-1. A non-empty one
    // goes through the codec, as entry texts do.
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
    // Any text counts, so a single blank in First Name enables OK.
    return !Text(kRowFirstName).isEmpty() || !Text(kRowCompanyName).isEmpty();
}

bool CEntryForm::HasAcceptableEmail() const {
    const QString& address = Text(kRowEmailAddress);
    // Only the presence of '@' is checked: "x@" and "@" pass, and "abc" fails.
    return address.isEmpty() || address.contains(QLatin1Char('@'));
}

void CEntryForm::Apply(CEntry& entry, const TextCodec& codec, bool withNote) const {
    // Every row is written back, whether it changed or not.
    for (int row = 0; row < kEditorRowCount; ++row)
        entry.Set(kEditorRows[std::size_t(row)].field, codec.FromUi(Text(row)));
    if (withNote)
        entry.SetNote(codec.FromUi(note));
}
