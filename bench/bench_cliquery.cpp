// What a mail client waits for at every address completion: the whole orvanta-cli
// process starting, reading the book and answering a query, against Debian's abook
// answering the same query over the same contacts, both run as processes.
#include "DataGenerator.h"
#include "RatioReport.h"
#include "store/DataFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// At a million contacts unless ORV_BENCH_ENTRIES says otherwise.
int EntryCount() {
    if (const char* value = std::getenv("ORV_BENCH_ENTRIES");
        value != nullptr && std::atoi(value) > 0)
        return std::atoi(value);
    return 1000000;
}

using F = CEntry::Field;
// Every field of a contact, under abook's names where it has one, so both programs
// read the same contacts whole.
const std::pair<const char*, F> kAbookFields[] = {
    {"email", F::EmailAddress},  {"address", F::StreetAddress}, {"city", F::City},
    {"state", F::State},         {"zip", F::ZipCode},           {"country", F::Country},
    {"phone", F::HomePhone},     {"workphone", F::WorkPhone},   {"fax", F::FaxNumber},
    {"mobile", F::MobilePhone},  {"url", F::Homepage},          {"notes", F::Note},
    {"company", F::CompanyName}, {"pager", F::PagerNumber},     {"picture", F::Picture},
};

struct Fixture {
    QTemporaryDir dir;
    std::string book;
    std::string abookFile;
    std::string text; // a name found in both books

    Fixture() {
        const GeneratedBook generated = GenerateBook(EntryCount(), 4, 7);
        datafile::CFileTrailer trailer;
        trailer.groupName0 = "Personal";
        trailer.groupName1 = "Business";
        book = dir.filePath(QStringLiteral("data.dat")).toStdString();
        if (const CSaveReport saved =
                CDataFile(QString::fromStdString(book)).Write(generated.store, trailer);
            !saved.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.text));
            std::exit(1);
        }
        // The same contacts in abook's own file.
        std::string contacts =
            "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n";
        int index = 0;
        for (int group = 0; group < generated.store.GetGroupCount(); ++group) {
            for (const CEntry& entry : generated.store.Group(group)) {
                contacts += "[" + std::to_string(index++) + "]\n";
                for (const auto& [key, field] : kAbookFields) {
                    std::string value(entry.Get(field));
                    for (char& ch : value) {
                        if (ch == '\r' || ch == '\n')
                            ch = ' '; // abook keeps a value on one line
                    }
                    contacts += key + ("=" + value) + "\n";
                }
                contacts += "name=" + entry.GetFullName() + "\n\n";
                if (index == generated.entries / 2)
                    text = entry.GetEmailAddress();
            }
        }
        abookFile = dir.filePath(QStringLiteral("addressbook")).toStdString();
        QFile file(QString::fromStdString(abookFile));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(contacts.data(), qint64(contacts.size())) != qint64(contacts.size())) {
            std::fprintf(stderr, "cannot write %s\n", abookFile.c_str());
            std::exit(1);
        }
        // abook reads its settings from the home folder: an empty one.
        setenv("HOME", dir.path().toLocal8Bit().constData(), 1);
    }
};

Fixture& Books() {
    static Fixture fixture;
    return fixture;
}

// Runs a program to its end with its output thrown away; false when it could not run
// or ended without an answer.
bool RunProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void OrvantaQuery(benchmark::State& state) {
    Fixture& books = Books();
    for (auto _ : state) {
        if (!RunProcess({ORV_CLI_PATH, "--book", books.book, "query", books.text})) {
            state.SkipWithError("orvanta-cli found nothing");
            break;
        }
    }
}

void AbookQuery(benchmark::State& state) {
    Fixture& books = Books();
    for (auto _ : state) {
        if (!RunProcess({"abook", "--datafile", books.abookFile, "--mutt-query", books.text})) {
            state.SkipWithError("abook did not answer (is Debian's abook installed?)");
            break;
        }
    }
}

} // namespace

BENCHMARK(AbookQuery)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OrvantaQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"OrvantaQuery/real_time", "AbookQuery/real_time", 0.5}});
}
