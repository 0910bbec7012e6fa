// What the program knows of a file system: how it keeps the times written to it.
#include "posix.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

Keeping fusekeeping(const std::string &type, const std::string &source)
{
    // davfs2 mounts as "davfs" through Coda, and through FUSE with the type "fuse" alone and
    // the server's address as its source.
    bool web = source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
    if (type == "davfs" || type == "fuse.davfs" || (type == "fuse" && web))
        return Keeping::refused;
    return Keeping::cached;
}

// The type and source of the mount of device, from the mount table.
static Keeping fusekeepingof(dev_t device)
{
    // A few FUSE mounts at most are met in a run: each is looked up once.
    struct Known {
        dev_t device;
        Keeping keeping;
    };
    static std::vector<Known> known;
    for (const Known &k : known)
        if (k.device == device)
            return k.keeping;

    Keeping keeping = Keeping::cached;
    if (FILE *table = std::fopen("/proc/self/mountinfo", "re")) {
        char line[8192];
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, " %u:%u ", major(device), minor(device));
        while (std::fgets(line, sizeof line, table) != nullptr) {
            // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [FIELDS...] - TYPE SOURCE OPTIONS"
            const char *devicefield = std::strchr(line, ' ');
            devicefield = devicefield ? std::strchr(devicefield + 1, ' ') : nullptr;
            const char *rest = std::strstr(line, " - ");
            if (devicefield == nullptr || rest == nullptr ||
                std::strncmp(devicefield, wanted, std::strlen(wanted)) != 0)
                continue;
            char type[256] = "", source[4096] = "";
            if (std::sscanf(rest, " - %255s %4095s", type, source) >= 1)
                keeping = fusekeeping(type, source);
            break;
        }
        std::fclose(table);
    }
    known.push_back({device, keeping});
    return keeping;
}

Volume volumeof(int fd)
{
    // The magic numbers of <linux/magic.h>. Each file system named here is tested.
    constexpr unsigned long ext = 0xEF53, xfs = 0x58465342, btrfs = 0x9123683E, tmpfs = 0x01021994,
                            fuse = 0x65735546;
    Volume volume{0, Keeping::cached, false};
    struct stat st {
    };
    struct statfs fs {
    };
    if (fstat(fd, &st) != 0 || fstatfs(fd, &fs) != 0)
        return volume;
    volume.device = st.st_dev;
    volume.readonly = (fs.f_flags & ST_RDONLY) != 0;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case ext:
    case xfs:
    case btrfs:
    case tmpfs:
        volume.keeping = Keeping::asgiven;
        break;
    case fuse:
        volume.keeping = fusekeepingof(st.st_dev);
        break;
    default:
        volume.keeping = Keeping::readback;
        break;
    }
    return volume;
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
