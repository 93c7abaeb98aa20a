/*
 * Starts window mode: opens the display, builds a hidden application shell and a visible popup
 * shell stored in appShell, routes a conversion's notices and questions through dialogs over that
 * shell, then hands control to the Xt event loop.
 */
#include "gui/window_main.h"

#include <Xm/RepType.h>
#include <X11/Shell.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "convert/run.h"
#include "gui/main_window.h"
#include "toolkit/dialogs.h"

Widget appShell = nullptr;

namespace {

void ShellDestroyed(Widget, XtPointer, XtPointer) {
    // Destroying the top-level shell ends the whole process with status 0.
    std::exit(0);
}

}  // namespace

void InstallRunDialogs() {
    RunDialogs dialogs;
    dialogs.post = [](int kind, const std::string &title, const std::string &text) {
        // The lambdas capture nothing and read appShell when called, so it must be set before a
        // conversion posts anything.
        PostDialog(appShell, kind, text.c_str(), title.c_str());
    };
    dialogs.ask = [](const std::string &question) { return AskUser(appShell, question.c_str()); };
    SetRunDialogs(std::move(dialogs));
}

int RunPallasiteWindow(int argc, char **argv) {
    std::fflush(stdout);  // the command line's notices come before anything of the window
    XtAppContext app = nullptr;
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    // argc and argv go by address so the toolkit removes the options it takes.
    Display *display = XtOpenDisplay(app, nullptr, nullptr, "QUARN", nullptr, 0, &argc, argv);
    if (!display) {
        std::fprintf(stderr, "Error: Can't open display: %s\n", XDisplayName(nullptr));
        XtDestroyApplicationContext(app);
        return 1;
    }
    registerStringConverters(app);
    XmRepTypeInstallTearOffModelConverter();

    Widget top = XtVaAppCreateShell(nullptr, "QUARN", applicationShellWidgetClass, display,
                                    XmNmappedWhenManaged, False, nullptr);
    appShell = XtVaCreatePopupShell("topLevelShell", topLevelShellWidgetClass, top, XmNtitle,
                                    "Pallasite", nullptr);
    XtAddCallback(appShell, XmNdestroyCallback, ShellDestroyed, nullptr);

    InstallRunDialogs();

    auto *window = new Pallasite_form("Pallasite_form");
    window->create(appShell);
    window->manage();
    XtPopup(appShell, XtGrabNone);
    XtAppMainLoop(app);
    return 0;
}
