#include "platform/platform.h"
#include "posix.h"

#include <cerrno>
#include <cstring>

std::string systemerror()
{
    if (errno == noprocfd)
        return "This kernel changes a time without opening the file only through /proc, "
               "which is not mounted";
    return std::strerror(errno);
}

bool nothingthere()
{
    return errno == ENOENT || errno == ENOTDIR;
}
