// How a report line shows a path: every byte of a control character escaped as \xHH, the
// C1 controls of UTF-8 (U+0080 to U+009F) included and their neighbours not, and each "\"
// doubled where it may be part of a name.
#include "platform/platform.h"
#include "report/report.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(Shown, EscapesControlsAndNothingElse)
{
    const std::string backslash = backslashinnames ? "\\\\" : "\\";
    struct Case {
        std::string path, shown;
    } cases[] = {
        {"plain.jpg", "plain.jpg"},
        {"", ""},
        {"new\nline.jpg", "new\\x0aline.jpg"},
        {"\x1f\x20\x7e\x7f", "\\x1f ~\\x7f"},
        {"tab\t", "tab\\x09"},
        // C1 controls, the first and the last, and the characters just outside them.
        {"a\xC2\x80z", "a\\xc2\\x80z"},
        {"a\xC2\x9Fz", "a\\xc2\\x9fz"},
        {"a\xC2\x7Fz", "a\xC2\\x7fz"},
        {"a\xC2\xA0z", "a\xC2\xA0z"},
        {"\xC2\x85", "\\xc2\\x85"},
        // A lead byte at the very end, or before an ordinary byte, is a byte like any other.
        {"end\xC2", "end\xC2"},
        {"\xC2"
         "a",
         "\xC2"
         "a"},
        {"caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},
        {"a\\b", "a" + backslash + "b"},
        {"\\", backslash},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(c.path), c.shown) << testing::PrintToString(c.path);
}

} // namespace
