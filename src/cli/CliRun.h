#pragma once

#include "vcard/VCard.h"

#include <QIODevice>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The command-line program's commands over the core, without a process: the program
// itself only connects them to its standard streams and terminal.
namespace cli {

enum ExitStatus {
    kOk = 0,
    kNothingFound = 1, // a query without a match
    kUsage = 2,
    kCannotRead = 3,  // no book, a book that cannot be read, a wrong password
    kCannotWrite = 4, // the book is open in Orvanta, or the save failed
    kBadInput = 5,    // a file to import that cannot be read or holds no contact
    kSyncFailed = 6,  // nothing to sync, or a sync that stopped or was not recorded
    kBusy = 7,        // the running Orvanta could not sync just now: try again later
};

struct Arguments;

struct Context {
    QProcessEnvironment environment;
    QIODevice* out = nullptr;
    QIODevice* err = nullptr;
    // Asks for the book's password; nothing when it cannot be asked or was not given.
    std::function<std::optional<QString>(const QString& prompt)> askPassword;
    // Set by a process that ends right after: a book read whole is left to the end of
    // the process instead of being taken apart entry by entry.
    bool leaveBookToExit = false;
    // Turns an imported card's picture into one the card shows, as the window does
    // (vcard::MakeShowable, which needs Qt Gui); pictures stay as they came without.
    std::function<void(vcard::CPhoto& photo)> makeShowable;
    // The sync command (cli::SyncCommand), which needs the network; without it the
    // program cannot sync.
    std::function<int(const Arguments& arguments, const QString& path, Context& context)> sync;
};

// arguments: without the program's name.
int Run(const QStringList& arguments, Context& context);

QString HelpText();

} // namespace cli
