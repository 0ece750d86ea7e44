#pragma once

#include "cli/CliRun.h"
#include "store/ContactBook.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What the command-line program's commands share.
namespace cli {

void Write(QIODevice* device, const QString& text);
// Tells text on the error stream, after the program's name; returns status.
int Fail(Context& context, int status, const QString& text);

// The arguments after the command: options with a value, and plain words.
struct Arguments {
    QString command;
    QStringList words;
    QString book;
    QString group;
    QString format;
    QString output;
    bool help = false;
    bool version = false;
    QString error;
};

Arguments Parse(const QStringList& arguments);

// The book read whole, or the status to end with.
struct LoadedBook {
    std::unique_ptr<CContactBook> book;
    int status = kOk;
    // With ReadGroups: the groups the command works on.
    std::vector<int> groups;
};

// Reads the book at path, asking for its password when it has one. A book that is not
// there is refused, or with create made as Orvanta makes it at its first start.
LoadedBook ReadBook(const QString& path, Context& context, bool create = false);

// The same, with the group named (or every group when name is null); a name that is
// no group's is refused.
LoadedBook ReadGroups(const QString& path, Context& context, const QString& name);

// A command is done with the book.
void Finish(LoadedBook& loaded, const Context& context);

// The groups a command works on: the one named, or every group when name is null;
// empty when no group has that name.
std::vector<int> ChosenGroups(const CGroupStore& store, const QString& name);

int Export(const Arguments& arguments, const QString& path, Context& context);
int Import(const Arguments& arguments, const QString& path, Context& context);

} // namespace cli
