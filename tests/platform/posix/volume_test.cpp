// How far each file system's answer to a write of a time is taken.
#include "platform/posix/posix.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(fusekeeping(c.type, c.source), c.keeping) << c.type << " " << c.source;
}

} // namespace
