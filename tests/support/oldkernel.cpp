// Runs a program as an older kernel would: a seccomp filter answers the calls a kernel
// before 5.8 or 4.11 lacks as such a kernel does, and /proc may be hidden.
//
//   zamtik_oldkernel [--no-path-times] [--no-statx] [--no-proc] PROGRAM ARGS...
//
// --no-path-times  utimensat with AT_EMPTY_PATH fails with EINVAL (Linux before 5.8)
// --no-statx       statx fails with ENOSYS (Linux before 4.11)
// --no-proc        an empty file system over /proc, in a mount namespace of its own (root)
//
// Exits 120 when it cannot set up what was asked for, so that no test passes by accident on
// a kernel that was not made old.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{

#if defined(__x86_64__)
constexpr unsigned nativearch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr unsigned nativearch = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
constexpr unsigned nativearch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
constexpr unsigned nativearch = AUDIT_ARCH_ARM;
#else
#error "the native architecture's audit number is not known here"
#endif

int fail(const char *what)
{
    std::fprintf(stderr, "zamtik_oldkernel: %s: %s\n", what, std::strerror(errno));
    return 120;
}

constexpr unsigned short jumpifequal = BPF_JMP | BPF_JEQ | BPF_K;

sock_filter load(size_t offset)
{
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offset));
}

sock_filter answer(unsigned value)
{
    return BPF_STMT(BPF_RET | BPF_K, value);
}

// The filter: calls of another architecture and every call not named pass.
std::vector<sock_filter> filterfor(bool nopathtimes, bool nostatx)
{
    std::vector<sock_filter> program;
    program.push_back(load(offsetof(seccomp_data, arch)));
    program.push_back(BPF_JUMP(jumpifequal, nativearch, 1, 0));
    program.push_back(answer(SECCOMP_RET_ALLOW));
    if (nostatx) {
        program.push_back(load(offsetof(seccomp_data, nr)));
        program.push_back(BPF_JUMP(jumpifequal, SYS_statx, 0, 1));
        program.push_back(answer(SECCOMP_RET_ERRNO | ENOSYS));
    }
    if (nopathtimes) {
        std::vector<unsigned> calls = {SYS_utimensat};
#ifdef SYS_utimensat_time64
        calls.push_back(SYS_utimensat_time64);
#endif
        for (unsigned call : calls) {
            // utimensat(dirfd, path, times, flags): flags is the fourth argument; its low
            // 32 bits are the int.
            program.push_back(load(offsetof(seccomp_data, nr)));
            program.push_back(BPF_JUMP(jumpifequal, call, 0, 3));
            program.push_back(load(offsetof(seccomp_data, args[3])));
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_EMPTY_PATH, 0, 1));
            program.push_back(answer(SECCOMP_RET_ERRNO | EINVAL));
        }
    }
    program.push_back(answer(SECCOMP_RET_ALLOW));
    return program;
}

} // namespace

int main(int argc, char **argv)
{
    bool nopathtimes = false, nostatx = false, noproc = false;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--no-path-times") == 0)
            nopathtimes = true;
        else if (std::strcmp(argv[first], "--no-statx") == 0)
            nostatx = true;
        else if (std::strcmp(argv[first], "--no-proc") == 0)
            noproc = true;
        else {
            std::fprintf(stderr, "zamtik_oldkernel: unknown option %s\n", argv[first]);
            return 120;
        }
    }
    if (first == argc) {
        std::fprintf(stderr, "usage: zamtik_oldkernel [--no-path-times] [--no-statx] "
                             "[--no-proc] PROGRAM ARGS...\n");
        return 120;
    }
    if (noproc) {
        if (unshare(CLONE_NEWNS) != 0)
            return fail("unshare");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return fail("making the mounts private");
        if (mount("noproc", "/proc", "tmpfs", MS_RDONLY, nullptr) != 0)
            return fail("hiding /proc");
    }
    if (nopathtimes || nostatx) {
        std::vector<sock_filter> program = filterfor(nopathtimes, nostatx);
        sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            return fail("PR_SET_NO_NEW_PRIVS");
        if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0)
            return fail("seccomp");
    }
    execv(argv[first], argv + first);
    return fail(argv[first]);
}
