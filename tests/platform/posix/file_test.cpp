// Opening files for their times, and reading and writing them through the handle.
#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <unistd.h>
#include <vector>

namespace
{

HANDLE openforshift(const std::string &path)
{
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

FILETIME filetime(uint64_t value)
{
    FILETIME t;
    t.dwLowDateTime = DWORD(value & 0xFFFFFFFFu);
    t.dwHighDateTime = DWORD(value >> 32);
    return t;
}

uint64_t join(const FILETIME &t)
{
    return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

class Files : public testing::Test
{
  protected:
    TempDir dir;
};

TEST_F(Files, OpensOnlyWritableRegularFiles)
{
    writefile(dir.at("plain"));
    writefile(dir.at("readonly"));
    makemode(dir.at("readonly"), 0444);
    makedir(dir.at("sub"));
    makelink("plain", dir.at("link"));
    makelink("sub", dir.at("dirlink"));

    HANDLE h = openforshift(dir.at("plain"));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    h = openforshift(dir.at("link"));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));

    // A path longer than the system takes is refused as such.
    errno = 0;
    EXPECT_EQ(openforshift(dir.at(std::string(5000, 'p'))), INVALID_HANDLE_VALUE);
    EXPECT_EQ(errno, ENAMETOOLONG);

    // Refused whoever runs the test, root included.
    for (const char *name : {"readonly", "sub", "dirlink", "missing"})
        EXPECT_EQ(openforshift(dir.at(name)), INVALID_HANDLE_VALUE) << name;
}

TEST_F(Files, OpensOnlyWhatTheProgramAsksFor)
{
    // An existing file, for full access or to tell what it is: anything else is refused.
    writefile(dir.at("f"));
    std::string path = dir.at("f");
    struct Case {
        const char *what;
        const char *path;
        DWORD access, disposition, flags;
        int error;
    } cases[] = {
        {"a file to create", path.c_str(), GENERIC_READ | GENERIC_WRITE, 2 /* CREATE_ALWAYS */, 0,
         EINVAL},
        {"no path", "", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0, ENOENT},
        {"read access", path.c_str(), GENERIC_READ, OPEN_EXISTING, 0, EINVAL},
        {"attributes without backup semantics", path.c_str(), FILE_READ_ATTRIBUTES, OPEN_EXISTING,
         0, EINVAL},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(CreateFileA(c.path, c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              c.disposition, c.flags, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
    }
}

TEST_F(Files, GivesTheFinalPathOrTheRoomItNeeds)
{
    makedir(dir.at("sub"));
    writefile(dir.at("sub/f"));
    makelink("sub/f", dir.at("link"));
    HANDLE h = openforshift(dir.at("link"));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::string final = dir.at("sub/f");
    const DWORD length = DWORD(final.size());
    char room[4096];
    EXPECT_EQ(GetFinalPathNameByHandleA(h, room, sizeof room, 0), length);
    EXPECT_EQ(std::string(room), final);
    // Too small by one, or by all: the room it needs, the terminating NUL included.
    EXPECT_EQ(GetFinalPathNameByHandleA(h, room, length, 0), length + 1);
    EXPECT_EQ(GetFinalPathNameByHandleA(h, room, 0, 0), length + 1);
    EXPECT_EQ(GetFinalPathNameByHandleA(h, room, length + 1, 0), length);
    CloseHandle(h);
}

TEST_F(Files, ATimeBeforeAFileTimeBeginsCannotBeRead)
{
    // 1500, which a FILETIME, counted from 1601, cannot hold: tmpfs keeps it.
    if (access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no /dev/shm to write to";
    TempDir shm("/dev/shm");
    std::string path = shm.at("old");
    writefile(path);
    if (!fsholds(shm.path(), makets(-14831769600, 0)))
        GTEST_SKIP() << "/dev/shm does not keep a time in 1500";
    settimes(path, makets(1, 0), makets(-14831769600, 0));
    HANDLE h = openforshift(path);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME write{};
    errno = 0;
    EXPECT_FALSE(GetFileTime(h, nullptr, nullptr, &write));
    EXPECT_EQ(errno, EOVERFLOW);
    CloseHandle(h);
}

TEST_F(Files, RefusesAFifoWithoutBlocking)
{
    makefifo(dir.at("fifo"));
    auto opening = std::async(std::launch::async, [&] { return openforshift(dir.at("fifo")); });
    ASSERT_EQ(opening.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(opening.get(), INVALID_HANDLE_VALUE);
}

TEST_F(Files, TakesBackslashesAsSeparators)
{
    makedir(dir.at("sub"));
    writefile(dir.at("sub/file"));
    HANDLE h = openforshift(dir.path() + "\\sub\\file");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(Files, ReadsAndWritesTheLastWriteTimeAlone)
{
    std::string path = dir.at("f");
    writefile(path);
    settimes(path, makets(1000000000, 111111111), makets(1234567890, 123456789));

    HANDLE h = openforshift(path);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME creation, access, write;
    ASSERT_TRUE(GetFileTime(h, &creation, &access, &write));
    EXPECT_EQ(join(write), 116444736000000000u + 12345678901234567u);
    EXPECT_EQ(join(access), 116444736000000000u + 10000000001111111u);

    FILETIME later = filetime(join(write) + 36000000000); // one hour
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &later));
    // The handle gives the time as last written through it.
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
    EXPECT_EQ(join(write), join(later));
    CloseHandle(h);

    // The 89 ns below the FILETIME's step survive; the access time is untouched.
    EXPECT_EQ(mtimeof(path), makets(1234567890 + 3600, 123456789));
    EXPECT_EQ(atimeof(path), makets(1000000000, 111111111));
}

TEST_F(Files, WritesTheLastWriteTimeAloneOrRefusesWithTheReason)
{
    // What SetFileTime is asked for and what it does: the last-write time alone is written;
    // no time at all is nothing to do; a creation or access time, which the program never
    // writes, and a time with the top bit set, which Windows refuses, are refused with
    // nothing written.
    std::string path = dir.at("f");
    writefile(path);
    settimes(path, makets(1, 0), makets(1234567890, 5));
    FILETIME good = filetime(116444736000000000u + 12345678900000000u);
    FILETIME bad = filetime(0x8000000000000000u);
    struct Case {
        const char *what;
        const FILETIME *creation, *lastaccess, *lastwrite;
        BOOL result;
        int error;
    } cases[] = {
        {"nothing", nullptr, nullptr, nullptr, TRUE, 0},
        {"a creation time", &good, nullptr, &good, FALSE, ENOTSUP},
        {"an access time", nullptr, &good, &good, FALSE, ENOTSUP},
        {"a time with the top bit set", nullptr, nullptr, &bad, FALSE, EINVAL},
    };
    for (const Case &c : cases) {
        HANDLE h = openforshift(path);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        errno = 0;
        EXPECT_EQ(SetFileTime(h, c.creation, c.lastaccess, c.lastwrite), c.result) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        CloseHandle(h);
        EXPECT_EQ(mtimeof(path), makets(1234567890, 5)) << c.what;
        EXPECT_EQ(atimeof(path), makets(1, 0)) << c.what;
    }
}

TEST_F(Files, NeverLeavesATimeTheFileSystemDidNotStore)
{
    // 1700 and 2600: outside what ext4 holds, inside what tmpfs or btrfs hold. Either the
    // file system stores the time exactly, or the write fails and the old time stays.
    const timespec old = makets(1234567890, 987654321);
    for (long long seconds : {-8520336000LL, 19880899200LL}) {
        std::string path = dir.at("f");
        writefile(path);
        settimes(path, makets(1, 0), old);
        bool holds = fsholds(dir.path(), makets(seconds, 987654321));

        HANDLE h = openforshift(path);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME wanted{};
        ASSERT_TRUE(tofiletime(makets(seconds, 987654300), wanted));
        BOOL written = SetFileTime(h, nullptr, nullptr, &wanted);
        CloseHandle(h);

        EXPECT_EQ(written != FALSE, holds) << seconds;
        EXPECT_EQ(mtimeof(path), holds ? makets(seconds, 987654321) : old) << seconds;
    }
}

HANDLE openidentity(const std::string &path)
{
    return CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

BY_HANDLE_FILE_INFORMATION identity(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) {
        EXPECT_TRUE(GetFileInformationByHandle(h, &information));
        CloseHandle(h);
    }
    return information;
}

bool same(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

TEST_F(Files, TellsWhatAPathNamesWhateverTheName)
{
    makedir(dir.at("sub"));
    makedir(dir.at("other"));
    makelink("sub", dir.at("tosub"));
    auto sub = identity(openidentity(dir.at("sub")));
    EXPECT_TRUE(same(sub, identity(openidentity(dir.at("tosub\\")))));
    EXPECT_TRUE(same(sub, identity(openidentity(dir.at("other/../sub/")))));
    EXPECT_FALSE(same(sub, identity(openidentity(dir.at("other")))));
    EXPECT_EQ(openidentity(dir.at("missing")), INVALID_HANDLE_VALUE);

    writefile(dir.at("a"));
    ASSERT_EQ(link(dir.at("a").c_str(), dir.at("b").c_str()), 0);
    auto a = identity(openforshift(dir.at("a")));
    auto b = identity(openforshift(dir.at("b")));
    EXPECT_TRUE(same(a, b));
    EXPECT_EQ(a.nNumberOfLinks, 2u);
    EXPECT_FALSE(same(a, sub));
}

} // namespace

namespace
{

std::vector<std::string> listing(const std::string &pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(entry.cFileName);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Files, AListingOfNothingSaysThereIsNothingThere)
{
    // The walk tells "not found" from a directory it could not enter by nothingthere(), so
    // a listing that finds nothing must say so, whatever errno held before.
    makedir(dir.at("sub"));
    writefile(dir.at("sub/a.txt"));
    const struct {
        std::string pattern;
        int error;
    } cases[] = {
        {dir.at("sub/"), ENOENT},         {dir.at("sub\\"), ENOENT},
        {dir.at("sub/*.jpg"), ENOENT},    {dir.at("missing/*.jpg"), ENOENT},
        {dir.at("sub/a.txt/*"), ENOTDIR},
    };
    for (const auto &c : cases) {
        WIN32_FIND_DATAA entry;
        errno = EACCES;
        EXPECT_EQ(FindFirstFileA(c.pattern.c_str(), &entry), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(errno, c.error) << c.pattern;
        EXPECT_TRUE(nothingthere()) << c.pattern;
    }
}

TEST_F(Files, AHeldDirectoryIsTheOneListedWhateverItsPathNamesBy)
{
    // Held by its path written as the logic writes one, with or without a separator at its
    // end, or as "." for the current directory: listings of that path, the first and the
    // one read again right after it, list the held directory even once the path names
    // another one.
    struct Case {
        std::string held;    // as the directory is held
        std::string listed;  // the directory part of the listings
        std::string workdir; // the current directory for the case
    } cases[] = {
        {dir.at("d/"), dir.at("d/"), "/"},
        {dir.at("d"), dir.at("d/"), "/"},
        {dir.at("d\\"), dir.at("d\\"), "/"},
        {".", "", dir.at("d")},
    };
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    for (const Case &c : cases) {
        makedir(dir.at("d"));
        writefile(dir.at("d/held.jpg"));
        ASSERT_EQ(chdir(c.workdir.c_str()), 0);
        HANDLE held = openidentity(c.held);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.held;
        ASSERT_EQ(rename(dir.at("d").c_str(), dir.at("moved").c_str()), 0);
        makedir(dir.at("d"));
        writefile(dir.at("d/other.jpg"));
        if (c.workdir != "/") {
            ASSERT_EQ(chdir(dir.at("d").c_str()), 0); // the path "." names the other one now
        }
        EXPECT_EQ(listing(c.listed + "*.jpg"), std::vector<std::string>{"held.jpg"}) << c.held;
        EXPECT_EQ(listing(c.listed + "*"), (std::vector<std::string>{".", "..", "held.jpg"}))
            << c.held;
        CloseHandle(held);
        // Once it is let go, the path is read again.
        EXPECT_EQ(listing(c.listed + "*.jpg"), std::vector<std::string>{"other.jpg"}) << c.held;
        ASSERT_EQ(chdir(previous), 0);
        std::filesystem::remove_all(dir.at("d"));
        std::filesystem::remove_all(dir.at("moved"));
    }
}

TEST_F(Files, OpensTheEntryAListingYieldedByItsNameAsListed)
{
    // With a listing open, its entry "a\b" is that name; with none, the same path is read
    // with "\" as a separator, from the current directory or the root.
    writefile(dir.at("a\\b"));
    makedir(dir.at("a"));
    writefile(dir.at("a/b"));
    settimes(dir.at("a\\b"), makets(1, 0), makets(1000, 0));
    settimes(dir.at("a/b"), makets(1, 0), makets(2000, 0));
    auto written = [](HANDLE h) {
        FILETIME w{};
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &w));
            CloseHandle(h);
        }
        return totimespec(w, 0).tv_sec;
    };
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((dir.path() + "/a?b").c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(entry.cFileName, "a\\b");
    EXPECT_EQ(written(openforshift(dir.path() + "/" + entry.cFileName)), 1000);
    FindClose(search);
    EXPECT_EQ(written(openforshift(dir.path() + "/a\\b")), 2000);
}

} // namespace
