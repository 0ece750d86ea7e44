/*
 * Runs external programs against a private home directory and writes a khard configuration into
 * it. Run points HOME and the XDG config, cache and data directories into that home, fixes the
 * locale, feeds optional standard input and waits up to a minute, killing the program if it runs
 * longer. It reports success through ok, logs the reason and both outputs when it fails, and
 * returns standard output. KhardConfig writes a configuration with one address book at the given
 * folder and returns the file's path.
 */
#include "PeerHome.h"

#include "TestFiles.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace orvtest {

namespace {

// Used both for the normal wait and for the wait after a kill.
constexpr int kRunLimitMs = 60000;

} // namespace

QByteArray CPeerHome::Run(const QString& program, const QStringList& arguments, bool* ok,
                          QByteArray* errors, const QByteArray& input) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    // A fixed locale keeps the programs' output and ordering the same on every machine.
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel gives the program end of file, so one that reads standard input does not
    // wait forever.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(kRunLimitMs);
    // A program that failed to start is already NotRunning, so only a hung one is killed; the
    // second wait reaps it.
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kRunLimitMs);
    }
    *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray error = process.readAllStandardError();
    if (!*ok) {
        // A finished program reports its exit code; one that never started reports Qt's error
        // string, and any other case is the timeout.
        const QString why = finished ? QStringLiteral("exit code %1").arg(process.exitCode())
                            : process.error() == QProcess::FailedToStart
                                ? process.errorString()
                                : QStringLiteral("no end within a minute");
        qWarning("%s %s failed (%s):\n%s\n%s", qPrintable(program),
                 qPrintable(arguments.join(QLatin1Char(' '))), qPrintable(why), error.constData(),
                 output.constData());
    }
    if (errors != nullptr)
        *errors = error;
    return output;
}

QString CPeerHome::KhardConfig(const QString& folder) {
    const QString path = home.filePath("khard.conf");
    // The editors are /bin/false so khard never starts an interactive editor during a test.
    WriteBytes(path, "[addressbooks]\n[[orvanta]]\npath = " + folder.toStdString() +
                         "/\n[general]\ndebug = no\ndefault_action = list\n"
                         "editor = /bin/false\nmerge_editor = /bin/false\n"
                         "[contact table]\ndisplay = first_name\nsort = last_name\n"
                         "[vcard]\npreferred_version = 4.0\nskip_unparsable = no\n");
    return path;
}

} // namespace orvtest
