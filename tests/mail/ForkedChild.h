#pragma once

#include <cerrno>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a forked child (nothing of Qt Test in it: it returns its verdict as
// an exit code) and gives that code, or -1 when the child did not exit by itself:
// killed by a signal, which is how a crash or an uncaught exception ends it. For
// what must not happen to the test program itself: a memory limit, another user.
template <typename Body> int ExitCodeInChild(Body body) {
    const pid_t child = ::fork();
    if (child < 0)
        return -2;
    if (child == 0)
        ::_exit(body());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user and group that own nothing, for a child that must be refused a file even
// when the tests run as root.
inline bool BecomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}
