#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "child_output.h"
#include "config_fixture.h"
#include "test_env.h"
#include "toolkit_harness.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using pallasite::testing::ConfigFixture;
using pallasite::testing::PathExists;
using pallasite::testing::ProgramOutput;
using pallasite::testing::RunProgram;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;
using pallasite::testing::ToolkitHarness;

// xdotool with these arguments; its standard output, line by line.
std::vector<std::string> XdoLines(const std::vector<std::string> &args) {
    std::vector<std::string> words{"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    const ProgramOutput run = RunProgram("/usr/bin/xdotool", words);
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Xdo(const std::vector<std::string> &args) {
    const std::vector<std::string> lines = XdoLines(args);
    return lines.empty() ? "" : lines.front();
}

// The windows on the screen (children of the root, mapped; without a window manager these are
// the shells and the posted menus).
std::set<std::string> ScreenWindows() {
    const std::vector<std::string> ids =
        XdoLines({"search", "--onlyvisible", "--maxdepth", "1", "--name", ".*"});
    return {ids.begin(), ids.end()};
}

// Polls until find gives a window id or `seconds` pass; the id or "".
std::string WaitFor(const std::function<std::string()> &find, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        const std::string id = find();
        if (!id.empty())
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return "";
}

// The visible window whose name matches the pattern, waited for.
std::string WaitForWindow(const std::string &pattern) {
    return WaitFor([&] { return Xdo({"search", "--onlyvisible", "--name", pattern}); });
}

// The window that action puts on the screen (a menu's pulldown), waited for.
std::string NewScreenWindow(const std::function<void()> &action) {
    const std::set<std::string> before = ScreenWindows();
    action();
    return WaitFor([&] {
        for (const std::string &id : ScreenWindows())
            if (!before.count(id))
                return id;
        return std::string();
    });
}

// The program run in a thread of its own, killed should it outlive its time; joined when this
// ends, so that a failed check never leaves the thread running.
class ProgramRun {
  public:
    ProgramRun(const std::vector<std::string> &args, const std::string &workDir)
        : thread_([this, args, workDir] {
              output_ = RunProgram(PALLASITE_PROGRAM, args, workDir, kProgramSeconds);
          }) {}
    ~ProgramRun() { join(); }
    const ProgramOutput &join() {
        if (thread_.joinable())
            thread_.join();
        return output_;
    }

  private:
    static constexpr int kProgramSeconds = 45;  // inside the test's own time limit
    ProgramOutput output_;
    std::thread thread_;
};

// Height of a window in pixels (xdotool getwindowgeometry --shell gives HEIGHT=...).
int WindowHeight(const std::string &id) {
    for (const std::string &line : XdoLines({"getwindowgeometry", "--shell", id}))
        if (line.rfind("HEIGHT=", 0) == 0)
            return std::atoi(line.c_str() + 7);
    return 0;
}

// Where a test keeps a file for people to look at after the run.
std::string KeptFile(const std::string &name) {
    const char *dir = std::getenv("PALLASITE_TEST_TMP");
    return std::string(dir && *dir ? dir : ".") + "/" + name;
}

// The real program on the harness's display, driven as a user would with xdotool (no window
// manager: a window is waited for with search --sync --onlyvisible, menus are clicked).
TEST(PallasiteProgramTest, OpensItsWindowAndQuitsWithStatusZero) {
    if (!PathExists("/usr/bin/xdotool") || !PathExists("/usr/bin/import"))
        GTEST_SKIP() << "xdotool and ImageMagick's import are needed";
    ToolkitHarness &h = ToolkitHarness::get();
    ConfigFixture config;
    config.AddSource({"P", "M", "E", "I", "V"});
    config.Write();
    ScopedEnv home("QUARN_HOME", config.home());
    ScopedEnv configDir("QUARN_CONFIG", config.configDir());
    ScopedEnv dbType("QUARN_DB_TYPE", std::nullopt);
    ScopedEnv display("DISPLAY", std::string(DisplayString(h.display())));
    TempDirectory work;

    ProgramRun run({"pallasite"}, work.path());
    const std::string window = WaitForWindow("^Pallasite - \\[");
    ASSERT_FALSE(window.empty());
    EXPECT_NE(Xdo({"getwindowname", window}).find("untitled.PLX"), std::string::npos);

    const std::string shot = KeptFile("pallasite_main_window.png");
    const ProgramOutput import =
        RunProgram("/usr/bin/import", {"import", "-window", window, shot});
    EXPECT_EQ(import.exitStatus, 0) << import.err;
    EXPECT_TRUE(PathExists(shot));

    // File > Quit: the File cascade posts its pulldown; Quit is its last entry.
    const std::string pulldown = NewScreenWindow(
        [&] { Xdo({"mousemove", "--window", window, "20", "12", "click", "1"}); });
    ASSERT_FALSE(pulldown.empty());
    const int height = WindowHeight(pulldown);
    ASSERT_GT(height, 20);
    Xdo({"mousemove", "--window", pulldown, "20", std::to_string(height - 10), "click", "1"});
    const ProgramOutput &program = run.join();
    EXPECT_FALSE(program.timedOut);
    EXPECT_EQ(program.exitStatus, 0) << program.out << program.err;
}

}  // namespace
