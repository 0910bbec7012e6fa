// Directory listings: FindFirstFileA, FindNextFileA, FindClose.
#include "posix.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct Search {
    DIR *dir;
    Wildcard pattern; // the last component of the pattern, matched against each name
    Held held;        // the directory, held while the listing is open
};

Search *assearch(HANDLE handle)
{
    return static_cast<Search *>(handle);
}

DWORD typeattributes(mode_t mode)
{
    if (S_ISDIR(mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISREG(mode))
        return 0;
    return FILE_ATTRIBUTE_SYSTEM;
}

// Follows the entry, a link or one of a type the listing did not give, to what it names.
DWORD followed(DIR *dir, const char *name)
{
    struct stat st {
    };
    if (fstatat(dirfd(dir), name, &st, 0) != 0)
        return FILE_ATTRIBUTE_SYSTEM; // a dangling link, or gone
    return typeattributes(st.st_mode);
}

// The entry's type comes from the listing itself; only a link, or a file system that gives
// no type, costs a stat. A link is marked as one, and has the type of what it names.
DWORD attributes(DIR *dir, const dirent *entry)
{
    DWORD bits = 0;
    switch (entry->d_type) {
    case DT_DIR:
        bits = FILE_ATTRIBUTE_DIRECTORY;
        break;
    case DT_REG:
        break;
    case DT_LNK:
        bits = FILE_ATTRIBUTE_REPARSE_POINT | followed(dir, entry->d_name);
        break;
    case DT_UNKNOWN: {
        struct stat st {
        };
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            bits = FILE_ATTRIBUTE_SYSTEM;
        else if (S_ISLNK(st.st_mode))
            bits = FILE_ATTRIBUTE_REPARSE_POINT | followed(dir, entry->d_name);
        else
            bits = typeattributes(st.st_mode);
        break;
    }
    default:
        bits = FILE_ATTRIBUTE_SYSTEM;
        break;
    }
    const char *name = entry->d_name;
    bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
    if (name[0] == '.' && !dots)
        bits |= FILE_ATTRIBUTE_HIDDEN;
    return bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA *entry)
{
    // The directory part as typed, up to and including its last separator, and the name.
    const char *name = pattern;
    for (const char *at = pattern; *at != '\0'; ++at)
        if (*at == '/' || *at == '\\')
            name = at + 1;
    if (*name == '\0') {
        errno = ENOENT;
        return INVALID_HANDLE_VALUE;
    }
    std::string typed(pattern, name);
    char room[PATH_MAX];
    Place place{};
    if (!placeof(typed.empty() ? "." : typed.c_str(), room, sizeof room, place)) {
        errno = ENAMETOOLONG;
        return INVALID_HANDLE_VALUE;
    }
    int fd = openretry(place.dirfd, place.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    DIR *dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    Search *search = new Search{dir, wildcompile(name), {fd, typed, nullptr, {}, false, nullptr}};
    // Listed through a held directory: its file system is known already.
    if (place.held != nullptr && place.held->volumeknown && std::strcmp(place.name, ".") == 0) {
        search->held.volume = place.held->volume;
        search->held.volumeknown = true;
    }
    hold(search->held);
    if (!FindNextFileA(search, entry)) {
        int error = errno;
        FindClose(search);
        errno = error;
        return INVALID_HANDLE_VALUE;
    }
    return search;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA *entry)
{
    Search *search = assearch(handle);
    search->held.entry = nullptr;
    errno = 0;
    while (const dirent *found = readdir(search->dir)) {
        if (!wildmatch(search->pattern, found->d_name))
            continue;
        size_t length = std::strlen(found->d_name);
        if (length >= sizeof entry->cFileName)
            continue; // no file system has such names: never cut one
        entry->dwFileAttributes = attributes(search->dir, found);
        std::memcpy(entry->cFileName, found->d_name, length + 1);
        search->held.entry = found->d_name;
        return TRUE;
    }
    if (errno == 0)
        errno = ENOENT;
    return FALSE;
}

BOOL FindClose(HANDLE handle)
{
    Search *search = assearch(handle);
    release(search->held);
    int result = closedir(search->dir);
    delete search;
    return result == 0 ? TRUE : FALSE;
}
