// What the program knows of a file system: how it keeps the times written to it.
#include "posix.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

// How the FUSE mount of device keeps times, by its type and source in the mount table.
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
                keeping = keepingbymount(type, source);
            break;
        }
        std::fclose(table);
    }
    known.push_back({device, keeping});
    return keeping;
}

Volume volumeof(int fd)
{
    Volume volume{0, Keeping::cached, false};
    struct stat st {
    };
    struct statfs fs {
    };
    if (fstat(fd, &st) != 0 || fstatfs(fd, &fs) != 0)
        return volume;
    volume.device = st.st_dev;
    volume.readonly = (fs.f_flags & ST_RDONLY) != 0;
    unsigned long magic = static_cast<unsigned long>(fs.f_type);
    volume.keeping = magic == fusemagic ? fusekeepingof(st.st_dev) : keepingbymagic(magic);
    return volume;
}
