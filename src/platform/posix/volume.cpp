// What the program knows of a file system: how it keeps the times written to it.
#include "posix.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

// What the mount table tells of a FUSE mount: how it keeps times, and whether it answers
// over a network.
struct FuseMount {
    dev_t device;
    Keeping keeping;
    bool remote;
};

// The FUSE mount of device, by its type and source in the mount table.
static FuseMount fusemountof(dev_t device)
{
    // A few FUSE mounts at most are met in a run: each is looked up once.
    static std::vector<FuseMount> known;
    for (const FuseMount &k : known)
        if (k.device == device)
            return k;

    FuseMount mount{device, Keeping::cached, false};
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
            if (std::sscanf(rest, " - %255s %4095s", type, source) >= 1) {
                mount.keeping = keepingbymount(type, source);
                mount.remote = remotebymount(type) || mount.keeping == Keeping::refused;
            }
            break;
        }
        std::fclose(table);
    }
    known.push_back(mount);
    return mount;
}

Volume volumeof(int fd)
{
    Volume volume{0, Keeping::cached, false, false};
    struct stat st {
    };
    struct statfs fs {
    };
    if (fstat(fd, &st) != 0 || fstatfs(fd, &fs) != 0)
        return volume;
    volume.device = st.st_dev;
    volume.readonly = (fs.f_flags & ST_RDONLY) != 0;
    unsigned long magic = static_cast<unsigned long>(fs.f_type);
    if (magic == fusemagic) {
        FuseMount mount = fusemountof(st.st_dev);
        volume.keeping = mount.keeping;
        volume.remote = mount.remote;
    } else {
        volume.keeping = keepingbymagic(magic);
        volume.remote = remotebymagic(magic);
    }
    return volume;
}
