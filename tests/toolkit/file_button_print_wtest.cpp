/*
 * Drives the FileButtonPrint File menu through the toolkit harness and checks the window title,
 * the current file name and what reaches a document that records its calls. RecordingDocument logs
 * each new, open and save, and returns a settable result, so opens and saves can fail without
 * touching the disk. MenuWindow builds a shell, form and menu bar around one menu and binds it to
 * that document with the "*.PLX" pattern, a default name and an app title. Tests press buttons by
 * widget name and answer file dialogs or Yes/No questions through the harness; the quit test runs
 * in a child process forked by EXPECT_EXIT.
 */
#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "toolkit/file_button_print.h"

#include "convert/document.h"
#include "convert/pallasitedata.h"
#include "golden_document.h"
#include "stdout_capture.h"
#include "test_env.h"
#include "toolkit_harness.h"

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <sys/utsname.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using pallasite::testing::PathExists;
using pallasite::testing::WrittenDocument;
using pallasite::testing::ScopedEnv;
using pallasite::testing::StdoutCapture;
using pallasite::testing::TempDirectory;
using pallasite::testing::ToolkitHarness;
using pallasite::testing::WriteFile;

// A document that records the paths it was asked to open and save and answers with result.
class RecordingDocument : public Document {
  public:
    // New is recorded and always passes to the base Document, since result is not consulted here.
    int newDocument() override {
        calls.push_back("new");
        return Document::newDocument();
    }
    int open(const char *path) override {
        calls.push_back(std::string("open ") + path);
        // A result other than 1 returns before the base open is reached, so a failed open leaves
        // the document's content as it was; 1 falls through to the real open.
        if (result != 1) return result;
        return Document::open(path);
    }
    int save(const char *path) override {
        calls.push_back(std::string("save ") + path);
        // As in open, a result other than 1 returns before the base save, so no file is written.
        if (result != 1) return result;
        return Document::save(path);
    }
    // One entry per call in call order, such as "open /data/jobs/first.PLX"; tests clear it before
    // a step so the comparison covers only that step.
    std::vector<std::string> calls;
    // 1 passes calls through to Document; tests set 0 to stand for a missing or malformed file.
    int result = 1;
};

// The title holds the host's node name, so expected titles are built from uname at run time
// instead of from a fixed string.
std::string hostName() {
    utsname host{};
    uname(&host);
    return host.nodename;
}

// A main window's skeleton: shell, form, menu bar, and the File menu bound to a document.
struct MenuWindow {
    // The menu is created on the managed menu bar and fully configured before drain() runs pending
    // events, so each test starts from a settled window.
    explicit MenuWindow(RecordingDocument *document) {
        ToolkitHarness &h = ToolkitHarness::get();
        form = h.newShellForm("menuShell");
        menuBar = XmCreateMenuBar(form, const_cast<char *>("menuBar"), nullptr, 0);
        XtManageChild(menuBar);
        menu = new FileButtonPrint("fileButtonPrint", menuBar);
        menu->manage();
        menu->setDocument(document, "*.PLX");
        menu->setDefaultFileName("untitled.PLX");
        menu->setAppTitle("Pallasite");
        h.drain();
    }
    // The menu object is deleted first; destroying the shell, the form's parent, then takes the
    // form, the menu bar and their widgets with it.
    ~MenuWindow() {
        delete menu;
        XtDestroyWidget(XtParent(form));
    }
    std::string title() const {
        char *text = nullptr;
        // The title is a resource of the shell, not of the form; a null value gives "" instead of
        // building a string from null.
        XtVaGetValues(XtParent(form), XmNtitle, &text, nullptr);
        return text ? text : "";
    }
    // Buttons are found by widget name, for example "openButton2".
    void press(const char *button) { ToolkitHarness::get().pressMenuButton(menu->button(button)); }
    // Answers the managed file dialog titled title with text, then OK.
    void answerFileDialog(const char *title, const std::string &text) {
        // An ASSERT inside this void helper returns from the helper only, so the test goes on
        // after a missing dialog; the failure names the dialog's title.
        ASSERT_TRUE(ToolkitHarness::get().answerFileDialog(title, text)) << title;
    }
    Widget form, menuBar;
    FileButtonPrint *menu;
};

// For a host named h, "first.PLX" gives "Pallasite - [h] - first.PLX".
std::string titleFor(const std::string &file) {
    return "Pallasite - [" + hostName() + "] - " + file;
}

// Walks Open, Save As and New in turn, checking the title, the untitled flag and the recorded
// calls after each step.
TEST(FileButtonPrintTest, TitleAfterStartNewOpenAndSaveAs) {
    ToolkitHarness &h = ToolkitHarness::get();
    RecordingDocument document;
    MenuWindow window(&document);
    EXPECT_EQ(window.title(), titleFor("untitled.PLX"));
    EXPECT_TRUE(window.menu->untitled());

    window.press("openButton2");
    // The title shows only the base name, while currentFile keeps the full path.
    window.answerFileDialog("Open File", "/data/jobs/first.PLX");
    EXPECT_EQ(window.title(), titleFor("first.PLX"));
    EXPECT_STREQ(window.menu->currentFile(), "/data/jobs/first.PLX");
    EXPECT_FALSE(window.menu->untitled());

    window.press("saveAsButton2");
    // The name is typed without an extension; the calls below show it saved as second.PLX.
    window.answerFileDialog("Save As", "/data/jobs/second");
    EXPECT_EQ(window.title(), titleFor("second.PLX"));

    window.press("newButton2");
    EXPECT_EQ(window.title(), titleFor("untitled.PLX"));
    EXPECT_TRUE(window.menu->untitled());
    // New on an unmodified document records only "new": no question is asked and nothing is saved
    // first.
    EXPECT_EQ(document.calls, (std::vector<std::string>{"open /data/jobs/first.PLX",
                                                        "save /data/jobs/second.PLX", "new"}));
    // The menu reads New, Open, Save, Save As, Delete, Print, Quit.
    short position = -1;
    // XmNpositionIndex counts from 0, so 5 is the sixth entry, Print.
    XtVaGetValues(window.menu->button("printButton"), XmNpositionIndex, &position, nullptr);
    EXPECT_EQ(position, 5);
    (void)h;
}

// Each case clears calls and runs one Save As; the extension replaces whatever follows the last
// dot of the base name, so "/d/name.txt" becomes "/d/name.PLX", while a dot in the directory, as
// in "/d.x/name", is left alone.
TEST(FileButtonPrintTest, SaveAsForcesTheExtension) {
    RecordingDocument document;
    MenuWindow window(&document);
    struct Case {
        const char *typed, *saved;
    } cases[] = {
        {"/d/name", "/d/name.PLX"},
        {"/d/name.txt", "/d/name.PLX"},
        {"/d/name.PLX", "/d/name.PLX"},
        {"/d.x/name", "/d.x/name.PLX"},  // a dot in a directory changes nothing
        {"plain", "plain.PLX"},
    };
    for (const Case &c : cases) {
        document.calls.clear();
        window.press("saveAsButton2");
        window.answerFileDialog("Save As", c.typed);
        EXPECT_EQ(document.calls, std::vector<std::string>{std::string("save ") + c.saved})
            << c.typed;
        // The current file becomes the saved name, forced extension included.
        EXPECT_STREQ(window.menu->currentFile(), c.saved);
    }
}

// With a modified document, answering No to the unsaved-changes question leaves the document, the
// name and the title as they were.
TEST(FileButtonPrintTest, NewOnAModifiedDocumentAnsweredNoChangesNothing) {
    ToolkitHarness &h = ToolkitHarness::get();
    RecordingDocument document;
    MenuWindow window(&document);
    window.press("openButton2");
    window.answerFileDialog("Open File", "/jobs/kept.PLX");
    document.calls.clear();
    // Marked modified after the calls are cleared, so the calls reflect only what New does.
    document.setModified();
    // The answer is queued before the press; the lambda runs while the question is shown, so it
    // can read the message before it is answered.
    h.answerNextQuestion(ToolkitHarness::Answer::No, [&] {
        EXPECT_EQ(ToolkitHarness::messageOf(h.findDialog("dialog", "Query?")),
                  "Unsaved changes!  Do you wish to continue?");
    });
    window.press("newButton2");
    // No "new" call: the document was not reset.
    EXPECT_TRUE(document.calls.empty());
    EXPECT_TRUE(document.isModified());
    EXPECT_STREQ(window.menu->currentFile(), "/jobs/kept.PLX");
    EXPECT_EQ(window.title(), titleFor("kept.PLX"));
}

// Save while untitled writes nothing under the default name and opens Save As instead.
TEST(FileButtonPrintTest, SaveOfAnUntitledDocumentOpensSaveAs) {
    ToolkitHarness &h = ToolkitHarness::get();
    RecordingDocument document;
    MenuWindow window(&document);
    window.press("saveButton2");
    EXPECT_TRUE(document.calls.empty());  // the default name is not written
    EXPECT_NE(h.findDialog("filesb", "Save As"), nullptr);
}

TEST(FileButtonPrintTest, FailedOpenKeepsDocumentNameAndTitle) {
    ToolkitHarness &h = ToolkitHarness::get();
    RecordingDocument document;
    MenuWindow window(&document);
    // RecordingDocument::open now returns 0 before the base open runs.
    document.result = 0;  // missing or malformed
    window.press("openButton2");
    window.answerFileDialog("Open File", "/jobs/broken.PLX");
    Widget error = h.findDialog("dialog", "Error!");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(ToolkitHarness::messageOf(error), "Error while opening /jobs/broken.PLX!");
    // After the failure the name goes back to the default and the menu counts as untitled again.
    EXPECT_STREQ(window.menu->currentFile(), "untitled.PLX");
    EXPECT_TRUE(window.menu->untitled());
    EXPECT_EQ(window.title(), titleFor("untitled.PLX"));
    // The next Save asks for a name instead of writing over the broken file.
    document.calls.clear();
    window.press("saveButton2");
    EXPECT_TRUE(document.calls.empty());
    EXPECT_NE(h.findDialog("filesb", "Save As"), nullptr);
}

// The operations nothing in the program calls: opening by name (a failure changes no name, as
// Open does), and the current file's base name and directory.
TEST(FileButtonPrintTest, OpenByNameAndTheCurrentFilesParts) {
    // For the default name the base name drops the extension, and the directory is "./".
    RecordingDocument document;
    MenuWindow window(&document);
    EXPECT_STREQ(window.menu->fileBaseName(), "untitled");
    EXPECT_STREQ(window.menu->fileDirectory(), "./");
    document.result = 0;
    // A failing openFileByName keeps the default name, untitled state and title, as a failed Open
    // does.
    window.menu->openFileByName("/jobs/broken.PLX");
    EXPECT_STREQ(window.menu->currentFile(), "untitled.PLX");
    EXPECT_TRUE(window.menu->untitled());
    EXPECT_EQ(window.title(), titleFor("untitled.PLX"));
    document.result = 1;
    // The name has two dots; only the final ".PLX" is dropped, so the base name is "good.v2".
    window.menu->openFileByName("/jobs/good.v2.PLX");
    EXPECT_STREQ(window.menu->currentFile(), "/jobs/good.v2.PLX");
    EXPECT_FALSE(window.menu->untitled());
    EXPECT_EQ(window.title(), titleFor("good.v2.PLX"));  // the title shows the base name
    EXPECT_STREQ(window.menu->fileBaseName(), "good.v2");
    EXPECT_STREQ(window.menu->fileDirectory(), "/jobs/");
}

// Uses the real Pallasitedata document instead of RecordingDocument, with one name that does not
// exist and one file holding text that is no document; the content written before and after each
// attempt must match.
TEST(FileButtonPrintTest, OpenOfAMissingOrMalformedFileKeepsTheConvertersDocument) {
    ToolkitHarness &h = ToolkitHarness::get();
    TempDirectory dir;
    WriteFile(dir.file("malformed.PLX"), "this is no document\n");
    Pallasitedata document;
    const std::string before = WrittenDocument(document);
    // Built by hand because MenuWindow takes only a RecordingDocument.
    Widget form = h.newShellForm("converterShell");
    Widget menuBar = XmCreateMenuBar(form, const_cast<char *>("menuBar"), nullptr, 0);
    XtManageChild(menuBar);
    FileButtonPrint menu("fileButtonPrint", menuBar);
    menu.manage();
    menu.setDocument(&document, "*.PLX");
    menu.setDefaultFileName("untitled.PLX");
    menu.setAppTitle("Pallasite");
    for (const std::string &name : {dir.file("missing.PLX"), dir.file("malformed.PLX")}) {
        h.pressMenuButton(menu.button("openButton2"));
        Widget dialog = h.findDialog("filesb", "Open File");
        ASSERT_NE(dialog, nullptr);
        // The dialog is answered directly: the name goes into the selection box's text field, OK
        // is activated, and drain() runs the resulting callbacks.
        XmTextFieldSetString(XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT),
                             const_cast<char *>(name.c_str()));
        ToolkitHarness::activate(XmFileSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
        h.drain();
        Widget error = h.findDialog("dialog", "Error!");
        ASSERT_NE(error, nullptr) << name;
        EXPECT_EQ(ToolkitHarness::messageOf(error), "Error while opening " + name + "!");
        // The error box is closed with OK before the next name is tried.
        ToolkitHarness::activate(XmMessageBoxGetChild(error, XmDIALOG_OK_BUTTON));
        EXPECT_STREQ(menu.currentFile(), "untitled.PLX");
        EXPECT_TRUE(menu.untitled());
        EXPECT_EQ(WrittenDocument(document), before);
    }
    XtDestroyWidget(XtParent(form));
}

// 149 characters is the longest name accepted, and 150 is refused by both Open and Save As; a name
// that selects no file is also ignored.
TEST(FileButtonPrintTest, NamesOverTheLimitAndEmptySelections) {
    ToolkitHarness &h = ToolkitHarness::get();
    RecordingDocument document;
    MenuWindow window(&document);
    // 1 + 144 + 4 = 149 characters.
    const std::string longest = "/" + std::string(144, 'a') + ".PLX";  // 149 characters
    window.press("openButton2");
    window.answerFileDialog("Open File", longest);
    EXPECT_EQ(window.menu->currentFile(), longest);

    document.calls.clear();
    // 1 + 145 + 4 = 150 characters, one over the limit: no open is recorded.
    const std::string tooLong = "/" + std::string(145, 'b') + ".PLX";  // 150 characters
    window.press("openButton2");
    window.answerFileDialog("Open File", tooLong);
    // Save As: 146 characters become 150 with the extension.
    window.press("saveAsButton2");
    // 146 typed characters plus ".PLX" make 150, so this Save As is refused as well.
    window.answerFileDialog("Save As", "/" + std::string(145, 'c'));
    EXPECT_TRUE(document.calls.empty());
    // The reason comes first, on a line of its own, then the name's first and last 38
    // characters: "/" and 37 b, and 34 b with ".PLX" (the forced extension included for Save
    // As). The messages read here leave out the line break.
    const std::string reason = "The file name is longer than 149 characters!";
    // Each message holds the reason, then the name's first 38 characters, "..." and its last 38;
    // for the Open name that is "/" plus 37 b, then 34 b plus ".PLX".
    EXPECT_EQ(h.messagesOf("dialog", "Error!"),
              (std::vector<std::string>{
                  reason + "/" + std::string(37, 'b') + "..." + std::string(34, 'b') + ".PLX",
                  reason + "/" + std::string(37, 'c') + "..." + std::string(34, 'c') + ".PLX"}));
    // Neither dialog is wider than the screen.
    for (Widget dialog : h.findDialogs("dialog", "Error!")) {
        XmString message = nullptr;
        XtVaGetValues(dialog, XmNmessageString, &message, nullptr);
        // Two lines: the reason and the shortened name.
        EXPECT_EQ(XmStringLineCount(message), 2);
        XmStringFree(message);
        Dimension width = 0;
        XtVaGetValues(XtParent(dialog), XmNwidth, &width, nullptr);
        EXPECT_LT(width, WidthOfScreen(XtScreen(dialog)));
    }
    // After both refusals the last accepted name stays current.
    EXPECT_EQ(window.menu->currentFile(), longest);

    StdoutCapture out;
    window.press("openButton2");
    // A path ending in "/" names no file: the menu prints a notice to stdout and calls nothing on
    // the document.
    window.answerFileDialog("Open File", "/jobs/");  // a directory
    EXPECT_EQ(out.Finish(), "No file selected...\n");
    EXPECT_TRUE(document.calls.empty());
    EXPECT_EQ(window.menu->currentFile(), longest);

    // A window title over 99 characters is cut.
    EXPECT_EQ(window.title().size(), FileButtonPrint::kMaxTitle);
}

// Run twice on the same file: No keeps it and Yes removes it, and in both runs the question names
// the file and the delete callback receives its name.
TEST(FileButtonPrintTest, DeleteAsksThenRemoves) {
    ToolkitHarness &h = ToolkitHarness::get();
    RecordingDocument document;
    MenuWindow window(&document);
    TempDirectory dir;
    const std::string victim = dir.file("old.PLX");
    WriteFile(victim, "x");
    std::string told;
    // The callback gets the data pointer passed here and the chosen name, which it copies into
    // told.
    window.menu->setDeleteCallback(
        [](void *data, const char *name) { *static_cast<std::string *>(data) = name; }, &told);
    for (auto answer : {ToolkitHarness::Answer::No, ToolkitHarness::Answer::Yes}) {
        std::string asked;
        h.answerNextQuestion(answer, [&] {
            asked = ToolkitHarness::messageOf(h.findDialog("dialog", "Query?"));
        });
        window.press("deleteButton2");
        window.answerFileDialog("Delete File", victim);
        EXPECT_EQ(asked, "Are you sure you wish to delete " + victim + "?");
        EXPECT_EQ(told, victim);
        EXPECT_EQ(PathExists(victim), answer == ToolkitHarness::Answer::No);
    }
}

// While the busy check returns nonzero, every File action pressed here is ignored: no document
// call and no file dialog.
TEST(FileButtonPrintTest, BusyMenuDoesNothing) {
    ToolkitHarness &h = ToolkitHarness::get();
    RecordingDocument document;
    MenuWindow window(&document);
    int running = 1;
    // The check receives the pointer given with it; the flag stays 1 for the whole test.
    window.menu->setBusyCheck([](void *flag) { return *static_cast<int *>(flag); }, &running);
    for (const char *button : {"newButton2", "openButton2", "saveButton2", "saveAsButton2",
                               "deleteButton2", "quitButton2"})
        window.press(button);
    EXPECT_TRUE(document.calls.empty());
    EXPECT_EQ(h.findDialog("filesb", nullptr), nullptr);
}

// Quit on an unmodified document exits with status 0 and asks nothing; EXPECT_EXIT forks, the
// child calls quit, and the parent checks the exit code and that the callback's line reached
// stderr.
TEST(FileButtonPrintDeathTest, QuitWithoutChangesExitsZeroWithoutAQuestion) {
    RecordingDocument document;
    MenuWindow window(&document);
    // A question would wait for ever (nobody answers it): the test's timeout would end it.
    window.menu->setQuitCallback([](void *) { std::fputs("quit callback ran\n", stderr); },
                                 nullptr);
    // The handler is called directly: the forked child must not talk to the display it shares.
    EXPECT_EXIT(window.menu->quit(nullptr, 0, nullptr), ::testing::ExitedWithCode(0),
                "quit callback ran");
}

}  // namespace
