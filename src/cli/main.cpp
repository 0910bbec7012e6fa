// zamtik: moves the last-write time of the files that match a pattern by whole minutes.
#include "cli/args.h"
#include "cli/settings.h"
#include "cli/usage.h"
#include "platform/platform.h"
#include "report/report.h"
#include "search/search.h"

#include <string>

int main(int argc, char **argv)
{
    utf8console();
    // Why a command line is refused, or how it was read, goes first on standard error.
    std::string said;
    bool usable = readargs(argc, argv, said);
    if (!said.empty())
        writetext(stderr, said);
    if (!usable)
        usage();
    startreport(settings.verbose);
    // From here on an interruption ends the run between two files, so that the report of
    // what was shifted is complete.
    catchstops();
    findrecurse(std::string(settings.afn));
    if (stopasked())
        endstopped();
    // 0 when every file the search admitted moved, 1 when something could not be done.
    return endreport();
}
