/*
 * Runs a private Xvfb server and one Xt application context for the whole test program, and lets
 * tests act on Motif widgets as a user would. get creates the single harness; its constructor
 * starts the server, opens the display on it and creates an unmapped top-level shell that parents
 * every test shell. The dialog finders walk the widget tree down from that shell. Actions call
 * callbacks or actions directly or send X events, and several end with drain so their effects are
 * processed before the test checks them.
 */
#include "toolkit_harness.h"

#include "toolkit/ui_component.h"

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pallasite::testing {

namespace {

// Runs argv with stdout and stderr sent to /dev/null; the exit status, or -1.
int runQuietly(const std::vector<std::string> &argv) {
    // Returns the child's exit status; -1 when fork or waitpid fails or the child ended by a
    // signal.
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when exec fails (a tool not on PATH, say), so the caller sees 127, not 0.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Depth-first walk that appends to found every managed widget named name whose parent is a shell;
// a null title matches any shell title, otherwise the shell's XmNtitle must equal it.
void collect(Widget w, const char *name, const char *title, std::vector<Widget> &found) {
    // A widget already being destroyed is skipped, so a dialog on its way out is not found.
    if (!w || w->core.being_destroyed) return;
    if (!std::strcmp(XtName(w), name) && XtIsManaged(w) && XtParent(w) &&
        XtIsShell(XtParent(w))) {
        char *shellTitle = nullptr;
        XtVaGetValues(XtParent(w), XmNtitle, &shellTitle, nullptr);
        if (!title || (shellTitle && !std::strcmp(shellTitle, title))) found.push_back(w);
    }
    if (!XtIsWidget(w)) return;  // gadgets and objects have neither popups nor children
    // Popups are walked before composite children, and this walk order is the order of the result.
    for (Cardinal i = 0; i < w->core.num_popups; ++i)
        collect(w->core.popup_list[i], name, title, found);
    if (XtIsComposite(w)) {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i) collect(children[i], name, title, found);
    }
}

// Heap-allocated by answerNextQuestion and owned by the work procedure, which deletes it once it
// has answered.
struct PendingAnswer {
    ToolkitHarness *harness;
    ToolkitHarness::Answer answer;
    std::function<void()> whileAsked;
};

// Returning False keeps the work procedure registered, so it runs again each time the loop is idle
// until the question dialog shows up; True removes it.
Boolean answerWhenAsked(XtPointer data) {
    auto *pending = static_cast<PendingAnswer *>(data);
    Widget dialog = pending->harness->findDialog("dialog", "Query?");
    if (!dialog) return False;
    if (pending->whileAsked) pending->whileAsked();
    switch (pending->answer) {
    case ToolkitHarness::Answer::Yes:
        ToolkitHarness::activate(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
        break;
    case ToolkitHarness::Answer::No:
        ToolkitHarness::activate(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
        break;
    case ToolkitHarness::Answer::Close:
        // closeWindow only sends the message; the close happens when the event loop reads it.
        pending->harness->closeWindow(XtParent(dialog));
        break;
    }
    delete pending;
    return True;
}

}  // namespace

// A function-local static: built on the first call and destroyed at program exit, which ends the
// server.
ToolkitHarness &ToolkitHarness::get() {
    static ToolkitHarness harness;
    return harness;
}

void ToolkitHarness::startServer() {
    int fds[2];
    // Xvfb writes its chosen display number to the write end of this pipe (-displayfd).
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The server must not outlive a test program that dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The child keeps only the write end, whose number it passes to Xvfb.
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, the read below sees end-of-file if Xvfb exits without
    // writing a number.
    close(fds[1]);
    serverPid_ = pid;
    // Kept so the destructor can tell the starting process from a forked child.
    ownerPid_ = getpid();
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    displayName_ = ":" + number;
    // DISPLAY is set so programs started by the tests use the same server.
    setenv("DISPLAY", displayName_.c_str(), 1);
}

ToolkitHarness::ToolkitHarness() {
    startServer();
    XtToolkitInitialize();
    app_ = XtCreateApplicationContext();
    // XtOpenDisplay may rewrite argc and argv, so they are writable locals.
    int argc = 1;
    char program[] = "pallasiteTest";
    char *argv[] = {program, nullptr};
    display_ = XtOpenDisplay(app_, displayName_.c_str(), "pallasiteTest", "QUARN", nullptr, 0,
                             &argc, argv);
    if (!display_) throw std::runtime_error("cannot open the test display");
    // Not mapped when managed, so this 1×1 shell never appears; it only parents the test shells.
    topLevel_ = XtVaAppCreateShell("pallasiteTest", "QUARN", applicationShellWidgetClass,
                                   display_, XmNmappedWhenManaged, False, XmNwidth, 1,
                                   XmNheight, 1, nullptr);
    XtRealizeWidget(topLevel_);
    registerStringConverters(app_);
    // The test shell is made like any other; shell_ is the form's parent.
    area_ = newShellForm("topLevelShell");
    shell_ = XtParent(area_);
}

ToolkitHarness::~ToolkitHarness() {
    // A forked child (a death test) that exits must leave the server to the program.
    if (serverPid_ > 0 && getpid() == ownerPid_) {
        kill(serverPid_, SIGTERM);
        waitpid(serverPid_, nullptr, 0);
    }
}

Widget ToolkitHarness::newShellForm(const char *shellName) {
    Widget shell = XtVaCreatePopupShell(shellName, topLevelShellWidgetClass, topLevel_,
                                        XmNtitle, "Pallasite test", XmNwidth, 500, XmNheight,
                                        400, nullptr);
    Widget form = XtVaCreateManagedWidget("testArea", xmFormWidgetClass, shell, nullptr);
    // XtGrabNone pops up without an input grab; the drain makes the window exist before the form
    // is returned.
    XtPopup(shell, XtGrabNone);
    drain();
    return form;
}

void ToolkitHarness::drain() {
    // XSync waits until the server has handled every request without discarding the events it sent
    // back.
    XSync(display_, False);
    while (XtAppPending(app_) & (XtIMXEvent | XtIMTimer | XtIMAlternateInput))
        XtAppProcessEvent(app_, XtIMAll);
}

bool ToolkitHarness::runUntil(const std::function<bool()> &done, int timeoutMs) {
    bool expired = false;
    // A captureless lambda converts to the plain timer callback; it sets expired through the
    // pointer passed as client data.
    XtIntervalId timer = XtAppAddTimeOut(
        app_, static_cast<unsigned long>(timeoutMs),
        [](XtPointer flag, XtIntervalId *) { *static_cast<bool *>(flag) = true; }, &expired);
    while (!done() && !expired) XtAppProcessEvent(app_, XtIMAll);
    // Removed when not fired, so the timer cannot write to expired after this function returns.
    if (!expired) XtRemoveTimeOut(timer);
    // Checked again, so a condition that came true just as the timer fired still counts.
    return done();
}

std::vector<Widget> ToolkitHarness::findDialogs(const char *name, const char *title) const {
    std::vector<Widget> found;
    collect(topLevel_, name, title, found);
    return found;
}

Widget ToolkitHarness::findDialog(const char *name, const char *title) const {
    std::vector<Widget> found = findDialogs(name, title);
    // The last match in walk order, or null when none.
    return found.empty() ? nullptr : found.back();
}

std::vector<std::string> ToolkitHarness::messagesOf(const char *name, const char *title) const {
    std::vector<std::string> messages;
    for (Widget dialog : findDialogs(name, title)) messages.push_back(messageOf(dialog));
    return messages;
}

void ToolkitHarness::dismissAll(const char *name, const char *title) {
    for (Widget dialog : findDialogs(name, title))
        activate(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
    drain();
}

std::string ToolkitHarness::messageOf(Widget dialog) {
    XmString message = nullptr;
    XtVaGetValues(dialog, XmNmessageString, &message, nullptr);
    // A dialog with no message gives an empty string.
    if (!message) return {};
    char *text = static_cast<char *>(
        XmStringUnparse(message, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                        XmOUTPUT_ALL));
    // The XmString and the unparsed text are both freed after the text is copied into result.
    XmStringFree(message);
    std::string result = text ? text : "";
    XtFree(text);
    return result;
}

// Only registers the answer; it is given later, when the event loop goes idle with the question
// dialog up.
void ToolkitHarness::answerNextQuestion(Answer answer, std::function<void()> whileAsked) {
    XtAppAddWorkProc(app_, answerWhenAsked,
                     new PendingAnswer{this, answer, std::move(whileAsked)});
}

void ToolkitHarness::pressMenuButton(Widget button) {
    XEvent event{};
    event.xbutton.type = ButtonRelease;
    event.xbutton.display = display_;
    // A gadget has no window of its own, so the event falls back to the test shell's window.
    event.xbutton.window = XtWindow(button) ? XtWindow(button) : XtWindow(shell_);
    event.xbutton.time = CurrentTime;
    event.xbutton.button = Button1;
    XtCallActionProc(button, "ArmAndActivate", &event, nullptr, 0);
    drain();
}

bool ToolkitHarness::answerFileDialog(const char *title, const std::string &text) {
    Widget dialog = findDialog("filesb", title);
    if (!dialog)
        return false;
    XmTextFieldSetString(XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT),
                         const_cast<char *>(text.c_str()));
    activate(XmFileSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
    drain();
    return true;
}

void ToolkitHarness::activate(Widget button) {
    // A bare callback struct with no event; nothing is processed until the caller drains.
    XmPushButtonCallbackStruct cbs{};
    cbs.reason = XmCR_ACTIVATE;
    cbs.click_count = 1;
    XtCallCallbacks(button, XmNactivateCallback, &cbs);
}

void ToolkitHarness::press(Widget button) {
    activate(button);
    drain();
}

void ToolkitHarness::closeWindow(Widget shell) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display_;
    event.xclient.window = XtWindow(shell);
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Sent with no event mask and only flushed; the shell handles it when the event loop next
    // runs.
    XSendEvent(display_, XtWindow(shell), False, NoEventMask, &event);
    XFlush(display_);
}

std::vector<std::string> ListLines(Widget list) {
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        char *text = static_cast<char *>(XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT,
                                                         XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        lines.emplace_back(text ? text : "");
        XtFree(text);
    }
    return lines;
}

std::string FieldText(Widget field) {
    // Text fields and multi-line texts have different getters, so the widget's class picks one.
    char *text = XmIsTextField(field) ? XmTextFieldGetString(field) : XmTextGetString(field);
    std::string result = text ? text : "";
    XtFree(text);
    return result;
}

bool ToolkitHarness::screenshot(const std::string &pngPath) {
    // ImageMagick's import captures the root window of the private display.
    return runQuietly({"import", "-display", displayName_, "-window", "root", pngPath}) == 0;
}

bool ToolkitHarness::windowScreenshot(Widget w, const std::string &pngPath) {
    if (!w || !XtIsRealized(w)) return false;
    drain();
    // A directory is made only for a path with a directory part other than the root: "shots/a.png"
    // makes "shots"; "a.png" and "/a.png" make none.
    const size_t slash = pngPath.rfind('/');
    if (slash != std::string::npos && slash > 0 &&
        runQuietly({"mkdir", "-p", pngPath.substr(0, slash)}) != 0)
        return false;
    // import takes the X window id as a decimal number.
    const std::string id = std::to_string(XtWindow(w));
    return runQuietly({"import", "-display", displayName_, "-window", id, pngPath}) == 0;
}

}  // namespace pallasite::testing
