// What the POSIX layer's file calls share: the handle, and reading a file's status.
#pragma once

#include "posix.h"

#include <sys/stat.h>

// A handle: a path descriptor (O_PATH) on the file or directory, with what the calls serve.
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
    bool remote;     // its file system answers over a network
    bool directory;  // a directory handle holds its directory, for listings of it
    Held held;       // then
    File *nextfree;  // handles are kept for reuse once closed
};

inline File *asfile(HANDLE handle)
{
    return static_cast<File *>(handle);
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

// The status of the file the descriptor holds. Fresh asks the file system itself rather
// than the kernel's memory of its last answer (FUSE: the program behind the mount).
bool statusof(int fd, bool fresh, Status &status);

// The name under /proc of the file a descriptor holds.
struct SelfName {
    char text[32];
};
SelfName selfname(int fd);
