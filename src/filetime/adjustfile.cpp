#include "cli/settings.h"
#include "filetime/filetime.h"
#include "filetime/flight.h"
#include "report/report.h"

// What became of the file.
enum class Result {
    moved,  // its time moved, here or through another of its names
    failed, // a step failed (stage and reason say which and why)
    silent, // another of its names moves it and says so
    sent,   // its shift is in flight: it lands, is reported and closed on its own
};

// Reads the open file's times, asks the walk whether this name shifts it, and shifts it:
// here, or in flight where the file system answers over a network and no other name leads
// to the file.
static Result shiftopen(HANDLE file, std::string path, DWORD attrib, const NameRule &names,
                        const char *&stage, std::string &reason)
{
    FILETIME creation, lastaccess, lastwrite;
    stage = "GetFileTime";
    if (!GetFileTime(file, &creation, &lastaccess, &lastwrite)) {
        reason = systemerror();
        return Result::failed;
    }
    switch (names.verdict(file, attrib)) {
    case Verdict::carried:
        return Result::moved;
    case Verdict::othername:
        return Result::silent;
    case Verdict::unknown:
        reason = systemerror();
        return Result::failed;
    case Verdict::shift:
        break;
    }
    shifttime(lastwrite, settings.minutes);
    if (remotefile(file, path) && names.alone(file, attrib)) {
        sendshift(file, lastwrite, path);
        return Result::sent;
    }
    landflights();
    stage = "SetFileTime";
    if (!SetFileTime(file, nullptr, nullptr, &lastwrite)) {
        reason = systemerror();
        return Result::failed;
    }
    names.shifted(file, attrib);
    return Result::moved;
}

void adjustfile(std::string path, DWORD attrib, const NameRule &names)
{
    const char *stage = "CreateFile";
    std::string reason; // what the system said of a failure, taken at once
    Result result = Result::failed;
    // findify calls this while its listing is open: the file opened is the one listed.
    HANDLE file = openlisted(path);
    if (file == INVALID_HANDLE_VALUE)
        reason = systemerror();
    else
        result = shiftopen(file, path, attrib, names, stage, reason);
    if (result == Result::sent)
        return;

    if (result == Result::moved)
        shifted(path);
    else if (result == Result::failed)
        notchanged(path, stage, reason);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}
