// What a run tells its user: the lines it writes, and what it could not do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the run could not do, for its exit status and its closing line.
struct RunOutcome {
    long unchanged = 0;      // files the search admitted whose time could not be changed
    long unentered = 0;      // directories that could not be listed
    bool reportlost = false; // a line could not be written
    std::string lostreason;  // why, as the system said at the first such line
    std::optional<std::string> lastunentered; // the directory named last as not entered
};

extern RunOutcome outcome;

// text as a report line shows it: each byte of a control character (C0, DEL, and the C1
// controls U+0080 to U+009F in UTF-8) written as \xHH, and where a "\" may be part of a
// name, each "\" doubled; so each line names one file, and undoing the escapes gives the
// path exactly.
std::string shown(std::string text);

// Starts the report of a run: with everyline ("-v"), every line below; without, only the
// closing line of endreport.
void startreport(bool everyline);

// Every line a run writes has its form here; the walk and the shift say what happened.
// Without -v only what went wrong is written, on standard error: each file that could not
// be changed and each directory that could not be entered, where it happens, a pattern
// that matched nothing, and the closing line of endreport.

// The search of one directory starts: "findrecurse" with its depth below the pattern's
// directory, then "findify" (standard error).
void searching(std::string afn, int32_t depth);
void listing(std::string afn);
// The listing of dir for name matched nothing (standard error).
void nonefound(std::string dir, std::string name);

// The file's time moved, or another of its names moved it: the file carries the shift
// (standard output).
void shifted(std::string path);

// The file could not be changed, at stage (the Win32 call that failed, without its "A"):
// with -v on standard output, and why on standard error; without, both in one line on
// standard error.
void notchanged(std::string path, const char *stage, std::string reason);

// A directory that could not be entered (listed), and why (standard error). Named once,
// however many listings of it failed one after the other.
void notentered(std::string dir, std::string reason);

// The whole search of afn (and below it, where below) found no file. Without -v it says so
// (standard error); with -v the search's trace has said it already.
void nomatch(std::string afn, bool below);

// A file whose shift is in flight on another thread holds its place in the report, taken
// by the walk when it hands the file on: what is said of the file, and everything said
// after it, is written once it lands, so that the report reads as that of a run that shifts
// one file at a time.
struct ReportPlace;
ReportPlace *holdplace();
// How many files hold a place whose lines are not written yet.
size_t placesheld();
// The lines the calling thread says go to place from now on (nullptr: out in order).
void speakfor(ReportPlace *place);
// All is said of the file: its lines are written, with those after it up to the next place
// still in flight.
void landplace(ReportPlace *place);

// Ends the report: writes out standard output, says on standard error what could not be
// done (without -v, one line that counts it) or that the report is incomplete, and gives
// the exit status: 0 when everything the search admitted was changed, else 1.
int endreport();
