// The time dialog: the window in which the user sets the time range of a conversion, a start
// and a stop time, each as year, day of year (or month and day of month), hour, minute, second
// and a sub-second residual in a unit. It edits an OrveTime record in place: `load` fills the
// fields from the record, a press of Ok that passes validation writes them back and hides the
// dialog, any other press of Ok shows the code's message in an "Error!" dialog.
//
// The OrveTimeDlg* functions below are the owner's interface: they build the dialog in its own
// popup shell "timeDialog" titled "Set Time", show it, reload it and destroy it with its shell.
//
//   TimeDialog *d = OrveTimeDlgCreate(button, document->orveTime());  // made, shown, loaded
//   OrveTimeDlgSetDocument(d, document);     // a storing Ok marks the document modified
//   OrveTimeDlgSetBusyCheck(d, busy, data);  // Ok does nothing while busy(data) is non-zero
//   OrveTimeDlgShow(d, 1);  OrveTimeDlgUpdate(d, record);  OrveTimeDlgDestroy(d);
#pragma once

#include "toolkit/dialogs.h"
#include "toolkit/ui_component.h"

#include <cstdint>
#include <memory>

class Document;
class NumericText;
struct OrveTime;
struct SdvData;

class TimeDialog : public UIComponent {
  public:
    // The spin fields of one half.
    enum class Field { Year, DayOfYear, Day, Hour, Minute, Second, Residual };
    // Entry modes.
    enum { kDayOfYearEntry = 0, kMonthDayEntry = 1 };

    explicit TimeDialog(const char *name);
    TimeDialog(const char *name, Widget parent);
    ~TimeDialog() override;

    const char *className() override { return "TimeDialog"; }
    // Builds the form named after the component under parent (left unmanaged).
    virtual void create(Widget parent);
    virtual void copyEndToStart(Widget w, int value, XtPointer callData);
    virtual void copyStartToEnd(Widget w, int value, XtPointer callData);
    virtual void emptyHandler1(Widget w, int value, XtPointer callData);
    virtual void endMonthChanged(Widget w, int value, XtPointer callData);
    virtual void cancel(Widget w, int value, XtPointer callData);
    virtual void ok(Widget w, int value, XtPointer callData);
    virtual void emptyHandler2(Widget w, int value, XtPointer callData);
    virtual void startMonthChanged(Widget w, int value, XtPointer callData);
    virtual void useDayOfYear(Widget w, int value, XtPointer callData);
    virtual void useMonthDay(Widget w, int value, XtPointer callData);
    // Month menu and day of month of a half from its year and day of year, and back.
    virtual void startDoyToMonthDay();
    virtual void endDoyToMonthDay();
    virtual void startMonthDayToDoy();
    virtual void endMonthDayToDoy();

    // Keeps the record (not owned) and fills the fields from it. A number a field cannot hold
    // (a day of year 0, a second 86400 split into a minute 1440) is written into the field's
    // text, so that validation refuses that half instead of storing the field's older value.
    // In month/day entry the month menus and days of month follow the loaded days of year.
    void load(OrveTime *record);
    // Writes the fields into the kept record; called by ok after a passed validation.
    void store();
    // 0, or the code of the first failing rule: 1 (2) when a field of the start (stop) half
    // shows a text that does not read as its value, then the time entry rules.
    int validate();
    // Start or stop slot := the text "%04d%03d %02d %02d %02d", its second of day as value,
    // and the year and day of the text into *year and *day.
    // A text that does not begin with a year and a day changes nothing.
    static void setTimeEntry(const char *text, SdvData *slot, int32_t *year, int32_t *day);
    // The second of day of a "%04d%03d %02d %02d %02d" text; -1 and -2 pass as they stand.
    static int parseSecondsOfDay(const char *text);
    // Adds proc to the Ok button's activate list; it runs after the dialog's own ok.
    void addOkCallback(XtCallbackProc proc, XtPointer data);
    // The document whose record this is: a storing Ok marks it modified (null: none).
    void setDocument(Document *document) { document_ = document; }
    // While busy(data) returns non-zero (a conversion runs), Ok does nothing.
    void setBusyCheck(int (*busy)(void *), void *data);

    int mode() const { return mode_; }
    OrveTime *record() const { return record_; }
    NumericText *field(bool stop, Field f) const;
    XmeOptionMenu *unitMenu(bool stop) { return &half(stop).unit; }
    XmeOptionMenu *monthMenu(bool stop) { return &half(stop).month; }
    XmeOptionMenu *modeMenu() { return &modeMenu_; }
    Widget okButton() const { return okButton_; }
    Widget cancelButton() const { return cancelButton_; }

  private:
    struct Half {
        std::unique_ptr<NumericText> residual, dayOfYear, day, second, minute, hour, year;
        Widget form = nullptr;
        Widget label = nullptr;
        Widget doyForm = nullptr;
        Widget mdForm = nullptr;
        XmeOptionMenu unit;
        XmeOptionMenu month;
    };

    template <void (TimeDialog::*Handler)(Widget, int, XtPointer)>
    static void trampoline(Widget w, XtPointer clientData, XtPointer callData);
    static void startDoyHook(Widget, XtPointer dialog, XtPointer);
    static void endDoyHook(Widget, XtPointer dialog, XtPointer);
    static void startMonthDayHook(Widget, XtPointer dialog, XtPointer);
    static void endMonthDayHook(Widget, XtPointer dialog, XtPointer);

    Half &half(bool stop) { return stop ? stop_ : start_; }
    const Half &half(bool stop) const { return stop ? stop_ : start_; }
    void createHalf(Half &h, bool stop, Widget above);
    std::unique_ptr<NumericText> createField(Widget parent, const char *name, int columns,
                                             const char *text);
    // The next record of the callback array, registered on w's list.
    void connect(Widget w, const char *list, XtCallbackProc proc, int value);
    // Connects each button of the half's unit and month menus, its index as the value.
    void connectMenus(const Half &h, XtCallbackProc unitProc, XtCallbackProc monthProc);
    void loadHalf(Half &h, int year, int day, int32_t secondOfDay, int32_t residual,
                  int32_t unit);
    void copyHalf(const Half &from, Half &to);
    void doyToMonthDay(Half &h);
    void monthDayToDoy(Half &h);
    void storeHalf(const Half &h, SdvData *time, SdvData *residual, SdvData *unit,
                   int32_t *year, int32_t *day);
    // Every field of the half that validation reads shows a text that reads as its value.
    bool halfShowsItsValues(const Half &h) const;
    // Registers the hooks of the mode (after removing those of both modes, so each hook is on
    // its list once whatever the mode was).
    void setHooks(int mode);

    Half stop_;
    Half start_;
    Widget copyEndToStart_ = nullptr;
    Widget copyStartToEnd_ = nullptr;
    Widget buttonForm_ = nullptr;
    Widget okButton_ = nullptr;
    Widget cancelButton_ = nullptr;
    XmeOptionMenu modeMenu_;
    OrveTime *record_ = nullptr;
    int mode_ = kDayOfYearEntry;
    std::unique_ptr<UICallbackData[]> callbacks_;
    int callbackCount_ = 0;
    Document *document_ = nullptr;
    int (*busy_)(void *) = nullptr;
    void *busyData_ = nullptr;
    bool syncing_ = false;  // load is bringing month/day in line: no day-of-year recomputation
};

// ---- the owner's interface; all from the GUI thread, each null-safe in its dialog ----

// A popup shell "timeDialog" (title "Set Time") under parent holding a new dialog over record,
// shown and loaded.
TimeDialog *OrveTimeDlgCreate(Widget parent, OrveTime *record);
void OrveTimeDlgShow(TimeDialog *dialog, int flag);
void OrveTimeDlgHide(TimeDialog *dialog);
void OrveTimeDlgAddOkCallback(TimeDialog *dialog, XtCallbackProc proc, XtPointer data);
void OrveTimeDlgUpdate(TimeDialog *dialog, OrveTime *record);
void OrveTimeDlgSetDocument(TimeDialog *dialog, Document *document);
void OrveTimeDlgSetBusyCheck(TimeDialog *dialog, int (*busy)(void *), void *data);
// Deletes the dialog and destroys its shell (when the shell still exists).
void OrveTimeDlgDestroy(TimeDialog *dialog);
