#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "child_output.h"
#include "main_window_fixture.h"
#include "sample_mission.h"
#include "test_env.h"
#include "toolkit_harness.h"

#include <Xm/FileSB.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using pallasite::testing::MainWindow;
using pallasite::testing::PathExists;
using pallasite::testing::ReadFile;
using pallasite::testing::ProgramOutput;
using pallasite::testing::RunProgram;
using pallasite::testing::ScopedEnv;
using pallasite::testing::ScopedQuarnHome;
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

// Where a test keeps a file for people to look at after the run.
std::string KeptFile(const std::string &name) {
    const char *dir = std::getenv("PALLASITE_TEST_TMP");
    return std::string(dir && *dir ? dir : ".") + "/" + name;
}

// A point in a window, in pixels from its top left corner.
struct Spot {
    int x = 0, y = 0;
    std::vector<std::string> args() const { return {std::to_string(x), std::to_string(y)}; }
};

// The middle of a widget, in the window of its shell.
Spot MiddleInShell(Widget w) {
    Widget shell = w;
    while (!XtIsShell(shell))
        shell = XtParent(shell);
    Position wx = 0, wy = 0, sx = 0, sy = 0;
    XtTranslateCoords(w, 0, 0, &wx, &wy);
    XtTranslateCoords(shell, 0, 0, &sx, &sy);
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    return {wx - sx + width / 2, wy - sy + height / 2};
}

// Where the program's widgets lie, read off the same window built in this process on the same
// display (same toolkit, fonts and resources): the cascades in the main window, the entries in
// their pulldowns, the text field of the Open dialog.
struct WindowLayout {
    Spot fileCascade, actionCascade, openEntry, quitEntry, createEntry, openText;

    static WindowLayout Measure() {
        ToolkitHarness &h = ToolkitHarness::get();
        MainWindow w;
        WindowLayout l;
        Widget form = w.window->baseWidget();
        l.fileCascade = MiddleInShell(w.window->fileMenu()->baseWidget());
        l.actionCascade = MiddleInShell(XtNameToWidget(form, "*action_button"));
        l.openEntry = MiddleInShell(w.window->fileMenu()->button("openButton2"));
        l.quitEntry = MiddleInShell(w.window->fileMenu()->button("quitButton2"));
        l.createEntry = MiddleInShell(w.window->getCreateButton());
        w.pressFile("openButton2");
        if (Widget dialog = h.findDialog("filesb", "Open File")) {
            // Left in the field, clear of the end of its text.
            l.openText = MiddleInShell(XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT));
            l.openText.x = 20;
            XtUnmanageChild(dialog);
        }
        h.drain();
        return l;
    }
};

// A click at a spot of a window.
void Click(const std::string &window, const Spot &at, int clicks = 1) {
    std::vector<std::string> args = {"mousemove", "--window", window};
    for (const std::string &a : at.args())
        args.push_back(a);
    for (const std::string &a :
         {std::string("click"), std::string("--repeat"), std::to_string(clicks),
          std::string("--delay"), std::string("80"), std::string("1")})
        args.push_back(a);
    Xdo(args);
}

// Clicks a cascade of the main window and then an entry of the pulldown it posts; false when
// no pulldown came.
bool ChooseMenuEntry(const std::string &window, const Spot &cascade, const Spot &entry) {
    const std::string pulldown = NewScreenWindow([&] { Click(window, cascade); });
    if (pulldown.empty())
        return false;
    Click(pulldown, entry);
    return true;
}

// The products of a batch run of the document in dir: the CSV text and the label, the label's
// creation time put aside (the runs happen at different seconds).
std::string WithoutCreationTime(const std::string &label) {
    static const std::regex time("PRODUCT_CREATION_TIME( *)= [0-9T:.-]+");
    return std::regex_replace(label, time, "PRODUCT_CREATION_TIME$1= <time>");
}

// The real program on the harness's display, driven as a user would with xdotool (no window
// manager: windows are waited for by name, a field is clicked before typing, menus are
// clicked): it opens the sample document, creates its products, and Quit ends it with status 0.
TEST(PallasiteProgramTest, OpensTheSampleCreatesItsProductsAndQuits) {
    if (!PathExists("/usr/bin/xdotool") || !PathExists("/usr/bin/import"))
        GTEST_SKIP() << "xdotool and ImageMagick's import are needed";
    ToolkitHarness &h = ToolkitHarness::get();
    const WindowLayout layout = WindowLayout::Measure();
    TempDirectory dir;
    const auto mission = pallasite::sample::WriteSampleMission(dir.file("sample"));
    ScopedQuarnHome home(mission.quarnHome, dir.file("home"));
    ScopedEnv display("DISPLAY", std::string(DisplayString(h.display())));

    // The batch run of the same document, in a directory of its own.
    const std::string batchDir = dir.file("batch");
    ASSERT_EQ(RunProgram("/bin/mkdir", {"mkdir", batchDir}).exitStatus, 0);
    const ProgramOutput batch =
        RunProgram(PALLASITE_PROGRAM, {"pallasite", "-FName", mission.root + "/SAMPLE"},
                   batchDir, 60);
    ASSERT_EQ(batch.exitStatus, 0) << batch.out << batch.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(batch.out, m, std::regex("The file (\\S+)\\.CSV has been")))
        << batch.out;
    const std::string product = m[1];

    ProgramRun run({"pallasite"}, mission.root);
    const std::string window = WaitForWindow("^Pallasite - \\[");
    ASSERT_FALSE(window.empty());
    EXPECT_NE(Xdo({"getwindowname", window}).find("untitled.PLX"), std::string::npos);

    // File > Open, the document's path typed over the field's text, Return.
    ASSERT_TRUE(ChooseMenuEntry(window, layout.fileCascade, layout.openEntry));
    const std::string open = WaitForWindow("^Open File$");
    ASSERT_FALSE(open.empty());
    Click(open, layout.openText, 3);  // three clicks select the whole line
    Xdo({"type", "--delay", "20", mission.document});
    Xdo({"key", "Return"});
    EXPECT_FALSE(WaitFor([&] {
                     const std::string name = Xdo({"getwindowname", window});
                     return name.find("SAMPLE.PLX") != std::string::npos ? name : "";
                 }).empty());

    // The window with the document open (before the notice is put over it).
    const std::string shot = KeptFile("pallasite_main_window.png");
    const ProgramOutput import =
        RunProgram("/usr/bin/import", {"import", "-window", window, shot}, "", 30);
    EXPECT_EQ(import.exitStatus, 0) << import.err;
    EXPECT_TRUE(PathExists(shot));

    // Action > Create PDS File: the notice, and the products of the batch run.
    ASSERT_TRUE(ChooseMenuEntry(window, layout.actionCascade, layout.createEntry));
    EXPECT_FALSE(WaitForWindow("^Status$").empty());
    EXPECT_EQ(ReadFile(mission.root + "/" + product + ".CSV"),
              ReadFile(batchDir + "/" + product + ".CSV"));
    const std::string label = ReadFile(mission.root + "/" + product + ".LBL");
    EXPECT_FALSE(label.empty());
    EXPECT_EQ(WithoutCreationTime(label),
              WithoutCreationTime(ReadFile(batchDir + "/" + product + ".LBL")));

    // File > Quit.
    ASSERT_TRUE(ChooseMenuEntry(window, layout.fileCascade, layout.quitEntry));
    const ProgramOutput &program = run.join();
    EXPECT_FALSE(program.timedOut);
    EXPECT_EQ(program.exitStatus, 0) << program.out << program.err;
}

// The window manager's close of the main window (a WM_DELETE_WINDOW message, sent here as a
// window manager would send it) destroys the shell, and the program ends with status 0.
TEST(PallasiteProgramTest, AWindowManagerCloseEndsTheProgramWithStatusZero) {
    if (!PathExists("/usr/bin/xdotool"))
        GTEST_SKIP() << "xdotool is needed";
    ToolkitHarness &h = ToolkitHarness::get();
    TempDirectory dir;
    const auto mission = pallasite::sample::WriteSampleMission(dir.file("sample"));
    ScopedQuarnHome home(mission.quarnHome, dir.file("home"));
    ScopedEnv display("DISPLAY", std::string(DisplayString(h.display())));
    ProgramRun run({"pallasite"}, mission.root);
    const std::string window = WaitForWindow("^Pallasite - \\[");
    ASSERT_FALSE(window.empty());

    Display *d = h.display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::stoul(window));
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, event.xclient.window, False, NoEventMask, &event);
    XFlush(d);

    const ProgramOutput &program = run.join();
    EXPECT_FALSE(program.timedOut);
    EXPECT_EQ(program.exitStatus, 0) << program.out << program.err;
}

}  // namespace
