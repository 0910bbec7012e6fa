// Shifting the last-write time of one file.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

// What the walk says of the file a listed name leads to, asked with the file in hand. A file
// may have several names (hard links, links to it), and only the walk knows which of them it
// meets: it decides which one shifts the file.
enum class Verdict {
    shift,     // this name shifts the file
    carried,   // another name shifted it already: this one carries the shift, and says so
    othername, // another name shifts it and says so: this one says nothing
    unknown,   // it cannot be told (a call failed, errno set): shifting might shift it twice
};
struct NameRule {
    Verdict (*verdict)(HANDLE file, DWORD attrib);
    void (*shifted)(HANDLE file, DWORD attrib); // the file was shifted through this name
    // No other name of the walk leads to the file: its shift may land after the walk has
    // gone on, and nothing need be remembered of it.
    bool (*alone)(HANDLE file, DWORD attrib);
};

// Moves the last-write time of the file at path by the run's minutes and reports the
// outcome. Called while the listing that yielded path is open (see openlisted); failures are
// reported, never passed back. attrib is the listing's attribute bits for the entry
// (FILE_ATTRIBUTE_REPARSE_POINT: reached through a link), and names the walk's rule for files with
// several names.
void adjustfile(std::string path, DWORD attrib, const NameRule &names);

// Moves a FILETIME by minutes, modulo 2^64.
void shifttime(FILETIME &time, int32_t minutes);
