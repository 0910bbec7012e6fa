// Bad input and faults on real trees: every run ends normally with status 0, reports what
// failed in verbose mode, and leaves every other file exactly shifted and every file it could
// not change exactly as it was.
#include "tree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

class Faults : public TreeTest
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
    // Runs with ZAMTIK_FAULT set for the fault-injection library.
    Outcome faulty(const std::vector<std::string> &args, const std::string &fault)
    {
        return zamtik(args, dir.path(),
                      withenvironment({"LD_PRELOAD=" ZAMTIK_FAULTSHIM, "ZAMTIK_FAULT=" + fault}));
    }
};

TEST_F(Faults, AFileRemovedBeforeItIsOpened)
{
    file("a.jpg");
    file("gone.jpg");
    Outcome run = faulty({"*.jpg", "-m60", "-v"}, "gone.jpg:unlink");
    EXPECT_EQ(run.status, 1);
    expectreason(run.err, "gone.jpg", "No such file or directory");
    EXPECT_EQ(sortedlines(run.out),
              (std::vector<std::string>{"zamtik:a.jpg\n",
                                        "zamtik:gone.jpg didn't work in CreateFile\n"}));
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), hourlater());
}

TEST_F(Faults, AFileReplacedBeforeItIsOpenedIsTheOneShifted)
{
    file("a.jpg");
    file("new", makets(1700000000, 5));
    Outcome run = faulty({"a.jpg", "-m60", "-v"}, "a.jpg:replace:new");
    EXPECT_EQ(run.out, "zamtik:a.jpg\n");
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), makets(1700000000 + 3600, 5)); // its own time, moved
}

TEST_F(Faults, AFileReplacedOnceOpenedLeavesTheNewOneAlone)
{
    // The time is read and written through the one open file: the file that took the name
    // meanwhile is not touched, and no time is carried from one to the other.
    file("a.jpg");
    file("new", makets(1700000000, 5));
    Outcome run = faulty({"a.jpg", "-m60", "-v"}, "a.jpg:after:new");
    EXPECT_EQ(run.out, "zamtik:a.jpg\n");
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), makets(1700000000, 5));
}

TEST_F(Faults, AFileTurnedIntoAFifoIsNeverOpened)
{
    file("a.jpg");
    Outcome run = faulty({"a.jpg", "-m60", "-v"}, "a.jpg:fifo");
    EXPECT_EQ(run.status, 1); // a blocked open would have been killed
    EXPECT_EQ(run.out, "zamtik:a.jpg didn't work in CreateFile\n");
}

TEST_F(Faults, ADirectoryRemovedWhileTheWalkIsInIt)
{
    makedir(dir.at("sub"));
    makedir(dir.at("sub/inner"));
    makedir(dir.at("later"));
    file("sub/first.jpg");
    file("sub/inner/x.jpg");
    file("later/y.jpg");
    file("top.jpg");
    Outcome run = faulty({"*.jpg", "-m60", "-d", "-v"}, "first.jpg:rmtree:sub");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("zamtik:sub/first.jpg didn't work in CreateFile\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(mtimeof(dir.at("top.jpg")), hourlater());
    EXPECT_EQ(mtimeof(dir.at("later/y.jpg")), hourlater());
}

TEST_F(Faults, SpecialFilesThatMatchAreNeverOpened)
{
    file("plain.jpg");
    makefifo(dir.at("fifo.jpg"));
    makelink("nowhere", dir.at("dangling.jpg"));
    makelink("fifo.jpg", dir.at("tofifo.jpg"));
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketpath = dir.at("socket.jpg");
    ASSERT_LT(socketpath.size(), sizeof address.sun_path);
    strcpy(address.sun_path, socketpath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    bool device = mknod(dir.at("device.jpg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, dir.path());
    close(sock);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "zamtik:plain.jpg\n");
    EXPECT_EQ(run.err, trace("*.jpg"));
    if (!device)
        GTEST_SKIP() << "no device node: making one needs root";
}

TEST_F(Faults, AFileTheUserMayNotChange)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the program as another user";
    file("roots.jpg"); // owned by root, writable by root only
    file("mine.jpg");
    ASSERT_EQ(chown(dir.at("mine.jpg").c_str(), nobody, nobody), 0);
    makemode(dir.path(), 0755);
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, dir.path(), asnobody());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sortedlines(run.out),
              (std::vector<std::string>{"zamtik:mine.jpg\n",
                                        "zamtik:roots.jpg didn't work in CreateFile\n"}));
    expectreason(run.err, "roots.jpg", "Operation not permitted");
    EXPECT_EQ(mtimeof(dir.at("roots.jpg")), mtime());
    EXPECT_EQ(mtimeof(dir.at("mine.jpg")), hourlater());

    // Root may change anybody's file.
    run = zamtik({"*.jpg", "-m60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sortedlines(run.out),
              (std::vector<std::string>{"zamtik:mine.jpg\n", "zamtik:roots.jpg\n"}));
    EXPECT_EQ(mtimeof(dir.at("mine.jpg")), makets(1600000000 + 7200, keptnanos(123456789)));
}

TEST_F(Faults, NamesOfEveryKind)
{
    std::string longname(251, 'n');
    longname += ".jpg"; // 255 bytes, the longest a name may be
    // Each name as a report line shows it: control characters escaped.
    const struct {
        std::string name, shown;
    } names[] = {{"with space.jpg", "with space.jpg"},
                 {"new\nline.jpg", "new\\x0aline.jpg"},
                 {"bytes \xff\xfe\x80.jpg", "bytes \xff\xfe\x80.jpg"},
                 {"tab\there.jpg", "tab\\x09here.jpg"},
                 {"quote\"and'.jpg", "quote\"and'.jpg"},
                 {longname, longname}};
    for (const auto &n : names)
        file(n.name);
    // A path near the system's limit: directories of 200 bytes, down to about 4000 bytes.
    std::string deep;
    for (int i = 0; i < 19; ++i) {
        deep += std::string(200, char('a' + i)) + "/";
        makedir(dir.at(deep));
    }
    file(deep + "deep.jpg");

    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    for (const auto &n : names) {
        EXPECT_NE(run.out.find("zamtik:" + n.shown + "\n"), std::string::npos) << n.shown;
        EXPECT_EQ(mtimeof(dir.at(n.name)), hourlater()) << n.shown;
    }
    EXPECT_EQ(mtimeof(dir.at(deep + "deep.jpg")), hourlater());
}

TEST_F(Faults, ArgumentsOfAMegabyteAndTenThousandArguments)
{
    file("a.jpg");
    // One argument may hold 128 KiB; eight of them make a megabyte.
    std::string pattern(131000, 'x');
    std::vector<std::string> big(7, "-v" + std::string(131000, 'v'));
    big.push_back(pattern);
    big.push_back("-m60");
    Outcome run = zamtik(big, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, trace(pattern) + "zamtik:findify():\"" + pattern + "\" not found.\n");

    std::vector<std::string> many(9998, "-d");
    many.push_back("a.jpg");
    many.push_back("-m60");
    run = zamtik(many, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), hourlater());

    std::vector<std::string> files(10000, "a.jpg");
    files.push_back("-m60");
    run = zamtik(files, dir.path());
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), hourlater());
}

TEST_F(Faults, AReadBackThatFailsOnceIsTriedAgain)
{
    // A time before 1980 is read back once written. The read-back fails once: the time is
    // written again, with the access time as it was, and read back again; kept, the file
    // moved, and says so.
    file("old.jpg", makets(150000000, keptnanos(123456789)));
    Outcome run = zamtik({"old.jpg", "-m60", "-v"}, dir.path(),
                         withenvironment({"LD_PRELOAD=" ZAMTIK_FAULTSHIM,
                                          "ZAMTIK_FAIL=readback:1:" + std::to_string(EIO)}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "zamtik:old.jpg\n");
    EXPECT_EQ(mtimeof(dir.at("old.jpg")), makets(150000000 + 3600, keptnanos(123456789)));
    EXPECT_EQ(atimeof(dir.at("old.jpg")), atime());
}

TEST_F(Faults, ATimeBeforeAFileTimeBeginsIsReportedAtItsReading)
{
    // A time in 1500, which tmpfs keeps and a FILETIME, counted from 1601, cannot hold.
    if (access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no /dev/shm to write to";
    TempDir shm("/dev/shm");
    if (!fsholds(shm.path(), makets(-14831769600, 0)))
        GTEST_SKIP() << "/dev/shm does not keep a time in 1500";
    writefile(shm.at("old.jpg"));
    settimes(shm.at("old.jpg"), atime(), makets(-14831769600, 0));
    Outcome run = zamtik({"old.jpg", "-m60", "-v"}, shm.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "zamtik:old.jpg didn't work in GetFileTime\n");
    expectreason(run.err, "old.jpg", "Value too large for defined data type");
    EXPECT_EQ(mtimeof(shm.at("old.jpg")), makets(-14831769600, 0));
}

TEST_F(Faults, ARunOverMoreFilesThanItMayHoldOpenShiftsThemAll)
{
    // 64 descriptors at most, and none to be had beyond: every file's handle is let go once
    // its time is written, so 300 files in one directory all move.
    bigtree(1, 300, [](int, int) { return mtime(); });
    Outcome run = zamtik({"*.jpg", "-m60", "-d"}, dir.path(), fdcapped(64));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (int f = 0; f < 300; ++f)
        ASSERT_EQ(mtimeof(dir.at(bigfile(0, f))), hourlater()) << bigfile(0, f);
}

TEST_F(Faults, AStopWhileATimeIsWrittenEndsAfterThatFilesLine)
{
    // SIGTERM comes in the instant after b.jpg's time is written, before its line: the run
    // finishes that file, reports it, and ends by the signal. The files it had not come to
    // keep their times, and the report names exactly the files that moved.
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        file(name);
    Outcome run = faulty({"*.jpg", "-m60", "-v"}, "b.jpg:stop");
    EXPECT_EQ(run.signal, SIGTERM) << "status " << run.status;
    std::string named;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        bool moved = mtimeof(dir.at(name)) == hourlater();
        EXPECT_TRUE(moved || mtimeof(dir.at(name)) == mtime()) << name;
        bool reported = run.out.find(std::string("zamtik:") + name + "\n") != std::string::npos;
        EXPECT_EQ(reported, moved) << name << ":\n" << run.out;
    }
    EXPECT_NE(run.out.find("zamtik:b.jpg\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 13), "zamtik:b.jpg\n") << "it went on after b.jpg";
}

TEST_F(Faults, ARunKilledPartWayLeavesEachFileShiftedOrUntouched)
{
    // 100,000 files in 1,000 directories. A time is written by one system call, so whatever
    // moment the run dies at, each file has either its old time or the new one.
    auto before = [](int d, int f) { return makets(1600000000 + d, f); };
    bigtree(1000, 100, before);
    Outcome full = zamtik({"*.jpg", "-m60", "-d"}, dir.path());
    ASSERT_EQ(full.status, 0);
    std::mt19937 random(std::random_device{}());
    int killafter = std::uniform_int_distribution<int>(5, 400)(random);
    Outcome killed = zamtik({"*.jpg", "-m-60", "-d"}, dir.path(), killedafter(killafter));
    int back = 0, shifted = 0;
    for (int d = 0; d < 1000; ++d)
        for (int f = 0; f < 100; ++f) {
            timespec t = mtimeof(dir.at(bigfile(d, f)));
            if (t == before(d, f))
                ++back;
            else if (t == makets(1600000000 + d + 3600, f))
                ++shifted;
            else
                ADD_FAILURE() << bigfile(d, f) << " has a time nobody asked for";
        }
    EXPECT_EQ(back + shifted, 100000);
    std::cout << "killed after " << killafter << " ms: " << back << " files shifted back, "
              << shifted << " not yet\n";
}

} // namespace
