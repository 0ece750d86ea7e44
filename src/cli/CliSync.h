#pragma once

#include "cli/CliSupport.h"
#include "platform/SecretStore.h"

namespace cli {

// sync [--group NAME]: the window's Sync Now without the window, with the account's
// password from secrets (which must outlive the command). When a running Orvanta holds
// the book, that window is asked to sync instead, and its report printed.
std::function<int(const Arguments&, const QString&, Context&)>
SyncCommand(platform::SecretStore& secrets);

} // namespace cli
