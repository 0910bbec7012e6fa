#include "report/report.h"
#include "search/search.h"

// Whether any findify of the run admitted a file.
static bool admittedany = false;

bool foundany()
{
    return admittedany;
}

void findify(std::string afn)
{
    std::string dir, name;
    dirsplit(afn, dir, name);
    listing(afn);

    bool found = false;
    std::string prefix = dirslash(dir);
    DirSearch search;
    for (int last = dirfirst(afn, search, 0); last == 0 && !stopasked(); last = dirnext(search)) {
        found = true;
        adjustfile(prefix + search.name, search.attrib, walknames);
    }
    dirclose(search);
    if (search.failed)
        notentered(prefix, search.reason);

    if (!found && !stopasked())
        nonefound(dir, name);
    admittedany = admittedany || found;
}
