#include "cli/report.h"
#include "cli/settings.h"
#include "filetime/filetime.h"
#include "search/search.h"

// The files that more than one name leads to (hard links, and files reached through a
// link) that this run has shifted: another name of one of them must not shift it again.
// Files with one name, nearly all, are never remembered.
static IdSet shiftedlinks;

// What the walk does with the file a link leads to.
enum class Reach {
    ownname,  // it lies in a directory this run walks, and the pattern admits its name there:
              // that name shifts it, before or after the link, and reports it
    linkonly, // no other name of the walk reaches it: the link shifts it
    unknown,  // it cannot be told (a call failed): shifting it might shift it twice
};

static Reach reachof(HANDLE file)
{
    char final[4096];
    DWORD length = GetFinalPathNameByHandleA(file, final, sizeof final, 0);
    if (length == 0 || length >= sizeof final)
        return Reach::unknown;
    std::string dir, name, pattern, ignored;
    dirsplit(final, dir, name);
    dirsplit(settings.afn, ignored, pattern);
    if (name.empty())
        return Reach::unknown;
    // Held while it is asked about and listed, so that the directory listed is the one found
    // walked.
    HANDLE held = holddir(dir);
    if (held == INVALID_HANDLE_VALUE)
        return Reach::unknown;
    int walked = walkedstate(held);
    bool admitted = false;
    DirSearch search;
    if (walked > 0) {
        for (int last = dirfirst(dirslash(dir) + pattern, search, 0); last == 0 && !admitted;
             last = dirnext(search))
            admitted = search.name == name && (search.attrib & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        dirclose(search);
    }
    CloseHandle(held);
    if (walked < 0 || search.failed)
        return Reach::unknown;
    return admitted ? Reach::ownname : Reach::linkonly;
}

void adjustfile(std::string path, DWORD attrib)
{
    const char *stage = "CreateFile";
    bool failed = false;
    bool reported = true; // false where another name reports the file
    std::string reason;   // what the system said of a failure, taken at once
    HANDLE file = CreateFileA(path.c_str(), GENERIC_ALL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool opened = file != INVALID_HANDLE_VALUE;
    if (!opened) {
        failed = true;
        reason = systemerror();
    } else {
        FILETIME creation, lastaccess, lastwrite;
        BY_HANDLE_FILE_INFORMATION information;
        stage = "GetFileTime";
        bool known = false, throughlink = (attrib & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        Reach reach = Reach::linkonly;
        if (!GetFileTime(file, &creation, &lastaccess, &lastwrite)) {
            failed = true;
            reason = systemerror();
        } else if ((known = GetFileInformationByHandle(file, &information)) &&
                   !shiftedlinks.empty() && knownid(shiftedlinks, information)) {
            // Shifted already under another name: this name carries the shift too.
        } else if (throughlink && (reach = reachof(file)) == Reach::unknown) {
            failed = true;
            reason = systemerror();
        } else if (reach == Reach::ownname) {
            reported = false;
        } else {
            shifttime(lastwrite, settings.minutes);
            stage = "SetFileTime";
            failed = !SetFileTime(file, nullptr, nullptr, &lastwrite);
            if (failed)
                reason = systemerror();
            else if (known && (information.nNumberOfLinks > 1 || throughlink))
                rememberid(shiftedlinks, information);
        }
    }

    if (settings.verbose && reported) {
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
