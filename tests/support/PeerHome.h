#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace orvtest {

// Another program of Debian's run as its user would, in a home of its own, so that
// nothing of the machine's user's settings leaks in and nothing is left behind.
struct CPeerHome {
    QTemporaryDir home;

    // Runs program to its end; its standard output. ok is false, and what the
    // program said is printed, when it could not start, failed or took longer than a
    // minute (then it is killed, so a hang fails the test rather than stops it). Its
    // standard input holds input and then ends, so a question it asks beyond that is
    // answered with an end of file.
    QByteArray Run(const QString& program, const QStringList& arguments, bool* ok,
                   QByteArray* errors = nullptr, const QByteArray& input = {});
    // A khard configuration over one folder of cards, as the address book "orvanta".
    QString KhardConfig(const QString& folder);
};

} // namespace orvtest
