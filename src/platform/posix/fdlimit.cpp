#include "posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>

static bool raisefdlimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

static bool (*relief)() = nullptr;

void whenoutofhandles(bool (*letgo)())
{
    relief = letgo;
}

// Out of descriptors: the soft limit is raised to the hard one, or, at the hard limit, the
// ones others hold are let go.
int openretry(int dirfd, const char *path, int flags)
{
    int fd = openat(dirfd, path, flags);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) &&
        ((errno == EMFILE && raisefdlimit()) || (relief != nullptr && relief())))
        fd = openat(dirfd, path, flags);
    return fd;
}

int openretry(const char *path, int flags)
{
    return openretry(AT_FDCWD, path, flags);
}
