#include "gui/att_form.h"

#include "convert/att_data.h"
#include "convert/pallasitedata.h"
#include "convert/run.h"
#include "describe/pidf.h"
#include "gui/dsrc_form.h"
#include "toolkit/dialogs.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

constexpr int kCallbackCount = 8;
enum { kCbOverride = 0, kCbScanData, kCbSensor, kCbGroup, kCbScanUnit, kCbDataUnit, kCbCancel, kCbOk };

const char *const kAttributesError = "Error returned from PIDF for attributes data";

// The characters that each list of the dialog shows across.
constexpr int kListColumns = 30;

XmString compound(const char *text) { return XmStringCreateLocalized(const_cast<char *>(text)); }

// Lines of a list, replaced whole, with the last line scrolled into view.
void setLines(Widget list, const std::vector<std::string> &lines) {
    XmListDeleteAllItems(list);
    std::vector<XmString> items;
    items.reserve(lines.size());
    for (const std::string &line : lines) items.push_back(compound(line.c_str()));
    if (!items.empty()) {
        XmListAddItemsUnselected(list, items.data(), static_cast<int>(items.size()), 0);
        XmListSetBottomPos(list, static_cast<int>(items.size()));
    }
    for (XmString s : items) XmStringFree(s);
}

// The width of a list that shows `columns` characters of its render table's font (as wide as
// that many zeros, the usual measure of a character in a proportional font) inside its margins,
// highlight and shadow.
Dimension listWidthFor(Widget list, int columns) {
    XmRenderTable table = nullptr;
    Dimension margin = 0, highlight = 0, shadow = 0;
    XtVaGetValues(list, XmNrenderTable, &table, XmNlistMarginWidth, &margin,
                  XmNhighlightThickness, &highlight, XmNshadowThickness, &shadow, nullptr);
    XmString text = compound(std::string(static_cast<size_t>(columns), '0').c_str());
    const Dimension width = XmStringWidth(table, text);
    XmStringFree(text);
    return static_cast<Dimension>(width + 2 * (margin + highlight + shadow));
}

int lineCount(Widget list) {
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    return count;
}

// Selects a 1-based position when the list has it; a position outside selects nothing.
bool selectPosition(Widget list, int position, bool notify) {
    XmListDeselectAllItems(list);
    if (position < 1 || position > lineCount(list)) return false;
    XmListSelectPos(list, position, notify ? True : False);
    return true;
}

// Lays a row out below above (topOffset between): the first widget at the form's left edge
// (1 %), each following one attached to the one before it, a label 6 pixels from its value and a
// value 20 pixels from the next label (widgets alternate label, value).
void chainRow(const Widget *row, int count, Widget above, int topOffset = 10) {
    for (int i = 0; i < count; ++i) {
        XtVaSetValues(row[i], XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above,
                      XmNtopOffset, topOffset, nullptr);
        if (i == 0)
            XtVaSetValues(row[i], XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 1,
                          nullptr);
        else
            XtVaSetValues(row[i], XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, row[i - 1],
                          XmNleftOffset, i % 2 ? 6 : 20, nullptr);
    }
}

bool toggled(Widget w) { return XmToggleButtonGetState(w) == True; }
void setToggle(Widget w, bool on) { XmToggleButtonSetState(w, on ? True : False, False); }

// The unit lines of one entry: "name (label)" for each unit number.
int unitLines(uint32_t key, int32_t section, int32_t index, const std::vector<int32_t> &units,
              std::vector<std::string> *lines) {
    for (int32_t u : units) {
        std::string name, label;
        int r = PidfReadText(key, static_cast<uint32_t>(section), index, u, PIDF_UNIT_LONG_DESC,
                             &name);
        if (r == 1) r = PidfReadText(key, static_cast<uint32_t>(section), index, u, PIDF_UNIT_LABEL, &label);
        if (r != 1) return r;
        lines->push_back(name + " (" + label + ")");
    }
    return 1;
}

// The sensor's SCF flag; a failed query counts as an ORVE sensor (0).
uint8_t scfFlagOf(uint32_t key, int32_t sensor) {
    uint8_t scf = 0;
    return scf_flag(key, &scf, static_cast<int16_t>(sensor)) == 1 ? scf : 0;
}

// The lines of a unit list read with status r into list (none after a failure), and the unit
// numbers of those lines into *shown: 1 or the status.
int showUnits(Widget list, int r, uint32_t key, int32_t section, int32_t index,
              std::vector<int32_t> units, std::vector<int32_t> *shown) {
    std::vector<std::string> lines;
    if (r == 1) r = unitLines(key, section, index, units, &lines);
    if (r != 1) {
        units.clear();
        lines.clear();
    }
    *shown = std::move(units);
    setLines(list, lines);
    return r;
}

}  // namespace

bool AttParseNumber(const char *text, float *value) {
    const char *p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    char *end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

Att_form::Att_form(const char *name, Att_Data *record) : UIComponent(name), record_(record) {}

Att_form::~Att_form() {
    if (_w) dropPopdownCancel(XtParent(_w), cancelCB);
}

uint32_t Att_form::dataKey() const { return owner_ ? owner_->dataKey() : 0; }

Widget Att_form::ancillaryToggle(int bit) const {
    switch (bit) {
        case kAncillaryStartAzimuth: return startAz;
        case kAncillaryStopAzimuth: return stopAz;
        case kAncillaryPitchAngle: return pitch;
        case kAncillaryCalibration: return calibration;
        case kAncillaryMode: return mode_data;
        case kAncillaryScan: return scan_data;
        default: return nullptr;
    }
}

void Att_form::create(Widget parent) {
    static bool firstTime = true;

    callbacks_ = std::make_unique<UICallbackData[]>(kCallbackCount);
    for (int i = 0; i < kCallbackCount; ++i) callbacks_[i] = {this, 0};
    prepareCreate(parent, &firstTime);

    _w = XtVaCreateWidget(_name, xmFormWidgetClass, parent, XmNautoUnmanage, False,
                          XmNfractionBase, 100, nullptr);
    installDestroyHandler();

    // Four list columns across the top: groups, sensors, data units, scan units.
    struct Column {
        const char *label, *labelText, *scrolled, *list;
        Widget *labelW, *scrolledW, *listW;
    } columns[] = {
        {"group_label", "Sensor Group", "group_list", "group", &group_label, &group_list, &group},
        {"component_label", "Sensor", "component_list", "component", &component_label,
         &component_list, &component},
        {"dunits_label", "Data Units", "dunits_list", "data_units", &dunits_label, &dunits_list,
         &data_units},
        {"sunits_label", "Scan Units", "sunits_list", "scan_units", &sunits_label, &sunits_list,
         &scan_units},
    };
    for (int i = 0; i < 4; ++i) {
        Column &c = columns[i];
        *c.labelW = XmeCreateWithLabel(xmLabelWidgetClass, _w, c.label, c.labelText);
        XtVaSetValues(*c.labelW, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5,
                      XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 1 + 25 * i, nullptr);
        *c.scrolledW = XtVaCreateManagedWidget(
            c.scrolled, xmScrolledWindowWidgetClass, _w, XmNscrollingPolicy,
            XmAPPLICATION_DEFINED, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, *c.labelW,
            XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 1 + 25 * i,
            XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 24 + 25 * i, nullptr);
        // The list is as wide as kListColumns characters and keeps that width, scrolling
        // sideways through longer lines: a list that grew to its longest line would widen its
        // column, and with it the dialog (each column gets a quarter of it), past the screen for
        // names of 39 characters; ordinary unit lines ("Ion flux (1/(cm^2 s sr))") show whole.
        *c.listW = XtVaCreateManagedWidget(c.list, xmListWidgetClass, *c.scrolledW,
                                           XmNselectionPolicy, XmBROWSE_SELECT,
                                           XmNvisibleItemCount, 6, XmNlistSizePolicy,
                                           XmCONSTANT, nullptr);
        XtVaSetValues(*c.listW, XmNwidth, listWidthFor(*c.listW, kListColumns), nullptr);
    }
    // Cut-offs and override below the lists.
    low_label = XmeCreateWithLabel(xmLabelWidgetClass, _w, "low_label", "Lower Cutoff");
    low_cut = XtVaCreateManagedWidget("low_cut", xmTextFieldWidgetClass, _w, XmNcolumns, 12, nullptr);
    up_label = XmeCreateWithLabel(xmLabelWidgetClass, _w, "up_label", "Upper Cutoff");
    up_cut = XtVaCreateManagedWidget("up_cut", xmTextFieldWidgetClass, _w, XmNcolumns, 12, nullptr);
    override_pot_label = XmeCreateWithLabel(xmLabelWidgetClass, _w, "override_pot_label",
                                            "Override Potential Polynomial");
    override_button = XmeCreateWithLabel(xmToggleButtonWidgetClass, _w, "override_button", "");
    slope_label = XmeCreateWithLabel(xmLabelWidgetClass, _w, "slope_label", "Slope");
    slope_val = XtVaCreateManagedWidget("slope_val", xmTextFieldWidgetClass, _w, XmNcolumns, 12,
                                        nullptr);
    intercept_label = XmeCreateWithLabel(xmLabelWidgetClass, _w, "intercept_label", "Intercept");
    intercept_val = XtVaCreateManagedWidget("intercept_val", xmTextFieldWidgetClass, _w,
                                            XmNcolumns, 12, nullptr);
    // Each row runs left to right, every widget attached to the one before it, so that a longer
    // text pushes its neighbours along instead of running under them.
    const Widget rowCutoffs[] = {low_label, low_cut, up_label, up_cut};
    chainRow(rowCutoffs, 4, group_list);
    const Widget rowOverride[] = {override_pot_label, override_button, slope_label, slope_val,
                                  intercept_label, intercept_val};
    chainRow(rowOverride, 6, low_cut);
    // The ancillary kinds.
    ancillary_label =
        XmeCreateWithLabel(xmLabelWidgetClass, _w, "ancillary_label", "Ancillary Data");
    XtVaSetValues(ancillary_label, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, slope_val,
                  XmNtopOffset, 10, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 1,
                  nullptr);
    struct Kind {
        const char *name, *text;
        Widget *w;
    } kinds[] = {
        {"startAz", "Start Azimuthal Angle", &startAz}, {"stopAz", "Stop Azimuthal Angle", &stopAz},
        {"pitch", "Pitch Angle", &pitch},               {"calibration", "Calibration Data", &calibration},
        {"mode_data", "Mode Data", &mode_data},         {"scan_data", "Scan Data", &scan_data},
    };
    for (Kind &k : kinds) *k.w = XmeCreateWithLabel(xmToggleButtonWidgetClass, _w, k.name, k.text);
    // Two rows of three: the first chained, the second in the first one's columns.
    const Widget kindsTop[] = {startAz, stopAz, pitch};
    chainRow(kindsTop, 3, ancillary_label, 0);
    const Widget kindsBottom[] = {calibration, mode_data, scan_data};
    for (int i = 0; i < 3; ++i)
        XtVaSetValues(kindsBottom[i], XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, startAz,
                      XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, kindsTop[i],
                      nullptr);
    ok_button = XmeCreateWithLabel(xmPushButtonWidgetClass, _w, "ok_button", "Ok");
    cancel_button = XmeCreateWithLabel(xmPushButtonWidgetClass, _w, "cancel_button", "Cancel");
    XtVaSetValues(ok_button, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, mode_data,
                  XmNtopOffset, 15, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 25, nullptr);
    XtVaSetValues(cancel_button, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, mode_data,
                  XmNtopOffset, 15, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 65, nullptr);

    XtAddCallback(override_button, XmNvalueChangedCallback, overrideToggledCB, &callbacks_[kCbOverride]);
    XtAddCallback(scan_data, XmNvalueChangedCallback, scanDataToggledCB, &callbacks_[kCbScanData]);
    XtAddCallback(component, XmNbrowseSelectionCallback, sensorSelectedCB, &callbacks_[kCbSensor]);
    XtAddCallback(group, XmNbrowseSelectionCallback, sensorGroupSelectedCB, &callbacks_[kCbGroup]);
    XtAddCallback(scan_units, XmNbrowseSelectionCallback, scanUnitSelectedCB, &callbacks_[kCbScanUnit]);
    XtAddCallback(data_units, XmNbrowseSelectionCallback, dataUnitSelectedCB, &callbacks_[kCbDataUnit]);
    XtAddCallback(cancel_button, XmNactivateCallback, cancelCB, &callbacks_[kCbCancel]);
    XtAddCallback(ok_button, XmNactivateCallback, okCB, &callbacks_[kCbOk]);
    cancelOnPopdown(parent, cancelCB);
}

void Att_form::createFor(Widget parent, Dsrc_form *owner) {
    owner_ = owner;
    create(parent);
    fillFromRecord();
}

void Att_form::show() {
    fillFromRecord();
    manage();
}

void Att_form::postError(const char *text) {
    PostUserError(_w, text);
}

// ---- fills ----

int Att_form::fillSensorGroups() {
    std::vector<std::string> names;
    const int r = DsrcGroupNames(dataKey(), &names);
    setLines(group, names);  // empty after a failure
    return r;
}

int Att_form::fillSensors(int groupIndex) {
    std::vector<std::string> names;
    const int r = DsrcGroupSensorNames(dataKey(), groupIndex, &names);
    setLines(component, names);
    return r;
}

int Att_form::fillDataUnits() {
    Att_Data work = *record_;
    work.setSensorNumber(static_cast<int16_t>(sensor_));
    std::vector<int32_t> units;
    int32_t section = 0, index = 0;
    const int r = work.dataUnitList(&units, dataKey(), &section, &index);
    return showUnits(data_units, r, dataKey(), section, index, std::move(units), &dataUnits_);
}

int Att_form::fillScanUnits() {
    scanUnits_.clear();
    if (record_->scanUnit() == -1) {
        XtSetSensitive(scan_units, False);
        XtSetSensitive(sunits_label, False);
        return 1;
    }
    XtSetSensitive(scan_units, True);
    XtSetSensitive(sunits_label, True);
    Att_Data work = *record_;
    work.setSensorNumber(static_cast<int16_t>(sensor_));
    std::vector<int32_t> units;
    const int r = work.scanUnitList(&units, dataKey());
    return showUnits(scan_units, r, dataKey(), PIDF_SCAN, sensor_, std::move(units), &scanUnits_);
}

void Att_form::updateAncillaryToggles(uint8_t scf) {
    const Widget toggles[] = {startAz, stopAz, pitch, calibration, mode_data, scan_data};
    if (scf) {
        XtSetSensitive(ancillary_label, False);
        for (Widget t : toggles) XtSetSensitive(t, False);
        return;
    }
    XtSetSensitive(ancillary_label, True);
    for (int i = 0; i < 6; ++i) {
        const int bit = 1 << i;
        XtSetSensitive(toggles[i], (record_->typesMask() & bit) ? True : False);
        setToggle(toggles[i], (record_->ancillaryData() & bit) != 0);
    }
}

void Att_form::updateOverrideAvailability(int64_t dataUnit, int64_t scanUnit) {
    int32_t count = 0;
    std::vector<int32_t> units;
    if (PidfReadInt(dataKey(), PIDF_SC_POTENTIAL, 0, -1, PIDF_NUM_UNITS_USE_POTENTIAL, &count) != 1 ||
        PidfReadInts(dataKey(), PIDF_SC_POTENTIAL, 0, -1, PIDF_USED_IN_UNIT_NUMBER, &units) != 1)
        units.clear();
    if (count >= 0 && units.size() > static_cast<size_t>(count)) units.resize(count);
    const auto offered = [&](int64_t u) {
        return u >= 0 && std::find(units.begin(), units.end(), u) != units.end();
    };
    if (offered(dataUnit) || offered(scanUnit)) {
        XtSetSensitive(override_pot_label, True);
        XtSetSensitive(override_button, True);
        return;
    }
    for (Widget w : {override_pot_label, override_button, slope_label, slope_val,
                     intercept_label, intercept_val})
        XtSetSensitive(w, False);
    setToggle(override_button, false);
}

void Att_form::updateSlopeIntercept() {
    const Boolean on = toggled(override_button) ? True : False;
    for (Widget w : {slope_label, slope_val, intercept_label, intercept_val}) XtSetSensitive(w, on);
}

void Att_form::setCutoffText(Widget w, float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", static_cast<double>(value));
    XmTextFieldSetString(w, text);
}

// Fills the widgets and the working sensor and unit numbers from the record's stored positions.
// The record itself is only read: what the document saves and a run reads (PIDF_SENSOR, the unit
// numbers) changes only with an Ok, so that looking at an item and cancelling leaves it as it was
// even when its PIDF_SENSOR and its positions disagree.
void Att_form::fillFromRecord() {
    if (fillSensorGroups() == 1) selectPosition(group, record_->sensorGroup(), false);
    if (fillSensors(record_->sensorGroup() - 1) == 1)
        selectPosition(component, record_->sensorComponent(), false);
    int32_t sensor = -1;
    if (Att_Data::lookupSensor(dataKey(), record_->sensorGroup() - 1,
                               record_->sensorComponent() - 1, &sensor) == 1) {
        sensorKept_ = false;
    } else {
        // Group and sensor do not name a sensor of the PIDF: the record keeps its own, which the
        // lists below describe as far as they can, and no sensor line is shown as chosen.
        sensorKept_ = true;
        sensor = record_->sensorNumber();
        XmListDeselectAllItems(component);
    }
    sensor_ = sensor;
    // The unit numbers of the lines shown; a position outside its list keeps the record's.
    int64_t dataUnit = record_->dataUnitId(), scanUnit = record_->scanUnitId();
    if (fillDataUnits() == 1 && selectPosition(data_units, record_->dataUnit(), false))
        dataUnit = dataUnits_[record_->dataUnit() - 1];
    if (fillScanUnits() == 1 && !scanUnits_.empty() &&
        selectPosition(scan_units, record_->scanUnit(), false))
        scanUnit = scanUnits_[record_->scanUnit() - 1];
    updateAncillaryToggles(scfFlagOf(dataKey(), sensor_));
    setCutoffText(low_cut, record_->lowerCutoff());
    setCutoffText(up_cut, record_->upperCutoff());
    setToggle(override_button, record_->overridePotential() != 0);
    setCutoffText(slope_val, record_->slope());
    setCutoffText(intercept_val, record_->intercept());
    updateOverrideAvailability(dataUnits_.empty() ? -1 : dataUnit,
                               scanUnits_.empty() ? -1 : scanUnit);
    updateSlopeIntercept();
    scanDataToggled(scan_data, 0, nullptr);
}

// ---- selections ----

void Att_form::sensorGroupSelected(Widget, int, XtPointer) {
    const int g = XmeListGetSelectedPos(group);
    if (g <= 0) return;
    if (fillSensors(g - 1) == 1) selectPosition(component, 1, true);
}

void Att_form::sensorSelected(Widget, int, XtPointer) {
    sensorKept_ = false;
    int32_t sensor = -1;
    Att_Data::lookupSensor(dataKey(), XmeListGetSelectedPos(group) - 1,
                           XmeListGetSelectedPos(component) - 1, &sensor);
    sensor_ = sensor;
    record_->setSensorChanged(1);
    int64_t d = -1, s = -1;
    if (fillDataUnits() == 1 && selectPosition(data_units, 1, false)) d = dataUnits_[0];
    XmTextFieldSetString(low_cut, const_cast<char *>("-3.00e+38"));
    XmTextFieldSetString(up_cut, const_cast<char *>("3.00e+38"));
    updateAncillaryToggles(scfFlagOf(dataKey(), sensor_));
    if (fillScanUnits() == 1 && !scanUnits_.empty() && selectPosition(scan_units, 1, false))
        s = scanUnits_[0];
    updateOverrideAvailability(d, s);
}

void Att_form::dataUnitSelected(Widget, int, XtPointer) {
    const int dp = XmeListGetSelectedPos(data_units);
    const int64_t d = dp >= 1 && dp <= static_cast<int>(dataUnits_.size()) ? dataUnits_[dp - 1] : -1;
    int64_t s = -1;
    if (record_->scanUnit() != -1) {
        const int sp = XmeListGetSelectedPos(scan_units);
        if (sp >= 1 && sp <= static_cast<int>(scanUnits_.size())) s = scanUnits_[sp - 1];
    }
    updateOverrideAvailability(d, s);
}

void Att_form::scanUnitSelected(Widget w, int value, XtPointer callData) {
    record_->setScanUnitChanged(1);
    dataUnitSelected(w, value, callData);
}

void Att_form::overrideToggled(Widget, int, XtPointer) { updateSlopeIntercept(); }

void Att_form::scanDataToggled(Widget, int, XtPointer) {
    const Boolean on = toggled(scan_data) ? True : False;
    XtSetSensitive(scan_units, on);
    XtSetSensitive(sunits_label, on);
}

// ---- checks and storing ----

namespace {
bool fieldNumber(Widget field, float *value) {
    char *text = XmTextFieldGetString(field);
    const bool ok = AttParseNumber(text, value);
    XtFree(text);
    return ok;
}
}  // namespace

int Att_form::checkCutoffs() {
    float lower = 0, upper = 0;
    if (!fieldNumber(low_cut, &lower)) {
        postError("Non-numeric data entry for Lower Cutoff Value is invalid.");
        return 0;
    }
    if (!fieldNumber(up_cut, &upper)) {
        postError("Non-numeric data entry for Upper Cutoff Value is invalid.");
        return 0;
    }
    if (lower >= upper) {
        postError("Lower Cutoff must be less than Upper Cutoff.");
        return 0;
    }
    return 1;
}

int Att_form::checkSlopeIntercept() {
    float v = 0;
    if (!fieldNumber(slope_val, &v)) {
        postError("Non-numeric data entry for Slope is invalid.");
        return 0;
    }
    if (!fieldNumber(intercept_val, &v)) {
        postError("Non-numeric data entry for Intercept is invalid.");
        return 0;
    }
    return 1;
}

int Att_form::storeToRecord() {
    if (owner_ && owner_->busy()) {
        postError(kDsrcBusyText);
        return 0;
    }
    if (!checkCutoffs()) return 0;
    const bool override = toggled(override_button);
    if (override && !checkSlopeIntercept()) return 0;

    // Every list the record takes a position from must have its line chosen; a sensor the
    // PIDF could not name when the dialog was filled is kept until the user chooses another,
    // with the units its lists could not show.
    const int g = XmeListGetSelectedPos(group);
    const int c = XmeListGetSelectedPos(component);
    const int d = XmeListGetSelectedPos(data_units);
    const bool keepSensor = sensorKept_ && c <= 0;
    const bool keepDataUnit = keepSensor && dataUnits_.empty();
    const bool keepScanUnit = keepSensor && record_->scanUnit() != -1 && scanUnits_.empty();
    // A sensor without scan units (an empty list) leaves the item without one.
    const bool scan = record_->scanUnit() != -1 && !scanUnits_.empty();
    const int s = scan ? XmeListGetSelectedPos(scan_units) : -1;
    int32_t sensor = record_->sensorNumber();
    if ((!keepSensor && (g <= 0 || c <= 0)) ||
        (!keepDataUnit && (d <= 0 || d > static_cast<int>(dataUnits_.size()))) ||
        (scan && (s <= 0 || s > static_cast<int>(scanUnits_.size()))) ||
        (!keepSensor && Att_Data::lookupSensor(dataKey(), g - 1, c - 1, &sensor) != 1)) {
        postError(kAttributesError);
        return 0;
    }

    if (!keepSensor) {
        record_->setSensorGroup(static_cast<int16_t>(g));
        record_->setSensorComponent(static_cast<int16_t>(c));
        record_->setSensorNumber(static_cast<int16_t>(sensor));
    }
    if (!keepDataUnit) {
        record_->setDataUnit(static_cast<int16_t>(d));
        record_->setDataUnitId(static_cast<uint32_t>(dataUnits_[d - 1]));
    }
    if (scan) {
        record_->setScanUnit(static_cast<int16_t>(s));
        record_->setScanUnitId(static_cast<uint32_t>(scanUnits_[s - 1]));
    } else if (!keepScanUnit) {
        record_->setScanUnit(-1);
        record_->setScanUnitId(static_cast<uint32_t>(-1));
    }
    int8_t kinds = 0;
    if (!scfFlagOf(dataKey(), sensor)) {
        const Widget toggles[] = {startAz, stopAz, pitch, calibration, mode_data, scan_data};
        for (int i = 0; i < 6; ++i)
            if (toggled(toggles[i])) kinds = static_cast<int8_t>(kinds | (1 << i));
    }
    record_->setAncillaryData(kinds);
    float lower = 0, upper = 0, slope = 0, intercept = 0;
    fieldNumber(low_cut, &lower);
    fieldNumber(up_cut, &upper);
    record_->setLowerCutoff(lower);
    record_->setUpperCutoff(upper);
    record_->setOverridePotential(override ? 1 : 0);
    // Without the override the two are not checked: what does not read as a number is 0.
    if (!fieldNumber(slope_val, &slope)) slope = 0;
    if (!fieldNumber(intercept_val, &intercept)) intercept = 0;
    record_->setSlope(slope);
    record_->setIntercept(intercept);
    record_->setSensorChanged(0);
    record_->setScanUnitChanged(0);

    if (owner_) {
        if (DsrcOwner *window = owner_->owner())
            if (Pallasitedata *doc = window->getDocument()) doc->setModified();
        // This item's own line, wherever the user has moved the selection since.
        Widget list = owner_->getListWidget();
        const int selected = XmeListGetSelectedPos(list);
        const int own = owner_->numberOf(record_);
        if (own > 0) owner_->setListLine(own, false);
        if (selected > 0) XmListSelectPos(list, selected, False);
        owner_->updateInputVariableField();
    }
    return 1;
}

void Att_form::ok(Widget, int, XtPointer) {
    if (storeToRecord() == 1) unmanage();
}

void Att_form::cancel(Widget, int, XtPointer) {
    fillFromRecord();
    unmanage();
}

UI_COMPONENT_CALLBACK(Att_form, overrideToggledCB, overrideToggled)
UI_COMPONENT_CALLBACK(Att_form, scanDataToggledCB, scanDataToggled)
UI_COMPONENT_CALLBACK(Att_form, sensorSelectedCB, sensorSelected)
UI_COMPONENT_CALLBACK(Att_form, sensorGroupSelectedCB, sensorGroupSelected)
UI_COMPONENT_CALLBACK(Att_form, scanUnitSelectedCB, scanUnitSelected)
UI_COMPONENT_CALLBACK(Att_form, dataUnitSelectedCB, dataUnitSelected)
UI_COMPONENT_CALLBACK(Att_form, cancelCB, cancel)
UI_COMPONENT_CALLBACK(Att_form, okCB, ok)
