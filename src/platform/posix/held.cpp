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

static bool isseparator(char c)
{
    return c == '/' || c == '\\';
}

// Whether rest, the path after held's directory part, names an entry of held: the entry a
// listing just yielded, taken as listed (a "\\" in it is part of the name), any other name
// without a separator, or with nothing the held directory itself; a directory's path may
// end in one separator. The name goes into room.
static bool namein(const Held &held, const char *rest, char *room, size_t size)
{
    size_t length = std::strlen(rest);
    if (length != 0 && isseparator(rest[length - 1]))
        --length;
    bool listed = held.entry != nullptr && std::strlen(held.entry) == length &&
                  std::memcmp(held.entry, rest, length) == 0;
    if (length == 0 && rest[0] == '\0') {
        rest = ".";
        length = 1;
    } else if (length == 0) {
        return false;
    }
    for (size_t i = 0; i < length && !listed; ++i)
        if (isseparator(rest[i]))
            return false;
    if (length >= size)
        return false;
    std::memcpy(room, rest, length);
    room[length] = '\0';
    return true;
}

bool placeof(const char *path, char *room, size_t size, Place &place)
{
    for (Held *held = newest; held != nullptr; held = held->outer)
        if (std::strncmp(path, held->typed.c_str(), held->typed.size()) == 0 &&
            namein(*held, path + held->typed.size(), room, size)) {
            place = {held->fd, room, held};
            return true;
        }
    if (!posixpath(path, room, size))
        return false;
    place = {AT_FDCWD, room, nullptr};
    return true;
}
