#include "controls/UnstorableQuestion.h"

#include "platform/Prompter.h"

bool AcceptUnstorable(platform::Prompter& prompter, const TextCodec& codec, const QString& typed) {
    const QString lost = codec.Unstorable(typed);
    if (lost.isEmpty())
        return true;
    // A file from the old platform stays in its code page; say so rather than let the
    // characters turn into question marks unseen.
    return prompter.Message(
               {QStringLiteral("This address book is kept in the Windows-1252 code page, which "
                               "has no place for these characters: %1\nThey will be stored as "
                               "\"?\".")
                    .arg(lost),
                QStringLiteral("Oops..."), platform::Icon::Warning, platform::Buttons::OkCancel}) ==
           platform::Answer::Ok;
}
