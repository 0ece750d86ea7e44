#pragma once

#include "note/PostFields.h"

#include <optional>
#include <vector>

// What a desktop note shows and what its menu copies, from the fields it was given.
namespace note {

// The note's texts, top to bottom: the body (names, numbers, address) measured
// without wrapping, which gives the note its width; the home-page link below it;
// then the note text with its heading, wrapped to that width.
struct CNoteText {
    QString body;
    bool link = false;
    QString note; // empty when the entry has no note
};
CNoteText NoteTextOf(const CPostFields& fields);

inline const QString kLinkText = QStringLiteral("Visit the Homepage");
// The link's area is measured a little wider than it is drawn.
inline const QString kLinkMeasure = QStringLiteral("Visite the Homepage");

// The note's menu: a Copy pop-up and Close.
namespace noteid {
inline constexpr int CopyFullName = 32771;
inline constexpr int CopyCompanyName = 32772;
inline constexpr int CopyEmailAddress = 32773;
inline constexpr int CopyWorkPhone = 32774;
inline constexpr int CopyHomePhone = 32775;
inline constexpr int CopyMobilePhone = 32776;
inline constexpr int CopyPagerNumber = 32777;
inline constexpr int CopyFaxNumber = 32778;
inline constexpr int CopyStreetAddress = 32779;
inline constexpr int CopyHomepage = 32780;
inline constexpr int CopyNote = 32781;
inline constexpr int CopyAllFields = 32782;
inline constexpr int CopyLetterAddress = 32783;
inline constexpr int Close = 32784;
} // namespace noteid

struct CCopyCommand {
    int id;
    const char* caption;
};
// The Copy pop-up's commands, in menu order.
const std::vector<CCopyCommand>& CopyCommands();
// What a copy command puts on the clipboard; none for an unknown one. Lines end
// with LF, the desktop's convention.
std::optional<QString> CopiedText(const CPostFields& fields, int id);

} // namespace note
