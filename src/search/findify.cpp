#include "cli/report.h"
#include "cli/settings.h"
#include "filetime/filetime.h"
#include "search/search.h"

void findify(std::string afn)
{
    std::string dir, name;
    dirsplit(afn, dir, name);
    if (settings.verbose)
        say(stderr, "zamtik:findify(\"%s\")\n", shown(afn).c_str());

    bool found = false;
    std::string prefix = dirslash(dir);
    DirSearch search;
    for (int last = dirfirst(afn, search, 0); last == 0 && !stopasked(); last = dirnext(search)) {
        found = true;
        adjustfile(prefix + search.name, search.attrib);
    }
    dirclose(search);
    if (search.failed)
        notentered(prefix, search.reason);

    if (settings.verbose && !found && !stopasked())
        say(stderr, "zamtik:findify():\"%s%s\" not found.\n", shown(dir).c_str(),
            shown(name).c_str());
}
