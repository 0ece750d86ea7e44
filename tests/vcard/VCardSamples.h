#pragma once

#include "TestFiles.h"
#include "store/Entry.h"

#include <QString>
#include <QStringList>
#include <string>

namespace orvtest {

// An entry with every field filled, with the characters a card must escape, a note
// of two lines and letters beyond ASCII; no picture.
inline CEntry FullEntry() {
    CEntry entry;
    entry.SetFirstName("Grace");
    entry.SetLastName("Hopper");
    entry.SetCompanyName("Navy, Yale; Harvard");
    entry.SetWorkPhone("555-0100");
    entry.SetHomePhone("555-0101");
    entry.SetFaxNumber("555-0102");
    entry.SetPagerNumber("555-0103");
    entry.SetMobilePhone("555-0104");
    entry.SetStreetAddress("1 Main St, Apt 2");
    entry.SetCity("K\xc3\xb8"
                  "benhavn");
    entry.SetState("VA");
    entry.SetZipCode("22201");
    entry.SetCountry("USA");
    entry.SetEmailAddress("grace@navy.example");
    entry.SetHomepage("https://example.org/grace?a=1,b=2;c");
    entry.SetNote("First line; with \\ and, commas\r\nSecond line \xe2\x98\x8e");
    return entry;
}

// The lines of a card with its folds undone; CR LF line ends required.
inline QStringList Unfolded(const std::string& bytes) {
    QStringList lines;
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char(' ')) && !lines.isEmpty())
            lines.last() += line.mid(1);
        else
            lines << line;
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

inline QString PicturePath(const QString& name) {
    return DataPath(QStringLiteral("pictures/") + name);
}

inline QString VCardPath(const QString& name) {
    return DataPath(QStringLiteral("vcard/") + name);
}

} // namespace orvtest
