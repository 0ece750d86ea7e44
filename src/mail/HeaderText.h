#pragma once

#include <string>
#include <string_view>

// The pieces of RFC 5322 and MIME header syntax the composer writes.

// Where the quoted string ("..." with backslash escapes) opening at open ends, or
// npos when it never does.
std::size_t QuoteEnd(std::string_view text, std::size_t open);

// The first ch at or after from that does not stand inside a quoted string, or npos.
// A quote that is never closed is an ordinary character.
std::size_t FindUnquoted(std::string_view text, char ch, std::size_t from = 0);

// True when the text is one quoted string from its first to its last byte.
bool IsQuotedString(std::string_view text);

// text as a quoted string: backslash before every double quote and backslash.
std::string QuotedString(std::string_view text);

// True when an ASCII display name holds a character that RFC 5322 reserves
// ("Smith, John" would be read as two mailboxes), so it must go in quotes.
bool NeedsQuotes(std::string_view displayName);

// text as one RFC 2047 encoded word in charset when it holds bytes beyond ASCII,
// otherwise as it is.
std::string EncodedWord(std::string_view text, std::string_view charset);

// text as RFC 2047 encoded words, separated by blanks, each short enough for a
// header line and never cutting a UTF-8 character; ASCII text stays as it is unless
// a word of it is too long to be folded onto a line SMTP accepts.
std::string EncodedWords(std::string_view text, std::string_view charset);

// One header line (without its CR LF) folded at RFC 5322 folding points so that no
// line is longer than 78 characters where it can be helped: before a blank, or
// after a comma outside quotes (where a blank is added). A line that has no such
// point stays long.
std::string FoldHeaderLine(std::string_view line);

// One MIME parameter, "; name=value": a token as it is, other ASCII values as a
// quoted string, and values beyond ASCII in RFC 2231 form (name*=utf-8''...).
std::string MimeParameter(std::string_view name, std::string_view value, std::string_view charset);
