#include "display/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens a picture path only when it names a regular file, as a blocking descriptor that is closed
// on exec, and can wrap that descriptor in a stdio stream. On any failure the descriptor is
// closed, and -1 or nullptr is returned.
int OpenPictureFile(const std::string& path) {
    // Non-blocking, so that opening a named pipe does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    // fstat checks the descriptor already open, so the file tested is the file that will be read;
    // O_NONBLOCK is then cleared so that reads block normally.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::FILE* OpenPictureStream(const std::string& path) {
    const int fd = OpenPictureFile(path);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    // When fdopen fails the descriptor is still ours to close; on success, closing the stream
    // closes it.
    if (stream == nullptr)
        ::close(fd);
    return stream;
}
