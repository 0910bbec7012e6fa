// The attribute filter over real listings: what findify (mask 0) and the descent (mask
// directory) are handed.
#include "search/search.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

std::set<std::string> admitted(const std::string &pattern, DWORD mask)
{
    std::set<std::string> names;
    DirSearch search;
    for (int last = dirfirst(pattern, search, mask); last == 0; last = dirnext(search))
        names.insert(search.name);
    dirclose(search);
    return names;
}

class Filter : public testing::Test
{
  protected:
    void SetUp() override
    {
        writefile(dir.at("plain.txt"));
        writefile(dir.at("readonly.txt"));
        makemode(dir.at("readonly.txt"), 0444);
        writefile(dir.at(".hidden.txt"));
        makedir(dir.at("sub"));
        makedir(dir.at(".hiddendir"));
        makefifo(dir.at("fifo"));
        makelink("plain.txt", dir.at("tofile"));
        makelink("sub", dir.at("todir"));
        makelink("fifo", dir.at("tofifo"));
        makelink("nowhere", dir.at("dangling"));
    }
    TempDir dir;
};

TEST_F(Filter, FilesSearchAdmitsOnlyOrdinaryFiles)
{
    std::set<std::string> expected = {"plain.txt", "readonly.txt", "tofile"};
    EXPECT_EQ(admitted(dir.at("*"), 0), expected);
}

TEST_F(Filter, DirectorySearchAdmitsEveryDirectoryAndOrdinaryFiles)
{
    std::set<std::string> expected = {".",     "..",        "sub",          ".hiddendir",
                                      "todir", "plain.txt", "readonly.txt", "tofile"};
    EXPECT_EQ(admitted(dir.at("*"), FILE_ATTRIBUTE_DIRECTORY), expected);
}

TEST_F(Filter, ReportsTheAttributesOfWhatItAdmits)
{
    DirSearch search;
    ASSERT_EQ(dirfirst(dir.path() + "\\.hiddendir", search, FILE_ATTRIBUTE_DIRECTORY), 0);
    EXPECT_EQ(search.name, ".hiddendir");
    EXPECT_EQ(search.attrib & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_NE(dirnext(search), 0);
    dirclose(search);
}

TEST_F(Filter, EndsQuietlyWhereNothingIsThereAndSaysWhyWhereItCannotList)
{
    // Nothing there: no match, no such directory, a file for a directory, no name. Not a
    // failure.
    for (const std::string &pattern :
         {dir.at("missing/*"), dir.at("*.none"), dir.at("plain.txt/sub/*"), dir.at("sub/")}) {
        DirSearch search;
        EXPECT_NE(dirfirst(pattern, search, FILE_ATTRIBUTE_DIRECTORY), 0) << pattern;
        EXPECT_FALSE(search.failed) << pattern;
        dirclose(search);
        EXPECT_EQ(search.handle, nullptr) << pattern;
        dirclose(search); // a second close does nothing
    }
    // A directory part longer than the system takes: the listing failed, and says why.
    DirSearch search;
    EXPECT_NE(dirfirst(dir.at(std::string(5000, 'd') + "/*"), search, 0), 0);
    EXPECT_TRUE(search.failed);
    EXPECT_EQ(search.reason, "File name too long");
    dirclose(search);
}

} // namespace
