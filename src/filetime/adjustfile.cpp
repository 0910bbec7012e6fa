#include "cli/report.h"
#include "cli/settings.h"
#include "filetime/filetime.h"
#include "search/search.h"

// The files that more than one name leads to (hard links, and files reached through a
// link) that this run has shifted: another name of one of them must not shift it again.
// Files with one name, nearly all, are never remembered.
static IdSet shiftedlinks;

// Whether the file that a link leads to is one the walk reaches under its own name too: it
// is in a directory that this run walks (walked already, or being walked), and the pattern
// admits its name there. That name shifts it, before or after the link.
static bool walkreaches(HANDLE file)
{
    char final[4096];
    DWORD length = GetFinalPathNameByHandleA(file, final, sizeof final, 0);
    if (length == 0 || length >= sizeof final)
        return false;
    std::string dir, name, pattern, ignored;
    dirsplit(final, dir, name);
    dirsplit(settings.afn, ignored, pattern);
    if (name.empty() || !walkeddir(dir))
        return false;
    bool admitted = false;
    DirSearch search;
    for (int last = dirfirst(dirslash(dir) + pattern, search, 0); last == 0 && !admitted;
         last = dirnext(search))
        admitted = search.name == name && (search.attrib & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    dirclose(search);
    return admitted;
}

// Whether the open file is already shifted, or will be, under another name; linked is set
// when it has several names and must be remembered once shifted.
static bool shiftedelsewhere(HANDLE file, DWORD attrib, BY_HANDLE_FILE_INFORMATION &information,
                             bool &linked)
{
    bool known = GetFileInformationByHandle(file, &information);
    bool throughlink = (attrib & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    linked = known && (information.nNumberOfLinks > 1 || throughlink);
    if (known && !shiftedlinks.empty() && knownid(shiftedlinks, information))
        return true;
    return throughlink && walkreaches(file);
}

void adjustfile(std::string path, DWORD attrib)
{
    const char *stage = "CreateFile";
    bool failed = false;
    std::string reason; // what the system said of a failure, taken at once
    HANDLE file = CreateFileA(path.c_str(), GENERIC_ALL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool opened = file != INVALID_HANDLE_VALUE;
    if (!opened) {
        failed = true;
        reason = systemerror();
    } else {
        FILETIME creation, lastaccess, lastwrite;
        BY_HANDLE_FILE_INFORMATION information;
        bool linked = false;
        stage = "GetFileTime";
        if (!GetFileTime(file, &creation, &lastaccess, &lastwrite)) {
            failed = true;
            reason = systemerror();
        } else if (!shiftedelsewhere(file, attrib, information, linked)) {
            shifttime(lastwrite, settings.minutes);
            stage = "SetFileTime";
            failed = !SetFileTime(file, nullptr, nullptr, &lastwrite);
            if (failed)
                reason = systemerror();
            else if (linked)
                rememberid(shiftedlinks, information);
        }
    }

    if (settings.verbose) {
        if (failed)
            say(stdout, "zamtik:%s didn't work in %s\n", shown(path).c_str(), stage);
        else
            say(stdout, "zamtik:%s\n", shown(path).c_str());
    }
    if (failed)
        notchanged(path, reason);
    if (opened)
        CloseHandle(file);
}
