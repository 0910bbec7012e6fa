// The shift never opens a file for reading or writing: it names the file by a path
// descriptor and writes its time through that. Programs that watch files see no open and no
// close-write; a FIFO swapped in for a listed name is never opened; a directory swapped for
// a link while the walk runs is walked once, the one held.
#include "tree.h"
#include "watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace
{

class Handle : public TreeTest
{
  protected:
    void SetUp() override
    {
        if (windowsbuild())
            GTEST_SKIP() << "Wine opens each file to change its time; the Linux build's "
                            "handles are tested here";
    }

    // The events inotify reports for each name in directory while run runs.
    template <typename Run>
    std::map<std::string, uint32_t> events(const std::string &directory, Run run)
    {
        std::map<std::string, uint32_t> seen;
        for (const auto &[name, mask] : watchedevents({directory}, run))
            seen[name.substr(directory.size() + 1)] = mask;
        return seen;
    }
};

TEST_F(Handle, WatchersSeeTheTimeChangeAndNoOpen)
{
    file("a.jpg");
    file("b.jpg");
    file("ro.jpg");
    makemode(dir.at("ro.jpg"), 0444);
    Outcome run;
    auto seen = events(dir.path(), [&] { run = zamtik({"*.jpg", "-m60"}, dir.path()); });
    EXPECT_EQ(run.status, 1); // the read-only one
    for (const char *name : {"a.jpg", "b.jpg"}) {
        EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
        EXPECT_NE(seen[name] & (IN_MODIFY | IN_ATTRIB), 0u) << name;
    }
    for (const char *name : {"a.jpg", "b.jpg", "ro.jpg"})
        EXPECT_EQ(seen[name] & (IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0u) << name;
    EXPECT_EQ(mtimeof(dir.at("ro.jpg")), mtime());
}

TEST_F(Handle, AFifoSwappedInForAListedNameIsNeverOpened)
{
    if (staticprogram())
        GTEST_SKIP() << "a static program loads no preloaded library, which swaps the FIFO in";
    file("a.jpg");
    Outcome run;
    auto seen = events(dir.path(), [&] {
        run = zamtik({"a.jpg", "-m60", "-v"}, dir.path(),
                     withenvironment({"LD_PRELOAD=" ZAMTIK_FAULTSHIM, "ZAMTIK_FAULT=a.jpg:fifo"}));
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "zamtik:a.jpg didn't work in CreateFile\n");
    EXPECT_EQ(seen["a.jpg"] & IN_OPEN, 0u);
}

TEST_F(Handle, ADirectorySwappedWithALinkWhileTheWalkRunsIsWalkedOnce)
{
    // "a" is a directory and "link" a link to "b"; a racer swaps the two names as fast as it
    // can while the walk runs. A directory checked as new by one name and listed by another
    // moved its files twice or three times. Now each run moves each file once at most (a
    // name moved away under the walk may hide it for that run), and reports exactly the
    // files it moved.
    makedir(dir.at("tree"));
    makedir(dir.at("tree/a"));
    makedir(dir.at("tree/b"));
    for (int i = 0; i < 20; ++i) {
        file(numbered("tree/a/a", i) + ".jpg");
        file(numbered("tree/b/b", i) + ".jpg");
    }
    makelink("b", dir.at("tree/link"));
    // The files' paths once the racer has stopped, wherever it left "a".
    auto files = [&] {
        std::string a = dir.at("tree/a");
        if (access((a + "/a0.jpg").c_str(), F_OK) != 0)
            a = dir.at("tree/link");
        std::vector<std::string> paths;
        for (int i = 0; i < 20; ++i) {
            paths.push_back(a + numbered("/a", i) + ".jpg");
            paths.push_back(dir.at(numbered("tree/b/b", i) + ".jpg"));
        }
        return paths;
    };
    std::map<std::string, long long> moves; // per file, counted by its first path
    for (int run = 0; run < 30; ++run) {
        std::vector<timespec> before;
        for (const auto &path : files())
            before.push_back(mtimeof(path));
        std::atomic<bool> racing{true};
        std::thread racer([&] {
            int tree = open(dir.at("tree").c_str(), O_PATH | O_DIRECTORY);
            while (racing)
                renameat2(tree, "a", tree, "link", RENAME_EXCHANGE);
            close(tree);
        });
        Outcome outcome = zamtik({"tree/*.jpg", "-m1", "-d", "-v"}, dir.path());
        racing = false;
        racer.join();
        EXPECT_EQ(outcome.status, 0);
        std::vector<std::string> after = files();
        size_t moved = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            long long shift = mtimeof(after[i]).tv_sec - before[i].tv_sec;
            EXPECT_TRUE(shift == 0 || shift == 60) << after[i] << " moved " << shift << " s";
            moved += shift != 0;
        }
        EXPECT_EQ(sortedlines(outcome.out).size(), moved) << outcome.out;
    }
}

TEST_F(Handle, ANameHoldingABackslashIsShiftedLikeAnyOther)
{
    // On Linux "\\" is a byte of a name like any other; the listing's name reaches the file.
    makedir(dir.at("x\\y"));
    file("a\\b.jpg");
    file("x\\y/c.jpg");
    file("x\\y/d\\e.jpg");
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    for (const char *name : {"a\\b.jpg", "x\\y/c.jpg", "x\\y/d\\e.jpg"})
        EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
    EXPECT_EQ(sortedlines(run.out).size(), 3u) << run.out;
}

} // namespace
