// Plain functions over Motif widgets used by every window: message dialogs, the blocking yes/no
// question, the watch cursor, and small list, option-menu and label helpers. Process-wide state:
// the one question dialog (made at the first question, under the first widget asked) with its
// answer word, and the watch cursor (made at the first WatchCursorOn); both live until exit.
#pragma once

#include <Xm/Xm.h>

#include <vector>

struct LinkList;

// Message dialog kinds given to PostDialog (Motif's dialog types of those names).
enum { kDialogError = XmDIALOG_ERROR, kDialogInformation = XmDIALOG_INFORMATION,
       kDialogMessage = XmDIALOG_MESSAGE };

// A new modeless message dialog "dialog" under parent with only an OK button, managed at once.
Widget PostDialog(Widget parent, int kind, const char *message, const char *title);

// A user error: an "Error!" dialog under parent, or, without a parent (a component not made
// yet), "ERROR: <message>!" on standard output.
void PostUserError(Widget parent, const char *message);

// Asks question in the process's question dialog ("Query?", Yes and No) and waits in a local
// event loop: true for Yes; false for No and for a window-manager close.
bool AskUser(Widget w, const char *question);
// The question dialog's OK, Cancel and popdown callback; answer points to the answer word.
void AskUserAnswerCB(Widget w, XtPointer answer, XtPointer callData);

void WatchCursorOn(Widget w);
void WatchCursorOff(Widget w);

// Option-menu record of the form that built it: the option menu, its pulldown and the buttons
// in the order of their position in the pulldown.
struct XmeOptionMenu {
    Widget optionMenu = nullptr;
    Widget pulldown = nullptr;
    std::vector<Widget> buttons;
};

XtArgVal XmeListGetResource(Widget list, const char *resource);
int XmeListGetSelectedPos(Widget list);
// The data of the userData LinkList node matching the first selected item; null when nothing is
// selected.
void *XmeListGetSelectedData(Widget list);
// A copy (XtFree it) of the first selected item's text; null when nothing is selected.
char *XmeListGetSelectedText(Widget list);
void XmeListSelectItem(Widget list, const char *text);
int XmeListItemPos(Widget list, const char *text);
void XmeListAddItem(Widget list, const char *text, int position);
void XmeListSetItems(Widget list, LinkList *texts);
// formatter(buffer of 80 bytes, node data, index from 0) writes the text of one item.
using XmeListFormatter = void (*)(char *buffer, void *data, int index);
void XmeListSetItemsFormatted(Widget list, LinkList *items, XmeListFormatter formatter);

short XmeOptionMenuGetIndex(Widget optionMenu);
void XmeOptionMenuSetIndex(XmeOptionMenu *menu, int index);
void XmeLabelSetString(Widget label, const char *text);
// A managed widget of widgetClass (a label, toggle, push or cascade button) named name under
// parent showing text as its label string.
Widget XmeCreateWithLabel(WidgetClass widgetClass, Widget parent, const char *name,
                          const char *text);
// A managed cascade button named name showing text in menuBar, over a new pulldown menu
// pulldownName of menuBar (put into *pulldown).
Widget XmeCreateCascade(Widget menuBar, const char *name, const char *text,
                        const char *pulldownName, Widget *pulldown);
// A managed label or push button named name under parent showing text.
Widget XmeCreateLabel(Widget parent, const char *name, const char *text);
Widget XmeCreatePushButton(Widget parent, const char *name, const char *text);
