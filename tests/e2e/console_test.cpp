// The Windows build in a real console: Wine's cmd.exe in a terminal that tmux keeps, its
// screen read back. The names a console shows must be the names, as its own "dir" shows
// them, not their UTF-8 bytes read one by one as characters.
#include "tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ftw.h>
#include <thread>
#include <unistd.h>

namespace
{

// Runs a shell command; what it printed, standard error too.
std::string run(const std::string &command, int *status = nullptr)
{
    std::string out;
    int result = shellout(command, out);
    if (status != nullptr)
        *status = result;
    return out;
}

int tonobody(const char *path, const struct stat *, int, FTW *)
{
    return lchown(path, nobody, nobody);
}

// A tmux session that runs one command in a terminal of its own, ended with the test.
class Terminal
{
  public:
    explicit Terminal(const std::string &command)
        : name("zamtik-console-" + std::to_string(getpid()))
    {
        int status = 0;
        std::string out =
            run("tmux -u new-session -d -s " + name + " -x 150 -y 50 '" + command + "'", &status);
        started = status == 0;
        if (!started)
            ADD_FAILURE() << "tmux did not start: " << out;
    }
    ~Terminal()
    {
        if (started)
            run("tmux kill-session -t " + name);
    }
    void type(const std::string &keys)
    {
        run("tmux send-keys -t " + name + " -l '" + keys + "' && tmux send-keys -t " + name +
            " Enter");
    }
    std::string screen()
    {
        return run("tmux capture-pane -p -t " + name);
    }
    // Waits up to thirty seconds for the screen to show every one of texts.
    bool shows(const std::vector<std::string> &texts)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string now = screen();
            bool all = true;
            for (const auto &text : texts)
                all = all && now.find(text) != std::string::npos;
            if (all)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

  private:
    std::string name;
    bool started = false;
};

using Console = TreeTest;

TEST_F(Console, ShowsNamesAsTheConsoleShowsThem)
{
    if (!windowsbuild())
        GTEST_SKIP() << "a Windows console: the Wine suite runs this test";
    int status = 0;
    run("command -v tmux", &status);
    if (status != 0)
        GTEST_SKIP() << "tmux is not installed: no terminal to run Wine's console in";
    const std::vector<std::string> names = {"ÉTÉ.JPG", "東京タワー.JPG", "Ωmega.jpg", "дом.jpg",
                                            "café crème.jpg"};
    for (const auto &name : names)
        file(name);
    makemode(dir.path(), 0755);
    if (geteuid() == 0) {
        ASSERT_EQ(nftw(dir.path().c_str(), tonobody, 16, FTW_PHYS), 0);
    }

    // Wine writes the console to its terminal in the locale's encoding: UTF-8 here.
    std::string wine = "env LANG=C.UTF-8 WINEPREFIX=" + target.wineprefix +
                       " HOME=" + target.wineprefix + " WINEDEBUG=-all " + target.wine;
    if (geteuid() == 0)
        wine = "setpriv --reuid=65534 --regid=65534 --clear-groups " + wine;
    Terminal terminal("cd " + dir.path() + " && " + wine + " cmd.exe");
    ASSERT_TRUE(terminal.shows({">"})) << terminal.screen();

    // The console's own listing shows every name: the terminal can show them.
    terminal.type("dir /b");
    ASSERT_TRUE(terminal.shows(names)) << terminal.screen();

    std::string program = "Z:" + target.binary;
    std::replace(program.begin(), program.end(), '/', '\\');
    terminal.type(program + " *.jpg -m60 -v");
    std::vector<std::string> lines;
    for (const auto &name : names)
        lines.push_back("zamtik:" + name);
    EXPECT_TRUE(terminal.shows(lines)) << terminal.screen();
    for (const auto &name : names)
        EXPECT_EQ(mtimeof(dir.at(name)), hourlater()) << name;
}

} // namespace
