// Windows' wildcard rules, over names read as Windows reads them. A name and a pattern are
// sequences of UTF-16 units: each character of the Basic Multilingual Plane one unit, each
// beyond it two; a byte that is not part of valid UTF-8 is one unit of its own that only that
// byte matches. Units compare by their simple uppercase mapping, as Windows compares them.
//
// The listing first rewrites the pattern as Windows does (dots and spaces at the end are
// dropped, a dot last of all still counting for the star before it; a "*.*" matches
// everything; "?" becomes a DOS question mark; "*" before a dot a DOS star; a dot before "?"
// or "*" a DOS dot), then matches it:
//   *   any run of units;
//   ?   (in an expression given as one) any one unit;
//   <   (DOS star) any run of units up to the name's last dot, that dot included; one that
//       starts past the last dot, or in a name without one, takes the rest;
//   >   (DOS question mark) one unit other than a dot, or nothing at a dot or at the end;
//   "   (DOS dot) a dot, or nothing at the end of the name;
// and any other unit itself.
#include "posix.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr char32_t dosstar = '<';
constexpr char32_t dosqm = '>';
constexpr char32_t dosdot = '"';
constexpr char32_t rawbyte = 0x110000; // plus the byte: a byte that is not part of UTF-8

// The length of the UTF-8 sequence that starts with lead and the bits it holds, or 0.
size_t sequence(unsigned char lead, char32_t &bits)
{
    if (lead < 0x80) {
        bits = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        bits = lead & 0x1F;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        bits = lead & 0x0F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        bits = lead & 0x07;
        return 4;
    }
    return 0;
}

void decode(const char *text, size_t length, std::u32string &units)
{
    units.clear();
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    for (size_t i = 0; i < length;) {
        char32_t c = 0;
        size_t n = sequence(bytes[i], c);
        bool valid = n != 0 && i + n <= length;
        for (size_t k = 1; valid && k < n; ++k) {
            valid = (bytes[i + k] & 0xC0) == 0x80;
            c = c << 6 | (bytes[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (valid && ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                      (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid) {
            units.push_back(rawbyte + bytes[i]);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(0xD800 + (c >> 10));
            units.push_back(0xDC00 + (c & 0x3FF));
        } else {
            units.push_back(c);
        }
        i += n;
    }
}

std::u32string translate(std::u32string pattern)
{
    // Dots and spaces at the end go, as Windows drops them from a path's last component;
    // where the very last was a dot, one dot stays to be dropped below, where it still makes
    // the star before it a DOS star: "* ." lists the names without a dot, "*. " every name.
    size_t ending = pattern.find_last_not_of(U". ") + 1; // npos + 1 == 0: nothing else
    if (ending != 0 && ending < pattern.size()) {
        bool dotlast = pattern.back() == '.';
        pattern.erase(ending);
        if (dotlast)
            pattern += '.';
    }
    size_t kept = pattern.find_last_not_of(U'.') + 1;
    // A name made of dots only names a directory, and "." and ".." are entries of their own.
    if (kept == 0)
        return pattern;
    if (pattern.compare(0, kept, U"*.*") == 0)
        return U"*";
    std::u32string expression;
    for (size_t i = 0; i < kept; ++i) {
        char32_t c = pattern[i];
        char32_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
        if (c == '?')
            c = dosqm;
        else if (c == '*' && next == '.')
            c = dosstar;
        else if (c == '.' && (next == '?' || next == '*'))
            c = dosdot;
        else
            c = upcase(c);
        appendunit(expression, c);
    }
    return expression;
}

} // namespace

void appendunit(std::u32string &expression, char32_t unit)
{
    // A run of stars is one star, and a DOS star beside a star adds nothing to it: the
    // expression, and the time a name takes to match, stay as short as the pattern's other
    // units.
    bool star = unit == '*' || unit == dosstar;
    bool afterstar =
        !expression.empty() && (expression.back() == '*' || expression.back() == dosstar);
    if (star && afterstar && (unit == '*' || expression.back() == '*')) {
        expression.back() = '*';
        return;
    }
    expression += unit;
}

namespace
{

// Whether the ASCII byte strings are equal, letters without regard to case.
bool sameletters(const char *a, const char *b, size_t length)
{
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    for (size_t i = 0; i < length; ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// The matching of one name: a set of positions in the expression, moved along the name one
// unit at a time, so that time grows with the product of the lengths, never exponentially.
// A DOS star may take the name's units up to its last dot, that dot included; one entered
// past the last dot (or in a name without a dot) is free, and takes the rest.
struct Matching {
    const std::u32string &expression;
    const std::u32string &name;
    size_t lastdot;
    std::vector<char> &states, &next;
    static constexpr char present = 1, free = 2;

    // Puts position i of the expression in set, reached at name position at.
    void enter(std::vector<char> &set, size_t i, size_t at) const
    {
        bool past = lastdot == std::u32string::npos || at > lastdot;
        set[i] |=
            char(present | (i < expression.size() && expression[i] == dosstar && past ? free : 0));
    }

    // Adds the positions reachable without taking a unit, at name position at.
    void takenothing(size_t at)
    {
        bool end = at == name.size();
        for (size_t i = 0; i < expression.size(); ++i) {
            if (!states[i])
                continue;
            char32_t e = expression[i];
            if (e == '*' || e == dosstar || (e == dosqm && (end || name[at] == '.')) ||
                (e == dosdot && end))
                enter(states, i + 1, at);
        }
    }

    // Moves the set over the unit at name position at; false when nothing is left.
    bool take(size_t at)
    {
        char32_t c = name[at];
        char32_t upper = upcase(c);
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < expression.size(); ++i) {
            if (!states[i])
                continue;
            char32_t e = expression[i];
            bool onward = false;
            if (e == '*') {
                next[i] |= present;
                any = true;
            } else if (e == dosstar) {
                if ((states[i] & free) || at <= lastdot) {
                    next[i] |= states[i];
                    any = true;
                }
            } else if (e == '?') {
                onward = true;
            } else if (e == dosqm) {
                onward = c != '.';
            } else if (e == dosdot) {
                onward = c == '.';
            } else {
                onward = e == upper;
            }
            if (onward) {
                enter(next, i + 1, at + 1);
                any = true;
            }
        }
        states.swap(next);
        return any;
    }
};

bool general(const Wildcard &wildcard, const char *text, size_t length)
{
    std::u32string &name = wildcard.name;
    decode(text, length, name);
    const std::u32string &expression = wildcard.expression;
    wildcard.states.assign(expression.size() + 1, 0);
    wildcard.next.assign(expression.size() + 1, 0);
    Matching m{expression, name, name.rfind(U'.'), wildcard.states, wildcard.next};
    m.enter(m.states, 0, 0);
    for (size_t at = 0; at < name.size(); ++at) {
        m.takenothing(at);
        if (!m.take(at))
            return false;
    }
    m.takenothing(name.size());
    return m.states[expression.size()] != 0;
}

} // namespace

// The short cuts for the shapes nearly every pattern has: everything, or a star (plain or
// DOS) followed by ASCII letters alone.
static void shape(Wildcard &wildcard)
{
    const std::u32string &e = wildcard.expression;
    bool plain = true;
    for (size_t i = 1; i < e.size(); ++i)
        plain = plain && e[i] < 0x80 && e[i] != '*' && e[i] != '?' && e[i] != dosstar &&
                e[i] != dosqm && e[i] != dosdot;
    if (e == U"*") {
        wildcard.shape = Wildcard::everything;
    } else if (!e.empty() && (e[0] == '*' || e[0] == dosstar) && plain) {
        wildcard.shape = e[0] == '*' ? Wildcard::endswith : Wildcard::endswithafterdot;
        wildcard.tail.assign(e.begin() + 1, e.end());
    } else {
        wildcard.shape = Wildcard::general;
    }
}

Wildcard wildcompile(const char *pattern)
{
    Wildcard wildcard;
    std::u32string units;
    decode(pattern, std::strlen(pattern), units);
    wildcard.expression = translate(units);
    shape(wildcard);
    return wildcard;
}

Wildcard wildexpression(const char *expression)
{
    Wildcard wildcard;
    decode(expression, std::strlen(expression), wildcard.expression);
    for (char32_t &unit : wildcard.expression)
        unit = upcase(unit);
    shape(wildcard);
    return wildcard;
}

bool wildmatch(const Wildcard &wildcard, const char *name)
{
    if (wildcard.shape == Wildcard::everything)
        return true;
    size_t length = std::strlen(name);
    if (wildcard.shape == Wildcard::general)
        return general(wildcard, name, length);

    // A star and then ASCII letters: the name must end in those letters, whatever comes
    // before them. No byte of a longer UTF-8 sequence (nor a byte that is not UTF-8) is an
    // ASCII byte, and no other character upcases to an ASCII letter, so the name's last
    // bytes alone decide.
    const std::string &letters = wildcard.tail;
    size_t tail = letters.size();
    if (length < tail || !sameletters(name + length - tail, letters.data(), tail))
        return false;
    if (wildcard.shape == Wildcard::endswith)
        return true;
    // The DOS star takes what comes before the letters, up to the name's last dot at most.
    const char *lastdot = std::strrchr(name, '.');
    return lastdot == nullptr || lastdot + 1 >= name + length - tail;
}

bool wildmatch(const char *pattern, const char *name)
{
    return wildmatch(wildcompile(pattern), name);
}
