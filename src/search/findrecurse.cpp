#include "cli/settings.h"
#include "filetime/flight.h"
#include "report/report.h"
#include "search/search.h"

int32_t recursion = 0;

int findrecurse(std::string afn)
{
    searching(afn, recursion);
    // The pattern's own directory is held and counted as walked for the whole run; deeper
    // ones are held by the descent that finds them. One that exists but cannot be held is
    // not walked: without its identity a link in the walk could shift a file of it twice.
    HANDLE held = INVALID_HANDLE_VALUE;
    if (recursion == 0) {
        std::string dir, name;
        dirsplit(afn, dir, name);
        held = holddir(dir);
        if (held != INVALID_HANDLE_VALUE) {
            firstvisit(held);
        } else if (!nothingthere()) {
            notentered(dirslash(dir), systemerror());
            return 0;
        }
    }
    findify(afn);
    if (settings.recurse && !stopasked())
        descend(afn);
    // The search of the command line's pattern ends when every file it handed on to be
    // shifted in flight has landed, each reported, also after a stop request.
    if (recursion == 0)
        landall();
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    return 0;
}
