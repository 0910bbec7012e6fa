// The program on every file system users keep files on, each made for the test (an image
// file, a directory behind a FUSE program, a server on 127.0.0.1 that the test starts and
// stops) and mounted through the kernel or FUSE: a shift is exact to what the store behind
// the mount holds after a remount, or cut to the step that store keeps; a time it cannot
// hold, or a mount that keeps none, is reported and the file left as it was; read-only
// files are refused where there are permission bits. Needs root, loop devices and FUSE;
// where a file system cannot be made, its tests say why they are skipped.
#include "kernels.h"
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

struct Kind {
    const char *name;
    const char *tool;       // the program that makes or mounts it, which must be installed
    unsigned megabytes = 0; // the image's size (0: no image)
    const char *make = "";  // makes $image
    const char *mount;      // mounts it on $mnt ($image, and $loop where the test sets one up)
    bool loop = false;      // mounted from a loop device that the test sets up
    bool permissions;       // has permission bits: chmod a-w makes a file read-only
    bool takes1700;         // a time in 1700 with a fraction of a second is written and kept
    bool takes6100;         // and so is one in 6100
    bool takes1971 = false; // and so is one in 1971, before FAT's first year, which FUSE is
                            // never trusted with
    bool accesstime = true; // keeps an access time of its own
    // Where the files are kept behind the mount (relative to the test's directory): the
    // test makes its files there, as a copy with "cp -a" would, and reads their times
    // there. Where empty, files are made and read through the mount.
    const char *store = "";
    long step = 1;          // the step in nanoseconds in which the store keeps times
    const char *start = ""; // starts what the mount needs (a server), before it is mounted
    const char *stop = "";  // stops it, after the last unmount
    bool readonly = false;  // nothing can be written: every file is refused
    bool refused = false;   // a time written is never kept: every write is refused
    bool remounts = true;   // unmounted and mounted again, it keeps what it held (not tmpfs)
    bool chowns = true;     // a file's owner can be changed (the Windows build runs as nobody)
};

void PrintTo(const Kind &kind, std::ostream *out)
{
    *out << kind.name;
}

const char *const loopmount = "mount -o loop \"$image\" \"$mnt\"";

// Waits up to ten seconds for a server to listen on 127.0.0.1:$port.
#define LISTENING                                                                                  \
    "python3 -c 'import socket,sys,time\n"                                                         \
    "for i in range(100):\n"                                                                       \
    " try: socket.create_connection((\"127.0.0.1\", int(sys.argv[1])), 1); sys.exit(0)\n"          \
    " except OSError: time.sleep(0.1)\n"                                                           \
    "sys.exit(1)' $port"

const Kind kinds[] = {
    {.name = "tmpfs",
     .tool = "mount",
     .mount = "mount -t tmpfs -o size=64m zamtik \"$mnt\"",
     .permissions = true,
     .takes1700 = true,
     .takes6100 = true,
     .takes1971 = true,
     .remounts = false},
    // 128-byte inodes keep 32-bit seconds: 1901 to 2038, no fraction.
    {.name = "ext2_128",
     .tool = "mkfs.ext2",
     .megabytes = 64,
     .make = "mkfs.ext2 -q -F -I 128 \"$image\"",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .takes1971 = true},
    // 1901 to 2446.
    {.name = "ext4",
     .tool = "mkfs.ext4",
     .megabytes = 64,
     .make = "mkfs.ext4 -q -F \"$image\"",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .takes1971 = true},
    // 1901 to 2486.
    {.name = "xfs",
     .tool = "mkfs.xfs",
     .megabytes = 320,
     .make = "mkfs.xfs -q -f \"$image\"",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .takes1971 = true},
    {.name = "btrfs",
     .tool = "mkfs.btrfs",
     .megabytes = 320,
     .make = "mkfs.btrfs -q -f \"$image\"",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = true,
     .takes6100 = true,
     .takes1971 = true},
    // Through FUSE, whose answers may come from the memory of the program behind the mount
    // rather than from its disk, only a time from 1980 to 2038, which every file system
    // holds, is written. NTFS would hold the others, but ntfs-3g drops the fraction of a
    // second of a time before 1970; and it maps no permissions unless asked to.
    {.name = "ntfs_3g",
     .tool = "ntfs-3g",
     .megabytes = 64,
     .make = "mkntfs -q -F -f \"$image\"",
     .mount = "ntfs-3g \"$image\" \"$mnt\"",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false},
    // exFAT and FAT hold 1980 to 2107, and have no permission bits. exFAT through FUSE drops
    // a write of the last-write time alone, and answers with a time past 2107 as given
    // while it stores another.
    {.name = "exfat_fuse",
     .tool = "mount.exfat-fuse",
     .megabytes = 64,
     .make = "mkfs.exfat \"$image\"",
     .mount = "mount.exfat-fuse \"$loop\" \"$mnt\"",
     .loop = true,
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .chowns = false},
    // fusefat shows the last-write time as the access time.
    {.name = "fusefat",
     .tool = "fusefat",
     .megabytes = 64,
     .make = "rm \"$image\" && mkfs.vfat -C \"$image\" 65536",
     .mount = "fusefat -o rw+ \"$image\" \"$mnt\"",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .accesstime = false},
    // Files in the lower layer are copied up when their time is written; a refused file is
    // never copied up. The layers are kept on a tmpfs.
    {.name = "overlayfs",
     .tool = "mount",
     .mount = "mount -t overlay zamtik -o "
              "lowerdir=\"$work/layers/lower\",upperdir=\"$work/layers/upper\","
              "workdir=\"$work/layers/work\" \"$mnt\"",
     .permissions = true,
     .takes1700 = true,
     .takes6100 = true,
     .takes1971 = true,
     .start = "mkdir \"$work/layers\" && mount -t tmpfs -o size=64m zamtik \"$work/layers\" && "
              "mkdir \"$work/layers/lower\" \"$work/layers/upper\" \"$work/layers/work\"",
     .stop = "umount \"$work/layers\" || umount -l \"$work/layers\""},
    // Read-only file systems: an image made from a directory with one file.
    {.name = "squashfs",
     .tool = "mksquashfs",
     .megabytes = 0,
     .make = "mkdir -p \"$work/src\" && touch -d @1600000000 \"$work/src/a.jpg\" && "
             "mksquashfs \"$work/src\" \"$image\" -quiet -noappend",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .readonly = true},
    // A file system mounted read-only: a tmpfs with one file, mounted again read-only.
    {.name = "tmpfs_readonly",
     .tool = "mount",
     .mount = "mount -t tmpfs -o size=1m zamtik \"$mnt\" && touch -d @1600000000 \"$mnt/a.jpg\" && "
              "mount -o remount,ro \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .readonly = true},
    // SFTP keeps whole seconds, and sshfs took "leave the access time" for "now".
    {.name = "sshfs",
     .tool = "sshfs",
     .mount = "sshfs -o IdentityFile=\"$work/key\",StrictHostKeyChecking=no,"
              "UserKnownHostsFile=/dev/null,port=$port root@127.0.0.1:\"$work/store\" \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .step = 1000000000,
     .start = "mkdir -p /run/sshd \"$work/store\" && "
              "ssh-keygen -q -t ed25519 -N '' -f \"$work/hostkey\" && "
              "ssh-keygen -q -t ed25519 -N '' -f \"$work/key\" && "
              "cp \"$work/key.pub\" \"$work/authorized\" && "
              "/usr/sbin/sshd -f /dev/null -o ListenAddress=127.0.0.1 -o Port=$port "
              "-o HostKey=\"$work/hostkey\" -o AuthorizedKeysFile=\"$work/authorized\" "
              "-o PidFile=\"$work/sshd.pid\" -o StrictModes=no -o PermitRootLogin=yes "
              "-o Subsystem='sftp internal-sftp' </dev/null >/dev/null 2>&1 && " LISTENING,
     .stop = "kill $(cat \"$work/sshd.pid\")"},
    // rclone without a cache refuses a file opened for writing at its close. Its local
    // store sets the access time to the last-write time.
    {.name = "rclone",
     .tool = "rclone",
     .mount = "rclone mount --config /dev/null --daemon \"$work/store\" \"$mnt\"",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .accesstime = false,
     .store = "store",
     .start = "mkdir -p \"$work/store\""},
    // davfs2 shows a time written through it but never sends it to the server: every
    // write is refused, and the server keeps the times it had.
    {.name = "davfs2",
     .tool = "mount.davfs",
     // Each mount starts from an empty cache: davfs2 would otherwise list what it saw last.
     .mount =
         "rm -rf \"$work/cache\"/* && "
         "mount.davfs -o conf=\"$work/davfs.conf\" http://127.0.0.1:$port/ \"$mnt\" </dev/null",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .start = "mkdir -p \"$work/store\" && "
              "mkdir -m 777 \"$work/cache\" && "
              "printf 'use_locks 0\\nbuf_size 64\\ndir_refresh 0\\ncache_dir %s\\nsecrets %s\\n' "
              "\"$work/cache\" \"$work/secrets\" "
              "> \"$work/davfs.conf\" && "
              "printf 'http://127.0.0.1:%s/ user password\\n' $port > \"$work/secrets\" && "
              "chmod 600 \"$work/secrets\" && "
              "{ rclone serve webdav --config /dev/null --dir-cache-time 0s --addr 127.0.0.1:$port "
              "\"$work/store\" </dev/null >/dev/null 2>&1 & echo $! > \"$work/server.pid\"; } "
              "&& " LISTENING,
     .stop = "kill $(cat \"$work/server.pid\")",
     .refused = true},
    // An encrypted directory: names and contents in the store are not the files'.
    {.name = "gocryptfs",
     .tool = "gocryptfs",
     .mount = "gocryptfs -q -extpass 'echo zamtik' \"$work/cipher\" \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .start = "mkdir -p \"$work/cipher\" && "
              "gocryptfs -q -init -extpass 'echo zamtik' \"$work/cipher\""},
    {.name = "bindfs",
     .tool = "bindfs",
     .mount = "bindfs \"$work/store\" \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .start = "mkdir -p \"$work/store\""},
};

// A file system of the kind the test is given, made and mounted for the test.
class Mounted : public testing::TestWithParam<Kind>
{
  protected:
    void SetUp() override
    {
        const Kind &kind = GetParam();
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting " << kind.name << " needs root";
        std::string out;
        if (shellout(std::string("command -v ") + kind.tool, out) != 0)
            GTEST_SKIP() << kind.tool << " is not installed";
        makemode(work.path(), 0755); // the Windows build runs as "nobody"
        mnt = work.at("mnt");
        makedir(mnt);
        // A port of its own for each test's server: tests run side by side.
        vars = "work=\"" + work.path() + "\" image=\"" + work.at("image") + "\" mnt=\"" + mnt +
               "\" port=" + std::to_string(20000 + getpid() % 20000);
        if (kind.megabytes != 0 &&
            shellout(vars + " && " + numbered("truncate -s ", kind.megabytes) + "M \"$image\"",
                     out) != 0)
            GTEST_SKIP() << "cannot make an image for " << kind.name << ": " << out;
        if (*kind.make != '\0' && shellout(vars + " && " + kind.make, out) != 0)
            GTEST_SKIP() << "cannot make " << kind.name << ": " << out;
        if (kind.loop) {
            if (shellout(vars + " && losetup -f --show \"$image\"", out) != 0)
                GTEST_SKIP() << "no loop device for " << kind.name << ": " << out;
            loop = out.substr(0, out.find('\n'));
            vars += " loop=\"" + loop + "\"";
        }
        if (*kind.start != '\0') {
            started = true;
            if (shellout(vars + " && " + kind.start, out) != 0)
                GTEST_SKIP() << "cannot start what " << kind.name << " needs: " << out;
        }
        if (shellout(vars + " && " + kind.mount, out) != 0)
            GTEST_SKIP() << "cannot mount " << kind.name << ": " << out;
        mounted = true;
    }

    // Unmounts and mounts again, so that what is read next comes from the store behind the
    // mount, not from what the file system or the program behind it kept in memory.
    void remount()
    {
        if (!GetParam().remounts)
            return; // what it has in memory is all it keeps
        std::string out;
        mounted = !unmount(mnt, out);
        ASSERT_FALSE(mounted) << out;
        mounted = shellout(vars + " && " + GetParam().mount, out) == 0;
        ASSERT_TRUE(mounted) << out;
    }

    // Unmounts path. A mount that a process still uses (a Wine server that has not yet let
    // go of the directory a run started in) is busy for a moment: tried again for a few
    // seconds, then detached lazily, so that no mount is left behind. False, with what
    // umount said, when the mount is still there after all that.
    static bool unmount(const std::string &path, std::string &out)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (shellout("umount \"" + path + "\"", out) == 0)
                return true;
            if (out.find("busy") == std::string::npos)
                break;
            usleep(100000);
        }
        std::string lazy;
        shellout("umount -l \"" + path + "\"", lazy);
        out += lazy;
        return shellout("mountpoint -q \"" + path + "\"", lazy) != 0;
    }

    // Everything the test set up is taken down, also when it failed; a mount or a loop
    // device that cannot be taken down fails the test, loudly.
    void TearDown() override
    {
        std::string out;
        if (mounted) {
            EXPECT_TRUE(unmount(mnt, out)) << "the mount at " << mnt << " is left behind: " << out;
        }
        if (started && *GetParam().stop != '\0') {
            EXPECT_EQ(shellout(vars + " && " + GetParam().stop, out), 0) << out;
        }
        if (!loop.empty()) {
            for (int attempt = 0; attempt < 50 && shellout("losetup -d \"" + loop + "\"", out) != 0;
                 ++attempt)
                usleep(100000);
            EXPECT_NE(shellout("losetup \"" + loop + "\"", out), 0)
                << "the loop device " << loop << " is left behind";
        }
    }

    // Where a file's times are made and read: in the store behind the mount, where the
    // kind has one apart, else through the mount.
    std::string kept(const std::string &name) const
    {
        return *GetParam().store != '\0' ? work.at(GetParam().store) + "/" + name : at(name);
    }

    // A file with the fixture's times as the store keeps them; gives back its last-write
    // time as read there after a remount.
    timespec file(const std::string &name)
    {
        writefile(kept(name));
        settimes(kept(name), makets(1500000000, 424242424), makets(1600000000, 123456789));
        remount();
        return mtimeof(kept(name));
    }

    std::string at(const std::string &name) const
    {
        return mnt + "/" + name;
    }

    TempDir work;
    std::string mnt, loop, vars;
    bool mounted = false, started = false;
};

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
    EXPECT_EQ(run.status, kind.refused ? 1 : 0);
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
        EXPECT_EQ(atimeof(kept("a.jpg")), cut(access, kind.step));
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

std::string kindname(const testing::TestParamInfo<Kind> &kind)
{
    return kind.param.name;
}

INSTANTIATE_TEST_SUITE_P(Matrix, FileSystem, testing::ValuesIn(kinds), kindname);
INSTANTIATE_TEST_SUITE_P(Matrix, KeepsTimes, testing::ValuesIn(kinds), kindname);
INSTANTIATE_TEST_SUITE_P(Matrix, HasPermissions, testing::ValuesIn(kinds), kindname);

const Kind *kind(const std::string &name)
{
    for (const Kind &k : kinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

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
    EXPECT_EQ(run.err, "zamtik:1 file could not be changed; -v names it\n");
    run = zamtik({"*.jpg", "-m60", "-v"}, mnt);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "zamtik:a.jpg didn't work in CreateFile\n");
    EXPECT_EQ(run.err, trace("*.jpg") + "zamtik:a.jpg: Read-only file system\n");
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
