#include "gui/pds_att_form.h"

#include "convert/document.h"
#include "convert/pds_data.h"
#include "gui/pds_checks.h"
#include "toolkit/dialogs.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One single-line text entry of the form (empty at creation): its widgets, sizes, record field
// and Ok length limit (0: no length rule).
struct Entry {
    const char *label;
    const char *labelName;
    const char *valueName;
    short columns;
    int maxLength;  // 0: none
    int okLimit;
    const char *messageLabel;  // the field's name in the length message
    const char *(PDS_Data::*get)() const;
    void (PDS_Data::*set)(const char *);
};

// The text entries in the order Ok checks their lengths, then those without a length rule.
const Entry kTextEntries[] = {
    {"Target Name", "target_name_label", "target_name", 30, 30, 30, "Target Name",
     &PDS_Data::targetName, &PDS_Data::setTargetName},
    {"Producer Id", "pid_label", "pid", 20, 20, 20, "Producer Id", &PDS_Data::producerId,
     &PDS_Data::setProducerId},
    {"Producer Full Name", "pfull_name_label", "pfull_name", 60, 60, 60,
     "Producer Full Name", &PDS_Data::producerFullName, &PDS_Data::setProducerFullName},
    {"Mission Name", "mission_name_label", "mission_name", 60, 60, 60, "Mission Name",
     &PDS_Data::missionName, &PDS_Data::setMissionName},
    {"Instrument Host Name", "inst_hname_label", "inst_hname", 60, 60, 60,
     "Inst. Host Name", &PDS_Data::instrumentHostName, &PDS_Data::setInstrumentHostName},
    {"Instrument Host Id", "inst_hid_label", "inst_hid", 6, 6, 6, "Inst. Host Id",
     &PDS_Data::instrumentHostId, &PDS_Data::setInstrumentHostId},
    {"Instrument Name", "inst_name_label", "inst_name", 60, 60, 60, "Inst. Name",
     &PDS_Data::instrumentName, &PDS_Data::setInstrumentName},
    {"Instrument Id", "inst_id_label", "inst_id", 12, 12, 12, "Inst. Id",
     &PDS_Data::instrumentId, &PDS_Data::setInstrumentId},
    {"File Name Prefix", "file_name_label", "file_name", 20, 20, 8, "File Name Prefix",
     &PDS_Data::fileNamePrefix, &PDS_Data::setFileNamePrefix},
    {"Data Format", "data_format_label", "data_format", 12, 12, 6, "Data Format",
     &PDS_Data::dataFormat, &PDS_Data::setDataFormat},
    {"Data Set Id", "data_set_id_label", "data_set_id", 45, 40, 0, nullptr,
     &PDS_Data::dataSetId, &PDS_Data::setDataSetId},
};

struct NumberEntry {
    const char *label;
    const char *labelName;
    const char *valueName;
    short columns;
    int maxLength;
    const char *initial;
    std::string (*rule)(const char *);
    int16_t (PDS_Data::*get)() const;
    void (PDS_Data::*set)(int16_t);
};

const NumberEntry kNumberEntries[] = {
    {"File Version Number", "file_version_label", "file_version", 5, 0, "1",
     &pds_checks::fileVersionMessage, &PDS_Data::fileVersion, &PDS_Data::setFileVersion},
    {"Release Id", "release_id_label", "release_id", 6, 6, "1", &pds_checks::releaseIdMessage,
     &PDS_Data::releaseId, &PDS_Data::setReleaseId},
    {"Revision Id", "revision_id_label", "revision_id", 6, 6, "0",
     &pds_checks::revisionIdMessage, &PDS_Data::revisionId, &PDS_Data::setRevisionId},
};

Widget makeField(Widget parent, const char *name, short columns, int maxLength,
                 const char *initial) {
    Widget w = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, XmNcolumns, columns,
                                       XmNvalue, initial, nullptr);
    if (maxLength > 0) XtVaSetValues(w, XmNmaxLength, maxLength, nullptr);
    return w;
}

// A multi-line text of 3 rows and 91 columns with word wrap in its own scrolled window (the
// window returned).
Widget makeTextArea(Widget parent, const char *windowName, const char *name,
                    const char *initial) {
    Widget window = XtVaCreateManagedWidget(windowName, xmScrolledWindowWidgetClass, parent,
                                            XmNscrollingPolicy, XmAPPLICATION_DEFINED,
                                            XmNvisualPolicy, XmVARIABLE, nullptr);
    XtVaCreateManagedWidget(name, xmTextWidgetClass, window, XmNeditMode, XmMULTI_LINE_EDIT,
                            XmNrows, 3, XmNcolumns, 91, XmNwordWrap, True, XmNscrollHorizontal,
                            False, XmNvalue, initial, nullptr);
    return window;
}

// One row of a column of entries: a label and the widget of its value.
struct Row {
    Widget label;
    Widget value;
};

Dimension widthOf(Widget w) {
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    XtWidgetGeometry preferred{};
    XtQueryGeometry(w, nullptr, &preferred);
    return std::max(width, preferred.width);
}

// The widest label or value of a column.
Widget widest(const std::vector<Row> &rows, Widget Row::*part) {
    Widget found = nullptr;
    Dimension most = 0;
    for (const Row &row : rows) {
        const Dimension width = widthOf(row.*part);
        if (!found || width > most) {
            found = row.*part;
            most = width;
        }
    }
    return found;
}

// Attaches w's top to the form (6 pixels down) or 4 pixels below above.
void attachBelow(Widget w, Widget above) {
    if (above)
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 4,
                      nullptr);
    else
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 6, nullptr);
}

// A column of rows below top (the top of the form when null): every label as wide as the widest,
// its text at its right, starting at the form's edge or 20 pixels right of leftOf; each value 6
// pixels after its label, 4 pixels below the value before. A form places its children in the
// order they were made, so each widget is attached only to widgets made before it.
void layOutColumn(const std::vector<Row> &rows, Widget leftOf, Widget top = nullptr) {
    const Dimension labelWidth = widthOf(widest(rows, &Row::label));
    Widget above = top;
    for (const Row &row : rows) {
        XtVaSetValues(row.label, XmNrecomputeSize, False, XmNwidth, labelWidth, XmNalignment,
                      XmALIGNMENT_END, nullptr);
        if (leftOf)
            XtVaSetValues(row.label, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, leftOf,
                          XmNleftOffset, 20, nullptr);
        else
            XtVaSetValues(row.label, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 4,
                          nullptr);
        XtVaSetValues(row.value, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, row.label,
                      XmNleftOffset, 6, nullptr);
        attachBelow(row.label, above);
        attachBelow(row.value, above);
        above = row.value;
    }
}

void setText(Widget area, const char *text) {
    XmTextSetString(area, const_cast<char *>(""));
    XmTextInsert(area, 0, const_cast<char *>(text));
}

}  // namespace

Pds_att_form::Pds_att_form(const char *name, PDS_Data *record)
    : UIComponent(name), record_(record) {}

Pds_att_form::Pds_att_form(const char *name) : UIComponent(name) {}

Pds_att_form::Pds_att_form(const char *name, Widget parent) : UIComponent(name) {
    create(parent);
}

Pds_att_form::~Pds_att_form() {
    // The shell outlives the form in the owner's hands: its popdown must not reach us.
    if (_w) dropPopdownCancel(XtParent(_w), &Pds_att_form::cancelCB);
}

void Pds_att_form::setBusyCheck(int (*busy)(void *), void *data) {
    busy_ = busy;
    busyData_ = data;
}

Widget Pds_att_form::widget(const char *name) const {
    if (!_w) return nullptr;
    const std::string path = std::string("*") + name;
    return XtNameToWidget(_w, path.c_str());
}

std::string Pds_att_form::textOf(Widget w) const {
    char *text = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string result = text ? text : "";
    XtFree(text);
    return result;
}

void Pds_att_form::create(Widget parent) {
    static bool firstTime = true;

    callbacks_ = std::make_unique<UICallbackData[]>(2);
    for (int i = 0; i < 2; ++i) callbacks_[static_cast<size_t>(i)] = UICallbackData{this, i};
    prepareCreate(parent, &firstTime);

    // Ok and Cancel decide themselves whether the dialog goes (no automatic unmanage of a
    // form in a dialog shell).
    _w = XtVaCreateWidget(_name, xmFormWidgetClass, parent, XmNfractionBase, 100,
                          XmNautoUnmanage, False, nullptr);
    installDestroyHandler();

    // Two columns of entries side by side (one column is taller than a 1024x768 screen), the
    // two multi-line texts across the width below them, then Ok and Cancel.
    Widget fields = XtVaCreateManagedWidget("fields", xmFormWidgetClass, _w, XmNtopAttachment,
                                            XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                            XmNrightAttachment, XmATTACH_FORM,
                                            XmNrightOffset, 4, nullptr);
    std::vector<Row> left, right;
    auto textRow = [&](std::vector<Row> &column, const Entry &e) {
        column.push_back({XmeCreateLabel(fields, e.labelName, e.label),
                          makeField(fields, e.valueName, e.columns, e.maxLength, "")});
    };
    // The target, producer, mission, host and instrument texts with the data set, then the list.
    for (int i : {0, 2, 3, 4, 6, 10}) textRow(left, kTextEntries[i]);
    Widget ttypeWindow = XtVaCreateManagedWidget("ttype_window", xmScrolledWindowWidgetClass,
                                                 fields, XmNscrollingPolicy,
                                                 XmAPPLICATION_DEFINED, XmNvisualPolicy,
                                                 XmVARIABLE, nullptr);
    Widget ttype = XtVaCreateManagedWidget("ttype_list", xmListWidgetClass, ttypeWindow,
                                           XmNvisibleItemCount, 6, XmNselectionPolicy,
                                           XmSINGLE_SELECT, nullptr);
    left.push_back({XmeCreateLabel(fields, "ttype_label", "Target Type"), ttypeWindow});
    // The short ones: ids, numbers, prefix and format.
    for (int i : {1, 5, 7}) textRow(right, kTextEntries[i]);
    for (const NumberEntry &e : kNumberEntries)
        right.push_back({XmeCreateLabel(fields, e.labelName, e.label),
                         makeField(fields, e.valueName, e.columns, e.maxLength, e.initial)});
    for (int i : {8, 9}) textRow(right, kTextEntries[i]);
    layOutColumn(left, nullptr);
    layOutColumn(right, widest(left, &Row::value));

    // The texts below the columns: each label beside its area, both labels as wide.
    Widget descriptionLabel = XmeCreateLabel(_w, "description_label", "Description");
    Widget description =
        makeTextArea(_w, "description_window", "description_text", "Initial Release");
    Widget noteLabel = XmeCreateLabel(_w, "note_label", "Note");
    Widget note = makeTextArea(_w, "note_window", "note_text", "Note Section");
    layOutColumn({{descriptionLabel, description}, {noteLabel, note}}, nullptr, fields);
    for (Widget area : {description, note})
        XtVaSetValues(area, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 4, nullptr);

    Widget okButton = XmeCreatePushButton(_w, "ok_button", "Ok");
    Widget cancelButton = XmeCreatePushButton(_w, "cancel_button", "Cancel");
    XtVaSetValues(okButton, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, note, XmNtopOffset,
                  10, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 20,
                  XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 6, nullptr);
    XtVaSetValues(cancelButton, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
                  okButton, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 80,
                  nullptr);

    fillTargetTypes(ttype);
    XtAddCallback(cancelButton, XmNactivateCallback, &Pds_att_form::cancelCB, &callbacks_[0]);
    XtAddCallback(okButton, XmNactivateCallback, &Pds_att_form::okCB, &callbacks_[1]);
    cancelOnPopdown(parent, &Pds_att_form::cancelCB);
}

void Pds_att_form::cancelCB(Widget, XtPointer clientData, XtPointer) {
    static_cast<Pds_att_form *>(static_cast<UICallbackData *>(clientData)->object)->cancel();
}

void Pds_att_form::okCB(Widget, XtPointer clientData, XtPointer) {
    static_cast<Pds_att_form *>(static_cast<UICallbackData *>(clientData)->object)->ok();
}

void Pds_att_form::fillTargetTypes(Widget list) {
    XmListDeleteAllItems(list);
    // Without a record the table's own rows (the defaults).
    const PDS_Data defaults;
    const PDS_Data &table = record_ ? *record_ : defaults;
    for (int row = 0; row < kPdsTargetTypeCount; ++row) {
        const char *name = table.targetTypeName(row);
        XmString s = XmStringCreateLocalized(const_cast<char *>(name));
        XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
    }
    XmListSetBottomPos(list, kPdsTargetTypeCount);
}

void Pds_att_form::createAndFill(Widget parent) {
    create(parent);
    fillFromRecord();
}

void Pds_att_form::show() {
    fillFromRecord();
    manage();
}

void Pds_att_form::fillFromRecord() {
    if (!_w || !record_) return;
    // Only a row of the table is selected; any other number shows no selection.
    Widget list = widget("ttype_list");
    XmListDeselectAllItems(list);
    const int32_t type = record_->targetType();
    if (type >= 1 && type <= kPdsTargetTypeCount) XmListSelectPos(list, type, False);
    for (const Entry &e : kTextEntries)
        XmTextFieldSetString(widget(e.valueName), const_cast<char *>((record_->*e.get)()));
    for (const NumberEntry &e : kNumberEntries) {
        char text[16];
        std::snprintf(text, sizeof text, "%hd", (record_->*e.get)());
        XmTextFieldSetString(widget(e.valueName), text);
    }
    setText(widget("description_text"), record_->description());
    setText(widget("note_text"), record_->note());
}

void Pds_att_form::postError(const char *text) {
    PostUserError(_w, text);
}

bool Pds_att_form::checkLength(Widget field, int limit, const char *fieldLabel) {
    const std::string text = textOf(field);
    const std::string message = pds_checks::lengthMessage(text, limit, fieldLabel);
    if (message.empty()) return true;
    postError(message.c_str());
    const std::string cut = text.substr(0, static_cast<size_t>(limit));
    XmTextFieldSetString(field, const_cast<char *>(cut.c_str()));
    return false;
}

bool Pds_att_form::checkNumber(Widget field, std::string (*rule)(const char *)) {
    const std::string message = rule(textOf(field).c_str());
    if (message.empty()) return true;
    postError(message.c_str());
    return false;
}

bool Pds_att_form::checkDataFormat() {
    const std::vector<std::string> messages =
        pds_checks::dataFormatMessages(textOf(widget("data_format")).c_str());
    for (const std::string &m : messages) postError(m.c_str());
    return messages.empty();
}

int Pds_att_form::storeToRecord() {
    if (!_w || !record_) return 0;
    for (const Entry &e : kTextEntries)
        if (e.okLimit > 0 && !checkLength(widget(e.valueName), e.okLimit, e.messageLabel))
            return 0;
    for (const NumberEntry &e : kNumberEntries)
        if (!checkNumber(widget(e.valueName), e.rule)) return 0;
    if (!checkDataFormat()) return 0;

    // Nothing selected keeps the record's target type.
    const int selected = XmeListGetSelectedPos(widget("ttype_list"));
    if (selected >= 1) record_->setTargetType(selected);
    for (const Entry &e : kTextEntries) (record_->*e.set)(textOf(widget(e.valueName)).c_str());
    record_->setDescription(textOf(widget("description_text")).c_str());
    record_->setNote(textOf(widget("note_text")).c_str());
    for (const NumberEntry &e : kNumberEntries) {
        const int n = pds_checks::numberOf(textOf(widget(e.valueName)).c_str());
        (record_->*e.set)(static_cast<int16_t>(n));
    }
    if (document_) document_->setModified();
    return 1;
}

void Pds_att_form::cancel() {
    fillFromRecord();
    if (_w) unmanage();
}

void Pds_att_form::ok() {
    if (busy_ && busy_(busyData_)) return;
    if (storeToRecord()) unmanage();
}

Pds_att_form *PdsAttDlgCreate(Widget parent, PDS_Data *record) {
    Widget shell = XtVaCreatePopupShell("file_att_dlg", xmDialogShellWidgetClass, parent,
                                        XmNtitle, "PDS Label File Information", nullptr);
    auto *form = new Pds_att_form("Pds_att_form", record);
    form->createAndFill(shell);
    return form;
}

void PdsAttDlgDestroy(Pds_att_form *form) {
    if (!form) return;
    Widget shell = form->baseWidget() ? XtParent(form->baseWidget()) : nullptr;
    delete form;
    if (shell) XtDestroyWidget(shell);
}
