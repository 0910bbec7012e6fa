// The Windows program on a share, as its users keep photos on a NAS: the rights its open
// asks of the server, paths that name a share (UNC paths, \\SERVER\SHARE\...), and the
// shifts it keeps in flight there. Wine maps \\SERVER\SHARE to the directory its prefix
// names dosdevices/unc/SERVER/SHARE; each test puts its own share there.
#include "mounted.h"
#include "tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A share \\nas\NAME of the test's own, for as long as it lives: NAME is its directory in
// the Wine prefix, which leads to dir.
class UncShare
{
  public:
    explicit UncShare(const std::string &dir)
        : name(numbered("photos", getpid())),
          link(target.wineprefix + "/dosdevices/unc/nas/" + name)
    {
        std::string out;
        shellout("mkdir -p \"" + target.wineprefix + "/dosdevices/unc/nas\"", out);
        unlink(link.c_str());
        makelink(dir, link);
    }
    ~UncShare()
    {
        unlink(link.c_str());
    }
    UncShare(const UncShare &) = delete;
    UncShare &operator=(const UncShare &) = delete;

    // The share's path, followed by path (with "\" as separators).
    std::string at(const std::string &path = "") const
    {
        return "\\\\nas\\" + name + (path.empty() ? "" : "\\" + path);
    }

    const std::string name;

  private:
    const std::string link;
};

// text with every occurrence of from taken out.
std::string without(std::string text, const std::string &from)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.erase(at, from.size());
    return text;
}

// The rights the open of a file asks, as Windows maps the generic ones for a file before the
// request leaves the machine (FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
// FILE_ALL_ACCESS).
unsigned long onthewire(unsigned long access)
{
    const struct {
        unsigned long generic, specific;
    } map[] = {{0x80000000, 0x120089},
               {0x40000000, 0x120116},
               {0x20000000, 0x1200A0},
               {0x10000000, 0x1F01FF}};
    unsigned long mapped = access & 0x0FFFFFFF;
    for (const auto &bit : map)
        if (access & bit.generic)
            mapped |= bit.specific;
    return mapped;
}

// The Windows program's open of a file is granted by a stock Samba share (Debian's, with its
// defaults and POSIX permissions, as home NAS boxes run it) to whoever may change the file's
// time, and refused where Windows refuses it: a read-only file. The access is read from
// Wine's trace of the program's own open of a file, so that it is what the program asks,
// then asked of the server by an SMB2 client of the test's own, as each user.
class ShareRights : public TreeTest
{
  protected:
    void SetUp() override
    {
        if (!windowsbuild())
            GTEST_SKIP() << "the rights asked of a share are the Windows program's";
        if (geteuid() != 0)
            GTEST_SKIP() << "a Samba server with users of its own needs root";
        std::string out;
        if (shellout("command -v /usr/sbin/smbd && command -v pdbedit", out) != 0)
            GTEST_SKIP() << "samba is not installed";
        if (shellout("/usr/bin/python3 -c 'import impacket'", out) != 0)
            GTEST_SKIP() << "impacket (python3-impacket) is not installed: " << out;
        port = std::to_string(40000 + getpid() % 20000);
        std::string conf = "[global]\\nsmb ports = " + port +
                           "\\ninterfaces = 127.0.0.1\\nbind interfaces only = yes\\n"
                           "server role = standalone server\\npassdb backend = tdbsam:$w/samba/"
                           "passdb.tdb\\nprivate dir = $w/samba\\nlock dir = $w/samba\\nstate "
                           "directory = $w/samba\\ncache directory = $w/samba\\npid directory = "
                           "$w/samba\\nncalrpc dir = $w/samba/ncalrpc\\nlog file = $w/samba/log\\n"
                           "disable spoolss = yes\\nload printers = no\\n"
                           "[photos]\\npath = $w/store\\nread only = no\\n";
        // Users of the system that every Debian has: daemon owns the files, bin is of their
        // group, sys is neither.
        vars = "w=\"" + server.path() + "\"";
        started = shellout(vars +
                               " && mkdir -p \"$w/store\" \"$w/samba\" && chmod 755 \"$w\" && "
                               "chmod 777 \"$w/store\" && printf \"" +
                               conf +
                               "\" > \"$w/smb.conf\" && for user in daemon bin sys; do "
                               "printf 'secret\\nsecret\\n' | pdbedit -s \"$w/smb.conf\" -a -t "
                               "-u $user >/dev/null || exit 1; done && /usr/sbin/smbd -D -s "
                               "\"$w/smb.conf\" </dev/null",
                           out) == 0;
        ASSERT_TRUE(started) << out;
        // It answers once it listens.
        for (int i = 0; i < 100 && shellout("/usr/bin/python3 -c 'import socket; "
                                            "socket.create_connection((\"127.0.0.1\", " +
                                                port + "), 1)'",
                                            out) != 0;
             ++i)
            usleep(100000);
    }

    void TearDown() override
    {
        std::string out;
        if (started) {
            EXPECT_EQ(shellout(vars + " && kill $(cat \"$w/samba/smbd.pid\")", out), 0) << out;
        }
    }

    // A file of the share, of daemon and group bin, with mode.
    void sharedfile(const std::string &name, unsigned mode)
    {
        std::string path = server.at("store/" + name);
        writefile(path);
        ASSERT_EQ(lchown(path.c_str(), 1, 2), 0); // daemon, bin
        makemode(path, mode);
    }

    // What the server answers user asking for access to each of names.
    std::string ask(const std::string &user, unsigned long access, const std::string &names)
    {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%lX", access);
        std::string out;
        EXPECT_EQ(shellout("/usr/bin/python3 " ZAMTIK_SMBOPEN " " + port + " " + user +
                               " secret photos " + hex + " " + names,
                           out),
                  0)
            << out;
        return out;
    }

    TempDir server;
    std::string port, vars;
    bool started = false;
};

TEST_F(ShareRights, TheOpenIsGrantedToWhoMayChangeTheTimeAndRefusedForAReadOnlyFile)
{
    // The program's own open of a file, in Wine's trace: run by hand as Wine's user, since
    // the trace shares standard error with the program and its lines end in LF alone.
    file("a.jpg");
    ASSERT_EQ(lchown(dir.at("a.jpg").c_str(), nobody, nobody), 0);
    ASSERT_EQ(lchown(dir.path().c_str(), nobody, nobody), 0);
    std::string trace;
    ASSERT_EQ(shellout("cd \"" + dir.path() +
                           "\" && setpriv --reuid=65534 --regid=65534 --clear-groups env "
                           "WINEPREFIX=\"" +
                           target.wineprefix + "\" HOME=\"" + target.wineprefix +
                           "\" WINEDEBUG=+file \"" + target.wine + "\" \"" + target.binary +
                           "\" a.jpg -m1 2>&1 >/dev/null",
                       trace),
              0);
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), makets(1600000000 + 60, keptnanos(123456789)));
    std::regex open(
        "NtCreateFile handle=\\S+ access=([0-9a-f]{8}) name=L\"[^\"]*\\\\\\\\a\\.jpg\"");
    std::vector<unsigned long> opens;
    for (std::sregex_iterator it(trace.begin(), trace.end(), open), end; it != end; ++it)
        opens.push_back(std::stoul((*it)[1], nullptr, 16));
    ASSERT_EQ(opens.size(), 1u) << "the file is opened once:\n" << trace.substr(0, 4000);
    unsigned long access = onthewire(opens[0]);

    sharedfile("mine.jpg", 0664);
    sharedfile("ro.jpg", 0444);
    const std::string denied = "STATUS_ACCESS_DENIED\n";
    // The owner, and a member of the file's group that may write it.
    EXPECT_EQ(ask("daemon", access, "mine.jpg ro.jpg"), "granted\n" + denied);
    EXPECT_EQ(ask("bin", access, "mine.jpg ro.jpg"), "granted\n" + denied);
    // Someone who may not write it is refused, as Windows refuses such a file.
    EXPECT_EQ(ask("sys", access, "mine.jpg"), denied);
    // Full access, which includes the rights to change the file's owner and permissions, is
    // refused even to the owner: every file would be reported not changed.
    EXPECT_EQ(ask("daemon", onthewire(0x10000000), "mine.jpg"), denied);
}

// UNC paths: a share's root and a folder in it, with and without -d, names with spaces and
// letters beyond ASCII, ".." in the path, a path past the 260 characters the ANSI calls
// take, and a server or a share that is not there. Files of a share are shifted in flight,
// and the report is that of a run one file at a time.
class UncPaths : public TreeTest
{
  protected:
    void SetUp() override
    {
        if (!windowsbuild())
            GTEST_SKIP() << "UNC paths are Windows'";
    }
};

TEST_F(UncPaths, ReachFilesOfAShareAndReportThemByTheSharesPath)
{
    UncShare share(dir.path());
    std::filesystem::create_directories(dir.at("Holiday 2026/day 2"));
    for (const char *name : {"a.jpg", "b.txt", "Holiday 2026/café.jpg", "Holiday 2026/Ω.jpg",
                             "Holiday 2026/day 2/x.jpg"})
        file(name);
    struct Case {
        std::vector<std::string> args;
        std::string prefix;             // the lines name each file by this, then its name
        std::string folder;             // the names' folder in the tree
        std::vector<std::string> names; // of the files that move, "/" separated
    } cases[] = {
        {{share.at("*.jpg"), "-m60", "-d", "-v"},
         share.at() + "\\",
         "",
         {"a.jpg", "Holiday 2026/café.jpg", "Holiday 2026/Ω.jpg", "Holiday 2026/day 2/x.jpg"}},
        {{share.at("*.jpg"), "-m60", "-v"}, share.at() + "\\", "", {"a.jpg"}},
        {{share.at("Holiday 2026\\*.jpg"), "-m60", "-v"},
         share.at("Holiday 2026\\"),
         "Holiday 2026/",
         {"café.jpg", "Ω.jpg"}},
        {{share.at("Holiday 2026\\..\\*.jpg"), "-m60", "-v"},
         share.at("Holiday 2026\\..\\"),
         "",
         {"a.jpg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0]);
        Outcome run = zamtik(c.args, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        std::string expected;
        for (const std::string &name : c.names)
            expected += "zamtik:" + c.prefix + sep(name) + "\n";
        EXPECT_EQ(sortedlines(run.out), sortedlines(expected));
        for (const std::string &name : c.names) {
            EXPECT_EQ(mtimeof(dir.at(c.folder + name)), hourlater()) << name;
            settimes(dir.at(c.folder + name), atime(), mtime());
        }
    }
    EXPECT_EQ(mtimeof(dir.at("b.txt")), mtime());
}

TEST_F(UncPaths, APathPastWhatTheAnsiCallsTakeIsReached)
{
    // Twelve folders of 35 characters below the share: about 450 characters, which the
    // program takes to the wide calls as \\?\UNC\nas\SHARE\...; it reports the path as it
    // formed it.
    UncShare share(dir.path());
    std::string deep;
    for (int level = 0; level < 12; ++level)
        deep += numbered("folder with a long name, number ", level + 10) + "/";
    std::filesystem::create_directories(dir.at(deep));
    file(deep + "deep.jpg");
    std::string pattern = share.at(sep(deep) + "*.jpg");
    ASSERT_GT(pattern.size(), 260u);
    Outcome run = zamtik({pattern, "-m60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "zamtik:" + share.at(sep(deep) + "deep.jpg") + "\n");
    EXPECT_EQ(mtimeof(dir.at(deep + "deep.jpg")), hourlater());

    run = zamtik({share.at("*.jpg"), "-m-60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "zamtik:" + share.at(sep(deep) + "deep.jpg") + "\n");
    EXPECT_EQ(mtimeof(dir.at(deep + "deep.jpg")), mtime());
}

TEST_F(UncPaths, AServerOrShareThatIsNotThereIsAFailure)
{
    UncShare share(dir.path());
    file("a.jpg");
    for (const std::string &root : {std::string("\\\\nosuchserver\\photos"),
                                    "\\\\nas\\nosuch" + share.name, share.at("nosuch")}) {
        SCOPED_TRACE(root);
        Outcome run = zamtik({root + "\\*.jpg", "-m60", "-d", "-v"}, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("zamtik:" + root + "\\ can't be entered: "), std::string::npos)
            << run.err;
        run = zamtik({root + "\\*.jpg", "-m60"}, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.starts_with("zamtik:" + root + "\\ can't be entered: ") &&
                    run.err.ends_with("\nzamtik:1 directory could not be entered\n"))
            << run.err;
    }
    EXPECT_EQ(mtimeof(dir.at("a.jpg")), mtime());
}

// A share behind a network link (sshfs across 2 ms each way, which Wine's user may reach):
// the files are shifted in flight, several at once, and still the run is the one that
// shifts them one at a time, as the same program does through a local path to the same
// mount: the same lines in the same order, but for the path they name the files by, the
// same status, each file moved once and exactly, as the server's disk holds it.
class UncInFlight : public Mounted
{
  protected:
    void SetUp() override
    {
        if (!windowsbuild())
            GTEST_SKIP() << "UNC paths are Windows'";
        Mounted::SetUp();
        if (!IsSkipped())
            share = std::make_unique<UncShare>(mnt);
    }

    void TearDown() override
    {
        share.reset();
        Mounted::TearDown();
    }

    // dirs directories of photos files each under "t", whole seconds apart, a read-only
    // photo and a hidden one; the store gives them to nobody, who runs the program.
    void maketree(int dirs, int photos)
    {
        makedir(kept("t"));
        for (int d = 0; d < dirs; ++d) {
            makedir(kept(numbered("t/d", d)));
            for (int f = 0; f < photos; ++f)
                add(numbered("d", d) + numbered("/img_", f) + ".jpg");
        }
        add("d0/ro.jpg");
        add("d0/.hidden.jpg");
        makemode(kept("t/d0/ro.jpg"), 0444);
        settle();
    }

    void add(const std::string &name)
    {
        writefile(kept("t/" + name));
        base[name] = makets(1600000000 + long(base.size()), 0);
    }

    void settle()
    {
        for (const auto &[name, time] : base)
            settimes(kept("t/" + name), makets(1500000000, 0), time);
        remount();
    }

    std::map<std::string, timespec> stored()
    {
        remount();
        std::map<std::string, timespec> times;
        for (const auto &[name, time] : base)
            times[name] = mtimeof(kept("t/" + name));
        return times;
    }

    long roundtrips()
    {
        std::string out;
        shellout("cat \"" + work.at("counts") + "\"", out);
        return std::atol(out.c_str());
    }

    // The files, by their paths under "t", that moved.
    std::set<std::string> moved()
    {
        std::set<std::string> names;
        for (const auto &[name, time] : stored())
            if (time.tv_sec != base[name].tv_sec)
                names.insert(name);
        return names;
    }

    std::unique_ptr<UncShare> share;
    std::map<std::string, timespec> base;
};

TEST_P(UncInFlight, TheReportIsThatOfARunOneFileAtATime)
{
    const int dirs = 5, photos = 12;
    maketree(dirs, photos);
    std::string prefix = share->at("t") + "\\";
    long before = roundtrips();
    Outcome flying = zamtik({prefix + "*.jpg", "-m60", "-d", "-v"}, at("t"));
    long flyingtrips = roundtrips() - before;
    EXPECT_EQ(flying.status, 1) << flying.err; // the read-only file
    std::map<std::string, timespec> after = stored();
    for (const auto &[name, time] : base) {
        bool stays = name == "d0/ro.jpg" || name == "d0/.hidden.jpg";
        EXPECT_EQ(after[name], makets(time.tv_sec + (stays ? 0 : 3600), 0)) << name;
    }

    settle();
    before = roundtrips();
    Outcome single = zamtik({"*.jpg", "-m60", "-d", "-v"}, at("t"));
    long singletrips = roundtrips() - before;
    EXPECT_EQ(single.status, flying.status);
    EXPECT_EQ(without(flying.out, prefix), single.out);
    EXPECT_EQ(without(flying.err, prefix), single.err);
    EXPECT_EQ(stored(), after);
    // In flight, a file's write and close go out while the walk opens the next one: fewer
    // round trips than one at a time. (Wine's server opens one file at a time, whatever asks
    // it: the opens are not in flight under Wine.)
    EXPECT_GE(singletrips, dirs * photos);
    EXPECT_LT(flyingtrips * 5, singletrips * 4) << flyingtrips << " against " << singletrips;
}

TEST_P(UncInFlight, AStopLandsTheFilesInFlightEachReported)
{
    maketree(20, 50);
    std::string prefix = share->at("t") + "\\";
    // Wine turns SIGINT into the Ctrl-C event.
    Outcome run = zamtik({prefix + "*.jpg", "-m60", "-d", "-v"}, at("t"), stoppedby(SIGINT));
    EXPECT_EQ(run.status, 0x3A); // STATUS_CONTROL_C_EXIT's low byte, as Wine hands it on
    std::set<std::string> moved = this->moved();
    EXPECT_GT(moved.size(), 0u);
    EXPECT_LT(moved.size(), base.size() - 2) << "the run ended before the stop";
    std::set<std::string> named;
    for (const auto &line : sortedlines(run.out)) {
        if (line == "zamtik:" + prefix + "d0\\ro.jpg didn't work in CreateFile\n")
            continue;
        ASSERT_TRUE(line.starts_with("zamtik:" + prefix) && line.ends_with(".jpg\n")) << line;
        std::string name = line.substr(7 + prefix.size(), line.size() - 8 - prefix.size());
        std::replace(name.begin(), name.end(), '\\', '/');
        named.insert(name);
    }
    EXPECT_EQ(named, moved);
}

// sshfs across 2 ms each way as a share that Wine's user, nobody, may reach (the store gives
// the files to nobody): the kernel checks each file's permissions for the user who asks, and
// the server, as root, does what it is asked.
Kind sshfsshare()
{
    static const std::string mount =
        std::string(kind("sshfs_delayed")->mount) + " -o allow_other,default_permissions";
    Kind share = *kind("sshfs_delayed");
    share.name = "sshfs_share";
    share.mount = mount.c_str();
    return share;
}

INSTANTIATE_TEST_SUITE_P(Matrix, UncInFlight, testing::Values(sshfsshare()), kindname);

} // namespace
