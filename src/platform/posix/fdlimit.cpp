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

// Whether more descriptors may be had after an open failed: the soft limit raised to the
// hard one, or, at the hard limit (or with the system's table full), the ones others hold
// let go.
static bool morehandles()
{
    if (errno == EMFILE && raisefdlimit())
        return true;
    return (errno == EMFILE || errno == ENFILE) && relief != nullptr && relief();
}

int openretry(int dirfd, const char *path, int flags)
{
    int fd = openat(dirfd, path, flags);
    if (fd < 0 && morehandles())
        fd = openat(dirfd, path, flags);
    return fd;
}

int openretry(const char *path, int flags)
{
    return openretry(AT_FDCWD, path, flags);
}
