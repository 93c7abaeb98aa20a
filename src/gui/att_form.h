// The "Data Attributes" dialog of one data item: its sensor group and sensor, data unit and scan
// unit, cut-offs, the ancillary data kinds that go with it, and a slope and intercept that
// override the spacecraft-potential polynomial. The choices come from the PIDF of the items
// dialog's data key. The widgets are a working copy of the item's Att_Data: refilled from it on
// show and Cancel (which only read it), written back only by an Ok whose checks pass.
#pragma once

#include "toolkit/ui_component.h"

#include <cstdint>
#include <memory>
#include <vector>

class Att_Data;
class Dsrc_form;

// Reads a number as the scanf conversion "%f" does (leading blanks skipped, trailing characters
// ignored) and accepts only a finite single-precision value.
bool AttParseNumber(const char *text, float *value);

class Att_form : public UIComponent {
  public:
    Att_form(const char *name, Att_Data *record);
    ~Att_form() override;
    const char *className() override { return "Att_form"; }

    virtual void create(Widget parent);
    // Stores the owner, creates the form under parent (the "AttDlg" shell) and fills it.
    void createFor(Widget parent, Dsrc_form *owner);
    void show();
    void fillFromRecord();
    // The checks, then the widgets into the record: 1, or 0 with an error shown and the record
    // unchanged.
    int storeToRecord();
    Att_Data *record() const { return record_; }

    // The widgets, for tests.
    Widget groupList() const { return group; }
    Widget sensorList() const { return component; }
    Widget dataUnitList() const { return data_units; }
    Widget scanUnitList() const { return scan_units; }
    Widget lowerCutoff() const { return low_cut; }
    Widget upperCutoff() const { return up_cut; }
    Widget overrideToggle() const { return override_button; }
    Widget slopeField() const { return slope_val; }
    Widget interceptField() const { return intercept_val; }
    Widget ancillaryToggle(int bit) const;  // by its ANCILLARY_DATA bit
    Widget okButton() const { return ok_button; }
    Widget cancelButton() const { return cancel_button; }

  protected:
    virtual void overrideToggled(Widget w, int value, XtPointer callData);
    virtual void scanDataToggled(Widget w, int value, XtPointer callData);
    virtual void sensorSelected(Widget w, int value, XtPointer callData);
    virtual void sensorGroupSelected(Widget w, int value, XtPointer callData);
    virtual void scanUnitSelected(Widget w, int value, XtPointer callData);
    virtual void dataUnitSelected(Widget w, int value, XtPointer callData);
    virtual void cancel(Widget w, int value, XtPointer callData);
    virtual void ok(Widget w, int value, XtPointer callData);

  private:
    static void overrideToggledCB(Widget, XtPointer, XtPointer);
    static void scanDataToggledCB(Widget, XtPointer, XtPointer);
    static void sensorSelectedCB(Widget, XtPointer, XtPointer);
    static void sensorGroupSelectedCB(Widget, XtPointer, XtPointer);
    static void scanUnitSelectedCB(Widget, XtPointer, XtPointer);
    static void dataUnitSelectedCB(Widget, XtPointer, XtPointer);
    static void cancelCB(Widget, XtPointer, XtPointer);
    static void okCB(Widget, XtPointer, XtPointer);

    // Each fill replaces its list's lines; a failing query empties the list. 1 or the status.
    int fillSensorGroups();
    int fillSensors(int group);
    int fillDataUnits();
    int fillScanUnits();
    void updateAncillaryToggles(uint8_t scf);
    void updateOverrideAvailability(int64_t dataUnit, int64_t scanUnit);
    void updateSlopeIntercept();
    int checkCutoffs();
    int checkSlopeIntercept();
    void postError(const char *text);
    uint32_t dataKey() const;
    void setCutoffText(Widget w, float value);

    Dsrc_form *owner_ = nullptr;
    Widget mode_data = nullptr, intercept_val = nullptr, intercept_label = nullptr,
           slope_val = nullptr, slope_label = nullptr, override_button = nullptr,
           override_pot_label = nullptr, scan_data = nullptr, calibration = nullptr,
           pitch = nullptr, stopAz = nullptr, startAz = nullptr, ancillary_label = nullptr,
           component_label = nullptr, component_list = nullptr, component = nullptr,
           group_label = nullptr, group_list = nullptr, group = nullptr, up_cut = nullptr,
           up_label = nullptr, low_cut = nullptr, low_label = nullptr, sunits_list = nullptr,
           scan_units = nullptr, sunits_label = nullptr, dunits_label = nullptr,
           dunits_list = nullptr, data_units = nullptr, cancel_button = nullptr,
           ok_button = nullptr;
    std::unique_ptr<UICallbackData[]> callbacks_;
    Att_Data *record_;
    // The PIDF sensor of the lines shown, and the unit numbers of the unit lists' lines.
    int32_t sensor_ = -1;
    // The record's group and sensor name no sensor of the PIDF: its own sensor is shown and
    // kept until the user chooses one.
    bool sensorKept_ = false;
    std::vector<int32_t> dataUnits_;
    std::vector<int32_t> scanUnits_;
};
