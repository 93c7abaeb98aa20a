/*
 * Tests the toolkit's dialog, list, option-menu, label and cursor helpers on live widgets, all
 * through the shared ToolkitHarness singleton. AskUser waits for an answer, so each AskUser test
 * queues one with answerNextQuestion before the call. The optional lambda runs while the question
 * dialog is up, which is when the test reads its message and buttons. Widgets are created under
 * h.area() or h.shell(), and h.drain() runs pending events before any check of what is mapped,
 * managed or gone.
 */
#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "toolkit/dialogs.h"

#include "test_env.h"
#include "toolkit_harness.h"
#include "util/linklist.h"

#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <cstdio>
#include <string>

namespace {

using pallasite::testing::ReadFile;
using pallasite::testing::TempDirectory;
using pallasite::testing::ToolkitHarness;

// The fourth case repeats Yes after a Close, so it shows that a question dialog dismissed by the
// window manager can still be shown and answered.
TEST(AskUserTest, YesNoAndCloseOnTheFirstWidgetAsked) {
    ToolkitHarness &h = ToolkitHarness::get();
    struct Case {
        ToolkitHarness::Answer answer;
        bool expected;
    } cases[] = {
        {ToolkitHarness::Answer::Yes, true},
        {ToolkitHarness::Answer::No, false},
        {ToolkitHarness::Answer::Close, false},  // the window manager closed it
        {ToolkitHarness::Answer::Yes, true},     // the dialog is reused
    };
    int asked = 0;
    for (const Case &c : cases) {
        std::string shown;
        h.answerNextQuestion(c.answer, [&] {
            Widget dialog = h.findDialog("dialog", "Query?");
            shown = ToolkitHarness::messageOf(dialog);
            EXPECT_FALSE(XtIsSensitive(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON)));
        });
        // ++asked numbers the questions 1 to 4, e.g. "Question 3?" for the Close case, so a
        // message left over from an earlier case fails the check on shown.
        const std::string question = "Question " + std::to_string(++asked) + "?";
        EXPECT_EQ(AskUser(h.shell(), question.c_str()), c.expected) << question;
        EXPECT_EQ(shown, question);
        // Without draining the events, the popdown may not have happened yet and findDialog could
        // still find the dialog.
        h.drain();
        EXPECT_EQ(h.findDialog("dialog", "Query?"), nullptr) << "still up after " << question;
    }
}

// The first dialog belongs to a shell that is destroyed here, so the next AskUser must build a new
// dialog under h.shell(). The third call then checks that the new dialog is reused.
TEST(AskUserTest, QuestionDialogGoneWithItsFirstWidgetIsMadeAgain) {
    ToolkitHarness &h = ToolkitHarness::get();
    Widget form = h.newShellForm("shortLived");
    h.answerNextQuestion(ToolkitHarness::Answer::Yes);
    EXPECT_TRUE(AskUser(form, "First?"));  // the dialog lives under this form
    // XtParent(form) is the shell made by newShellForm. Destroying it also destroys the question
    // dialog under it.
    XtDestroyWidget(XtParent(form));
    h.drain();
    h.answerNextQuestion(ToolkitHarness::Answer::No);
    EXPECT_FALSE(AskUser(h.shell(), "Second?"));
    h.answerNextQuestion(ToolkitHarness::Answer::Yes);
    EXPECT_TRUE(AskUser(h.shell(), "Third?"));
}

// The main shell is unmapped first, and AskUser is given h.area(), a child widget, rather than the
// shell itself.
TEST(AskUserTest, MapsAnUnmappedMainWindowBeforeAsking) {
    ToolkitHarness &h = ToolkitHarness::get();
    XUnmapWindow(h.display(), XtWindow(h.shell()));
    h.drain();
    int mapState = -1;
    // The map state is read while the question is up. IsViewable there shows that AskUser mapped
    // the shell before showing the dialog.
    h.answerNextQuestion(ToolkitHarness::Answer::No, [&] {
        XWindowAttributes attributes;
        XGetWindowAttributes(h.display(), XtWindow(h.shell()), &attributes);
        mapState = attributes.map_state;
    });
    EXPECT_FALSE(AskUser(h.area(), "Anyone there?"));
    EXPECT_EQ(mapState, IsViewable);
}

// Two calls with different types and titles must give two separate dialogs, both still up at the
// same time.
TEST(PostDialogTest, OnlyOkAndOneDialogPerCall) {
    ToolkitHarness &h = ToolkitHarness::get();
    Widget first = PostDialog(h.shell(), kDialogError, "Something failed", "Error!");
    Widget second = PostDialog(h.shell(), kDialogMessage, "Done", "Status");
    h.drain();
    EXPECT_NE(first, second);
    ASSERT_EQ(h.findDialog("dialog", "Error!"), first);
    ASSERT_EQ(h.findDialog("dialog", "Status"), second);
    EXPECT_EQ(ToolkitHarness::messageOf(first), "Something failed");
    unsigned char type = 0;
    XtVaGetValues(first, XmNdialogType, &type, nullptr);
    EXPECT_EQ(type, XmDIALOG_ERROR);
    EXPECT_TRUE(XtIsManaged(XmMessageBoxGetChild(first, XmDIALOG_OK_BUTTON)));
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(first, XmDIALOG_CANCEL_BUTTON)));
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(first, XmDIALOG_HELP_BUTTON)));
    // What the user sees: both dialogs on the screen.
    TempDirectory dir;
    ASSERT_TRUE(h.screenshot(dir.file("dialogs.png")));
    // "\x89PNG" is the start of the PNG signature. It shows that screenshot wrote an image file.
    EXPECT_EQ(ReadFile(dir.file("dialogs.png")).substr(0, 4), "\x89PNG");

    // OK dismisses the dialog; the other stays.
    ToolkitHarness::activate(XmMessageBoxGetChild(first, XmDIALOG_OK_BUTTON));
    h.drain();
    EXPECT_EQ(h.findDialog("dialog", "Error!"), nullptr);
    EXPECT_EQ(h.findDialog("dialog", "Status"), second);
}

// A shared callback that counts calls through the int pointer given as client data. Both the list
// selections and the option-menu activations use it.
void countSelections(Widget, XtPointer counter, XtPointer) { ++*static_cast<int *>(counter); }

TEST(ListFunctionsTest, SelectionDataAndTexts) {
    ToolkitHarness &h = ToolkitHarness::get();
    Widget list = XtVaCreateManagedWidget("list", xmListWidgetClass, h.area(),
                                          XmNselectionPolicy, XmSINGLE_SELECT, nullptr);
    int selections = 0;
    XtAddCallback(list, XmNsingleSelectionCallback, countSelections, &selections);
    char alpha[] = "alpha", beta[] = "beta", gamma[] = "gamma";
    LinkList *texts = LinkAppend(LinkAppend(LinkAppend(nullptr, alpha), beta), gamma);
    XmeListSetItems(list, texts);
    h.drain();

    // Nothing selected.
    EXPECT_EQ(XmeListGetSelectedPos(list), 0);
    EXPECT_EQ(XmeListGetSelectedData(list), nullptr);
    EXPECT_EQ(XmeListGetSelectedText(list), nullptr);
    // Positions are 1-based, and 0 means the text was not found.
    EXPECT_EQ(XmeListItemPos(list, "delta"), 0);
    EXPECT_EQ(XmeListItemPos(list, "gamma"), 3);
    EXPECT_EQ(reinterpret_cast<LinkList *>(XmeListGetResource(list, XmNuserData)), texts);

    XmeListSelectItem(list, "beta");
    EXPECT_EQ(selections, 1);  // the selection callbacks ran
    EXPECT_EQ(XmeListGetSelectedPos(list), 2);
    EXPECT_EQ(XmeListGetSelectedData(list), beta);
    char *text = XmeListGetSelectedText(list);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "beta");
    // The returned text belongs to the caller and is freed with XtFree.
    XtFree(text);

    // Adding "first" at position 1 moves the other items down by one.
    XmeListAddItem(list, "first", 1);
    EXPECT_EQ(XmeListItemPos(list, "first"), 1);

    int values[] = {10, 20};
    LinkList *numbers = LinkAppend(LinkAppend(nullptr, &values[0]), &values[1]);
    // The formatter gets the buffer, the item's data and a 0-based index. Index 0 with value 10
    // gives "0: 10", which then sits at list position 1.
    XmeListSetItemsFormatted(list, numbers, [](char *buffer, void *data, int index) {
        std::snprintf(buffer, 80, "%d: %d", index, *static_cast<int *>(data));
    });
    EXPECT_EQ(XmeListItemPos(list, "0: 10"), 1);
    EXPECT_EQ(XmeListItemPos(list, "1: 20"), 2);
    XmeListSelectItem(list, "1: 20");
    EXPECT_EQ(XmeListGetSelectedData(list), &values[1]);

    // The list is destroyed before the LinkLists it was given are freed.
    XtDestroyWidget(list);
    LinkFree(texts);
    LinkFree(numbers);
}

TEST(OptionMenuTest, SetIndexRunsTheButtonsCallbacksEvenWhenCurrent) {
    ToolkitHarness &h = ToolkitHarness::get();
    XmeOptionMenu menu;
    menu.pulldown = XmCreatePulldownMenu(h.area(), const_cast<char *>("pulldown"), nullptr, 0);
    int activated[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::string name = "choice" + std::to_string(i);
        Widget button = XtVaCreateManagedWidget(name.c_str(), xmPushButtonWidgetClass,
                                                menu.pulldown, nullptr);
        XtAddCallback(button, XmNactivateCallback, countSelections, &activated[i]);
        menu.buttons.push_back(button);
    }
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, menu.pulldown);
    menu.optionMenu = XmCreateOptionMenu(h.area(), const_cast<char *>("option"), args, 1);
    XtManageChild(menu.optionMenu);
    h.drain();

    XmeOptionMenuSetIndex(&menu, 2);
    EXPECT_EQ(XmeOptionMenuGetIndex(menu.optionMenu), 2);
    // Setting the index that is already current still runs the button's callback, so activated[2]
    // reaches 2 while the other two counts stay 0.
    XmeOptionMenuSetIndex(&menu, 2);
    EXPECT_EQ(activated[2], 2);
    EXPECT_EQ(activated[0] + activated[1], 0);
    XmeOptionMenuSetIndex(&menu, 0);
    EXPECT_EQ(XmeOptionMenuGetIndex(menu.optionMenu), 0);
    EXPECT_EQ(activated[0], 1);
}

TEST(LabelAndCursorTest, LabelTextAndWatchCursorOnUnrealizedWidget) {
    ToolkitHarness &h = ToolkitHarness::get();
    Widget label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, h.area(), nullptr);
    XmeLabelSetString(label, "Ready");
    XmString shown = nullptr;
    XtVaGetValues(label, XmNlabelString, &shown, nullptr);
    char *text = static_cast<char *>(
        XmStringUnparse(shown, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    EXPECT_STREQ(text, "Ready");
    XtFree(text);
    XmStringFree(shown);

    // Not realized: nothing to define a cursor on, and nothing fails.
    Widget hidden = XtCreateWidget("hidden", xmLabelWidgetClass, h.area(), nullptr, 0);
    // The label was created but never realized, so it has no window for a cursor. On and Off must
    // still return without error.
    WatchCursorOn(hidden);
    WatchCursorOff(hidden);
    WatchCursorOn(h.shell());
    WatchCursorOn(h.shell());
    // Two Ons on the shell are ended by a single Off.
    WatchCursorOff(h.shell());  // one Off ends any number of Ons
    h.drain();
    XtDestroyWidget(hidden);
    XtDestroyWidget(label);
}

}  // namespace
