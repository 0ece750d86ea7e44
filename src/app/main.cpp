#include "app/ContactApp.h"

#include <QApplication>
#include <csignal>

int main(int argc, char* argv[]) {
    // A file-size limit makes a write fail, to be reported, instead of killing the
    // program with the user's work in it.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral("3.53"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    return CContactApp().InitInstance();
}
