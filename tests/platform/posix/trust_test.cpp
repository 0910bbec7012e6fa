// How far each file system's answer to a write of a time is trusted, and what a write does.
#include "platform/posix/posix.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace
{

TEST(Keeping, ATimeCutToTheStepAFileSystemKeepsStillMoved)
{
    const timespec wanted = makets(1600003600, 123456789);
    struct Case {
        timespec stored;
        bool kept;
    } cases[] = {
        {makets(1600003600, 123456789), true},  // as given
        {makets(1600003600, 123456700), true},  // 100 ns: NTFS
        {makets(1600003600, 123456000), true},  // microseconds: encfs
        {makets(1600003600, 120000000), true},  // 10 ms: exFAT
        {makets(1600003600, 0), true},          // whole seconds: SFTP
        {makets(1600003600, 123456790), false}, // later than asked
        {makets(1600003600, 123400000), false}, // not a cut of the time asked for
        {makets(1600003599, 0), false},         // a second less is not a cut
        {makets(1600000000, 123456789), false}, // the old time: not moved
        {makets(2147483647, 0), false},         // clamped
    };
    for (const Case &c : cases)
        EXPECT_EQ(keptas(c.stored, wanted), c.kept) << c.stored.tv_sec << "." << c.stored.tv_nsec;

    // FAT keeps even seconds, also before 1970.
    EXPECT_TRUE(keptas(makets(1600003600, 0), makets(1600003601, 500)));
    EXPECT_TRUE(keptas(makets(-2, 0), makets(-1, 999999999)));
    EXPECT_FALSE(keptas(makets(0, 0), makets(-1, 999999999)));
}

TEST(Keeping, KnowsWhichTimesEveryFileSystemHolds)
{
    // From 2 January 1980 in UTC (FAT's first day in any zone) to the last second of 32-bit
    // time, both included.
    struct Case {
        long long seconds;
        bool held;
    } cases[] = {{315619199, false}, {315619200, true},   {1600000000, true},
                 {2147483647, true}, {2147483648, false}, {-1, false}};
    for (const Case &c : cases)
        EXPECT_EQ(heldeverywhere(makets(c.seconds, 999999999)), c.held) << c.seconds;
}

TEST(Keeping, KnowsTheMountsThatKeepNoTime)
{
    struct Case {
        const char *type;
        const char *source;
        Keeping keeping;
    } cases[] = {
        {"fuse", "http://127.0.0.1:8080/", Keeping::refused}, // davfs2 through FUSE
        {"fuse", "https://cloud.example/remote.php/webdav", Keeping::refused},
        {"davfs", "http://server/dav", Keeping::refused}, // davfs2 through Coda
        {"fuse.davfs", "http://server/dav", Keeping::refused},
        {"fuse.sshfs", "user@host:/photos", Keeping::cached},
        {"fuse.rclone", "remote:", Keeping::cached},
        {"fuseblk", "/dev/loop0", Keeping::cached}, // exfat-fuse, ntfs-3g
        {"fuse", "/srv/photos", Keeping::cached},   // bindfs
    };
    for (const Case &c : cases)
        EXPECT_EQ(keepingbymount(c.type, c.source), c.keeping) << c.type << " " << c.source;
}

TEST(Keeping, KnowsTheKernelsFileSystemsByTheirMagicNumbers)
{
    struct Case {
        unsigned long magic;
        Keeping keeping;
    } cases[] = {
        {0xEF53, Keeping::asgiven},                                      // ext2, ext3, ext4
        {0x58465342, Keeping::asgiven},                                  // xfs
        {0x9123683E, Keeping::asgiven},                                  // btrfs
        {0x01021994, Keeping::asgiven},                                  // tmpfs
        {fusemagic, Keeping::cached},   {0x794C7630, Keeping::readback}, // overlayfs: read back
        {0x4D44, Keeping::readback},                                     // vfat through the kernel
        {0x6969, Keeping::answered},                                     // NFS
        {0xFF534D42, Keeping::coarse},                                   // cifs
    };
    for (const Case &c : cases)
        EXPECT_EQ(keepingbymagic(c.magic), c.keeping) << std::hex << c.magic;
}

TEST(Remote, KnowsTheFileSystemsThatAnswerOverANetwork)
{
    // The kernel's clients by magic number; local ones, FUSE itself, and overlayfs are not.
    for (unsigned long magic :
         {0x6969ul, 0xFF534D42ul, 0xFE534D42ul, 0x517Bul, 0x00C36400ul, 0x01021997ul, 0x5346414Ful})
        EXPECT_TRUE(remotebymagic(magic)) << std::hex << magic;
    for (unsigned long magic :
         {0xEF53ul, 0x58465342ul, 0x01021994ul, fusemagic, 0x794C7630ul, 0x0ul})
        EXPECT_FALSE(remotebymagic(magic)) << std::hex << magic;
    // FUSE's network clients by mount type; local FUSE file systems, and a type that only
    // begins like a client's, are not.
    for (const char *type : {"fuse.sshfs", "fuse.rclone", "fuse.gvfsd-fuse", "fuse.smbnetfs",
                             "fuse.curlftpfs", "fuse.s3fs", "fuse.davfs", "davfs"})
        EXPECT_TRUE(remotebymount(type)) << type;
    for (const char *type :
         {"fuse", "fuseblk", "fuse.bindfs", "fuse.gocryptfs", "fuse.sshfs2", "sshfs", ""})
        EXPECT_FALSE(remotebymount(type)) << type;
}

TEST(Keeping, PlansEachWriteByHowTheFileSystemKeepsTimes)
{
    const timespec common = makets(1600003600, 123456789); // 2020
    const timespec early = makets(-8520336000, 0);         // 1700
    const timespec late = makets(19880899200, 0);          // 2600
    struct Case {
        Keeping keeping;
        timespec wanted;
        int refusal;
        bool bothtimes, readback, retryboth, askagain;
    } cases[] = {
        // Stored as given: only a time outside what every file system holds is read back.
        {Keeping::asgiven, common, 0, false, false, true, true},
        {Keeping::asgiven, early, 0, false, true, true, true},
        {Keeping::asgiven, late, 0, false, true, true, true},
        // Every write read back, from the file system itself; where it was not kept,
        // written again with the access time.
        {Keeping::readback, common, 0, false, true, true, true},
        {Keeping::readback, late, 0, false, true, true, true},
        // SMB: only times every file system holds, read back from the server.
        {Keeping::coarse, common, 0, false, true, true, true},
        {Keeping::coarse, early, ERANGE, false, true, true, true},
        // NFS: the same as readback, read back from the write's answer.
        {Keeping::answered, common, 0, false, true, true, false},
        {Keeping::answered, late, 0, false, true, true, false},
        // FUSE: both times at once, read back from the write's answer, and only times every
        // file system holds.
        {Keeping::cached, common, 0, true, true, false, false},
        {Keeping::cached, early, ERANGE, true, true, false, false},
        {Keeping::cached, late, ERANGE, true, true, false, false},
        // Never written.
        {Keeping::refused, common, ENOTSUP, false, true, true, true},
    };
    for (const Case &c : cases) {
        WritePlan plan = planwrite(c.keeping, c.wanted);
        std::string at = std::to_string(int(c.keeping)) + " " + std::to_string(c.wanted.tv_sec);
        EXPECT_EQ(plan.refusal, c.refusal) << at;
        EXPECT_EQ(plan.bothtimes, c.bothtimes) << at;
        EXPECT_EQ(plan.readback, c.readback) << at;
        EXPECT_EQ(plan.retryboth, c.retryboth) << at;
        EXPECT_EQ(plan.askagain, c.askagain) << at;
    }
}

} // namespace
