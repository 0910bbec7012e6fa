// Finding the files that match a pattern, one directory at a time.
#pragma once

#include "filetime/filetime.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>

// How many descents enclose the current search: 0 for the command line's pattern.
extern int32_t recursion;

// Adjusts the files that match afn in its directory and, with "-d", below it. Returns 0.
int findrecurse(std::string afn);

// Adjusts every ordinary file that matches afn in its own directory.
void findify(std::string afn);

// Whether findify has admitted a file in this run.
bool foundany();

// Runs findrecurse with afn's name pattern in every subdirectory of afn's directory that
// this run has not walked yet, depth first.
void descend(std::string afn);

// Holds the directory dir ("" for the current one) open, so that listings of dir list that
// directory while it is held; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE holddir(std::string dir);

// True the first time the run asks about the held directory, however it was reached; false
// after that, and when what it is cannot be told.
bool firstvisit(HANDLE dir);

// The walk starts in the held directory dir.
void walkfrom(HANDLE dir);

// Whether the directory dir (a path as GetFinalPathNameByHandle gives it, with a separator
// at its end) lies below the one the walk started in: with "-d" the walk reaches it.
bool belowroot(const std::string &dir);

// Whether the held directory is one this run has walked or is walking.
enum class Walked { yes, no, unknown };
Walked walkedstate(HANDLE dir);

// The walk's rule for the files that several names lead to (names.cpp).
extern const NameRule walknames;

// Splits a path into its directory part (with a trailing separator where it has one) and its
// name part; "\\" and "/" both separate. path and name may be the same string.
void dirsplit(std::string path, std::string &dir, std::string &name);

// text with a trailing separator ensured, unless it is empty: sepchar is appended unless
// the text ends in one of dirends.
std::string dirslash(std::string text);

// The last byte of text, or NUL for an empty text.
char lastchar(std::string text);

// A directory listing that admits hidden, system and directory entries only where mask says.
struct DirSearch {
    std::string pattern;
    DWORD mask = 0;
    HANDLE handle = nullptr; // none until the first entry has been fetched
    DWORD attrib = 0;        // the current entry's attribute bits
    std::string name;        // the current entry's name
    bool failed = false;     // the listing ended on an error, not for want of entries
    std::string reason;      // then, why
};

// Starts a listing of pattern and fetches its first admitted entry; 0 when there is one.
int dirfirst(std::string pattern, DirSearch &search, DWORD mask);

// Fetches the next admitted entry; 0 when there is one, non-zero at the end or on failure
// (failed and reason then tell which).
int dirnext(DirSearch &search);

// Ends the listing; harmless when nothing was found.
void dirclose(DirSearch &search);
