#include "cli/CliRun.h"
#include "cli/TerminalPassword.h"
#include "vcard/ShowablePhoto.h"
#ifdef ORV_CLI_SYNC
#include "cli/CliSync.h"
#include "platform/KeychainSecretStore.h"
#endif

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    // A full disk or a size limit is reported by the save, not a killed process.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-cli"));
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    cli::Context context{QProcessEnvironment::systemEnvironment(),
                         &out,
                         &err,
                         cli::AskOnTerminal,
                         true,
                         vcard::MakeShowable,
                         {}};
#ifdef ORV_CLI_SYNC
    platform::KeychainSecretStore secrets;
    context.sync = cli::SyncCommand(secrets);
#endif
    const int status = cli::Run(QCoreApplication::arguments().mid(1), context);
    out.flush();
    err.flush();
    if (out.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "orvanta-cli: writing the output failed: %s\n",
                     qPrintable(out.errorString()));
        std::_Exit(status == cli::kOk ? cli::kCannotWrite : status);
    }
    // Taking a big book apart would cost more than reading it; the process ends anyway.
    std::_Exit(status);
}
