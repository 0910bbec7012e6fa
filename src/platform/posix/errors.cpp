#include "platform/platform.h"

#include <cerrno>
#include <cstring>

std::string systemerror()
{
    return std::strerror(errno);
}

bool nothingthere()
{
    return errno == ENOENT || errno == ENOTDIR;
}
