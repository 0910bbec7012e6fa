#include "platform/platform.h"

#include <cerrno>
#include <unistd.h>

// A terminal here takes the bytes of a name as they are.
void utf8console()
{
}

// Each line goes to the descriptor at once, in one write: nothing waits in a buffer for a
// kill to lose, and no line is left half written by one (a pipe takes a write of up to 4096
// bytes whole).
bool writetext(FILE *stream, const std::string &text)
{
    int fd = fileno(stream);
    for (size_t at = 0; at < text.size();) {
        ssize_t written = write(fd, text.data() + at, text.size() - at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += size_t(written);
    }
    return true;
}
