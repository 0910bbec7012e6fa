// The program on older kernels, as a seccomp filter makes the calls they lack fail as they
// fail there: before 5.8 utimensat takes no path descriptor (AT_EMPTY_PATH: EINVAL), before
// 4.11 there is no statx (ENOSYS). Every shift is as exact as on a new kernel, every
// refusal the same, and no file is ever opened; where /proc is not mounted as well, a time
// that only /proc could reach is refused with the reason, never written by opening the file.
#include "kernels.h"
#include "tree.h"
#include "watch.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

class Older : public TreeTest
{
  protected:
    void SetUp() override
    {
        if (windowsbuild())
            GTEST_SKIP() << "the Linux build's calls are what an older kernel lacks";
        if (emulated())
            GTEST_SKIP() << "under qemu-user a seccomp filter judges the emulator's own calls, "
                            "not the program's";
        std::string out;
        if (shell("'" ZAMTIK_OLDKERNEL "' --no-statx --no-path-times /bin/true 2>&1", out) != 0)
            GTEST_SKIP() << "no seccomp filter can be installed here: " << out;
    }
};

class OldKernel : public Older, public testing::WithParamInterface<Kernel>
{
  protected:
    RunOptions old() const
    {
        return onoldkernel(GetParam().options);
    }
};

TEST_P(OldKernel, ShiftsATreeExactlyAndBackWithoutOpeningAFile)
{
    makedir(dir.at("sub"));
    file("a.jpg");
    file("b.jpg");
    file("sub/c.jpg");
    file("ro.jpg");
    makemode(dir.at("ro.jpg"), 0444);
    const char *shifted[] = {"a.jpg", "b.jpg", "sub/c.jpg"};

    Outcome run;
    auto seen = watchedevents({dir.path(), dir.at("sub")}, [&] {
        run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path(), old());
    });
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(sortedlines(run.out), sortedlines("zamtik:a.jpg\nzamtik:b.jpg\nzamtik:sub/c.jpg\n"
                                                "zamtik:ro.jpg didn't work in CreateFile\n"));
    for (const char *name : shifted) {
        EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
        EXPECT_EQ(atimeof(dir.at(name)), atime()) << name;
    }
    EXPECT_EQ(mtimeof(dir.at("ro.jpg")), mtime());
    EXPECT_EQ(firstopened(
                  seen, {dir.at("a.jpg"), dir.at("b.jpg"), dir.at("sub/c.jpg"), dir.at("ro.jpg")}),
              "");

    run = zamtik({"*.jpg", "-m-60", "-d"}, dir.path(), old());
    EXPECT_EQ(run.status, 1) << run.err;
    for (const char *name : shifted)
        EXPECT_EQ(mtimeof(dir.at(name)), mtime()) << name;
}

TEST_P(OldKernel, ATimeThatMustBeReadBackIsKeptOrPutBackAsOnANewKernel)
{
    // 1971 is held by Linux's own file systems but not by every one (FAT starts in 1980):
    // it is read back after the write. 1700 is held by few; where it is not, the file keeps
    // its time and the run says so.
    struct Case {
        const char *minutes;
        long long shift;
    } cases[] = {{"-m-26000000", -26000000}, {"-m-168000000", -168000000}};
    for (const Case &c : cases) {
        file("f");
        timespec wanted = makets(mtime().tv_sec + c.shift * 60, mtime().tv_nsec);
        bool holds = fsholds(dir.path(), wanted);
        Outcome run = zamtik({"f", c.minutes, "-v"}, dir.path(), old());
        EXPECT_EQ(run.status, holds ? 0 : 1) << c.minutes << run.err;
        EXPECT_EQ(run.out, holds ? "zamtik:f\n" : "zamtik:f didn't work in SetFileTime\n")
            << c.minutes;
        EXPECT_EQ(mtimeof(dir.at("f")), holds ? wanted : mtime()) << c.minutes;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, OldKernel, testing::ValuesIn(oldkernels),
                         [](const testing::TestParamInfo<Kernel> &kernel) {
                             return std::string(kernel.param.name);
                         });

// /proc hidden: a kernel that takes a path descriptor needs none; an older one has no way to
// write a time without opening the file, and the file is refused.
class NoProc : public Older
{
  protected:
    void SetUp() override
    {
        Older::SetUp();
        if (IsSkipped())
            return;
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "AddressSanitizer reads /proc/self/maps as the program starts";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        GTEST_SKIP() << "AddressSanitizer reads /proc/self/maps as the program starts";
#endif
#endif
        if (geteuid() != 0)
            GTEST_SKIP() << "hiding /proc takes a mount namespace: root";
    }
};

TEST_F(NoProc, ANewKernelNeedsNone)
{
    file("a.jpg");
    Outcome run = zamtik({"a.jpg", "-m60", "-v"}, dir.path(), onoldkernel({"--no-proc"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "zamtik:a.jpg\n");
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), hourlater());
}

TEST_F(NoProc, AKernelBefore5_8RefusesTheFileAndSaysWhy)
{
    file("a.jpg");
    Outcome run;
    auto seen = watchedevents({dir.path()}, [&] {
        run = zamtik({"a.jpg", "-m60", "-v"}, dir.path(),
                     onoldkernel({"--no-proc", "--no-path-times", "--no-statx"}));
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "zamtik:a.jpg didn't work in SetFileTime\n");
    EXPECT_EQ(run.err, trace("a.jpg") +
                           "zamtik:a.jpg: This kernel changes a time without opening the file "
                           "only through /proc, which is not mounted\n");
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), mtime());
    EXPECT_EQ(firstopened(seen, {dir.at("a.jpg")}), "");
}

} // namespace
