#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "toolkit/numeric_text.h"

#include "toolkit_harness.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/TextF.h>

#include <string>
#include <utility>

namespace {

using pallasite::testing::FieldText;
using pallasite::testing::ToolkitHarness;

std::string textOf(const NumericText &field) { return FieldText(field.textField()); }

// The user's typing at the cursor, through the field's own verification.
void type(const NumericText &field, const char *text) {
    XmTextPosition at = XmTextFieldGetInsertionPosition(field.textField());
    XmTextFieldReplace(field.textField(), at, at, const_cast<char *>(text));
}

void countCall(Widget, XtPointer counter, XtPointer) { ++*static_cast<int *>(counter); }

TEST(NumericTextTest, OwnUpdatesAreNotFilteredUserEditsAre) {
    ToolkitHarness &h = ToolkitHarness::get();
    NumericText field("hour", h.area());
    field.manage();
    h.drain();
    // In a parent form the field has the size of its layout: text, then both arrows.
    Dimension width = 0, height = 0, textWidth = 0;
    Position downX = 0;
    XtVaGetValues(field.baseWidget(), XmNwidth, &width, XmNheight, &height, nullptr);
    XtVaGetValues(field.textField(), XmNwidth, &textWidth, nullptr);
    XtVaGetValues(field.downArrow(), XmNx, &downX, nullptr);
    EXPECT_GT(downX, textWidth);
    EXPECT_GT(width, downX);
    EXPECT_GT(height, 1);
    EXPECT_EQ(textOf(field), "0");
    field.setValue(-1);
    EXPECT_EQ(textOf(field), "-1");
    EXPECT_EQ(field.getValue(), -1);

    field.setRange(0, 59);
    field.setValue(5);
    XmTextFieldSetInsertionPosition(field.textField(), 1);
    type(field, "a");  // refused
    EXPECT_EQ(textOf(field), "5");
    type(field, "2x");  // the digit only
    EXPECT_EQ(textOf(field), "52");
    EXPECT_EQ(field.getValue(), 52);
    type(field, "7");  // 527 is out of range: shown as typed, the value stays
    EXPECT_EQ(textOf(field), "527");
    EXPECT_EQ(field.getValue(), 52);

    // An owner's callback runs after the field has stored the value.
    int heard = 0;
    field.addValueChangedCallback(countCall, &heard);
    field.setValue(30);
    EXPECT_EQ(heard, 1);
    field.removeValueChangedCallback(countCall, &heard);
    field.setValue(31);
    EXPECT_EQ(heard, 1);

    field.setText("12");  // the owner's text is read, not filtered
    EXPECT_EQ(field.getValue(), 12);
    field.setText("4294967297");
    EXPECT_EQ(field.getValue(), 12);
}

// The width a text field shows its text in: its width less the margins, shadows and highlight
// on both sides.
int textRoom(Widget field) {
    Dimension width = 0, margin = 0, shadow = 0, highlight = 0;
    XtVaGetValues(field, XmNwidth, &width, XmNmarginWidth, &margin, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, nullptr);
    return width - 2 * (margin + shadow + highlight);
}

// The width of a text in the field's own font.
int textWidth(Widget field, const char *text) {
    XmRenderTable fonts = nullptr;
    XtVaGetValues(field, XmNrenderTable, &fonts, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char *>(text));
    const int width = XmStringWidth(fonts, s);
    XmStringFree(s);
    return width;
}

// setColumns makes the field as wide as the count asks, also in a window not yet shown (as the
// time dialog sets its fields up): a year of 5 digits and a residual of 9 are shown whole, the
// arrows stay beside the text and the field's form holds all three.
TEST(NumericTextTest, SetColumnsResizesTheField) {
    ToolkitHarness &h = ToolkitHarness::get();
    Widget shell = XtVaCreatePopupShell("columnsShell", topLevelShellWidgetClass, h.shell(),
                                        nullptr);
    Widget form = XtVaCreateManagedWidget("columnsForm", xmFormWidgetClass, shell, nullptr);
    NumericText year("year", form), residual("residual", form);
    for (NumericText *field : {&year, &residual}) field->manage();
    XtVaSetValues(residual.baseWidget(), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  year.baseWidget(), nullptr);
    const int threeColumns = [&] {
        XtWidgetGeometry preferred{};
        XtQueryGeometry(year.textField(), nullptr, &preferred);
        return static_cast<int>(preferred.width);
    }();
    year.setColumns(5);
    residual.setColumns(9);
    XtPopup(shell, XtGrabNone);
    h.drain();
    for (auto [field, digits] : {std::pair{&year, "20260"}, {&residual, "999999999"}}) {
        SCOPED_TRACE(digits);
        EXPECT_GE(textRoom(field->textField()), textWidth(field->textField(), digits));
        Dimension formWidth = 0, textWidgetWidth = 0, downWidth = 0;
        Position upX = 0, downX = 0;
        XtVaGetValues(field->baseWidget(), XmNwidth, &formWidth, nullptr);
        XtVaGetValues(field->textField(), XmNwidth, &textWidgetWidth, nullptr);
        XtVaGetValues(field->upArrow(), XmNx, &upX, nullptr);
        XtVaGetValues(field->downArrow(), XmNx, &downX, XmNwidth, &downWidth, nullptr);
        EXPECT_GT(textWidgetWidth, threeColumns);
        EXPECT_GE(upX, textWidgetWidth);
        EXPECT_GT(downX, upX);
        EXPECT_LE(downX + downWidth, formWidth);
    }
    XtDestroyWidget(shell);
}

TEST(NumericTextTest, ArrowsFollowTheBoundsAndFocusSelectsAll) {
    ToolkitHarness &h = ToolkitHarness::get();
    NumericText field("minute", h.area());
    field.manage();
    field.setRange(0, 59);
    field.setValue(0);
    EXPECT_FALSE(XtIsSensitive(field.downArrow()));
    EXPECT_TRUE(XtIsSensitive(field.upArrow()));
    field.setValue(59);
    EXPECT_FALSE(XtIsSensitive(field.upArrow()));
    EXPECT_TRUE(XtIsSensitive(field.downArrow()));

    // The keyboard arms the arrow (no button press): one step, no repeat.
    XmArrowButtonCallbackStruct arm{XmCR_ARM, nullptr, 1};
    XtCallCallbacks(field.downArrow(), XmNarmCallback, &arm);
    EXPECT_EQ(field.getValue(), 58);
    XmArrowButtonCallbackStruct disarm{XmCR_DISARM, nullptr, 1};
    XtCallCallbacks(field.downArrow(), XmNdisarmCallback, &disarm);

    XtCallCallbacks(field.textField(), XmNfocusCallback, nullptr);
    XmTextPosition left = -1, right = -1;
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(field.textField(), &left, &right));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 2);
    // Typing replaces the selection.
    XmTextFieldReplace(field.textField(), left, right, const_cast<char *>("7"));
    EXPECT_EQ(textOf(field), "7");
    EXPECT_EQ(field.getValue(), 7);

    // Leaving the field puts its cursor back at the start (XmNcursorPosition 0).
    field.setValue(42);
    XmTextFieldSetInsertionPosition(field.textField(), 2);
    XtCallCallbacks(field.textField(), XmNlosingFocusCallback, nullptr);
    EXPECT_EQ(XmTextFieldGetInsertionPosition(field.textField()), 0);
}

TEST(NumericTextTest, ArrowHeldWithTheMouseRepeatsUntilReleased) {
    ToolkitHarness &h = ToolkitHarness::get();
    NumericText field("second", h.area());
    field.manage();
    field.setRange(0, 59);
    h.drain();
    XEvent press{};
    press.xbutton.type = ButtonPress;
    press.xbutton.display = h.display();
    press.xbutton.window = XtWindow(field.upArrow());
    press.xbutton.button = Button1;
    XtCallActionProc(field.upArrow(), "Arm", &press, nullptr, 0);
    EXPECT_EQ(field.getValue(), 1);  // at once
    EXPECT_TRUE(h.runUntil([&] { return field.getValue() >= 3; }));
    XEvent release = press;
    release.xbutton.type = ButtonRelease;
    XtCallActionProc(field.upArrow(), "Disarm", &release, nullptr, 0);
    const int held = field.getValue();
    // Nothing more comes once released (a timer would have fired within 200 ms).
    EXPECT_FALSE(h.runUntil([&] { return field.getValue() != held; }, 500));
    EXPECT_EQ(textOf(field), std::to_string(held));
}

TEST(NumericTextTest, DestroyedWhileRepeatingLeavesNoTimer) {
    ToolkitHarness &h = ToolkitHarness::get();
    Widget form = h.newShellForm("spinShell");
    auto *field = new NumericText("day", form);
    field->manage();
    h.drain();
    XEvent press{};
    press.xbutton.type = ButtonPress;
    press.xbutton.display = h.display();
    press.xbutton.window = XtWindow(field->upArrow());
    XtCallActionProc(field->upArrow(), "Arm", &press, nullptr, 0);
    XtDestroyWidget(XtParent(form));  // the shell goes with the arrow still held
    h.drain();
    EXPECT_EQ(field->baseWidget(), nullptr);
    const int value = field->getValue();
    // A leftover timer would step a dead field here.
    EXPECT_FALSE(h.runUntil([&] { return field->getValue() != value; }, 400));
    delete field;

    // Deleting a live field with a held arrow removes its timer too.
    auto *live = new NumericText("live", h.area());
    live->manage();
    h.drain();
    press.xbutton.window = XtWindow(live->upArrow());
    XtCallActionProc(live->upArrow(), "Arm", &press, nullptr, 0);
    delete live;
    h.runUntil([] { return false; }, 400);  // a stray timer would step the deleted field here
}

}  // namespace
