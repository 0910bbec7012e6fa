#include "report/report.h"

#include "platform/platform.h"

#include <cstdarg>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

RunOutcome outcome;

// Lines go out one at a time, in the order the walk met what they tell of, whichever thread
// says them; lock also keeps outcome.
static std::mutex lock;

// A place held in the report for a file whose shift is in flight, and the lines said by
// the walk after it, which wait for it.
struct ReportPlace {
    struct Line {
        FILE *stream;
        std::string text;
    };
    std::vector<Line> lines;
    bool landed = false; // all that will be said of it is said
    bool forfile = true; // held for a file (not for the lines said after one)
};

// The places held and not yet written out, oldest first, and how many of them were held for
// a file.
static std::deque<std::unique_ptr<ReportPlace>> places;
static size_t filesheld = 0;

// Where the lines this thread says go: a place in flight, or (nullptr) out at once, after
// the places held before them.
static thread_local ReportPlace *speaking = nullptr;

// "-v": every line; without it, only endreport's closing line.
static bool verbose = false;

void startreport(bool everyline)
{
    verbose = everyline;
}

static bool needsescape(unsigned char c, unsigned char next)
{
    return c < 0x20 || c == 0x7F || (c == '\\' && backslashinnames) ||
           (c == 0xC2 && next >= 0x80 && next <= 0x9F);
}

std::string shown(std::string text)
{
    size_t i = 0;
    while (i < text.size() && !needsescape(text[i], i + 1 < text.size() ? text[i + 1] : 0))
        ++i;
    if (i == text.size())
        return text; // nearly every line
    static const char hex[] = "0123456789abcdef";
    std::string escaped(text, 0, i);
    for (; i < text.size(); ++i) {
        unsigned char c = text[i];
        unsigned char next = i + 1 < text.size() ? text[i + 1] : 0;
        if (c == '\\' && backslashinnames) {
            escaped += "\\\\";
        } else if (needsescape(c, next)) {
            // A C1 control is two bytes in UTF-8: both are written as escapes.
            for (int byte = 0; byte < (c == 0xC2 ? 2 : 1); ++byte) {
                unsigned char b = text[i + byte];
                escaped += {'\\', 'x', hex[b >> 4], hex[b & 15]};
            }
            i += c == 0xC2 ? 1 : 0;
        } else {
            escaped += char(c);
        }
    }
    return escaped;
}

// Writes one line out; a line that cannot be written is remembered, and makes the run end
// with status 1. Called with lock held.
static void lost()
{
    if (!outcome.reportlost) {
        outcome.reportlost = true;
        outcome.lostreason = systemerror();
    }
}

static void writeout(FILE *stream, const std::string &line)
{
    if (!writetext(stream, line))
        lost();
}

// Writes one line, or keeps it until the places held before it are written.
static void put(FILE *stream, std::string line)
{
    std::lock_guard<std::mutex> locked(lock);
    ReportPlace *place = speaking;
    if (place == nullptr && !places.empty()) {
        // After a file in flight: it waits with the last place, or in one of its own.
        if (!places.back()->landed) {
            places.push_back(std::make_unique<ReportPlace>());
            places.back()->landed = true;
            places.back()->forfile = false;
        }
        place = places.back().get();
    }
    if (place != nullptr)
        place->lines.push_back({stream, std::move(line)});
    else
        writeout(stream, line);
}

ReportPlace *holdplace()
{
    std::lock_guard<std::mutex> locked(lock);
    places.push_back(std::make_unique<ReportPlace>());
    ++filesheld;
    return places.back().get();
}

size_t placesheld()
{
    std::lock_guard<std::mutex> locked(lock);
    return filesheld;
}

void speakfor(ReportPlace *place)
{
    speaking = place;
}

void landplace(ReportPlace *place)
{
    std::lock_guard<std::mutex> locked(lock);
    place->landed = true;
    while (!places.empty() && places.front()->landed) {
        for (const ReportPlace::Line &line : places.front()->lines)
            writeout(line.stream, line.text);
        filesheld -= places.front()->forfile ? 1 : 0;
        places.pop_front();
    }
}

// Writes one line to stream with printf's format (put).
[[gnu::format(printf, 2, 3)]] static void say(FILE *stream, const char *format, ...);

static void say(FILE *stream, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char room[1024];
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(room, sizeof room, format, arguments);
    std::string line;
    if (length >= 0 && size_t(length) < sizeof room) {
        line.assign(room, size_t(length));
    } else if (length >= 0) {
        line.resize(size_t(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, again);
        line.resize(size_t(length));
    }
    va_end(again);
    va_end(arguments);
    if (length >= 0) {
        put(stream, line);
    } else {
        std::lock_guard<std::mutex> locked(lock);
        lost(); // a line that cannot be formed is lost like one not written
    }
}

void searching(std::string afn, int32_t depth)
{
    if (verbose)
        say(stderr, "zamtik:findrecurse(\"%s\"):recursion %d\n", shown(afn).c_str(), int(depth));
}

void listing(std::string afn)
{
    if (verbose)
        say(stderr, "zamtik:findify(\"%s\")\n", shown(afn).c_str());
}

void nonefound(std::string dir, std::string name)
{
    if (verbose)
        say(stderr, "zamtik:findify():\"%s%s\" not found.\n", shown(dir).c_str(),
            shown(name).c_str());
}

void shifted(std::string path)
{
    if (verbose)
        say(stdout, "zamtik:%s\n", shown(path).c_str());
}

void notchanged(std::string path, const char *stage, std::string reason)
{
    {
        std::lock_guard<std::mutex> locked(lock);
        ++outcome.unchanged;
    }
    if (verbose) {
        say(stdout, "zamtik:%s didn't work in %s\n", shown(path).c_str(), stage);
        say(stderr, "zamtik:%s: %s\n", shown(path).c_str(), reason.c_str());
    } else {
        say(stderr, "zamtik:%s didn't work in %s: %s\n", shown(path).c_str(), stage,
            reason.c_str());
    }
}

void notentered(std::string dir, std::string reason)
{
    if (outcome.lastunentered == dir)
        return;
    outcome.lastunentered = dir;
    ++outcome.unentered;
    say(stderr, "zamtik:%s can't be entered: %s\n", shown(dir.empty() ? "." : dir).c_str(),
        reason.c_str());
}

void nomatch(std::string afn, bool below)
{
    // Where a directory could not be entered, that is said already, and files may lie there.
    if (!verbose && outcome.unentered == 0)
        say(stderr, "zamtik:no file matches \"%s\"%s\n", shown(afn).c_str(),
            below ? " in its folder or any folder below" : "");
}

// "1 file", "2 files".
static std::string counted(long n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int endreport()
{
    for (FILE *stream : {stdout, stderr})
        if (std::fflush(stream) != 0 || std::ferror(stream))
            lost();
    if (!verbose && (outcome.unchanged != 0 || outcome.unentered != 0)) {
        std::string line;
        if (outcome.unchanged != 0)
            line = counted(outcome.unchanged, "file", "files") + " could not be changed";
        if (outcome.unchanged != 0 && outcome.unentered != 0)
            line += " and ";
        if (outcome.unentered != 0)
            line +=
                counted(outcome.unentered, "directory", "directories") + " could not be entered";
        say(stderr, "zamtik:%s\n", line.c_str());
    }
    if (outcome.reportlost)
        std::fprintf(stderr,
                     "zamtik:the report could not be written: %s; it is incomplete, and the "
                     "files it leaves out may have moved too\n",
                     outcome.lostreason.c_str());
    bool failed = outcome.unchanged != 0 || outcome.unentered != 0 || outcome.reportlost;
    return failed ? 1 : 0;
}
