// The Linux build's matching judged on Windows' own results: tables whose expectations
// Windows passes, gathered from public test suites that run on Windows. Wine's results are
// not the measure here: Wine's tests state what Windows does, and Wine is judged by them too.
#include "platform/posix/posix.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

std::string join(const std::set<std::string> &names)
{
    std::string text;
    for (const auto &name : names)
        text += "'" + name + "' ";
    return text;
}

// Whether Windows gives the name a short 8.3 name of its own (it is not one already): it
// starts with a dot, has more than one dot, holds a space, or its parts are too long. Such
// a name may also be listed because its short name matches; there are no short names here.
bool hasshortname(const std::string &name)
{
    size_t dot = name.find('.');
    return name[0] == '.' || std::count(name.begin(), name.end(), '.') > 1 ||
           name.find(' ') != std::string::npos || std::min(dot, name.size()) > 8 ||
           (dot != std::string::npos && name.size() - dot - 1 > 3);
}

// Wine's dlls/kernel32/tests/file.c, test_FindFirstFile_wildcards: FindFirstFileA on each
// pattern in a directory of these files, and the names Windows lists. Judged on the long
// names: "." and ".." are the directory's own entries, which the program passes over
// whatever they match (NTFS lists them by rules of its own); a name that Windows lists and
// the long name does not match is one whose short name matched, where it has one; a name
// listed here that Windows does not list is an error.
const std::vector<std::string> winefiles = {"..a",  "..a.a", ".a",   ".a..a", ".a.a",
                                            ".aaa", "a",     "a..a", "a.a",   "a.a.a",
                                            "aa",   "aaa",   "aaaa", " .a"};
const struct {
    const char *pattern;
    std::set<std::string> listed;
} winecases[] = {
    {"*.*.*",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {"*.*.",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {".*.*", {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa"}},
    {"*.*",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {".*", {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa"}},
    {". *", {}},
    {"*.", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {"*",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {"*..*", {".", "..", "..a", "..a.a", ".a..a", "a..a"}},
    {"*..", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {".*.", {".", "..", ".a", ".aaa"}},
    {"..*", {".", "..", "..a", "..a.a"}},
    {"**",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {"**.",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {"*. ",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {"* .", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {"* . ",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {"* . *", {}},
    {"*.. ",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {"*. .", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {"* ..", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {" *..", {}},
    {"..* ", {".", "..", "..a", "..a.a"}},
    {"* .*.", {" .a"}},
    {"a*.", {"..a", ".a", ".aaa", "a", "aa", "aaa", "aaaa"}},
    {"*a ",
     {"..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa", "aaa",
      "aaaa", " .a"}},
    {"*aa*", {".aaa", "a.a.a", "aa", "aaa", "aaaa"}},
    {"aa*.", {".aaa", "aa", "aaa", "aaaa"}},
    {"aa.*", {"aa"}},
    {"a a*.*", {}},
    {"a\"*\"a", {"a..a", "a.a.a"}},
    {"aa*.*", {".aaa", "a.a.a", "aa", "aaa", "aaaa"}},
    {"a ?.*", {}},
    {"? a.*", {}},
    {"a* a", {}},
    {" *a", {" .a"}},
    {"* *", {" .a"}},
    {"a* .", {"a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {" ?a", {}},
    {"* .a", {" .a"}},
    {"< .a", {" .a"}},
    {"** .a", {" .a"}},
    {"<< .a", {" .a"}},
    {"aa? ", {"aa", "aaa"}},
    {"aa\"*", {"aa"}},
    {"*.a", {"..a", "..a.a", ".a", ".a..a", ".a.a", "a..a", "a.a", "a.a.a", " .a"}},
    {"<.a", {"..a", "..a.a", ".a", ".a..a", ".a.a", "a..a", "a.a", "a.a.a", " .a"}},
    {"<.<.<", {"..a", "..a.a", ".a..a", ".a.a", "a..a", "a.a.a"}},
    {"<.<.< ", {"..a", "..a.a", ".a..a", ".a.a", "a..a", "a.a.a"}},
    {"<.<.",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a..a", "a.a", "a.a.a", " .a"}},
    {"< .<.", {" .a"}},
    {"< .<. ", {" .a"}},
    {"<.<. ",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a..a", "a.a", "a.a.a", " .a"}},
    {".<.<", {"..a", "..a.a", ".a..a", ".a.a"}},
    {"<.<",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a..a", "a.a", "a.a.a", " .a"}},
    {".<", {".", "..", ".a", ".aaa"}},
    {"<.", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {"<", {".", "..", "..a", ".a", ".aaa", "a", "aa", "aaa", "aaaa"}},
    {"<..<", {"..a", ".a..a", "a..a"}},
    {"<..", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {".<.", {".", "..", ".a", ".aaa"}},
    {"..<", {"..a"}},
    {"<<",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {"<<.",
     {".", "..", "..a", "..a.a", ".a", ".a..a", ".a.a", ".aaa", "a", "a..a", "a.a", "a.a.a", "aa",
      "aaa", "aaaa", " .a"}},
    {"<. ", {".", "..", "..a", ".a", ".aaa", "a", "aa", "aaa", "aaaa"}},
    {"< .", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {"< . ", {".", "..", "..a", ".a", ".aaa", "a", "aa", "aaa", "aaaa"}},
    {"<.. ", {".", "..", "..a", ".a", ".aaa", "a", "aa", "aaa", "aaaa"}},
    {"<. .", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {"< ..", {".", "..", "a", ".a", "..a", "aa", "aaa", "aaaa", ".aaa"}},
    {" <..", {}},
    {"..< ", {"..a"}},
    {"?", {".", "..", "a"}},
    {"?.", {".", "..", "a"}},
    {"?. ", {".", "..", "a"}},
    {"? .*", {}},
    {"??.", {".", "..", "a", "aa"}},
    {"??. ", {".", "..", "a", "aa"}},
    {"???.", {".", "..", "a", "aa", "aaa"}},
    {"?.??.", {".", "..", ".a", "a", "a.a", " .a"}},
    {". ?", {}},
    {">", {".", "..", "a"}},
    {">.", {".", "..", "a"}},
    {">. ", {".", "..", "a"}},
    {">>.", {".", "..", "a", "aa"}},
    {">>. ", {".", "..", "a", "aa"}},
    {">>>.", {".", "..", "a", "aa", "aaa"}},
    {">.>>.", {".", "..", ".a", "a.a", " .a"}},
};

TEST(WindowsResults, WinesFindFirstFileWildcardTable)
{
    int judged = 0, byshortname = 0;
    for (const auto &c : winecases) {
        std::set<std::string> ours, missed;
        for (const auto &name : winefiles) {
            bool listed = c.listed.count(name) != 0;
            bool matched = wildmatch(c.pattern, name.c_str());
            if (matched && !listed)
                ADD_FAILURE() << "\"" << c.pattern << "\" matches '" << name
                              << "', which Windows does not list";
            else if (listed && !matched && !hasshortname(name))
                missed.insert(name);
            else if (listed && !matched)
                ++byshortname;
            else
                ++judged;
        }
        EXPECT_TRUE(missed.empty()) << "\"" << c.pattern << "\" misses " << join(missed);
    }
    // Nearly every case is judged; the rest are names Windows lists by their short names.
    std::printf("%d pattern-name pairs judged, %d listed by Windows by a short name\n", judged,
                byshortname);
    EXPECT_GT(judged, 1000);
    EXPECT_LT(byshortname, 60);
}

// ReactOS's modules/rostests/kmtests/ntos_fsrtl/FsRtlExpression.c: FsRtlIsNameInExpression,
// which Windows' file systems match names with, on expressions as Windows hands them over
// ("<", ">" and "\"" are the DOS wildcards, "?" one unit). The test passes on Windows. Only
// the rows that do not hang on letter case are here (the program always ignores case), and
// those with an empty name or expression, which no listing has, are left out.
const struct {
    const char *expression, *name;
    bool matches;
} fsrtlcases[] = {
    {"*", "a", true},
    {"**", "a", true},
    {"ntdll.dll", ".", false},
    {"ntdll.dll", "~1", false},
    {"ntdll.dll", "..", false},
    {"ntdll.dll", "ntdll.dll", true},
    {"smss.exe", ".", false},
    {"smss.exe", "~1", false},
    {"smss.exe", "..", false},
    {"smss.exe", "ntdll.dll", false},
    {"smss.exe", "NTDLL.DLL", false},
    {"nt??krnl.???", "ntoskrnl.exe", true},
    {"he*o", "hello", true},
    {"he*o", "helo", true},
    {"he*o", "hella", false},
    {"he*", "hello", true},
    {"he*", "helo", true},
    {"he*", "hella", true},
    {"*.cpl", "kdcom.dll", false},
    {"*.cpl", "bootvid.dll", false},
    {"*.cpl", "ntoskrnl.exe", false},
    {".", "NTDLL.DLL", false},
    {"F0_*.*", ".", false},
    {"F0_*.*", "..", false},
    {"F0_*.*", "SETUP.EXE", false},
    {"F0_*.*", "f0_", false},
    {"F0_*.*", "F0_", false},
    {"F0_*.*", "f0_.", true},
    {"F0_*.*", "F0_.", true},
    {"F0_*.*", "F0_001", false},
    {"F0_*.*", "f0_001", false},
    {"F0_*.*", "F0_001.", true},
    {"F0_*.*", "f0_001.txt", true},
    {"F0_*.*", "F0_001.txt", true},
    {"F0_*.", ".", false},
    {"F0_*.", "..", false},
    {"F0_*.", "SETUP.EXE", false},
    {"F0_*.", "f0_", false},
    {"F0_*.", "F0_", false},
    {"F0_*.", "f0_.", true},
    {"F0_*.", "F0_.", true},
    {"F0_*.", "F0_001", false},
    {"F0_*.", "f0_001", false},
    {"F0_*.", "F0_001.", true},
    {"F0_*.", "f0_001.txt", false},
    {"F0_*.", "F0_001.txt", false},
    {"F0_<\"*", ".", false},
    {"F0_<\"*", "..", false},
    {"F0_<\"*", "SETUP.EXE", false},
    {"F0_<\"*", "f0_", true},
    {"F0_<\"*", "F0_", true},
    {"F0_<\"*", "f0_.", true},
    {"F0_<\"*", "F0_.", true},
    {"F0_<\"*", "F0_001", true},
    {"F0_<\"*", "f0_001", true},
    {"F0_<\"*", "F0_001.", true},
    {"F0_<\"*", "f0_001.txt", true},
    {"F0_<\"*", "F0_001.txt", true},
    {"*.TTF", ".", false},
    {"*.TTF", "..", false},
    {"*.TTF", "SETUP.INI", false},
    {"*", ".", true},
    {"*", "..", true},
    {"*", "SETUP.INI", true},
    {".*", "1", false},
    {".*", "01", false},
    {".*", " ", false},
    {".*", ".", true},
    {".*", "1.txt", false},
    {".*", " .txt", false},
    {".*", ".txt", true},
    {"\"ntoskrnl.exe", "ntoskrnl.exe", false},
    {"ntoskrnl\"exe", "ntoskrnl.exe", true},
    {"ntoskrn\".exe", "ntoskrnl.exe", false},
    {"ntoskrn\"\"exe", "ntoskrnl.exe", false},
    {"ntoskrnl.\"exe", "ntoskrnl.exe", false},
    {"ntoskrnl.exe\"", "ntoskrnl.exe", true},
    {"ntoskrnl.exe", "ntoskrnl.exe", true},
    {"*.c.d", "a.b.c.d", true},
    {"*.?.c.d", "a.b.c.d", true},
    {"**.?.c.d", "a.b.c.d", true},
    {"a.**.c.d", "a.b.c.d", true},
    {"a.b.??.d", "a.b.c1.d", true},
    {"a.b.??.d", "a.b.c.d", false},
    {"a.b.*?.d", "a.b.c.d", true},
    {"a.b.*??.d", "a.b.ccc.d", true},
    {"a.b.*??.d", "a.b.cc.d", true},
    {"a.b.*??.d", "a.b.c.d", false},
    {"a.b.*?*.d", "a.b.c.d", true},
    {"*?", "a", true},
    {"*?", "aa", true},
    {"*?", "aaa", true},
    {"?*?", "a", false},
    {"?*?", "aa", true},
    {"?*?", "aaa", true},
    {"?*?", "aaaa", true},
    {"C:\\ReactOS\\**", "C:\\ReactOS\\dings.bmp", true},
    {"C:\\ReactOS\\***", "C:\\ReactOS\\dings.bmp", true},
    {"C:\\Windows\\*a*", "C:\\ReactOS\\dings.bmp", false},
    {"C:\\ReactOS\\*.bmp", "C:\\Windows\\explorer.exe", false},
    {"*.bmp;*.dib", "winhlp32.exe", false},
    {"*.*.*.*", "127.0.0.1", true},
    {"*?*?*?*", "1.0.0.1", true},
    {"?*?*?*?", "1.0.0.1", true},
    {"?.?.?.?", "1.0.0.1", true},
    {"*a*ab*abc", "aabaabcdadabdabc", true},
    {"ab<exe", "abcd.exe", true},
    {"ab<exe", "ab.exe", true},
    {"ab<exe", "abcdexe", true},
    {"ab<exe", "acd.exe", false},
    {"a.b<exe", "a.bcd.exe", true},
    {"a<b.exe", "a.bcd.exe", false},
    {"a.b.exe", "a.bcd.exe", false},
    {"abc.exe", "abc.exe", true},
    {"abc.exe", "abc.exe.", false},
    {"abc.exe", "abc.exe.back", false},
    {"abc.exe", "abc.exes", false},
    {"a>c.exe", "abc.exe", true},
    {"a>c.exe", "ac.exe", false},
    {"a>>>exe", "abc.exe", false},
    {"a>>>exe", "ac.exe", false},
    {"<.exe", "test.exe", true},
    {"<.EXE", "test.exe", true},
};

TEST(WindowsResults, ReactOSFsRtlExpressionTable)
{
    for (const auto &c : fsrtlcases)
        EXPECT_EQ(wildmatch(wildexpression(c.expression), c.name), c.matches)
            << "\"" << c.expression << "\" ~ \"" << c.name << "\"";
}

// ReactOS's modules/rostests/kmtests/kernel32/FindFile.c: the expression that
// FindFirstFileW hands to the file system for each pattern, caught by a driver of the test
// on Windows. Compared with the rewriting here, letters upcased, and a run of stars (or a
// DOS star beside a star), which matches what one star matches, written as one star.
const struct {
    const char *pattern, *expression;
} rewritecases[] = {
    {"Hello", "Hello"},
    {"*", "*"},
    {"a*", "a*"},
    {"*a", "*a"},
    {"a*a", "a*a"},
    {"**", "**"},
    {"*a*", "*a*"},
    {"a*a*a", "a*a*a"},
    {"*.*", "*"},
    {"a*.*", "a<\"*"},
    {"*.*a", "<\"*a"},
    {"a*.*a", "a<\"*a"},
    {"*.**.*", "<\"*<\"*"},
    {"*.*a*.*", "<\"*a<\"*"},
    {"a*.*a*.*a", "a<\"*a<\"*a"},
    {".*", "\"*"},
    {"a.*", "a\"*"},
    {".*a", "\"*a"},
    {"a.*a", "a\"*a"},
    {".*.*", "\"<\"*"},
    {".*a.*", "\"*a\"*"},
    {"a.*a.*a", "a\"*a\"*a"},
    {"*.", "<"},
    {"a*.", "a<"},
    {"*.a", "<.a"},
    {"a*.a", "a<.a"},
    {"*.*.", "*"},
    {"*.a*.", "<.a<"},
    {"a*.a*.a", "a<.a<.a"},
    {"?", ">"},
    {"a?", "a>"},
    {"?a", ">a"},
    {"a?a", "a>a"},
    {"??", ">>"},
    {"?a?", ">a>"},
    {"a?a?a", "a>a>a"},
    {"?.?", ">\">"},
    {"a?.?", "a>\">"},
    {"?.?a", ">\">a"},
    {"a?.?a", "a>\">a"},
    {"?.??.?", ">\">>\">"},
    {"?.?a?.?", ">\">a>\">"},
    {"a?.?a?.?a", "a>\">a>\">a"},
    {".?", "\">"},
    {"a.?", "a\">"},
    {".?a", "\">a"},
    {"a.?a", "a\">a"},
    {".?.?", "\">\">"},
    {".?a.?", "\">a\">"},
    {"a.?a.?a", "a\">a\">a"},
    {"?.", ">"},
    {"a?.", "a>"},
    {"?.a", ">.a"},
    {"a?.a", "a>.a"},
    {"?.?.", ">\">"},
    {"?.a?.", ">.a>"},
    {"a?.a?.a", "a>.a>.a"},
    {"f*.", "f<"},
    {"f.*", "f\"*"},
    {"f*.*", "f<\"*"},
    {"f*.f*", "f<.f*"},
    {"f*f.*", "f*f\"*"},
    {"f*.*f", "f<\"*f"},
};

// The table's expression as the matcher keeps one: letters upcased, and each run of stars,
// or of stars and DOS stars, as one star.
std::u32string normal(const char *expression)
{
    std::u32string out;
    for (const char *c = expression; *c != '\0'; ++c)
        appendunit(out, upcase(char32_t(*c)));
    return out;
}

TEST(WindowsResults, ReactOSFindFileRewritingTable)
{
    for (const auto &c : rewritecases) {
        EXPECT_TRUE(wildcompile(c.pattern).expression == normal(c.expression))
            << "\"" << c.pattern << "\" is not rewritten as \"" << c.expression << "\"";
    }
}

TEST(WindowsResults, TheCaseTableIsTheOneAnNtfsVolumeCarries)
{
    // mkntfs writes the $UpCase file that Windows writes (ntfs-3g records it so), and
    // Windows compares names on NTFS by the table of the volume: 65,536 units, each upcased.
    std::string out;
    if (shell("command -v mkntfs ntfscat >/dev/null 2>&1", out) != 0)
        GTEST_SKIP() << "mkntfs and ntfscat (ntfs-3g) are not installed: no volume to compare "
                        "the table with";
    char dir[] = "/tmp/zamtik-upcase-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string image = std::string(dir) + "/ntfs.img";
    std::string ignored;
    int made = shell(
        "truncate -s 8M " + image + " && mkntfs -q -F -f " + image + " >/dev/null 2>&1", ignored);
    int read = made == 0 ? shell("ntfscat " + image + " '$UpCase' 2>/dev/null", out) : -1;
    shell("rm -rf " + std::string(dir), ignored);
    ASSERT_EQ(made, 0) << "mkntfs could not make a volume";
    ASSERT_EQ(read, 0) << "ntfscat could not read $UpCase";
    ASSERT_EQ(out.size(), 65536u * 2);
    int differ = 0;
    for (char32_t unit = 0; unit < 0x10000; ++unit) {
        char32_t volume = char32_t((unsigned char)out[2 * unit]) |
                          char32_t((unsigned char)out[2 * unit + 1]) << 8;
        if (upcase(unit) != volume && ++differ <= 10)
            ADD_FAILURE() << std::hex << "U+" << unsigned(unit) << " upcases to U+"
                          << unsigned(upcase(unit)) << ", the volume's table to U+"
                          << unsigned(volume);
    }
    EXPECT_EQ(differ, 0);
}

} // namespace
