#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "child_output.h"
#include "config_fixture.h"
#include "test_env.h"
#include "toolkit_harness.h"

#include <cstdlib>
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

// xdotool with these arguments; its standard output.
std::string Xdo(const std::vector<std::string> &args) {
    std::vector<std::string> words{"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    const ProgramOutput run = RunProgram("/usr/bin/xdotool", words);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return run.out.substr(0, run.out.find('\n'));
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

    ProgramOutput program;
    std::thread run([&] { program = RunProgram(PALLASITE_PROGRAM, {"pallasite"}, work.path()); });
    const std::string window =
        Xdo({"search", "--sync", "--onlyvisible", "--name", "^Pallasite - \\["});
    ASSERT_FALSE(window.empty());
    EXPECT_NE(Xdo({"getwindowname", window}).find("untitled.PLX"), std::string::npos);

    const std::string shot = KeptFile("pallasite_main_window.png");
    const ProgramOutput import =
        RunProgram("/usr/bin/import", {"import", "-window", window, shot});
    EXPECT_EQ(import.exitStatus, 0) << import.err;
    EXPECT_TRUE(PathExists(shot));

    // File > Quit: the File cascade opens its pulldown; Quit is its last entry.
    Xdo({"mousemove", "--window", window, "20", "12", "click", "1"});
    Xdo({"key", "Up", "Return"});
    run.join();
    EXPECT_EQ(program.exitStatus, 0) << program.out << program.err;
}

}  // namespace
