// Shifts in flight on a mount that answers over a network: sshfs through a link of 2 ms each
// way. Several files' shifts are under way at once, and still everything a user or a script
// sees is what a run that shifts one file at a time shows: the same lines in the same order,
// the same status, each file moved once, exact on the server's disk after a remount. The
// one-at-a-time run is the same program on the same mount seen through bindfs, a FUSE layer
// that answers locally, where files are shifted one at a time. The network clients at hand
// tell no link counts: a file with two names is tried on bindfs typed as one of them.
#include "mounted.h"
#include "tree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class InFlight : public Mounted
{
  protected:
    void SetUp() override
    {
        if (windowsbuild())
            GTEST_SKIP() << "the Windows program shifts one file at a time on every volume";
        if (emulated())
            GTEST_SKIP() << "mounts are made for the native program";
        Mounted::SetUp();
    }

    void TearDown() override
    {
        std::string out;
        if (layered) {
            EXPECT_TRUE(unmount(layer, out)) << "the mount at " << layer << " is left behind";
        }
        Mounted::TearDown();
    }

    // The tree, made in the store under "t", where the runs start: dirs directories of
    // photos files each, whole seconds apart (SFTP keeps whole seconds), and beside them
    // what the walk must take care of: a read-only file (where there are permission bits),
    // where the mount is FUSE a time no FUSE mount is trusted with (elsewhere the run one
    // at a time, through bindfs, would refuse it alone), a hidden file, a link to a photo of
    // the walk and one to a file outside it, and, where the mount tells link counts, a file
    // with a name in two directories.
    void maketree(int dirs, int photos)
    {
        makedir(kept("t"));
        for (int d = 0; d < dirs; ++d) {
            makedir(kept(numbered("t/d", d)));
            for (int f = 0; f < photos; ++f)
                add(numbered("d", d) + numbered("/img_", f) + ".jpg");
        }
        for (const char *name : {"d0/ro.jpg", "d2/.hidden.jpg", "../x.jpg"})
            add(name);
        if (!GetParam().takes1971)
            add("d1/old.jpg");
        makemode(kept("t/d0/ro.jpg"), 0444);
        if (!GetParam().takes1971)
            base["d1/old.jpg"] = makets(150000000, 0);
        makelink("../d3/img_1.jpg", kept("t/d2/link.jpg"));
        makelink("../../x.jpg", kept("t/d2/out.jpg"));
        fileof = {{"d2/link.jpg", "d3/img_1.jpg"}, {"d2/out.jpg", "../x.jpg"}};
        if (GetParam().linkcounts) {
            add("d0/twin.jpg");
            ASSERT_EQ(link(kept("t/d0/twin.jpg").c_str(), kept("t/d3/twin.jpg").c_str()), 0);
            fileof["d3/twin.jpg"] = "d0/twin.jpg";
        }
        settle();
        // Links only where the mount shows them as links. sshfs here answers EPERM for a
        // link's target, and the walk passes such a link over; Samba follows a link itself
        // and shows a file of its own, which neither run could tell from the file it leads
        // to, and shifts by each name.
        char target[64];
        if (readlink(at("t/d2/out.jpg").c_str(), target, sizeof target) <= 0) {
            ASSERT_EQ(unlink(kept("t/d2/link.jpg").c_str()), 0);
            ASSERT_EQ(unlink(kept("t/d2/out.jpg").c_str()), 0);
            base.erase("../x.jpg");
            fileof.erase("d2/link.jpg");
            fileof.erase("d2/out.jpg");
            remount();
        }
    }

    // A file, by its path from "t".
    void add(const std::string &name)
    {
        writefile(kept("t/" + name));
        base[name] = makets(1600000000 + long(base.size()), 0);
    }

    // Every file of the tree back at its first time, as the store keeps it, and the mount
    // made again so that nothing of what it showed before is remembered.
    void settle()
    {
        for (const auto &[name, time] : base)
            settimes(kept("t/" + name), makets(1500000000, 0), time);
        remount();
    }

    // The last-write times the store holds, after a remount.
    std::map<std::string, timespec> stored()
    {
        remount();
        std::map<std::string, timespec> times;
        for (const auto &[name, time] : base)
            times[name] = mtimeof(kept("t/" + name));
        return times;
    }

    // The mount seen through bindfs, which answers locally: a run there shifts one file at
    // a time.
    std::string onebyone()
    {
        if (!layered) {
            layer = work.at("onebyone");
            makedir(layer);
            std::string out;
            layered = shellout("bindfs \"" + mnt + "\" \"" + layer + "\"", out) == 0;
            EXPECT_TRUE(layered) << out;
        }
        return layer + "/t";
    }

    // The round trips the proxy before the server has counted so far; -1 without one.
    long roundtrips()
    {
        std::ifstream counts(work.at("counts"));
        long trips = -1;
        counts >> trips;
        return trips;
    }

    // How many of the files that moved (by their names from "t") the report does not name
    // by any of their names; and each file it names as moved must have moved.
    size_t unreported(const std::string &out, const std::set<std::string> &moved)
    {
        std::set<std::string> named;
        for (const auto &line : sortedlines(out)) {
            EXPECT_TRUE(line.starts_with("zamtik:") && line.ends_with("\n")) << line;
            if (line.find(" didn't work in ") != std::string::npos)
                continue;
            std::string name = line.substr(7, line.size() - 8);
            std::string file = fileof.count(name) ? fileof[name] : name;
            EXPECT_TRUE(moved.count(file)) << name << " reported, not moved";
            named.insert(file);
        }
        size_t missing = 0;
        for (const auto &file : moved)
            missing += named.count(file) == 0;
        return missing;
    }

    // The requests sent so far: in the guest as the kernel's own client counts them (NFS:
    // every operation of the mount, /proc/self/mountstats; SMB: every command,
    // /proc/fs/cifs/Stats), elsewhere at the proxy before the server (SMB and NFS: every
    // message; SFTP, which goes encrypted: the round trips, which files in flight share).
    long requestssofar()
    {
        const Kind &kind = GetParam();
        if (!kind.guest) {
            std::ifstream counts(work.at("counts"));
            long trips = 0, chunks = 0, messages = 0;
            counts >> trips >> chunks >> messages;
            return messages > 0 ? messages : trips;
        }
        std::ifstream stats(kind.linkcounts ? "/proc/self/mountstats" : "/proc/fs/cifs/Stats");
        long total = 0;
        bool ours = !kind.linkcounts; // cifs: one share is mounted in the guest at a time
        for (std::string line; std::getline(stats, line);) {
            if (line.starts_with("device "))
                ours = line.find(" mounted on " + mnt + " ") != std::string::npos;
            std::istringstream words(line);
            std::string name;
            long count = 0;
            words >> name >> count;
            bool counted = kind.linkcounts ? name.ends_with(":") && name.size() > 1 &&
                                                 std::isupper(static_cast<unsigned char>(name[0]))
                                           : name == "SMBs:";
            if (ours && counted && words)
                total += count;
        }
        return total;
    }

    // The requests a shift of the settled tree costs: the program's (which refuses the
    // read-only file, and where the mount is trusted with no time outside 1980 to 2038,
    // the old one), or the Python loop's (stat, then utime).
    long requestsof(bool program)
    {
        settle();
        long before = requestssofar();
        if (program) {
            Outcome run = zamtik({"*.jpg", "-m60", "-d"}, at("t"));
            EXPECT_EQ(run.status, 1) << run.err;
        } else {
            std::string out;
            EXPECT_EQ(
                shellout("cd \"" + at("t") + "\" && python3 '" ZAMTIK_PYSHIFT "' . '*.jpg' 60",
                         out),
                0)
                << out;
        }
        return requestssofar() - before;
    }

    std::map<std::string, timespec> base;      // each file's first last-write time
    std::map<std::string, std::string> fileof; // the file another name leads to
    std::string layer;
    bool layered = false;
};

TEST_P(InFlight, TheReportIsThatOfARunOneFileAtATime)
{
    const int dirs = 5, photos = 12;
    maketree(dirs, photos);
    long before = roundtrips();
    // The first write is answered half a second late (the fault library holds it): the walk
    // goes on past it, and everything said meanwhile must wait for it.
    Outcome flying = zamtik({"*.jpg", "-m60", "-d", "-v"}, at("t"),
                            withenvironment({"LD_PRELOAD=" ZAMTIK_FAULTSHIM, "ZAMTIK_STALL=500"}));
    long flyingtrips = roundtrips() - before;
    EXPECT_EQ(flying.status, 1) << flying.err; // the old time, and the read-only file

    // In the store: each photo moved once by exactly an hour, the file with two names and
    // the one behind a link too, and the file outside the walk through its link; the
    // read-only file, the old time and the hidden file kept theirs.
    std::map<std::string, timespec> after = stored();
    for (const auto &[name, time] : base) {
        bool stays = (name == "d0/ro.jpg" && GetParam().permissions) ||
                     (name == "d1/old.jpg" && !GetParam().takes1971) || name == "d2/.hidden.jpg";
        timespec expected = time;
        expected.tv_sec += stays ? 0 : 3600;
        EXPECT_EQ(after[name], expected) << name;
    }
    // The report names each of them, by one of its names at least, and nothing else.
    std::set<std::string> moved;
    for (const auto &[name, time] : after)
        if (time.tv_sec != base[name].tv_sec)
            moved.insert(name);
    EXPECT_EQ(unreported(flying.out, moved), 0u);
    EXPECT_GE(moved.size(), size_t(dirs * photos));

    // The same run one file at a time, from the same times: the same report, byte for byte.
    settle();
    before = roundtrips();
    Outcome single = zamtik({"*.jpg", "-m60", "-d", "-v"}, onebyone());
    long singletrips = roundtrips() - before;
    EXPECT_EQ(flying.status, single.status);
    EXPECT_EQ(flying.out, single.out);
    EXPECT_EQ(flying.err, single.err);
    EXPECT_EQ(stored(), after);

    // In flight, requests went out before the answers to the ones before them came back:
    // far fewer round trips than files; one at a time, at least one a file. (The SMB
    // clients send one request at a time whatever asks them.)
    if (before >= 0 && GetParam().concurrent) {
        EXPECT_GE(singletrips, dirs * photos) << flyingtrips;
        EXPECT_LT(flyingtrips, singletrips / 2) << singletrips;
    }

    // Without -v: each failure of the report, in its order, with the reason the run with -v
    // gave, then the count; the same status.
    std::string failures;
    std::istringstream out(flying.out), err(flying.err);
    for (std::string line, reason; std::getline(out, line);) {
        if (line.find(" didn't work in ") == std::string::npos)
            continue;
        while (std::getline(err, reason) && reason.starts_with("zamtik:find"))
            ;
        failures += line + reason.substr(reason.find(": ")) + "\n";
    }
    settle();
    Outcome quiet = zamtik({"*.jpg", "-m60", "-d"}, at("t"));
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    int refused = (GetParam().permissions ? 1 : 0) + (GetParam().takes1971 ? 0 : 1);
    EXPECT_EQ(quiet.err, failures + (refused == 1 ? "zamtik:1 file could not be changed\n"
                                                  : numbered("zamtik:", refused) +
                                                        " files could not be changed\n"));
    EXPECT_EQ(stored(), after);
}

// The requests a file costs on a network client, counted at the proxy before the server:
// no more than the Python loop people write makes (stat, then utime). Through SMB each
// message is counted, however many are in flight; SFTP goes encrypted, and there the round
// trips are counted, which files in flight share.
using Requests = InFlight;

TEST_P(Requests, NoMoreAFileThanThePythonLoop)
{
    maketree(4, 25);
    long ours = requestsof(true);
    long theirs = requestsof(false);
    std::printf("%s: zamtik %ld, the Python loop %ld, for %zu files\n", GetParam().name, ours,
                theirs, base.size());
    EXPECT_GT(theirs, 0);
    // gvfs answers the loop with a count that varies from run to run by a few per cent
    // (990 to 1,065 messages for these files, where the program's stays at 996): no more
    // than the loop, within a fiftieth.
    EXPECT_LE(ours, theirs + theirs / 50);
}

INSTANTIATE_TEST_SUITE_P(Matrix, Requests,
                         testing::Values(*kind("sshfs_delayed"), *kind("smbnetfs"),
                                         *kind("gvfs_smb"), *kind("gvfs_nfs")),
                         kindname);

// The requests a file costs through the kernel's own clients, as the client counts them. On
// NFS no more than the Python loop (stat, then utime): the answer to the write carries the
// server's attributes, and nothing is asked again. On SMB the client's copy after a write is
// the time it sent, so the read-back asks the server: at most twice the loop's.
using KernelRequests = InFlight;

TEST_P(KernelRequests, NoMoreAFileThanThePythonLoopOnNfs)
{
    maketree(4, 25);
    long ours = requestsof(true);
    long theirs = requestsof(false);
    std::printf("%s: zamtik %ld requests, the Python loop %ld, for %zu files\n", GetParam().name,
                ours, theirs, base.size());
    EXPECT_GT(theirs, long(base.size()));
    // A run also holds its start directory, a request or two once: none more a file.
    if (GetParam().linkcounts) {
        EXPECT_LE(ours, theirs + 2);
    } else {
        EXPECT_LE(ours, 2 * theirs);
    }
}

// Only where the files take long enough for a stop to come in the middle.
using StoppedInFlight = InFlight;

TEST_P(StoppedInFlight, LandsTheFilesInFlightEachReported)
{
    const int dirs = 10, photos = 100;
    maketree(dirs, photos);
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, at("t"),
                             signal == SIGKILL ? killedafter(600) : stoppedby(signal));
        EXPECT_EQ(run.signal, signal) << "status " << run.status;
        std::set<std::string> moved;
        for (const auto &[name, time] : stored())
            if (time.tv_sec != base[name].tv_sec)
                moved.insert(name);
        EXPECT_GT(moved.size(), 0u);
        EXPECT_LT(moved.size(), base.size()) << "the run ended before the stop";
        // Every file reported moved; stopped, every file that moved is reported; killed, all
        // but at most the sixteen in flight.
        size_t missing = unreported(run.out, moved);
        if (signal == SIGKILL) {
            EXPECT_LE(missing, 16u);
        } else {
            EXPECT_EQ(missing, 0u);
        }
        settle();
    }
}

// Files in flight hold descriptors: where the walk runs out of them, it lands the flights
// and opens the file again, and the run is that of a run with descriptors to spare. Each
// write is answered 20 ms late (the fault library holds it), so that sixteen files are in
// flight at once, each holding its descriptor, however fast the mount.
using Crowded = InFlight;

TEST_P(Crowded, RunsOutOfDescriptorsAndStillMovesEveryFile)
{
    maketree(4, 25);
    Outcome roomy = zamtik({"*.jpg", "-m60", "-d", "-v"}, at("t"));
    std::map<std::string, timespec> after = stored();
    settle();
    RunOptions options = fdcapped(20);
    options.environment = {"LD_PRELOAD=" ZAMTIK_FAULTSHIM, "ZAMTIK_SLOW=20"};
    Outcome crowded = zamtik({"*.jpg", "-m60", "-d", "-v"}, at("t"), options);
    EXPECT_EQ(crowded.status, roomy.status) << crowded.err;
    EXPECT_EQ(crowded.out, roomy.out);
    EXPECT_EQ(crowded.err, roomy.err);
    EXPECT_EQ(stored(), after);
}

// A server slow to answer one file's write (the fault library holds the first write 10 s)
// while the walk goes on: a kill 3 s in leaves unnamed no more than the files in flight,
// sixteen, whatever the walk meets meanwhile. On a mount that answers locally (bindfs) files
// are shifted one at a time: there it leaves the slow one alone unnamed.
class Stalled : public InFlight
{
  protected:
    // The files that moved and that the report of the killed run does not name.
    size_t killedwhilestalled()
    {
        settle();
        RunOptions options = killedafter(3000);
        options.environment = {"LD_PRELOAD=" ZAMTIK_FAULTSHIM, "ZAMTIK_STALL=10000"};
        Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, at("t"), options);
        EXPECT_EQ(run.signal, SIGKILL) << "status " << run.status;
        std::set<std::string> moved;
        for (const auto &[name, time] : stored())
            if (time.tv_sec != base[name].tv_sec)
                moved.insert(name);
        return unreported(run.out, moved);
    }
};

TEST_P(Stalled, FilesThatLandBehindTheSlowOneWaitWithIt)
{
    // The walk keeps sending; the files that land behind the slow one wait for it with their
    // lines: sixteen in flight, the slow one among them, moved and unnamed.
    makedir(kept("t"));
    for (int d = 0; d < 3; ++d) {
        makedir(kept(numbered("t/d", d)));
        for (int f = 0; f < 20; ++f)
            add(numbered("d", d) + numbered("/img_", f) + ".jpg");
    }
    EXPECT_EQ(killedwhilestalled(), GetParam().network ? 16u : 1u);
}

TEST_P(Stalled, TheWalkShiftsAFileItselfOnlyOnceTheFlightsHaveLanded)
{
    // A photo in flight (the slow one), then, in a directory below (the walk takes a
    // directory's files before its directories), photos reached through links, which the
    // walk shifts itself: none of their lines may wait behind the files in flight.
    makedir(kept("t"));
    add("slow.jpg");
    makedir(kept("t/links"));
    for (int f = 0; f < 40; ++f) {
        std::string target = numbered("../x_", f) + ".jpg";
        add(target);
        makelink("../" + target, kept(numbered("t/links/l_", f) + ".jpg"));
        fileof[numbered("links/l_", f) + ".jpg"] = target;
    }
    size_t missing = killedwhilestalled();
    EXPECT_GE(missing, 1u) << "the slow file was not written";
    EXPECT_LE(missing, GetParam().network ? 16u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Matrix, InFlight,
                         testing::Values(*kind("sshfs_delayed"), *kind("smbnetfs"),
                                         *kind("gvfs_smb"), *kind("gvfs_nfs"),
                                         *kind("bindfs_as_network")),
                         kindname);
INSTANTIATE_TEST_SUITE_P(Matrix, Crowded,
                         testing::Values(*kind("sshfs_delayed"), *kind("bindfs_as_network")),
                         kindname);
INSTANTIATE_TEST_SUITE_P(Matrix, Stalled,
                         testing::Values(*kind("bindfs_as_network"), *kind("bindfs")), kindname);
INSTANTIATE_TEST_SUITE_P(Matrix, StoppedInFlight, testing::Values(*kind("sshfs_delayed")),
                         kindname);
INSTANTIATE_TEST_SUITE_P(Guest, InFlight, testing::ValuesIn(guestkinds), kindname);
INSTANTIATE_TEST_SUITE_P(Guest, KernelRequests, testing::ValuesIn(guestkinds), kindname);
INSTANTIATE_TEST_SUITE_P(Guest, StoppedInFlight, testing::ValuesIn(guestkinds), kindname);

} // namespace
