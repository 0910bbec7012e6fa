// Every call fails once: for each kind of call the program makes, and each error that call
// can return, the Nth call fails, for N = 1, 2, 3, ... until a run makes fewer such calls.
// And two faults in one run: from the Nth call of one kind on, every call of a second kind
// fails as well (a time not kept whose put-back fails; a report not written whose closes
// fail).
// After each run: it ended by itself, every file moved exactly once or kept both its times,
// the report names exactly the files that moved, and every file that did not move is
// accounted for, as the run promises (status 1, the reason with -v).
#include "tree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Whether this build, the program's with it, runs under ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
constexpr bool threadsanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool threadsanitized = true;
#else
constexpr bool threadsanitized = false;
#endif
#else
constexpr bool threadsanitized = false;
#endif

// The file a path names, links followed, whichever of its names it is: its inode number.
std::string real(const std::string &path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 ? std::to_string(st.st_ino) : path;
}

struct Kind {
    const char *name;
    std::vector<int> errors;
    const char *then = ""; // where not empty, "KIND:ERRNO" fails from the first fault on
};

// Each kind of call, with the errors it can return.
const Kind kinds[] = {
    {"listing", {EACCES, EMFILE, ENOMEM, EINTR}},
    {"getdents", {EIO}}, // ENOENT too, for a directory removed: then it holds nothing
    {"open", {EACCES, EMFILE, ENOMEM}},
    {"status", {EIO, ENOMEM}},
    {"settime", {EPERM, EIO, ENOSPC}},
    {"readback", {EIO, ENOMEM}},
    {"close", {EIO, EINTR}},
    {"output", {ENOSPC, EIO}},
    // A write that fails, and every write after it: the put-back of a time not kept too.
    {"settime", {EIO}, "settime:5"},
    // A time whose read-back fails, and every write after it: its second try and its put-back
    // fail, and the file may hold the time first written.
    {"readback", {EIO}, "settime:5"},
    // A report line that cannot be written, then every close failing.
    {"output", {ENOSPC}, "close:5"},
};

class FaultLoops : public TreeTest
{
  protected:
    void SetUp() override
    {
        if (windowsbuild())
            GTEST_SKIP() << "faults are made with the Linux build's own calls";
        if (staticprogram())
            GTEST_SKIP() << "a static program loads no preloaded library: faults are made in "
                            "the dynamic build";
    }

    // A few directories, a file with two names, a link to a file met before it, a
    // read-only file, and a time outside 1980 to 2038, which is read back once written.
    void maketree(const std::string &root)
    {
        for (const char *d : {"", "/sub", "/sub/deep", "/other"})
            makedir(root + d);
        for (const char *f : {"/a.jpg", "/b.jpg", "/ro.jpg", "/sub/c.jpg", "/sub/deep/d.jpg",
                              "/other/e.jpg", "/old.jpg"}) {
            writefile(root + f);
            settimes(root + f, atime(),
                     std::string(f) == "/old.jpg" ? makets(150000000, 7) : mtime());
        }
        ASSERT_EQ(link((root + "/b.jpg").c_str(), (root + "/sub/b2.jpg").c_str()), 0);
        makelink("../a.jpg", root + "/sub/link.jpg");
        makemode(root + "/ro.jpg", 0444);
    }

    // The loops: each run's tree is made, and its times read, under store; the program runs
    // on it under top (the same directory, or a mount of it).
    void everycallfailsonce(const std::string &store, const std::string &top);
};

// The same over the path of shifts in flight: the tree behind bindfs mounted under the type
// of a network client, which shifts files in flight as on one.
class FaultLoopsInFlight : public FaultLoops
{
  protected:
    void SetUp() override
    {
        FaultLoops::SetUp();
        if (IsSkipped())
            return;
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting bindfs needs root";
        std::string out;
        if (shellout("command -v bindfs", out) != 0)
            GTEST_SKIP() << "bindfs is not installed";
        makedir(dir.at("store"));
        makedir(dir.at("mnt"));
        mounted = shellout("bindfs -o subtype=sshfs \"" + dir.at("store") + "\" \"" +
                               dir.at("mnt") + "\"",
                           out) == 0;
        ASSERT_TRUE(mounted) << out;
    }

    void TearDown() override
    {
        std::string out;
        if (mounted) {
            EXPECT_EQ(
                shellout("umount \"" + dir.at("mnt") + "\" || umount -l \"" + dir.at("mnt") + "\"",
                         out),
                0)
                << out;
        }
    }

    bool mounted = false;
};

TEST_F(FaultLoops, EveryCallFailsOnce)
{
    everycallfailsonce(dir.path(), dir.path());
}

TEST_F(FaultLoopsInFlight, EveryCallFailsOnceWithOthersInFlight)
{
    everycallfailsonce(dir.at("store"), dir.at("mnt"));
}

void FaultLoops::everycallfailsonce(const std::string &store, const std::string &top)
{
    const std::vector<std::string> files = {"a.jpg",          "b.jpg",       "ro.jpg", "sub/c.jpg",
                                            "sub/deep/d.jpg", "other/e.jpg", "old.jpg"};
    int runs = 0;
    for (const Kind &kind : kinds) {
        if (threadsanitized && std::string(kind.name) == "output") {
            std::printf("output faults left out: under ThreadSanitizer two more calls on the "
                        "standard streams come at exit, after the program's own, and are "
                        "counted too\n");
            continue;
        }
        for (int error : kind.errors)
            for (int n = 1; n < 1000; ++n) {
                std::string name = numbered("run", ++runs);
                std::string root = store + "/" + name;
                maketree(root);
                std::string marker = root + ".failed";
                std::string fault =
                    std::string(kind.name) + ":" + std::to_string(n) + ":" + std::to_string(error);
                if (*kind.then != '\0')
                    fault += std::string(",") + kind.then;
                std::map<std::string, timespec> before, accessed;
                std::map<std::string, std::string> pathof;
                for (const auto &f : files) {
                    before[real(root + "/" + f)] = mtimeof(root + "/" + f);
                    accessed[real(root + "/" + f)] = atimeof(root + "/" + f);
                    pathof[real(root + "/" + f)] = root + "/" + f;
                }
                Outcome run =
                    zamtik({"*.jpg", "-m1", "-d", "-v"}, top + "/" + name,
                           withenvironment({"LD_PRELOAD=" ZAMTIK_FAULTSHIM, "ZAMTIK_FAIL=" + fault,
                                            "ZAMTIK_FAILED=" + marker}));
                bool injected = access(marker.c_str(), F_OK) == 0;
                SCOPED_TRACE(fault);

                // It ended by itself, and with the status a run that missed a file has.
                ASSERT_EQ(run.signal, 0) << run.err;
                ASSERT_NE(run.status, -1) << "did not end";
                EXPECT_EQ(run.status, 1) << run.err; // the read-only file never moves

                // Each file moved exactly once, or kept both its times.
                std::set<std::string> moved, unmoved;
                for (const auto &[file, time] : before) {
                    const std::string &path = pathof[file];
                    timespec now = mtimeof(path), later = time;
                    later.tv_sec += 60;
                    EXPECT_TRUE(now == time || now == later) << path;
                    EXPECT_EQ(atimeof(path), accessed[file]) << path;
                    (now == later ? moved : unmoved).insert(file);
                }

                // The report names exactly the files that moved: all of them, unless the
                // report itself could not be written, and then the run says so.
                std::set<std::string> reported, failed;
                std::vector<std::string> failedpaths; // as the lines name them
                for (const auto &line : sortedlines(run.out)) {
                    std::string path = line.substr(7, line.size() - 8);
                    size_t stage = path.find(" didn't work in ");
                    if (stage == std::string::npos)
                        reported.insert(real(root + "/" + path));
                    else {
                        failed.insert(real(root + "/" + path.substr(0, stage)));
                        failedpaths.push_back(path.substr(0, stage));
                    }
                }
                bool reportlost =
                    run.err.find("zamtik:the report could not be written: ") != std::string::npos;
                // Each failure with the system's reason on standard error, where the report
                // could be written.
                for (const auto &path : failedpaths) {
                    std::string said = "zamtik:" + path + ": ";
                    size_t at = run.err.find(said);
                    EXPECT_TRUE(reportlost || (at != std::string::npos &&
                                               run.err.compare(at + said.size(), 1, "\n") != 0))
                        << path << " failed, and no reason was given:\n"
                        << run.err;
                }
                EXPECT_EQ(reportlost, injected && std::string(kind.name) == "output") << run.err;
                for (const auto &file : reported)
                    EXPECT_TRUE(moved.count(file)) << pathof[file] << " reported, not moved";
                // A file whose time was written and could neither be confirmed nor put back
                // is named as not changed, with that reason: it may have moved.
                auto unsettled = [&](const std::string &file) {
                    std::string path = pathof[file].substr(root.size() + 1);
                    return failed.count(file) &&
                           run.err.find("zamtik:" + path +
                                        ": The time written could not be confirmed, nor the one "
                                        "before put back: the file's time may have changed\n") !=
                               std::string::npos;
                };
                if (!reportlost) {
                    for (const auto &file : moved)
                        EXPECT_TRUE(reported.count(file) || unsettled(file))
                            << pathof[file] << " moved, not reported";
                }

                // A file that did not move is named with the stage that failed, or lies in
                // a directory named as not entered.
                for (const auto &file : unmoved) {
                    if (failed.count(file) || reportlost)
                        continue;
                    // The directory it lies in, or one above it.
                    std::string path = pathof[file], named;
                    for (std::string d = path.substr(0, path.rfind('/')); d.size() >= root.size();
                         d = d.substr(0, d.rfind('/'))) {
                        std::string shown = d == root ? "." : d.substr(root.size() + 1) + "/";
                        if (run.err.find("zamtik:" + shown + " can't be entered: ") !=
                            std::string::npos)
                            named = shown;
                    }
                    EXPECT_FALSE(named.empty()) << path << " did not move, and nothing says why:\n"
                                                << run.out << run.err;
                }
                if (!injected)
                    break; // fewer calls of this kind than n: the next kind
            }
    }
    std::printf("%d runs, each with one call failing\n", runs);
    EXPECT_GT(runs, 100);
}

} // namespace
