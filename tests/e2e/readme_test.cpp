// The README's first run and its common mistakes, tried as written: each command taken
// from the README itself, run on a small tree of holiday photos, and what the README says
// it prints checked against what it prints.
#include "tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace
{

std::string readme()
{
    std::ifstream file(ZAMTIK_README);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The code blocks of the README in the language given, as lists of lines.
std::vector<std::vector<std::string>> blocks(const std::string &text, const std::string &language)
{
    std::vector<std::vector<std::string>> found;
    std::istringstream lines(text);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (!inside && line == "```" + language) {
            inside = true;
            found.emplace_back();
        } else if (inside && line == "```") {
            inside = false;
        } else if (inside) {
            found.back().push_back(line);
        }
    }
    return found;
}

// The words of a command line as a shell splits them: single and double quotes, no
// expansion (the README's commands quote their patterns).
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> split;
    std::string word;
    bool inword = false;
    char quote = 0;
    for (char c : line) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inword = true;
        } else if (c == ' ') {
            if (inword)
                split.push_back(word);
            word.clear();
            inword = false;
        } else {
            word += c;
            inword = true;
        }
    }
    if (inword)
        split.push_back(word);
    return split;
}

class Readme : public TreeTest
{
  protected:
    // Runs each command of the blocks whose lines start with prompt, on a tree of photos
    // in folder, and checks that it prints the lines the README shows after it; then the
    // README's undo, the opposite shift, gives every time back.
    void firstrun(const std::string &language, const std::string &prompt, const std::string &folder)
    {
        std::filesystem::create_directories(dir.at(folder));
        for (const char *name : {"IMG_0412.jpg", "IMG_0413.jpg"})
            file(folder + "/" + name);
        int commands = 0;
        for (const auto &block : blocks(readme(), language)) {
            for (size_t i = 0; i < block.size(); ++i) {
                if (!block[i].starts_with(prompt + "zamtik "))
                    continue;
                std::vector<std::string> args = words(block[i].substr(prompt.size()));
                args.erase(args.begin());
                std::string shown;
                for (size_t j = i + 1; j < block.size() && block[j].starts_with("zamtik:"); ++j)
                    shown += block[j] + "\n";
                SCOPED_TRACE(block[i]);
                Outcome run = zamtik(args, dir.path());
                EXPECT_EQ(run.status, 0) << run.err;
                if (!shown.empty()) {
                    EXPECT_EQ(sortedlines(run.out), sortedlines(shown));
                }
                for (const char *name : {"IMG_0412.jpg", "IMG_0413.jpg"}) {
                    EXPECT_EQ(mtimeof(dir.at(folder + "/" + name)),
                              makets(1600000000 - 3600, keptnanos(123456789)));
                    settimes(dir.at(folder + "/" + name), atime(), mtime());
                }
                ++commands;
            }
        }
        EXPECT_GT(commands, 0) << "no command after \"" << prompt << "\" in the README";
    }
};

TEST_F(Readme, TheFirstRunWorksAsWritten)
{
    if (windowsbuild()) {
        firstrun("bat", "C:\\Photos> ", "Holiday 2026");
        firstrun("powershell", "PS C:\\Photos> ", "Holiday 2026");
        return;
    }
    firstrun("sh", "$ ", "holiday");

    // The undo the README gives after the first run, the opposite shift.
    std::smatch undo;
    std::string text = readme();
    ASSERT_TRUE(std::regex_search(text, undo, std::regex("opposite shift: `(zamtik [^`]+)`")));
    std::vector<std::string> args = words(undo[1]);
    args.erase(args.begin());
    Outcome shifted = zamtik({"holiday/*.jpg", "-m-60"}, dir.path());
    ASSERT_EQ(shifted.status, 0);
    Outcome back = zamtik(args, dir.path());
    EXPECT_EQ(back.status, 0) << undo[1];
    for (const char *name : {"IMG_0412.jpg", "IMG_0413.jpg"})
        EXPECT_EQ(mtimeof(dir.at(std::string("holiday/") + name)), mtime());
}

TEST_F(Readme, EachCommonMistakeIsAnsweredAsTheReadmeSays)
{
    if (windowsbuild())
        GTEST_SKIP() << "the README's table of mistakes is written for a Linux shell";
    if (emulated())
        GTEST_SKIP() << "the commands are run through a shell, which runs the native program";
    makedir(dir.at("holiday"));
    for (const char *name : {"IMG_0412.jpg", "IMG_0413.jpg"})
        file(std::string("holiday/") + name);
    // | `COMMAND` ... | `WHAT IT SAYS...` ..., status N ... | ... |
    std::regex row("^\\| `(zamtik [^`]*)`[^|]*\\| `([^`]*)`[^|]*status ([0-9]+)");
    std::istringstream lines(readme());
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch parts;
        if (!std::regex_search(line, parts, row))
            continue;
        SCOPED_TRACE(parts[1].str());
        // Run as typed, through a shell, so that an unquoted wildcard is expanded.
        std::string program = target.binary, out;
        std::string said = parts[2].str();
        if (said.ends_with("..."))
            said.resize(said.size() - 3);
        std::string command = "cd \"" + dir.path() + "\" && " +
                              std::string(parts[1]).replace(0, 6, "\"" + program + "\"") +
                              " 2>&1; echo \"status $?\"";
        ASSERT_EQ(shellout(command, out), 0);
        EXPECT_NE(out.find(said), std::string::npos) << out;
        EXPECT_TRUE(out.ends_with("status " + parts[3].str() + "\n")) << out;
        ++rows;
    }
    EXPECT_GE(rows, 6);
}

} // namespace
