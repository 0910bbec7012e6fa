// File systems made and mounted for a test: an image file, a directory behind a FUSE
// program, a server on 127.0.0.1 that the test starts and stops. Each kind says how it is
// made and what it keeps; the fixture mounts the one it is given, remounts it, and takes
// down everything it set up, also when the test fails.
#pragma once

#include "run.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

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
    long step = 1;           // the step in nanoseconds in which the store keeps times
    const char *start = "";  // starts what the mount needs (a server), before it is mounted
    const char *stop = "";   // stops it, after the last unmount
    bool readonly = false;   // nothing can be written: every file is refused
    bool refused = false;    // a time written is never kept: every write is refused
    bool remounts = true;    // unmounted and mounted again, it keeps what it held (not tmpfs)
    bool chowns = true;      // a file's owner can be changed (the Windows build runs as nobody)
    bool linkcounts = true;  // a file with two names shows two links (SFTP tells no count)
    bool concurrent = false; // a network client with several requests in flight at once
    bool network = false;    // a network client by its mount type: files are shifted in flight
    bool guest = false;      // the kernel's own client: mounted only in the test guest
    // The program writes the access time along with the last-write time, as read and cut
    // to the store's step (through FUSE); elsewhere it is left as the store holds it.
    bool writesaccess = true;
};

inline void PrintTo(const Kind &kind, std::ostream *out)
{
    *out << kind.name;
}

// Every kind, in the order of the matrix.
extern const std::vector<Kind> kinds;

// The kernel's own NFS and SMB clients, which this machine's kernel may not have: mounted
// in the test guest of tests/vm alone, which says so with ZAMTIK_GUEST; skipped elsewhere.
extern const std::vector<Kind> guestkinds;

// The kind of this name; nullptr when there is none.
const Kind *kind(const std::string &name);

std::string kindname(const testing::TestParamInfo<Kind> &kind);

// A file system of the kind the test is given, made and mounted for the test.
class Mounted : public testing::TestWithParam<Kind>
{
  protected:
    void SetUp() override
    {
        const Kind &kind = GetParam();
        if (kind.guest && std::getenv("ZAMTIK_GUEST") == nullptr)
            GTEST_SKIP() << kind.name << " is mounted in the test guest (tests/vm) alone";
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting " << kind.name << " needs root";
        std::string out;
        if (shellout(std::string("command -v ") + kind.tool, out) != 0)
            GTEST_SKIP() << kind.tool << " is not installed";
        makemode(work.path(), 0755); // the Windows build runs as "nobody"
        mnt = work.at("mnt");
        makedir(mnt);
        // Ports of its own for each test's server (and a proxy before it, on the next one):
        // tests run side by side.
        vars = "work=\"" + work.path() + "\" image=\"" + work.at("image") + "\" mnt=\"" + mnt +
               "\" port=" + std::to_string(20000 + 2 * (getpid() % 10000));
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
