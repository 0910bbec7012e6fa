#include "report/report.h"

#include "platform/platform.h"

#include <cstdarg>

RunOutcome outcome;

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

// Writes one line to stream with printf's format; a line that cannot be written is
// remembered, and makes the run end with status 1.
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
    bool written = length >= 0 && writetext(stream, line);
    if (!written && !outcome.reportlost) {
        outcome.reportlost = true;
        outcome.lostreason = systemerror();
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
    ++outcome.unchanged;
    if (verbose) {
        say(stdout, "zamtik:%s didn't work in %s\n", shown(path).c_str(), stage);
        say(stderr, "zamtik:%s: %s\n", shown(path).c_str(), reason.c_str());
    }
}

void notentered(std::string dir, std::string reason)
{
    if (outcome.lastunentered == dir)
        return;
    outcome.lastunentered = dir;
    ++outcome.unentered;
    if (verbose)
        say(stderr, "zamtik:%s can't be entered: %s\n", shown(dir.empty() ? "." : dir).c_str(),
            reason.c_str());
}

// "1 file", "2 files".
static std::string counted(long n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int endreport()
{
    for (FILE *stream : {stdout, stderr})
        if ((std::fflush(stream) != 0 || std::ferror(stream)) && !outcome.reportlost) {
            outcome.reportlost = true;
            outcome.lostreason = systemerror();
        }
    if (!verbose && (outcome.unchanged != 0 || outcome.unentered != 0)) {
        std::string line;
        if (outcome.unchanged != 0)
            line = counted(outcome.unchanged, "file", "files") + " could not be changed";
        if (outcome.unchanged != 0 && outcome.unentered != 0)
            line += " and ";
        if (outcome.unentered != 0)
            line +=
                counted(outcome.unentered, "directory", "directories") + " could not be entered";
        bool several = outcome.unchanged + outcome.unentered > 1;
        say(stderr, "zamtik:%s; -v names %s\n", line.c_str(), several ? "them" : "it");
    }
    if (outcome.reportlost)
        std::fprintf(stderr,
                     "zamtik:the report could not be written: %s; it is incomplete, and the "
                     "files it leaves out may have moved too\n",
                     outcome.lostreason.c_str());
    bool failed = outcome.unchanged != 0 || outcome.unentered != 0 || outcome.reportlost;
    return failed ? 1 : 0;
}
