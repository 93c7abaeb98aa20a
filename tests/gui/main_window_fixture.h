// Test support for the main window's tests: the window in a shell of its own, with the ways a
// test presses its buttons and reads the dialogs it puts up.
#pragma once

#include "convert/dsrc_data.h"
#include "convert/pallasitedata.h"
#include "gui/main_window.h"
#include "toolkit/file_button_print.h"
#include "toolkit_harness.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace pallasite::testing {

// The main window in a shell of its own, deleted with the test.
struct MainWindow {
    MainWindow() {
        ToolkitHarness &h = ToolkitHarness::get();
        shellForm = h.newShellForm("mainShell");
        window = new Pallasite_form("Pallasite_form", shellForm);
        window->manage();
        h.drain();
    }
    ~MainWindow() {
        delete window;
        XtDestroyWidget(XtParent(shellForm));
        ToolkitHarness::get().drain();
    }
    Pallasitedata *document() const { return window->getDocument(); }
    bool itemsOn() const { return XtIsSensitive(window->getItemsButton()); }
    bool fileAttOn() const { return XtIsSensitive(window->getFileAttButton()); }
    void press(Widget button) const { ToolkitHarness::get().pressMenuButton(button); }
    void pressFile(const char *name) const { press(window->fileMenu()->button(name)); }
    // Gives the document one item (its attributes as made).
    void addItem() const {
        LinkList **head = document()->sourceList();
        *head = LinkAppend(*head, new Dsrc_Data(LinkCount(*head) + 1));
    }
    // The messages of the dialogs titled title that action puts up, in the order of the
    // widget tree.
    static std::vector<std::string> posted(const char *title, const std::function<void()> &action) {
        ToolkitHarness &h = ToolkitHarness::get();
        const std::vector<Widget> before = h.findDialogs("dialog", title);
        action();
        std::vector<std::string> messages;
        for (Widget dialog : h.findDialogs("dialog", title))
            if (std::find(before.begin(), before.end(), dialog) == before.end())
                messages.push_back(ToolkitHarness::messageOf(dialog));
        return messages;
    }
    using Messages = std::vector<std::string>;
    Widget shellForm;
    Pallasite_form *window;
};

}  // namespace pallasite::testing
