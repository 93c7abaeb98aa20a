/*
 * Wraps Motif calls so that callers pass plain C strings: the string helpers build an XmString,
 * hand it to the widget and free it before returning. A message dialog is made anew on each
 * PostDialog, while the question dialog is made once and reused. AskUser blocks in its own event
 * loop until AskUserAnswerCB writes into the shared answer word. The list helpers keep a LinkList
 * in the list's userData, so XmeListGetSelectedData works only on a list filled by XmeListSetItems
 * or XmeListSetItemsFormatted.
 */
#include "toolkit/dialogs.h"

#include <cstdio>

#include "util/linklist.h"

#include <X11/cursorfont.h>
#include <Xm/CascadeB.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>

#include <cstring>

namespace {

// The question dialog of the process and its answer word: 0 no answer yet, 1 Yes, 2 No.
Widget questionDialog = nullptr;
int questionAnswer = 0;
// None until the first WatchCursorOn; from then on it is reused for every widget.
Cursor watchCursor = None;

// Motif's prototype takes a non-const char pointer, hence the cast; the caller frees the result
// with XmStringFree.
XmString localized(const char *text) { return XmStringCreateLocalized(const_cast<char *>(text)); }

// The dialog lives under the first widget asked; should that widget be destroyed, the next
// question makes a new one instead of using the dead one.
void questionDialogDestroyed(Widget, XtPointer, XtPointer) { questionDialog = nullptr; }

}  // namespace

// The title and message strings are copied into the dialog at creation, so both can be freed right
// after.
Widget PostDialog(Widget parent, int kind, const char *message, const char *title) {
    XmString titleText = localized(title);
    XmString messageText = localized(message);
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogTitle, titleText), ++n;
    XtSetArg(args[n], XmNmessageString, messageText), ++n;
    Widget dialog = XmCreateMessageDialog(parent, const_cast<char *>("dialog"), args, n);
    // The convenience function sets its own type after the arguments: set ours afterwards.
    XtVaSetValues(dialog, XmNdialogType, static_cast<unsigned char>(kind), nullptr);
    XmStringFree(titleText);
    XmStringFree(messageText);
    // Unmanaging Help and Cancel leaves OK as the only button; the widget is returned so that the
    // caller can keep or destroy it.
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
    XtManageChild(dialog);
    return dialog;
}

// The '!' is appended on standard output only; the dialog shows the message as given.
void PostUserError(Widget parent, const char *message) {
    if (!parent) {
        std::printf("ERROR: %s!\n", message);
        std::fflush(stdout);
        return;
    }
    PostDialog(parent, kDialogError, message, "Error!");
}

// The answer word is shared by all three callbacks; a shell as w marks the popdown call, and any
// other widget the OK or Cancel call.
void AskUserAnswerCB(Widget w, XtPointer answer, XtPointer callData) {
    int *word = static_cast<int *>(answer);
    if (XtIsShell(w)) {
        // Popped down: a window-manager close while no answer was given means No.
        if (*word == 0) *word = 2;
        return;
    }
    // Reasons other than OK and Cancel leave the word unchanged, so AskUser keeps waiting.
    const auto *cbs = static_cast<XmAnyCallbackStruct *>(callData);
    if (cbs->reason == XmCR_OK)
        *word = 1;
    else if (cbs->reason == XmCR_CANCEL)
        *word = 2;
}

// Walks up from w to its shell and maps that shell's window, so that the question appears over a
// visible window.
bool AskUser(Widget w, const char *question) {
    Widget shell = w;
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    XtAppContext app = XtWidgetToApplicationContext(w);
    // Bring the window up to date before the question shows.
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    if (shell && XtWindow(shell)) XMapWindow(XtDisplay(shell), XtWindow(shell));
    // The answer is cleared before each question; without this a previous Yes would end the wait
    // loop at once.
    questionAnswer = 0;
    if (!questionDialog) {
        XmString title = localized("Query?");
        XmString yes = localized("Yes");
        XmString no = localized("No");
        Arg args[4];
        Cardinal n = 0;
        // Primary application modal blocks input to the rest of the application until an answer is
        // given.
        XtSetArg(args[n], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL), ++n;
        XtSetArg(args[n], XmNdialogTitle, title), ++n;
        XtSetArg(args[n], XmNokLabelString, yes), ++n;
        XtSetArg(args[n], XmNcancelLabelString, no), ++n;
        questionDialog = XmCreateQuestionDialog(w, const_cast<char *>("dialog"), args, n);
        XmStringFree(title);
        XmStringFree(yes);
        XmStringFree(no);
        // Help stays visible but greyed, so the button layout does not change.
        XtSetSensitive(XmMessageBoxGetChild(questionDialog, XmDIALOG_HELP_BUTTON), False);
        XtAddCallback(questionDialog, XmNokCallback, AskUserAnswerCB, &questionAnswer);
        XtAddCallback(questionDialog, XmNcancelCallback, AskUserAnswerCB, &questionAnswer);
        // The popdown callback is on the dialog's shell, its parent, which is why AskUserAnswerCB
        // tests XtIsShell.
        XtAddCallback(XtParent(questionDialog), XmNpopdownCallback, AskUserAnswerCB,
                      &questionAnswer);
        XtAddCallback(questionDialog, XmNdestroyCallback, questionDialogDestroyed, nullptr);
    }
    XmString text = localized(question);
    XtVaSetValues(questionDialog, XmNmessageString, text, nullptr);
    XmStringFree(text);
    XtManageChild(questionDialog);
    XtPopup(XtParent(questionDialog), XtGrabNone);
    while (questionAnswer == 0 || XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    return questionAnswer == 1;
}

void WatchCursorOn(Widget w) {
    // The cursor is made on the display of the first widget given, even when that widget has no
    // window yet.
    if (watchCursor == None) watchCursor = XCreateFontCursor(XtDisplay(w), XC_watch);
    if (!XtWindow(w)) return;
    XDefineCursor(XtDisplay(w), XtWindow(w), watchCursor);
    // XmUpdateDisplay processes pending exposures so that the new cursor shows before a long task
    // starts.
    XmUpdateDisplay(w);
}

void WatchCursorOff(Widget w) {
    if (!XtWindow(w)) return;
    XUndefineCursor(XtDisplay(w), XtWindow(w));
    XmUpdateDisplay(w);
}

XtArgVal XmeListGetResource(Widget list, const char *resource) {
    XtArgVal value = 0;
    XtVaGetValues(list, resource, &value, nullptr);
    return value;
}

// Motif positions count from 1, so 0 means nothing selected. The array from XmListGetSelectedPos
// is freed here.
int XmeListGetSelectedPos(Widget list) {
    int *positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(list, &positions, &count) || count == 0) return 0;
    int first = positions[0];
    XtFree(reinterpret_cast<char *>(positions));
    return first;
}

void *XmeListGetSelectedData(Widget list) {
    int position = XmeListGetSelectedPos(list);
    if (position == 0) return nullptr;
    auto *node = reinterpret_cast<LinkList *>(XmeListGetResource(list, XmNuserData));
    // Walks to node number position (1-based); a list shorter than that position gives null.
    for (int i = 1; node && i < position; ++i) node = node->next;
    return node ? node->data : nullptr;
}

char *XmeListGetSelectedText(Widget list) {
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNselectedItems, &items, XmNselectedItemCount, &count, nullptr);
    if (count == 0 || !items) return nullptr;
    // The caller frees the returned text with XtFree.
    return static_cast<char *>(XmStringUnparse(items[0], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                               nullptr, 0, XmOUTPUT_ALL));
}

void XmeListSelectItem(Widget list, const char *text) {
    XmString item = localized(text);
    XmListSelectItem(list, item, True);
    XmStringFree(item);
}

int XmeListItemPos(Widget list, const char *text) {
    XmString item = localized(text);
    int position = XmListItemPos(list, item);
    XmStringFree(item);
    return position;
}

void XmeListAddItem(Widget list, const char *text, int position) {
    XmString item = localized(text);
    // Position 0 makes Motif append the item at the end.
    XmListAddItemUnselected(list, item, position);
    XmStringFree(item);
}

void XmeListSetItems(Widget list, LinkList *texts) {
    Window window = XtWindow(list);
    // The list is unmapped while it is emptied and refilled, then mapped again.
    if (window) XUnmapWindow(XtDisplay(list), window);
    XmListDeleteAllItems(list);
    // The LinkList pointer itself is stored in userData, so it must outlive the list's items.
    XtVaSetValues(list, XmNuserData, texts, nullptr);
    for (LinkList *node = texts; node; node = node->next)
        XmeListAddItem(list, static_cast<const char *>(node->data), 0);
    if (window) XMapWindow(XtDisplay(list), window);
}

void XmeListSetItemsFormatted(Widget list, LinkList *items, XmeListFormatter formatter) {
    XmListDeleteAllItems(list);
    XtVaSetValues(list, XmNuserData, items, nullptr);
    int index = 0;
    for (LinkList *node = items; node; node = node->next, ++index) {
        char buffer[80] = {};
        formatter(buffer, node->data, index);
        // The last byte is forced to '\0' after the formatter runs, so the text is at most 79
        // characters even if the formatter writes 80.
        buffer[sizeof buffer - 1] = '\0';
        // Position index+1 adds the items in list order: node 0 goes to position 1.
        XmeListAddItem(list, buffer, index + 1);
    }
}

short XmeOptionMenuGetIndex(Widget optionMenu) {
    Widget current = nullptr;
    XtVaGetValues(optionMenu, XmNmenuHistory, &current, nullptr);
    // 0 is returned both when no button is chosen and when the first button is chosen.
    if (!current) return 0;
    short position = 0;
    XtVaGetValues(current, XmNpositionIndex, &position, nullptr);
    return position;
}

void XmeOptionMenuSetIndex(XmeOptionMenu *menu, int index) {
    // at() throws std::out_of_range for an index beyond the buttons; activating the button after
    // setting the history runs the same callbacks as a user choice.
    Widget button = menu->buttons.at(static_cast<size_t>(index));
    XtVaSetValues(menu->optionMenu, XmNmenuHistory, button, nullptr);
    XtCallCallbacks(button, XmNactivateCallback, nullptr);
}

void XmeLabelSetString(Widget label, const char *text) {
    XmString s = XmStringCreateSimple(const_cast<char *>(text));
    XtVaSetValues(label, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

Widget XmeCreateWithLabel(WidgetClass widgetClass, Widget parent, const char *name,
                          const char *text) {
    XmString s = localized(text);
    Widget w = XtVaCreateManagedWidget(name, widgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

Widget XmeCreateCascade(Widget menuBar, const char *name, const char *text,
                        const char *pulldownName, Widget *pulldown) {
    *pulldown = XmCreatePulldownMenu(menuBar, const_cast<char *>(pulldownName), nullptr, 0);
    Widget cascade = XmeCreateWithLabel(xmCascadeButtonWidgetClass, menuBar, name, text);
    XtVaSetValues(cascade, XmNsubMenuId, *pulldown, nullptr);
    return cascade;
}

Widget XmeCreateLabel(Widget parent, const char *name, const char *text) {
    return XmeCreateWithLabel(xmLabelWidgetClass, parent, name, text);
}

Widget XmeCreatePushButton(Widget parent, const char *name, const char *text) {
    return XmeCreateWithLabel(xmPushButtonWidgetClass, parent, name, text);
}
