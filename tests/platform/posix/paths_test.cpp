// The POSIX layer's path helpers: a Windows path made a POSIX one, and the code page's lead
// bytes.
#include "platform/posix/posix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

TEST(PosixPath, TurnsBackslashesAndFitsOrSaysSo)
{
    // A room of 8 bytes and a guard after it: a path of 7 bytes fits with its NUL, one of 8
    // does not, and neither is written past the room.
    char room[9];
    std::memset(room, '#', sizeof room);
    EXPECT_FALSE(posixpath("a\\b/c\\de", room, 8));
    EXPECT_EQ(room[8], '#');
    std::memset(room, '#', sizeof room);
    ASSERT_TRUE(posixpath("a\\b/c\\d", room, 8));
    EXPECT_STREQ(room, "a/b/c/d");
    EXPECT_EQ(room[8], '#');
    ASSERT_TRUE(posixpath("", room, 1));
    EXPECT_STREQ(room, "");
}

TEST(DoubleByte, LeadBytesAreShiftJISOnesInCodePage932Only)
{
    // The edges of Shift JIS's two ranges of lead bytes, 0x81 to 0x9F and 0xE0 to 0xFC.
    struct Case {
        BYTE byte;
        bool lead;
    } cases[] = {{0x5C, false}, {0x80, false}, {0x81, true},  {0x9F, true},
                 {0xA0, false}, {0xDF, false}, {0xE0, true},  {0xFC, true},
                 {0xFD, false}, {0xFF, false}, {0x41, false}, {0xC3, false}};
    usecodepage932(true);
    for (const Case &c : cases)
        EXPECT_EQ(IsDBCSLeadByte(c.byte) != FALSE, c.lead) << int(c.byte);
    usecodepage932(false);
    // UTF-8 has none: not even its own lead bytes split a name.
    for (const Case &c : cases)
        EXPECT_FALSE(IsDBCSLeadByte(c.byte)) << int(c.byte);
}

} // namespace
