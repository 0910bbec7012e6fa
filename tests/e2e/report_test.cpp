// What a run tells its user, whatever happens: a report that cannot be written, names made
// to forge lines or drive a terminal, directories it runs out of descriptors for.
#include "tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

namespace
{

class Report : public TreeTest
{
};

TEST_F(Report, AReportThatCannotBeWrittenEndsWithStatus1AndSaysSo)
{
    // Enough lines to fill the output buffer more than once, so that writes fail along the
    // way as well as at the end.
    for (int i = 0; i < 300; ++i)
        file(numbered("a-rather-long-name-for-a-photo-of-the-holiday-", i) + ".jpg");
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, dir.path(), stdoutto("/dev/full"));
    EXPECT_EQ(run.status, 1);
    // The system's reason for the first write that failed. Windows words ERROR_DISK_FULL
    // "There is not enough space on the disk." (Microsoft's System Error Codes); Wine's
    // message table, the one these tests meet, words it "Disk full.".
    std::string reason = windowsbuild() ? "Disk full." : "No space left on device";
    EXPECT_EQ(run.err.substr(run.err.rfind("zamtik:")),
              "zamtik:the report could not be written: " + reason +
                  "; it is incomplete, and the files it leaves out may have moved too\n")
        << run.err;
    // The files moved all the same.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(
            mtimeof(dir.at(numbered("a-rather-long-name-for-a-photo-of-the-holiday-", i) + ".jpg")),
            hourlater());
}

TEST_F(Report, WithoutVerboseNamesEachFailureWhereItHappensAndCountsThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the program as another user";
    // Two files refused and a directory not entered, by the user "nobody".
    file("ro1.jpg");
    file("ro2.jpg");
    makedir(dir.at("locked"));
    file("locked/x.jpg");
    makedir(dir.at("ok"));
    file("ok/y.jpg");
    makemode(dir.at("ro1.jpg"), 0444);
    makemode(dir.at("ro2.jpg"), 0444);
    for (const char *name : {"", "ro1.jpg", "ro2.jpg", "locked", "locked/x.jpg", "ok", "ok/y.jpg"})
        ASSERT_EQ(lchown(dir.at(name).c_str(), nobody, nobody), 0) << name;
    makemode(dir.path(), 0755);
    makemode(dir.at("locked"), 0);
    // Each named with its stage and the system's reason, then the count; nothing asks for a
    // second run, which would move the other files again.
    // The system's words: Wine's (Windows itself says "Access is denied.").
    const std::string denied = windowsbuild() ? "Access denied.\n" : "Permission denied\n";
    const std::string ro1 = "zamtik:ro1.jpg didn't work in CreateFile: " + denied,
                      ro2 = "zamtik:ro2.jpg didn't work in CreateFile: " + denied,
                      locked = "zamtik:" + sep("locked/") + " can't be entered: " + denied;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines; // in any order (the directory's), then the closing line
        std::string closing;
    };
    const Case cases[] = {
        {{"ro*.jpg", "-m60"}, {ro1, ro2}, "zamtik:2 files could not be changed\n"},
        {{"ro1.jpg", "-m60", "-d"},
         {ro1, locked},
         "zamtik:1 file could not be changed and 1 directory could not be entered\n"},
        // Nothing matched, but a directory could not be searched: that alone is said.
        {{"ok*", "-m60", "-d"}, {locked}, "zamtik:1 directory could not be entered\n"},
    };
    for (const Case &c : cases) {
        Outcome run = zamtik(c.args, dir.path(), asnobody());
        EXPECT_EQ(run.status, 1) << c.args[0];
        EXPECT_EQ(run.out, "") << c.args[0];
        ASSERT_TRUE(run.err.ends_with(c.closing)) << run.err;
        std::string lines = run.err.substr(0, run.err.size() - c.closing.size());
        std::vector<std::string> expected = c.lines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sortedlines(lines), expected) << c.args[0];
    }
    makemode(dir.at("locked"), 0755);
}

TEST_F(Report, LinesOfAnyLengthComeOutWhole)
{
    // A line is formed in a room of its own size where it passes the first one's: the
    // lengths either side of that room's edge, and one of several thousand bytes.
    for (size_t length : {1023, 1024, 1025, 3000}) {
        // "zamtik:" and the newline around the path; directories of 200 bytes, a file's
        // name of what is left.
        size_t pathlength = length - 8;
        std::string path;
        while (pathlength - path.size() > 210) {
            path += std::string(200, 'd') + "/";
            if (!std::filesystem::exists(dir.at(path)))
                makedir(dir.at(path));
        }
        path += std::string(pathlength - path.size() - 4, 'f') + ".jpg";
        ASSERT_LE(path.size() - path.rfind('/') - 1, 255u);
        file(path);
        Outcome run = zamtik({sep(path), "-m60", "-v"}, dir.path());
        EXPECT_EQ(run.status, 0) << length << run.err;
        EXPECT_EQ(run.out, "zamtik:" + sep(path) + "\n") << length;
        EXPECT_EQ(mtimeof(dir.at(path)), hourlater()) << length;
    }
}

// The text of a report line with its escapes undone: "\\xHH" is the byte HH, "\\\\" one
// "\\".
std::string unescaped(const std::string &line)
{
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') {
            text += '\\';
            ++i;
        } else if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
            text += char(std::stoi(line.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            text += line[i];
        }
    }
    return text;
}

TEST_F(Report, NamesCannotForgeLinesNorDriveTheTerminal)
{
    if (windowsbuild())
        GTEST_SKIP() << "no Windows name holds a control character";
    // A name that would print a line of its own, one that would clear the screen and print
    // a false success, a carriage return that would overwrite the line, and the rest of the
    // controls: C0, DEL, C1 (NEL, CSI) in UTF-8, and a backslash.
    const std::vector<std::string> names = {
        "a.jpg\nzamtik:b.jpg",
        "\x1b[2J\x1b[Hzamtik:fine.jpg",
        "photo\r.jpg",
        "bell\a back\b tab\t vt\v ff\f.jpg",
        "del\x7f.jpg",
        "nel\xc2\x85 csi\xc2\x9b"
        "31m.jpg",
        "back\\slash.jpg",
        "\\x41.jpg", // reads back as itself, not as "A.jpg"
        "plain.jpg",
    };
    makedir(dir.at("sub\ndir"));
    for (const auto &name : names)
        file(name);
    file("sub\ndir/inside.jpg");
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);

    for (const std::string *stream : {&run.out, &run.err})
        for (size_t i = 0; i < stream->size(); ++i) {
            unsigned char c = (*stream)[i];
            bool c1 = c == 0xC2 && i + 1 < stream->size() &&
                      (unsigned char)(*stream)[i + 1] >= 0x80 &&
                      (unsigned char)(*stream)[i + 1] <= 0x9F;
            EXPECT_FALSE((c < 0x20 && c != '\n') || c == 0x7F || c1)
                << "a raw control byte " << int(c) << " at " << i;
        }
    // One line a file, and each line read back names the file exactly.
    std::vector<std::string> lines = sortedlines(run.out);
    EXPECT_EQ(lines.size(), names.size() + 1) << run.out;
    std::set<std::string> named;
    for (const auto &line : lines) {
        ASSERT_EQ(line.rfind("zamtik:", 0), 0u) << line;
        named.insert(unescaped(line.substr(7, line.size() - 8)));
    }
    std::set<std::string> expected(names.begin(), names.end());
    expected.insert("sub\ndir/inside.jpg");
    EXPECT_EQ(named, expected);
    for (const auto &name : expected)
        EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
    // The trace names the directory with its escapes too.
    EXPECT_NE(run.err.find("zamtik:findrecurse(\"sub\\x0adir/*.jpg\"):recursion 1\n"),
              std::string::npos)
        << run.err;
}

TEST_F(Report, RefusedFilesHoldNoDescriptor)
{
    if (windowsbuild())
        GTEST_SKIP() << "Wine itself needs more descriptors than the limit set here";
    // Each refused file is let go at once: 200 read-only files under a limit of 32
    // descriptors are each refused for what they are, never for want of a descriptor.
    for (int i = 0; i < 200; ++i) {
        file(numbered("ro", i) + ".jpg");
        makemode(dir.at(numbered("ro", i) + ".jpg"), 0444);
    }
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, dir.path(), fdcapped(32));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sortedlines(run.out).size(), 200u);
    EXPECT_EQ(run.err.find("Too many open files"), std::string::npos) << run.err;
    for (const auto &line : sortedlines(run.out))
        EXPECT_NE(line.find(" didn't work in CreateFile"), std::string::npos) << line;
}

TEST_F(Report, RunningOutOfDescriptorsIsNamed)
{
    if (windowsbuild())
        GTEST_SKIP() << "Wine itself needs more descriptors than the limit set here";
    // Each level of the walk holds its directory and a listing open: with no more than 32
    // descriptors a tree 150 levels deep cannot be walked whole, and the run must say so.
    std::string path;
    std::vector<std::string> files;
    for (int level = 0; level < 150; ++level) {
        path += "d/";
        makedir(dir.at(path));
        files.push_back(path + "f.jpg");
        file(files.back());
    }
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path(), fdcapped(32));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("can't be entered: Too many open files\n"), std::string::npos)
        << run.err;
    // The files above the first directory not entered moved; none below it did; the report
    // names exactly those that moved.
    size_t moved = 0;
    for (const auto &f : files) {
        timespec t = mtimeof(dir.at(f));
        EXPECT_TRUE(t == hourlater() || t == mtime()) << f;
        if (t == hourlater()) {
            EXPECT_EQ(moved, size_t(&f - files.data())) << f << " moved below one that did not";
            ++moved;
        }
    }
    EXPECT_GT(moved, 0u);
    EXPECT_LT(moved, files.size());
    size_t reported = 0;
    for (const auto &line : sortedlines(run.out))
        reported += line.find(" didn't work in ") == std::string::npos;
    EXPECT_EQ(reported, moved) << run.out;
}

} // namespace
