// The data-source dialog on the private X server over a real configuration tree and catalogue:
// the view rebuilt from the record (rows found, list and its label, the virtual instrument
// selected), walking the list, the level buttons, Ok and Cancel, help and the dialog's lifetime.
#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "toolkit/orve_source_form.h"

#include "choice_pidf.h"
#include "config/config.h"
#include "config/config_testing.h"
#include "pidf_fixture.h"
#include "toolkit_harness.h"
#include "util/strhier.h"

#include <X11/IntrinsicP.h>
#include <Xm/List.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pallasite::testing {
namespace {

struct ChangeLog {
    int calls = 0;
    OrveSource seen{};
};

void RecordChange(OrveSource *record, void *clientData) {
    auto *log = static_cast<ChangeLog *>(clientData);
    ++log->calls;
    log->seen = *record;
}

std::string LabelText(Widget w) {
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char *text = static_cast<char *>(
        XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string result = text ? text : "";
    XtFree(text);
    XmStringFree(s);
    return result;
}

std::vector<std::string> Selected(Widget list) {
    int *positions = nullptr;
    int count = 0;
    std::vector<std::string> texts;
    const std::vector<std::string> all = ListLines(list);
    if (XmListGetSelectedPos(list, &positions, &count)) {
        for (int i = 0; i < count; ++i) texts.push_back(all.at(positions[i] - 1));
        XtFree(reinterpret_cast<char *>(positions));
    }
    return texts;
}

void MarkDestroyed(Widget, XtPointer flag, XtPointer) { *static_cast<bool *>(flag) = true; }

void SetSlots(OrveSource &record, const std::vector<std::string> &names) {
    for (int i = 0; i < kSourceSlotCount; ++i) {
        record.slots[i].value = i < static_cast<int>(names.size()) ? 1 : -1;
        std::snprintf(record.slots[i].text, sizeof record.slots[i].text, "%s",
                      i < static_cast<int>(names.size()) ? names[i].c_str() : "");
    }
    record.dataKey = 0;
    record.extension[0] = '\0';
}

// Projects P (P/M/E with instruments I (ABC catalogued, ABD) and J (XYZ)), Q/S/T/U/V and R
// without satellites; the dialog over a record of the test's own.
class OrveSourceFormTest : public PidfFixture {
  protected:
    void SetUp() override {
        PidfResetForTesting();
        MakeSource([](ConfigFixture &c) {
            c.AddSource({"P", "M", "E", "I", "ABD"})
                .AddSource({"P", "M", "E", "J", "XYZ"})
                .AddSource({"Q", "S", "T", "U", "V"})
                .AddSource({"R"});
        });
        ChoicePidf().Write(HomeCopy());
        SetSlots(record_, {});
        form_ = OrveSourceDlgCreate(h_.shell(), &record_, &log_, RecordChange);
        h_.drain();
    }
    void TearDown() override {
        OrveSourceDlgDestroy(form_);
        h_.drain();
        PidfFixture::TearDown();
    }
    std::vector<bool> Rows() const {
        std::vector<bool> rows;
        for (int r = 0; r < OrveSourceForm::kRows; ++r) rows.push_back(form_->rowShown(r));
        return rows;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int r = 0; r < OrveSourceForm::kRows; ++r)
            texts.push_back(form_->rowShown(r) ? FieldText(form_->levelText(r)) : "-");
        return texts;
    }
    void Choose(const char *name) {
        const auto items = ListLines(form_->list());
        int position = 0;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == name) position = static_cast<int>(i) + 1;
        ASSERT_GT(position, 0) << name << " not listed";
        XmListSelectPos(form_->list(), position, True);
    }

    ToolkitHarness &h_ = ToolkitHarness::get();
    OrveSource record_{};
    ChangeLog log_;
    OrveSourceForm *form_ = nullptr;
};

TEST_F(OrveSourceFormTest, RefreshShowsTheRowsFoundAndListsTheLevelReached) {
    const std::vector<std::string> projects = {"P", "Q", "R"};
    struct Case {
        const char *what;
        std::vector<std::string> names;
        bool emptyTexts;  // every slot set (value 0) with an empty text, as a new document has
        std::vector<std::string> texts;
        std::string label;
        std::vector<std::string> items;
        std::vector<std::string> selected;
    } cases[] = {
        {"nothing chosen", {}, false, {"-", "-", "-", "-", "-"}, "Projects:", projects, {}},
        {"new document", {}, true, {"-", "-", "-", "-", "-"}, "Projects:", projects, {}},
        {"down to the instrument",
         {"P", "M", "E", "I"}, false, {"P", "M", "E", "I", "-"}, "Virtuals:", {"ABC", "ABD"}, {}},
        {"complete", {"P", "M", "E", "I", "ABC"}, false, {"P", "M", "E", "I", "ABC"},
         "Virtuals:", {"ABC", "ABD"}, {"ABC"}},
        {"unknown satellite", {"P", "X", "E", "I", "ABC"}, false, {"P", "-", "-", "-", "-"},
         "Satellites:", {"M"}, {}},
        {"unknown virtual instrument", {"P", "M", "E", "J", "ABC"}, false,
         {"P", "M", "E", "J", "-"}, "Virtuals:", {"XYZ"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetSlots(record_, c.names);
        if (c.emptyTexts)
            for (SdvData &slot : record_.slots) slot.value = 0;
        OrveSourceDlgShow(form_);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(LabelText(form_->listLabel()), c.label);
        EXPECT_EQ(ListLines(form_->list()), c.items);
        EXPECT_EQ(Selected(form_->list()), c.selected);
    }
    EXPECT_EQ(log_.calls, 0);
}

TEST_F(OrveSourceFormTest, AChainOfOnlyChildrenIsWalkedAtOnce) {
    Choose("P");  // P has one satellite M, which has one experiment E
    EXPECT_EQ(Texts(), (std::vector<std::string>{"P", "M", "E", "-", "-"}));
    EXPECT_EQ(LabelText(form_->levelButton(1)), "Satellites:");
    EXPECT_EQ(LabelText(form_->listLabel()), "Instruments:");
    EXPECT_EQ(ListLines(form_->list()), (std::vector<std::string>{"I", "J"}));
    Choose("J");  // J has one virtual instrument: chosen, and the walk ends there
    EXPECT_EQ(Texts(), (std::vector<std::string>{"P", "M", "E", "J", "XYZ"}));
    EXPECT_EQ(ListLines(form_->list()), (std::vector<std::string>{"XYZ"}));

    // A project without satellites: its row is filled, the list stays.
    ToolkitHarness::activate(form_->levelButton(0));
    Choose("R");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"R", "-", "-", "-", "-"}));
    EXPECT_EQ(ListLines(form_->list()), (std::vector<std::string>{"P", "Q", "R"}));
}

TEST_F(OrveSourceFormTest, OkStoresThePathAndCallsTheHook) {
    record_.dataKey = 77;
    Choose("P");
    Choose("I");  // ABC and ABD listed, none selected
    ToolkitHarness::activate(form_->okButton());
    EXPECT_EQ(log_.calls, 1);
    const char *expected[] = {"P", "M", "E", "I"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(record_.slots[i].text, expected[i]);
        EXPECT_EQ(record_.slots[i].value, 1) << i;  // first (only or first listed) child
    }
    EXPECT_EQ(record_.slots[kSourceVirtualInstrument].value, -1);
    EXPECT_EQ(record_.dataKey, 0u);
    EXPECT_EQ(log_.seen.dataKey, 0u);
    EXPECT_FALSE(XtIsManaged(form_->baseWidget()));

    // The catalogued virtual instrument stores its key.
    OrveSourceDlgShow(form_);
    Choose("ABC");
    ToolkitHarness::activate(form_->okButton());
    EXPECT_EQ(log_.calls, 2);
    EXPECT_STREQ(record_.slots[kSourceVirtualInstrument].text, "ABC");
    EXPECT_EQ(record_.dataKey, key_);
    EXPECT_NE(key_, 0u);
}

TEST_F(OrveSourceFormTest, LevelButtonGoesBackToItsLevel) {
    SetSlots(record_, {"P", "M", "E", "I", "ABC"});
    OrveSourceDlgShow(form_);
    ToolkitHarness::activate(form_->levelButton(1));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"P", "M", "-", "-", "-"}));
    EXPECT_EQ(ListLines(form_->list()), (std::vector<std::string>{"M"}));
    EXPECT_TRUE(Selected(form_->list()).empty());
    EXPECT_EQ(LabelText(form_->listLabel()), "Satellites:");
    // Ok with nothing selected stores the node listed: the project alone.
    ToolkitHarness::activate(form_->okButton());
    EXPECT_STREQ(record_.slots[kSourceProject].text, "P");
    EXPECT_EQ(record_.slots[kSourceSatellite].value, -1);

    // The project button lists the projects; a button deeper than the list has gone does
    // nothing.
    OrveSourceDlgShow(form_);
    ToolkitHarness::activate(form_->levelButton(0));
    EXPECT_EQ(ListLines(form_->list()), (std::vector<std::string>{"P", "Q", "R"}));
    EXPECT_EQ(form_->shownNode(), nullptr);
    ToolkitHarness::activate(form_->levelButton(3));
    EXPECT_EQ(ListLines(form_->list()), (std::vector<std::string>{"P", "Q", "R"}));
    // Ok at the projects with none selected stores an empty choice.
    ToolkitHarness::activate(form_->okButton());
    for (const SdvData &slot : record_.slots) EXPECT_EQ(slot.value, -1);
    EXPECT_EQ(log_.calls, 2);
}

TEST_F(OrveSourceFormTest, CancelLeavesTheRecord) {
    SetSlots(record_, {"P", "M", "E", "I", "ABC"});
    record_.dataKey = key_;
    const OrveSource before = record_;
    OrveSourceDlgShow(form_);
    ToolkitHarness::activate(form_->levelButton(0));
    Choose("Q");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Q", "S", "T", "U", "V"}));
    ToolkitHarness::activate(form_->cancelButton());
    EXPECT_EQ(std::memcmp(&record_, &before, sizeof before), 0);
    EXPECT_EQ(log_.calls, 0);
    EXPECT_FALSE(XtIsManaged(form_->baseWidget()));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"P", "M", "E", "I", "ABC"}));
}

TEST_F(OrveSourceFormTest, RunGuardRefusesOk) {
    int busy = 1;
    form_->setBusyCheck([](void *flag) { return *static_cast<int *>(flag); }, &busy);
    Choose("Q");
    ToolkitHarness::activate(form_->okButton());
    EXPECT_EQ(log_.calls, 0);
    EXPECT_EQ(record_.slots[kSourceProject].value, -1);
    Widget error = h_.findDialog("dialog", "Error!");
    ASSERT_NE(error, nullptr);
    XtDestroyWidget(XtParent(error));
    busy = 0;
    ToolkitHarness::activate(form_->okButton());
    EXPECT_EQ(log_.calls, 1);
    EXPECT_STREQ(record_.slots[kSourceVirtualInstrument].text, "V");
}

TEST_F(OrveSourceFormTest, HelpOnTheListShowsTheLevelListedAndDismissDestroysItsShell) {
    Choose("P");  // instruments listed
    XtCallCallbacks(form_->list(), XmNhelpCallback, nullptr);
    Widget help = h_.findDialog("formDialog", "HelpText");
    ASSERT_NE(help, nullptr);
    Widget text = XtNameToWidget(help, "*textWidget");
    ASSERT_NE(text, nullptr);
    char *shown = XmTextGetString(text);
    EXPECT_STREQ(shown, kOrveSourceLevelHelp[3]);
    XtFree(shown);
    bool destroyed = false;
    XtAddCallback(XtParent(help), XmNdestroyCallback, MarkDestroyed, &destroyed);
    ToolkitHarness::activate(XtNameToWidget(help, "dismiss"));
    h_.drain();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(h_.findDialog("formDialog", "HelpText"), nullptr);
}

// The help text is a scrolled text of 250 x 100 pixels: the 11 lines of the virtual level's text
// do not fit, and the last of them can be scrolled into view.
TEST_F(OrveSourceFormTest, HelpTextScrolls) {
    XtCallCallbacks(XtNameToWidget(form_->baseWidget(), "vinstButton"), XmNhelpCallback, nullptr);
    Widget help = h_.findDialog("formDialog", "HelpText");
    ASSERT_NE(help, nullptr);
    h_.drain();
    Widget text = XtNameToWidget(help, "*textWidget");
    ASSERT_NE(text, nullptr);
    Widget window = XtParent(text);
    ASSERT_TRUE(XmIsScrolledWindow(window));
    Dimension width = 0, height = 0;
    XtVaGetValues(window, XmNwidth, &width, XmNheight, &height, nullptr);
    EXPECT_EQ(width, 250);
    EXPECT_EQ(height, 100);
    Widget bar = nullptr;
    XtVaGetValues(window, XmNverticalScrollBar, &bar, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(XtIsManaged(bar));
    const std::string shown = FieldText(text);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 10);  // 11 lines
    EXPECT_EQ(XmTextGetTopCharacter(text), 0);
    XmTextShowPosition(text, XmTextGetLastPosition(text));
    EXPECT_GT(XmTextGetTopCharacter(text), 0);
    XtDestroyWidget(XtParent(help));
    h_.drain();
}

// Every character of a help text lies inside the text's width (its margin left out), and each
// character of a word is on the line of the one before it: the lines are wrapped at word
// boundaries. The text is scrolled down (never sideways) to bring each character into view.
// The characters out of place are listed.
void ExpectWrappedAtWords(Widget text) {
    const std::string shown = FieldText(text);
    Dimension width = 0, margin = 0;
    XtVaGetValues(text, XmNwidth, &width, XmNmarginWidth, &margin, nullptr);
    const auto inWord = [&](size_t p) { return shown[p] != ' ' && shown[p] != '\n'; };
    std::string outside, split;
    for (size_t p = 0; p < shown.size(); ++p) {
        if (!inWord(p)) continue;
        const auto at = static_cast<XmTextPosition>(p);
        Position x = 0, y = 0;
        if (!XmTextPosToXY(text, at, &x, &y)) XmTextSetTopCharacter(text, p > 0 ? at - 1 : 0);
        ASSERT_TRUE(XmTextPosToXY(text, at, &x, &y)) << p;
        if (x < 0 || x >= static_cast<Position>(width - margin)) outside += shown[p];
        Position before = 0, beforeY = 0;
        if (p > 0 && inWord(p - 1)) {
            ASSERT_TRUE(XmTextPosToXY(text, at - 1, &before, &beforeY)) << p;
            if (beforeY != y) split += shown.substr(p - 1, 2) + " ";
        }
    }
    XmTextSetTopCharacter(text, 0);
    EXPECT_EQ(outside, "");
    EXPECT_EQ(split, "");
}

// The help texts are wrapped at word boundaries to the window's width (their lines run to 52
// characters, about 360 pixels; the text is 250 wide). Enlarged by 200 x 160 pixels, the
// window gives all the room to the text: its scrolled window grows by as much, the Dismiss
// button keeps its size, and the virtual level's whole text (11 lines) is shown at once.
TEST_F(OrveSourceFormTest, HelpTextWrapsAtWordsAndTakesTheRoomOfAnEnlargedWindow) {
    const char *buttons[] = {"projButton", "satButton", "expButton", "instButton", "vinstButton",
                             "reset", "apply"};
    for (const char *button : buttons) {
        SCOPED_TRACE(button);
        XtCallCallbacks(XtNameToWidget(form_->baseWidget(), button), XmNhelpCallback, nullptr);
        Widget help = h_.findDialog("formDialog", "HelpText");
        ASSERT_NE(help, nullptr);
        h_.drain();
        Widget text = XtNameToWidget(help, "*textWidget");
        ASSERT_NE(text, nullptr);
        Widget bar = nullptr;
        XtVaGetValues(XtParent(text), XmNhorizontalScrollBar, &bar, nullptr);
        EXPECT_TRUE(bar == nullptr || !XtIsManaged(bar));
        ExpectWrappedAtWords(text);
        if (std::strcmp(button, "vinstButton") != 0) {
            XtDestroyWidget(XtParent(help));
            h_.drain();
            continue;
        }

        Widget window = XtParent(text), dismiss = XtNameToWidget(help, "dismiss");
        const Dimension windowWidth = window->core.width, windowHeight = window->core.height;
        const Dimension buttonWidth = dismiss->core.width, buttonHeight = dismiss->core.height;
        Position x = 0, y = 0;
        EXPECT_FALSE(XmTextPosToXY(text, XmTextGetLastPosition(text) - 1, &x, &y));
        Widget shell = XtParent(help);
        XtVaSetValues(shell, XmNwidth, shell->core.width + 200, XmNheight,
                      shell->core.height + 160, nullptr);
        h_.drain();
        EXPECT_EQ(window->core.width, windowWidth + 200);
        EXPECT_EQ(window->core.height, windowHeight + 160);
        EXPECT_EQ(dismiss->core.width, buttonWidth);
        EXPECT_EQ(dismiss->core.height, buttonHeight);
        EXPECT_EQ(XmTextGetTopCharacter(text), 0);
        EXPECT_TRUE(XmTextPosToXY(text, XmTextGetLastPosition(text) - 1, &x, &y));
        ExpectWrappedAtWords(text);
        XtDestroyWidget(shell);
        h_.drain();
    }
}

TEST(OrveSourceDlg, CreateAndDestroyTakeTheShell) {
    ToolkitHarness &h = ToolkitHarness::get();
    OrveSource record{};
    SetSlots(record, {});
    OrveSourceForm *form = OrveSourceDlgCreate(h.shell(), &record, nullptr);
    Widget shell = XtParent(form->baseWidget());
    char *title = nullptr;
    int minWidth = 0, minHeight = 0;
    XtVaGetValues(shell, XmNtitle, &title, XmNminWidth, &minWidth, XmNminHeight, &minHeight,
                  nullptr);
    EXPECT_STREQ(title, "ORVE Source");
    EXPECT_STREQ(XtName(shell), "orveSourceDlg");
    EXPECT_STREQ(form->className(), "OrveSourceForm");
    EXPECT_EQ(minWidth, 800);
    EXPECT_EQ(minHeight, 600);
    bool destroyed = false;
    XtAddCallback(shell, XmNdestroyCallback, MarkDestroyed, &destroyed);
    OrveSourceDlgDestroy(form);
    h.drain();
    EXPECT_TRUE(destroyed);
    OrveSourceDlgDestroy(nullptr);
}

// An empty project list (the configuration refuses to load without projects, so here none is
// loaded): nothing is listed, and the level buttons, help on the empty list and Ok are safe; Ok
// stores an empty choice.
TEST(OrveSourceDlg, AnEmptyProjectListIsSafe) {
    ToolkitHarness &h = ToolkitHarness::get();
    CfgResetForTesting();
    ASSERT_EQ(CfgGetProjects(), nullptr);
    OrveSource record{};
    SetSlots(record, {"P", "M"});
    ChangeLog log;
    OrveSourceForm *form = OrveSourceDlgCreate(h.shell(), &record, &log, RecordChange);
    h.drain();
    EXPECT_TRUE(ListLines(form->list()).empty());
    EXPECT_EQ(form->shownNode(), nullptr);
    for (int level = 0; level < OrveSourceForm::kRows; ++level)
        ToolkitHarness::activate(form->levelButton(level));
    EXPECT_TRUE(ListLines(form->list()).empty());
    XtCallCallbacks(form->list(), XmNhelpCallback, nullptr);
    if (Widget help = h.findDialog("formDialog", "HelpText"))
        ToolkitHarness::activate(XtNameToWidget(help, "dismiss"));
    ToolkitHarness::activate(form->okButton());
    h.drain();
    for (const SdvData &slot : record.slots)
        EXPECT_EQ(slot.value, -1);
    EXPECT_EQ(record.dataKey, 0u);
    OrveSourceDlgDestroy(form);
    h.drain();
}

}  // namespace
}  // namespace pallasite::testing
