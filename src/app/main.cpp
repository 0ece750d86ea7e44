#include "app/ContactApp.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral("3.53"));
    QApplication::setDesktopFileName(QStringLiteral("orvanta"));
    return CContactApp().InitInstance();
}
