/*
 * A dialog form for choosing a data source by walking a string hierarchy one level at a time: a
 * column of rows, each a level button and a read-only text naming the choice, beside one list
 * holding the children of the node reached so far. refresh rebuilds rows and list from the record;
 * itemSelected goes one level down, levelSelected goes back up, apply copies the choice into the
 * record and runs the hook, and cancel refreshes from the record again. shown_ and listedLevel_
 * hold what the list shows and are read by levelSelected, showLevelHelp and storeSelection. The
 * Dlg functions create the shell and form, show, refresh and destroy them.
 */
#include "toolkit/orve_source_form.h"

#include "convert/orve_hier.h"
#include "toolkit/dialogs.h"
#include "util/linklist.h"
#include "util/strhier.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstring>

// Indexed by row; the row's text field and button both show the same text through showHelpText.
const char *const kOrveSourceLevelHelp[5] = {
    "\nProject:\n\n   This list represents the current projects\nsupported by this version of "
    "QUARN.  Acronyms\nare used where appropriate.",
    "\nSatellite:\n\n   This list represents the available satellites\n(or spacecrafts) for the "
    "Project selected.  Some\nProjects have only one spacecraft associated with\nthem and "
    "others have multiple spacecrafts.\nAcronyms are used where appropriate.",
    "\nExperiment:\n\n   This list represents the available experiments\nfor the chosen Project "
    "and Satellite combination.\nThe experiments usually refer to the 'parent'\nphysical "
    "instruments flown on the spacecrafts.\nAcronyms are used where appropriate.",
    "\nInstrument:\n\n   This list represents the available instruments\nfor the chosen Project, "
    "Satellite, and Experiment \ncombination.  Instruments usually refer to the\nphysical "
    "components of the 'parent' experiment\nflown on the spacecraft.  In some cases the\n"
    "experiment and instrument are one and the same.\nAcronyms are used where appropriate.",
    "\nVirtual:\n\n   This list represents the available virtual (or\nlogical) instruments for "
    "the selected Project,\nSatellite, Experiment, and Instrument combination.\nThe virtual "
    "instruments refer to the logical\ncomponents of the instrument which could be due to\n"
    "sample rate, sample type, etc.  Four-letter\nacronyms appropriately selected are used for "
    "naming\nthe virtual instruments.",
};
const char *const kOrveSourceCancelHelp =
    "\n   Use the Cancel button to get back the latest\nsaved selections.";
const char *const kOrveSourceOkHelp =
    "\n   Use the Ok button to save selections.  Note\nthat unpinning the dialog also saves "
    "current\nselections.";

namespace {

// Row r: its button, the button's first label and its text field.
struct RowSpec {
    const char *button;
    const char *label;
    const char *text;
};
// Indexed by row; the button's first label is later replaced by showLevel with the hierarchy's own
// name for the level.
constexpr RowSpec kRowSpecs[OrveSourceForm::kRows] = {
    {"projButton", "Project:", "projLabel"},
    {"satButton", "Satellite:", "satLabel"},
    {"expButton", "Experiment:", "expLabel"},
    {"instButton", "Instrument:", "instLabel"},
    {"vinstButton", "Virtual:", "vinstLabel"},
};
// Callback records: list help, list selection, Cancel, Ok, then one per level button.
enum { kCbListHelp = 0, kCbItem = 1, kCbCancel = 2, kCbApply = 3, kCbLevel = 4 };
// callbacks_ has this many records; kCbLevel + kRows - 1 must stay below it, since each row's
// button uses one record past kCbLevel.
constexpr int kCallbackCount = 21;

// The client data is the form dialog made by showHelpText.
void helpDismissed(Widget, XtPointer dialog, XtPointer) {
    // The shell goes with the dialog.
    XtDestroyWidget(XtParent(static_cast<Widget>(dialog)));
}

// The row of a level shown by this form, -1 for the levels below the virtual instrument.
int rowOfLevel(int level) {
    // Keeps OrveHierSlotIndex from being asked about levels outside the hierarchy.
    if (level < 0 || level >= kOrveHierLevels) return -1;
    const int row = OrveHierSlotIndex(level);
    return row < OrveSourceForm::kRows ? row : -1;
}

}  // namespace

// Builds a new help dialog on every request; it lives until Dismiss destroys it. A null text shows
// an empty window.
void showHelpText(Widget w, XtPointer text, XtPointer) {
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNautoUnmanage, False), ++n;
    Widget dialog = XmCreateFormDialog(w, const_cast<char *>("formDialog"), args, n);
    XtVaSetValues(XtParent(dialog), XmNtitle, "HelpText", nullptr);
    // A read-only text in a scrolled window 250 x 100 pixels large, its lines wrapped at word
    // boundaries to the window's width: the longer texts scroll down, never sideways.
    Arg textArgs[5];
    n = 0;
    XtSetArg(textArgs[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(textArgs[n], XmNeditable, False), ++n;
    XtSetArg(textArgs[n], XmNcursorPositionVisible, False), ++n;
    XtSetArg(textArgs[n], XmNwordWrap, True), ++n;
    XtSetArg(textArgs[n], XmNscrollHorizontal, False), ++n;
    Widget textWidget =
        XmCreateScrolledText(dialog, const_cast<char *>("textWidget"), textArgs, n);
    XmTextSetString(textWidget, const_cast<char *>(text ? static_cast<const char *>(text) : ""));
    XtManageChild(textWidget);
    Widget separator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, dialog,
                                               nullptr);
    Widget dismiss = XmeCreatePushButton(dialog, "dismiss", "Dismiss");
    // From the bottom up: the button and the separator keep their heights, and the text takes
    // whatever room the window gains when it is enlarged.
    XtVaSetValues(dismiss, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 40,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(separator, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, dismiss,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(XtParent(textWidget), XmNwidth, 250, XmNheight, 100, XmNtopAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                  separator, nullptr);
    // The dialog, not the button, goes to helpDismissed so that it can reach the shell.
    XtAddCallback(dismiss, XmNactivateCallback, helpDismissed, dialog);
    XtManageChild(dialog);
}

OrveSourceForm::OrveSourceForm(const char *name) : UIComponent(name) {}

OrveSourceForm::OrveSourceForm(const char *name, Widget parent) : OrveSourceForm(name) {
    create(parent);
}

OrveSourceForm::~OrveSourceForm() = default;

void OrveSourceForm::create(Widget parent) {
    static bool firstTime = true;

    // The records are allocated before any widget, since every callback below takes a pointer into
    // this array as its client data.
    callbacks_ = std::make_unique<UICallbackData[]>(kCallbackCount);
    prepareCreate(parent, &firstTime);

    _w = XtVaCreateWidget(_name, xmFormWidgetClass, parent, XmNautoUnmanage, False, nullptr);
    installDestroyHandler();

    // An unmapped 10 by 10 label in the top-left corner: the first row hangs below it, so the
    // column starts 10 pixels down.
    strut_ = XtVaCreateManagedWidget("strut", xmLabelWidgetClass, _w, XmNwidth, 10, XmNheight, 10,
                                     XmNmappedWhenManaged, False, XmNtopAttachment, XmATTACH_FORM,
                                     XmNleftAttachment, XmATTACH_FORM, nullptr);
    // The rows down the left side, each a button and a read-only text beside it.
    for (int row = 0; row < kRows; ++row) {
        // Each text hangs below the one above, its left edge at 15 percent of the form's width.
        texts_[row] = XtVaCreateManagedWidget(
            kRowSpecs[row].text, xmTextFieldWidgetClass, _w, XmNeditable, False,
            XmNcursorPositionVisible, False, XmNwidth, 156, XmNtopAttachment, XmATTACH_WIDGET,
            XmNtopWidget, row == 0 ? strut_ : texts_[row - 1], XmNleftAttachment,
            XmATTACH_POSITION, XmNleftPosition, 15, nullptr);
        XtAddCallback(texts_[row], XmNhelpCallback, showHelpText,
                      const_cast<char *>(kOrveSourceLevelHelp[row]));
    }
    // The list takes the right part of the form from 45 percent across, 30 pixels from the top and
    // 50 pixels from the bottom, which leaves room for the buttons below.
    scrolled_ = XtVaCreateManagedWidget(
        "allList_sw", xmScrolledWindowWidgetClass, _w, XmNscrollingPolicy, XmAPPLICATION_DEFINED,
        XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 30, XmNleftAttachment, XmATTACH_POSITION,
        XmNleftPosition, 45, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
        XmATTACH_FORM, XmNbottomOffset, 50, nullptr);
    list_ = XtVaCreateManagedWidget("allList", xmListWidgetClass, scrolled_, XmNselectionPolicy,
                                    XmSINGLE_SELECT, nullptr);
    callbacks_[kCbListHelp] = {this, 0};
    callbacks_[kCbItem] = {this, 0};
    XtAddCallback(list_, XmNhelpCallback, showLevelHelpCB, &callbacks_[kCbListHelp]);
    XtAddCallback(list_, XmNsingleSelectionCallback, itemSelectedCB, &callbacks_[kCbItem]);
    listLabel_ = XmeCreateLabel(_w, "allList_sw_label", "Projects");
    XtVaSetValues(listLabel_, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, scrolled_,
                  XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, scrolled_, nullptr);

    reset_ = XmeCreatePushButton(_w, "reset", "Cancel");
    // Cancel sits in the bottom-right corner, and Ok 10 pixels to its left.
    XtVaSetValues(reset_, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    apply_ = XmeCreatePushButton(_w, "apply", "Ok");
    XtVaSetValues(apply_, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, reset_, XmNrightOffset,
                  10, nullptr);
    callbacks_[kCbCancel] = {this, 0};
    callbacks_[kCbApply] = {this, 0};
    XtAddCallback(reset_, XmNactivateCallback, cancelCB, &callbacks_[kCbCancel]);
    XtAddCallback(apply_, XmNactivateCallback, applyCB, &callbacks_[kCbApply]);
    XtAddCallback(reset_, XmNhelpCallback, showHelpText, const_cast<char *>(kOrveSourceCancelHelp));
    XtAddCallback(apply_, XmNhelpCallback, showHelpText, const_cast<char *>(kOrveSourceOkHelp));

    for (int row = 0; row < kRows; ++row) {
        buttons_[row] = XmeCreatePushButton(_w, kRowSpecs[row].button, kRowSpecs[row].label);
        // Each button is level with the top of its row's text at the form's left edge, so the
        // column of texts sets the row positions.
        XtVaSetValues(buttons_[row], XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
                      texts_[row], XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, nullptr);
        // The row goes to levelSelected as its value.
        callbacks_[kCbLevel + row] = {this, row};
        XtAddCallback(buttons_[row], XmNactivateCallback, levelSelectedCB,
                      &callbacks_[kCbLevel + row]);
        XtAddCallback(buttons_[row], XmNhelpCallback, showHelpText,
                      const_cast<char *>(kOrveSourceLevelHelp[row]));
    }
}

// The record and hook are stored before the widgets exist; refresh, which reads the record, needs
// the widgets and so comes last.
void OrveSourceForm::setup(Widget shell, OrveSource *record, void *clientData,
                           OrveSourceChangeHook hook) {
    record_ = record;
    clientData_ = clientData;
    hook_ = hook;
    create(shell);
    manage();
    refresh();
}

void OrveSourceForm::showRow(int row, bool shown) {
    // rowShown_ records what each row shows for code reading it later.
    rowShown_[row] = shown;
    // Mapped or not, the widgets stay managed, so the layout does not move.
    XtSetMappedWhenManaged(buttons_[row], shown);
    XtSetMappedWhenManaged(texts_[row], shown);
}

void OrveSourceForm::hideLevelsBelow(int row) {
    // With row -1 every row is hidden, as refresh does first.
    for (int r = row + 1; r < kRows; ++r) showRow(r, false);
}

void OrveSourceForm::showLevel(int level) {
    const int row = rowOfLevel(level);
    if (row < 0) return;
    // The button takes the hierarchy's name for the level.
    XmeLabelSetString(buttons_[row], OrveHierLevelName(level));
    showRow(row, true);
}

void OrveSourceForm::setLevelText(int level, const char *text) {
    const int row = rowOfLevel(level);
    if (row >= 0) XmTextFieldSetString(texts_[row], const_cast<char *>(text));
}

void OrveSourceForm::setListItems(StrHier *node, int level) {
    // shown_ and listedLevel_ record what the list shows for levelSelected, showLevelHelp and
    // storeSelection.
    shown_ = node;
    listedLevel_ = level;
    XmeListSetItemsFormatted(list_, OrveHierExpand(node), [](char *buffer, void *data, int index) {
        StrHierGetName(buffer, data, index);
    });
}

// The rows above the last are filled from the record as far as its names are found; the list then
// shows the children of the last node found, labeled for the level after it, with nothing
// selected.
void OrveSourceForm::refresh() {
    hideLevelsBelow(-1);
    StrHier *node = nullptr;
    int level = 0;
    // Down the rows the record names, stopping at the first name the hierarchy does not hold.
    while (record_ && level < kRows - 1) {
        const SdvData &slot = record_->slots[OrveHierSlotIndex(level)];
        // A slot value of -1 marks a level the record leaves unset.
        if (slot.value == -1) break;
        StrHier *found = OrveHierFind(node, slot.text);
        if (!found) break;
        setLevelText(level, slot.text);
        showLevel(level);
        node = found;
        level = OrveHierNextLevel(level, 0);
    }
    XmeLabelSetString(listLabel_, OrveHierLevelLabel(level));
    setListItems(node, level);
    XmListDeselectAllItems(list_);
    // The last row is filled only when the record's virtual instrument is among the listed items;
    // a position above 0 means it is listed.
    if (record_ && level == kRows - 1) {
        const SdvData &slot = record_->slots[kSourceVirtualInstrument];
        if (slot.value != -1 && XmeListItemPos(list_, slot.text) > 0) {
            XmeListSelectItem(list_, slot.text);
            setLevelText(level, slot.text);
            showLevel(level);
        }
    }
}

// A chosen item fills its row, hides the rows below it and, unless it is on the last row, lists
// its children one level further down.
void OrveSourceForm::itemSelected(Widget, int, XtPointer) {
    auto *node = static_cast<StrHier *>(XmeListGetSelectedData(list_));
    if (!node) return;
    const int level = OrveHierNodeLevel(node);
    const int row = rowOfLevel(level);
    if (row < 0) return;
    showLevel(level);
    hideLevelsBelow(row);
    setLevelText(level, node->name.c_str());
    if (row == kRows - 1) return;  // the walk ends at the virtual instrument
    LinkList *children = OrveHierExpand(node);
    if (!children) return;
    const int next = OrveHierNextLevel(level, OrveHierDataType(node));
    XmeLabelSetString(listLabel_, OrveHierLevelLabel(next));
    setListItems(node, next);
    // With notify True the one child selected here runs itemSelected again, so a chain of single
    // children fills row after row until a node has several children, none, or sits on the last
    // row.
    if (LinkCount(children) == 1) XmListSelectPos(list_, 1, True);
}

// For example, with shown_ at level 3 and row 2 pressed, both 3 and 2 are at least 2, so the walk
// climbs to the level-1 ancestor, which is row - 1, and the list shows that node's children again.
void OrveSourceForm::levelSelected(Widget, int row, XtPointer) {
    // The node among whose children row `row` was chosen: an ancestor of the listed node (or
    // the listed node itself). Deeper than the list has gone, there is nothing to go back to.
    StrHier *from = shown_;
    while (from && OrveHierNodeLevel(from) >= row) from = from->parent;
    // Row 0 accepts a null node, the top of the hierarchy.
    if (row > 0 && (!from || OrveHierNodeLevel(from) != row - 1)) return;
    hideLevelsBelow(row);
    setListItems(from, row);
    XmListDeselectAllItems(list_);
    XmeLabelSetString(listLabel_, OrveHierLevelName(row));
}

// The list's help shows the help of the button for the level it lists; levels without a row show
// nothing.
void OrveSourceForm::showLevelHelp(Widget, int, XtPointer) {
    const int row = rowOfLevel(listedLevel_);
    if (row >= 0) XtCallCallbacks(buttons_[row], XmNhelpCallback, nullptr);
}

void OrveSourceForm::storeSelection() {
    auto *node = static_cast<StrHier *>(XmeListGetSelectedData(list_));
    // With nothing selected the node whose children are listed is stored, the deepest choice made
    // so far.
    if (!node) node = shown_;
    OrveSensorSource *chosen = OrveHierToSensorSource(node);
    if (record_) *record_ = chosen->source;
    OrveSensorSourceFree(chosen);
    // The hook runs even with no record to store into.
    if (hook_) hook_(record_, clientData_);
}

void OrveSourceForm::apply(Widget, int, XtPointer) {
    // A busy function that reports true refuses the change; the form stays open with the walk as
    // it is.
    if (busy_ && busy_(busyData_)) {
        PostDialog(_w, kDialogError,
                   "The data source cannot be changed while a PDS file is being created.",
                   "Error!");
        return;
    }
    storeSelection();
    unmanage();
}

void OrveSourceForm::cancel(Widget, int, XtPointer) {
    // Refreshing from the record throws away the rows chosen since the last Ok.
    refresh();
    unmanage();
}

UI_COMPONENT_CALLBACK(OrveSourceForm, showLevelHelpCB, showLevelHelp)
UI_COMPONENT_CALLBACK(OrveSourceForm, itemSelectedCB, itemSelected)
UI_COMPONENT_CALLBACK(OrveSourceForm, cancelCB, cancel)
UI_COMPONENT_CALLBACK(OrveSourceForm, applyCB, apply)
UI_COMPONENT_CALLBACK(OrveSourceForm, levelSelectedCB, levelSelected)

OrveSourceForm *OrveSourceDlgCreate(Widget parent, OrveSource *record, void *clientData,
                                    OrveSourceChangeHook hook) {
    // The shell keeps at least 800 by 600 pixels and does not follow the form's size requests.
    Widget shell = XtVaCreatePopupShell("orveSourceDlg", xmDialogShellWidgetClass, parent,
                                        XmNtitle, "ORVE Source", XmNallowShellResize, False,
                                        XmNminHeight, 600, XmNminWidth, 800, nullptr);
    // The form belongs to the caller and is freed through OrveSourceDlgDestroy.
    auto *form = new OrveSourceForm("orveSourceForm");
    form->setup(shell, record, clientData, hook);
    XtVaSetValues(shell, XmNallowShellResize, False, nullptr);
    return form;
}

void OrveSourceDlgShow(OrveSourceForm *form) {
    // The record may have changed while the form was hidden, so rows and list are rebuilt before
    // it shows.
    form->refresh();
    form->manage();
}

void OrveSourceDlgRefresh(OrveSourceForm *form) { form->refresh(); }

void OrveSourceDlgSetSource(OrveSource *record, OrveSourceForm *form) { form->setRecord(record); }

void OrveSourceDlgDestroy(OrveSourceForm *form) {
    if (!form) return;
    // The shell is found through the form's widget before the form is deleted, and destroyed after
    // it.
    Widget shell = form->baseWidget() ? XtParent(form->baseWidget()) : nullptr;
    delete form;
    if (shell) XtDestroyWidget(shell);
}
