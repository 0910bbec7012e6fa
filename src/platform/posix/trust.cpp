#include "trust.h"

#include <cerrno>
#include <cstdint>

namespace
{

// The kernel's file systems, by the magic numbers of <linux/magic.h>; any other has each
// write read back. Each one named here is tested in the end-to-end matrix.
const struct {
    unsigned long magic;
    const char *name;
    Keeping keeping;
} filesystems[] = {
    {0xEF53, "ext2, ext3, ext4", Keeping::asgiven}, {0x58465342, "xfs", Keeping::asgiven},
    {0x9123683E, "btrfs", Keeping::asgiven},        {0x01021994, "tmpfs", Keeping::asgiven},
    {fusemagic, "FUSE", Keeping::cached},           {0x6969, "NFS", Keeping::answered},
    {0xFF534D42, "cifs", Keeping::coarse},          {0xFE534D42, "smb3", Keeping::coarse},
};

// FUSE mounts (and Coda's) told apart by the mount table; any other keeps as FUSE does.
// davfs2 mounts as "davfs" through Coda, and through FUSE with the type "fuse" alone and
// the server's address as its source.
const struct {
    const char *type;
    bool websource; // only with an http:// or https:// source
    Keeping keeping;
} mounts[] = {
    {"davfs", false, Keeping::refused},
    {"fuse.davfs", false, Keeping::refused},
    {"fuse", true, Keeping::refused},
};

// The kernel's file systems that ask a server for every call, by magic number; and the FUSE
// programs that do, by mount type.
const unsigned long remotemagics[] = {
    0x6969,     // NFS
    0xFF534D42, // cifs (SMB 1 to 3)
    0xFE534D42, // smb3
    0x517B,     // smbfs
    0x00C36400, // Ceph
    0x01021997, // 9p
    0x5346414F, // AFS
};
const char *const remotemounts[] = {
    "fuse.sshfs",     "fuse.rclone", "fuse.gvfsd-fuse", "fuse.smbnetfs",
    "fuse.curlftpfs", "fuse.s3fs",   "fuse.davfs",      "davfs",
};

} // namespace

bool remotebymagic(unsigned long magic)
{
    for (unsigned long row : remotemagics)
        if (row == magic)
            return true;
    return false;
}

bool remotebymount(const std::string &type)
{
    for (const char *row : remotemounts)
        if (type == row)
            return true;
    return false;
}

Keeping keepingbymagic(unsigned long magic)
{
    for (const auto &row : filesystems)
        if (row.magic == magic)
            return row.keeping;
    return Keeping::readback;
}

Keeping keepingbymount(const std::string &type, const std::string &source)
{
    bool web = source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
    for (const auto &row : mounts)
        if (type == row.type && (!row.websource || web))
            return row.keeping;
    return Keeping::cached;
}

bool heldeverywhere(const timespec &time)
{
    return time.tv_sec >= 315619200 && time.tv_sec <= INT32_MAX;
}

// wanted cut down to a whole number of steps of step nanoseconds (at most two seconds).
static timespec cut(const timespec &wanted, long long step)
{
    timespec t = wanted;
    if (step < 1000000000) {
        t.tv_nsec -= t.tv_nsec % step;
        return t;
    }
    long long seconds = step / 1000000000;
    long long rest = t.tv_sec % seconds;
    t.tv_sec -= rest < 0 ? rest + seconds : rest;
    t.tv_nsec = 0;
    return t;
}

bool keptas(const timespec &stored, const timespec &wanted)
{
    // 100 ns: NTFS; 1 us: encfs and others that keep microseconds; 10 ms: exFAT; whole
    // seconds: SFTP, ext2/3 with small inodes; 2 s: FAT.
    for (long long step : {1LL, 100LL, 1000LL, 1000000LL, 10000000LL, 1000000000LL, 2000000000LL}) {
        timespec kept = cut(wanted, step);
        if (stored.tv_sec == kept.tv_sec && stored.tv_nsec == kept.tv_nsec)
            return true;
    }
    return false;
}

WritePlan planwrite(Keeping keeping, const timespec &wanted)
{
    bool common = heldeverywhere(wanted);
    WritePlan plan{};
    if (keeping == Keeping::refused)
        plan.refusal = ENOTSUP;
    else if ((keeping == Keeping::cached || keeping == Keeping::coarse) && !common)
        plan.refusal = ERANGE;
    // Through FUSE both times go in one call: a program behind the mount may take "leave
    // the access time" for "now" (sshfs), or drop a write of the last-write time alone
    // (exFAT and FAT through FUSE).
    plan.bothtimes = keeping == Keeping::cached;
    plan.readback = keeping != Keeping::asgiven || !common;
    plan.retryboth = !plan.bothtimes;
    // Through FUSE and NFS the answer to the write is what the store holds: to ask again
    // would cost each file one more round trip to the server for the same answer.
    plan.askagain = keeping != Keeping::cached && keeping != Keeping::answered;
    return plan;
}
