#pragma once

#include "DavTypes.h"

#include <QString>

namespace carddav {

// A failure of the request that was to do what ("list the cards") on host, as the user
// is told of it. detail is the reason behind it where the kind needs one: the
// network's own words, the seconds waited, the HTTP reason phrase, what was wrong
// with a reply; for RefusedAddress the whole message. secret (the password) is
// blotted out wherever it appears, so no reason quoted from elsewhere can show it.
CDavError MakeError(ErrorKind kind, int status, const QString& host, const QString& what,
                    const QString& detail, const QString& secret);

// text with every occurrence of secret replaced.
QString WithoutSecret(QString text, const QString& secret);

} // namespace carddav
