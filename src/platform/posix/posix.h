// Helpers shared by the POSIX implementation of the Win32 calls; not seen by the logic.
#pragma once

#include "trust.h"
#include "win32.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

// Copies path into out with every "\" turned into "/"; false when it does not fit size bytes.
bool posixpath(const char *path, char *out, size_t size);

// Whether name matches pattern by Windows' wildcard rules ("*", "?" and the DOS rules for
// dots; "*.*" matches every name), both read as UTF-8 and compared as Windows compares
// names: UTF-16 units, each upcased.
bool wildmatch(const char *pattern, const char *name);

// A UTF-16 unit upcased as Windows upcases names: by Unicode's simple uppercase mapping
// where that uppercase letter lowers to the unit again. Any other value stays as it is.
char32_t upcase(char32_t unit);

// Makes IsDBCSLeadByte answer as Windows does in code page 932 (Shift JIS), where the second
// byte of a character may be a backslash; for tests of the path rules. Off by default.
void usecodepage932(bool on);

// A pattern rewritten once, as Windows does, to match many names.
struct Wildcard {
    std::u32string expression; // in UTF-16 units, letters upcased, with the DOS wildcards
    std::string tail;          // for the star shapes: the ASCII letters after the star
    enum { everything, endswith, endswithafterdot, general } shape;
    // Room to match in, kept from one name to the next.
    mutable std::u32string name;
    mutable std::vector<char> states, next;
};
Wildcard wildcompile(const char *pattern);
// Appends a unit to an expression as wildcompile builds one: a run of stars is one star, and
// a DOS star ("<") beside a star adds nothing to it.
void appendunit(std::u32string &expression, char32_t unit);
// An expression as Windows hands one to a file system, matched as it is, without the
// rewriting of the pattern: "*", "?" (any one unit), "<", ">" and "\"" as above.
Wildcard wildexpression(const char *expression);
bool wildmatch(const Wildcard &wildcard, const char *name);

// A system time as a FILETIME; false when it lies before 1601 or past what a FILETIME without
// its top bit holds.
bool tofiletime(const timespec &time, FILETIME &filetime);

// A FILETIME (top bit clear) as a system time, with nanoseconds added below its 100 ns steps.
timespec totimespec(const FILETIME &filetime, long extrananoseconds);

// The file system a file or directory is on: its device, how it keeps times, and whether
// it was mounted read-only.
struct Volume {
    dev_t device;
    Keeping keeping;
    bool readonly;
    bool remote; // it answers over a network (trust.h)
};

// What is known of the file system of the open file or directory fd.
Volume volumeof(int fd);

// Directories the process holds open: the listings, and directory handles. A path that
// names an entry of one of them (its directory part as the logic wrote it, then a name) is
// opened relative to it, so that what is opened is what the listing yielded, and the name
// is taken as it was listed, "\" and all. A listing of the directory a handle holds lists
// that very directory, not whatever its path names by then.
struct Held {
    int fd;
    std::string typed; // the path as the logic wrote it, up to and including its last
                       // separator; "" for the current directory
    const char *entry; // for a listing, the name of the entry it yielded last
    Volume volume;     // learned once, when first asked for (volumeofheld), or taken over
    bool volumeknown;  // from the directory it was found in
    Held *outer;       // held before this one, still held
    // A directory handle: the entries of the listing of its directory that was read to its
    // end last, as getdents64 gave them, for the next listing of it to read again instead
    // of the directory (a walk lists each directory twice, one right after the other).
    std::string replay = {};
};
void hold(Held &held);
void release(Held &held);
bool isheld(const Held *held);
// What is known of the file system of the held directory, learned at the first call.
const Volume &volumeofheld(Held &held);
// The file system of fd, on device: the listing's, learned once for all its entries, where
// the file is on the listing's device; else asked of fd itself (a file reached through a
// link, or a mount point).
Volume volumeat(Held *listing, int fd, dev_t device);
// held, a directory or a listing of one, lies on the file system of from: it takes what is
// known of it, learned once for both.
void takevolume(Held &held, Held &from);
// Holds the directory fd on device, opened by path (as the logic wrote it) from the held
// directory foundin (or none): listings of that path list it while it is held. Its file
// system is foundin's where both are on one device.
void holddirectory(Held &held, int fd, dev_t device, const char *path, Held *foundin);

// Where to open path from: a held directory's descriptor with name set to the entry in it,
// or AT_FDCWD with the path made a POSIX path in room (false when it does not fit).
struct Place {
    int dirfd;
    const char *name;
    Held *held; // the directory it was found in, if held
};
bool placeof(const char *path, char *room, size_t size, Place &place);

// The errno of a time this kernel could write only through /proc/self/fd (Linux before
// 5.8) where /proc is not mounted; systemerror words it.
inline constexpr int noprocfd = 0x7a01;
// The errno of a time written that the file system did not show kept, where the time before
// could not be put back either: the file's time may have changed.
inline constexpr int unsettled = 0x7a02;

// open(2) that, when the process has run out of descriptors, raises the soft limit to the
// hard one and tries once more: a deep walk holds one open listing per level.
int openretry(const char *path, int flags);
int openretry(int dirfd, const char *path, int flags);
