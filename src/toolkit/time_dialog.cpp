/*
 * Edits the start and stop times of an OrveTime record in a form dialog. Each half holds a year, a
 * day of year or a month and day, an hour, minute and second, and a residual with its unit. load
 * copies the record into the fields. The value-changed hooks that setHooks registers keep day of
 * year and month/day in step for the entry mode chosen in the top menu. ok checks the fields with
 * TimeRules, writes them back through storeHalf and marks the document modified. connect fills
 * callbacks_ in the order create calls it, and the free functions at the end form the owner's
 * interface, ignoring null dialogs.
 */
#include "toolkit/time_dialog.h"

#include "convert/document.h"
#include "convert/orve_source.h"
#include "toolkit/numeric_text.h"
#include "toolkit/time_rules.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// One record per connect call in create. The 2 copy buttons, 2 × (3 unit + 12 month buttons), Ok,
// Cancel and the 2 mode buttons make 36. A new connection needs a larger count, because connect
// does not check the bound.
constexpr int kCallbackCount = 36;

const char *const kUnitLabels[3] = {"Nano", "Micro", "Milli"};
// Indexed like the residual-unit menu (0 to 2). storeHalf writes the long name of the chosen index
// into both record texts.
const char *const kUnitNames[3] = {"Nanoseconds", "Microseconds", "Milliseconds"};
const char *const kMonths[12] = {"January", "February", "March",     "April",
                                 "May",     "June",     "July",      "August",
                                 "September", "October", "November", "December"};

// An option menu named name with pulldown pulldownName and one button per label; the record's
// buttons in their order.
void makeOptionMenu(Widget parent, const char *name, const char *pulldownName,
                    const std::string &prefix, const char *const *labels, int count,
                    XmeOptionMenu *menu) {
    menu->pulldown = XmCreatePulldownMenu(parent, const_cast<char *>(pulldownName), nullptr, 0);
    menu->buttons.clear();
    for (int i = 0; i < count; ++i) {
        // Button names are the prefix plus the label, for example "sJanuary" or "eNano", so the
        // buttons of the two halves keep distinct names.
        const std::string buttonName = prefix + labels[i];
        menu->buttons.push_back(XmeCreatePushButton(menu->pulldown, buttonName.c_str(), labels[i]));
    }
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, menu->pulldown);
    menu->optionMenu = XmCreateOptionMenu(parent, const_cast<char *>(name), args, 1);
    XtManageChild(menu->optionMenu);
}

// Places w at the left of its form below above (the form's top when null).
void below(Widget w, Widget above, int offset = 4) {
    if (above)
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset,
                      offset, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 4, nullptr);
    else
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, offset,
                      XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 4, nullptr);
}

// Places w to the right of left, its top level with left's.
void besides(Widget w, Widget left) {
    XtVaSetValues(w, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left, XmNleftOffset, 6,
                  XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, left, nullptr);
}

// Returns the field's current text, or an empty string when Motif returns none. The copy from
// XmTextFieldGetString is freed here.
std::string textOf(const NumericText &field) {
    char *text = XmTextFieldGetString(field.textField());
    std::string result = text ? text : "";
    XtFree(text);
    return result;
}

// True only when the text reads as an int equal to the field's value. A text the field has not
// taken as its value fails, and validate then refuses that half.
bool showsItsValue(const NumericText &field) {
    const std::optional<int> read = NumericModel::readText(textOf(field).c_str());
    return read && *read == field.getValue();
}

// Sets a field to v; when the field cannot hold v, v is written into its text instead, so that
// the text shows what the record holds.
void putValue(NumericText &field, long v) {
    // Example: 3000000000 is beyond int, so setValue is skipped, getValue differs, and the text
    // becomes "3000000000". The text then shows the record's number rather than the field's value.
    if (v >= INT_MIN && v <= INT_MAX) field.setValue(static_cast<int>(v));
    if (field.getValue() != v) field.setText(std::to_string(v).c_str());
}

}  // namespace

// Every Xt callback added by connect goes through this, with the UICallbackData record {this,
// value} as client data. UIComponentDispatch receives the member to call as Handler.
template <void (TimeDialog::*Handler)(Widget, int, XtPointer)>
void TimeDialog::trampoline(Widget w, XtPointer clientData, XtPointer callData) {
    UIComponentDispatch<TimeDialog, Handler>(w, clientData, callData);
}

// Value-changed hooks of the numeric fields. Their client data is the dialog itself, because
// setHooks registers them with this rather than with a UICallbackData record.
void TimeDialog::startDoyHook(Widget, XtPointer dialog, XtPointer) {
    static_cast<TimeDialog *>(dialog)->startDoyToMonthDay();
}
void TimeDialog::endDoyHook(Widget, XtPointer dialog, XtPointer) {
    static_cast<TimeDialog *>(dialog)->endDoyToMonthDay();
}
void TimeDialog::startMonthDayHook(Widget, XtPointer dialog, XtPointer) {
    static_cast<TimeDialog *>(dialog)->startMonthDayToDoy();
}
void TimeDialog::endMonthDayHook(Widget, XtPointer dialog, XtPointer) {
    static_cast<TimeDialog *>(dialog)->endMonthDayToDoy();
}

TimeDialog::TimeDialog(const char *name) : UIComponent(name) {}

TimeDialog::TimeDialog(const char *name, Widget parent) : TimeDialog(name) { create(parent); }

// The fields go first (each destroys its own widgets), then the base part the rest.
TimeDialog::~TimeDialog() = default;

// Takes the next slot of callbacks_. The records keep fixed addresses for the dialog's life, which
// lets Xt hold a pointer to them.
void TimeDialog::connect(Widget w, const char *list, XtCallbackProc proc, int value) {
    UICallbackData *record = &callbacks_[static_cast<size_t>(callbackCount_++)];
    *record = UICallbackData{this, value};
    XtAddCallback(w, list, proc, record);
}

// Value i is the button's index in its menu.
void TimeDialog::connectMenus(const Half &h, XtCallbackProc unitProc, XtCallbackProc monthProc) {
    for (size_t i = 0; i < h.unit.buttons.size(); ++i)
        connect(h.unit.buttons[i], XmNactivateCallback, unitProc, static_cast<int>(i));
    for (size_t i = 0; i < h.month.buttons.size(); ++i)
        connect(h.month.buttons[i], XmNactivateCallback, monthProc, static_cast<int>(i));
}

// The text is set before the columns. With a null text the field keeps whatever its create gave
// it.
std::unique_ptr<NumericText> TimeDialog::createField(Widget parent, const char *name,
                                                     int columns, const char *text) {
    auto field = std::make_unique<NumericText>(name);
    field->create(parent);
    field->manage();
    if (text) field->setText(text);
    field->setColumns(columns);
    return field;
}

void TimeDialog::create(Widget parent) {
    // firstTime is shared by every TimeDialog and is handed to prepareCreate.
    static bool firstTime = true;

    // Each create makes a new array and resets the count to zero, so connect starts again from the
    // first slot.
    callbacks_ = std::make_unique<UICallbackData[]>(kCallbackCount);
    callbackCount_ = 0;
    prepareCreate(parent, &firstTime);
    XtInitializeWidgetClass(xmFormWidgetClass);
    XtInitializeWidgetClass(xmPushButtonWidgetClass);
    XtInitializeWidgetClass(xmRowColumnWidgetClass);
    XtInitializeWidgetClass(xmLabelWidgetClass);

    // The copy buttons must not hide the dialog (no automatic unmanage in a dialog shell).
    _w = XtVaCreateWidget(_name, xmFormWidgetClass, parent, XmNautoUnmanage, False, nullptr);
    installDestroyHandler();

    const char *const modeLabels[2] = {"Day Of Year", "Month/Day"};
    modeMenu_.pulldown = XmCreatePulldownMenu(_w, const_cast<char *>("doyOrmdPDM"), nullptr, 0);
    modeMenu_.buttons = {XmeCreatePushButton(modeMenu_.pulldown, "doy", modeLabels[0]),
                         XmeCreatePushButton(modeMenu_.pulldown, "md", modeLabels[1])};
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, modeMenu_.pulldown);
    modeMenu_.optionMenu = XmCreateOptionMenu(_w, const_cast<char *>("doyOrmd"), args, 1);
    XtManageChild(modeMenu_.optionMenu);
    below(modeMenu_.optionMenu, nullptr);

    // createHalf attaches only the start half on the left. The stop half's left side is set below,
    // once copyStartToEnd_ exists.
    createHalf(start_, false, modeMenu_.optionMenu);
    copyStartToEnd_ = XmeCreatePushButton(_w, "startTimeToEndTime", "->");
    copyEndToStart_ = XmeCreatePushButton(_w, "endTimeToStartTime", "<-");
    createHalf(stop_, true, modeMenu_.optionMenu);
    // Left to right: the start half, the copy buttons in a column, the stop half.
    XtVaSetValues(copyStartToEnd_, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
                  start_.form, XmNtopOffset, 60, XmNleftAttachment, XmATTACH_WIDGET,
                  XmNleftWidget, start_.form, XmNleftOffset, 6, nullptr);
    XtVaSetValues(copyEndToStart_, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  copyStartToEnd_, XmNtopOffset, 8, XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET,
                  XmNleftWidget, copyStartToEnd_, nullptr);
    XtVaSetValues(stop_.form, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  copyStartToEnd_, XmNleftOffset, 6, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 4, nullptr);

    // The Ok/Cancel row sits under the start half, with Ok at the left and Cancel at the right.
    buttonForm_ = XtVaCreateManagedWidget("buttonForm", xmFormWidgetClass, _w, nullptr);
    okButton_ = XmeCreatePushButton(buttonForm_, "okButton", "Ok");
    cancelButton_ = XmeCreatePushButton(buttonForm_, "cancelButton", "Cancel");
    XtVaSetValues(okButton_, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                  XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(cancelButton_, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                  XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(buttonForm_, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, start_.form,
                  XmNtopOffset, 8, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 4,
                  nullptr);

    // The order of these calls fixes which callbacks_ slot each record takes, and their total must
    // stay within kCallbackCount.
    connect(copyEndToStart_, XmNactivateCallback, &trampoline<&TimeDialog::copyEndToStart>, 0);
    connect(copyStartToEnd_, XmNactivateCallback, &trampoline<&TimeDialog::copyStartToEnd>, 0);
    // Unit buttons get handlers that do nothing. Month buttons recompute the day of year, but only
    // in month/day mode.
    connectMenus(stop_, &trampoline<&TimeDialog::emptyHandler1>,
                 &trampoline<&TimeDialog::endMonthChanged>);
    connect(cancelButton_, XmNactivateCallback, &trampoline<&TimeDialog::cancel>, 0);
    connect(okButton_, XmNactivateCallback, &trampoline<&TimeDialog::ok>, 0);
    connectMenus(start_, &trampoline<&TimeDialog::emptyHandler2>,
                 &trampoline<&TimeDialog::startMonthChanged>);
    connect(modeMenu_.buttons[0], XmNactivateCallback, &trampoline<&TimeDialog::useDayOfYear>,
            0);
    connect(modeMenu_.buttons[1], XmNactivateCallback, &trampoline<&TimeDialog::useMonthDay>, 0);

    // Starts in day-of-year mode, matching createHalf, which creates the month/day forms
    // insensitive.
    setHooks(kDayOfYearEntry);
    mode_ = kDayOfYearEntry;
    for (Half *h : {&start_, &stop_}) {
        // Day stops at 31 whatever the month. Fitting the day to the month is left to TimeRules.
        h->dayOfYear->setRange(1, 366);
        h->day->setRange(1, 31);
        h->hour->setRange(0, 23);
        h->minute->setRange(0, 59);
        h->second->setRange(0, 59);
    }
}

void TimeDialog::createHalf(Half &h, bool stop, Widget above) {
    // Widget names get the prefix "s" for start or "e" for stop, as in "sYear" and "eDayOfYear".
    const std::string p = stop ? "e" : "s";
    auto name = [&](const char *tail) { return p + tail; };
    h.form = XtVaCreateManagedWidget(stop ? "endTimeForm" : "startTimeForm", xmFormWidgetClass,
                                     _w, nullptr);
    XtVaSetValues(h.form, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset,
                  4, nullptr);
    if (!stop) XtVaSetValues(h.form, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 4, nullptr);

    h.label = XmeCreateLabel(h.form, name("Label").c_str(), stop ? "End Time" : "Start Time");
    below(h.label, nullptr);

    Widget yearLabel = XmeCreateLabel(h.form, name("YearLabel").c_str(), "Year");
    below(yearLabel, h.label, 10);
    // Initial years are 1900 for start and 2050 for stop. load replaces them when it is given a
    // record.
    h.year = createField(h.form, name("Year").c_str(), 5, stop ? "2050" : "1900");
    besides(h.year->baseWidget(), yearLabel);
    XtVaSetValues(h.year->baseWidget(), XmNleftOffset, 60, nullptr);

    h.doyForm = XtVaCreateManagedWidget(name("DOYForm").c_str(), xmFormWidgetClass, h.form,
                                        nullptr);
    below(h.doyForm, h.year->baseWidget());
    Widget doyLabel = XmeCreateLabel(h.doyForm, name("DOYLabel").c_str(), "Day of Year");
    below(doyLabel, nullptr);
    h.dayOfYear = createField(h.doyForm, name("DayOfYear").c_str(), 5, "1");
    besides(h.dayOfYear->baseWidget(), doyLabel);

    h.mdForm = XtVaCreateManagedWidget(name("MDForm").c_str(), xmFormWidgetClass, h.form,
                                       XmNsensitive, False, nullptr);
    below(h.mdForm, h.doyForm);
    Widget monthLabel = XmeCreateLabel(h.mdForm, name("MonthLabel").c_str(), "Month");
    below(monthLabel, nullptr);
    makeOptionMenu(h.mdForm, name("Month").c_str(), name("MonthPD").c_str(), p, kMonths, 12,
                   &h.month);
    besides(h.month.optionMenu, monthLabel);
    Widget dayLabel = XmeCreateLabel(h.mdForm, name("DayLabel").c_str(), "Day");
    besides(dayLabel, h.month.optionMenu);
    h.day = createField(h.mdForm, name("Day").c_str(), 5, "1");
    besides(h.day->baseWidget(), dayLabel);

    // The hour, minute and second rows are chained: each label goes under the previous field, and
    // that field's widget becomes the next anchor.
    Widget above2 = h.mdForm;
    struct Row {
        const char *label, *labelName, *fieldName;
        std::unique_ptr<NumericText> *field;
    };
    const Row rows[3] = {{"Hour", "HourLabel", "Hour", &h.hour},
                         {"Minute", "MinuteLabel", "Minute", &h.minute},
                         {"Second", "SecondLabel", "Second", &h.second}};
    for (const Row &row : rows) {
        Widget label = XmeCreateLabel(h.form, name(row.labelName).c_str(), row.label);
        below(label, above2, 6);
        *row.field = createField(h.form, name(row.fieldName).c_str(), 5, nullptr);
        besides((*row.field)->baseWidget(), label);
        XtVaSetValues((*row.field)->baseWidget(), XmNleftOffset, 60, nullptr);
        above2 = (*row.field)->baseWidget();
    }

    // The residual field and its unit menu close the half, under the second field.
    h.residual = createField(h.form, name("Residual").c_str(), 9, nullptr);
    below(h.residual->baseWidget(), above2, 6);
    makeOptionMenu(h.form, name("NanoMicroMilli").c_str(), stop ? "eNNMPD" : "sNMMPD", p,
                   kUnitLabels, 3, &h.unit);
    besides(h.unit.optionMenu, h.residual->baseWidget());
}

NumericText *TimeDialog::field(bool stop, Field f) const {
    const Half &h = half(stop);
    switch (f) {
    case Field::Year: return h.year.get();
    case Field::DayOfYear: return h.dayOfYear.get();
    case Field::Day: return h.day.get();
    case Field::Hour: return h.hour.get();
    case Field::Minute: return h.minute.get();
    case Field::Second: return h.second.get();
    case Field::Residual: return h.residual.get();
    }
    // Reached only for a Field value outside the switch.
    return nullptr;
}

// Each hook is removed from year, day of year and day before the hooks for mode are added, so
// repeated calls never register a hook twice. In day-of-year mode, year and day of year drive
// month and day. In month/day mode, year and day drive day of year, and the month menu does so
// through startMonthChanged and endMonthChanged.
void TimeDialog::setHooks(int mode) {
    for (bool stop : {false, true}) {
        Half &h = half(stop);
        XtCallbackProc doyHook = stop ? &TimeDialog::endDoyHook : &TimeDialog::startDoyHook;
        XtCallbackProc mdHook =
            stop ? &TimeDialog::endMonthDayHook : &TimeDialog::startMonthDayHook;
        h.year->removeValueChangedCallback(doyHook, this);
        h.dayOfYear->removeValueChangedCallback(doyHook, this);
        h.year->removeValueChangedCallback(mdHook, this);
        h.day->removeValueChangedCallback(mdHook, this);
        if (mode == kDayOfYearEntry) {
            h.year->addValueChangedCallback(doyHook, this);
            h.dayOfYear->addValueChangedCallback(doyHook, this);
        } else {
            h.year->addValueChangedCallback(mdHook, this);
            h.day->addValueChangedCallback(mdHook, this);
        }
    }
}

// Switching mode only swaps sensitivity and hooks. The newly enabled fields keep their values
// until a hook fires.
void TimeDialog::useDayOfYear(Widget, int, XtPointer) {
    for (Half *h : {&start_, &stop_}) {
        XtSetSensitive(h->mdForm, False);
        XtSetSensitive(h->doyForm, True);
    }
    setHooks(kDayOfYearEntry);
    mode_ = kDayOfYearEntry;
}

void TimeDialog::useMonthDay(Widget, int, XtPointer) {
    for (Half *h : {&start_, &stop_}) {
        XtSetSensitive(h->mdForm, True);
        XtSetSensitive(h->doyForm, False);
    }
    setHooks(kMonthDayEntry);
    mode_ = kMonthDayEntry;
}

// Called from the day-of-year hooks and from load. It writes both the month menu index and the day
// field.
void TimeDialog::doyToMonthDay(Half &h) {
    int month = 0;
    int day = 0;
    TimeRules::doyToMonthDay(h.year->getValue(), h.dayOfYear->getValue(), &month, &day);
    XmeOptionMenuSetIndex(&h.month, month);
    h.day->setValue(day);
}

void TimeDialog::monthDayToDoy(Half &h) {
    // syncing_ is set only inside load, so a day written there by doyToMonthDay cannot rewrite the
    // loaded day of year.
    if (syncing_) return;
    // doy starts at the field's current value, so the field keeps that value when
    // TimeRules::monthDayToDoy leaves it unwritten.
    int doy = h.dayOfYear->getValue();
    TimeRules::monthDayToDoy(h.year->getValue(), XmeOptionMenuGetIndex(h.month.optionMenu),
                             h.day->getValue(), &doy);
    h.dayOfYear->setValue(doy);
}

void TimeDialog::startDoyToMonthDay() { doyToMonthDay(start_); }
void TimeDialog::endDoyToMonthDay() { doyToMonthDay(stop_); }
void TimeDialog::startMonthDayToDoy() { monthDayToDoy(start_); }
void TimeDialog::endMonthDayToDoy() { monthDayToDoy(stop_); }

// Month buttons stay connected in both modes. In day-of-year mode the month is an output and must
// not rewrite the day of year.
void TimeDialog::startMonthChanged(Widget, int, XtPointer) {
    if (mode_ == kMonthDayEntry) startMonthDayToDoy();
}

void TimeDialog::endMonthChanged(Widget, int, XtPointer) {
    if (mode_ == kMonthDayEntry) endMonthDayToDoy();
}

void TimeDialog::emptyHandler1(Widget, int, XtPointer) {}
void TimeDialog::emptyHandler2(Widget, int, XtPointer) {}

// Copies every field value and both menu indexes from one half to the other.
void TimeDialog::copyHalf(const Half &from, Half &to) {
    to.year->setValue(from.year->getValue());
    to.dayOfYear->setValue(from.dayOfYear->getValue());
    to.day->setValue(from.day->getValue());
    to.hour->setValue(from.hour->getValue());
    to.minute->setValue(from.minute->getValue());
    to.second->setValue(from.second->getValue());
    to.residual->setValue(from.residual->getValue());
    XmeOptionMenuSetIndex(&to.unit, XmeOptionMenuGetIndex(from.unit.optionMenu));
    XmeOptionMenuSetIndex(&to.month, XmeOptionMenuGetIndex(from.month.optionMenu));
}

void TimeDialog::copyEndToStart(Widget, int, XtPointer) { copyHalf(stop_, start_); }
void TimeDialog::copyStartToEnd(Widget, int, XtPointer) { copyHalf(start_, stop_); }

void TimeDialog::loadHalf(Half &h, int year, int day, int32_t secondOfDay, int32_t residual,
                          int32_t unit) {
    // secondOfDay 3723 splits into hour 1, minute 2 and second 3. A negative value such as -1
    // gives 0, 0 and -1 under C++ division and remainder.
    putValue(*h.year, year);
    putValue(*h.dayOfYear, day);
    putValue(*h.hour, secondOfDay / 3600);
    putValue(*h.minute, (secondOfDay % 3600) / 60);
    putValue(*h.second, (secondOfDay % 3600) % 60);
    putValue(*h.residual, residual);
    // A unit the menu has no button for shows the first, "Nano".
    XmeOptionMenuSetIndex(&h.unit, unit >= 0 && unit <= 2 ? unit : 0);
}

void TimeDialog::load(OrveTime *record) {
    // The record is kept even when it is null or when the widgets do not exist yet. store later
    // writes to it, and does nothing for null.
    record_ = record;
    if (!record || !_w) return;
    loadHalf(start_, record->startYear, record->startDay, record->slots[kTimeStart].value,
             record->slots[kTimeStartResidual].value,
             record->slots[kTimeStartResidualUnit].value);
    loadHalf(stop_, record->stopYear, record->stopDay, record->slots[kTimeStop].value,
             record->slots[kTimeStopResidual].value, record->slots[kTimeStopResidualUnit].value);
    if (mode_ == kMonthDayEntry) {
        // The month/day hooks do not pass a day-of-year change on: bring month and day of
        // month in line with the loaded day, keeping the loaded day of year.
        syncing_ = true;
        doyToMonthDay(start_);
        doyToMonthDay(stop_);
        syncing_ = false;
    }
}

// The day field counts only in month/day mode, where it feeds the day of year.
bool TimeDialog::halfShowsItsValues(const Half &h) const {
    for (const NumericText *f :
         {h.year.get(), h.dayOfYear.get(), h.hour.get(), h.minute.get(), h.second.get(),
          h.residual.get()})
        if (!showsItsValue(*f)) return false;
    return mode_ != kMonthDayEntry || showsItsValue(*h.day);
}

int TimeDialog::validate() {
    // Start is checked before stop, so a bad start hides a bad stop.
    if (!halfShowsItsValues(start_)) return TimeRules::kInvalidStart;
    if (!halfShowsItsValues(stop_)) return TimeRules::kInvalidStop;
    // Only the day of year goes to TimeRules, never month and day. In month/day mode the hooks
    // must already have brought it in line.
    auto entry = [](const Half &h) {
        TimeEntry t;
        t.year = h.year->getValue();
        t.dayOfYear = h.dayOfYear->getValue();
        t.hour = h.hour->getValue();
        t.minute = h.minute->getValue();
        t.second = h.second->getValue();
        t.residual = h.residual->getValue();
        t.unit = XmeOptionMenuGetIndex(h.unit.optionMenu);
        return t;
    };
    return TimeRules::validate(entry(start_), entry(stop_), TimeRules::currentYear());
}

// Example: "2024032 01 02 03" gives 3600 + 120 + 3 = 3723. A text that reads as -1 or -2 keeps
// that number, and any other text not matching the five-field layout gives 0.
int TimeDialog::parseSecondsOfDay(const char *text) {
    const long n = std::strtol(text, nullptr, 10);
    if (n == -1 || n == -2) return static_cast<int>(n);
    short year = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text, "%04hd%03hd %02hd %02hd %02hd", &year, &day, &hour, &minute,
                    &second) != 5)
        return 0;
    return hour * 3600 + minute * 60 + second;
}

// A text whose first seven characters do not read as year and day leaves slot, year and day
// untouched. The seconds are parsed from the stored copy, so a text cut to the slot's size is
// parsed as it was stored.
void TimeDialog::setTimeEntry(const char *text, SdvData *slot, int32_t *year, int32_t *day) {
    int y = 0, d = 0;
    if (std::sscanf(text, "%04d%03d", &y, &d) != 2) return;
    std::snprintf(slot->text, sizeof slot->text, "%s", text);
    slot->value = parseSecondsOfDay(slot->text);
    *year = y;
    *day = d;
}

void TimeDialog::storeHalf(const Half &h, SdvData *time, SdvData *residual, SdvData *unit,
                           int32_t *year, int32_t *day) {
    // Year 2024, day 32 and 1:02:03 give "2024032 01 02 03", the layout that setTimeEntry and
    // parseSecondsOfDay read.
    char text[64];
    std::snprintf(text, sizeof text, "%04ld%03ld %02ld %02ld %02ld",
                  static_cast<long>(h.year->getValue()), static_cast<long>(h.dayOfYear->getValue()),
                  static_cast<long>(h.hour->getValue()), static_cast<long>(h.minute->getValue()),
                  static_cast<long>(h.second->getValue()));
    setTimeEntry(text, time, year, day);
    // A menu index outside 0..2 is stored as 0, "Nanoseconds". Both the residual and unit slots
    // get the unit name as text, and the unit slot also gets the index as its value.
    int index = XmeOptionMenuGetIndex(h.unit.optionMenu);
    if (index < 0 || index > 2) index = 0;
    std::snprintf(residual->text, sizeof residual->text, "%s", kUnitNames[index]);
    residual->value = h.residual->getValue();
    unit->value = index;
    std::snprintf(unit->text, sizeof unit->text, "%s", residual->text);
}

void TimeDialog::store() {
    if (!record_) return;
    OrveTime &r = *record_;
    storeHalf(start_, &r.slots[kTimeStart], &r.slots[kTimeStartResidual],
              &r.slots[kTimeStartResidualUnit], &r.startYear, &r.startDay);
    storeHalf(stop_, &r.slots[kTimeStop], &r.slots[kTimeStopResidual],
              &r.slots[kTimeStopResidualUnit], &r.stopYear, &r.stopDay);
}

void TimeDialog::ok(Widget, int, XtPointer) {
    // A busy check that returns non-zero makes Ok do nothing. A failed validation posts the
    // TimeRules message and keeps the dialog up with the fields as typed. Procs added by
    // addOkCallback sit in the same Xt list after this handler, so they run on every press,
    // including refused ones.
    if (busy_ && busy_(busyData_)) return;
    const int code = validate();
    if (code != TimeRules::kAccepted) {
        PostDialog(_w, kDialogError, TimeRules::message(code), "Error!");
        return;
    }
    store();
    // The document is marked modified only when both a document and a record are set.
    if (document_ && record_) document_->setModified();
    unmanage();
}

void TimeDialog::cancel(Widget, int, XtPointer) { unmanage(); }

void TimeDialog::addOkCallback(XtCallbackProc proc, XtPointer data) {
    XtAddCallback(okButton_, XmNactivateCallback, proc, data);
}

void TimeDialog::setBusyCheck(int (*busy)(void *), void *data) {
    busy_ = busy;
    busyData_ = data;
}

// ---- the owner's interface ----

TimeDialog *OrveTimeDlgCreate(Widget parent, OrveTime *record) {
    // Managing the dialog inside a dialog shell pops the shell up, so the dialog appears at once
    // and is then filled from record.
    Widget shell = XtVaCreatePopupShell("timeDialog", xmDialogShellWidgetClass, parent, XmNtitle,
                                        "Set Time", nullptr);
    auto *dialog = new TimeDialog("timeDialog");
    dialog->create(shell);
    dialog->manage();
    dialog->load(record);
    return dialog;
}

// The int argument is not used.
void OrveTimeDlgShow(TimeDialog *dialog, int) {
    if (dialog) dialog->manage();
}

void OrveTimeDlgHide(TimeDialog *dialog) {
    if (dialog) dialog->unmanage();
}

void OrveTimeDlgAddOkCallback(TimeDialog *dialog, XtCallbackProc proc, XtPointer data) {
    if (dialog) dialog->addOkCallback(proc, data);
}

void OrveTimeDlgUpdate(TimeDialog *dialog, OrveTime *record) {
    if (dialog) dialog->load(record);
}

void OrveTimeDlgSetDocument(TimeDialog *dialog, Document *document) {
    if (dialog) dialog->setDocument(document);
}

void OrveTimeDlgSetBusyCheck(TimeDialog *dialog, int (*busy)(void *), void *data) {
    if (dialog) dialog->setBusyCheck(busy, data);
}

void OrveTimeDlgDestroy(TimeDialog *dialog) {
    if (!dialog) return;
    // The shell goes with the dialog, unless it went first (then the dialog's widgets did too).
    Widget shell = dialog->baseWidget() ? XtParent(dialog->baseWidget()) : nullptr;
    delete dialog;
    if (shell) XtDestroyWidget(shell);
}
