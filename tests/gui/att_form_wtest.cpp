// The data attributes dialog on the private X server: filling from the record (positions outside
// their lists select nothing), choosing another group and sensor, Cancel, the cut-off and
// override checks, what Ok stores and which line of the items list it rewrites.
#include "items_fixture.h"

#include <cmath>

namespace pallasite::testing {
namespace {

class AttributesTest : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        Insert(3);
        Insert(3);
        Select(1);
        Press(form_->attributesButton());
        dialog_ = OpenDialog();
        ASSERT_NE(dialog_, nullptr);
        record_ = dialog_->record();
    }
    void SetText(Widget field, const char *text) {
        XmTextFieldSetString(field, const_cast<char *>(text));
    }
    void Choose(Widget list, int position) { XmListSelectPos(list, position, True); }

    Att_form *dialog_ = nullptr;
    Att_Data *record_ = nullptr;
};

TEST_F(AttributesTest, FilledFromTheRecord) {
    EXPECT_EQ(ListLines(dialog_->groupList()),
              (std::vector<std::string>{"ions", "electrons", "neutrals"}));
    EXPECT_EQ(ListLines(dialog_->sensorList()), (std::vector<std::string>{"Ax", "Bx"}));
    EXPECT_EQ(SelectedPos(dialog_->groupList()), 1);
    EXPECT_EQ(SelectedPos(dialog_->sensorList()), 1);
    EXPECT_EQ(ListLines(dialog_->dataUnitList()),
              (std::vector<std::string>{"Energy (eV)", "counts (c/s)"}));
    EXPECT_EQ(SelectedPos(dialog_->dataUnitList()), record_->dataUnit());
    EXPECT_EQ(FieldText(dialog_->lowerCutoff()), "-3.00e+38");
    EXPECT_EQ(FieldText(dialog_->upperCutoff()), "3.00e+38");

    // Positions outside their lists (a document naming group 99) select nothing, and the lists
    // that cannot be had are empty; the record keeps its sensor (0, Ax), whose units are listed.
    record_->setSensorGroup(99);
    dialog_->show();
    EXPECT_EQ(SelectedPos(dialog_->groupList()), 0);
    EXPECT_TRUE(ListLines(dialog_->sensorList()).empty());
    EXPECT_EQ(record_->sensorNumber(), 0);
    EXPECT_EQ(ListLines(dialog_->dataUnitList()),
              (std::vector<std::string>{"Energy (eV)", "counts (c/s)"}));
    // Ok without another choice keeps group and sensor.
    Press(dialog_->okButton());
    EXPECT_TRUE(CloseErrors().empty());
    EXPECT_EQ(record_->sensorGroup(), 99);
    EXPECT_EQ(record_->sensorNumber(), 0);
}

// The fields of the record that name its sensor and units.
std::vector<long> SensorFields(const Att_Data &a) {
    return {a.sensorGroup(), a.sensorComponent(), a.sensorNumber(), a.dataUnit(),
            static_cast<long>(a.dataUnitId()), a.scanUnit(), static_cast<long>(a.scanUnitId())};
}

// A group and sensor that name no sensor of the PIDF (0-based numbers, a sensor past the end of
// its group, an unknown group) never cost the record its sensor: showing, Cancel and an Ok
// without a new choice keep group, sensor, PIDF sensor and units; no sensor line is chosen, and
// the ancillary toggles follow the kept sensor (Bx, 1, is an SCF sensor).
TEST_F(AttributesTest, AFailedSensorLookUpKeepsTheRecordsSensor) {
    Press(dialog_->cancelButton());
    struct Case {
        int16_t group, component, sensor, dataUnit;
        bool scf;
    } cases[] = {
        {0, 0, 0, 2, false},   // ions.Ax written 0-based: group index -1
        {1, 5, 1, 1, true},    // ions has two sensors
        {99, 1, 9, 2, false},  // neither group 99 nor sensor 9 exists: no unit lists
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        record_->setSensorGroup(c.group);
        record_->setSensorComponent(c.component);
        record_->setSensorNumber(c.sensor);
        record_->setDataUnit(c.dataUnit);
        const std::vector<long> before = SensorFields(*record_);
        dialog_->show();
        EXPECT_EQ(SensorFields(*record_), before);
        EXPECT_EQ(SelectedPos(dialog_->sensorList()), 0);
        EXPECT_EQ(XtIsSensitive(dialog_->ancillaryToggle(kAncillaryPitchAngle)), !c.scf);
        Press(dialog_->cancelButton());
        EXPECT_EQ(SensorFields(*record_), before);
        dialog_->show();
        Press(dialog_->okButton());
        EXPECT_TRUE(CloseErrors().empty());
        EXPECT_FALSE(XtIsManaged(dialog_->baseWidget()));
        EXPECT_EQ(SensorFields(*record_), before);
    }
    // A new choice is stored as ever: neutrals (group 3), its first sensor Gx (PIDF sensor 2),
    // its first unit (3); Gx has no scan (-1, all bits set).
    dialog_->show();
    Choose(dialog_->groupList(), 3);
    Press(dialog_->okButton());
    EXPECT_TRUE(CloseErrors().empty());
    EXPECT_EQ(SensorFields(*record_), (std::vector<long>{3, 1, 2, 1, 3, -1, 4294967295L}));
}

TEST_F(AttributesTest, AnotherSensorThenCancelRestores) {
    const Att_Data before = *record_;
    SetText(dialog_->lowerCutoff(), "1");
    Choose(dialog_->groupList(), 3);  // neutrals: its first sensor Gx is chosen
    EXPECT_EQ(SelectedPos(dialog_->sensorList()), 1);
    EXPECT_EQ(ListLines(dialog_->dataUnitList()), std::vector<std::string>{"Energy (eV)"});
    EXPECT_EQ(SelectedPos(dialog_->dataUnitList()), 1);
    EXPECT_EQ(FieldText(dialog_->lowerCutoff()), "-3.00e+38");
    EXPECT_EQ(record_->sensorGroup(), before.sensorGroup());
    Press(dialog_->cancelButton());
    EXPECT_FALSE(XtIsManaged(dialog_->baseWidget()));
    EXPECT_EQ(record_->sensorGroup(), before.sensorGroup());
    EXPECT_EQ(record_->sensorNumber(), before.sensorNumber());
    EXPECT_EQ(record_->dataUnit(), before.dataUnit());
    EXPECT_EQ(record_->lowerCutoff(), before.lowerCutoff());
    EXPECT_EQ(SelectedPos(dialog_->groupList()), 1);
    EXPECT_EQ(ListLines(dialog_->sensorList()), (std::vector<std::string>{"Ax", "Bx"}));
}

// The window manager's close pops the shell down, which is the dialog's Cancel: the lists show
// the record again and nothing is stored. The items dialog's shell does the same: its Cancel
// puts the input-variable field back to the document's value.
TEST_F(AttributesTest, ClosingTheShellIsCancel) {
    Choose(dialog_->groupList(), 3);
    XtPopdown(XtParent(dialog_->baseWidget()));
    h_.drain();
    EXPECT_FALSE(XtIsManaged(dialog_->baseWidget()));
    EXPECT_EQ(SelectedPos(dialog_->groupList()), 1);
    EXPECT_EQ(record_->sensorGroup(), 1);

    owner_.doc.setScfInputVar(4);
    XmTextFieldSetString(form_->inputVariableField(), const_cast<char *>("9"));
    XtPopdown(XtParent(form_->baseWidget()));
    h_.drain();
    EXPECT_EQ(FieldText(form_->inputVariableField()), "4");
    EXPECT_EQ(owner_.doc.scfInputVar(), 4);
}

TEST_F(AttributesTest, OkRewritesItsOwnLineAfterTheUserMovedOn) {
    Choose(dialog_->groupList(), 3);  // neutrals.Gx for item 1
    Select(2);                        // the user moves on in the items list
    owner_.doc.save(nullptr);         // clears the modified flag (and refuses to write)
    ASSERT_FALSE(owner_.doc.isModified());
    Press(dialog_->okButton());
    EXPECT_EQ(CloseErrors(), std::vector<std::string>{});
    EXPECT_EQ(ListLines(form_->getListWidget()),
              (std::vector<std::string>{"  neutrals.Gx", "  ions.Ax"}));
    EXPECT_EQ(SelectedPos(form_->getListWidget()), 2);
    EXPECT_EQ(record_->sensorGroup(), 3);
    EXPECT_EQ(record_->sensorComponent(), 1);
    EXPECT_EQ(record_->sensorNumber(), 2);
    EXPECT_EQ(record_->dataUnit(), 1);
    EXPECT_EQ(record_->dataUnitId(), 3u);
    EXPECT_TRUE(owner_.doc.isModified());
    EXPECT_FALSE(XtIsManaged(dialog_->baseWidget()));
}

TEST(AttParseNumber, FiniteSinglePrecisionOnly) {
    struct Case {
        const char *text;
        bool ok;
        float value;
    } cases[] = {
        {"12", true, 12},      {"  -1.5e3", true, -1500}, {"12xy", true, 12}, {"abc", false, 0},
        {"", false, 0},        {"   ", false, 0},         {"nan", false, 0},  {"inf", false, 0},
        {"-infinity", false, 0}, {"1e39", false, 0},      {"3e38", true, 3e38f},
    };
    for (const Case &c : cases) {
        float v = 0;
        EXPECT_EQ(AttParseNumber(c.text, &v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

TEST_F(AttributesTest, CutoffChecks) {
    const std::string lowerBad = "Non-numeric data entry for Lower Cutoff Value is invalid.";
    const std::string upperBad = "Non-numeric data entry for Upper Cutoff Value is invalid.";
    const std::string order = "Lower Cutoff must be less than Upper Cutoff.";
    struct Case {
        const char *lower, *upper;
        std::vector<std::string> errors;
        float storedUpper;  // when stored
    } cases[] = {
        {"abc", "1", {lowerBad}, 0},   {"1", "abc", {upperBad}, 0}, {"5", "5", {order}, 0},
        {"nan", "1", {lowerBad}, 0},   {"1", "inf", {upperBad}, 0}, {"1", "1e39", {upperBad}, 0},
        {"1", "12xy", {}, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " / " + c.upper);
        dialog_->show();
        const float upperBefore = record_->upperCutoff();
        SetText(dialog_->lowerCutoff(), c.lower);
        SetText(dialog_->upperCutoff(), c.upper);
        Press(dialog_->okButton());
        EXPECT_EQ(CloseErrors(), c.errors);
        if (c.errors.empty()) {
            EXPECT_EQ(record_->upperCutoff(), c.storedUpper);
            EXPECT_EQ(record_->lowerCutoff(), 1.0f);
        } else {
            EXPECT_EQ(record_->upperCutoff(), upperBefore);
            EXPECT_TRUE(XtIsManaged(dialog_->baseWidget()));
        }
    }
}

TEST_F(AttributesTest, OverrideOnAndOff) {
    // Unit 3 is not offered the override: with it as data and scan unit, the toggle is off
    // and insensitive.
    Choose(dialog_->scanUnitList(), 1);
    Choose(dialog_->dataUnitList(), 1);
    EXPECT_FALSE(XtIsSensitive(dialog_->overrideToggle()));
    EXPECT_FALSE(XmToggleButtonGetState(dialog_->overrideToggle()));
    // Unit 5 is.
    Choose(dialog_->dataUnitList(), 2);
    ASSERT_TRUE(XtIsSensitive(dialog_->overrideToggle()));
    XmToggleButtonSetState(dialog_->overrideToggle(), True, True);
    EXPECT_TRUE(XtIsSensitive(dialog_->slopeField()));
    SetText(dialog_->slopeField(), "abc");
    Press(dialog_->okButton());
    EXPECT_EQ(CloseErrors(),
              std::vector<std::string>{"Non-numeric data entry for Slope is invalid."});
    SetText(dialog_->slopeField(), "inf");
    Press(dialog_->okButton());
    EXPECT_EQ(CloseErrors(),
              std::vector<std::string>{"Non-numeric data entry for Slope is invalid."});
    SetText(dialog_->slopeField(), "2.5");
    SetText(dialog_->interceptField(), "-1");
    Press(dialog_->okButton());
    EXPECT_TRUE(CloseErrors().empty());
    EXPECT_EQ(record_->overridePotential(), 1);
    EXPECT_EQ(record_->slope(), 2.5f);
    EXPECT_EQ(record_->intercept(), -1.0f);
    EXPECT_EQ(record_->dataUnit(), 2);
    EXPECT_EQ(record_->dataUnitId(), 5u);

    // Off: the slope is not checked, and what does not read as a number is stored as 0.
    dialog_->show();
    XmToggleButtonSetState(dialog_->overrideToggle(), False, True);
    EXPECT_FALSE(XtIsSensitive(dialog_->slopeField()));
    SetText(dialog_->slopeField(), "abc");
    Press(dialog_->okButton());
    EXPECT_TRUE(CloseErrors().empty());
    EXPECT_EQ(record_->overridePotential(), 0);
    EXPECT_EQ(record_->slope(), 0.0f);
}

// With the override on, the slope is checked before the intercept; either one refused keeps
// the dialog up and the record as it was.
TEST_F(AttributesTest, OverrideRefusesASlopeOrInterceptThatIsNoNumber) {
    const std::string slopeBad = "Non-numeric data entry for Slope is invalid.";
    const std::string interceptBad = "Non-numeric data entry for Intercept is invalid.";
    Choose(dialog_->dataUnitList(), 2);  // unit 5: the override is offered
    XmToggleButtonSetState(dialog_->overrideToggle(), True, True);
    const Att_Data before = *record_;
    struct Case {
        const char *slope, *intercept;
        std::string error;
    } cases[] = {
        {"abc", "1", slopeBad},  {"abc", "abc", slopeBad},    {"1", "abc", interceptBad},
        {"1", "", interceptBad}, {"1", "-inf", interceptBad}, {"1", "nan", interceptBad},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.slope) + " / " + c.intercept);
        SetText(dialog_->slopeField(), c.slope);
        SetText(dialog_->interceptField(), c.intercept);
        Press(dialog_->okButton());
        EXPECT_EQ(CloseErrors(), std::vector<std::string>{c.error});
        EXPECT_TRUE(XtIsManaged(dialog_->baseWidget()));
        EXPECT_EQ(record_->overridePotential(), before.overridePotential());
        EXPECT_EQ(record_->intercept(), before.intercept());
        EXPECT_EQ(record_->dataUnit(), before.dataUnit());
    }
}

// While a conversion runs, Ok stores nothing and says why; once it has ended, the same Ok stores.
TEST_F(AttributesTest, OkChangesNothingWhileAConversionRuns) {
    Choose(dialog_->groupList(), 3);  // neutrals.Gx for item 1
    owner_.doc.save(nullptr);         // clears the modified flag (and refuses to write)
    owner_.running = 1;
    Press(dialog_->okButton());
    EXPECT_EQ(CloseErrors(), std::vector<std::string>{kDsrcBusyText});
    EXPECT_TRUE(XtIsManaged(dialog_->baseWidget()));
    EXPECT_EQ(record_->sensorGroup(), 1);
    EXPECT_EQ(ListLines(form_->getListWidget()).at(0), "  ions.Ax");
    EXPECT_FALSE(owner_.doc.isModified());

    owner_.running = 0;
    Press(dialog_->okButton());
    EXPECT_TRUE(CloseErrors().empty());
    EXPECT_EQ(record_->sensorGroup(), 3);
    EXPECT_EQ(ListLines(form_->getListWidget()).at(0), "  neutrals.Gx");
    EXPECT_TRUE(owner_.doc.isModified());
}

TEST_F(AttributesTest, AnScfItemStoresNoAncillaryData) {
    Choose(dialog_->sensorList(), 2);  // Bx, an SCF sensor
    Widget pitch = dialog_->ancillaryToggle(kAncillaryPitchAngle);
    EXPECT_FALSE(XtIsSensitive(pitch));
    XmToggleButtonSetState(pitch, True, False);
    Press(dialog_->okButton());
    EXPECT_TRUE(CloseErrors().empty());
    EXPECT_EQ(record_->sensorNumber(), 1);
    EXPECT_EQ(record_->ancillaryData(), 0);
    EXPECT_EQ(ListLines(form_->getListWidget()).at(0), "  ions.Bx");
}

}  // namespace
}  // namespace pallasite::testing
