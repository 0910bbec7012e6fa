// "-d": the same name pattern in every directory below the pattern's, each file shifted once.
#include "tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace
{

class Descent : public TreeTest
{
  protected:
    void expectshifted(const std::vector<std::string> &names)
    {
        for (const auto &name : names)
            EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
    }
    void expectuntouched(const std::vector<std::string> &names)
    {
        for (const auto &name : names)
            EXPECT_EQ(mtimeof(dir.at(name)), mtime()) << name;
    }
    void walkslargedirectory(int files);
};

TEST_F(Descent, WalksPreOrderWithTheDepthOfEachDirectory)
{
    makedir(dir.at("top"));
    makedir(dir.at("top/a"));
    makedir(dir.at("top/a/aa"));
    makedir(dir.at("top/b"));
    for (const char *name : {"top/t.jpg", "top/a/a.jpg", "top/a/aa/aa.jpg", "top/b/b.jpg"})
        file(name);

    Outcome run = zamtik({sep("top/*.jpg"), "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    // Siblings come in the order the directory lists them; either is pre-order.
    std::string a = trace(sep("top/a/*.jpg"), 1) + trace(sep("top/a/aa/*.jpg"), 2);
    std::string b = trace(sep("top/b/*.jpg"), 1);
    std::string top = trace(sep("top/*.jpg"), 0);
    EXPECT_TRUE(run.err == top + a + b || run.err == top + b + a) << run.err;
    EXPECT_EQ(sortedlines(run.out), sortedlines(sep("zamtik:top/a/a.jpg\nzamtik:top/a/aa/aa.jpg\n"
                                                    "zamtik:top/b/b.jpg\nzamtik:top/t.jpg\n")));
    expectshifted({"top/t.jpg", "top/a/a.jpg", "top/a/aa/aa.jpg", "top/b/b.jpg"});
    EXPECT_EQ(atimeof(dir.at("top/a/aa/aa.jpg")), atime());
}

TEST_F(Descent, ShiftsEachDirectorysFilesBeforeEnteringItsSubdirectories)
{
    makedir(dir.at("sub"));
    file("root.jpg");
    file("sub/inner.jpg");
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.out, sep("zamtik:root.jpg\nzamtik:sub/inner.jpg\n"));
}

TEST_F(Descent, BuildsRelativePatternsFromAPatternWithoutDirectory)
{
    makedir(dir.at("sub"));
    makedir(dir.at("sub/deeper"));
    file("sub/deeper/x.jpg");
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.err, trace("*.jpg", 0) + "zamtik:findify():\"*.jpg\" not found.\n" +
                           trace(sep("sub/*.jpg"), 1) +
                           sep("zamtik:findify():\"sub/*.jpg\" not found.\n") +
                           trace(sep("sub/deeper/*.jpg"), 2));
    EXPECT_EQ(run.out, sep("zamtik:sub/deeper/x.jpg\n"));
    expectshifted({"sub/deeper/x.jpg"});
}

TEST_F(Descent, EntersHiddenDirectoriesButLeavesHiddenFiles)
{
    makedir(dir.at(".cache"));
    file(".cache/seen.jpg");
    file(".cache/.unseen.jpg");
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.out, sep("zamtik:.cache/seen.jpg\n"));
    expectshifted({".cache/seen.jpg"});
    expectuntouched({".cache/.unseen.jpg"});
}

TEST_F(Descent, DescendsIntoAMatchingDirectoryWithoutAdjustingIt)
{
    makedir(dir.at("album.jpg"));
    file("album.jpg/inside.jpg");
    settimes(dir.at("album.jpg"), atime(), mtime());
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.out, sep("zamtik:album.jpg/inside.jpg\n"));
    expectshifted({"album.jpg/inside.jpg"});
    expectuntouched({"album.jpg"});
}

TEST_F(Descent, EndsAndShiftsEachFileOnceWhateverTheLinks)
{
    // Links back up, to itself, across to a sibling and back: a walk that followed them all
    // would never end, and one that followed some would shift files twice.
    makedir(dir.at("tree"));
    makedir(dir.at("tree/sub"));
    makedir(dir.at("tree/sib"));
    makedir(dir.at("outside"));
    file("tree/top.jpg");
    file("tree/sub/s.jpg");
    file("tree/sib/b.jpg");
    file("outside/o.jpg");
    makelink("..", dir.at("tree/sub/up"));
    makelink(".", dir.at("tree/sub/self"));
    makelink(".", dir.at("tree/sub/self2"));
    makelink("../sib", dir.at("tree/sub/tosib"));
    makelink("../sub", dir.at("tree/sib/tosub"));
    makelink(dir.at("tree"), dir.at("tree/sib/root"));
    makelink("../outside", dir.at("tree/out")); // not walked otherwise: followed

    Outcome run = zamtik({"tree/*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    expectshifted({"tree/top.jpg", "tree/sub/s.jpg", "tree/sib/b.jpg", "outside/o.jpg"});
    EXPECT_EQ(sortedlines(run.out).size(), 4u) << run.out;
}

TEST_F(Descent, ShiftsAFileWithSeveralNamesOnce)
{
    makedir(dir.at("sub"));
    file("a.jpg");
    ASSERT_EQ(link(dir.at("a.jpg").c_str(), dir.at("b.jpg").c_str()), 0);
    ASSERT_EQ(link(dir.at("a.jpg").c_str(), dir.at("sub/c.jpg").c_str()), 0);
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path());
    // Every name is reported, as each now carries the shift asked for.
    EXPECT_EQ(sortedlines(run.out),
              sortedlines(sep("zamtik:a.jpg\nzamtik:b.jpg\nzamtik:sub/c.jpg\n")));
    expectshifted({"a.jpg"});
}

TEST_F(Descent, WalksATreeTwoThousandLevelsDeep)
{
    // Each level holds a listing open; the soft limit on open files is lowered below the
    // depth, so that the walk must raise it.
    if (windowsbuild())
        GTEST_SKIP() << "Wine looks up every component of a path at each call, so a walk 2,000 "
                        "levels deep (paths of 4,000 characters) takes minutes there; "
                        "LongPaths walks paths past 1,000 characters under Wine";
    const int levels[] = {99, 499, 999, 1499, 1999};
    std::string path;
    for (int level = 0; level < 2000; ++level) {
        path += "d/";
        makedir(dir.at(path));
        if (std::find(std::begin(levels), std::end(levels), level) != std::end(levels))
            file(path + "f.jpg");
    }
    Outcome run = zamtik({"*.jpg", "-m60", "-d"}, dir.path(), fdlimited(512));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    for (int level : levels) {
        std::string at;
        for (int i = 0; i <= level; ++i)
            at += "d/";
        EXPECT_EQ(mtimeof(dir.at(at + "f.jpg")), hourlater()) << level;
    }
}

TEST_F(Descent, AWalkOverMoreDirectoriesThanItMayHoldOpenWalksThemAll)
{
    // 150 directories side by side, and as many beside them that hold no photo, and 64
    // descriptors at most with none to be had beyond: each directory's handle and listings
    // are let go once it is walked, a listing that finds nothing too.
    if (windowsbuild())
        GTEST_SKIP() << "the limit on open files is the Linux build's; Wine needs many itself";
    bigtree(150, 2, [](int, int) { return mtime(); });
    for (int d = 0; d < 150; ++d) {
        makedir(dir.at(numbered("notes", d)));
        file(numbered("notes", d) + "/notes.txt");
    }
    Outcome run = zamtik({"*.jpg", "-m60", "-d"}, dir.path(), fdcapped(64));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (int d = 0; d < 150; ++d)
        for (int f = 0; f < 2; ++f)
            ASSERT_EQ(mtimeof(dir.at(bigfile(d, f))), hourlater()) << bigfile(d, f);
}

// A directory of files photos with long names and 40 subdirectories, each with a photo,
// walked: every subdirectory is met. The directory is kept for its second listing only
// where one read took it all: these take two reads (about 410 to 820 of these names) or
// several.
void Descent::walkslargedirectory(int files)
{
    const int subdirs = 40;
    const std::string prefix = "a-photo-with-a-name-long-enough-to-fill-the-room-";
    for (int i = 0; i < files; ++i)
        file(numbered(prefix, i) + ".jpg");
    for (int d = 0; d < subdirs; ++d) {
        makedir(dir.at(numbered("sub", d)));
        file(numbered("sub", d) + "/inside.jpg");
    }
    Outcome run = zamtik({"*.jpg", "-m60", "-d"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    for (int d = 0; d < subdirs; ++d)
        EXPECT_EQ(mtimeof(dir.at(numbered("sub", d) + "/inside.jpg")), hourlater()) << d;
    EXPECT_EQ(mtimeof(dir.at(numbered(prefix, 7) + ".jpg")), hourlater());
}

TEST_F(Descent, WalksEverySubdirectoryOfADirectoryThatTakesTwoReads)
{
    walkslargedirectory(600);
}

TEST_F(Descent, WalksEverySubdirectoryOfADirectoryTooLargeForOneRead)
{
    walkslargedirectory(2000);
}

TEST_F(Descent, WalksAListingWithoutTypesAsOneWithThem)
{
    // Some FUSE clients (gvfs) list entries without their types, which then cost a stat:
    // the fault library takes them away here. The same tree, the same run, the same
    // report: subdirectories entered, hidden ones too, links to a file of the walk and to
    // one outside it, a dangling link and a link to a directory.
    if (windowsbuild())
        GTEST_SKIP() << "the listing without types is the Linux build's";
    if (staticprogram())
        GTEST_SKIP() << "a static program loads no preloaded library";
    for (const char *top : {"typed", "untyped"}) {
        std::string t = std::string(top) + "/";
        makedir(dir.at(t));
        for (const char *d : {"a", "a/b", ".hidden"})
            makedir(dir.at(t + d));
        for (const char *f : {"p.jpg", "a/q.jpg", "a/b/r.jpg", ".hidden/s.jpg", "a/.t.jpg"})
            file(t + f);
        file(std::string("outside-") + top + ".jpg");
        makelink("a/q.jpg", dir.at(t + "toq.jpg"));
        makelink(std::string("../outside-") + top + ".jpg", dir.at(t + "out.jpg"));
        makelink("missing.jpg", dir.at(t + "dangling.jpg"));
        makelink("a", dir.at(t + "toa"));
    }
    Outcome typed = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.at("typed"));
    Outcome untyped = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.at("untyped"),
                             withenvironment({"LD_PRELOAD=" ZAMTIK_FAULTSHIM, "ZAMTIK_UNTYPED=1"}));
    EXPECT_EQ(untyped.status, typed.status) << untyped.err;
    EXPECT_EQ(sortedlines(untyped.out), sortedlines(typed.out));
    EXPECT_EQ(untyped.err, typed.err);
    for (const char *f : {"p.jpg", "a/q.jpg", "a/b/r.jpg", ".hidden/s.jpg", "a/.t.jpg"})
        EXPECT_EQ(mtimeof(dir.at(std::string("untyped/") + f)),
                  mtimeof(dir.at(std::string("typed/") + f)))
            << f;
    EXPECT_EQ(mtimeof(dir.at("outside-untyped.jpg")), mtimeof(dir.at("outside-typed.jpg")));
    EXPECT_EQ(mtimeof(dir.at("typed/a/b/r.jpg")), hourlater());
}

TEST_F(Descent, GoesOnPastADirectoryItCannotRead)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the program as another user";
    makedir(dir.at("locked"));
    file("locked/x.jpg");
    makedir(dir.at("open"));
    file("open/y.jpg");
    file("z.jpg");
    for (const char *name : {"", "locked", "locked/x.jpg", "open", "open/y.jpg", "z.jpg"})
        ASSERT_EQ(lchown(dir.at(name).c_str(), nobody, nobody), 0) << name;
    makemode(dir.path(), 0755);
    makemode(dir.at("locked"), 0);

    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path(), asnobody());
    // The walk goes on, names the directory and why, and ends with status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sortedlines(run.out), sortedlines(sep("zamtik:open/y.jpg\nzamtik:z.jpg\n")));
    if (windowsbuild()) {
        EXPECT_NE(run.err.find("zamtik:locked\\ can't be entered: "), std::string::npos) << run.err;
    } else {
        EXPECT_NE(run.err.find("zamtik:locked/ can't be entered: Permission denied\n"),
                  std::string::npos)
            << run.err;
    }
    // Named once, though both of its listings failed.
    EXPECT_EQ(run.err.find("can't be entered"), run.err.rfind("can't be entered")) << run.err;
    Outcome quiet = zamtik({"*.jpg", "-m-60", "-d"}, dir.path(), asnobody());
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    // Without -v, the directory and why, where it happens, then the count.
    std::string named = "zamtik:" + sep("locked/") + " can't be entered: ";
    std::string closing = "zamtik:1 directory could not be entered\n";
    EXPECT_TRUE(quiet.err.starts_with(named) && quiet.err.ends_with(closing) &&
                std::count(quiet.err.begin(), quiet.err.end(), '\n') == 2)
        << quiet.err;
    if (!windowsbuild()) {
        EXPECT_EQ(quiet.err, named + "Permission denied\n" + closing);
    }
    makemode(dir.at("locked"), 0755);
    expectuntouched({"open/y.jpg", "z.jpg", "locked/x.jpg"});
}

} // namespace
