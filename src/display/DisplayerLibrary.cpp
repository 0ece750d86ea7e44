/*
 * Finds the display plug-in and binds its DrawDisplay entry. TryBind tries the candidate paths in
 * order and checks each one with LooksWhole before dlopen, so a truncated ELF file is passed over
 * instead of crashing the loader. The first file that loads ends the search, whether or not it
 * exports the symbol. The last reason met is handed back through error. BindOrExit wraps TryBind
 * and passes any failure to platform::FailFatal.
 */
#include "display/DisplayerLibrary.h"

#include "platform/ProgramFiles.h"
#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>

namespace displayer_library {

namespace {

// Whether every part the loader maps lies inside the file. A library cut short
// (a failed copy, a full disk) would otherwise be mapped past its end and kill the
// program with a bus error inside dlopen.
template <typename Header, typename Program>
bool SegmentsInside(const QByteArray& head, qint64 size) {
    Header header;
    if (head.size() < qsizetype(sizeof header))
        return false;
    std::memcpy(&header, head.constData(), sizeof header);
    // The end of the program header table is summed in 64 bits, so a huge e_phnum times the entry
    // size cannot wrap around.
    const quint64 tableEnd = quint64(header.e_phoff) + quint64(header.e_phnum) * sizeof(Program);
    // An entry size other than the struct's means the table cannot be read as Program records; a
    // table ending past the file is refused outright.
    if (header.e_phentsize != sizeof(Program) || tableEnd > quint64(size))
        return false;
    for (quint64 i = 0; i < header.e_phnum; ++i) {
        Program program;
        const quint64 at = quint64(header.e_phoff) + i * sizeof program;
        if (at + sizeof program > quint64(head.size()))
            return true; // beyond what was read; dlopen checks the rest itself
        std::memcpy(&program, head.constData() + at, sizeof program);
        // Only PT_LOAD segments are mapped from the file, and their file-backed part must end
        // inside it: p_offset 0x1000 plus p_filesz 0x3000 needs a file of at least 16384 bytes.
        if (program.p_type == PT_LOAD &&
            quint64(program.p_offset) + quint64(program.p_filesz) > quint64(size))
            return false;
    }
    return true;
}

bool LooksWhole(const QString& path, QString* reason) {
    QFile file(path);
    if (!file.exists())
        return true; // dlopen says what is missing
    // A file that exists but cannot be opened is left for dlopen to report.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(64 * 1024);
    const qint64 size = file.size();
    // The size test keeps head[EI_CLASS] readable, and a file without the ELF magic counts as not
    // whole; any class other than 64-bit is read with the 32-bit layouts.
    const bool elf = head.size() > EI_CLASS && std::memcmp(head.constData(), ELFMAG, SELFMAG) == 0;
    const bool whole =
        elf && (head[EI_CLASS] == ELFCLASS64 ? SegmentsInside<Elf64_Ehdr, Elf64_Phdr>(head, size)
                                             : SegmentsInside<Elf32_Ehdr, Elf32_Phdr>(head, size));
    if (!whole && reason)
        *reason = path + QStringLiteral(" is damaged: it is not a whole library");
    return whole;
}

} // namespace

QStringList DefaultCandidates() {
    return platform::ProgramFileCandidates(platform::ProgramFile::Library,
                                           QString::fromLatin1(kFileName));
}

DrawDisplayFunction TryBind(const QStringList& candidates, QString* error) {
    // An empty candidate list reports this reason.
    QString reason = QStringLiteral("no library to load");
    for (const QString& candidate : candidates) {
        if (!LooksWhole(candidate, &reason))
            continue;
        const QByteArray path = QFile::encodeName(candidate);
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here and not at
        // the first draw.
        void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            reason = QString::fromLocal8Bit(::dlerror());
            continue;
        }
        void* symbol = ::dlsym(handle, kDrawDisplaySymbol);
        if (!symbol) {
            reason = candidate + QStringLiteral(" does not export ") + kDrawDisplaySymbol;
            ::dlclose(handle);
            // break, not continue: a library that loads but lacks the export ends the search, as
            // the header states.
            break;
        }
        // The handle is deliberately never closed, so the library stays mapped for as long as the
        // returned pointer is used.
        return reinterpret_cast<DrawDisplayFunction>(symbol);
    }
    if (error)
        *error = reason;
    return nullptr;
}

DrawDisplayFunction BindOrExit(platform::Prompter& prompter, const QStringList& candidates) {
    if (const DrawDisplayFunction draw = TryBind(candidates))
        return draw;
    // The same missing-file text is shown for every failure, including a damaged file or a missing
    // export; TryBind's reason is not passed on.
    platform::FailFatal(prompter,
                        QString::fromLatin1(kFileName) +
                            QStringLiteral(" file is missing.\n\nThe program will terminate now"),
                        QStringLiteral("Error"));
}

} // namespace displayer_library
