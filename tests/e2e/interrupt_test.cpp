// A run stopped part way: its report names exactly the files whose time moved, so that the
// user can undo it or finish it, and the process ends as the stop asked. Killed, where
// nothing can be done at the end, it names them all but at most the one in hand.
#include "tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <set>

namespace
{

using Interruption = TreeTest;
using Stops = TreeTest;

TEST_F(Stops, ASignalIgnoredAtTheStartStaysIgnored)
{
    if (windowsbuild())
        GTEST_SKIP() << "Windows has no SIGHUP";
    if (staticprogram())
        GTEST_SKIP() << "the hang-up is sent by a preloaded library, which a static program "
                        "does not load";
    // A run started with SIGHUP ignored (nohup, a job left running when the terminal
    // closes) goes on to its end when one comes, right after the time of mid.jpg is
    // written; the same run that does not ignore it ends there.
    makedir(dir.at("sub"));
    for (const char *name : {"a.jpg", "mid.jpg", "z.jpg", "sub/b.jpg", "sub/c.jpg"})
        file(name);
    RunOptions hangup =
        withenvironment({"LD_PRELOAD=" ZAMTIK_FAULTSHIM, "ZAMTIK_FAULT=mid.jpg:hangup"});
    Outcome stopped = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path(), hangup);
    EXPECT_EQ(stopped.signal, SIGHUP);
    EXPECT_NE(stopped.out.find("zamtik:mid.jpg\n"), std::string::npos) << stopped.out;
    EXPECT_EQ(stopped.out.find("zamtik:sub/"), std::string::npos) << stopped.out;

    hangup.ignored = SIGHUP;
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path(), hangup);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(sortedlines(run.out).size(), 5u) << run.out;
    for (const char *name : {"sub/b.jpg", "sub/c.jpg"})
        EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
}

TEST_F(Interruption, TheReportNamesExactlyTheFilesThatMoved)
{
    // 100,000 files in 1,000 directories, so that the stop comes long before the end.
    const int dirs = 1000, files = 100;
    auto base = [](int d, int f) { return makets(1600000000 + d, keptnanos(f * 1000 + 7)); };
    bigtree(dirs, files, base);

    // Shifts of 1, 2 and 4 minutes: whatever each run moved, every file's time tells which.
    // Wine turns SIGINT into a Ctrl-C event; Windows has no console event for the others.
    std::vector<int> signals = {SIGINT};
    if (!windowsbuild())
        signals = {SIGINT, SIGTERM, SIGHUP};
    std::map<std::string, int> minutes;
    int shift = 1;
    for (int signal : signals) {
        Outcome run =
            zamtik({"*.jpg", numbered("-m", shift), "-d", "-v"}, dir.path(), stoppedby(signal));
        if (windowsbuild()) {
            // STATUS_CONTROL_C_EXIT, 0xC000013A, of which Wine hands on the low byte.
            EXPECT_EQ(run.status, 0x3A) << signal;
        } else {
            EXPECT_EQ(run.signal, signal) << "status " << run.status;
        }
        size_t lines = 0;
        for (const auto &line : sortedlines(run.out)) {
            ASSERT_TRUE(line.starts_with("zamtik:") && line.ends_with(".jpg\n")) << line;
            std::string path = line.substr(7, line.size() - 8);
            std::replace(path.begin(), path.end(), '\\', '/');
            minutes[path] += shift;
            ++lines;
        }
        EXPECT_GT(lines, 0u) << signal;
        EXPECT_LT(lines, size_t(dirs * files)) << "the run ended before the stop";
        shift *= 2;
    }
    for (int d = 0; d < dirs; ++d)
        for (int f = 0; f < files; ++f) {
            timespec expected = base(d, f);
            expected.tv_sec += minutes[bigfile(d, f)] * 60;
            ASSERT_EQ(mtimeof(dir.at(bigfile(d, f))), expected) << bigfile(d, f);
        }
}

// SIGKILL part way through a run, its report to a file or to a pipe: every line is
// whole and names a file that moved, once, and at most one file that moved (the one in hand
// when the kill came) has no line.
class Killed : public TreeTest, public testing::WithParamInterface<bool>
{
};

TEST_P(Killed, TheReportNamesEveryFileThatMovedButTheOneInHand)
{
    bool pipe = GetParam();
    // Wine takes about a millisecond a file: a smaller tree there.
    const int dirs = windowsbuild() ? 20 : 200, files = 100;
    bigtree(dirs, files, [](int d, int f) { return makets(1600000000 + d, keptnanos(f * 100)); });
    std::string report = dir.path() + ".report"; // beside the tree, not in it
    auto options = [&](int killafterms) {
        RunOptions run = killedafter(killafterms);
        if (pipe)
            return topipe(run);
        run.stdoutpath = report;
        return run;
    };
    auto times = [&] {
        std::map<std::string, timespec> now;
        for (int d = 0; d < dirs; ++d)
            for (int f = 0; f < files; ++f)
                now[bigfile(d, f)] = mtimeof(dir.at(bigfile(d, f)));
        return now;
    };

    // How long a whole run takes here.
    writefile(report, "");
    auto started = std::chrono::steady_clock::now();
    Outcome whole = zamtik({"*.jpg", "-m1", "-d", "-v"}, dir.path(), options(600000));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - started)
                    .count();
    ASSERT_EQ(whole.status, 0) << whole.err;

    // Kills at 20 %, 35 %, 50 %, ... of that time, and later or sooner where one came before
    // anything moved or after everything did (Wine's start takes longer some times than
    // others), until three runs were cut part way.
    int cut = 0, percent = 20;
    for (int attempt = 0; attempt < 10 && cut < 3; ++attempt) {
        std::map<std::string, timespec> before = times();
        writefile(report, "");
        Outcome run =
            zamtik({"*.jpg", "-m1", "-d", "-v"}, dir.path(), options(int(took * percent / 100)));
        std::string out = pipe ? run.out : reportlines(readfile(report));
        SCOPED_TRACE(numbered("killed at ", percent) + " % of " + std::to_string(took) + " ms");

        std::set<std::string> moved;
        for (const auto &[path, time] : times()) {
            timespec was = before[path], later = was;
            later.tv_sec += 60;
            ASSERT_TRUE(time == was || time == later) << path;
            if (time == later)
                moved.insert(path);
        }
        ASSERT_TRUE(out.empty() || out.back() == '\n')
            << "a line cut short: " << out.substr(out.size() > 200 ? out.size() - 200 : 0);
        std::set<std::string> named;
        for (const auto &line : sortedlines(out)) {
            ASSERT_TRUE(line.starts_with("zamtik:") && line.ends_with(".jpg\n")) << line;
            std::string path = line.substr(7, line.size() - 8);
            std::replace(path.begin(), path.end(), '\\', '/');
            EXPECT_TRUE(named.insert(path).second) << path << " named twice";
            EXPECT_TRUE(moved.count(path)) << path << " named, but it did not move";
        }
        EXPECT_LE(moved.size() - named.size(), 1u)
            << moved.size() << " files moved, " << named.size() << " named";
        if (moved.empty())
            percent += 10;
        else if (moved.size() == size_t(dirs * files))
            percent = percent * 2 / 3;
        else {
            EXPECT_EQ(run.signal, SIGKILL);
            ++cut;
            percent += 15;
        }
    }
    EXPECT_GE(cut, 3) << "too few runs were killed part way to tell anything";
}

INSTANTIATE_TEST_SUITE_P(ReportTo, Killed, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &pipe) {
                             return std::string(pipe.param ? "APipe" : "AFile");
                         });

} // namespace
