/*
 * Reads one line from the controlling terminal with echo turned off, giving the typed text, or
 * nothing when there is no terminal or the input ended before any character.
 */
#include "cli/TerminalPassword.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace cli {

std::optional<QString> AskOnTerminal(const QString& prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        return std::nullopt;
    const QByteArray shown = prompt.toLocal8Bit();
    (void)!::write(tty, shown.constData(), std::size_t(shown.size()));

    // When the terminal's settings cannot be read, the line is still read but echo is left as it
    // was; ECHONL keeps the newline echoed so later output starts on a fresh line.
    termios saved{};
    const bool quiet = ::tcgetattr(tty, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &silent);
    }
    std::string line;
    bool ended = false;
    for (;;) {
        char ch = 0;
        const ssize_t got = ::read(tty, &ch, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        if (ch == '\n')
            break;
        line += ch;
    }
    if (quiet)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    // A line cut short by end of input still counts when it holds characters.
    if (ended && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

} // namespace cli
