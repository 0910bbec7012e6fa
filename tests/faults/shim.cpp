// Fault injection for the end-to-end tests, loaded into the program with LD_PRELOAD. It does
// one thing to the file system at one exact moment of a run, named by ZAMTIK_FAULT:
//   NAME:unlink          before NAME is first opened, remove it
//   NAME:replace:OTHER   before NAME is first opened, rename OTHER over it
//   NAME:fifo            before NAME is first opened, put a FIFO in its place
//   NAME:rmtree:DIR      before NAME is first opened, remove the directory DIR and all in it
//   NAME:after:OTHER     right after NAME is first opened, rename OTHER over it
//   NAME:stop            right after the time of NAME is written, SIGTERM to the program
//   NAME:hangup          the same with SIGHUP
// NAME is the last component of the path being opened; paths in the actions are relative to
// the directory the path is relative to (OTHER) or to the current directory (DIR).
//
// Or it fails one call, counted, named by ZAMTIK_FAIL=KIND:N:ERRNO: the Nth call of the kind
// returns the error ERRNO (a number), and the kind and N are written to the file
// ZAMTIK_FAILED, so that a test knows the run got that far. ZAMTIK_FAIL=KIND:N:ERRNO,
// THEN:ERRNO2 fails besides every call of the kind THEN from that fault on with ERRNO2, as a
// device that has started failing does. The kinds:
//   listing   openat of a directory to list it     getdents   reading a listing
//   open      openat of a path handle (O_PATH)      status     statx of a handle
//   settime   utimensat                             readback   statx that asks the file
//                                                               system itself (FORCE_SYNC)
//   close     close                                 output     write, fwrite or fflush
//                                                               of standard output or error
//
// Or, named by ZAMTIK_UNTYPED, every directory listing gives its entries without their types,
// as some FUSE clients (gvfs) do.
//
// Or, named by ZAMTIK_STALL=MS, the first time written is answered MS milliseconds late, as a
// server that is slow to answer one request: the call returns only then; named by
// ZAMTIK_SLOW=MS, every time written is, as a server far away.

// The shim's entries take the place of the C library's under their own names: the headers'
// renaming of calls to their large-file and 64-bit-time names must not apply here.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool done = false;

// The next function of the name after this library: the real one.
template <typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Write = ssize_t (*)(int, const void *, size_t);

// Whether this call of kind is one ZAMTIK_FAIL names; if so errno is set to its error.
// Calls come from several threads where files are shifted in flight: counted under a lock.
bool failing(const char *kind)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> locked(lock);
    struct Plan {
        std::string kind;
        long n = 0;
        int error = 0;
        long seen = 0;
        std::string thenkind; // failing every call from the first fault on
        int thenerror = 0;
        bool fired = false;
        bool read = false;
    };
    static Plan plan;
    if (!plan.read) {
        plan.read = true;
        if (const char *spec = std::getenv("ZAMTIK_FAIL")) {
            std::string text = spec, then;
            if (size_t comma = text.find(','); comma != std::string::npos) {
                then = text.substr(comma + 1);
                text.resize(comma);
            }
            size_t a = text.find(':'), b = text.rfind(':');
            if (a != std::string::npos && b > a) {
                plan.kind = text.substr(0, a);
                plan.n = std::atol(text.c_str() + a + 1);
                plan.error = std::atoi(text.c_str() + b + 1);
            }
            if (size_t c = then.find(':'); c != std::string::npos) {
                plan.thenkind = then.substr(0, c);
                plan.thenerror = std::atoi(then.c_str() + c + 1);
            }
        }
    }
    if (plan.fired && plan.thenkind == kind) {
        errno = plan.thenerror;
        return true;
    }
    if (plan.kind != kind || ++plan.seen != plan.n)
        return false;
    plan.fired = true;
    if (const char *marker = std::getenv("ZAMTIK_FAILED")) {
        using Open = int (*)(int, const char *, int, ...);
        using Close = int (*)(int);
        int fd = real<Open>("openat")(AT_FDCWD, marker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            std::string line = plan.kind + " " + std::to_string(plan.n) + "\n";
            ssize_t ignored = real<Write>("write")(fd, line.data(), line.size());
            (void)ignored;
            real<Close>("close")(fd);
        }
    }
    errno = plan.error;
    return true;
}

std::string lastcomponent(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The directory part of path, relative to dirfd, for the file that is renamed over it.
std::string beside(const char *path, const std::string &other)
{
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? std::string(path, slash + 1) + other : other;
}

int realopenat(int dirfd, const char *path, int flags, mode_t mode)
{
    using Openat = int (*)(int, const char *, int, ...);
    static Openat next = reinterpret_cast<Openat>(dlsym(RTLD_NEXT, "openat"));
    return next(dirfd, path, flags, mode);
}

int faultyopenat(int dirfd, const char *path, int flags, mode_t mode)
{
    if ((flags & O_PATH) != 0 ? failing("open") : (flags & O_DIRECTORY) != 0 && failing("listing"))
        return -1;
    const char *spec = std::getenv("ZAMTIK_FAULT");
    if (done || spec == nullptr || path == nullptr)
        return realopenat(dirfd, path, flags, mode);
    std::string fault = spec;
    size_t colon = fault.find(':');
    std::string name = fault.substr(0, colon);
    std::string action = fault.substr(colon + 1);
    std::string argument;
    if (size_t second = action.find(':'); second != std::string::npos) {
        argument = action.substr(second + 1);
        action.resize(second);
    }
    if (lastcomponent(path) != name || action == "stop" || action == "hangup")
        return realopenat(dirfd, path, flags, mode);
    done = true;

    if (action == "unlink") {
        unlinkat(dirfd, path, 0);
    } else if (action == "replace") {
        renameat(dirfd, beside(path, argument).c_str(), dirfd, path);
    } else if (action == "fifo") {
        unlinkat(dirfd, path, 0);
        mkfifoat(dirfd, path, 0644);
    } else if (action == "rmtree") {
        std::error_code ignored;
        std::filesystem::remove_all(argument, ignored);
    } else if (action == "after") {
        int fd = realopenat(dirfd, path, flags, mode);
        renameat(dirfd, beside(path, argument).c_str(), dirfd, path);
        return fd;
    }
    return realopenat(dirfd, path, flags, mode);
}

} // namespace

extern "C" int openat(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    return faultyopenat(dirfd, path, flags, mode);
}

// The same entry under its large-file name.
extern "C" int openat64(int dirfd, const char *path, int flags, ...)
    __attribute__((alias("openat")));

extern "C" ssize_t getdents64(int fd, void *buffer, size_t size)
{
    if (failing("getdents"))
        return -1;
    ssize_t got = real<ssize_t (*)(int, void *, size_t)>("getdents64")(fd, buffer, size);
    if (got > 0 && std::getenv("ZAMTIK_UNTYPED") != nullptr)
        for (ssize_t at = 0; at < got;) {
            auto *entry = reinterpret_cast<struct dirent64 *>(static_cast<char *>(buffer) + at);
            entry->d_type = DT_UNKNOWN;
            at += entry->d_reclen;
        }
    return got;
}

extern "C" int statx(int dirfd, const char *path, int flags, unsigned mask, struct statx *out)
{
    if (failing((flags & AT_STATX_FORCE_SYNC) != 0 ? "readback" : "status"))
        return -1;
    return real<int (*)(int, const char *, int, unsigned, struct statx *)>("statx")(
        dirfd, path, flags, mask, out);
}

// The signal ZAMTIK_FAULT asks for once the time of the file named NAME is written, where the
// write through descriptor fd (a path descriptor, or its name under /proc) is that file's;
// 0 for none.
int stopafter(int fd, const char *path)
{
    const char *spec = std::getenv("ZAMTIK_FAULT");
    if (done || spec == nullptr)
        return 0;
    std::string fault = spec;
    size_t colon = fault.rfind(':');
    if (colon == std::string::npos)
        return 0;
    std::string action = fault.substr(colon + 1);
    int signal = action == "stop" ? SIGTERM : action == "hangup" ? SIGHUP : 0;
    std::string self = *path != '\0' ? path : "/proc/self/fd/" + std::to_string(fd);
    char target[4096];
    ssize_t length = signal != 0 ? readlink(self.c_str(), target, sizeof target - 1) : 0;
    if (length <= 0)
        return 0;
    target[length] = '\0';
    return lastcomponent(target) == fault.substr(0, colon) ? signal : 0;
}

extern "C" int utimensat(int dirfd, const char *path, const struct timespec times[2], int flags)
{
    if (failing("settime"))
        return -1;
    int result = real<int (*)(int, const char *, const struct timespec *, int)>("utimensat")(
        dirfd, path, times, flags);
    if (int signal = result == 0 ? stopafter(dirfd, path) : 0) {
        done = true;
        raise(signal);
    }
    static std::atomic<bool> stalled = false;
    if (const char *stall = std::getenv("ZAMTIK_STALL");
        stall != nullptr && !stalled.exchange(true))
        usleep(useconds_t(std::atol(stall)) * 1000);
    if (const char *slow = std::getenv("ZAMTIK_SLOW"))
        usleep(useconds_t(std::atol(slow)) * 1000);
    return result;
}

extern "C" int close(int fd)
{
    // The descriptor is closed all the same, as Linux closes it whatever close returns.
    int result = real<int (*)(int)>("close")(fd);
    return failing("close") ? -1 : result;
}

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    if ((fd == 1 || fd == 2) && failing("output"))
        return -1;
    return real<Write>("write")(fd, data, size);
}

extern "C" size_t fwrite(const void *data, size_t size, size_t count, FILE *stream)
{
    if ((stream == stdout || stream == stderr) && failing("output"))
        return 0;
    return real<size_t (*)(const void *, size_t, size_t, FILE *)>("fwrite")(data, size, count,
                                                                            stream);
}

extern "C" int fflush(FILE *stream)
{
    if ((stream == stdout || stream == stderr) && failing("output"))
        return EOF;
    return real<int (*)(FILE *)>("fflush")(stream);
}
