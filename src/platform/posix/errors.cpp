#include "platform/platform.h"
#include "posix.h"

#include <cerrno>
#include <cstring>

std::string systemerror()
{
    if (errno == noprocfd)
        return "This kernel changes a time without opening the file only through /proc, "
               "which is not mounted";
    if (errno == unsettled)
        return "The time written could not be confirmed, nor the one before put back: the "
               "file's time may have changed";
    return std::strerror(errno);
}

bool nothingthere()
{
    return errno == ENOENT || errno == ENOTDIR;
}
