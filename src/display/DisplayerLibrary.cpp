#include "display/DisplayerLibrary.h"

#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>

namespace displayer_library {

QStringList DefaultCandidates() {
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + kFileName;
    // A bare name makes dlopen search the usual places.
    candidates << QString::fromLatin1(kFileName);
    return candidates;
}

DrawDisplayFunction TryBind(const QStringList& candidates, QString* error) {
    QString reason = QStringLiteral("no library to load");
    for (const QString& candidate : candidates) {
        const QByteArray path = QFile::encodeName(candidate);
        void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            reason = QString::fromLocal8Bit(::dlerror());
            continue;
        }
        void* symbol = ::dlsym(handle, kDrawDisplaySymbol);
        if (!symbol) {
            reason = candidate + QStringLiteral(" does not export ") + kDrawDisplaySymbol;
            ::dlclose(handle);
            break;
        }
        return reinterpret_cast<DrawDisplayFunction>(symbol);
    }
    if (error)
        *error = reason;
    return nullptr;
}

DrawDisplayFunction BindOrExit(platform::Prompter& prompter, const QStringList& candidates) {
    if (const DrawDisplayFunction draw = TryBind(candidates))
        return draw;
    platform::FailFatal(prompter,
                        QString::fromLatin1(kFileName) +
                            QStringLiteral(" file is missing.\n\nThe program will terminate now"),
                        QStringLiteral("Error"));
}

} // namespace displayer_library
