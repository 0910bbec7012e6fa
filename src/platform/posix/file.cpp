// Files held for their times or their identity: CreateFileA, GetFileTime, SetFileTime,
// GetFileInformationByHandle, GetFinalPathNameByHandleA, CloseHandle.
//
// A handle is a path descriptor (O_PATH): it names the file without opening it for reading
// or writing, so that nothing a file system does when a file opened for writing is closed
// happens (an upload, a copy-up into an upper layer, an error from close, an event for the
// programs that watch files), and no device or FIFO is ever opened. Nothing here ever opens
// a file, on any kernel from 3.10 on:
// - times are written with utimensat(AT_EMPTY_PATH) on the descriptor, which Linux takes
//   from 5.8 on; before, utimensat on /proc/self/fd/N, the descriptor's own name, which
//   looks the same file up without opening it; where /proc is not mounted the write is
//   refused (noprocfd) rather than made through a name that may by then be another file's;
// - status is read with statx on the descriptor (Linux 4.11 on); before, with fstat.
#include "posix.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// What a handle's file is, as read through its descriptor.
struct Status {
    mode_t mode;
    uid_t owner;
    dev_t device;
    ino_t inode;
    nlink_t links;
    timespec lastaccess, lastwrite;
    timespec creation; // where the file system keeps no birth time, the change time
};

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

// The handle's file's last-write time now, asked of the file system itself.
bool readback(const File *file, timespec &lastwrite)
{
    Status status{};
    if (!statusof(file->fd, true, status))
        return false;
    lastwrite = status.lastwrite;
    return true;
}

// Who the program runs as: only a file's owner, or root, may set its times.
const uid_t user = geteuid();

// The name under /proc of the file a descriptor holds.
struct SelfName {
    char text[32];
};
SelfName selfname(int fd)
{
    SelfName name{};
    std::snprintf(name.text, sizeof name.text, "/proc/self/fd/%d", fd);
    return name;
}

// Whether utimensat takes a path descriptor (Linux 5.8 and later); learned at the first
// write.
bool pathtimes = true;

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
    Status st{};
    if (!statusof(fd, false, st)) {
        int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    dev_t device = st.device;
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
        if (S_ISDIR(st.mode))
            refusal = EISDIR;
        else if (!S_ISREG(st.mode))
            refusal = EINVAL;
        else if (volume.readonly)
            refusal = EROFS;
        else if (!writable(st.mode))
            refusal = EACCES;
        else if (st.owner != user && user != 0)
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
    file->inode = st.inode;
    file->links = st.links;
    file->lastaccess = st.lastaccess;
    file->lastwrite = st.lastwrite;
    file->creation = st.creation;
    file->directory = !forwriting && S_ISDIR(st.mode);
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
    char room[PATH_MAX];
    ssize_t length = readlink(selfname(file->fd).text, room, sizeof room);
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
