#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "gui/main_window.h"

#include "convert/dsrc_data.h"
#include "convert/orve_source.h"
#include "convert/pallasitedata.h"
#include "golden_document.h"
#include "items_fixture.h"
#include "main_window_dialogs_fixture.h"
#include "main_window_fixture.h"
#include "stdout_capture.h"
#include "test_env.h"
#include "toolkit/dialogs.h"
#include "toolkit/file_button_print.h"
#include "toolkit/orve_source_form.h"
#include "toolkit/numeric_text.h"
#include "toolkit/time_dialog.h"
#include "toolkit_harness.h"

#include <X11/IntrinsicP.h>
#include <Xm/List.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pallasite::testing::GoldenDocumentText;
using pallasite::testing::MainWindow;
using pallasite::testing::PathExists;
using pallasite::testing::StdoutCapture;
using pallasite::testing::TempDirectory;
using pallasite::testing::ToolkitHarness;
using pallasite::testing::WriteFile;

// Chooses a source with the given data key through the data-source dialog's hook.
void ChooseSource(Pallasite_form *window, uint32_t key) {
    OrveSource *source = OrveSourceCreate();
    source->dataKey = key;
    OrveSourceChange(source, window);
    OrveSourceFree(source);
}

TEST(MainWindowTest, StartsWithItemsAndAttributesOffAndItsWidgetsNamed) {
    MainWindow w;
    EXPECT_FALSE(w.itemsOn());
    EXPECT_FALSE(w.fileAttOn());
    EXPECT_TRUE(XtIsSensitive(w.window->getSourceButton()));
    EXPECT_TRUE(XtIsSensitive(w.window->getTimeButton()));
    EXPECT_STREQ(XtName(w.window->baseWidget()), "Pallasite_form");
    EXPECT_STREQ(XtName(w.window->getCreateButton()), "do_Button");
    EXPECT_STREQ(w.window->className(), "Pallasite_form");
    EXPECT_EQ(w.document()->dataKey(), 0u);
    EXPECT_EQ(w.document()->itemCount(), 0);
}

// The source hook: a new key empties the items, the same key keeps them, key 0 clears the
// choice; the buttons follow.
TEST(MainWindowTest, SourceChangeSetsKeyItemsAndButtons) {
    MainWindow w;
    struct Step {
        uint32_t key;
        bool itemsBefore;  // the document holds an item when the source is chosen
        uint32_t dataKey;
        uint8_t selected;
        int items;
        bool itemsOn, fileAttOn;
    } steps[] = {
        {7, true, 7, 1, 0, true, false},   // a new source empties the list
        {7, true, 7, 1, 1, true, false},   // the same source keeps it
        {9, true, 9, 1, 0, true, false},   // another source empties it again
        {0, true, 0, 0, 0, false, false},  // no source: both off, items gone
    };
    // Choosing a source changes the document (File > New, Open and Quit then ask first).
    EXPECT_EQ(w.document()->isModified(), 0);
    for (const Step &s : steps) {
        SCOPED_TRACE(s.key);
        if (s.itemsBefore) {
            w.addItem();
            w.document()->setAllSensors(1);
            w.document()->setReturnDataQuality(1);
        }
        ChooseSource(w.window, s.key);
        EXPECT_EQ(w.document()->dataKey(), s.dataKey);
        EXPECT_EQ(w.document()->sourceSelected(), s.selected);
        EXPECT_EQ(w.document()->itemCount(), s.items);
        EXPECT_EQ(w.itemsOn(), s.itemsOn);
        EXPECT_EQ(w.fileAttOn(), s.fileAttOn);
        EXPECT_EQ(w.document()->isModified(), 1);
        if (s.items == 0) {
            EXPECT_EQ(w.document()->allSensors(), 0);
            EXPECT_EQ(w.document()->returnDataQuality(), -1);
        }
        w.document()->clearSources();
    }
}

// Every user error of the window, with what leads to it.
TEST(MainWindowTest, MessagesOfCreateSavePrintAndDataItems) {
    TempDirectory dir;
    MainWindow w;
    int runs = 0;
    w.window->setConversion([&](Pallasitedata *) { ++runs; });
    using M = MainWindow::Messages;
    auto press = [&](Widget button) { return [&w, button] { w.press(button); }; };

    EXPECT_EQ(MainWindow::posted("Error!", press(w.window->getCreateButton())),
              M{"The user has not selected the data source.  No action is taken."});
    // Data Items is off without a source; its slot says why if reached.
    EXPECT_EQ(MainWindow::posted("Error!",
                                 [&] { w.window->showDataItems(nullptr, 0, nullptr); }),
              M{"Selected data source is invalid. Data Items can not be selected."});

    // Save of the untitled document asks for a name first; the window says why the document
    // refuses to write, then the File menu that the save failed.
    const std::string job = dir.file("job.PLX");
    w.pressFile("saveButton2");
    EXPECT_EQ(MainWindow::posted("Error!",
                                 [&] {
                                     ASSERT_TRUE(ToolkitHarness::get().answerFileDialog(
                                         "Save As", dir.file("job")));
                                 }),
              (M{"The user must select a data source before the SAVE option can be invoked.",
                 "Error while saving " + dir.file("job") + "!"}));
    EXPECT_FALSE(PathExists(job));

    ChooseSource(w.window, 7);
    EXPECT_EQ(MainWindow::posted("Error!", press(w.window->getCreateButton())),
              M{"The user has not selected any data item(s) to be processed.  No action is "
                "taken."});
    // Now titled: Save writes at once.
    EXPECT_EQ(MainWindow::posted("Error!", press(w.window->fileMenu()->button("saveButton2"))),
              (M{"The user must select data item(s) to be processed before the SAVE option can "
                 "be invoked.",
                 "Error while saving " + job + "!"}));
    EXPECT_FALSE(PathExists(job));

    EXPECT_EQ(MainWindow::posted("Error!", press(w.window->fileMenu()->button("printButton"))),
              M{"The PRINT option is not supported by this application."});

    const M about = MainWindow::posted("About...", press(w.window->getAboutButton()));
    ASSERT_EQ(about.size(), 1u);
    EXPECT_EQ(about[0].rfind("Pallasite v1.0", 0), 0u) << about[0];
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(w.document()->interactive(), 0);
}

TEST(MainWindowTest, PostErrorWithoutAWindowWritesOnStandardOutput) {
    StdoutCapture capture;
    Pallasite_form::postError(nullptr, "No window here");
    EXPECT_EQ(capture.Finish(), "ERROR: No window here!\n");
}

// New turns both buttons off and gives the document a fresh source; an opened document whose
// item cannot be asked about in the instrument description says so and keeps the buttons.
TEST(MainWindowTest, NewAndOpenOfADocument) {
    TempDirectory dir;
    WriteFile(dir.file("golden.PLX"), GoldenDocumentText());
    MainWindow w;
    ChooseSource(w.window, 7);
    ASSERT_TRUE(w.itemsOn());
    OrveSource *before = w.document()->source();

    // The chosen source changed the document: New asks first.
    ToolkitHarness::get().answerNextQuestion(ToolkitHarness::Answer::Yes);
    w.pressFile("newButton2");
    EXPECT_FALSE(w.itemsOn());
    EXPECT_FALSE(w.fileAttOn());
    EXPECT_NE(w.document()->source(), before);
    EXPECT_EQ(w.document()->dataKey(), 0u);

    w.pressFile("openButton2");
    EXPECT_EQ(MainWindow::posted("Error!",
                                 [&] {
                                     ASSERT_TRUE(ToolkitHarness::get().answerFileDialog(
                                         "Open File", dir.file("golden.PLX")));
                                 }),
              MainWindow::Messages{"Error returned from PIDF for SOURCE flag."});
    EXPECT_EQ(w.document()->itemCount(), 1);
    EXPECT_FALSE(w.itemsOn());
    EXPECT_FALSE(w.fileAttOn());
}

// A conversion that ends by an exception: "Error Encountered" with its text, the started
// product removed, the items after the first released (ALL_SENSOR), and the next run works.
TEST(MainWindowTest, FailedConversionIsShownAndReleased) {
    TempDirectory dir;
    MainWindow w;
    ChooseSource(w.window, 7);
    w.addItem();
    w.addItem();
    w.document()->setAllSensors(1);
    const std::string csv = dir.file("PRODUCT.CSV"), lbl = dir.file("PRODUCT.LBL");
    int runs = 0;
    w.window->setConversion([&](Pallasitedata *doc) {
        ++runs;
        EXPECT_EQ(doc->interactive(), 1);
        EXPECT_TRUE(PallasiteConversionActive());
        if (runs == 1) {
            WriteFile(csv, "rows");
            WriteFile(lbl, "label");
            doc->setDataFileName(csv.c_str());
            throw std::runtime_error("Disk full while writing");
        }
        if (runs == 2)
            throw 42;  // not even an exception class
    });
    auto create = [&] { w.press(w.window->getCreateButton()); };
    EXPECT_EQ(MainWindow::posted("Error Encountered", create),
              MainWindow::Messages{"Disk full while writing"});
    EXPECT_FALSE(PathExists(csv));
    EXPECT_FALSE(PathExists(lbl));
    EXPECT_EQ(w.document()->itemCount(), 1);
    EXPECT_FALSE(PallasiteConversionActive());

    w.document()->setDataFileName("");
    EXPECT_EQ(MainWindow::posted("Error Encountered", create),
              MainWindow::Messages{"The conversion ended by an unexpected error."});
    EXPECT_TRUE(MainWindow::posted("Error Encountered", create).empty());
    EXPECT_EQ(runs, 3);
}

// While a conversion waits for an answer, the clicks the question's loop dispatches do nothing:
// Create, New, Open, the four buttons and the source hook.
TEST(MainWindowTest, ClicksDuringARunDoNothing) {
    ToolkitHarness &h = ToolkitHarness::get();
    MainWindow w;
    ChooseSource(w.window, 7);
    w.addItem();
    int runs = 0;
    bool answer = true;
    w.window->setConversion([&](Pallasitedata *) {
        ++runs;
        answer = AskUser(h.shell(), "Overwrite the file X.CSV? ");
    });
    const size_t errors = h.findDialogs("dialog", "Error!").size();
    h.answerNextQuestion(ToolkitHarness::Answer::No, [&] {
        w.press(w.window->getCreateButton());
        w.pressFile("newButton2");
        w.pressFile("openButton2");
        w.pressFile("printButton");
        for (Widget b : {w.window->getItemsButton(), w.window->getSourceButton(),
                         w.window->getFileAttButton(), w.window->getTimeButton()})
            ToolkitHarness::activate(b);
        ChooseSource(w.window, 9);
    });
    w.press(w.window->getCreateButton());
    EXPECT_FALSE(answer);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(w.document()->dataKey(), 7u);
    EXPECT_EQ(w.document()->itemCount(), 1);
    EXPECT_TRUE(w.itemsOn());
    EXPECT_EQ(h.findDialogs("dialog", "Error!").size(), errors);
    EXPECT_EQ(h.findDialog("filesb", "Open File"), nullptr);
    // After the run everything answers again.
    ChooseSource(w.window, 9);
    EXPECT_EQ(w.document()->dataKey(), 9u);
}

}  // namespace

namespace {

// The converter's own run: an error of the run (here the item's source cannot be asked about,
// there is no instrument description) arrives as the run's error and is shown with the
// document's name; the window stays usable and the next run reports again.
TEST(MainWindowTest, ErrorOfTheConverterRunIsShown) {
    MainWindow w;
    ChooseSource(w.window, 7);
    w.addItem();
    auto create = [&] { w.press(w.window->getCreateButton()); };
    for (int run = 0; run < 2; ++run) {
        const MainWindow::Messages shown = MainWindow::posted("Error Encountered", create);
        ASSERT_EQ(shown.size(), 1u);
        const std::string expected =
            "Untitled.PLX  create_PDS_data(): Error returned from PIDF for SOURCE flag.";
        EXPECT_EQ(shown[0].rfind(expected, 0), 0u) << shown[0];
        EXPECT_FALSE(PallasiteConversionActive());
        EXPECT_EQ(w.document()->itemCount(), 1);
    }
}

}  // namespace

namespace {

// The Time button makes the time dialog over the document's time record once and shows it
// again later; the label dialog is made by New and shown by PDS File Attributes.
TEST(MainWindowTest, TimeAndLabelDialogsAreMadeOnceAndShown) {
    ToolkitHarness &h = ToolkitHarness::get();
    MainWindow w;
    h.press(w.window->getTimeButton());
    Widget timeShell = XtNameToWidget(w.window->getTimeButton(), "timeDialog");
    ASSERT_NE(timeShell, nullptr);
    h.press(w.window->getTimeButton());
    EXPECT_EQ(XtNameToWidget(w.window->getTimeButton(), "timeDialog"), timeShell);

    EXPECT_EQ(XtNameToWidget(w.window->baseWidget(), "file_att_dlg"), nullptr);
    w.pressFile("newButton2");
    Widget labelShell = XtNameToWidget(w.window->baseWidget(), "file_att_dlg");
    ASSERT_NE(labelShell, nullptr);
    w.window->showFileAttributes(nullptr, 0, nullptr);
    h.drain();
    EXPECT_EQ(XtNameToWidget(w.window->baseWidget(), "file_att_dlg"), labelShell);
}

}  // namespace

namespace pallasite::testing {
namespace {

std::string TextFieldOf(Widget form, const char *name) {
    Widget field = XtNameToWidget(form, name);
    if (!field)
        return "<none>";
    return FieldText(field);
}

void MarkDestroyed(Widget, XtPointer flag, XtPointer) {
    *static_cast<bool *>(flag) = true;
}

TEST_F(MainWindowDialogsTest, ButtonsOpenTheDialogsAndNewAsksThenDestroysThem) {
    OrveSourceForm *source = ChooseCataloguedSource();
    ASSERT_NE(source, nullptr);
    Widget sourceShell = XtParent(source->baseWidget());
    EXPECT_EQ(XtName(sourceShell), std::string("orveSourceDlg"));
    EXPECT_EQ(source->record(), w_->document()->source());
    // Ok went through the hook: the document holds the source, Data Items is on.
    EXPECT_EQ(w_->document()->dataKey(), key_);
    EXPECT_EQ(w_->document()->sourceSelected(), 1);
    EXPECT_TRUE(w_->itemsOn());
    EXPECT_FALSE(w_->fileAttOn());

    // The button shows the same dialog again.
    h_.press(w_->window->getSourceButton());
    EXPECT_EQ(w_->window->getSourceDialog(), source);
    EXPECT_TRUE(XtIsManaged(source->baseWidget()));

    // Data Items makes the items dialog once, over the document, owned by the window.
    h_.press(w_->window->getItemsButton());
    Dsrc_form *items = w_->window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->ownedShell(), itemsShell());
    EXPECT_EQ(items->dataKey(), key_);
    EXPECT_EQ(items->owner(), static_cast<DsrcOwner *>(w_->window));
    EXPECT_FALSE(items->busy());
    h_.press(w_->window->getItemsButton());
    EXPECT_EQ(w_->window->getItemsDialog(), items);

    // The chosen source changed the document: New asks before dropping it, then destroys both
    // dialogs with their shells.
    bool itemsShellGone = false;
    bool sourceShellGone = false;
    XtAddCallback(itemsShell(), XmNdestroyCallback, MarkDestroyed, &itemsShellGone);
    XtAddCallback(sourceShell, XmNdestroyCallback, MarkDestroyed, &sourceShellGone);
    bool asked = false;
    h_.answerNextQuestion(ToolkitHarness::Answer::Yes, [&] { asked = true; });
    w_->pressFile("newButton2");
    h_.drain();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(itemsShellGone);
    EXPECT_TRUE(sourceShellGone);
    EXPECT_EQ(w_->window->getItemsDialog(), nullptr);
    EXPECT_EQ(w_->window->getSourceDialog(), nullptr);
    EXPECT_EQ(w_->document()->dataKey(), 0u);
    EXPECT_FALSE(w_->itemsOn());

    // Both are built again on demand, the data-source dialog over the new record.
    h_.press(w_->window->getSourceButton());
    ASSERT_NE(w_->window->getSourceDialog(), nullptr);
    EXPECT_EQ(w_->window->getSourceDialog()->record(), w_->document()->source());
}

TEST_F(MainWindowDialogsTest, OpenRebuildsTheItemsDialogFromTheDocument) {
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    h_.press(w_->window->getItemsButton());
    Widget oldShell = itemsShell();
    ASSERT_NE(oldShell, nullptr);
    bool oldShellGone = false;
    XtAddCallback(oldShell, XmNdestroyCallback, MarkDestroyed, &oldShellGone);

    // A saved document of two items (sensors 0 and 3 of the choice PIDF, both ORVE).
    w_->addItem();
    w_->addItem();
    LinkList *first = *w_->document()->sourceList();
    static_cast<Dsrc_Data *>(first->data)->attData()->setSensorNumber(0);
    static_cast<Dsrc_Data *>(first->next->data)->attData()->setSensorNumber(3);
    TempDirectory dir;
    ASSERT_EQ(w_->document()->save(dir.file("two.PLX").c_str()), 1);
    std::vector<std::string> expected;
    for (LinkList *l = *w_->document()->sourceList(); l; l = l->next)
        expected.push_back(DsrcItemLabel(key_, *static_cast<Dsrc_Data *>(l->data)->attData()));

    w_->pressFile("openButton2");
    ASSERT_TRUE(h_.answerFileDialog("Open File", dir.file("two.PLX")));
    h_.drain();
    EXPECT_TRUE(oldShellGone);
    Dsrc_form *items = w_->window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    EXPECT_FALSE(XtIsManaged(items->baseWidget()));  // made again, not shown
    EXPECT_EQ(items->holderCount(), 2);
    EXPECT_EQ(ListLines(items->getListWidget()), expected);
    EXPECT_EQ(items->sourceKind(), 0);  // ORVE
    EXPECT_TRUE(w_->itemsOn());
    EXPECT_TRUE(w_->fileAttOn());
    EXPECT_TRUE(h_.findDialogs("dialog", "Error!").empty());
}

// A document whose item the PIDF cannot describe (group and sensor written 0-based): showing the
// item's attributes, Cancel, Ok without a new choice and the items dialog's Ok change nothing, and
// a Save writes the file as it was read.
TEST_F(MainWindowDialogsTest, ViewingAnItemThePidfCannotNameKeepsIt) {
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    w_->addItem();
    Att_Data *a = static_cast<Dsrc_Data *>((*w_->document()->sourceList())->data)->attData();
    a->setSensorGroup(0);
    a->setSensorComponent(0);
    a->setSensorNumber(0);  // Ax: units 3 and 5, scan units 3 and 5
    a->setDataUnit(2);
    a->setDataUnitId(5);
    a->setScanUnit(1);
    a->setScanUnitId(3);
    w_->document()->setReturnDataQuality(1);  // as the items dialog's Ok stores it
    TempDirectory dir;
    const std::string path = dir.file("zero.PLX");
    ASSERT_EQ(w_->document()->save(path.c_str()), 1);
    const std::string saved = ReadFile(path);

    w_->pressFile("openButton2");
    ASSERT_TRUE(h_.answerFileDialog("Open File", path));
    h_.press(w_->window->getItemsButton());
    Dsrc_form *items = w_->window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    XmListSelectPos(items->getListWidget(), 1, True);
    h_.press(items->attributesButton());
    Att_form *attributes = items->holderAt(1)->dialog();
    ASSERT_NE(attributes, nullptr);
    h_.press(attributes->cancelButton());
    h_.press(items->attributesButton());
    h_.press(attributes->okButton());
    h_.press(items->okButton());
    EXPECT_TRUE(h_.findDialogs("dialog", "Error!").empty());
    EXPECT_FALSE(XtIsManaged(items->baseWidget()));
    EXPECT_EQ(items->sourceKind(), 0);

    w_->pressFile("saveButton2");
    EXPECT_TRUE(h_.findDialogs("dialog", "Error!").empty());
    EXPECT_EQ(ReadFile(path), saved);
}

// Another source empties the items dialog's list, which then is in the state of an empty list:
// Attributes and Select All Sensors off (the toggle cleared), no input variable row.
TEST_F(MainWindowDialogsTest, AnotherSourceLeavesTheItemsDialogAsAnEmptyList) {
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    h_.press(w_->window->getItemsButton());
    Dsrc_form *items = w_->window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    h_.press(items->insertButton(3));
    ASSERT_NE(items->holderAt(1), nullptr);
    h_.press(items->holderAt(1)->dialog()->cancelButton());
    ASSERT_TRUE(XtIsSensitive(items->attributesButton()));
    ASSERT_TRUE(XtIsSensitive(items->allSensorsToggle()));
    XmToggleButtonSetState(items->allSensorsToggle(), True, False);

    ChooseSource(w_->window, key_ + 1);
    h_.drain();
    EXPECT_EQ(w_->document()->itemCount(), 0);
    EXPECT_TRUE(ListLines(items->getListWidget()).empty());
    EXPECT_EQ(items->dataKey(), key_ + 1);
    EXPECT_FALSE(XtIsSensitive(items->attributesButton()));
    EXPECT_FALSE(XtIsSensitive(items->allSensorsToggle()));
    EXPECT_FALSE(XmToggleButtonGetState(items->allSensorsToggle()));
    EXPECT_FALSE(XtIsManaged(items->inputVariableField()));
    EXPECT_EQ(items->sourceKind(), -1);
}

// The whole path of a user: a source chosen, the period set, two items inserted, one edited (the
// document is then changed: New asks first, and No keeps everything), saved: the golden document.
TEST_F(MainWindowDialogsTest, ChooseInsertEditSaveGivesTheGoldenDocument) {
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    // The period: day 45 of 2007, 05:00:00 to 06:30:15.
    h_.press(w_->window->getTimeButton());
    TimeDialog *time = w_->window->getTimeDialog();
    ASSERT_NE(time, nullptr);
    for (bool stop : {false, true}) {
        time->field(stop, TimeDialog::Field::Year)->setValue(2007);
        time->field(stop, TimeDialog::Field::DayOfYear)->setValue(45);
        time->field(stop, TimeDialog::Field::Hour)->setValue(stop ? 6 : 5);
        time->field(stop, TimeDialog::Field::Minute)->setValue(stop ? 30 : 0);
        time->field(stop, TimeDialog::Field::Second)->setValue(stop ? 15 : 0);
        time->field(stop, TimeDialog::Field::Residual)->setValue(0);
    }
    h_.press(time->okButton());

    h_.press(w_->window->getItemsButton());
    Dsrc_form *items = w_->window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    // Each insertion (Last) opens the new item's attributes dialog; Cancel keeps its defaults.
    for (int i = 1; i <= 2; ++i) {
        h_.press(items->insertButton(3));
        ASSERT_NE(items->holderAt(i), nullptr);
        Att_form *attributes = items->holderAt(i)->dialog();
        ASSERT_NE(attributes, nullptr);
        h_.press(attributes->cancelButton());
    }
    // The second item: group "neutrals" (its sensor Gx), lower cut-off 1.5.
    XmListSelectPos(items->getListWidget(), 2, True);
    h_.press(items->attributesButton());
    Att_form *edited = items->holderAt(2)->dialog();
    ASSERT_NE(edited, nullptr);
    XmListSelectPos(edited->groupList(), 3, True);
    XmTextFieldSetString(edited->lowerCutoff(), const_cast<char *>("1.5"));
    h_.press(edited->okButton());
    EXPECT_TRUE(h_.findDialogs("dialog", "Error!").empty());
    EXPECT_EQ(ListLines(items->getListWidget()),
              (std::vector<std::string>{"  ions.Ax", "  neutrals.Gx"}));

    bool asked = false;
    h_.answerNextQuestion(ToolkitHarness::Answer::No, [&] { asked = true; });
    w_->pressFile("newButton2");
    EXPECT_TRUE(asked);
    EXPECT_EQ(w_->document()->itemCount(), 2);
    EXPECT_EQ(w_->window->getItemsDialog(), items);

    TempDirectory dir;
    w_->pressFile("saveAsButton2");
    ASSERT_TRUE(h_.answerFileDialog("Save As", dir.file("two")));
    EXPECT_EQ(ReadFile(dir.file("two.PLX")),
              ReadFile(std::string(PALLASITE_GUI_GOLDEN_DIR) + "/two_items.PLX"));
    EXPECT_FALSE(w_->document()->isModified());
}

// New loads the time dialog again from the new document's period and the label dialog from its
// defaults; Open loads both from the opened document.
TEST_F(MainWindowDialogsTest, NewAndOpenReloadTheTimeAndLabelDialogs) {
    // A saved document of one item on the catalogued source, with a period and label settings of
    // its own.
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    w_->addItem();
    static_cast<Dsrc_Data *>((*w_->document()->sourceList())->data)
        ->attData()
        ->setSensorNumber(0);
    OrveTimeSetStart(w_->document()->timeRecord(), 2007, 45, 18000);
    OrveTimeSetStop(w_->document()->timeRecord(), 2007, 46, 23415);
    w_->document()->pdsData()->setTargetName("OUTER RING");
    w_->document()->pdsData()->setDataFormat("F10.3");
    TempDirectory dir;
    ASSERT_EQ(w_->document()->save(dir.file("one.PLX").c_str()), 1);
    ASSERT_FALSE(w_->document()->isModified());

    h_.press(w_->window->getTimeButton());
    TimeDialog *time = w_->window->getTimeDialog();
    ASSERT_NE(time, nullptr);
    auto field = [&](bool stop, TimeDialog::Field f) { return time->field(stop, f)->getValue(); };
    Widget form = w_->window->baseWidget();

    w_->pressFile("newButton2");
    EXPECT_EQ(field(false, TimeDialog::Field::Year), w_->document()->timeRecord()->startYear);
    EXPECT_EQ(field(false, TimeDialog::Field::DayOfYear), w_->document()->timeRecord()->startDay);
    EXPECT_NE(w_->document()->timeRecord()->startYear, 2007);
    EXPECT_EQ(TextFieldOf(form, "*target_name"), "N/A");
    EXPECT_EQ(TextFieldOf(form, "*data_format"), "E13.6");

    w_->pressFile("openButton2");
    ASSERT_TRUE(h_.answerFileDialog("Open File", dir.file("one.PLX")));
    EXPECT_TRUE(h_.findDialogs("dialog", "Error!").empty());
    EXPECT_EQ(field(false, TimeDialog::Field::Year), 2007);
    EXPECT_EQ(field(false, TimeDialog::Field::DayOfYear), 45);
    EXPECT_EQ(field(false, TimeDialog::Field::Hour), 5);
    EXPECT_EQ(field(true, TimeDialog::Field::DayOfYear), 46);
    EXPECT_EQ(field(true, TimeDialog::Field::Minute), 30);
    EXPECT_EQ(TextFieldOf(form, "*target_name"), "OUTER RING");
    EXPECT_EQ(TextFieldOf(form, "*data_format"), "F10.3");
}

// Documents as read from a file: one without items turns Data Items on for its source and
// leaves PDS File Attributes off; items whose groups the description does not have (0, 99) are
// listed as "Pidf Error" and the buttons follow the first item's sensor.
TEST_F(MainWindowDialogsTest, OpenedDocumentsWithoutItemsOrWithUnknownGroups) {
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    TempDirectory dir;
    WriteFile(dir.file("empty.PLX"), WrittenDocument(*w_->document()));
    w_->addItem();
    w_->addItem();
    LinkList *first = *w_->document()->sourceList();
    static_cast<Dsrc_Data *>(first->data)->attData()->setSensorNumber(0);
    static_cast<Dsrc_Data *>(first->data)->attData()->setSensorGroup(0);
    static_cast<Dsrc_Data *>(first->next->data)->attData()->setSensorGroup(99);
    ASSERT_EQ(w_->document()->save(dir.file("groups.PLX").c_str()), 1);

    w_->pressFile("openButton2");
    ASSERT_TRUE(h_.answerFileDialog("Open File", dir.file("empty.PLX")));
    EXPECT_EQ(w_->document()->itemCount(), 0);
    EXPECT_EQ(w_->document()->dataKey(), key_);
    EXPECT_TRUE(w_->itemsOn());
    EXPECT_FALSE(w_->fileAttOn());

    w_->pressFile("openButton2");
    ASSERT_TRUE(h_.answerFileDialog("Open File", dir.file("groups.PLX")));
    EXPECT_TRUE(h_.findDialogs("dialog", "Error!").empty());
    ASSERT_EQ(w_->document()->itemCount(), 2);
    Dsrc_form *items = w_->window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(ListLines(items->getListWidget()),
              (std::vector<std::string>{"  Pidf Error", "  Pidf Error"}));
    EXPECT_TRUE(w_->itemsOn());
    EXPECT_TRUE(w_->fileAttOn());
}

}  // namespace
}  // namespace pallasite::testing
