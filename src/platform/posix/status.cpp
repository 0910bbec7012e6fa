// Reading a file's status through its descriptor: with statx (Linux 4.11 and later), or
// with fstat before it.
#include "handle.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

timespec fromstatx(const statx_timestamp &t)
{
    timespec time{};
    time.tv_sec = t.tv_sec;
    time.tv_nsec = t.tv_nsec;
    return time;
}

// Whether the kernel has statx (Linux 4.11 and later), asked of the kernel itself once: the
// C library stands in for a missing one with fstat, but refuses a forced read.
bool kernelhasstatx()
{
    static const bool has = syscall(SYS_statx, -1, "", 0, 0, nullptr) == 0 || errno != ENOSYS;
    return has;
}

} // namespace

// The status of the file the descriptor holds. Fresh asks the file system itself rather
// than the kernel's memory of its last answer (FUSE: the program behind the mount). Without
// statx, fstat serves: it reads what the kernel holds, and on FUSE that is fresh right
// after a write, for a FUSE write of times is answered with the file's attributes as the
// program behind the mount holds them after it, and the kernel takes them as the file's.
bool statusof(int fd, bool fresh, Status &status)
{
    if (kernelhasstatx()) {
        struct statx st {
        };
        int flags = AT_EMPTY_PATH | (fresh ? AT_STATX_FORCE_SYNC : 0);
        if (statx(fd, "", flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
            return false;
        status = {st.stx_mode,
                  st.stx_uid,
                  makedev(st.stx_dev_major, st.stx_dev_minor),
                  st.stx_ino,
                  st.stx_nlink,
                  fromstatx(st.stx_atime),
                  fromstatx(st.stx_mtime),
                  fromstatx((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime)};
        return true;
    }
    struct stat st {
    };
    if (fstat(fd, &st) != 0)
        return false;
    status = {st.st_mode,  st.st_uid,  st.st_dev,  st.st_ino,
              st.st_nlink, st.st_atim, st.st_mtim, st.st_ctim};
    return true;
}

SelfName selfname(int fd)
{
    SelfName name{};
    std::snprintf(name.text, sizeof name.text, "/proc/self/fd/%d", fd);
    return name;
}
