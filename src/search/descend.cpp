#include "report/report.h"
#include "search/search.h"

void descend(std::string afn)
{
    ++recursion;
    std::string dir;
    dirsplit(afn, dir, afn); // from here on afn is the name pattern alone
    dir = dirslash(dir);

    // The directory findify has just listed, listed again for its subdirectories: the POSIX
    // layer reads the entries of a held directory's last whole listing again, not the disk.
    DirSearch search;
    for (int last = dirfirst(dir + "*", search, FILE_ATTRIBUTE_DIRECTORY);
         last == 0 && !stopasked(); last = dirnext(search)) {
        if ((search.attrib & FILE_ATTRIBUTE_DIRECTORY) == 0 || search.name == "." ||
            search.name == "..")
            continue;
        // Held while it is walked, so that the directory walked is the one found new here,
        // whatever its path names meanwhile.
        std::string sub = dirslash(dir + search.name);
        HANDLE held = holddir(sub);
        if (held == INVALID_HANDLE_VALUE) {
            if (!nothingthere()) // gone meanwhile is not a failure
                notentered(sub, systemerror());
            continue;
        }
        if (firstvisit(held))
            findrecurse(sub + afn);
        CloseHandle(held);
    }
    dirclose(search);
    if (search.failed)
        notentered(dir, search.reason);
    --recursion;
}
