/*
 * Tests the help client: how the help search path is put together from a prefix slot, QUARN_HOME,
 * LIBHELPPATH and fixed directories; how page names are found plain, gzip-compressed, as file:
 * URLs and with anchors; the HlpBuffer that copies share; and the life of the external viewer
 * process. Since hlp_reset_for_testing clears the client's state, each test sets the environment
 * with ScopedEnv before resetting and resets again when done. ViewerTest puts a test viewer first
 * on PATH and passes it a pipe's write end through GLOSSA_RECORD_FD; the viewer writes one line
 * per event, such as "start …", "request …" or "end", which nextRecord reads.
 */
#include "toolkit/help_client.h"

#include "stdout_capture.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <list>
#include <string>
#include <vector>

namespace {

using pallasite::testing::PathExists;
using pallasite::testing::ReadFile;
using pallasite::testing::ScopedEnv;
using pallasite::testing::StdoutCapture;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// The path is slot 0, the prefix and empty here, then QUARN_HOME's html and html//pics
// directories, then each LIBHELPPATH entry, then the defaults; "/one::/two/" gives "/one/" and
// "/two/", so an empty entry is skipped and a trailing '/' is not doubled, while "rel" gains one.
TEST(HelpPathTest, BuiltFromQuarnHomeLibhelppathAndDefaults) {
    const std::vector<std::string> defaults = {"/usr/local/help/", "../help/", "help/",
                                               "../images/", "images/", "./"};
    struct Case {
        std::optional<std::string> libhelppath, quarnHome;
        std::vector<std::string> first;  // after slot 0, before the defaults
    } cases[] = {
        {std::nullopt, std::nullopt, {}},
        {"/one::/two/", "/q", {"/q/html/", "/q/html//pics/", "/one/", "/two/"}},
        {"rel", std::nullopt, {"rel/"}},
    };
    for (const Case &c : cases) {
        // Each ScopedEnv lasts one loop pass; nullopt leaves the variable unset.
        ScopedEnv path("LIBHELPPATH", c.libhelppath);
        ScopedEnv home("QUARN_HOME", c.quarnHome);
        // The reset comes after the environment is set, so the path is built again from this
        // case's values and not from the previous case.
        hlp_reset_for_testing();
        std::vector<std::string> expected = {""};
        expected.insert(expected.end(), c.first.begin(), c.first.end());
        expected.insert(expected.end(), defaults.begin(), defaults.end());
        EXPECT_EQ(hlp_help_path(), expected) << c.libhelppath.value_or("(unset)");
    }
    // Reset at the end so a later test does not inherit a path built from this test's environment.
    hlp_reset_for_testing();
}

TEST(HelpPathTest, FindsPagesPlainCompressedAndByUrl) {
    TempDirectory dir;
    WriteFile(dir.file("pages/a.html"), "a");
    WriteFile(dir.file("pages/b.html.gz"), "b");
    WriteFile(dir.file("pages/c.html#top"), "c");
    // The "other" directory does not exist; the search goes on to "pages".
    ScopedEnv path("LIBHELPPATH", dir.file("other") + ":" + dir.file("pages"));
    ScopedEnv home("QUARN_HOME", std::nullopt);
    hlp_reset_for_testing();
    const std::string pages = dir.file("pages/");
    struct Case {
        std::string name;
        std::optional<std::string> found;
    } cases[] = {
        {"a.html", pages + "a.html"},
        {"b.html", pages + "b.html.gz"},  // found only compressed
        {"a.html#part", pages + "a.html"},  // a relative name loses its anchor
        {"file:" + pages + "a.html#part", pages + "a.html"},
        {pages + "c.html#top", pages + "c.html#top"},  // an absolute name keeps it
        {"file:" + pages + "c.html#top", std::nullopt},
        {"missing.html", std::nullopt},
    };
    // Gives the full path found, or nullopt when no directory holds the name either plain or with
    // ".gz".
    for (const Case &c : cases) EXPECT_EQ(hlp_find_file(c.name.c_str()), c.found) << c.name;

    struct Strip {
        const char *name, *stripped;
    } strips[] = {
        {"file:/abs/x.html#a", "/abs/x.html"}, {"/abs/x.html#a", "/abs/x.html#a"},
        {"./x.html#a", "./x.html#a"},          {"x.html#a", "x.html"},
        {"file:x.html", "x.html"},             {"", ""},
    };
    // A "file:" prefix is removed and so is the anchor of a name that is not absolute; a name
    // starting with "/" or "./" and without "file:" is kept whole, '#' included.
    for (const Strip &s : strips) EXPECT_EQ(hlp_strip_file_url(s.name), s.stripped) << s.name;
    hlp_reset_for_testing();
}

// The operations the window does not call, as a caller of the library uses them: a prefix
// directory searched before the help path, the anchor of a page name, and the name tests.
TEST(HelpPathTest, PrefixDirectoryIsSearchedFirst) {
    // A prefix set with hlp_set_prefix takes slot 0, ahead of the help path, and is searched
    // first.
    TempDirectory dir;
    WriteFile(dir.file("pages/a.html"), "a");
    WriteFile(dir.file("mine/a.html"), "mine");
    WriteFile(dir.file("mine/b.gif.gz"), "b");
    ScopedEnv path("LIBHELPPATH", dir.file("pages"));
    ScopedEnv home("QUARN_HOME", std::nullopt);
    hlp_reset_for_testing();
    EXPECT_EQ(hlp_find_file("a.html"), dir.file("pages/a.html"));
    EXPECT_EQ(hlp_prefix().text(), "");

    // The prefix replaces the empty slot 0, so "pages/" stays at slot 1.
    hlp_set_prefix(dir.file("mine").c_str());  // a '/' is appended
    EXPECT_EQ(hlp_help_path().at(0), dir.file("mine/"));
    EXPECT_EQ(hlp_help_path().at(1), dir.file("pages/"));
    EXPECT_EQ(hlp_find_file("a.html"), dir.file("mine/a.html"));
    // Only "b.gif.gz" exists in mine, and it is found for "b.gif".
    EXPECT_EQ(hlp_find_file("b.gif"), dir.file("mine/b.gif.gz"));

    // What is taken is a copy: appending to it changes neither what the getter reports nor
    // the search path.
    HlpBuffer taken = hlp_prefix();
    // A holder count of 1 shows the copy has a buffer of its own.
    EXPECT_EQ(taken.holders(), 1);  // shares no buffer with the client
    taken.append("extra/");
    EXPECT_EQ(taken.text(), dir.file("mine/extra/"));
    EXPECT_EQ(hlp_prefix().text(), dir.file("mine/"));
    EXPECT_EQ(hlp_help_path().at(0), dir.file("mine/"));
    EXPECT_EQ(hlp_find_file("a.html"), dir.file("mine/a.html"));

    // A buffer taken keeps its text when the prefix is set again; clearing it searches the
    // help path alone.
    const HlpBuffer held = hlp_prefix();
    // Null clears the prefix: slot 0 is empty again and the page is found in "pages".
    hlp_set_prefix(nullptr);
    EXPECT_EQ(held.text(), dir.file("mine/"));
    EXPECT_EQ(hlp_prefix().text(), "");
    EXPECT_EQ(hlp_help_path().at(0), "");
    EXPECT_EQ(hlp_find_file("a.html"), dir.file("pages/a.html"));

    // Set before the path is built, the prefix is its slot 0.
    hlp_reset_for_testing();
    // After a reset the path is not built yet, so the prefix set now becomes its slot 0 when it is
    // built; the given trailing '/' gets no second one.
    hlp_set_prefix((dir.file("mine") + "/").c_str());
    EXPECT_EQ(hlp_help_path().at(0), dir.file("mine/"));
    hlp_reset_for_testing();
}

// Copies share one text: appending through b shows in a, holders is 2 while b lives and drops back
// to 1 when b goes out of scope.
TEST(HlpBufferTest, CopiesShareOneGrowingText) {
    HlpBuffer a("/usr");
    EXPECT_EQ(a.holders(), 1);
    {
        HlpBuffer b = a;
        EXPECT_EQ(a.holders(), 2);
        b.append("/share/");
        EXPECT_EQ(a.text(), "/usr/share/");
    }
    EXPECT_EQ(a.holders(), 1);
    a.append(std::string(5000, 'x'));  // grows as far as needed
    // "/usr/share/" is 11 characters, plus the 5000 appended.
    EXPECT_EQ(a.text().size(), 11u + 5000u);
}

// The anchor is everything after the first '#' of a relative or "file:" name, so "x#a#b" gives
// "a#b" and a trailing '#' gives ""; absolute and "./" names and null have none.
TEST(HelpNamesTest, AnchorsAndEndings) {
    struct Anchor {
        const char *name;
        std::optional<std::string> anchor;
    } anchors[] = {
        {"x.html#part", "part"},       {"file:/abs/x.html#a", "a"}, {"/abs/x.html#a", std::nullopt},
        {"./x.html#a", std::nullopt},  {"x.html", std::nullopt},    {"x.html#", ""},
        {"x#a#b", "a#b"},              {nullptr, std::nullopt},
    };
    for (const Anchor &a : anchors) {
        const std::string name = a.name ? a.name : "(null)";
        EXPECT_EQ(hlp_get_anchor(a.name), a.anchor) << name;
        // Where there is one, the stripped name and the anchor make up the name again (less a
        // leading "file:").
        if (a.anchor) {
            // rfind from position 0 returning 0 is a starts-with test.
            const std::string plain = name.rfind("file:", 0) == 0 ? name.substr(5) : name;
            EXPECT_EQ(hlp_strip_file_url(a.name) + "#" + *a.anchor, plain);
        }
    }

    // Endings are matched exactly and are case-sensitive: ".html" alone counts as HTML, "a.gif.gz"
    // matches none of the three, and empty or null gives false for all of them.
    struct Ending {
        const char *name;
        bool html, htmlGz, gif;
    } endings[] = {
        {"a.html", true, false, false},   {"a.html.gz", false, true, false},
        {"a.gif", false, false, true},    {".html", true, false, false},
        {"a.HTML", false, false, false},  {"a.htm", false, false, false},
        {"a.gif.gz", false, false, false}, {"", false, false, false},
        {nullptr, false, false, false},
    };
    for (const Ending &e : endings) {
        const std::string name = e.name ? e.name : "(null)";
        EXPECT_EQ(hlp_is_html(e.name), e.html) << name;
        EXPECT_EQ(hlp_is_html_gz(e.name), e.htmlGz) << name;
        EXPECT_EQ(hlp_is_gif(e.name), e.gif) << name;
    }
}

// The stand-in viewer on PATH, with its records read through a pipe it inherits.
class ViewerTest : public ::testing::Test {
  protected:
    // std::list builds each ScopedEnv in place and never moves it; the reset comes last so the
    // client sees this HOME and PATH.
    void SetUp() override {
        ASSERT_EQ(pipe(records_), 0);
        env_.emplace_back("GLOSSA_RECORD_FD", std::to_string(records_[1]));
        env_.emplace_back("HOME", home_.path());
        // The test viewer's directory comes first, so launching the viewer runs it.
        env_.emplace_back("PATH", std::string(PALLASITE_STANDIN_DIR) + ":/usr/bin:/bin");
        hlp_reset_for_testing();
    }
    void TearDown() override {
        // A viewer still running (not yet reaped: never a pid that may have been reused).
        if (int pid = hlp_viewer_pid_for_testing(); pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        hlp_reset_for_testing();
        env_.clear();
        close(records_[0]);
        close(records_[1]);
    }
    // The viewer's next record, or "(none)" when none comes within timeoutMs.
    std::string nextRecord(int timeoutMs = 10000) {
        std::string line;
        char c;
        while (true) {
            pollfd p{records_[0], POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return "(none)";
            if (read(records_[0], &c, 1) != 1) return "(none)";
            if (c == '\n') return line;
            line += c;
        }
    }
    // Ends the viewer; its records up to its end.
    std::vector<std::string> endViewer() {
        const int pid = hlp_viewer_pid_for_testing();
        // After SIGTERM, records are read until "end" or a timeout, then the child is reaped.
        kill(pid, SIGTERM);
        std::vector<std::string> seen;
        for (std::string r = nextRecord(); r != "(none)"; r = nextRecord()) {
            seen.push_back(r);
            if (r == "end") break;
        }
        waitpid(pid, nullptr, 0);
        return seen;
    }

    TempDirectory home_;
    int records_[2] = {-1, -1};
    std::list<ScopedEnv> env_;
};

TEST_F(ViewerTest, FirstRequestStartsSecondSignalsThenRestartsAfterTheViewerEnds) {
    // An empty page name starts no viewer, and the pid stays 0.
    hlp_request("");  // an empty page starts nothing
    EXPECT_EQ(hlp_viewer_pid_for_testing(), 0);

    hlp_show_document(nullptr, "Pallasite.html");
    const int first = hlp_viewer_pid_for_testing();
    ASSERT_GT(first, 0);
    EXPECT_EQ(nextRecord(), "start Pallasite.html");
    // The control file is named after the viewer's pid inside HOME.
    const std::string control = home_.file(".glossa." + std::to_string(first));
    EXPECT_EQ(hlp_control_file_for_testing(), control);

    // A second request reuses the running viewer: the name goes into the control file and the
    // viewer is signalled, which it records as "request".
    hlp_show_document(nullptr, "Second.html");
    EXPECT_EQ(hlp_viewer_pid_for_testing(), first);  // no second viewer
    EXPECT_EQ(nextRecord(), "request Second.html");
    EXPECT_EQ(ReadFile(control), "Second.html");  // the text as it is, no line end

    EXPECT_EQ(endViewer(), std::vector<std::string>{"end"});
    // Once the viewer has ended, the next request starts a new one with a new pid and a control
    // file named after it.
    hlp_show_document(nullptr, "Third.html");
    const int second = hlp_viewer_pid_for_testing();
    EXPECT_NE(second, first);
    EXPECT_EQ(nextRecord(), "start Third.html");
    EXPECT_EQ(hlp_control_file_for_testing(), home_.file(".glossa." + std::to_string(second)));
}

TEST_F(ViewerTest, BrowserModeGetsAFileUrlInItsControlFile) {
    TempDirectory pages;
    WriteFile(pages.file("Pallasite.html"), "<html/>");
    ScopedEnv path("LIBHELPPATH", pages.path());
    hlp_set_option(4, 2);
    hlp_show_document(nullptr, "Pallasite.html");
    const int pid = hlp_viewer_pid_for_testing();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(nextRecord(), "start " + pages.file("Pallasite.html"));
    const std::string control = "/tmp/Mosaic." + std::to_string(pid);
    EXPECT_EQ(hlp_control_file_for_testing(), control);
    hlp_show_document(nullptr, "Pallasite.html");
    EXPECT_EQ(nextRecord(), "request goto");
    EXPECT_EQ(nextRecord(), "file://localhost" + pages.file("Pallasite.html"));
    // This control file lies outside the temporary HOME, so the test removes it itself.
    unlink(control.c_str());
}

// With an empty directory as PATH the exec fails: the child reports it on stderr and exits with 1,
// and "pending" reaches stdout once, which shows the child did not flush the stdout buffer it
// inherited.
TEST_F(ViewerTest, FailedExecEndsTheChildAloneWithoutFlushingOurBuffers) {
    TempDirectory empty;
    ScopedEnv path("PATH", empty.path());
    StdoutCapture out;
    std::string errors;
    {
        StdoutCapture err(STDERR_FILENO);
        // No line end, so the text is still buffered when the client forks.
        std::fputs("pending", stdout);  // in stdout's buffer while the child forks
        hlp_request("Pallasite.html");
        const int pid = hlp_viewer_pid_for_testing();
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        errors = err.Finish();
    }
    EXPECT_EQ(errors, "exec glossa failed\n");
    EXPECT_EQ(out.Finish(), "pending");  // once: the child wrote nothing of ours
}

// Without HOME the viewer still starts, but no control file name can be formed, so the second
// request only reports errors and never reaches the viewer.
TEST_F(ViewerTest, WithoutHomeTheCallerGoesOnAndLaterRequestsAreDropped) {
    ScopedEnv home("HOME", std::nullopt);
    std::string errors;
    {
        StdoutCapture err(STDERR_FILENO);
        hlp_request("Pallasite.html");
        EXPECT_EQ(nextRecord(), "start Pallasite.html");
        hlp_request("Second.html");
        errors = err.Finish();
    }
    EXPECT_NE(errors.find("strdup\twarning: called with null arg getenv (\"HOME\")"),
              std::string::npos) << errors;
    EXPECT_NE(errors.find("libhlpclient: can't get HOME environment, but need it\n"),
              std::string::npos) << errors;
    EXPECT_NE(errors.find("name is not valid\n"), std::string::npos) << errors;
    // No request reached the viewer before its end.
    EXPECT_EQ(endViewer(), std::vector<std::string>{"end"});
}

// A symlink placed at the control file's path after the viewer started is not written through: the
// target keeps its text, the link stays a link, and the viewer records no request.
TEST_F(ViewerTest, LinkAtTheControlFileIsNotFollowed) {
    hlp_request("Pallasite.html");
    const int pid = hlp_viewer_pid_for_testing();
    ASSERT_EQ(nextRecord(), "start Pallasite.html");
    TempDirectory elsewhere;
    const std::string target = elsewhere.file("precious");
    WriteFile(target, "keep");
    const std::string control = home_.file(".glossa." + std::to_string(pid));
    ASSERT_EQ(symlink(target.c_str(), control.c_str()), 0);
    hlp_request("Second.html");
    EXPECT_EQ(ReadFile(target), "keep");
    struct stat st{};
    ASSERT_EQ(lstat(control.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(endViewer(), std::vector<std::string>{"end"});  // not signalled either
}

}  // namespace
