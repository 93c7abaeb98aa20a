// Every window of the program at its default size on the harness's 1024x768 screen: no two
// managed sibling widgets overlap, none reaches outside its shell, and the window fits the
// screen. A picture of each is kept in the build tree (tests/gui/screenshots/<name>.png).
#include "main_window_dialogs_fixture.h"

#include "laid_out.h"
#include "layout_check.h"
#include "toolkit/file_button_print.h"
#include "toolkit/time_dialog.h"

#include <X11/IntrinsicP.h>
#include <Xm/MessageB.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pallasite::testing {
namespace {

class LayoutTest : public MainWindowDialogsTest {
  protected:
    // The shell's tree laid out at the window's default size, and its picture.
    void ExpectLaidOut(Widget shell, const std::string &name) {
        pallasite::testing::ExpectLaidOut(h_, shell, name);
    }
    static Widget ShellOf(UIComponent *component) {
        return component ? XtParent(component->baseWidget()) : nullptr;
    }
    static Widget ShellOf(Widget dialog) { return dialog ? XtParent(dialog) : nullptr; }
    // Inserts an item at the end of the items list and closes its attributes dialog.
    Att_form *InsertLast(Dsrc_form *items) {
        h_.press(items->insertButton(3));
        Dsrc_Gui *holder = items->holderAt(w_->document()->itemCount());
        Att_form *attributes = holder ? holder->dialog() : nullptr;
        if (attributes)
            h_.press(attributes->cancelButton());
        return attributes;
    }
};

TEST_F(LayoutTest, MainWindowAndDataSource) {
    ExpectLaidOut(XtParent(w_->shellForm), "main_window");
    OrveSourceForm *source = ChooseCataloguedSource();
    ASSERT_NE(source, nullptr);
    h_.press(w_->window->getSourceButton());
    ExpectLaidOut(ShellOf(source), "data_source");
    // The help of a level row.
    Widget projButton = XtNameToWidget(source->baseWidget(), "projButton");
    ASSERT_NE(projButton, nullptr);
    XtCallCallbacks(projButton, XmNhelpCallback, nullptr);
    Widget help = ShellOf(h_.findDialog("formDialog", "HelpText"));
    ExpectLaidOut(help, "help_text");
    // Enlarged as a user would, the text takes the room.
    ASSERT_NE(help, nullptr);
    XtVaSetValues(help, XmNwidth, help->core.width + 200, XmNheight, help->core.height + 100,
                  nullptr);
    ExpectLaidOut(help, "help_text_enlarged");
}

TEST_F(LayoutTest, TimeDialog) {
    h_.press(w_->window->getTimeButton());
    ExpectLaidOut(ShellOf(w_->window->getTimeDialog()), "time");
}

// The items dialog with ORVE items, then with an SCF item, whose input-variable row shows; the
// attributes dialog of an item.
TEST_F(LayoutTest, DataItemsAndAttributes) {
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    h_.press(w_->window->getItemsButton());
    Dsrc_form *items = w_->window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    ASSERT_NE(InsertLast(items), nullptr);
    ASSERT_NE(InsertLast(items), nullptr);
    ExpectLaidOut(ShellOf(items), "data_items");

    XmListSelectPos(items->getListWidget(), 1, True);
    h_.press(items->attributesButton());
    Att_form *attributes = items->holderAt(1)->dialog();
    ExpectLaidOut(ShellOf(attributes), "data_attributes");
    // Each label of the cut-off and override rows stands clear of its field.
    for (auto [label, field] : {std::pair{"low_label", attributes->lowerCutoff()},
                                {"up_label", attributes->upperCutoff()},
                                {"override_pot_label", attributes->overrideToggle()},
                                {"slope_label", attributes->slopeField()},
                                {"intercept_label", attributes->interceptField()}}) {
        Widget w = XtNameToWidget(attributes->baseWidget(), label);
        ASSERT_NE(w, nullptr) << label;
        EXPECT_LT(w->core.x + OuterSize(w).width, field->core.x) << label;
    }
    h_.press(attributes->cancelButton());

    // One SCF item (sensor Bx of "ions") alone: Ok shows the input variable row.
    XmListSelectPos(items->getListWidget(), 2, True);
    h_.press(items->deleteButton());
    XmListSelectPos(items->getListWidget(), 1, True);
    h_.press(items->attributesButton());
    XmListSelectPos(attributes->sensorList(), 2, True);
    h_.press(attributes->okButton());
    h_.press(items->okButton());
    ASSERT_TRUE(h_.findDialogs("dialog", "Error!").empty());
    ASSERT_EQ(items->sourceKind(), 1);
    h_.press(w_->window->getItemsButton());
    ASSERT_TRUE(XtIsManaged(items->inputVariableField()));
    ExpectLaidOut(ShellOf(items), "data_items_scf");
}

// Names as long as the PIDF holds them (39 characters) keep the attributes dialog on the screen.
// A unit line "<name> (1/(cm^2 s sr))" has 55 characters, some 385 pixels at 7 a character; each
// of the four list columns gets 23 % of the dialog's width, so a column that asked for the whole
// line would make the dialog 385 / 0.23 = 1674 pixels wide (a group name of 39 characters,
// 1187). The lists scroll sideways instead: the unit lists show a horizontal scroll bar, and the
// dialog is no wider than with short names.
TEST_F(LayoutTest, AttributesWithLongUnitNames) {
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    h_.press(w_->window->getItemsButton());
    Dsrc_form *items = w_->window->getItemsDialog();
    ASSERT_NE(items, nullptr);
    ASSERT_NE(InsertLast(items), nullptr);
    XmListSelectPos(items->getListWidget(), 1, True);
    h_.press(items->attributesButton());
    const int usual = OuterSize(ShellOf(items->holderAt(1)->dialog())).width;
    h_.press(items->holderAt(1)->dialog()->cancelButton());
    h_.press(items->deleteButton());
    h_.press(items->okButton());

    // The same source with the long names, read afresh: unit 3 and a fourth group.
    ChoicePidfOptions o;
    o.energy = "Energy per charge of ions at the anodes";
    o.energy_label = "1/(cm^2 s sr)";
    const std::string group = "Ions and electrons of the outer sensors";
    ASSERT_EQ(o.energy.size(), 39u);
    ASSERT_EQ(group.size(), 39u);
    ItemsPidf(o).AddGroup(group).Write(HomeCopy());
    PidfResetForTesting();
    ASSERT_NE(InsertLast(items), nullptr);
    XmListSelectPos(items->getListWidget(), 1, True);
    h_.press(items->attributesButton());
    Att_form *attributes = items->holderAt(1)->dialog();
    const std::string line = o.energy + " (" + o.energy_label + ")";
    ASSERT_EQ(ListLines(attributes->groupList()).back(), group);
    ASSERT_EQ(ListLines(attributes->dataUnitList()),
              (std::vector<std::string>{line, "counts (c/s)"}));
    ASSERT_EQ(ListLines(attributes->scanUnitList()).at(0), line);
    ExpectLaidOut(ShellOf(attributes), "data_attributes_long_units");
    EXPECT_LE(OuterSize(ShellOf(attributes)).width, usual);
    for (Widget list :
         {attributes->groupList(), attributes->dataUnitList(), attributes->scanUnitList()}) {
        Widget bar = nullptr;
        XtVaGetValues(XtParent(list), XmNhorizontalScrollBar, &bar, nullptr);
        ASSERT_NE(bar, nullptr) << XtName(list);
        EXPECT_TRUE(XtIsManaged(bar)) << XtName(list);
    }
}

// The label dialog fits the 1024x768 screen whole: its Ok and Cancel keep the height they ask
// for, with room left for a window manager's title bar (30 pixels).
TEST_F(LayoutTest, PdsLabelDialogFitsTheScreen) {
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    w_->window->showFileAttributes(nullptr, 0, nullptr);
    Widget shell = XtNameToWidget(w_->window->baseWidget(), "file_att_dlg");
    ExpectLaidOut(shell, "pds_label");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(HeightOfScreen(XtScreen(shell)), 768);
    EXPECT_LE(OuterSize(shell).height + 30, 768);
    for (const char *name : {"*ok_button", "*cancel_button"}) {
        Widget button = XtNameToWidget(shell, name);
        ASSERT_NE(button, nullptr) << name;
        XtWidgetGeometry preferred{};
        XtQueryGeometry(button, nullptr, &preferred);
        EXPECT_EQ(button->core.height, preferred.height) << name;
    }
}

TEST_F(LayoutTest, FileDialogs) {
    for (auto [button, title, name] : {std::tuple{"openButton2", "Open File", "open_file"},
                                       {"saveAsButton2", "Save As", "save_as"},
                                       {"deleteButton2", "Delete File", "delete_file"}}) {
        w_->pressFile(button);  // the document has no changes: Open asks nothing
        Widget dialog = h_.findDialog("filesb", title);
        ExpectLaidOut(ShellOf(dialog), name);
        if (dialog)
            XtUnmanageChild(dialog);
    }
}

// Message dialogs: an error, About, the question before losing changes, and the error for a
// file name over the limit, whose text must not make the dialog wider than the screen.
TEST_F(LayoutTest, MessageDialogs) {
    ASSERT_NE(ChooseCataloguedSource(), nullptr);
    h_.press(w_->window->getCreateButton());
    ExpectLaidOut(ShellOf(h_.findDialog("dialog", "Error!")), "error");
    h_.dismissAll("dialog", "Error!");
    w_->press(w_->window->getAboutButton());
    ExpectLaidOut(ShellOf(h_.findDialog("dialog", "About...")), "about");
    h_.dismissAll("dialog", "About...");

    bool asked = false;
    h_.answerNextQuestion(ToolkitHarness::Answer::No, [&] {
        asked = true;
        ExpectLaidOut(ShellOf(h_.findDialog("dialog", "Query?")), "question");
    });
    w_->pressFile("newButton2");
    EXPECT_TRUE(asked);

    w_->pressFile("saveAsButton2");
    ASSERT_TRUE(h_.answerFileDialog("Save As", "/" + std::string(199, 'n')));
    ExpectLaidOut(ShellOf(h_.findDialog("dialog", "Error!")), "long_name_error");
}

}  // namespace
}  // namespace pallasite::testing
