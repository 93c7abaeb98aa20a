/*
 * Drives the time dialog the way its owner and its user would. A TimeWindow builds the dialog over
 * a sample record and a document through the OrveTimeDlg functions. Tests then set NumericText
 * fields and option menus, press Ok, Cancel or the copy button, and check the record's slots, the
 * document's modified flag and the newest error box. Each TimeWindow drains the harness's event
 * queue after creating and after destroying the dialog, and dismisses error boxes on the way out,
 * so no case can read another's message. A CountingDialog subclass counts the calendar hooks, and
 * parseSecondsOfDay and setTimeEntry are tested without a window.
 */
#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "toolkit/time_dialog.h"

#include "convert/document.h"
#include "convert/orve_source.h"
#include "toolkit/numeric_text.h"
#include "toolkit_harness.h"

#include <Xm/MessageB.h>
#include <Xm/TextF.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using pallasite::testing::FieldText;
using pallasite::testing::ToolkitHarness;
using Field = TimeDialog::Field;

// Reads the raw text rather than getValue, so a test sees what the field shows even for a value
// the dialog will later refuse, such as day 0.
std::string textOf(const NumericText *field) { return FieldText(field->textField()); }

// The user's replacing the whole text of a field.
void typeOver(NumericText *field, const char *text) {
    // Changes the text itself rather than calling setValue, the path a user's typing takes; the
    // refused-Ok cases use it for minute 70 and stop hour 24.
    Widget tf = field->textField();
    XmTextFieldSetInsertionPosition(tf, XmTextFieldGetLastPosition(tf));
    XmTextFieldReplace(tf, 0, XmTextFieldGetLastPosition(tf), const_cast<char *>(text));
}

std::string errorShown() {
    // Only the newest message counts; with no error box open the result is empty, which is what
    // the accepted and busy cases expect.
    const std::vector<std::string> shown = ToolkitHarness::get().messagesOf("dialog", "Error!");
    return shown.empty() ? std::string() : shown.back();
}

// Called from the TimeWindow destructor so an error box raised in one case cannot be read by
// errorShown in the next.
void dismissErrors() { ToolkitHarness::get().dismissAll("dialog", "Error!"); }

struct RecordDeleter {
    // The record comes from OrveTimeCreate, so it goes back through OrveTimeFree rather than
    // delete.
    void operator()(OrveTime *t) const { OrveTimeFree(t); }
};
using Record = std::unique_ptr<OrveTime, RecordDeleter>;

// start 2003 day 100 10:00:00, stop 2003 day 101 11:30:15, residuals 0 ns.
Record sampleRecord() {
    Record r(OrveTimeCreate());
    // Seconds of day: 36000 is 10·3600 and 41415 is 11·3600 + 30·60 + 15.
    OrveTimeSetStart(r.get(), 2003, 100, 36000);
    OrveTimeSetStop(r.get(), 2003, 101, 41415);
    OrveTimeSetStartResidual(r.get(), 0, 0);
    OrveTimeSetStopResidual(r.get(), 0, 0);
    return r;
}

// A time dialog made by the owner's interface over a record and a document.
struct TimeWindow {
    // record is built in the member list before the body hands record.get() to the dialog, and
    // document, declared first, already exists when OrveTimeDlgSetDocument runs.
    TimeWindow() : record(sampleRecord()) {
        dialog = OrveTimeDlgCreate(ToolkitHarness::get().area(), record.get());
        OrveTimeDlgSetDocument(dialog, &document);
        ToolkitHarness::get().drain();
    }
    // The body destroys the dialog while the record and document it points at are still alive;
    // members are destroyed only after the body.
    ~TimeWindow() {
        dismissErrors();
        OrveTimeDlgDestroy(dialog);
        ToolkitHarness::get().drain();
    }
    // stop false is the start half and true the stop half, the same convention as setHalf,
    // unitMenu and monthMenu.
    NumericText *f(bool stop, Field field) const { return dialog->field(stop, field); }
    // unit is the residual menu index: 0 is nanoseconds, 1 is stored as Microseconds and 2 as
    // Milliseconds.
    void setHalf(bool stop, int year, int day, int hour, int minute, int second, int residual,
                 int unit) {
        f(stop, Field::Year)->setValue(year);
        f(stop, Field::DayOfYear)->setValue(day);
        f(stop, Field::Hour)->setValue(hour);
        f(stop, Field::Minute)->setValue(minute);
        f(stop, Field::Second)->setValue(second);
        f(stop, Field::Residual)->setValue(residual);
        XmeOptionMenuSetIndex(dialog->unitMenu(stop), unit);
    }
    void ok() { ToolkitHarness::get().press(dialog->okButton()); }
    // The dialog counts as open while its base widget is managed; an accepted Ok and Cancel
    // unmanage it.
    bool shown() const { return XtIsManaged(dialog->baseWidget()); }

    Document document;
    Record record;
    TimeDialog *dialog = nullptr;
};

TEST(TimeDialogTest, LoadFillsEveryFieldAndEachHalfsUnit) {
    TimeWindow w;
    EXPECT_TRUE(w.shown());
    EXPECT_EQ(w.f(false, Field::Year)->getValue(), 2003);
    EXPECT_EQ(w.f(false, Field::DayOfYear)->getValue(), 100);
    EXPECT_EQ(w.f(false, Field::Hour)->getValue(), 10);
    EXPECT_EQ(w.f(true, Field::DayOfYear)->getValue(), 101);
    EXPECT_EQ(w.f(true, Field::Hour)->getValue(), 11);
    EXPECT_EQ(w.f(true, Field::Minute)->getValue(), 30);
    EXPECT_EQ(w.f(true, Field::Second)->getValue(), 15);
    // Day 100 of 2003 is April 10: the day-of-year hooks moved month and day of month.
    EXPECT_EQ(XmeOptionMenuGetIndex(w.dialog->monthMenu(false)->optionMenu), 3);
    // January to March hold 31 + 28 + 31 = 90 days, so day 100 is the 10th; month index 3 is April
    // because January is 0.
    EXPECT_EQ(w.f(false, Field::Day)->getValue(), 10);

    // Each half's menu shows its own unit; a unit the menu lacks shows "Nano".
    w.record->slots[kTimeStartResidualUnit].value = 2;
    // Different units in the two halves, so a menu fed from the other half's slot would show the
    // wrong index.
    w.record->slots[kTimeStopResidualUnit].value = 1;
    OrveTimeDlgUpdate(w.dialog, w.record.get());
    EXPECT_EQ(XmeOptionMenuGetIndex(w.dialog->unitMenu(false)->optionMenu), 2);
    EXPECT_EQ(XmeOptionMenuGetIndex(w.dialog->unitMenu(true)->optionMenu), 1);
    // 7 is none of the three menu units, so the stop menu falls back to index 0.
    w.record->slots[kTimeStopResidualUnit].value = 7;
    OrveTimeDlgUpdate(w.dialog, w.record.get());
    EXPECT_EQ(XmeOptionMenuGetIndex(w.dialog->unitMenu(true)->optionMenu), 0);
    OrveTimeDlgUpdate(nullptr, w.record.get());  // no dialog yet: nothing
}

TEST(TimeDialogTest, OkStoresEverySlotAndHides) {
    TimeWindow w;
    w.setHalf(false, 2004, 60, 1, 2, 3, 500, 1);
    w.setHalf(true, 2004, 61, 0, 0, 0, 7, 2);
    // Checked first so a modified flag seen after Ok can only come from Ok.
    ASSERT_EQ(w.document.isModified(), 0);
    w.ok();
    EXPECT_EQ(errorShown(), "");
    EXPECT_FALSE(w.shown());
    const OrveTime &r = *w.record;
    // The text is year, three-digit day of year, then two-digit hour, minute and second; the value
    // is 1·3600 + 2·60 + 3 = 3723.
    EXPECT_STREQ(r.slots[kTimeStart].text, "2004060 01 02 03");
    EXPECT_EQ(r.slots[kTimeStart].value, 3723);
    EXPECT_EQ(r.slots[kTimeStartResidual].value, 500);
    // The residual slot carries the unit's name in its text as well as the number.
    EXPECT_STREQ(r.slots[kTimeStartResidual].text, "Microseconds");
    EXPECT_EQ(r.slots[kTimeStartResidualUnit].value, 1);
    EXPECT_STREQ(r.slots[kTimeStartResidualUnit].text, "Microseconds");
    EXPECT_EQ(r.startYear, 2004);
    EXPECT_EQ(r.startDay, 60);
    EXPECT_STREQ(r.slots[kTimeStop].text, "2004061 00 00 00");
    EXPECT_EQ(r.slots[kTimeStop].value, 0);
    EXPECT_EQ(r.slots[kTimeStopResidual].value, 7);
    EXPECT_STREQ(r.slots[kTimeStopResidualUnit].text, "Milliseconds");
    EXPECT_EQ(r.slots[kTimeStopResidualUnit].value, 2);
    EXPECT_EQ(r.stopYear, 2004);
    EXPECT_EQ(r.stopDay, 61);
    EXPECT_EQ(w.document.isModified(), 1);
}

TEST(TimeDialogTest, RefusedOkKeepsDialogAndRecord) {
    struct Case {
        const char *what;
        std::function<void(TimeWindow &)> edit;
        const char *message;
    };
    const Case cases[] = {
        {"start year after stop year",
         [](TimeWindow &w) { w.f(false, Field::Year)->setValue(2004); },
         "Beginning year is greater than end year!"},
        {"start second after stop second",
         [](TimeWindow &w) {
             // Same year, day, hour and minute, so only the seconds, 1 against 0, decide.
             w.setHalf(false, 2003, 101, 12, 0, 1, 0, 0);
             w.setHalf(true, 2003, 101, 12, 0, 0, 0, 0);
         },
         "Beginning second is greater than end second!"},
        {"less than a millisecond apart",
         [](TimeWindow &w) {
             // 999 µs is 999000 ns and 1 ms is 1000000 ns: the stop is later by only 1000 ns,
             // under the 1 ms the rules require.
             w.setHalf(false, 2003, 101, 12, 0, 0, 999, 1);
             w.setHalf(true, 2003, 101, 12, 0, 0, 1, 2);
         },
         "Times can not be equal!"},
        {"typed minute 70", [](TimeWindow &w) { typeOver(w.f(false, Field::Minute), "70"); },
         "Invalid start time!"},
        {"typed stop hour 24", [](TimeWindow &w) { typeOver(w.f(true, Field::Hour), "24"); },
         "Invalid stop time!"},
        {"negative residual", [](TimeWindow &w) { w.f(false, Field::Residual)->setValue(-1); },
         "Invalid start time!"},
        {"a second's worth of milliseconds",
         [](TimeWindow &w) {
             // 1000 in milliseconds is a whole second, beyond the unit's maximum of 999.
             w.f(true, Field::Residual)->setValue(1000);
             XmeOptionMenuSetIndex(w.dialog->unitMenu(true), 2);
         },
         "Invalid stop time!"},
        {"loaded day 0",
         [](TimeWindow &w) {
             // A loaded day is shown as it is, here the text 0, and refused only at Ok.
             w.record->startDay = 0;
             OrveTimeDlgUpdate(w.dialog, w.record.get());
             EXPECT_EQ(textOf(w.f(false, Field::DayOfYear)), "0");
         },
         "Invalid start time!"},
        {"loaded second of day 86400",
         [](TimeWindow &w) {
             // 86400 is 24·3600, one past the last second of a day, 86399.
             w.record->slots[kTimeStop].value = 86400;
             OrveTimeDlgUpdate(w.dialog, w.record.get());
         },
         "Invalid stop time!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window per case, so one case's edits, error box and record changes cannot reach
        // the next.
        TimeWindow w;
        c.edit(w);
        // Taken after the edit, since the loaded cases change the record themselves; a refused Ok
        // must leave every byte as it was.
        const OrveTime before = *w.record;
        w.ok();
        EXPECT_EQ(errorShown(), c.message);
        EXPECT_TRUE(w.shown());
        EXPECT_EQ(std::memcmp(&before, w.record.get(), sizeof before), 0);
        EXPECT_EQ(w.document.isModified(), 0);
    }
}

TEST(TimeDialogTest, CancelAndBusyLeaveTheRecord) {
    TimeWindow w;
    const OrveTime before = *w.record;
    w.f(false, Field::Hour)->setValue(5);
    // Cancel hides without storing, and showing again keeps the edited fields instead of reloading
    // the record.
    ToolkitHarness::activate(w.dialog->cancelButton());
    EXPECT_FALSE(w.shown());
    OrveTimeDlgShow(w.dialog, 1);
    EXPECT_TRUE(w.shown());
    EXPECT_EQ(w.f(false, Field::Hour)->getValue(), 5);  // the edit is still there

    // While a conversion runs Ok does nothing at all.
    int running = 1;
    // The check gets back the pointer given with it and reads the flag each time, so changing
    // running later takes effect without setting the check again.
    OrveTimeDlgSetBusyCheck(w.dialog, [](void *flag) { return *static_cast<int *>(flag); },
                            &running);
    // Start year 2004 after stop year 2003 would raise an error box, yet none appears while busy.
    w.f(false, Field::Year)->setValue(2004);  // would be an error
    w.ok();
    EXPECT_EQ(errorShown(), "");
    w.f(false, Field::Year)->setValue(2003);
    // A valid Ok is ignored as well: the dialog stays open and the record unchanged.
    w.ok();
    EXPECT_TRUE(w.shown());
    EXPECT_EQ(std::memcmp(&before, w.record.get(), sizeof before), 0);
    running = 0;
    w.ok();
    EXPECT_FALSE(w.shown());
    // Only the hour moved from the sample's 10:00:00, so the start stores 5·3600 = 18000.
    EXPECT_EQ(w.record->slots[kTimeStart].value, 5 * 3600);
}

// A dialog that counts its hooks.
class CountingDialog : public TimeDialog {
  public:
    using TimeDialog::TimeDialog;
    // Each override counts, then runs the base hook so the conversion still happens.
    void startDoyToMonthDay() override {
        ++doyHooks;
        TimeDialog::startDoyToMonthDay();
    }
    void startMonthDayToDoy() override {
        ++monthDayHooks;
        TimeDialog::startMonthDayToDoy();
    }
    // Reset by the test after each mode switch, so only calls caused by one field edit are
    // counted.
    int doyHooks = 0;
    int monthDayHooks = 0;
};

TEST(TimeDialogTest, ModeSwitchLeavesEachHookOnce) {
    ToolkitHarness &h = ToolkitHarness::get();
    Widget form = h.newShellForm("timeShell");
    CountingDialog dialog("timeDialog", form);
    dialog.manage();
    XmeOptionMenu *modes = dialog.modeMenu();
    // Selecting the same mode twice must not attach a hook twice: after the reset below a single
    // edit counts one call.
    XmeOptionMenuSetIndex(modes, 1);
    XmeOptionMenuSetIndex(modes, 1);
    EXPECT_EQ(dialog.mode(), TimeDialog::kMonthDayEntry);
    dialog.doyHooks = dialog.monthDayHooks = 0;
    // In month/day entry the day field drives the month/day hook only; day 5 comes out as day of
    // year 5, with the month menu at January.
    dialog.field(false, Field::Day)->setValue(5);
    EXPECT_EQ(dialog.monthDayHooks, 1);
    EXPECT_EQ(dialog.doyHooks, 0);
    EXPECT_EQ(dialog.field(false, Field::DayOfYear)->getValue(), 5);

    XmeOptionMenuSetIndex(modes, 0);
    XmeOptionMenuSetIndex(modes, 0);
    dialog.doyHooks = dialog.monthDayHooks = 0;
    // Day 40 is 9 days past January's 31: February, index 1, the 9th.
    dialog.field(false, Field::DayOfYear)->setValue(40);
    EXPECT_EQ(dialog.doyHooks, 1);
    EXPECT_EQ(dialog.monthDayHooks, 0);
    EXPECT_EQ(XmeOptionMenuGetIndex(dialog.monthMenu(false)->optionMenu), 1);
    EXPECT_EQ(dialog.field(false, Field::Day)->getValue(), 9);
    XtDestroyWidget(XtParent(form));  // the shell first: the dialog is deleted without a second
    h.drain();
}

TEST(TimeDialogTest, CalendarFieldsFollowTheEditableOnes) {
    TimeWindow w;
    NumericText *year = w.f(false, Field::Year);
    NumericText *doy = w.f(false, Field::DayOfYear);
    NumericText *day = w.f(false, Field::Day);
    const Widget month = w.dialog->monthMenu(false)->optionMenu;
    // Day-of-year entry: day 60 moves between February 29 and March 1 with the year.
    year->setValue(2004);
    doy->setValue(60);
    // 2004 is leap, so 31 + 29 = 60 makes day 60 February 29; in 2003 February has 28 days and day
    // 60 is March 1.
    EXPECT_EQ(XmeOptionMenuGetIndex(month), 1);
    EXPECT_EQ(day->getValue(), 29);
    // Changing only the year reruns the conversion.
    year->setValue(2003);
    EXPECT_EQ(XmeOptionMenuGetIndex(month), 2);
    EXPECT_EQ(day->getValue(), 1);
    // Day 366 of a common year: December, the day of month (32) not taken.
    doy->setValue(366);
    // 365 days end on December 31, which is how day 366 becomes month 11, day 32.
    EXPECT_EQ(XmeOptionMenuGetIndex(month), 11);
    EXPECT_EQ(day->getValue(), 1);

    // Month/day entry: February 31 is day 62; a load brings month and day in line with the
    // loaded day of year, so a later change of year starts from the loaded date.
    XmeOptionMenuSetIndex(w.dialog->modeMenu(), 1);
    XmeOptionMenuSetIndex(w.dialog->monthMenu(false), 1);
    day->setValue(31);
    // February 31 is not checked: 31 + 31 = 62.
    EXPECT_EQ(doy->getValue(), 62);
    Record leap = sampleRecord();
    OrveTimeSetStart(leap.get(), 2004, 60, 0);
    // A load in month/day entry takes day of year from the record and derives month and day from
    // it: 2004 day 60 is February 29.
    OrveTimeDlgUpdate(w.dialog, leap.get());
    EXPECT_EQ(doy->getValue(), 60);
    EXPECT_EQ(XmeOptionMenuGetIndex(month), 1);
    EXPECT_EQ(day->getValue(), 29);
    year->setValue(2003);  // February 29 of 2003 counts as day 60
    EXPECT_EQ(doy->getValue(), 60);

    // Copying in month/day entry ends with the stop day of year of the copied date.
    XmeOptionMenuSetIndex(w.dialog->monthMenu(false), 2);  // March 29, 2003: day 88
    EXPECT_EQ(doy->getValue(), 88);
    w.f(true, Field::Year)->setValue(2004);
    // The copy button is found by widget name under the base widget; it copies the whole start
    // half, year included, onto the stop half and leaves the dialog open.
    ToolkitHarness::activate(XtNameToWidget(w.dialog->baseWidget(), "startTimeToEndTime"));
    EXPECT_TRUE(w.shown());
    EXPECT_EQ(w.f(true, Field::Year)->getValue(), 2003);
    EXPECT_EQ(w.f(true, Field::DayOfYear)->getValue(), 88);
    EXPECT_EQ(XmeOptionMenuGetIndex(w.dialog->monthMenu(true)->optionMenu), 2);
}

TEST(TimeDialogTest, DestroyTakesTheShell) {
    ToolkitHarness &h = ToolkitHarness::get();
    Record record = sampleRecord();
    TimeDialog *dialog = OrveTimeDlgCreate(h.area(), record.get());
    // The base widget's parent is the shell that OrveTimeDlgDestroy must take down.
    Widget shell = XtParent(dialog->baseWidget());
    int destroyed = 0;
    XtAddCallback(shell, XmNdestroyCallback,
                  [](Widget, XtPointer n, XtPointer) { ++*static_cast<int *>(n); }, &destroyed);
    // After the drain the shell's destroy callback must have run exactly once.
    OrveTimeDlgDestroy(dialog);
    h.drain();
    EXPECT_EQ(destroyed, 1);
    // A null dialog is ignored.
    OrveTimeDlgDestroy(nullptr);
}

TEST(TimeDialogTest, SecondsOfDayOfAStoredText) {
    // Seconds of day come from the last three fields: 1·3600 + 2·60 + 3 = 3723, and 23·3600 +
    // 59·60 + 59 = 86399.
    EXPECT_EQ(TimeDialog::parseSecondsOfDay("2004060 01 02 03"), 3723);
    EXPECT_EQ(TimeDialog::parseSecondsOfDay("2004060 23 59 59"), 86399);
    // A text of -1 or -2 comes back as that number, not as 0.
    EXPECT_EQ(TimeDialog::parseSecondsOfDay("-1"), -1);
    EXPECT_EQ(TimeDialog::parseSecondsOfDay("-2"), -2);
}

// A stored text that does not read: no second of day, and a slot, year and day left as they were.
TEST(TimeDialogTest, AnUnreadableStoredTextChangesNothing) {
    // Each text lacks some or all of the hour, minute and second fields, and yields 0.
    for (const char *text : {"", "2004", "2004060 01 02", "noon"})
        EXPECT_EQ(TimeDialog::parseSecondsOfDay(text), 0) << text;
    for (const char *text : {"", "2", "abc"}) {
        // 41 matches no second of day in the text, so any write to the slot would show.
        SdvData slot{41, "2003100 10 00 00"};
        int32_t year = 2003, day = 100;
        TimeDialog::setTimeEntry(text, &slot, &year, &day);
        EXPECT_EQ(slot.value, 41) << text;
        EXPECT_STREQ(slot.text, "2003100 10 00 00") << text;
        EXPECT_EQ(year, 2003);
        EXPECT_EQ(day, 100);
    }
    // A text longer than the slot is kept cut to fit, its second of day read from the kept part.
    SdvData slot{};
    int32_t year = 0, day = 0;
    // The time is followed by 200 spaces, more than the slot holds.
    const std::string longText = "2004061 01 00 05" + std::string(200, ' ');
    TimeDialog::setTimeEntry(longText.c_str(), &slot, &year, &day);
    // Cut to one less than the slot size, leaving room for the terminating null.
    EXPECT_EQ(std::strlen(slot.text), sizeof slot.text - 1);
    // 1·3600 + 0·60 + 5 = 3605; year 2004 and day 61 come from the first seven digits.
    EXPECT_EQ(slot.value, 3605);
    EXPECT_EQ(year, 2004);
    EXPECT_EQ(day, 61);
}

}  // namespace
