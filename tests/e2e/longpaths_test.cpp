// Paths of any length: a photo library nests folders with long names. On Windows the ANSI
// file calls stop at 260 characters; the program goes on past them (the wide calls with the
// extended-length form), with no registry setting, and reports each path as it formed it.
// On Linux a path may be as long as the system takes.
#include "tree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

class LongPaths : public TreeTest
{
  protected:
    // "albums" and folders of 35 characters below it, levels deep: the directory's path.
    std::string nest(int levels)
    {
        std::string path = "albums";
        for (int level = 0; level <= levels; ++level) {
            if (level > 0)
                path += numbered("/A very long album folder name ", 100 + level).substr(0, 36);
            if (access(dir.at(path).c_str(), F_OK) != 0)
                makedir(dir.at(path));
        }
        return path;
    }

    // The absolute form of a path of the tree, as the build takes one.
    std::string absolute(const std::string &path) const
    {
        return windowsbuild() ? "Z:" + sep(dir.at(path)) : dir.at(path);
    }
};

TEST_F(LongPaths, ATreeWhosePathsRunPastAThousandCharactersIsShiftedWhole)
{
    // 12 levels: past 400 characters; 30: past 1,000. And a photo near the top.
    std::string deep = nest(12), deeper = nest(30);
    ASSERT_GT(deep.size(), 400u);
    ASSERT_GT(deeper.size(), 1000u);
    const std::vector<std::string> photos = {"albums/cover.jpg", deep + "/IMG_0001.jpg",
                                             deeper + "/IMG_0002.jpg"};
    for (const auto &photo : photos)
        file(photo);

    struct Case {
        std::string pattern;
        std::string shownas; // the pattern's directory part as the lines show it
    } cases[] = {
        {sep("albums/*.jpg"), "albums"},
        {absolute("albums") + sep("/*.jpg"), absolute("albums")},
    };
    long long seconds = 1600000000;
    for (const Case &c : cases) {
        Outcome run = zamtik({c.pattern, "-m60", "-d", "-v"}, dir.path());
        seconds += 3600;
        EXPECT_EQ(run.status, 0) << c.pattern << "\n" << run.err;
        std::string expected;
        for (const auto &photo : photos)
            expected += "zamtik:" + c.shownas + sep(photo.substr(6)) + "\n";
        EXPECT_EQ(sortedlines(run.out), sortedlines(expected)) << c.pattern;
        EXPECT_EQ(run.err.find("can't be entered"), std::string::npos) << run.err;
        for (const auto &photo : photos)
            EXPECT_EQ(mtimeof(dir.at(photo)), makets(seconds, keptnanos(123456789))) << photo;
    }
}

TEST_F(LongPaths, ALongPatternWithDotDotOrADriveIsTakenAsWindowsTakesAShortOne)
{
    std::string deep = nest(12);
    std::string last = deep.substr(deep.rfind('/'));
    file(deep + "/IMG_0001.jpg");
    struct Case {
        std::string pattern;
        bool windowsonly;
    } cases[] = {
        // Up a level and down again: the path as formed keeps the "..".
        {sep(deep + "/.." + last + "/*.jpg"), false},
        // A drive-relative pattern: Z:'s current directory is the run's own.
        {"Z:" + sep(deep + "/*.jpg"), true},
    };
    long long seconds = 1600000000;
    for (const Case &c : cases) {
        if (c.windowsonly && !windowsbuild())
            continue; // on Linux "Z:albums" is a name like any other
        Outcome run = zamtik({c.pattern, "-m60", "-v"}, dir.path());
        seconds += 3600;
        EXPECT_EQ(run.status, 0) << c.pattern << "\n" << run.err;
        std::string formed = c.pattern.substr(0, c.pattern.size() - 5) + "IMG_0001.jpg";
        EXPECT_EQ(run.out, "zamtik:" + shown(formed) + "\n");
        EXPECT_EQ(mtimeof(dir.at(deep + "/IMG_0001.jpg")), makets(seconds, keptnanos(123456789)));
    }
}

} // namespace
