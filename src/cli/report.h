// What a run tells its user: the lines it writes, and what it could not do.
#pragma once

#include <cstdio>
#include <string>

// What the run could not do, for its exit status and its closing line.
struct RunOutcome {
    long unchanged = 0;        // files the search admitted whose time could not be changed
    long unentered = 0;        // directories that could not be listed
    bool reportlost = false;   // a line could not be written
    std::string lostreason;    // why, as the system said at the first such line
    std::string lastunentered; // the directory named last as not entered, if any was
};

extern RunOutcome outcome;

// text as a report line shows it: each byte of a control character (C0, DEL, and the C1
// controls U+0080 to U+009F in UTF-8) written as \xHH, and where a "\" may be part of a
// name, each "\" doubled; so each line names one file, and undoing the escapes gives the
// path exactly.
std::string shown(std::string text);

// Writes one line to stream with printf's format; a line that cannot be written is
// remembered, and makes the run end with status 1.
[[gnu::format(printf, 2, 3)]] void say(FILE *stream, const char *format, ...);

// A file that could not be changed, and why (with -v, on standard error).
void notchanged(std::string path, std::string reason);

// A directory that could not be entered (listed), and why (with -v, on standard error).
// Named once, however many listings of it failed one after the other.
void notentered(std::string dir, std::string reason);

// Ends the report: writes out standard output, says on standard error what could not be
// done (without -v, one line that counts it) or that the report is incomplete, and gives
// the exit status: 0 when everything the search admitted was changed, else 1.
int endreport();
