#pragma once

#include <QString>
#include <optional>

namespace cli {

// Asks on the controlling terminal, not echoing what is typed. Nothing when the
// program has no terminal (run by a mail client, say) or the input ended.
std::optional<QString> AskOnTerminal(const QString& prompt);

} // namespace cli
