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
    int fd = -1;             // the directory, read with getdents64 into entries; -1 in a replay
    Held *through = nullptr; // the held directory the listing lists, if it lists one
    Wildcard pattern;        // the last component of the pattern, matched against each name
    Held held;               // the directory, held while the listing is open (its fd is the
                             // one entries are looked up in)
    bool replay = false;     // the entries are those of the held directory's last listing
    int reads = 0;           // how often the directory was read
    bool ended = false;      // read to its end
    size_t next = 0, filled = 0;
    alignas(dirent64) char entries[32768];
};

// The next entry of the listing, or nullptr at its end or on an error (errno then set).
dirent64 *readentry(Search &search)
{
    if (search.next >= search.filled) {
        if (search.replay) {
            search.ended = true;
            return nullptr;
        }
        ssize_t got = getdents64(search.fd, search.entries, sizeof search.entries);
        ++search.reads;
        search.ended = got == 0;
        if (got <= 0)
            return nullptr;
        search.filled = size_t(got);
        search.next = 0;
    }
    auto *entry = reinterpret_cast<dirent64 *>(search.entries + search.next);
    search.next += entry->d_reclen;
    return entry;
}

// Whether the listing's room holds every entry of its directory: one read gave them all,
// the next none.
bool roomholdsall(const Search &search)
{
    return !search.replay && search.ended && search.reads == 2;
}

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
DWORD followed(int dir, const char *name)
{
    struct stat st {
    };
    if (fstatat(dir, name, &st, 0) != 0)
        return FILE_ATTRIBUTE_SYSTEM; // a dangling link, or gone
    return typeattributes(st.st_mode);
}

// The entry's type comes from the listing itself; only a link, or a file system that gives
// no type, costs a stat. A link is marked as one, and has the type of what it names. A type
// learned by a stat is written into the entry, so that a replay of the listing (the walk
// lists each directory twice) needs no second one: on a network mount each costs round
// trips.
DWORD attributes(int dir, dirent64 *entry)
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
        if (fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            bits = FILE_ATTRIBUTE_SYSTEM;
            break;
        }
        entry->d_type = IFTODT(st.st_mode);
        if (S_ISLNK(st.st_mode))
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
    Held *through = std::strcmp(place.name, ".") == 0 ? place.held : nullptr;
    int fd = -1;
    if (through == nullptr || through->replay.empty()) {
        fd = openretry(place.dirfd, place.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return INVALID_HANDLE_VALUE;
    }
    // Default-initialised: the room for the entries is not cleared first.
    Search *search = new Search;
    search->fd = fd;
    search->through = through;
    search->pattern = wildcompile(name);
    search->held = {fd >= 0 ? fd : through->fd, typed, nullptr, {}, false, nullptr};
    if (fd < 0) {
        // The directory was read to its end just before: its entries are read again.
        search->replay = true;
        search->filled = through->replay.size();
        std::memcpy(search->entries, through->replay.data(), search->filled);
        through->replay.clear();
    }
    // Listed through a held directory: its file system is learned once, for the handle and
    // its listings, and the directories held from them on the same device take it over.
    if (through != nullptr)
        takevolume(search->held, *through);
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
    while (dirent64 *found = readentry(*search)) {
        if (!wildmatch(search->pattern, found->d_name))
            continue;
        size_t length = std::strlen(found->d_name);
        if (length >= sizeof entry->cFileName)
            continue; // no file system has such names: never cut one
        entry->dwFileAttributes = attributes(search->held.fd, found);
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
    // Kept for the next listing of the held directory.
    if (search->through != nullptr && roomholdsall(*search) && isheld(search->through))
        search->through->replay.assign(search->entries, search->filled);
    int result = search->fd >= 0 ? close(search->fd) : 0;
    delete search;
    return result == 0 ? TRUE : FALSE;
}
