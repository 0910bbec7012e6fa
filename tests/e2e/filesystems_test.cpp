// The program on every file system users keep files on, each made for the test (an image
// file, a directory behind a FUSE program, a server on 127.0.0.1 that the test starts and
// stops) and mounted through the kernel or FUSE: a shift is exact to what the store behind
// the mount holds after a remount, or cut to the step that store keeps; a time it cannot
// hold, or a mount that keeps none, is reported and the file left as it was; read-only
// files are refused where there are permission bits. Needs root, loop devices and FUSE;
// where a file system cannot be made, its tests say why they are skipped.
#include "kernels.h"
#include "mounted.h"
#include "run.h"
#include "support/fixture.h"
#include "tree.h"
#include "watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

timespec later(timespec t, long long minutes)
{
    t.tv_sec += minutes * 60;
    return t;
}

// t cut down to a whole number of steps of step nanoseconds (at most a second).
timespec cut(timespec t, long step)
{
    t.tv_nsec -= t.tv_nsec % step;
    return t;
}

// How the Linux build's own layer meets each file system. (Wine maps Windows' calls to
// calls of its own, and the kernel's file systems do not hand Wine's user "nobody" files of
// root's: the Windows build is tested on NTFS alone, below.)
class FileSystem : public Mounted
{
  protected:
    void SetUp() override
    {
        const Kind &kind = GetParam();
        if (windowsbuild())
            GTEST_SKIP() << "the Linux build's layer is what meets the file system here";
        if (kind.readonly)
            GTEST_SKIP() << kind.name << " is read-only: see NothingIsWrittenAndTheRunSaysWhy";
        Mounted::SetUp();
    }
};

TEST_P(FileSystem, ShiftsExactlyAndBack)
{
    const Kind &kind = GetParam();
    timespec stored = file("a.jpg");
    timespec access = atimeof(kept("a.jpg"));
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, mnt);
    EXPECT_EQ(run.status, kind.refused ? 1 : 0) << run.err;
    remount();
    if (kind.refused) {
        EXPECT_EQ(run.out, "zamtik:a.jpg didn't work in SetFileTime\n") << run.err;
        EXPECT_NE(run.err.find("zamtik:a.jpg: Operation not supported\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(mtimeof(kept("a.jpg")), stored);
        EXPECT_EQ(atimeof(kept("a.jpg")), access);
        return;
    }
    EXPECT_EQ(run.out, "zamtik:a.jpg\n");
    // Both times as read through the mount, cut to the step the store keeps.
    EXPECT_EQ(mtimeof(kept("a.jpg")), cut(later(stored, 60), kind.step));
    if (kind.accesstime) {
        EXPECT_EQ(atimeof(kept("a.jpg")), kind.writesaccess ? cut(access, kind.step) : access);
    }

    run = zamtik({"*.jpg", "-m-60", "-v"}, mnt);
    EXPECT_EQ(run.out, "zamtik:a.jpg\n");
    remount();
    EXPECT_EQ(mtimeof(kept("a.jpg")), cut(stored, kind.step));
}

// A test that does not apply to a kind says so before anything is made or mounted for it.
class KeepsTimes : public FileSystem
{
  protected:
    void SetUp() override
    {
        if (GetParam().refused)
            GTEST_SKIP() << GetParam().name
                         << " keeps no time written: FileSystem.ShiftsExactlyAndBack shows it";
        FileSystem::SetUp();
    }
};

class HasPermissions : public FileSystem
{
  protected:
    void SetUp() override
    {
        if (!GetParam().permissions)
            GTEST_SKIP() << GetParam().name << " has no permission bits: no file is read-only";
        FileSystem::SetUp();
    }
};

TEST_P(KeepsTimes, StoresATimeExactlyOrReportsItAndLeavesTheFile)
{
    // From 2020: back about 320 years to 1700, and forward by the largest shift, to 6103.
    struct Case {
        const char *minutes;
        long long shift;
        bool holds;
    } cases[] = {{"-m-168000000", -168000000, GetParam().takes1700},
                 {"-m2147483647", 2147483647, GetParam().takes6100}};
    for (const Case &c : cases) {
        timespec stored = file("f");
        Outcome run = zamtik({"f", c.minutes, "-v"}, mnt);
        EXPECT_EQ(run.status, c.holds ? 0 : 1) << c.minutes;
        remount();
        if (c.holds) {
            EXPECT_EQ(run.out, "zamtik:f\n") << c.minutes;
            EXPECT_EQ(mtimeof(kept("f")), later(stored, c.shift)) << c.minutes;
        } else {
            EXPECT_EQ(run.out, "zamtik:f didn't work in SetFileTime\n") << c.minutes;
            EXPECT_EQ(mtimeof(kept("f")), stored) << c.minutes;
        }
    }
}

TEST_P(HasPermissions, RefusesAReadOnlyFile)
{
    timespec stored = file("ro.jpg");
    makemode(at("ro.jpg"), 0444);
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, mnt);
    EXPECT_EQ(run.out, "zamtik:ro.jpg didn't work in CreateFile\n");
    remount();
    EXPECT_EQ(mtimeof(kept("ro.jpg")), stored);
}

INSTANTIATE_TEST_SUITE_P(Matrix, FileSystem, testing::ValuesIn(kinds), kindname);
INSTANTIATE_TEST_SUITE_P(Matrix, KeepsTimes, testing::ValuesIn(kinds), kindname);
INSTANTIATE_TEST_SUITE_P(Matrix, HasPermissions, testing::ValuesIn(kinds), kindname);
INSTANTIATE_TEST_SUITE_P(Guest, FileSystem, testing::ValuesIn(guestkinds), kindname);
INSTANTIATE_TEST_SUITE_P(Guest, KeepsTimes, testing::ValuesIn(guestkinds), kindname);
INSTANTIATE_TEST_SUITE_P(Guest, HasPermissions, testing::ValuesIn(guestkinds), kindname);

// A file system mounted read-only: every file refused at the open, nothing written.
using ReadOnly = Mounted;

TEST_P(ReadOnly, NothingIsWrittenAndTheRunSaysWhy)
{
    if (windowsbuild())
        GTEST_SKIP() << "the Windows build runs as nobody, and a read-only tree cannot be "
                        "handed to nobody";
    timespec stored = mtimeof(at("a.jpg"));
    Outcome run = zamtik({"*.jpg", "-m60"}, mnt);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zamtik:a.jpg didn't work in CreateFile: Read-only file system\n"
                       "zamtik:1 file could not be changed\n");
    run = zamtik({"*.jpg", "-m60", "-v"}, mnt);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "zamtik:a.jpg didn't work in CreateFile\n");
    EXPECT_EQ(run.err, trace("*.jpg") + "zamtik:a.jpg: Read-only file system\n");
    EXPECT_EQ(mtimeof(at("a.jpg")), stored);
}

TEST_P(ReadOnly, ALinkOntoItIsRefusedByItsOwnRules)
{
    if (windowsbuild())
        GTEST_SKIP() << "the Windows build runs as nobody, and a read-only tree cannot be "
                        "handed to nobody";
    // A link in a directory of another, writable file system: the file it leads to is
    // refused for the file system it lies on, not the one its link was listed in.
    TempDir local;
    makelink(at("a.jpg"), local.at("link.jpg"));
    timespec stored = mtimeof(at("a.jpg"));
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, local.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "zamtik:link.jpg didn't work in CreateFile\n");
    EXPECT_EQ(run.err, trace("*.jpg") + "zamtik:link.jpg: Read-only file system\n");
    EXPECT_EQ(mtimeof(at("a.jpg")), stored);
}

TEST_P(ReadOnly, AMountInsideAWalkedTreeIsWalkedByItsOwnRules)
{
    if (windowsbuild())
        GTEST_SKIP() << "the Windows build runs as nobody, and a read-only tree cannot be "
                        "handed to nobody";
    // The read-only file system mounted again on a directory of a writable tree: the walk
    // enters it, and its file is refused for the file system it lies on.
    TempDir local;
    makedir(local.at("sub"));
    writefile(local.at("b.jpg"));
    std::string out;
    ASSERT_EQ(shellout("mount --bind \"" + mnt + "\" \"" + local.at("sub") + "\"", out), 0) << out;
    timespec stored = mtimeof(at("a.jpg"));
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, local.path());
    EXPECT_TRUE(unmount(local.at("sub"), out)) << out;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sortedlines(run.out),
              sortedlines("zamtik:b.jpg\nzamtik:sub/a.jpg didn't work in CreateFile\n"));
    EXPECT_NE(run.err.find("zamtik:sub/a.jpg: Read-only file system\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(mtimeof(at("a.jpg")), stored);
}

INSTANTIATE_TEST_SUITE_P(Matrix, ReadOnly,
                         testing::Values(*kind("squashfs"), *kind("tmpfs_readonly")), kindname);

// overlayfs: a file of the lower layer is copied up into the upper one when its time is
// written, and the lower one is left as it was; a refused file is never copied up.
using Overlay = Mounted;

TEST_P(Overlay, CopiesUpWhatItShiftsAndNothingElse)
{
    if (windowsbuild())
        GTEST_SKIP() << "the Linux build's layer is what meets the file system here";
    std::string lower = work.at("layers/lower"), upper = work.at("layers/upper");
    for (const char *name : {"low.jpg", "ro.jpg"}) {
        writefile(lower + "/" + name);
        settimes(lower + "/" + name, makets(1500000000, 424242424), makets(1600000000, 123456789));
    }
    makemode(lower + "/ro.jpg", 0444);
    timespec stored = file("up.jpg"); // through the mount: in the upper layer
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, mnt);
    EXPECT_EQ(sortedlines(run.out),
              sortedlines("zamtik:low.jpg\nzamtik:up.jpg\nzamtik:ro.jpg didn't work in "
                          "CreateFile\n"));
    remount();
    EXPECT_EQ(mtimeof(at("up.jpg")), later(stored, 60));
    EXPECT_EQ(mtimeof(at("low.jpg")), later(makets(1600000000, 123456789), 60));
    EXPECT_EQ(mtimeof(lower + "/low.jpg"), makets(1600000000, 123456789));
    EXPECT_EQ(mtimeof(at("ro.jpg")), makets(1600000000, 123456789));
    EXPECT_NE(access((upper + "/ro.jpg").c_str(), F_OK), 0) << "a refused file was copied up";
}

INSTANTIATE_TEST_SUITE_P(Matrix, Overlay, testing::Values(*kind("overlayfs")), kindname);

// On an older kernel (no path descriptor for utimensat, no statx, or neither) a shift is as
// exact on the store as on a new one, a time the store cannot hold is refused the same, and
// no file is opened: through FUSE, where the read-back must ask the program behind the
// mount, and on ext4, whose times before 1980 are read back.
using OnAnOlderKernel = Mounted;

TEST_P(OnAnOlderKernel, ShiftsExactlyWithoutOpeningAFile)
{
    if (windowsbuild())
        GTEST_SKIP() << "the Linux build's calls are what an older kernel lacks";
    const Kind &kind = GetParam();
    for (const Kernel &kernel : oldkernels) {
        timespec stored = file("a.jpg");
        Outcome run;
        auto seen = watchedevents({mnt}, [&] {
            run = zamtik({"a.jpg", "-m60", "-v"}, mnt, onoldkernel(kernel.options));
        });
        EXPECT_EQ(run.status, 0) << kernel.name << run.err;
        EXPECT_EQ(run.out, "zamtik:a.jpg\n") << kernel.name;
        EXPECT_EQ(firstopened(seen, {at("a.jpg")}), "") << kernel.name;
        remount();
        EXPECT_EQ(mtimeof(kept("a.jpg")), cut(later(stored, 60), kind.step)) << kernel.name;

        // 1971, held by ext4 and read back there; refused through FUSE, which is trusted
        // with no time before 1980. And 1700, held by neither.
        for (long long minutes : {-26000000LL, -168000000LL}) {
            stored = file("f");
            bool holds = minutes == -26000000LL && kind.takes1971;
            run = zamtik({"f", numbered("-m", minutes), "-v"}, mnt, onoldkernel(kernel.options));
            EXPECT_EQ(run.out, holds ? "zamtik:f\n" : "zamtik:f didn't work in SetFileTime\n")
                << kernel.name << " " << minutes << run.err;
            remount();
            EXPECT_EQ(mtimeof(kept("f")), holds ? later(stored, minutes) : stored)
                << kernel.name << " " << minutes;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, OnAnOlderKernel,
                         testing::Values(*kind("ext4"), *kind("sshfs"), *kind("bindfs"),
                                         *kind("exfat_fuse")),
                         kindname);

// NTFS and exFAT hold names of 255 UTF-16 units, which take up to 765 bytes in UTF-8, where
// Windows' ANSI listing record holds 259 and Linux's own file systems 255.
using LongNames = Mounted;

TEST_P(LongNames, ANameLongerThanTheListingRecordNeverNamesAnotherFile)
{
    if (windowsbuild() && !GetParam().chowns)
        GTEST_SKIP() << "exfat-fuse refuses to change a file's owner, and the Windows build "
                        "runs as nobody";
    // 90 CJK characters take 270 bytes. Cut to fit at a character, the name is the one of
    // the other file here, of 86 of them (258 bytes); Wine hands it over so.
    std::string han, cut;
    for (int i = 0; i < 90; ++i)
        (i < 86 ? cut : han) += "漢";
    const std::string longname = cut + han + ".txt";
    timespec longtime = file(longname);
    timespec cuttime = file(cut);
    timespec shorttime = file("café.txt");
    Outcome run = zamtik({"*", "-m60", "-v"}, mnt);
    EXPECT_EQ(run.status, 0);
    remount();
    EXPECT_EQ(mtimeof(at("café.txt")), later(shorttime, 60));
    if (windowsbuild()) {
        // A name that fills the record from 256 bytes on may have been cut, and nothing
        // tells a cut name from a whole one: both are passed over.
        EXPECT_EQ(run.out, "zamtik:café.txt\n");
        EXPECT_EQ(mtimeof(at(cut)), cuttime);
        EXPECT_EQ(mtimeof(at(longname)), longtime);
    } else {
        EXPECT_EQ(sortedlines(run.out),
                  sortedlines("zamtik:café.txt\nzamtik:" + cut + "\nzamtik:" + longname + "\n"));
        EXPECT_EQ(mtimeof(at(cut)), later(cuttime, 60));
        EXPECT_EQ(mtimeof(at(longname)), later(longtime, 60));
    }
}

INSTANTIATE_TEST_SUITE_P(UTF16, LongNames, testing::Values(*kind("ntfs_3g"), *kind("exfat_fuse")),
                         kindname);

} // namespace
