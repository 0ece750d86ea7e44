/*
 * Starts the note program. It names the Qt application, builds the real prompter and desktop, and
 * hands the arguments without the program's own path to RunNote, whose result becomes the exit
 * code.
 */
#include "note/NoteDlg.h"
#include "platform/QtDesktop.h"
#include "platform/QtPrompter.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvpost"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta Poster"));
    QApplication::setApplicationVersion(QStringLiteral("3.53"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    platform::QtPrompter prompter;
    platform::QtDesktop desktop;
    return RunNote(QApplication::arguments().mid(1), prompter, desktop);
}
