/*
 * The "Data Items" dialog: an ordered list of data items, each with its own attributes dialog,
 * plus options that go into the document. The items live in a linked list that the form does not
 * own; it reaches it through items_. Beside it, holders_ keeps one Dsrc_Gui per item in the same
 * order. Both are renumbered 1..n after every insertion and removal, so an item's number equals
 * its line in dsrc_list. Ok and Cancel check the options, write them back, then run kindChecks,
 * which pops the form down only when the items share one source kind and, for SCF items, one SCF
 * file.
 */
#include "gui/dsrc_form.h"

#include "config/config.h"
#include "convert/att_data.h"
#include "convert/dsrc_data.h"
#include "convert/label_writer.h"
#include "convert/pallasitedata.h"
#include "convert/pds_data.h"
#include "convert/run.h"
#include "describe/pidf.h"
#include "gui/att_form.h"
#include "toolkit/dialogs.h"
#include "util/linklist.h"
#include "util/utilities.h"

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

// Posted by refuseWhileBusy when the owner reports a conversion running; insertions, deletions and
// Ok are refused then.
const char *const kDsrcBusyText = "No change can be made while a PDS file is being created.";

namespace {

// One UICallbackData slot per registered callback. The enum below indexes the slots, so it must
// keep exactly this many entries.
constexpr int kCallbackCount = 13;
enum {
    kCbInputFocus = 0,
    kCbInputActivate,
    kCbCancel,
    kCbOk,
    kCbList,
    kCbAttributes,
    kCbAfter,
    kCbBefore,
    kCbFirst,
    kCbLast,
    kCbDelete,
    kCbAbout,
    kCbIndex,
};

// The returned XmString is newly allocated, and the caller frees it with XmStringFree, as
// setListLine does.
XmString compound(const char *text) { return XmStringCreateLocalized(const_cast<char *>(text)); }

// The last argument False keeps the toggle's own value-changed callbacks from running on these
// programmatic changes.
void setToggle(Widget w, bool on) { XmToggleButtonSetState(w, on ? True : False, False); }

}  // namespace

namespace {

// The names item of a group-section entry, cut to the count its count item gives: 1, or the
// PIDF status with the list empty.
int countedGroupNames(uint32_t dataKey, int32_t index, uint32_t countItem, uint32_t namesItem,
                      std::vector<std::string> *names) {
    // Cleared first, so every failing return below leaves the list empty.
    names->clear();
    int32_t count = 0;
    // The count is read before the names; if that read fails, its status is returned at once.
    int r = PidfReadInt(dataKey, PIDF_GROUP, index, -1, countItem, &count);
    if (r != 1) return r;
    r = PidfReadTexts(dataKey, PIDF_GROUP, index, -1, namesItem, names);
    if (r != 1) {
        names->clear();
        return r;
    }
    // Example: a count of 3 with 5 names read keeps the first 3. A negative count leaves the names
    // uncut, and fewer names than the count are left as they are.
    if (count >= 0 && names->size() > static_cast<size_t>(count)) names->resize(count);
    return 1;
}

}  // namespace

// The top-level group names, read with index -1 and the PIDF_NUM_ENTRIES count.
int DsrcGroupNames(uint32_t dataKey, std::vector<std::string> *names) {
    return countedGroupNames(dataKey, -1, PIDF_NUM_ENTRIES, PIDF_NAMES, names);
}

// group is zero-based here. DsrcItemLabel passes the record's one-based group minus one.
int DsrcGroupSensorNames(uint32_t dataKey, int group, std::vector<std::string> *names) {
    return countedGroupNames(dataKey, group, PIDF_GROUP_SIZE, PIDF_GROUP_COMPONENTS, names);
}

// Builds a list line as two blanks, the group name, then "." and the sensor name. The record's
// group and sensor are one-based: group 2, sensor 1 picks groups[1] and sensors[0]. A failed
// lookup ends the line with "Pidf Error", after the group name when only the sensor failed.
std::string DsrcItemLabel(uint32_t dataKey, const Att_Data &att) {
    std::string line = "  ";
    std::vector<std::string> groups;
    const int g = att.sensorGroup() - 1;
    if (DsrcGroupNames(dataKey, &groups) != 1 || g < 0 || g >= static_cast<int>(groups.size()))
        return line + "Pidf Error";
    line += groups[g];
    std::vector<std::string> sensors;
    const int s = att.sensorComponent() - 1;
    if (DsrcGroupSensorNames(dataKey, g, &sensors) != 1 || s < 0 ||
        s >= static_cast<int>(sensors.size()))
        return line + ".Pidf Error";
    // A sensor named "N/A" or "N / A" adds nothing, so the line shows the group alone.
    if (sensors[s] != "N/A" && sensors[s] != "N / A") line += "." + sensors[s];
    return line;
}

// Returns null for acceptable text, else the message to post. Only '-' and digits may appear,
// anywhere in the text. strtol then reads the leading number: "4-" gives 4 and passes, "-5" is
// below -1, and "99999" is above 32767, so both of those fail.
const char *DsrcInputVariableError(const char *text) {
    for (const char *c = text; *c; ++c)
        if (*c != '-' && (*c < '0' || *c > '9')) return "Numeric Values Only.  Value is reset to -1.";
    // As atoi reads it (a leading number, "" is 0), but without overflow.
    errno = 0;
    // errno is cleared first because strtol sets it only on overflow, and a stale ERANGE would
    // reject valid text.
    const long value = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || value < -1 || value > 32767)
        return "Invalid Entry.  Value is reset to -1.";
    return nullptr;
}

// ---- Dsrc_Gui ----

Dsrc_Gui::~Dsrc_Gui() {
    // dialog_ is made only on the first showAttributes for this holder, so null means no dialog or
    // shell exists.
    if (!dialog_) return;
    // The shell is the form's parent. It is taken before the delete because the base widget goes
    // away with the dialog.
    Widget shell = dialog_->baseWidget() ? XtParent(dialog_->baseWidget()) : nullptr;
    delete dialog_;  // destroys its form
    // The shell goes last, after the Att_form and its form widget.
    if (shell) XtDestroyWidget(shell);
}

// The shell is parented on the given widget, which is the attributes button when called from
// showAttributes. The record is the item's own Att_Data, handed to the dialog without a copy.
void Dsrc_Gui::createDialog(Widget parent, Dsrc_form *owner, Att_Data *record) {
    Widget shell = XtVaCreatePopupShell("AttDlg", xmDialogShellWidgetClass, parent, XmNtitle,
                                        "Data Attributes", nullptr);
    dialog_ = new Att_form("Att_form", record);
    dialog_->createFor(shell, owner);
}

// ---- Dsrc_form ----

Dsrc_form::Dsrc_form(const char *name, LinkList **items, uint32_t dataKey)
    : UIComponent(name), items_(items), dataKey_(dataKey) {}

// The holders go first, taking every attributes dialog and its shell, before the popdown Cancel is
// removed from this form's shell.
Dsrc_form::~Dsrc_form() {
    holders_.clear();  // each holder takes its attributes dialog and that dialog's shell
    // With the form widget already gone, the shell recorded by ownShell stands in for its parent.
    Widget parent = _w ? XtParent(_w) : shell_;
    dropPopdownCancel(parent, cancelCB);
}

// Without an owner the form is never busy.
bool Dsrc_form::busy() const { return owner_ && owner_->conversionRunning(); }

// true, with the error posted, when a conversion runs; callers return at once on true.
bool Dsrc_form::refuseWhileBusy() {
    if (!busy()) return false;
    postError(kDsrcBusyText);
    return true;
}

void Dsrc_form::create(Widget parent) {
    // Static, so one flag is shared by every Dsrc_form and handed to prepareCreate.
    static bool firstTime = true;

    // Every slot carries this and the value 0. The callbacks hold the slots' addresses, so the
    // array must live as long as the widgets.
    callbacks_ = std::make_unique<UICallbackData[]>(kCallbackCount);
    for (int i = 0; i < kCallbackCount; ++i) callbacks_[i] = {this, 0};
    prepareCreate(parent, &firstTime);

    // autoUnmanage False keeps Ok and Cancel from popping the dialog down by themselves; only
    // kindChecksOnce unmanages it.
    _w = XtVaCreateWidget(_name, xmFormWidgetClass, parent, XmNautoUnmanage, False, nullptr);
    installDestroyHandler();

    menuBar = XmCreateMenuBar(_w, const_cast<char *>("menuBar"), nullptr, 0);
    XtVaSetValues(menuBar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(menuBar);
    insert_button =
        XmeCreateCascade(menuBar, "insert_button", "Insertion", "pulldownMenu", &pulldownMenu);
    iafter = XmeCreateWithLabel(xmPushButtonWidgetClass, pulldownMenu, "iafter", "After");
    ibefore = XmeCreateWithLabel(xmPushButtonWidgetClass, pulldownMenu, "ibefore", "Before");
    ifirst = XmeCreateWithLabel(xmPushButtonWidgetClass, pulldownMenu, "ifirst", "First");
    ilast = XmeCreateWithLabel(xmPushButtonWidgetClass, pulldownMenu, "ilast", "Last");
    remove_button =
        XmeCreateCascade(menuBar, "remove_button", "Removal", "pulldownMenu1", &pulldownMenu1);
    deleteb = XmeCreateWithLabel(xmPushButtonWidgetClass, pulldownMenu1, "deleteb", "Delete");
    help_button = XmeCreateCascade(menuBar, "help_button", "Help", "pulldownMenu2", &pulldownMenu2);
    // The help cascade is placed at the right end of the menu bar.
    XtVaSetValues(menuBar, XmNmenuHelpWidget, help_button, nullptr);
    help_about =
        XmeCreateWithLabel(xmPushButtonWidgetClass, pulldownMenu2, "help_about", "About...");
    help_Index =
        XmeCreateWithLabel(xmPushButtonWidgetClass, pulldownMenu2, "help_Index", "HelpIndex...");

    list_label = XmeCreateWithLabel(xmLabelWidgetClass, _w, "list_label",
                                    "Data Items (acted on in order listed)");
    XtVaSetValues(list_label, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, menuBar,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    data_quality =
        XmeCreateWithLabel(xmToggleButtonWidgetClass, _w, "data_quality", "Return Data Quality");
    all_sensors =
        XmeCreateWithLabel(xmToggleButtonWidgetClass, _w, "all_sensors", "Select All Sensors");
    scf_ctrl_label =
        XmeCreateWithLabel(xmLabelWidgetClass, _w, "scf_ctrl_label", "Input Variable Controller");
    // Created managed; showInputVariableRow manages and unmanages it with its label afterwards.
    scf_inp_ctrl = XtVaCreateManagedWidget("scf_inp_ctrl", xmTextFieldWidgetClass, _w,
                                           XmNcolumns, 12, nullptr);
    attributes_button =
        XmeCreateWithLabel(xmPushButtonWidgetClass, _w, "attributes_button", "Attributes");
    ok_button = XmeCreateWithLabel(xmPushButtonWidgetClass, _w, "ok_button", "Ok");
    cancel_button = XmeCreateWithLabel(xmPushButtonWidgetClass, _w, "cancel_button", "Cancel");
    // Bottom rows: the buttons, then the options above them.
    XtVaSetValues(ok_button, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 10, nullptr);
    XtVaSetValues(attributes_button, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 40, nullptr);
    XtVaSetValues(cancel_button, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 70, nullptr);
    // Above the buttons: the input variable row (shown for SCF items only), then the toggles;
    // the list fills the rest. Nothing is attached to the row that comes and goes.
    for (Widget w : {scf_ctrl_label, scf_inp_ctrl})
        XtVaSetValues(w, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ok_button,
                      XmNbottomOffset, 10, nullptr);
    XtVaSetValues(scf_ctrl_label, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    XtVaSetValues(scf_inp_ctrl, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  scf_ctrl_label, XmNleftOffset, 6, nullptr);
    // The offset of 50 leaves room for the input variable row, which sits 10 above the buttons
    // when shown.
    XtVaSetValues(data_quality, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ok_button,
                  XmNbottomOffset, 50, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                  nullptr);
    // Each toggle after the other: a longer label moves the next one along.
    XtVaSetValues(all_sensors, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ok_button,
                  XmNbottomOffset, 50, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  data_quality, XmNleftOffset, 20, nullptr);
    // The scrolled list fills the space between the list label and the toggles.
    dsrc_scroll = XtVaCreateManagedWidget(
        "dsrc_scroll", xmScrolledWindowWidgetClass, _w, XmNscrollingPolicy, XmAPPLICATION_DEFINED,
        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, list_label, XmNleftAttachment,
        XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
        XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, data_quality, XmNbottomOffset, 10,
        nullptr);
    // Browse selection keeps at most one line selected. Its position is the item number used by
    // insert, delete and showAttributes.
    dsrc_list = XtVaCreateManagedWidget("dsrc_list", xmListWidgetClass, dsrc_scroll,
                                        XmNselectionPolicy, XmBROWSE_SELECT, XmNvisibleItemCount,
                                        8, nullptr);

    // Both losing focus and Enter validate the field, each through its own callback slot.
    XtAddCallback(scf_inp_ctrl, XmNlosingFocusCallback, checkInputVariableCB,
                  &callbacks_[kCbInputFocus]);
    XtAddCallback(scf_inp_ctrl, XmNactivateCallback, checkInputVariableCB,
                  &callbacks_[kCbInputActivate]);
    XtAddCallback(cancel_button, XmNactivateCallback, cancelCB, &callbacks_[kCbCancel]);
    XtAddCallback(ok_button, XmNactivateCallback, okCB, &callbacks_[kCbOk]);
    XtAddCallback(dsrc_list, XmNbrowseSelectionCallback, listChangedCB, &callbacks_[kCbList]);
    XtAddCallback(attributes_button, XmNactivateCallback, showAttributesCB,
                  &callbacks_[kCbAttributes]);
    XtAddCallback(iafter, XmNactivateCallback, insertAfterCB, &callbacks_[kCbAfter]);
    XtAddCallback(ibefore, XmNactivateCallback, insertBeforeCB, &callbacks_[kCbBefore]);
    XtAddCallback(ifirst, XmNactivateCallback, insertFirstCB, &callbacks_[kCbFirst]);
    XtAddCallback(ilast, XmNactivateCallback, insertLastCB, &callbacks_[kCbLast]);
    XtAddCallback(deleteb, XmNactivateCallback, deleteItemCB, &callbacks_[kCbDelete]);
    XtAddCallback(help_about, XmNactivateCallback, helpAboutCB, &callbacks_[kCbAbout]);
    XtAddCallback(help_Index, XmNactivateCallback, helpIndexCB, &callbacks_[kCbIndex]);

    // Closing the dialog's shell then runs Cancel; the destructor removes this again.
    cancelOnPopdown(parent, cancelCB);
    // Runs listChanged once, so the buttons and the input row match the list as it starts.
    XtCallCallbacks(dsrc_list, XmNbrowseSelectionCallback, nullptr);
}

void Dsrc_form::createWithOwner(Widget parent, DsrcOwner *owner) {
    owner_ = owner;  // before create: its list-state step asks the document
    create(parent);
}

Widget Dsrc_form::insertButton(int which) const {
    const Widget buttons[] = {iafter, ibefore, ifirst, ilast};
    // 0 to 3 give After, Before, First and Last; any other value gives null.
    return which >= 0 && which < 4 ? buttons[which] : nullptr;
}

int Dsrc_form::itemCount() const { return LinkCount(*items_); }

void Dsrc_form::setInputVariableText(int16_t value) {
    char text[16];
    // "%ld" with the value widened to long, so the 16-byte buffer holds any int16_t.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    XmTextFieldSetString(scf_inp_ctrl, text);
}

// Manages the form even without a document; the toggles and field are then left as they were. The
// input row shows only when the last kindChecks set sourceKind_ to 1.
void Dsrc_form::show() {
    manage();
    Pallasitedata *doc = owner_ ? owner_->getDocument() : nullptr;
    if (!doc) return;
    setToggle(all_sensors, doc->allSensors() != 0);
    if (sourceKind_ == 1) setInputVariableText(doc->scfInputVar());
    showInputVariableRow(sourceKind_ == 1);
    setToggle(data_quality, doc->dataQualityOn());
}

// With lines present, Attributes and Select All Sensors are enabled. An empty list instead resets
// the form: Select All Sensors off and disabled, data quality from the data key, input field "-1",
// row hidden and sourceKind_ -1.
void Dsrc_form::listChanged(Widget, int, XtPointer) {
    int count = 0;
    XtVaGetValues(dsrc_list, XmNitemCount, &count, nullptr);
    if (count > 0) {
        XtSetSensitive(attributes_button, True);
        XtSetSensitive(all_sensors, True);
        updateInputVariableField();
        return;
    }
    setToggle(all_sensors, false);
    XtSetSensitive(all_sensors, False);
    XtSetSensitive(attributes_button, False);
    uint8_t quality = 0;
    // A failed query counts as data quality off.
    if (dqual_status(dataKey_, &quality) != 1) quality = 0;
    setToggle(data_quality, quality != 0);
    XmTextFieldSetString(scf_inp_ctrl, const_cast<char *>("-1"));
    showInputVariableRow(false);
    sourceKind_ = -1;
}

void Dsrc_form::showInputVariableRow(bool shown) {
    for (Widget w : {scf_ctrl_label, scf_inp_ctrl}) {
        if (shown)
            XtManageChild(w);
        else
            XtUnmanageChild(w);
    }
}

// The row shows only when mixedSourceKinds reports kind 1 and a document exists. Otherwise the
// field reads "-1" and the row is hidden.
void Dsrc_form::updateInputVariableField() {
    uint8_t kind = 0xff;
    mixedSourceKinds(&kind);
    Pallasitedata *doc = owner_ ? owner_->getDocument() : nullptr;
    const bool shown = kind == 1 && doc;
    if (shown)
        setInputVariableText(doc->scfInputVar());
    else
        XmTextFieldSetString(scf_inp_ctrl, const_cast<char *>("-1"));
    showInputVariableRow(shown);
}

// kind is the first item's scf_flag. The return is 1 at the first item that differs, with kind
// still the first item's flag: flags 1, 1, 0 give kind 1 and 1. Any failed query, or an empty
// list, gives kind 0xff and 0.
int8_t Dsrc_form::mixedSourceKinds(uint8_t *kind) {
    uint8_t common = 0xff;
    int8_t mixed = 0;
    bool first = true;
    for (LinkList *node = *items_; node; node = node->next) {
        auto *item = static_cast<Dsrc_Data *>(node->data);
        uint8_t flag = 0;
        if (scf_flag(dataKey_, &flag, item->attData()->sensorNumber()) != 1) {
            common = 0xff;
            mixed = 0;
            break;
        }
        if (first) {
            common = flag;
            first = false;
        } else if (flag != common) {
            mixed = 1;
            break;
        }
    }
    *kind = common;
    return mixed;
}

// 0 when every item's SCF path matches, including an empty list; 1 at the first that differs; -1
// on any failed PIDF read. A missing home directory gives paths starting "/SCF/".
int32_t Dsrc_form::differentScfFiles() {
    const char *home = GetHomeDir();
    std::string firstPath;
    bool first = true;
    for (LinkList *node = *items_; node; node = node->next) {
        auto *item = static_cast<Dsrc_Data *>(node->data);
        std::string file;
        if (PidfReadText(dataKey_, PIDF_SENSOR, item->attData()->sensorNumber(), -1,
                         PIDF_SCF_FILENAME, &file) != 1)
            return -1;
        std::string path = std::string(home ? home : "") + "/SCF/" + file;
        if (first) {
            firstPath = path;
            first = false;
        } else if (path != firstPath) {
            return 1;
        }
    }
    return 0;
}

// The owner's file-attributes button is enabled only while the list has items.
void Dsrc_form::updateFileAttButton() {
    Widget button = owner_ ? owner_->getFileAttButton() : nullptr;
    if (button) XtSetSensitive(button, *items_ ? True : False);
}

void Dsrc_form::postError(const char *text) {
    PostUserError(_w, text);
}

void Dsrc_form::kindChecks() {
    // Closing the dialog pops its shell down, whose callback is Cancel: not again from here.
    if (checking_) return;
    // Cleared again afterwards, so the next Ok or Cancel runs the checks.
    checking_ = true;
    kindChecksOnce();
    checking_ = false;
}

// Leaves the dialog up, with an error posted and sourceKind_ -1, when the kinds are mixed or SCF
// files differ. Otherwise it records the kind and pops the dialog down.
void Dsrc_form::kindChecksOnce() {
    uint8_t kind = 0xff;
    const int8_t mixed = mixedSourceKinds(&kind);
    // Reached with an empty list or a failed query. The form is popped down, but the steps below
    // still run.
    if (kind == 0xff) {
        sourceKind_ = -1;
        unmanage();
    }
    if (mixed) {
        postError("ORVE and SCF data products cannot be selected together.  Delete either the SCF "
                  "or ORVE items.");
        sourceKind_ = -1;
        return;
    }
    // Items of kind 0 need no SCF file check.
    if (kind == 0) {
        sourceKind_ = 0;
        updateFileAttButton();
        unmanage();
        return;
    }
    // A failed read (-1) is refused here just as a differing file is.
    if (differentScfFiles() != 0) {
        postError("Data products from different SCF's cannot be selected together.  Trim the "
                  "list to products from a single SCF file.");
        sourceKind_ = -1;
        return;
    }
    // Example: kind 1 stores 1, which makes show() display the input row; 0xff becomes -1 through
    // the int8_t cast.
    sourceKind_ = static_cast<int8_t>(kind);
    updateFileAttButton();
    unmanage();
}

namespace {
const char *const kAllSensorsError =
    "All sensors cannot be selected if more than 1 source is selected.  Either change the Select "
    "All Sensor option or delete all sources except for one.";
}

// The order is: busy refusal, then the Select All Sensors rule, then the input check. Any failure
// returns with the document unchanged and the dialog open. Only after all three pass are the
// options written and kindChecks run.
void Dsrc_form::ok(Widget, int, XtPointer) {
    if (refuseWhileBusy()) return;
    const bool allOn = XmToggleButtonGetState(all_sensors);
    if (allOn && itemCount() > 1) {
        postError(kAllSensorsError);
        return;
    }
    char *text = XmTextFieldGetString(scf_inp_ctrl);
    const char *error = DsrcInputVariableError(text);
    // Read before the text is freed, and used only when the check passed, so the value lies in
    // -1..32767 and fits int16_t.
    const auto input = static_cast<int16_t>(std::atoi(text));
    XtFree(text);
    if (error) {
        postError(error);
        // Invalid text is replaced by "-1" in the field, but not in the document.
        XmTextFieldSetString(scf_inp_ctrl, const_cast<char *>("-1"));
        return;
    }
    if (Pallasitedata *doc = owner_ ? owner_->getDocument() : nullptr) {
        doc->setAllSensors(allOn ? 1 : 0);
        doc->setScfInputVar(input);
        doc->setReturnDataQuality(XmToggleButtonGetState(data_quality) ? 1 : 0);
        doc->setModified();
    }
    kindChecks();
}

// Not refused while busy. It still enforces the Select All Sensors rule, so Cancel cannot close
// with that toggle on and more than one item. The input field is restored from the document; the
// toggles are not.
void Dsrc_form::cancel(Widget, int, XtPointer) {
    if (XmToggleButtonGetState(all_sensors) && itemCount() > 1) {
        postError(kAllSensorsError);
        return;
    }
    if (Pallasitedata *doc = owner_ ? owner_->getDocument() : nullptr)
        setInputVariableText(doc->scfInputVar());
    kindChecks();
}

// Runs on focus loss and Enter. Valid text is left alone; invalid text is reported and reset to
// "-1".
void Dsrc_form::checkInputVariable(Widget, int, XtPointer) {
    char *text = XmTextFieldGetString(scf_inp_ctrl);
    const char *error = DsrcInputVariableError(text);
    XtFree(text);
    if (!error) return;
    postError(error);
    XmTextFieldSetString(scf_inp_ctrl, const_cast<char *>("-1"));
}

// ---- items and holders ----

void Dsrc_form::createHolders(int n) {
    // Holders are numbered from 0 here; renumberItems gives them 1..n.
    for (int i = 0; i < n; ++i) holders_.push_back(std::make_unique<Dsrc_Gui>(i));
}

void Dsrc_form::deleteHolders() { holders_.clear(); }

// Items and holders are renumbered 1.. in their own orders. itemAt and holderAt find a line's pair
// by this number, so both sequences must keep the same order.
void Dsrc_form::renumberItems() {
    int number = 1;
    for (LinkList *node = *items_; node; node = node->next)
        static_cast<Dsrc_Data *>(node->data)->setNumber(number++);
    number = 1;
    for (auto &holder : holders_) holder->setIndex(number++);
}

// A linear search by number; null when no item has it.
Dsrc_Data *Dsrc_form::itemAt(int number) const {
    for (LinkList *node = *items_; node; node = node->next) {
        auto *item = static_cast<Dsrc_Data *>(node->data);
        if (item->number() == number) return item;
    }
    return nullptr;
}

Dsrc_Gui *Dsrc_form::holderAt(int number) const {
    for (const auto &holder : holders_)
        if (holder->index() == number) return holder.get();
    return nullptr;
}

// 0 when the record belongs to no item.
int Dsrc_form::numberOf(const Att_Data *record) const {
    for (LinkList *node = *items_; node; node = node->next) {
        auto *item = static_cast<Dsrc_Data *>(node->data);
        if (item->attData() == record) return item->number();
    }
    return 0;
}

// position is a one-based list line. add inserts a new unselected line there; otherwise the
// existing line is replaced. Nothing happens when no item has that number.
void Dsrc_form::setListLine(int position, bool add) {
    Dsrc_Data *item = itemAt(position);
    if (!item) return;
    const std::string line = DsrcItemLabel(dataKey_, *item->attData());
    XmString s = compound(line.c_str());
    if (add)
        XmListAddItemUnselected(dsrc_list, s, position);
    else
        XmListReplaceItemsPos(dsrc_list, &s, 1, position);
    XmStringFree(s);
}

// Programmatic selection and deletion do not run the browse callback, so it is called here by hand
// to keep the buttons and input row current.
void Dsrc_form::selectNotify() { XtCallCallbacks(dsrc_list, XmNbrowseSelectionCallback, nullptr); }

// Selects the new line without notify, then notifies once.
void Dsrc_form::addListLine(int position) {
    setListLine(position, true);
    XmListSelectPos(dsrc_list, position, False);
    selectNotify();
}

// Returns 1, or 0 with an error posted. On failure nothing is inserted, and the unique_ptrs free
// the unused item and holder.
int Dsrc_form::addItem(int position) {
    Pallasitedata *doc = owner_ ? owner_->getDocument() : nullptr;
    auto item = std::make_unique<Dsrc_Data>(position);
    auto holder = std::make_unique<Dsrc_Gui>(position);
    if (item->attData()->initFromPidf(dataKey_) != 1) {
        postError("Error returned from PIDF for attributes data");
        return 0;
    }
    // The label settings and texts follow the source: made when the first item comes, so that
    // the user's later edits of them survive further insertions.
    if (doc && !*items_) {
        // A failure here returns before insertion, leaving the document's label settings as they
        // were.
        if (doc->pdsData()->inferFromSource(dataKey_) != 1) {
            postError("Error returned when inferring values for PDS file format");
            return 0;
        }
        update_desc(doc, dataKey_);
        update_note(doc, dataKey_);
    }
    // The item's ownership passes to the linked list; the holder moves into holders_.
    insertRecords(position, item.release(), std::move(holder));
    if (doc) doc->setModified();
    return 1;
}

void Dsrc_form::insertRecords(int position, Dsrc_Data *item, std::unique_ptr<Dsrc_Gui> holder) {
    *items_ = LinkInsertAt(*items_, position - 1, item);
    // Clamped to 0..size. Position 1 or below goes to the front; position 7 with 3 holders goes to
    // the end.
    const size_t at = std::min(static_cast<size_t>(std::max(position - 1, 0)), holders_.size());
    holders_.insert(holders_.begin() + static_cast<std::ptrdiff_t>(at), std::move(holder));
}

// Inserts the item and its list line, selects that line and renumbers, then opens the attributes
// dialog of the selected line, which is the new one.
void Dsrc_form::insertItemAt(int position) {
    if (refuseWhileBusy()) return;
    if (!addItem(position)) return;
    addListLine(position);
    renumberItems();
    showAttributes(attributes_button, 0, nullptr);
}

void Dsrc_form::insertAfter(Widget, int, XtPointer) {
    const int n = itemCount();
    const int s = XmeListGetSelectedPos(dsrc_list);
    insertItemAt(n > 0 ? (s > 0 ? s + 1 : n + 1) : 1);
}

void Dsrc_form::insertBefore(Widget, int, XtPointer) {
    const int n = itemCount();
    const int s = XmeListGetSelectedPos(dsrc_list);
    insertItemAt(n > 0 && s > 0 ? s : 1);
}

void Dsrc_form::insertFirst(Widget, int, XtPointer) { insertItemAt(1); }

// One past the last item, so it lands at the end.
void Dsrc_form::insertLast(Widget, int, XtPointer) { insertItemAt(itemCount() + 1); }

// A null item skips the list removal; the matching holder is erased with its attributes dialog and
// shell.
void Dsrc_form::removeRecords(Dsrc_Data *item, Dsrc_Gui *holder) {
    if (item) *items_ = LinkRemove(*items_, item);
    for (auto it = holders_.begin(); it != holders_.end(); ++it)
        if (it->get() == holder) {
            holders_.erase(it);  // deletes the holder with its attributes dialog
            break;
        }
    renumberItems();
}

// Item and holder are looked up before renumbering, while their numbers still match the line.
void Dsrc_form::deleteItemAt(int position) {
    Dsrc_Data *item = itemAt(position);
    Dsrc_Gui *holder = holderAt(position);
    XmListDeletePos(dsrc_list, position);
    removeRecords(item, holder);
    // Deleted only after removeRecords has unlinked it.
    delete item;
    if (Pallasitedata *doc = owner_ ? owner_->getDocument() : nullptr) doc->setModified();
    // Deselects and notifies, so Attributes and Select All Sensors follow the shrunken list.
    XmListDeselectAllItems(dsrc_list);
    selectNotify();
}

// With no selection nothing happens and no error is posted; the busy check comes after that.
void Dsrc_form::deleteItem(Widget, int, XtPointer) {
    const int s = XmeListGetSelectedPos(dsrc_list);
    if (s <= 0) return;
    if (refuseWhileBusy()) return;
    deleteItemAt(s);
}

// Each holder makes its dialog on first use and reuses it on later calls. The dialog edits the
// item's Att_Data directly.
void Dsrc_form::showAttributes(Widget, int, XtPointer) {
    const int s = XmeListGetSelectedPos(dsrc_list);
    if (s <= 0) {
        postError("Attributes dialog cannot be accessed until a data source is selected from the "
                  "list.");
        return;
    }
    Dsrc_Data *item = itemAt(s);
    Dsrc_Gui *holder = holderAt(s);
    if (!item || !holder) return;
    if (!holder->dialog()) {
        Att_Data *record = item->attData();
        if (!record) {
            postError("No attributes data structure.");
            return;
        }
        holder->createDialog(attributes_button, this, record);
    }
    holder->dialog()->show();
}

// Both help entries are wired up but carry out no action.
void Dsrc_form::helpAbout(Widget, int, XtPointer) {}
void Dsrc_form::helpIndex(Widget, int, XtPointer) {}

UI_COMPONENT_CALLBACK(Dsrc_form, checkInputVariableCB, checkInputVariable)
UI_COMPONENT_CALLBACK(Dsrc_form, cancelCB, cancel)
UI_COMPONENT_CALLBACK(Dsrc_form, okCB, ok)
UI_COMPONENT_CALLBACK(Dsrc_form, listChangedCB, listChanged)
UI_COMPONENT_CALLBACK(Dsrc_form, showAttributesCB, showAttributes)
UI_COMPONENT_CALLBACK(Dsrc_form, insertAfterCB, insertAfter)
UI_COMPONENT_CALLBACK(Dsrc_form, insertBeforeCB, insertBefore)
UI_COMPONENT_CALLBACK(Dsrc_form, insertFirstCB, insertFirst)
UI_COMPONENT_CALLBACK(Dsrc_form, insertLastCB, insertLast)
UI_COMPONENT_CALLBACK(Dsrc_form, deleteItemCB, deleteItem)
UI_COMPONENT_CALLBACK(Dsrc_form, helpAboutCB, helpAbout)
UI_COMPONENT_CALLBACK(Dsrc_form, helpIndexCB, helpIndex)

Dsrc_form *DsrcDlgCreate(Widget parent, DsrcOwner *owner) {
    // owner must be non-null and have a document, both of which are dereferenced here. The form
    // works on that document's source list and data key.
    Pallasitedata *doc = owner->getDocument();
    Widget shell = XtVaCreatePopupShell("dsrc_dlg", xmDialogShellWidgetClass, parent, XmNtitle,
                                        "Data Items", nullptr);
    auto *form = new Dsrc_form("dsrc_form", doc->sourceList(), doc->dataKey());
    // The shell is recorded before create, so DsrcDlgDestroy and the destructor can find it.
    form->ownShell(shell);
    form->createWithOwner(shell, owner);
    return form;
}

// A null form is ignored. The shell is taken before the delete and destroyed after the form.
void DsrcDlgDestroy(Dsrc_form *form) {
    if (!form) return;
    Widget shell = form->ownedShell();
    delete form;  // destroys its form widget first
    if (shell) XtDestroyWidget(shell);
}
