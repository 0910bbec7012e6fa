// Files held for their times or their identity: CreateFileA, GetFileTime, SetFileTime,
// GetFileInformationByHandle, GetFinalPathNameByHandleA, CloseHandle.
//
// A handle is a path descriptor (O_PATH): it names the file without opening it for reading
// or writing, so that nothing a file system does when a file opened for writing is closed
// happens (an upload, a copy-up into an upper layer, an error from close, an event for the
// programs that watch files), and no device or FIFO is ever opened. Times are written
// through it with utimensat(AT_EMPTY_PATH), which Linux takes from 5.8 on; on an older
// kernel the file, a regular one by then, is opened for writing once to write its time,
// and what its close returns counts.
#include "posix.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

struct File {
    int fd;
    dev_t device;
    ino_t inode;
    nlink_t links;
    // The times as of the open, or as last written through this handle. The last-write time
    // keeps its nanoseconds, so that a write keeps what a FILETIME cannot hold and a write
    // that the file system did not store can be undone.
    timespec creation;
    timespec lastaccess;
    timespec lastwrite;
    Keeping keeping; // how the file system keeps the times written to it
    bool directory;  // a directory handle holds its directory, for listings of it
    Held held;       // then
    File *nextfree;  // handles are kept for reuse once closed
};

File *freehandles = nullptr;

File *newhandle()
{
    File *file = freehandles;
    if (file == nullptr)
        return new File{};
    freehandles = file->nextfree;
    return file;
}

File *asfile(HANDLE handle)
{
    return static_cast<File *>(handle);
}

bool writable(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

timespec fromstatx(const statx_timestamp &t)
{
    timespec time{};
    time.tv_sec = t.tv_sec;
    time.tv_nsec = t.tv_nsec;
    return time;
}

// The handle's file's last-write time now, asked of the file system itself (FUSE: of the
// program behind the mount, not of the kernel's memory of its last answer).
bool readback(const File *file, timespec &lastwrite)
{
    struct statx st {
    };
    if (statx(file->fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_MTIME, &st) != 0)
        return false;
    lastwrite = fromstatx(st.stx_mtime);
    return true;
}

// Who the program runs as: only a file's owner, or root, may set its times.
const uid_t user = geteuid();

// Whether utimensat takes a path descriptor (Linux 5.8 and later); learned at the first
// write.
bool pathtimes = true;

// Writes both times (UTIME_OMIT leaves one as it is) through the handle.
bool writetimes(const File *file, const timespec times[2])
{
    if (pathtimes) {
        if (utimensat(file->fd, "", times, AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EINVAL)
            return false;
        pathtimes = false;
    }
    // The file opened for writing through its path descriptor, so that it is the same file.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file->fd);
    int fd = open(self, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = futimens(fd, times) == 0;
    int error = errno;
    if (close(fd) != 0)
        return false;
    errno = error;
    return written;
}

// The entry path names, from the directory held for it, as a path descriptor, with what
// the handle serves taken from it; nullptr, errno set, when it cannot be had.
File *openhandle(const char *path, bool forwriting)
{
    char room[PATH_MAX];
    Place place{};
    if (!placeof(path, room, sizeof room, place)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    int fd = openretry(place.dirfd, place.name, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct statx st; // filled by the call
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    dev_t device = makedev(st.stx_dev_major, st.stx_dev_minor);
    Keeping keeping = Keeping::asgiven;
    if (forwriting) {
        // The listing knows its directory's file system; a file elsewhere (reached through a
        // link, or a mount point) is asked itself.
        Volume volume = place.held != nullptr ? volumeofheld(*place.held) : volumeof(fd);
        if (volume.device != device)
            volume = volumeof(fd);
        keeping = volume.keeping;
        // Only regular files. One without a write permission bit is read-only, which Windows
        // refuses to open for writing even to an administrator, as it is refused here to
        // root; and only its owner (or root) may set a file's times.
        int refusal = 0;
        if (S_ISDIR(st.stx_mode))
            refusal = EISDIR;
        else if (!S_ISREG(st.stx_mode))
            refusal = EINVAL;
        else if (volume.readonly)
            refusal = EROFS;
        else if (!writable(st.stx_mode))
            refusal = EACCES;
        else if (st.stx_uid != user && user != 0)
            refusal = EPERM;
        if (refusal != 0) {
            close(fd);
            errno = refusal;
            return nullptr;
        }
    }
    File *file = newhandle();
    file->fd = fd;
    file->device = device;
    file->keeping = keeping;
    file->inode = st.stx_ino;
    file->links = st.stx_nlink;
    file->lastaccess = fromstatx(st.stx_atime);
    file->lastwrite = fromstatx(st.stx_mtime);
    // Where the file system keeps no birth time, the change time is the nearest there is.
    file->creation = fromstatx((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
    file->directory = !forwriting && S_ISDIR(st.stx_mode);
    if (file->directory) {
        // Listings of this path list this directory. The current directory is held as "".
        std::string typed = path;
        if (typed == ".")
            typed.clear();
        else if (typed.back() != '/' && typed.back() != '\\')
            typed += '/';
        file->held = {fd, typed, nullptr, {}, false, nullptr};
        // Found in a directory of the same file system: that one's is known.
        if (place.held != nullptr && place.held->volumeknown &&
            place.held->volume.device == device) {
            file->held.volume = place.held->volume;
            file->held.volumeknown = true;
        }
        hold(file->held);
    }
    return file;
}

} // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, void *, DWORD disposition, DWORD flags, HANDLE)
{
    File *file = nullptr;
    if (disposition != OPEN_EXISTING || *path == '\0')
        errno = disposition != OPEN_EXISTING ? EINVAL : ENOENT;
    else if (access == GENERIC_ALL) // full access includes writing
        file = openhandle(path, true);
    else if (access == FILE_READ_ATTRIBUTES && (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0)
        file = openhandle(path, false); // to tell what a path names, directories included
    else
        errno = EINVAL;
    return file != nullptr ? file : INVALID_HANDLE_VALUE;
}

BOOL GetFileTime(HANDLE handle, FILETIME *creation, FILETIME *lastaccess, FILETIME *lastwrite)
{
    const File *file = asfile(handle);
    FILETIME c{}, a{}, w{};
    if (!tofiletime(file->creation, c) || !tofiletime(file->lastaccess, a) ||
        !tofiletime(file->lastwrite, w)) {
        errno = EOVERFLOW;
        return FALSE;
    }
    if (creation != nullptr)
        *creation = c;
    if (lastaccess != nullptr)
        *lastaccess = a;
    if (lastwrite != nullptr)
        *lastwrite = w;
    return TRUE;
}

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
    if (plan.readback && (!readback(file, stored) || !keptas(stored, wanted))) {
        times[0] = file->lastaccess;
        if (!plan.retryboth || !writetimes(file, times) || !readback(file, stored) ||
            !keptas(stored, wanted)) {
            // The file system cannot hold the time: the file keeps the one it had.
            times[1] = file->lastwrite;
            writetimes(file, times);
            errno = ERANGE;
            return FALSE;
        }
    }
    file->lastwrite = stored;
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION *information)
{
    const File *file = asfile(handle);
    // A device number takes 64 bits; every device in use fits in the low 32, and folding the
    // high half in keeps most of the others apart.
    uint64_t device = uint64_t(file->device);
    information->dwVolumeSerialNumber = DWORD(device ^ (device >> 32));
    information->nNumberOfLinks = DWORD(file->links);
    information->nFileIndexHigh = DWORD(uint64_t(file->inode) >> 32);
    information->nFileIndexLow = DWORD(uint64_t(file->inode));
    return TRUE;
}

DWORD GetFinalPathNameByHandleA(HANDLE handle, char *path, DWORD size, DWORD)
{
    const File *file = asfile(handle);
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file->fd);
    char room[PATH_MAX];
    ssize_t length = readlink(self, room, sizeof room);
    if (length <= 0 || size_t(length) >= sizeof room)
        return 0;
    if (DWORD(length) >= size)
        return DWORD(length) + 1; // the room it needs
    std::copy(room, room + length, path);
    path[length] = '\0';
    return DWORD(length);
}

BOOL CloseHandle(HANDLE handle)
{
    File *file = asfile(handle);
    if (file->directory)
        release(file->held);
    int result = close(file->fd);
    file->nextfree = freehandles;
    freehandles = file;
    return result == 0 ? TRUE : FALSE;
}
