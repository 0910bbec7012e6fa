// Writing a file's last-write time through its handle: the write, the read-back where the
// file system may not keep it, and the put-back of the time before where it did not. Nothing
// here opens a file: from Linux 5.8 on utimensat takes the path descriptor (AT_EMPTY_PATH);
// before, its name under /proc/self/fd, which reaches the same file without an open; where
// /proc is not mounted then, the write is refused (noprocfd) rather than made through a
// name that may by then be another file's.
#include "handle.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{

// The handle's file's last-write time now, as the file system holds it. Through FUSE the
// answer to the write already carries the file's attributes as the program behind the mount
// holds them after it, and through NFS as the server stored them, and the kernel takes them
// as the file's: read them as they are (askagain false). To ask again would ask the same
// program or server for the same answer, and costs a network client round trips to its
// server (three a file through smbnetfs, one through NFS). Any other file system is asked
// itself, past what the kernel remembers.
bool readback(const File *file, const WritePlan &plan, timespec &lastwrite)
{
    Status status{};
    if (!statusof(file->fd, plan.askagain, status))
        return false;
    lastwrite = status.lastwrite;
    return true;
}

// Whether utimensat takes a path descriptor (Linux 5.8 and later); learned at the first
// write, on whichever thread makes it.
std::atomic<bool> pathtimes = true;

// Writes both times (UTIME_OMIT leaves one as it is) through the handle, never opening the
// file.
bool writetimes(const File *file, const timespec times[2])
{
    if (pathtimes) {
        if (utimensat(file->fd, "", times, AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EINVAL)
            return false;
        pathtimes = false;
    }
    if (utimensat(AT_FDCWD, selfname(file->fd).text, times, 0) == 0)
        return true;
    // The descriptor is open, so its name is missing only where /proc is.
    if (errno == ENOENT)
        errno = noprocfd;
    return false;
}

} // namespace

BOOL SetFileTime(HANDLE handle, const FILETIME *creation, const FILETIME *lastaccess,
                 const FILETIME *lastwrite)
{
    File *file = asfile(handle);
    // The program writes the last-write time alone; nothing else is offered here.
    if (creation != nullptr || lastaccess != nullptr) {
        errno = ENOTSUP;
        return FALSE;
    }
    if (lastwrite == nullptr)
        return TRUE;
    if ((lastwrite->dwHighDateTime & 0x80000000u) != 0) {
        errno = EINVAL;
        return FALSE;
    }
    timespec wanted = totimespec(*lastwrite, file->lastwrite.tv_nsec % 100);
    WritePlan plan = planwrite(file->keeping, wanted);
    if (plan.refusal != 0) {
        errno = plan.refusal;
        return FALSE;
    }
    timespec times[2] = {plan.bothtimes ? file->lastaccess : timespec{0, UTIME_OMIT}, wanted};
    if (!writetimes(file, times))
        return FALSE;

    timespec stored = wanted;
    if (plan.readback && (!readback(file, plan, stored) || !keptas(stored, wanted))) {
        times[0] = file->lastaccess;
        if (!plan.retryboth || !writetimes(file, times) || !readback(file, plan, stored) ||
            !keptas(stored, wanted)) {
            // The file system cannot hold the time: the file keeps the one it had, unless
            // that cannot be written back either.
            times[1] = file->lastwrite;
            errno = writetimes(file, times) ? ERANGE : unsettled;
            return FALSE;
        }
    }
    file->lastwrite = stored;
    return TRUE;
}
