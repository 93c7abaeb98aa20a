// Test support for window tests: a private Xvfb server and one toolkit initialisation per test
// program, a test shell in place of the program's main shell, and the ways a test acts as the
// user (menu buttons, dialog buttons, questions, window-manager close, screenshots).
//
// The server is started at the first use with -displayfd (it picks a free display) and ended by
// its pid when the program exits; it also ends should the test program die first.
#pragma once

#include <Xm/Xm.h>

#include <functional>
#include <string>
#include <vector>

namespace pallasite::testing {

class ToolkitHarness {
  public:
    // The harness of this program, started at the first call.
    static ToolkitHarness &get();

    XtAppContext app() const { return app_; }
    Display *display() const { return display_; }
    // The test shell: a popped-up top-level shell named "topLevelShell" (no exit callback),
    // whose only child is the managed form area().
    Widget shell() const { return shell_; }
    Widget area() const { return area_; }
    // A new popped-up top-level shell with a managed form child (returned); the caller may
    // destroy the shell.
    Widget newShellForm(const char *shellName);

    // Processes every pending event, after the server has answered every request.
    void drain();
    // Dispatches events until done() holds or timeoutMs passes; returns done().
    bool runUntil(const std::function<bool()> &done, int timeoutMs = 5000);

    // Managed message or file dialogs named name whose shell title is title (every dialog of
    // the program, popups included), newest last.
    std::vector<Widget> findDialogs(const char *name, const char *title) const;
    Widget findDialog(const char *name, const char *title) const;
    // The message text of a message dialog.
    static std::string messageOf(Widget dialog);
    // The messages of the managed message dialogs named name titled title, oldest first.
    std::vector<std::string> messagesOf(const char *name, const char *title) const;
    // Presses OK on every managed message dialog named name titled title.
    void dismissAll(const char *name, const char *title);

    enum class Answer { Yes, No, Close };
    // Answers the next question from a work procedure once the question dialog is managed;
    // whileAsked runs first, while the question is up.
    void answerNextQuestion(Answer answer, std::function<void()> whileAsked = {});

    // Answers the managed file dialog ("filesb") titled title: its text := text, then OK.
    // False when no such dialog is up.
    bool answerFileDialog(const char *title, const std::string &text);

    // A menu push button pressed as the user would (its "ArmAndActivate" action).
    void pressMenuButton(Widget button);
    // A push button or gadget activated through its activate callbacks (gadgets have no
    // actions of their own).
    static void activate(Widget button);
    // activate, then drain: the press and everything it caused are done.
    void press(Widget button);
    // The window manager's close of a shell: a WM_DELETE_WINDOW message sent to its window.
    void closeWindow(Widget shell);
    // The whole screen into a PNG file; false when import failed.
    bool screenshot(const std::string &pngPath);
    // The window of a realized widget (a dialog's shell, say) into a PNG file, its directory
    // made when missing; false when import failed.
    bool windowScreenshot(Widget w, const std::string &pngPath);

    ToolkitHarness(const ToolkitHarness &) = delete;
    ToolkitHarness &operator=(const ToolkitHarness &) = delete;
    ~ToolkitHarness();

  private:
    ToolkitHarness();
    void startServer();

    int serverPid_ = -1;
    int ownerPid_ = -1;
    std::string displayName_;
    XtAppContext app_ = nullptr;
    Display *display_ = nullptr;
    Widget topLevel_ = nullptr;
    Widget shell_ = nullptr;
    Widget area_ = nullptr;
};

// The texts of a list's items, in order.
std::vector<std::string> ListLines(Widget list);
// The value of a text field or of a multi-line text.
std::string FieldText(Widget field);

}  // namespace pallasite::testing
