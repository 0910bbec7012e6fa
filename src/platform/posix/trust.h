// How far each file system's answer to a write of a time can be trusted, in one place: a
// table of file systems, and the plan of a write that follows from it. Adding a file
// system is one row here, and one in the end-to-end matrix that tests it.
#pragma once

#include <ctime>
#include <string>

enum class Keeping {
    // ext2/3/4, xfs, btrfs, tmpfs: a time is stored as given; one the file system cannot
    // hold is clamped or cut where the kernel writes it, and shows so when read back.
    asgiven,
    // Another of the kernel's file systems: what it stored shows when read back.
    readback,
    // NFS: the answer to a write carries the file's attributes as the server stored them
    // (SETATTR's), which the kernel takes as the file's, or marks them unknown where the
    // answer has none: a plain read of the status gives the server's, and asks it again
    // only then. A time the server cuts, clamps or refuses shows there.
    answered,
    // SMB (cifs): the client writes a time in SMB's steps of 100 ns, and the server's store
    // may keep finer ones: a time the store does not hold could be put back only cut to
    // 100 ns, losing what lay below. Only a time that every file system holds is written,
    // and each write is read back from the server itself (the client's copy after a write
    // is the time it sent, not what the server stored).
    coarse,
    // FUSE: the program behind the mount may answer from its memory with a time that it
    // never stores (exFAT through FUSE does so past 2107 and before 1980); only a time that
    // every file system holds is written, with both times in one call, and read back.
    cached,
    // A mount whose program shows a time written through it but never sends it on to where
    // the files are kept (davfs2): no read-back can see the loss, so nothing is written.
    refused,
};

// How the file system of this magic number (statfs' f_type) keeps times; FUSE's is
// refined by keepingbymount.
Keeping keepingbymagic(unsigned long magic);

// The magic number of FUSE, whose mounts are told apart by the mount table.
inline constexpr unsigned long fusemagic = 0x65735546;

// How a FUSE mount of this type and source, as the mount table gives them, keeps times.
Keeping keepingbymount(const std::string &type, const std::string &source);

// Whether the file system of this magic number answers over a network, each call a round
// trip to a server: NFS, SMB (cifs), Ceph, 9p, AFS. FUSE's are told by remotebymount.
bool remotebymagic(unsigned long magic);

// Whether a FUSE mount of this type answers over a network: sshfs, rclone, gvfs, smbnetfs,
// curlftpfs, s3fs, davfs2.
bool remotebymount(const std::string &type);

// Whether every common file system holds the time: from 1980 (FAT, in local time: from 2
// January in UTC, whatever the zone) to early 2038 (32-bit seconds).
bool heldeverywhere(const timespec &time);

// Whether a time read back after writing wanted is wanted as the file system keeps it: the
// same, or wanted cut to a step that some file system keeps (1 us for encfs, whole seconds
// for SFTP, 2 s for FAT, ...), which still moved the file by the shift.
bool keptas(const timespec &stored, const timespec &wanted);

// What a write of the last-write time wanted does on a file system that keeps times so.
struct WritePlan {
    int refusal;    // where not 0, nothing is written and the write fails with this errno
    bool bothtimes; // the access time goes along, as it was read
    bool readback;  // the time is read back and must be kept as wanted (keptas)
    bool retryboth; // where it was not, it is written once more with the access time
    bool askagain;  // the read-back asks the file system itself, past what the kernel took
                    // from the write's answer
};
WritePlan planwrite(Keeping keeping, const timespec &wanted);
