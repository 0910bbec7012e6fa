// Each file is shifted once, whatever names lead to it: hard links, and links to files met
// before or after the file's own name in the walk, in or outside the tree.
#include "tree.h"

#include <gtest/gtest.h>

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
        std::string photos = tree.at(layout.photos), favourites = tree.at(layout.favourites);
        for (const char *sub : {layout.photos, layout.favourites})
            if (std::string(sub) != "." && access(tree.at(sub).c_str(), F_OK) != 0)
                makedir(tree.at(sub));
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
            writefile(photos + "/" + name);
            settimes(photos + "/" + name, atime(), mtime());
        }
        makelink(photos + "/a.jpg", favourites + "/fav-a.jpg");
        makelink(photos + "/a.jpg", favourites + "/fav-a2.jpg");
        makelink("a.jpg", photos + "/also-a.jpg");
        makelink(photos + "/b.jpg", favourites + "/fav-b.jpg");
        Outcome run = zamtik({"*.jpg", "-m60", "-d", "-v"}, tree.path());
        EXPECT_EQ(run.status, 0);
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            EXPECT_EQ(mtimeof(photos + "/" + name), hourlater())
                << layout.favourites << ": " << name;
        // Every name is reported once: each now carries the shift asked for.
        EXPECT_EQ(sortedlines(run.out).size(), 7u) << run.out;
    }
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
    EXPECT_EQ(sortedlines(run.out),
              sortedlines("zamtik:p.jpg\nzamtik:p2.jpg\nzamtik:h.jpg\nzamtik:plain.jpg\n"
                          "zamtik:q.jpg\n"));
}

} // namespace
