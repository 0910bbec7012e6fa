#include "cli/args.h"

#include "cli/settings.h"
#include "platform/platform.h"
#include "report/report.h"

static bool isblankspace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool isdigit(char c)
{
    return c >= '0' && c <= '9';
}

bool readminutes(const char *text, int32_t &minutes, const char **rest)
{
    while (isblankspace(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    const char *digits = text;
    int64_t value = 0;
    for (; isdigit(*text); ++text) {
        value = value * 10 + (*text - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return false;
    minutes = int32_t(value);
    if (rest != nullptr)
        *rest = text == digits ? nullptr : text;
    return true;
}

// One line for standard error, about an argument as typed.
static std::string line(const std::string &text)
{
    return "zamtik:" + text + "\n";
}

bool readargs(int argc, char **argv, std::string &said)
{
    said.clear();
    const char *shift = nullptr; // the "m" option that counts, as typed
    const char *rest = nullptr;  // what follows its number; nullptr where it has none
    // Options start with "-"; where "/" may start them too, from the first argument that
    // starts with "/" on, only "/" does.
    char optchar = '-';
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (slashoptions && arg[0] == '/')
            optchar = '/';
        if (arg[0] != optchar) {
            if (settings.afn != nullptr && shift != nullptr && rest == nullptr) {
                said = line(shown(shift) + " has no number: give the minutes right after the "
                                           "m, with no space, such as -m60 or -m-60");
                return false;
            }
            if (settings.afn != nullptr) {
                said = line("a second file pattern, \"" + shown(arg) + "\", after \"" +
                            shown(settings.afn) +
                            "\": give one pattern, and quote it, so that a shell hands on its "
                            "wildcards as typed rather than the names they match");
                return false;
            }
            settings.afn = arg;
            continue;
        }
        // Only the second character decides; the rest is ignored ("-dv" is "-d").
        switch (arg[1]) {
        case '\0':
            break;
        case 'd':
            settings.recurse = true;
            break;
        case 'm':
            if (!readminutes(arg + 2, settings.minutes, &rest)) {
                said =
                    line(shown(arg) + " is out of range: a shift is a whole number of minutes from "
                                      "-2147483648 to 2147483647");
                return false;
            }
            shift = arg;
            break;
        case 'v':
            settings.verbose = true;
            break;
        default:
            said = line(shown(arg) + " is not an option: the options are -mMinutes, -d and -v");
            return false;
        }
    }
    if (settings.afn == nullptr)
        said = line("no file pattern: name the files to shift, such as \"*.jpg\"");
    else if (shift == nullptr)
        said = line("no shift: give the minutes, such as -m60 or -m-60");
    else if (rest == nullptr)
        said = line(shown(shift) + " has no number: give the minutes right after the m, "
                                   "such as -m60 or -m-60");
    else if (settings.minutes == 0)
        said = line("a shift of 0 minutes moves nothing");
    else if (*rest != '\0')
        said = line(shown(shift) + " is read as a shift of " + std::to_string(settings.minutes) +
                    " minutes: the number ends at \"" + shown(rest) +
                    "\", and what follows is not read");
    return settings.afn != nullptr && settings.minutes != 0;
}
