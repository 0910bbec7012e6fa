#include "fileid/fileid.h"
#include "search/search.h"

// Every directory this run has walked, by identity: links can reach one directory by many
// paths, and walking it twice would shift its files twice, or never end.
static IdSet walked;

// Where the walk starts, as the system names it (links resolved), with a separator after it.
static std::string root;

HANDLE holddir(std::string dir)
{
    // Not shared for deletion: on Windows the directory can then be neither removed nor
    // renamed while it is held, and elsewhere its listings go through the handle.
    return CreateFileA(dir.empty() ? "." : dir.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool firstvisit(HANDLE dir)
{
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileInformationByHandle(dir, &information) && rememberid(walked, information);
}

Walked walkedstate(HANDLE dir)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(dir, &information))
        return Walked::unknown;
    return knownid(walked, information) ? Walked::yes : Walked::no;
}

void walkfrom(HANDLE dir)
{
    char final[4096];
    DWORD length = GetFinalPathNameByHandleA(dir, final, sizeof final, 0);
    root = length == 0 || length >= sizeof final ? "" : dirslash(std::string(final, length));
}

bool belowroot(const std::string &dir)
{
    return !root.empty() && dir.size() > root.size() && dir.compare(0, root.size(), root) == 0;
}
