// Handles on files and directories, and the rules for opening them: CreateFileA,
// GetFileTime, GetFileInformationByHandle, GetFinalPathNameByHandleA, CloseHandle.
//
// A handle is a path descriptor (O_PATH): it names the file without opening it for reading
// or writing, so that nothing a file system does when a file opened for writing is closed
// happens (an upload, a copy-up into an upper layer, an error from close, an event for the
// programs that watch files), and no device or FIFO is ever opened. A file is found from
// the listing that yielded it (see placeof), and its time is written through the handle
// (settime.cpp). A file's handle may be written and closed on another thread than the one
// that opened it: handles are taken and given back under a lock.
#include "handle.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{

File *freehandles = nullptr;
std::mutex freehandleslock;

File *newhandle()
{
    std::lock_guard<std::mutex> locked(freehandleslock);
    File *file = freehandles;
    if (file == nullptr)
        return new File{};
    freehandles = file->nextfree;
    return file;
}

bool writable(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Who the program runs as: only a file's owner, or root, may set its times.
const uid_t user = geteuid();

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
    bool remote = false;
    if (forwriting) {
        // The listing knows its directory's file system; a file elsewhere (reached through a
        // link, or a mount point) is asked itself.
        Volume volume = volumeat(place.held, fd, device);
        keeping = volume.keeping;
        remote = volume.remote;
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
    file->remote = remote;
    file->inode = st.inode;
    file->links = st.links;
    file->lastaccess = st.lastaccess;
    file->lastwrite = st.lastwrite;
    file->creation = st.creation;
    file->directory = !forwriting && S_ISDIR(st.mode);
    if (file->directory)
        holddirectory(file->held, fd, device, path, place.held);
    return file;
}

} // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, void *, DWORD disposition, DWORD flags, HANDLE)
{
    File *file = nullptr;
    if (disposition != OPEN_EXISTING || *path == '\0')
        errno = disposition != OPEN_EXISTING ? EINVAL : ENOENT;
    else if (access == (GENERIC_READ | GENERIC_WRITE))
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

bool remotefile(HANDLE handle, const std::string &)
{
    return asfile(handle)->remote;
}

BOOL CloseHandle(HANDLE handle)
{
    File *file = asfile(handle);
    if (file->directory)
        release(file->held);
    int result = close(file->fd);
    std::lock_guard<std::mutex> locked(freehandleslock);
    file->nextfree = freehandles;
    freehandles = file;
    return result == 0 ? TRUE : FALSE;
}
