// "Create PDS File" of the main window over the sample mission, with the converter's own run:
// the products are byte for byte those of a batch run of the same document (the label's
// creation time fixed), the overwrite question keeps the files on No, and a failed run leaves
// the window ready for a good one.
#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "laid_out.h"
#include "main_window_fixture.h"

#include <Xm/List.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "config/config.h"
#include "config/config_testing.h"
#include "convert/arginfo.h"
#include "convert/csv_writer.h"
#include "convert/label_writer.h"
#include "convert/run.h"
#include "convert/startup.h"
#include "describe/pidf_testing.h"
#include "describe/vidf_testing.h"
#include "gui/att_form.h"
#include "gui/dsrc_form.h"
#include "gui/window_main.h"
#include "orve/orve.h"
#include "orve/orve_testing.h"
#include "promote/promote_testing.h"
#include "sample_mission.h"
#include "stdout_capture.h"
#include "test_env.h"

namespace pallasite::testing {
namespace {

std::time_t FixedClock() { return 1797123723; }  // 2026-12-13T01:02:03Z

// The names of the files in a directory, sorted.
std::vector<std::string> FilesIn(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (const dirent *e = ::readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SampleRunWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mission_ = sample::WriteSampleMission(dir_.file("sample"));
        // Only QUARN_HOME: the sample's quarn.cfg names its SQLite catalogue.
        env_ = std::make_unique<ScopedQuarnHome>(mission_.quarnHome, dir_.file("home"));
        Reset();
        CfgInit();
        dbInitialize();
        init_orve();
        SetLabelClockForTesting(FixedClock);
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            oldCwd_ = cwd;
        // The run's notices and question as the program shows them, over the test shell.
        appShell = h_.shell();
        InstallRunDialogs();
    }
    void TearDown() override {
        SetRunDialogs({});
        appShell = nullptr;
        if (!oldCwd_.empty()) {
            EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
        }
        SetLabelClockForTesting(nullptr);
        Reset();
    }
    static void Reset() {
        OrveResetForTesting();
        ResetVIDFForTesting();
        PidfResetForTesting();
        PromoteResetForTesting();
        ResetCsvOutput();
        dbResetForTesting();
        CfgResetForTesting();
    }

    // The batch run of the sample document ("-FName <root>/SAMPLE") in the batch directory;
    // the names of the files it wrote.
    std::vector<std::string> RunBatch() {
        EXPECT_EQ(::chdir(batch_.path().c_str()), 0);
        const std::string name = mission_.root + "/" + sample::kSampleDocumentName;
        std::vector<std::string> words = {"pallasite", "-FName", name};
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(words.size());
        ArgInfo *args = ArgInfoParse(&argc, argv.data());
        {
            StdoutCapture quiet;
            Pallasitedata document;
            batch_setup(args, &document);
            create_PDS_data(&document);
        }
        ArgInfoFree(args);
        return FilesIn(batch_.path());
    }

    // Opens the sample document through File > Open; the window's runs then write into the
    // window's directory.
    void OpenSample(MainWindow &w) {
        w.pressFile("openButton2");
        ASSERT_TRUE(h_.answerFileDialog("Open File", mission_.document));
        ASSERT_EQ(w.document()->itemCount(), 2);
        ASSERT_EQ(w.document()->dataKey(), mission_.key);
        ASSERT_EQ(::chdir(window_.path().c_str()), 0);
    }
    // Presses Create PDS File; the "Status" notices it posts.
    static MainWindow::Messages Create(MainWindow &w) {
        return MainWindow::posted("Status", [&] { w.press(w.window->getCreateButton()); });
    }
    // Both directories hold the same products, byte for byte.
    void ExpectBatchProducts(const std::vector<std::string> &products) {
        EXPECT_EQ(FilesIn(window_.path()), products);
        for (const std::string &file : products)
            EXPECT_EQ(ReadFile(window_.file(file)), ReadFile(batch_.file(file))) << file;
    }

    ToolkitHarness &h_ = ToolkitHarness::get();
    TempDirectory dir_, batch_, window_;
    sample::SampleMission mission_;
    std::unique_ptr<ScopedQuarnHome> env_;
    std::string oldCwd_;
};

TEST_F(SampleRunWindowTest, CreateWritesTheBatchProductsAndAsksBeforeOverwriting) {
    const std::vector<std::string> products = RunBatch();
    ASSERT_EQ(products.size(), 2u);
    const std::string csv = products[0];
    ASSERT_EQ(csv.substr(csv.size() - 4), ".CSV");
    ASSERT_EQ(products[1], csv.substr(0, csv.size() - 4) + ".LBL");

    MainWindow w;
    OpenSample(w);
    EXPECT_EQ(Create(w), MainWindow::Messages{"The file " + csv + " has been generated."});
    ExpectBatchProducts(products);
    h_.dismissAll("dialog", "Status");

    // Again: the question comes from the run; No keeps both files as they are, and Create and
    // New pressed while it is up do nothing.
    WriteFile(window_.file(csv), "old rows");
    WriteFile(window_.file(products[1]), "old label");
    std::vector<std::string> asked;
    h_.answerNextQuestion(ToolkitHarness::Answer::No, [&] {
        asked = h_.messagesOf("dialog", "Query?");
        w.press(w.window->getCreateButton());
        w.pressFile("newButton2");
    });
    EXPECT_TRUE(Create(w).empty());
    EXPECT_EQ(asked, std::vector<std::string>{"Overwrite the file " + csv + "? "});
    EXPECT_EQ(ReadFile(window_.file(csv)), "old rows");
    EXPECT_EQ(ReadFile(window_.file(products[1])), "old label");
    EXPECT_EQ(FilesIn(window_.path()), products);
    EXPECT_EQ(w.document()->itemCount(), 2);
    EXPECT_EQ(w.document()->dataKey(), mission_.key);
    EXPECT_FALSE(w.window->fileMenu()->untitled());
    EXPECT_FALSE(PallasiteConversionActive());

    // Yes writes them again.
    h_.answerNextQuestion(ToolkitHarness::Answer::Yes);
    EXPECT_EQ(Create(w), MainWindow::Messages{"The file " + csv + " has been generated."});
    ExpectBatchProducts(products);
}

// Opens the items dialog and each item's attributes dialog in turn, closing it with Cancel,
// then closes the items dialog with close (its Ok or Cancel), which finds no fault.
void ShowAndCancelEachItemsAttributes(MainWindow &w, Widget (Dsrc_form::*close)() const) {
    ToolkitHarness &h = ToolkitHarness::get();
    w.press(w.window->getItemsButton());
    Dsrc_form *items = w.window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    for (int position = 1; position <= w.document()->itemCount(); ++position) {
        SCOPED_TRACE(position);
        XmListSelectPos(items->getListWidget(), position, True);
        h.press(items->attributesButton());
        Att_form *attributes = items->holderAt(position)->dialog();
        ASSERT_NE(attributes, nullptr);
        EXPECT_TRUE(XtIsManaged(attributes->baseWidget()));
        h.press(attributes->cancelButton());
        EXPECT_FALSE(XtIsManaged(attributes->baseWidget()));
    }
    h.press((items->*close)());
    EXPECT_TRUE(h.findDialogs("dialog", "Error!").empty());
}

// The sample's attributes dialog shows its unit lines whole: each unit list is wide enough for
// its longest line, "Ion flux (1/(cm^2 s sr))" (24 characters) among them, and needs no
// sideways scrolling (before: the lists showed "Ion flux (1/(cm^2 s" and a scroll bar). The
// dialog is laid out, within the screen, and its picture kept.
TEST_F(SampleRunWindowTest, AttributesShowTheSampleUnitsWhole) {
    MainWindow w;
    OpenSample(w);
    w.press(w.window->getItemsButton());
    Dsrc_form *items = w.window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    XmListSelectPos(items->getListWidget(), 1, True);
    h_.press(items->attributesButton());
    Att_form *attributes = items->holderAt(1)->dialog();
    ASSERT_NE(attributes, nullptr);
    ExpectLaidOut(h_, XtParent(attributes->baseWidget()), "data_attributes_sample");
    std::vector<std::string> shown;
    for (Widget list : {attributes->dataUnitList(), attributes->scanUnitList()}) {
        SCOPED_TRACE(XtName(list));
        XmRenderTable table = nullptr;
        Dimension width = 0, margin = 0, highlight = 0, shadow = 0;
        XtVaGetValues(list, XmNrenderTable, &table, XmNwidth, &width, XmNlistMarginWidth,
                      &margin, XmNhighlightThickness, &highlight, XmNshadowThickness, &shadow,
                      nullptr);
        const int room = width - 2 * (margin + highlight + shadow);
        const std::vector<std::string> lines = ListLines(list);
        ASSERT_FALSE(lines.empty());
        for (const std::string &line : lines) {
            XmString text = XmStringCreateLocalized(const_cast<char *>(line.c_str()));
            EXPECT_LE(XmStringWidth(table, text), room) << line;
            XmStringFree(text);
            shown.push_back(line);
        }
        Widget bar = nullptr;
        XtVaGetValues(XtParent(list), XmNhorizontalScrollBar, &bar, nullptr);
        EXPECT_FALSE(bar != nullptr && XtIsManaged(bar));
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Ion flux (1/(cm^2 s sr))"), shown.end());
    h_.press(attributes->cancelButton());
}

// Looking at every item's attributes (shown, then Cancel) changes nothing a run reads: the
// products are still those of the batch run, and the items dialog's Ok finds no fault.
TEST_F(SampleRunWindowTest, ShowingAndCancellingEachItemsAttributesKeepsTheProducts) {
    const std::vector<std::string> products = RunBatch();
    ASSERT_EQ(products.size(), 2u);
    MainWindow w;
    OpenSample(w);
    ShowAndCancelEachItemsAttributes(w, &Dsrc_form::okButton);
    EXPECT_EQ(Create(w), MainWindow::Messages{"The file " + products[0] + " has been generated."});
    ExpectBatchProducts(products);
}

// A document whose PIDF sensors and sensor positions disagree (saved before the PIDF listed the
// group's sensors in another order, or edited by hand): item 1 is PIDF sensor 0 ("ANODE 0") at
// position 2 of group 1, whose sensor is ANODE 1, and item 2 the other way round. The run
// converts the PIDF sensors. Showing each item's attributes and cancelling writes nothing into
// the items: the window's products are the batch run's (ANODE 0 first; had the dialogs written
// the positions' sensors, the two anodes' columns would be swapped), Save writes the file as it
// was (PIDF_SENSOR 0 then 1), and the document has no changes for Quit to ask about. Ok without
// a change adopts the positions' sensor (1 for item 1) and is a change. (The items dialog is
// closed with Cancel: its Ok stores the run options, a change of its own.)
TEST_F(SampleRunWindowTest, CancelledAttributesKeepAnItemsOwnSensor) {
    std::string text = ReadFile(mission_.document);
    const std::string first = "SENSOR_COMPONENT 1\n", second = "SENSOR_COMPONENT 2\n";
    const size_t at1 = text.find(first), at2 = text.find(second);
    ASSERT_NE(at1, std::string::npos);
    ASSERT_NE(at2, std::string::npos);
    ASSERT_LT(at1, at2);
    ASSERT_EQ(text.find("SENSOR_COMPONENT", at2 + 1), std::string::npos);
    text.replace(at2, second.size(), first);
    text.replace(at1, first.size(), second);
    ASSERT_LT(text.find("PIDF_SENSOR 0\n"), text.find("PIDF_SENSOR 1\n"));
    WriteFile(mission_.document, text);

    const std::vector<std::string> products = RunBatch();
    ASSERT_EQ(products.size(), 2u);
    const std::string rows = ReadFile(batch_.file(products[0]));
    ASSERT_LT(rows.find("\"ANODE 0\""), rows.find("\"ANODE 1\""));  // item 1's rows first
    MainWindow w;
    OpenSample(w);
    ShowAndCancelEachItemsAttributes(w, &Dsrc_form::cancelButton);
    EXPECT_EQ(Create(w), MainWindow::Messages{"The file " + products[0] + " has been generated."});
    ExpectBatchProducts(products);
    EXPECT_FALSE(w.document()->isModified());  // Quit asks nothing
    w.pressFile("saveButton2");
    EXPECT_EQ(ReadFile(mission_.document), text);

    Dsrc_form *items = w.window->getItemsDialog();
    XmListSelectPos(items->getListWidget(), 1, True);
    h_.press(items->attributesButton());
    Att_form *attributes = items->holderAt(1)->dialog();
    h_.press(attributes->okButton());
    EXPECT_TRUE(h_.findDialogs("dialog", "Error!").empty());
    EXPECT_EQ(attributes->record()->sensorComponent(), 2);
    EXPECT_EQ(attributes->record()->sensorNumber(), 1);
    EXPECT_TRUE(w.document()->isModified());
}

// A run that fails (its data file cannot be written: a directory has the product's name) shows
// "Error Encountered" and leaves no file behind; the next run writes the batch products.
TEST_F(SampleRunWindowTest, AFailedRunIsShownAndTheNextOneWorks) {
    const std::vector<std::string> products = RunBatch();
    ASSERT_EQ(products.size(), 2u);
    MainWindow w;
    OpenSample(w);
    const std::string blocked = window_.file(products[0]);
    ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
    h_.answerNextQuestion(ToolkitHarness::Answer::Yes);  // "Overwrite the file ...? "
    const MainWindow::Messages shown = MainWindow::posted(
        "Error Encountered", [&] { w.press(w.window->getCreateButton()); });
    EXPECT_EQ(shown, MainWindow::Messages{"SAMPLE.PLX  PLX_create_PDS_format_ORVE_data_file (): "
                                          "Error opening PDS compliant CSV format file."});
    EXPECT_EQ(FilesIn(window_.path()), std::vector<std::string>{products[0]});
    EXPECT_FALSE(PallasiteConversionActive());
    EXPECT_EQ(w.document()->itemCount(), 2);

    ASSERT_EQ(::rmdir(blocked.c_str()), 0);
    EXPECT_EQ(Create(w),
              MainWindow::Messages{"The file " + products[0] + " has been generated."});
    ExpectBatchProducts(products);
}

// A guest's run (a ".guest" file at home) warns in a "User Beware" dialog over the program's
// shell, in place of the "generated" notice, that the product will be removed, and queues the
// removal of both files with `at`.
TEST_F(SampleRunWindowTest, AGuestIsWarnedInAUserBewareDialog) {
    const std::vector<std::string> products = RunBatch();
    ASSERT_EQ(products.size(), 2u);
    ASSERT_EQ(::mkdir(dir_.file("home").c_str(), 0755), 0);
    WriteFile(dir_.file("home/.guest"), "");
    const std::string at = dir_.file("at"), jobs = dir_.file("at.jobs");
    WriteFile(at, "#!/bin/sh\ncat >> '" + jobs + "'\n");
    ASSERT_EQ(::chmod(at.c_str(), 0755), 0);
    SetAtProgramForTesting(at);

    MainWindow w;
    OpenSample(w);
    MainWindow::Messages warned;
    const MainWindow::Messages status = MainWindow::posted("Status", [&] {
        warned = MainWindow::posted("User Beware",
                                    [&] { w.press(w.window->getCreateButton()); });
    });
    SetAtProgramForTesting("at");
    EXPECT_EQ(warned, MainWindow::Messages{"The file " + products[0] +
                                           " is being scheduled for removal in 30 minutes.  "
                                           "Move the file or the file will be lost."});
    EXPECT_TRUE(status.empty());  // the warning stands in for the "generated" notice
    EXPECT_EQ(ReadFile(jobs), "unlink " + products[0] + "\nunlink " + products[1] + "\n");
    ExpectBatchProducts(products);
}

}  // namespace
}  // namespace pallasite::testing
