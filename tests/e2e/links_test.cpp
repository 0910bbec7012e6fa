// Each file is shifted once, whatever names lead to it: hard links, and links to files met
// before or after the file's own name in the walk, in or outside the tree.
#include "tree.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <unistd.h>

namespace
{

class Links : public TreeTest
{
  protected:
    void SetUp() override
    {
        // Wine shows a link as the file it names, with no sign that it is a link.
        if (windowsbuild())
            GTEST_SKIP() << "Wine gives the Windows build no links to tell apart";
    }
};

TEST_F(Links, AFavouritesAlbumMovesEachPhotoOnceInEitherOrder)
{
    // The top directory is searched before its subdirectories: in the first layout every
    // link is met before the photo it names, in the second after it. One photo has three
    // links, one of them beside it.
    struct Layout {
        const char *photos;
        const char *favourites;
    } layouts[] = {{"album", "."}, {".", "favourites"}, {"album", "album/favourites"}};
    for (const Layout &layout : layouts) {
        TempDir tree;
        std::string album = tree.at(layout.photos), favourites = tree.at(layout.favourites);
        for (const char *sub : {layout.photos, layout.favourites})
            if (std::string(sub) != "." && access(tree.at(sub).c_str(), F_OK) != 0)
                makedir(tree.at(sub));
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
            writefile(album + "/" + name);
            settimes(album + "/" + name, atime(), mtime());
        }
        makelink(album + "/a.jpg", favourites + "/fav-a.jpg");
        makelink(album + "/a.jpg", favourites + "/fav-a2.jpg");
        makelink("a.jpg", album + "/also-a.jpg");
        makelink(album + "/b.jpg", favourites + "/fav-b.jpg");
        Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, tree.path());
        EXPECT_EQ(run.status, 0);
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            EXPECT_EQ(mtimeof(album + "/" + name), hourlater())
                << layout.favourites << ": " << name;
        // Each photo is reported under its own name alone, whether the walk meets its links
        // before it or after it: a link leaves the report to the name the walk reaches.
        std::string prefix =
            std::string(layout.photos) == "." ? "" : layout.photos + std::string("/");
        EXPECT_EQ(sortedlines(run.out), sortedlines("zamtik:" + prefix + "a.jpg\nzamtik:" + prefix +
                                                    "b.jpg\nzamtik:" + prefix + "c.jpg\n"))
            << layout.favourites;
    }
}

TEST_F(Links, ALinkMetBeforeItsFileLeavesTheReportToTheFilesName)
{
    // The top directory's files come before its subdirectories: l.jpg is met before the file
    // it names, m/sub/l.jpg after it. Either way the file moves once and is named once, by
    // its own name; the same for a link in a folder that a link leads to.
    makedir(dir.at("m"));
    makedir(dir.at("m/sub"));
    file("m/a.jpg");
    makelink("m/a.jpg", dir.at("l.jpg"));
    makelink("../a.jpg", dir.at("m/sub/l.jpg"));
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "zamtik:m/a.jpg\n");
    EXPECT_EQ(mtimeof(dir.at("m/a.jpg")), hourlater());
    // Without -d, the folder is not walked: the link alone reaches the file, and moves it.
    run = zamtik({"*.jpg", "-m-60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "zamtik:l.jpg\n");
    EXPECT_EQ(mtimeof(dir.at("m/a.jpg")), mtime());
}

TEST_F(Links, ManyLinksToOneFileOutsideTheTreeMoveItOnce)
{
    makedir(dir.at("tree"));
    makedir(dir.at("tree/sub"));
    makedir(dir.at("outside"));
    file("outside/photo.jpg");
    for (int i = 0; i < 200; ++i)
        makelink(dir.at("outside/photo.jpg"),
                 dir.at(numbered(i % 2 ? "tree/l" : "tree/sub/l", i) + ".jpg"));
    Outcome run = zamtik({"tree/*.jpg", "-m60", "-d", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(mtimeof(dir.at("outside/photo.jpg")), hourlater());
    EXPECT_EQ(sortedlines(run.out).size(), 200u);
}

TEST_F(Links, ALargeFavouritesAlbumHoldsNoMoreOpenThanOneLink)
{
    // 150 photos, then a link to each in a subdirectory: each link's photo is looked for
    // under its own name, in a listing let go once it has answered. With 64 descriptors at
    // most, a listing or a handle kept for each link would run out.
    makedir(dir.at("favourites"));
    for (int i = 0; i < 150; ++i) {
        file(numbered("p", i) + ".jpg");
        makelink("../" + numbered("p", i) + ".jpg", dir.at(numbered("favourites/f", i) + ".jpg"));
    }
    Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, dir.path(), fdcapped(64));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sortedlines(run.out).size(), 150u) << run.err;
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(mtimeof(dir.at(numbered("p", i) + ".jpg")), hourlater()) << i;
}

TEST_F(Links, ALinkToAFileThePatternLeavesOutMovesIt)
{
    // Without -d as well: the walk's own directory counts as walked. The link is the only
    // name the pattern admits for each of these files, so it moves them, once.
    file("photo.jpeg");
    file(".hidden.jpg");
    file("plain.jpg");
    makelink("photo.jpeg", dir.at("p.jpg"));
    makelink("photo.jpeg", dir.at("p2.jpg"));
    makelink(".hidden.jpg", dir.at("h.jpg"));
    makelink("plain.jpg", dir.at("q.jpg"));
    Outcome run = zamtik({"*.jpg", "-m60", "-v"}, dir.path());
    EXPECT_EQ(run.status, 0);
    for (const char *name : {"photo.jpeg", ".hidden.jpg", "plain.jpg"})
        EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
    // q.jpg leaves plain.jpg to its own name, which reports it.
    EXPECT_EQ(sortedlines(run.out),
              sortedlines("zamtik:p.jpg\nzamtik:p2.jpg\nzamtik:h.jpg\nzamtik:plain.jpg\n"));
}

} // namespace
