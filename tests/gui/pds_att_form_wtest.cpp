/*
 * Tests the label-settings dialog against a PDS_Data record. LabelWindow fills a record with
 * sample values, makes the dialog through PdsAttDlgCreate over the harness area, ties it to a
 * Document and shows it. Each test then types into the dialog's named fields and presses Ok or
 * Cancel, or closes the window. Ok stores the fields in the record and marks the document modified
 * only when every entry passes. A refused entry posts "Error!" dialogs, keeps the dialog shown and
 * leaves the record as it was; the tests read and dismiss those dialogs by title.
 */
#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "gui/pds_att_form.h"

#include "convert/document.h"
#include "convert/pds_data.h"
#include "toolkit/dialogs.h"
#include "toolkit/file_button_print.h"
#include "toolkit_harness.h"

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pallasite::testing::ToolkitHarness;

// Collects the text of each open dialog named "dialog" titled "Error!", so a test can compare it
// with the exact messages expected.
std::vector<std::string> errorsShown() {
    return ToolkitHarness::get().messagesOf("dialog", "Error!");
}

// A test that presses Ok again clears the earlier errors first, since errorsShown would still list
// them otherwise.
void dismissErrors() { ToolkitHarness::get().dismissAll("dialog", "Error!"); }

// The label settings of the sample mission.
void fillSample(PDS_Data *pds) {
    pds->setTargetName("SOLAR WIND");
    // Type 5 is the list row the shown dialog must select; F12.4 and version 3 are the values the
    // refusal cases expect to survive.
    pds->setTargetType(5);
    pds->setProducerId("PLASMA TEAM");
    pds->setProducerFullName("Plasma Instrument Team");
    pds->setMissionName("PALLAS");
    pds->setInstrumentHostName("PALLAS ORBITER");
    pds->setInstrumentHostId("PO");
    pds->setInstrumentName("ION SPECTROMETER");
    pds->setInstrumentId("IONS");
    pds->setDataSetId("PO-SW-IONS-2-RDR-V1.0");
    pds->setFileNamePrefix("IONS");
    pds->setDataFormat("F12.4");
    pds->setFileVersion(3);
    pds->setReleaseId(12);
    pds->setRevisionId(7);
    pds->setDescription("Ion counts\nper sector");
    pds->setNote("Calibrated");
}

// The label dialog made by the owner's interface, shown.
struct LabelWindow {
    // The record is filled before the dialog is made, so show loads the sample. The document is
    // set before show, so a stored Ok can mark it modified.
    LabelWindow() {
        fillSample(&pds);
        form = PdsAttDlgCreate(ToolkitHarness::get().area(), &pds);
        form->setDocument(&document);
        form->show();
        ToolkitHarness::get().drain();
    }
    // Error dialogs left by a case are dismissed before the form goes, so the next LabelWindow in
    // a loop starts with none.
    ~LabelWindow() {
        dismissErrors();
        PdsAttDlgDestroy(form);
        ToolkitHarness::get().drain();
    }
    std::string text(const char *name) const {
        return pallasite::testing::FieldText(form->widget(name));
    }
    void set(const char *name, const char *text) {
        XmTextFieldSetString(form->widget(name), const_cast<char *>(text));
    }
    void ok() { ToolkitHarness::get().press(form->widget("ok_button")); }
    // The tests expect the 1-based row of the selection, or 0 when no row is selected, so a target
    // type maps straight to a row.
    int selectedType() const { return XmeListGetSelectedPos(form->widget("ttype_list")); }
    bool shown() const { return XtIsManaged(form->baseWidget()); }

    Document document;
    PDS_Data pds;
    // Made by PdsAttDlgCreate and released only through PdsAttDlgDestroy in the destructor.
    Pds_att_form *form = nullptr;
};

TEST(PdsAttFormTest, FillsFromAndStoresToTheRecord) {
    LabelWindow w;
    EXPECT_TRUE(w.shown());
    EXPECT_EQ(w.text("target_name"), "SOLAR WIND");
    EXPECT_EQ(w.text("pfull_name"), "Plasma Instrument Team");
    EXPECT_EQ(w.text("inst_hid"), "PO");
    EXPECT_EQ(w.text("data_set_id"), "PO-SW-IONS-2-RDR-V1.0");
    EXPECT_EQ(w.text("data_format"), "F12.4");
    EXPECT_EQ(w.text("file_version"), "3");
    EXPECT_EQ(w.text("release_id"), "12");
    EXPECT_EQ(w.text("revision_id"), "7");
    EXPECT_EQ(w.text("description_text"), "Ion counts\nper sector");
    EXPECT_EQ(w.text("note_text"), "Calibrated");
    // Row 5 is selected because the sample's target type is 5.
    EXPECT_EQ(w.selectedType(), 5);
    int items = 0;
    XtVaGetValues(w.form->widget("ttype_list"), XmNitemCount, &items, nullptr);
    // The type list holds exactly one row per entry of the target-type table.
    EXPECT_EQ(items, kPdsTargetTypeCount);

    w.set("target_name", "JUPITER");
    w.set("pid", "TEAM B");
    w.set("pfull_name", "Team B");
    w.set("mission_name", "M2");
    w.set("inst_hname", "HOST");
    w.set("inst_hid", "H1");
    w.set("inst_name", "NAME");
    w.set("inst_id", "ID1");
    w.set("data_set_id", "DS");
    w.set("file_name", "PRE");
    w.set("data_format", "I5");
    w.set("file_version", "99");
    w.set("release_id", "9999");
    w.set("revision_id", "0");
    XmTextSetString(w.form->widget("description_text"), const_cast<char *>("New text"));
    XmTextSetString(w.form->widget("note_text"), const_cast<char *>("New note"));
    // Row 17 is selected without notification; Ok reads the selection and stores 17 as the target
    // type.
    XmListSelectPos(w.form->widget("ttype_list"), 17, False);
    // Every entry is valid, so no error is posted, the dialog is hidden and the document is marked
    // modified.
    w.ok();
    EXPECT_TRUE(errorsShown().empty());
    EXPECT_FALSE(w.shown());
    EXPECT_STREQ(w.pds.targetName(), "JUPITER");
    EXPECT_STREQ(w.pds.producerId(), "TEAM B");
    EXPECT_STREQ(w.pds.producerFullName(), "Team B");
    EXPECT_STREQ(w.pds.missionName(), "M2");
    EXPECT_STREQ(w.pds.instrumentHostName(), "HOST");
    EXPECT_STREQ(w.pds.instrumentHostId(), "H1");
    EXPECT_STREQ(w.pds.instrumentName(), "NAME");
    EXPECT_STREQ(w.pds.instrumentId(), "ID1");
    EXPECT_STREQ(w.pds.dataSetId(), "DS");
    EXPECT_STREQ(w.pds.fileNamePrefix(), "PRE");
    EXPECT_STREQ(w.pds.dataFormat(), "I5");
    EXPECT_EQ(w.pds.fileVersion(), 99);
    EXPECT_EQ(w.pds.releaseId(), 9999);
    EXPECT_EQ(w.pds.revisionId(), 0);
    EXPECT_STREQ(w.pds.description(), "New text");
    EXPECT_STREQ(w.pds.note(), "New note");
    EXPECT_EQ(w.pds.targetType(), 17);
    EXPECT_EQ(w.document.isModified(), 1);
}

TEST(PdsAttFormTest, RefusedEntriesKeepTheRecordAndTheText) {
    struct Case {
        const char *field;
        const char *text;
        std::vector<std::string> messages;
    };
    // Each case breaks one field. "F0.0" fails both halves of the format, so two messages come in
    // that order.
    const Case cases[] = {
        {"file_version", "0", {"Invalid entry.  Minimum value for File Version Number is 1."}},
        {"release_id", "10000", {"Invalid entry.  Maximum value for Release Id is 9999."}},
        {"revision_id", "-1", {"Invalid entry.  Minimum value for Revision Id is 0."}},
        {"data_format", "F0.0",
         {"Invalid entry before the decimal point in Data Format.  Value must be 'Fww.dd' or "
          "'Eww.dd' with ww being a number between 1 and 32.",
          "Invalid entry after the decimal point in Data Format.  Value must be 'Fww.dd' "
          "'F.dd' 'Eww.dd' or 'E.dd' with dd being a number between 1 and 20."}},
        {"data_format", "I1d%n", {"Invalid entry.  Data Format must be between I1 and I12"}},
    };
    // A fresh window per case keeps one case's errors and text from reaching the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        LabelWindow w;
        w.set(c.field, c.text);
        w.ok();
        EXPECT_EQ(errorsShown(), c.messages);
        EXPECT_TRUE(w.shown());
        // The refused text stays in its field for the user to correct.
        EXPECT_EQ(w.text(c.field), c.text);
        EXPECT_STREQ(w.pds.dataFormat(), "F12.4");
        EXPECT_EQ(w.pds.fileVersion(), 3);
        EXPECT_EQ(w.document.isModified(), 0);
    }
}

TEST(PdsAttFormTest, TooLongTextIsCutAndTheNextOkGoesOn) {
    LabelWindow w;
    // 31 characters is one more than the Target Name limit.
    const std::string name(31, 'N');
    w.set("target_name", name.c_str());
    w.set("data_format", "F12.345");  // 7 characters and a bad format: not reached yet
    // Length is checked first: only the name's cut is reported, nothing is stored, and the
    // format's own fault is not reached yet.
    w.ok();
    EXPECT_EQ(errorsShown(), std::vector<std::string>{"String cut to 30 characters for Target "
                                                      "Name, not including terminator."});
    EXPECT_EQ(w.text("target_name"), name.substr(0, 30));
    EXPECT_STREQ(w.pds.targetName(), "SOLAR WIND");
    dismissErrors();
    w.ok();  // the cut name passes; the format is cut to its 6 characters
    EXPECT_EQ(errorsShown(), std::vector<std::string>{"String cut to 6 characters for Data "
                                                      "Format, not including terminator."});
    EXPECT_EQ(w.text("data_format"), "F12.34");
    dismissErrors();
    w.ok();  // then its own rules: 34 decimals are too many
    EXPECT_EQ(errorsShown().size(), 1u);
    EXPECT_NE(errorsShown()[0].find("after the decimal point"), std::string::npos);
    dismissErrors();
    w.set("data_format", "F12.3");
    w.set("file_name", "ABCDEFGHI");  // the field takes 20, the record 8
    w.ok();
    EXPECT_EQ(w.text("file_name"), "ABCDEFGH");
    dismissErrors();
    // The cut values now pass every check, so this Ok stores them.
    w.ok();
    EXPECT_TRUE(errorsShown().empty());
    EXPECT_STREQ(w.pds.targetName(), name.substr(0, 30).c_str());
    EXPECT_STREQ(w.pds.dataFormat(), "F12.3");
    EXPECT_STREQ(w.pds.fileNamePrefix(), "ABCDEFGH");
    // The user can type at most 40 characters of a data set id (shown in 45 columns).
    int maxLength = 0;
    short columns = 0;
    // Resources are read back from the widget itself, not from the record.
    XtVaGetValues(w.form->widget("data_set_id"), XmNmaxLength, &maxLength, XmNcolumns, &columns,
                  nullptr);
    EXPECT_EQ(maxLength, 40);
    EXPECT_EQ(columns, 45);
}

TEST(PdsAttFormTest, TargetTypesOutsideTheTableSelectNothingAndAreKept) {
    LabelWindow w;
    // 0 and 200 both lie outside the table's rows.
    for (int type : {0, 200}) {
        SCOPED_TRACE(type);
        w.pds.setTargetType(5);
        w.form->show();
        EXPECT_EQ(w.selectedType(), 5);
        w.pds.setTargetType(type);
        w.form->show();  // the previous document's row does not stay selected
        EXPECT_EQ(w.selectedType(), 0);
        // With no row selected, Ok keeps the record's type instead of storing 0.
        w.ok();
        EXPECT_EQ(w.pds.targetType(), type);
    }
}

TEST(PdsAttFormTest, CancelPopdownAndBusyKeepTheRecord) {
    ToolkitHarness &h = ToolkitHarness::get();
    LabelWindow w;
    w.set("mission_name", "EDITED");
    // Cancel hides the dialog and reloads the edited field from the record.
    ToolkitHarness::activate(w.form->widget("cancel_button"));
    EXPECT_FALSE(w.shown());
    EXPECT_EQ(w.text("mission_name"), "PALLAS");
    w.form->show();
    w.set("mission_name", "EDITED");
    // Closing the shell acts like Cancel: the edit is dropped and the record is kept.
    h.closeWindow(XtParent(w.form->baseWidget()));
    h.drain();
    EXPECT_EQ(w.text("mission_name"), "PALLAS");
    EXPECT_STREQ(w.pds.missionName(), "PALLAS");

    int running = 1;
    // While the check returns nonzero for its pointer, Ok stores nothing and the dialog stays
    // shown; once it returns 0, Ok stores as usual.
    w.form->setBusyCheck([](void *flag) { return *static_cast<int *>(flag); }, &running);
    w.form->show();
    w.set("mission_name", "EDITED");
    w.ok();
    EXPECT_TRUE(w.shown());
    EXPECT_STREQ(w.pds.missionName(), "PALLAS");
    running = 0;
    w.ok();
    EXPECT_STREQ(w.pds.missionName(), "EDITED");
}

TEST(PdsAttFormTest, WithoutAFormErrorsGoToStandardOutput) {
    // A form made only by name has no widgets, so postError writes "ERROR: " and the message with
    // "!" to standard output.
    Pds_att_form form("Pds_att_form");
    testing::internal::CaptureStdout();
    form.postError("Something is wrong");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Something is wrong!\n");
}

TEST(PdsAttFormTest, AStoredOkMakesFileNewAskFirst) {
    ToolkitHarness &h = ToolkitHarness::get();
    LabelWindow w;
    // A separate shell holds a File menu over the same document the dialog marks.
    Widget form = h.newShellForm("menuShell");
    Widget menuBar = XmCreateMenuBar(form, const_cast<char *>("menuBar"), nullptr, 0);
    XtManageChild(menuBar);
    auto menu = std::make_unique<FileButtonPrint>("fileButtonPrint", menuBar);
    menu->manage();
    menu->setDocument(&w.document, "*.PLX");
    menu->setDefaultFileName("untitled.PLX");
    h.drain();
    w.set("mission_name", "EDITED");
    // The stored Ok marks the document modified, which is what makes New ask.
    w.ok();
    std::string asked;
    // The question's text is captured while it is up; answering No leaves the document modified.
    h.answerNextQuestion(ToolkitHarness::Answer::No, [&] {
        asked = ToolkitHarness::messageOf(h.findDialog("dialog", "Query?"));
    });
    h.pressMenuButton(menu->button("newButton2"));
    EXPECT_EQ(asked, "Unsaved changes!  Do you wish to continue?");
    EXPECT_EQ(w.document.isModified(), 1);
    // The menu object is deleted before its shell's widgets are destroyed.
    menu.reset();
    XtDestroyWidget(XtParent(form));
}

}  // namespace
