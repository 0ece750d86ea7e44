/*
 * Recognises a row of column names and tells which entry field each column holds. Both the names
 * and the table spellings are reduced by Key to a comparable form. Names builds, once, a hash from
 * those keys to fields. FieldOfHeader looks up a single name. HeaderFields applies it to every
 * value of a row and decides whether the row is a header at all.
 */
#include "exchange/HeaderRow.h"

#include <QHash>
#include <algorithm>

namespace exchange {

namespace {

using F = CEntry::Field;

// A name as it is looked up: lower case, without accents, blanks or punctuation.
QString Key(const QString& name) {
    // NFKD splits accented letters into a base letter plus combining marks, and those marks fail
    // isLetterOrNumber below. So "Prénom" becomes "prenom" and "E-Mail-Adresse" becomes
    // "emailadresse".
    const QString decomposed = name.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString key;
    key.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        if (ch.isLetterOrNumber())
            key += ch;
    }
    // ß is spelled out, so "Straße" and "Strasse" get the same key "strasse".
    return key.replace(QStringLiteral("ß"), QStringLiteral("ss"));
}

const QHash<QString, F>& Names() {
    // A function-local static, so the table is built on the first call and shared by every later
    // lookup.
    static const QHash<QString, F> names = [] {
        const std::pair<F, std::vector<const char*>> table[] = {
            {F::FirstName,
             {"First Name", "Given Name", "First", "Given", "Forename", "Vorname", "Prénom",
              "Nombre", "Nome", "Primeiro nome", "Voornaam"}},
            {F::LastName,
             {"Last Name", "Family Name", "Surname", "Last", "Nachname", "Familienname", "Nom",
              "Nom de famille", "Apellido", "Apellidos", "Cognome", "Sobrenome", "Apelido",
              "Achternaam"}},
            {F::CompanyName,
             {"Company Name", "Company", "Organization", "Organisation", "Organization 1 - Name",
              "Organization Name", "Org", "Firma", "Unternehmen", "Société", "Entreprise",
              "Empresa", "Azienda", "Bedrijf"}},
            {F::HomePhone,
             {"Home Phone", "Phone", "Telephone", "Phone Number", "Primary Phone",
              "Phone 1 - Value", "Telefon", "Telefon privat", "Telefon (privat)", "Téléphone",
              "Téléphone domicile", "Teléfono", "Teléfono particular", "Telefono", "Telefone",
              "Telefoon"}},
            {F::WorkPhone,
             {"Work Phone", "Business Phone", "Office Phone", "Phone 2 - Value",
              "Telefon geschäftlich", "Telefon (geschäftlich)", "Téléphone bureau",
              "Téléphone professionnel", "Teléfono del trabajo", "Telefono ufficio",
              "Telefone comercial", "Telefoon werk"}},
            {F::FaxNumber,
             {"Fax Number", "Fax", "Home Fax", "Business Fax", "Work Fax", "Telefax",
              "Fax geschäftlich", "Télécopie"}},
            {F::PagerNumber, {"Pager Number", "Pager", "Beeper", "Pieper"}},
            {F::MobilePhone,
             {"Mobile Phone", "Mobile", "Mobile Number", "Cell", "Cell Phone", "Cellular", "Handy",
              "Mobiltelefon", "Mobil", "Portable", "Téléphone mobile", "Móvil", "Teléfono móvil",
              "Cellulare", "Celular", "Telemóvel", "Mobiel"}},
            {F::EmailAddress,
             {"Email Address", "Email", "E-mail Address", "E-mail", "Mail", "Primary Email",
              "E-mail 1 - Value", "Email 1", "E-Mail-Adresse", "Adresse e-mail", "Courriel",
              "Correo electrónico", "Correo", "Posta elettronica", "Endereço de e-mail",
              "E-mailadres"}},
            {F::Homepage,
             {"Homepage", "Home Page", "Web Page", "Web Page 1", "Website", "Web Site",
              "Website 1 - Value", "Web", "URL", "Webseite", "Site web", "Página web", "Sito web",
              "Site"}},
            {F::StreetAddress,
             {"Street Address",
              "Street",
              "Address",
              "Home Street",
              "Home Address",
              "Business Street",
              "Work Address",
              "Address 1 - Street",
              "Address Line 1",
              "Straße",
              "Strasse",
              "Adresse",
              "Rue",
              "Calle",
              "Dirección",
              "Indirizzo",
              "Via",
              "Rua",
              "Endereço",
              "Straat",
              "Adres"}},
            {F::City,
             {"City", "Town", "Home City", "Business City", "Work City", "Address 1 - City",
              "Locality", "Ort", "Stadt", "Wohnort", "Ville", "Ciudad", "Città", "Cidade", "Plaats",
              "Woonplaats"}},
            {F::State,
             {"State", "Province", "Region", "State/Province", "Home State", "Business State",
              "Work State", "Address 1 - Region", "Bundesland", "Région", "Provincia", "Estado",
              "Provincie"}},
            {F::ZipCode,
             {"Zip Code", "Zip", "Postal Code", "Postcode", "Post Code", "ZIP/Postal Code",
              "Home Postal Code", "Business Postal Code", "Home ZipCode", "Work ZipCode",
              "Address 1 - Postal Code", "PLZ", "Postleitzahl", "Code postal", "Código postal",
              "CAP", "CEP"}},
            {F::Country,
             {"Country", "Country/Region", "Home Country", "Home Country/Region",
              "Business Country/Region", "Work Country", "Address 1 - Country", "Land", "Pays",
              "País", "Paese", "Nazione"}},
            {F::Picture, {"Picture", "Photo", "BMP", "Image", "Foto", "Bild", "Fotografia"}},
            {F::Note,
             {"Note", "Notes", "Comment", "Comments", "Notiz", "Notizen", "Bemerkung",
              "Bemerkungen", "Remarque", "Remarques", "Nota", "Notas", "Note personali",
              "Opmerking", "Opmerkingen"}},
        };
        // Spellings that reduce to the same key collapse into one entry, such as "Telefon privat"
        // and "Telefon (privat)". QHash::insert replaces on an equal key, so the field of the
        // later table row wins.
        QHash<QString, F> map;
        for (const auto& [field, spellings] : table) {
            for (const char* name : spellings)
                map.insert(Key(QString::fromUtf8(name)), field);
        }
        return map;
    }();
    return names;
}

} // namespace

std::optional<CEntry::Field> FieldOfHeader(const QString& name) {
    // Names() is called twice but returns the same static hash, so constEnd belongs to the same
    // container as the iterator.
    const auto found = Names().constFind(Key(name));
    if (found == Names().constEnd())
        return std::nullopt;
    return *found;
}

std::vector<std::optional<CEntry::Field>> HeaderFields(const QStringList& record) {
    std::vector<std::optional<CEntry::Field>> fields;
    int named = 0;
    int filled = 0;
    for (const QString& value : record) {
        std::optional<CEntry::Field> field = FieldOfHeader(value);
        // A field already given to an earlier column is not assigned again; this later column gets
        // no field.
        const bool taken = field && std::find(fields.begin(), fields.end(), field) != fields.end();
        // Repeated names still count as named, even though their column gets no field.
        named += field ? 1 : 0;
        // Blank cells are left out of filled, so empty trailing columns do not weaken the test.
        filled += value.trimmed().isEmpty() ? 0 : 1;
        fields.push_back(taken ? std::nullopt : field);
    }
    // For example, "First Name, Last Name, Age, Hobby, Pet" has named 2 and filled 5; since 4 < 5
    // the row is taken as data. "First, Last, Notes" has named 3 and passes.
    if (named < 2 || named * 2 < filled)
        return {};
    return fields;
}

} // namespace exchange
