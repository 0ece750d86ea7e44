#pragma once

#include <string>
#include <string_view>

// Quoted-printable (RFC 2045, section 6.7) of a text whose line breaks are CR LF.
// The breaks stay hard breaks; longer lines get soft breaks so that no encoded line
// is longer than 76 characters; blanks at the end of a line are encoded so that
// mail relays cannot strip them. Any CR or LF that is not part of a CR LF pair is
// encoded as a byte, so give it a text whose line ends are already normalised.
std::string EncodeQuotedPrintable(std::string_view text);
