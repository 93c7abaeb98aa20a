// The data items dialog on the private X server with a real catalogue and PIDF: insertion
// positions and numbering, line texts, the label settings made once, deletion, the run options
// with the Input Variable Controller, the kind checks, and the run guard.
#include "items_fixture.h"

#include "convert/pds_data.h"

#include <algorithm>
#include <set>

namespace pallasite::testing {
namespace {

// Each case builds `lines` items with Last, optionally selects one, inserts with the given entry,
// then checks that items are numbered 1..n in list order, that every line has a holder, and that
// the one new pointer sits at `position`. Example: "After the second" on three items lands at 3
// and moves the old third to 4, renumbered 4.
TEST_F(ItemsTest, InsertionPositionsAndNumbering) {
    struct Case {
        const char *what;
        int lines;     // items before the insertion
        int selected;  // 0: none
        int entry;     // 0 After, 1 Before, 2 First, 3 Last
        int position;  // where the new item lands
    } cases[] = {
        {"After on an empty list", 0, 0, 0, 1},  {"Before on an empty list", 0, 0, 1, 1},
        {"After, none selected", 3, 0, 0, 4},    {"After the second", 3, 2, 0, 3},
        {"Before, none selected", 3, 0, 1, 1},   {"Before the second", 3, 2, 1, 2},
        {"First", 3, 3, 2, 1},                   {"Last", 3, 1, 3, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The holders, the list lines and the document's sources are cleared together so that all
        // three start empty and in step for the case.
        form_->deleteHolders();
        XmListDeleteAllItems(form_->getListWidget());
        owner_.doc.clearSources();
        // Insert(3) is Last, so the starting items go in order.
        for (int i = 0; i < c.lines; ++i) Insert(3);
        const std::vector<Dsrc_Data *> before = Items();
        // An insert leaves its new line selected (see the check on SelectedPos below), so the
        // "none selected" cases need this.
        XmListDeselectAllItems(form_->getListWidget());
        if (c.selected) Select(c.selected);
        Insert(c.entry);
        const std::vector<Dsrc_Data *> after = Items();
        ASSERT_EQ(after.size(), before.size() + 1);
        // The set of old pointers picks out the new item wherever it landed; every line reads the
        // same, so the list text cannot tell them apart.
        const std::set<Dsrc_Data *> old(before.begin(), before.end());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i]->number(), static_cast<int>(i) + 1);
            ASSERT_NE(form_->holderAt(static_cast<int>(i) + 1), nullptr);
            if (!old.count(after[i])) {
                EXPECT_EQ(static_cast<int>(i) + 1, c.position);
            }
        }
        EXPECT_EQ(form_->holderCount(), static_cast<int>(after.size()));
        EXPECT_EQ(SelectedPos(form_->getListWidget()), c.position);
        EXPECT_EQ(ListLines(form_->getListWidget()),
                  std::vector<std::string>(after.size(), "  ions.Ax"));
    }
    EXPECT_TRUE(CloseErrors().empty());
}

// The new item's dialog is bound to that item's attribute record. The second Attributes press
// shows the same Att_form object, not a new one.
TEST_F(ItemsTest, InsertionOpensTheAttributesDialogAndMarksTheDocument) {
    EXPECT_FALSE(owner_.doc.isModified());
    Press(form_->insertButton(3));
    Att_form *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(XtIsManaged(dialog->baseWidget()));
    EXPECT_STREQ(XtName(XtParent(dialog->baseWidget())), "AttDlg");
    EXPECT_EQ(dialog->record(), Items().at(0)->attData());
    EXPECT_TRUE(owner_.doc.isModified());
    EXPECT_TRUE(XtIsSensitive(form_->attributesButton()));
    // Attributes again reuses the dialog.
    dialog->unmanage();
    Press(form_->attributesButton());
    EXPECT_EQ(OpenDialog(), dialog);
    EXPECT_TRUE(XtIsManaged(dialog->baseWidget()));
}

// A source the PIDF cannot describe: the insertion says so and leaves the list, the holders and
// the document as they were.
TEST_F(ItemsTest, AnItemThePidfCannotDescribeIsNotInserted) {
    // A key 1000 past the catalogued one names a source with no PIDF.
    form_->setDataKey(key_ + 1000);
    Press(form_->insertButton(3));
    EXPECT_EQ(CloseErrors(),
              std::vector<std::string>{"Error returned from PIDF for attributes data"});
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(form_->holderCount(), 0);
    EXPECT_TRUE(ListLines(form_->getListWidget()).empty());
    EXPECT_FALSE(owner_.doc.isModified());
    EXPECT_FALSE(XtIsSensitive(form_->attributesButton()));
}

// "EXP TEAM" and "ABC" follow from the "experiment" and "vinst" strings that ItemsPidf writes. The
// second insert leaves the user's edits alone. After both items are deleted the list is empty, and
// the next insert sets the defaults again.
TEST_F(ItemsTest, LabelSettingsAreMadeOnlyForTheFirstItem) {
    Insert(3);
    PDS_Data *pds = owner_.doc.pdsData();
    EXPECT_STREQ(pds->producerId(), "EXP TEAM");
    EXPECT_STREQ(pds->fileNamePrefix(), "ABC");
    pds->setProducerId("MY TEAM");
    pds->setFileNamePrefix("MINE");
    Insert(3);
    EXPECT_STREQ(pds->producerId(), "MY TEAM");
    EXPECT_STREQ(pds->fileNamePrefix(), "MINE");
    // Once the list was emptied, the next item makes them again.
    Select(1);
    Press(form_->deleteButton());
    Select(1);
    Press(form_->deleteButton());
    Insert(3);
    EXPECT_STREQ(pds->producerId(), "EXP TEAM");
}

TEST_F(ItemsTest, DeletionAndAnEmptyList) {
    Press(form_->deleteButton());  // nothing selected: nothing happens
    EXPECT_TRUE(CloseErrors().empty());
    Press(form_->attributesButton());
    EXPECT_EQ(CloseErrors(), std::vector<std::string>{"Attributes dialog cannot be accessed "
                                                      "until a data source is selected from the "
                                                      "list."});
    Insert(3);
    Insert(3);
    Insert(3);
    Dsrc_Data *third = Items().at(2);
    Select(2);
    // With this holder's dialog open, the destroy callback shows whether deleting the holder also
    // takes down the dialog's shell.
    Press(form_->attributesButton());  // a dialog for the holder that goes, with its shell
    bool shellGone = false;
    XtAddCallback(XtParent(OpenDialog()->baseWidget()), XmNdestroyCallback,
                  [](Widget, XtPointer flag, XtPointer) { *static_cast<bool *>(flag) = true; },
                  &shellGone);
    Select(2);
    owner_.doc.save(nullptr);  // clears the modified flag (and refuses to write)
    ASSERT_FALSE(owner_.doc.isModified());
    Press(form_->deleteButton());
    // Drained before shellGone is read, so any destruction still queued has run.
    h_.drain();
    EXPECT_TRUE(owner_.doc.isModified());  // File > New and Open now ask first
    EXPECT_TRUE(shellGone);
    ASSERT_EQ(Items().size(), 2u);
    // The old third item moves up and is renumbered 2.
    EXPECT_EQ(Items().at(1), third);
    EXPECT_EQ(third->number(), 2);
    EXPECT_EQ(form_->holderCount(), 2);
    EXPECT_EQ(SelectedPos(form_->getListWidget()), 0);
    Select(1);
    Press(form_->deleteButton());
    Select(1);
    Press(form_->deleteButton());
    EXPECT_TRUE(Items().empty());
    EXPECT_FALSE(XtIsSensitive(form_->attributesButton()));
    EXPECT_FALSE(XtIsSensitive(form_->allSensorsToggle()));
    // -1 stands for no source kind.
    EXPECT_EQ(form_->sourceKind(), -1);
    // Ok on the empty list stores the options and closes; PDS File Attributes goes off.
    XtSetSensitive(owner_.fileAtt, True);
    Press(form_->okButton());
    EXPECT_TRUE(CloseErrors().empty());
    EXPECT_FALSE(XtIsManaged(form_->baseWidget()));
    EXPECT_EQ(form_->sourceKind(), -1);
    EXPECT_FALSE(XtIsSensitive(owner_.fileAtt));
}

// Each cascade of the menu bar opens the pulldown that holds its entries.
TEST_F(ItemsTest, EachMenuOpensThePulldownOfItsEntries) {
    // The pulldown named by the cascade's XmNsubMenuId must be the parent of an entry known to
    // belong to that menu.
    const struct {
        const char *cascade;
        Widget entry;
    } cases[] = {
        {"*insert_button", form_->insertButton(0)},
        {"*remove_button", form_->deleteButton()},
        {"*help_button", XtNameToWidget(form_->baseWidget(), "*help_about")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cascade);
        Widget cascade = XtNameToWidget(form_->baseWidget(), c.cascade);
        ASSERT_NE(cascade, nullptr);
        ASSERT_NE(c.entry, nullptr);
        Widget pulldown = nullptr;
        XtVaGetValues(cascade, XmNsubMenuId, &pulldown, nullptr);
        EXPECT_EQ(pulldown, XtParent(c.entry));
    }
}

// Accepted: -1, an empty text and 0..32767. Other numbers give the "Invalid" text, including -2
// and a 20-digit value. A leading non-digit, a space or a decimal point gives the "Numeric" text.
// "1-2" passes, and the Ok test shows it stored as 1.
TEST(DsrcInputVariable, Checks) {
    const char *numeric = "Numeric Values Only.  Value is reset to -1.";
    const char *invalid = "Invalid Entry.  Value is reset to -1.";
    struct Case {
        const char *text;
        const char *error;  // null: accepted
    } cases[] = {
        {"-1", nullptr},     {"", nullptr},     {"12", nullptr},  {"32767", nullptr},
        {"32768", invalid},  {"40000", invalid}, {"-2", invalid}, {"99999999999999999999", invalid},
        {"1.5", numeric},    {"abc", numeric},  {"1-2", nullptr}, {" 1", numeric},
    };
    for (const Case &c : cases) {
        const char *error = DsrcInputVariableError(c.text);
        if (c.error)
            EXPECT_STREQ(error, c.error) << '"' << c.text << '"';
        else
            EXPECT_EQ(error, nullptr) << '"' << c.text << '"';
    }
}

TEST_F(ItemsTest, OkStoresTheOptionsAfterTheInputVariableCheck) {
    Insert(3);
    // Sensor number 1 is Bx, an SCF sensor in the fixture's PIDF.
    Items().at(0)->attData()->setSensorNumber(1);  // an SCF item: the controller shows
    form_->updateInputVariableField();
    ASSERT_TRUE(XtIsManaged(form_->inputVariableField()));
    XmToggleButtonSetState(form_->dataQualityToggle(), False, False);
    XmTextFieldSetString(form_->inputVariableField(), const_cast<char *>("40000"));
    owner_.doc.save(nullptr);  // clears the modified flag (and refuses to write)
    // 40000 is refused. The field is reset to -1, neither option is stored, the document stays
    // unmodified and the dialog stays up.
    Press(form_->okButton());
    EXPECT_EQ(CloseErrors(), std::vector<std::string>{"Invalid Entry.  Value is reset to -1."});
    EXPECT_EQ(FieldText(form_->inputVariableField()), "-1");
    EXPECT_EQ(owner_.doc.scfInputVar(), -1);
    EXPECT_EQ(owner_.doc.returnDataQuality(), -1);  // nothing stored
    EXPECT_FALSE(owner_.doc.isModified());
    EXPECT_TRUE(XtIsManaged(form_->baseWidget()));

    XmTextFieldSetString(form_->inputVariableField(), const_cast<char *>("1-2"));
    Press(form_->okButton());
    EXPECT_TRUE(CloseErrors().empty());
    // "1-2" stores 1, and the cleared data quality toggle stores 0. Kind 1 marks an SCF run, which
    // makes PDS File Attributes sensitive.
    EXPECT_EQ(owner_.doc.scfInputVar(), 1);
    EXPECT_EQ(owner_.doc.returnDataQuality(), 0);
    EXPECT_TRUE(owner_.doc.isModified());
    EXPECT_EQ(form_->sourceKind(), 1);
    EXPECT_FALSE(XtIsManaged(form_->baseWidget()));
    EXPECT_TRUE(XtIsSensitive(owner_.fileAtt));

    // Showing again takes the options from the document.
    owner_.doc.setReturnDataQuality(-1);
    form_->show();
    EXPECT_TRUE(XmToggleButtonGetState(form_->dataQualityToggle()));
    EXPECT_EQ(FieldText(form_->inputVariableField()), "1");
}

// Sensor numbers are PIDF numbers: 0 Ax and 3 Dx are ORVE, 1 Bx is SCF "beta.scf", 4 Ex is SCF
// "eps.scf". {0,1} mixes the two kinds, and {1,4} spans two SCF files. All sensors is refused with
// two sources and accepted with one. A refusal leaves the kind at -1 and the dialog open.
TEST_F(ItemsTest, KindChecks) {
    const std::string mixed = "ORVE and SCF data products cannot be selected together.  Delete "
                              "either the SCF or ORVE items.";
    const std::string scfFiles = "Data products from different SCF's cannot be selected "
                                 "together.  Trim the list to products from a single SCF file.";
    const std::string allSensors = "All sensors cannot be selected if more than 1 source is "
                                   "selected.  Either change the Select All Sensor option or "
                                   "delete all sources except for one.";
    struct Case {
        std::vector<int16_t> sensors;
        bool allSensors;
        std::vector<std::string> errors;
        int8_t kind;
        bool closed;
    } cases[] = {
        {{0, 3}, false, {}, 0, true},         {{0, 1}, false, {mixed}, -1, false},
        {{1, 1}, false, {}, 1, true},         {{1, 4}, false, {scfFiles}, -1, false},
        {{0, 3}, true, {allSensors}, -1, false}, {{0}, true, {}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sensors));
        form_->deleteHolders();
        XmListDeleteAllItems(form_->getListWidget());
        owner_.doc.clearSources();
        // Reset so that the kind left by the previous case cannot pass for this one.
        form_->setSourceKind(-1);
        for (int16_t sensor : c.sensors) {
            Insert(3);
            Items().back()->attData()->setSensorNumber(sensor);
        }
        // Showing takes the options from the document, so the toggle is set after it.
        form_->show();
        XmToggleButtonSetState(form_->allSensorsToggle(), c.allSensors, False);
        Press(form_->okButton());
        EXPECT_EQ(CloseErrors(), c.errors);
        EXPECT_EQ(form_->sourceKind(), c.kind);
        EXPECT_EQ(!XtIsManaged(form_->baseWidget()), c.closed);
    }
}

// While the owner reports a run, Insert, Delete and Ok each show the busy text once and change
// nothing. Once the run ends, the same deletion goes through.
TEST_F(ItemsTest, RunGuardRefusesChanges) {
    Insert(3);
    owner_.running = 1;
    Press(form_->insertButton(3));
    Select(1);
    Press(form_->deleteButton());
    Press(form_->okButton());
    EXPECT_EQ(CloseErrors(), std::vector<std::string>(3, kDsrcBusyText));
    EXPECT_EQ(Items().size(), 1u);
    owner_.running = 0;
    Select(1);
    Press(form_->deleteButton());
    EXPECT_TRUE(Items().empty());
}

// The label is "  group.component" built from the PIDF's texts, counted from 1 within each group.
// A group out of range (0, 99 or -1) turns the whole label into the error text. A component out of
// range keeps the group name. The electrons' second component, "N / A", adds no suffix.
TEST_F(ItemsTest, LineTexts) {
    struct Case {
        int group, component;
        const char *line;
    } cases[] = {
        {1, 1, "  ions.Ax"},        {1, 2, "  ions.Bx"},           {3, 2, "  neutrals.Ex"},
        {2, 2, "  electrons"},      {0, 1, "  Pidf Error"},        {99, 1, "  Pidf Error"},
        {-1, 1, "  Pidf Error"},    {1, 0, "  ions.Pidf Error"},   {1, 3, "  ions.Pidf Error"},
    };
    for (const Case &c : cases) {
        Att_Data att;
        att.setSensorGroup(static_cast<int16_t>(c.group));
        att.setSensorComponent(static_cast<int16_t>(c.component));
        EXPECT_EQ(DsrcItemLabel(key_, att), c.line) << c.group << "." << c.component;
    }
    // An unknown source: no PIDF at all.
    Att_Data att;
    att.setSensorGroup(1);
    att.setSensorComponent(1);
    EXPECT_EQ(DsrcItemLabel(key_ + 1000, att), "  Pidf Error");
}

}  // namespace
}  // namespace pallasite::testing
