#include "cli/settings.h"
#include "filetime/flight.h"
#include "report/report.h"
#include "search/search.h"

int32_t recursion = 0;

int findrecurse(std::string afn)
{
    searching(afn, recursion);
    // The pattern's own directory is held and counted as walked for the whole run; deeper
    // ones are held by the descent that finds them. One that cannot be held is not walked:
    // without its identity a link in the walk could shift a file of it twice. One that does
    // not exist (a mistyped folder, a server or share that is not there) is a failure too,
    // not a pattern that matched nothing: its search is traced as such, then it is named.
    HANDLE held = INVALID_HANDLE_VALUE;
    if (recursion == 0) {
        std::string dir, name;
        dirsplit(afn, dir, name);
        held = holddir(dir);
        if (held == INVALID_HANDLE_VALUE) {
            std::string reason = systemerror();
            if (nothingthere())
                findify(afn);
            notentered(dirslash(dir), reason);
            return 0;
        }
        firstvisit(held);
        walkfrom(held);
    }
    findify(afn);
    if (settings.recurse && !stopasked())
        descend(afn);
    // The search of the command line's pattern ends when every file it handed on to be
    // shifted in flight has landed, each reported, also after a stop request; where it
    // found nothing at all, it says so.
    if (recursion == 0) {
        landall();
        if (!foundany() && !stopasked())
            nomatch(afn, settings.recurse);
    }
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    return 0;
}
