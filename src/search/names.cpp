// Which of the names that lead to one file shifts it. A file may have several: hard links,
// and links to it, met anywhere in the walk, in any order. It moves once: the first name to
// shift it is remembered, and the names met after it carry that shift; a link whose file the
// walk reaches under the file's own name, before the link or after it, leaves it to that
// name, so that the report does not depend on the order in which the system lists names.
#include "cli/settings.h"
#include "fileid/fileid.h"
#include "search/search.h"

// The files that more than one name leads to (hard links, and files reached through a link)
// that this run has shifted. Files with one name, nearly all, are never remembered.
static IdSet shiftedlinks;

// What the walk does with the file a link leads to.
enum class Reach {
    ownname,  // it lies in a directory this run walks or will walk, and the pattern admits its
              // name there: that name shifts it, before or after the link, and reports it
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
    Walked walked = walkedstate(held);
    // With -d every directory below the walk's start is reached, after the link or before.
    bool walks = walked == Walked::yes ||
                 (walked == Walked::no && settings.recurse && belowroot(dirslash(dir)));
    bool admitted = false;
    DirSearch search;
    if (walks) {
        for (int last = dirfirst(dirslash(dir) + pattern, search, 0); last == 0 && !admitted;
             last = dirnext(search))
            admitted = search.name == name && (search.attrib & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        dirclose(search);
    }
    CloseHandle(held);
    if (walked == Walked::unknown || search.failed)
        return Reach::unknown;
    return admitted ? Reach::ownname : Reach::linkonly;
}

static bool throughlink(DWORD attrib)
{
    return (attrib & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

static Verdict verdict(HANDLE file, DWORD attrib)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!shiftedlinks.empty() && GetFileInformationByHandle(file, &information) &&
        knownid(shiftedlinks, information))
        return Verdict::carried;
    if (!throughlink(attrib))
        return Verdict::shift;
    switch (reachof(file)) {
    case Reach::ownname:
        return Verdict::othername;
    case Reach::linkonly:
        return Verdict::shift;
    case Reach::unknown:
        break;
    }
    return Verdict::unknown;
}

static void moved(HANDLE file, DWORD attrib)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file, &information) &&
        (information.nNumberOfLinks > 1 || throughlink(attrib)))
        rememberid(shiftedlinks, information);
}

// One name, and not reached through a link: no other name of the walk leads to it (a link
// to it has a name of its own, and is met as such).
static bool alone(HANDLE file, DWORD attrib)
{
    BY_HANDLE_FILE_INFORMATION information;
    return !throughlink(attrib) && GetFileInformationByHandle(file, &information) &&
           information.nNumberOfLinks == 1;
}

const NameRule walknames = {verdict, moved, alone};
