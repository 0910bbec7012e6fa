// The program on one directory: what a user sees and what happens to the file times.
#include "tree.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{

const std::string usagetail = "adjust the file time of afn by minutes (signed).\n"
                              "-d  recurse subdirectories.   -v verbose.\n";

using OneDirectory = TreeTest;

TEST(Usage, IsPrintedForAnEmptyCommandLine)
{
    TempDir dir;
    Outcome run = zamtik({}, dir.path());
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.err, "zamtik:no file pattern: name the files to shift, such as \"*.jpg\"\n");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(run.out, parts, std::regex("([^\n]*\n)([\\s\\S]*)")));
    // The first line ends in the build date, as in "Nov  1 2026".
    EXPECT_TRUE(std::regex_match(parts[1].str(), std::regex("zamtik afn -mMinutes        "
                                                            "[A-Z][a-z]{2} [ 123][0-9] "
                                                            "[0-9]{4}\n")))
        << parts[1];
    EXPECT_EQ(parts[2], usagetail);
}

TEST_F(OneDirectory, RefusesAnUnusableCommandLineSaysWhyAndChangesNothing)
{
    file("a.jpg");
    const std::string second = "\": give one pattern, and quote it, so that a shell hands on "
                               "its wildcards as typed rather than the names they match\n";
    struct Case {
        std::vector<std::string> args;
        std::string said; // on standard error, before the usage text on standard output
    } cases[] = {
        {{"a.jpg"}, "zamtik:no shift: give the minutes, such as -m60 or -m-60\n"},
        {{"a.jpg", "-m0", "-v"}, "zamtik:a shift of 0 minutes moves nothing\n"},
        {{"a.jpg", "-m60", "-x"},
         "zamtik:-x is not an option: the options are -mMinutes, -d and -v\n"},
        {{"--help", "a.jpg", "-m60"},
         "zamtik:--help is not an option: the options are -mMinutes, -d and -v\n"},
        {{"a.jpg", "b.jpg", "-m60"},
         "zamtik:a second file pattern, \"b.jpg\", after \"a.jpg" + second},
        {{"-m", "60", "a.jpg"},
         "zamtik:-m has no number: give the minutes right after the m, with no space, such "
         "as -m60 or -m-60\n"},
        {{"a.jpg", "-m2147483648"},
         "zamtik:-m2147483648 is out of range: a shift is a whole number of minutes from "
         "-2147483648 to 2147483647\n"},
        {{"-m60"}, "zamtik:no file pattern: name the files to shift, such as \"*.jpg\"\n"},
        // Windows takes "/v" for an option, and then "-m60" for the pattern.
        {{"/v", "-m60", "a.jpg"},
         "zamtik:a second file pattern, \"a.jpg\", after \"" +
             std::string(windowsbuild() ? "-m60" : "/v") + second},
    };
    for (const Case &c : cases) {
        Outcome run = zamtik(c.args, dir.path());
        EXPECT_EQ(run.status, 7) << c.args[0];
        EXPECT_TRUE(run.out.starts_with("zamtik afn -mMinutes") && run.out.ends_with(usagetail))
            << run.out;
        EXPECT_EQ(run.err, c.said);
        EXPECT_EQ(mtimeof(dir.at("a.jpg")), mtime());
    }
}

TEST_F(OneDirectory, SaysHowAShiftWithTextAfterItsNumberWasRead)
{
    // The hours-and-minutes form of other tools: the minutes are read up to the colon, as
    // ever, and the run says so before it starts.
    file("a.jpg");
    Outcome run = zamtik({"a.jpg", "-m-1:30"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zamtik:-m-1:30 is read as a shift of -1 minutes: the number ends at "
                       "\":30\", and what follows is not read\n");
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), makets(1600000000 - 60, keptnanos(123456789)));
}

TEST_F(OneDirectory, ShiftsEveryOrdinaryMatchingFileAndReportsIt)
{
    file("a.jpg");
    file("B.JPG");
    file("my photo.jpg");
    file("notes.txt");
    file(".hidden.jpg");
    makedir(dir.at("folder.jpg"));
    if (!windowsbuild()) { // Windows has no FIFOs, and Wine opens one as a file
        makefifo(dir.at("pipe.jpg"));
        makelink("nowhere", dir.at("dangling.jpg"));
    }

    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, trace("*.jpg"));
    EXPECT_EQ(sortedlines(run.out), (std::vector<std::string>{"zamtik:B.JPG\n", "zamtik:a.jpg\n",
                                                              "zamtik:my photo.jpg\n"}));
    for (const char *name : {"a.jpg", "B.JPG", "my photo.jpg"}) {
        EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
        EXPECT_EQ(atimeof(dir.at(name)), atime()) << name;
    }
    for (const char *name : {"notes.txt", ".hidden.jpg"})
        EXPECT_EQ(mtimeof(dir.at(name)), mtime()) << name;
}

TEST_F(OneDirectory, SaysOnlyWhatWentWrongWithoutVerbose)
{
    file("a.jpg");
    file("b.jpg");
    file("ro.jpg");
    makemode(dir.at("ro.jpg"), 0444);
    Outcome run = zamtik({"-m-60", "?.jpg"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), makets(1600000000 - 3600, keptnanos(123456789)));

    // On standard error, the file that could not be changed, with the stage and why, then
    // the count; status 1.
    run = zamtik({"-m60", "*.jpg"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string named = "zamtik:ro.jpg didn't work in CreateFile: ",
                      closing = "zamtik:1 file could not be changed\n";
    EXPECT_TRUE(run.err.starts_with(named) && run.err.ends_with(closing) &&
                std::count(run.err.begin(), run.err.end(), '\n') == 2)
        << run.err;
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), mtime());
    EXPECT_EQ(mtimeof(dir.at("ro.jpg")), mtime());

    // A pattern that matches nothing in a folder that exists says so, and ends with 0.
    run = zamtik({"-m60", "*.none"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zamtik:no file matches \"*.none\"\n");
    makedir(dir.at("sub"));
    run = zamtik({"-m60", "*.none", "-d"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "zamtik:no file matches \"*.none\" in its folder or any folder below\n");
    // One match anywhere below is a match.
    file("sub/c.none");
    run = zamtik({"-m60", "*.none", "-d"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST_F(OneDirectory, ReportsAReadOnlyFileAsNotOpenedAndWhy)
{
    file("a.jpg");
    file("ro.jpg");
    makemode(dir.at("ro.jpg"), 0444);
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sortedlines(run.out),
              sortedlines("zamtik:a.jpg\nzamtik:ro.jpg didn't work in CreateFile\n"));
    EXPECT_EQ(run.err.substr(0, trace("*.jpg").size()), trace("*.jpg"));
    expectreason(run.err, "ro.jpg", "Permission denied");
    EXPECT_EQ(mtimeof(dir.at("ro.jpg")), mtime());
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), hourlater());
}

TEST_F(OneDirectory, NeverOpensAFifoNamedByThePattern)
{
    if (windowsbuild())
        GTEST_SKIP() << "Windows has no FIFOs, and Wine opens one as a file";
    makefifo(dir.at("pipe"));
    Outcome run = zamtik({"pipe", "-m60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0); // a run that blocked would have been killed: -1
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, trace("pipe") + "zamtik:findify():\"pipe\" not found.\n");
}

TEST_F(OneDirectory, PrintsPathsAsTheSearchFormedThem)
{
    makedir(dir.at("photos"));
    file("photos/a.jpg");
    // The directory part as typed, then the separator the build writes where none ends it:
    // Windows writes "\\", also after a "/"; elsewhere a path ends up as the file's own.
    struct Case {
        std::string afn;
        std::string windows, posix;
    } cases[] = {{"photos/*.jpg", "photos/\\a.jpg", "photos/a.jpg"},
                 {"photos\\*.jpg", "photos\\a.jpg", "photos\\a.jpg"},
                 {"photos//a.JPG", "photos//\\a.jpg", "photos//a.jpg"},
                 {"./photos/?.jpg", "./photos/\\a.jpg", "./photos/a.jpg"}};
    long long seconds = 1600000000;
    for (const Case &c : cases) {
        Outcome run = zamtik({c.afn, "-m1", "-v"}, dir.path());
        seconds += 60;
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "zamtik:" + (windowsbuild() ? c.windows : shown(c.posix)) + "\n");
        EXPECT_EQ(run.err, trace(c.afn));
        EXPECT_EQ(mtimeof(dir.at("photos/a.jpg")), makets(seconds, keptnanos(123456789))) << c.afn;
    }
}

TEST_F(OneDirectory, SaysWhenNothingMatched)
{
    makedir(dir.at("photos"));
    struct Case {
        std::string afn;
        std::string shown; // the pattern as the split gives it back
    } cases[] = {{"*.none", "*.none"},
                 {"photos/", "photos/"},
                 {"photos\\..", "photos\\.." + sep("/")},
                 {"photos/..", "photos/.." + sep("/")}};
    for (const Case &c : cases) {
        Outcome run = zamtik({"-v", c.afn, "-m5"}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  trace(c.afn) + "zamtik:findify():\"" + shown(c.shown) + "\" not found.\n");
    }
}

TEST_F(OneDirectory, AFolderThatIsNotThereIsAFailure)
{
    // A mistyped folder is not a pattern that matched nothing: the search says it found
    // nothing, then names the folder with the system's reason, and the run ends with 1.
    file("a.jpg");
    std::string reason = windowsbuild() ? "" : "No such file or directory\n";
    for (const char *afn : {"missing/*.jpg", "missing/deeper/a.jpg"}) {
        // Windows puts its own separator after a "/" that ends the folder's path.
        std::string folder = std::string(afn).substr(0, std::string(afn).rfind('/') + 1) +
                             (windowsbuild() ? "\\" : "");
        Outcome run = zamtik({afn, "-m5", "-v"}, dir.path());
        EXPECT_EQ(run.status, 1) << afn;
        EXPECT_EQ(run.out, "");
        std::string said = trace(afn) + "zamtik:findify():\"" + shown(afn) + "\" not found.\n" +
                           "zamtik:" + folder + " can't be entered: ";
        EXPECT_EQ(run.err.substr(0, said.size()), said);
        EXPECT_GT(run.err.size(), said.size() + 1) << "no reason given";
        if (!reason.empty()) {
            EXPECT_EQ(run.err.substr(said.size()), reason);
        }

        run = zamtik({afn, "-m5"}, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.substr(run.err.find('\n') + 1),
                  "zamtik:1 directory could not be entered\n");
        EXPECT_EQ(run.err.substr(0, run.err.find(':', 7) + 1),
                  "zamtik:" + folder + " can't be entered:");
    }
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), mtime());
}

TEST_F(OneDirectory, OppositeShiftsGiveBackEveryTimeToTheNanosecond)
{
    const timespec times[] = {makets(1600000000, keptnanos(123456789)), makets(0, keptnanos(1)),
                              makets(-1, keptnanos(999999999)),
                              makets(2000000000, keptnanos(999999999))};
    for (size_t i = 0; i < std::size(times); ++i)
        file(numbered("f", i), times[i]);
    ASSERT_EQ(zamtik({"f*", "-m1439"}, dir.path()).status, 0);
    EXPECT_EQ(mtimeof(dir.at("f0")), makets(1600000000 + 1439 * 60, keptnanos(123456789)));
    ASSERT_EQ(zamtik({"f*", "-m-1439"}, dir.path()).status, 0);
    for (size_t i = 0; i < std::size(times); ++i) {
        EXPECT_EQ(mtimeof(dir.at(numbered("f", i))), times[i]) << i;
        EXPECT_EQ(atimeof(dir.at(numbered("f", i))), atime()) << i;
    }
}

TEST_F(OneDirectory, LeavesATimeItCannotWriteAsItWas)
{
    // Back past 1601 the value wraps to one with its top bit set, which is refused; forward
    // past 2446 ext4 would clamp, which is found out and undone (tmpfs would store it).
    file("early", makets(0, 500));
    file("late", makets(15000000000, 500));
    Outcome run = zamtik({"early", "-m-2147483648", "-v"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "zamtik:early didn't work in SetFileTime\n");
    EXPECT_EQ(mtimeof(dir.at("early")), makets(0, 500));

    if (windowsbuild())
        return; // Wine writes the time to the Linux file system, which clamps it; NTFS holds it
    bool holds = fsholds(dir.path(), makets(15000000000 + 60000000 * 60LL, 500));
    run = zamtik({"late", "-m60000000", "-v"}, dir.path());
    EXPECT_EQ(run.status, holds ? 0 : 1);
    if (holds) {
        EXPECT_EQ(run.out, "zamtik:late\n");
        EXPECT_EQ(mtimeof(dir.at("late")), makets(15000000000 + 60000000 * 60LL, 500));
    } else {
        EXPECT_EQ(run.out, "zamtik:late didn't work in SetFileTime\n");
        EXPECT_EQ(mtimeof(dir.at("late")), makets(15000000000, 500));
    }
}

TEST_F(OneDirectory, NeverNamesAnotherFileThanTheOneListed)
{
    if (windowsbuild())
        GTEST_SKIP() << "no name on Windows holds a backslash";
    // "x\y.jpg" is one name here; read again as a path it would name x/y.jpg instead. The
    // file listed is the one shifted.
    file("x\\y.jpg");
    makedir(dir.at("x"));
    file("x/y.jpg");
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "zamtik:x\\\\y.jpg\n");
    EXPECT_EQ(mtimeof(dir.at("x/y.jpg")), mtime());
    EXPECT_EQ(mtimeof(dir.at("x\\y.jpg")), hourlater());
}

TEST_F(OneDirectory, NamesTheListedFileAfterADriveDesignator)
{
    // On Windows "Z:*.jpg" lists drive Z:'s current directory (Wine's Z: is the root, and
    // its current directory the one the program starts in), and the path formed must name
    // the file listed there, not one in Z:'s root. Elsewhere the colon is a plain byte.
    file(windowsbuild() ? "a.jpg" : "Z:a.jpg");
    Outcome run = zamtik({"Z:*.jpg", "-m60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "zamtik:Z:a.jpg\n");
    EXPECT_EQ(mtimeof(dir.at(windowsbuild() ? "a.jpg" : "Z:a.jpg")), hourlater());
}

TEST_F(OneDirectory, ShiftsNamesOfEveryScriptAndPrintsThemInUTF8)
{
    // No ANSI code page holds all three; the Windows build reads and prints them in UTF-8,
    // the code page its manifest asks for.
    const std::string names[] = {"café.txt", "日本語.txt", "emoji😀.txt"};
    for (const auto &name : names)
        file(name);
    Outcome run = zamtik({"*.TXT", "-m60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(sortedlines(run.out),
              sortedlines("zamtik:café.txt\nzamtik:日本語.txt\nzamtik:emoji😀.txt\n"));
    for (const auto &name : names)
        EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
    run = zamtik({"CAFÉ.*", "-m-60", "-v"}, dir.path());
    EXPECT_EQ(run.out, "zamtik:café.txt\n");
}

TEST_F(OneDirectory, LeavesSubdirectoriesAloneWithoutDescent)
{
    file("a.jpg");
    makedir(dir.at("sub"));
    file("sub/b.jpg");
    Outcome run = zamtik({"*.jpg", "-m60"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), hourlater());
    EXPECT_EQ(mtimeof(dir.at("sub/b.jpg")), mtime());
}

} // namespace
