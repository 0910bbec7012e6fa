// The directories the process holds open, and opening a path relative to the one it names.
#include "posix.h"

#include <cstring>
#include <fcntl.h>

// The directories held now, the newest first.
static Held *newest = nullptr;

void hold(Held &held)
{
    held.outer = newest;
    newest = &held;
}

void release(Held &held)
{
    for (Held **link = &newest; *link != nullptr; link = &(*link)->outer)
        if (*link == &held) {
            *link = held.outer;
            return;
        }
}

const Volume &volumeofheld(Held &held)
{
    if (!held.volumeknown) {
        held.volume = volumeof(held.fd);
        held.volumeknown = true;
    }
    return held.volume;
}

Volume volumeat(Held *listing, int fd, dev_t device)
{
    if (listing != nullptr && volumeofheld(*listing).device == device)
        return listing->volume;
    return volumeof(fd);
}

void takevolume(Held &held, Held &from)
{
    held.volume = volumeofheld(from);
    held.volumeknown = true;
}

void holddirectory(Held &held, int fd, dev_t device, const char *path, Held *foundin)
{
    // Listings of this path list this directory. The current directory is held as "".
    std::string typed = path;
    if (typed == ".")
        typed.clear();
    else if (typed.back() != '/' && typed.back() != '\\')
        typed += '/';
    held = {fd, typed, nullptr, {}, false, nullptr};
    if (foundin != nullptr && volumeofheld(*foundin).device == device)
        takevolume(held, *foundin);
    hold(held);
}

bool isheld(const Held *held)
{
    for (const Held *h = newest; h != nullptr; h = h->outer)
        if (h == held)
            return true;
    return false;
}

static bool isseparator(char c)
{
    return c == '/' || c == '\\';
}

// The name in held that rest, the path after held's directory part, names: the entry a
// listing just yielded, taken as listed (a "\\" in it is part of the name), any other name
// without a separator (copied into room), or with nothing the held directory itself, ".";
// a directory's path may end in one separator. nullptr for none.
static const char *namein(const Held &held, const char *rest, size_t length, char *room,
                          size_t size)
{
    if (length == 0)
        return ".";
    if (isseparator(rest[length - 1]) && --length == 0)
        return nullptr;
    if (held.entry != nullptr && std::strncmp(held.entry, rest, length) == 0 &&
        held.entry[length] == '\0')
        return held.entry;
    if (length >= size || std::memchr(rest, '/', length) != nullptr ||
        std::memchr(rest, '\\', length) != nullptr)
        return nullptr;
    std::memcpy(room, rest, length);
    room[length] = '\0';
    return room;
}

bool placeof(const char *path, char *room, size_t size, Place &place)
{
    size_t length = std::strlen(path);
    for (Held *held = newest; held != nullptr; held = held->outer) {
        size_t typed = held->typed.size();
        if (typed > length || std::memcmp(path, held->typed.data(), typed) != 0)
            continue;
        if (const char *name = namein(*held, path + typed, length - typed, room, size)) {
            place = {held->fd, name, held};
            return true;
        }
    }
    if (!posixpath(path, room, size))
        return false;
    place = {AT_FDCWD, room, nullptr};
    return true;
}
