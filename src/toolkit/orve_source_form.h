// The data-source dialog: a dialog shell "orveSourceDlg" holding OrveSourceForm, in whose one
// list the user walks the first five levels of the selection hierarchy (projects, satellites,
// experiments, instruments, virtual instruments). Each level reached has a row: a button that
// returns the list to that level and a read-only text with the choice. Ok stores the chosen path
// into the caller's OrveSource record and calls the change hook; Cancel throws the walk away.
//
//   OrveSourceForm *f = OrveSourceDlgCreate(parent, &source, window, OrveSourceChange);
//   OrveSourceDlgShow(f);     // re-reads the record, then shows the dialog
//   OrveSourceDlgDestroy(f);  // the form and its dialog shell
//
// The form keeps the node whose children it lists (null: the projects), so the level buttons,
// Ok and help on the list work on an empty list too.
#pragma once

#include "convert/orve_source.h"
#include "toolkit/ui_component.h"

#include <memory>

struct LinkList;
struct StrHier;

// Called after Ok has stored the choice: the record holds the chosen path and its data key.
using OrveSourceChangeHook = void (*)(OrveSource *record, void *clientData);

// The help texts of the level rows (0 project to 4 virtual instrument) and of the buttons.
extern const char *const kOrveSourceLevelHelp[5];
extern const char *const kOrveSourceCancelHelp;
extern const char *const kOrveSourceOkHelp;

// Help callback: a new form dialog "formDialog" (shell title "HelpText") under w showing the text
// given as client data, with a "Dismiss" button that destroys the dialog and its shell.
void showHelpText(Widget w, XtPointer text, XtPointer callData);

class OrveSourceForm : public UIComponent {
  public:
    static constexpr int kRows = 5;

    explicit OrveSourceForm(const char *name);
    OrveSourceForm(const char *name, Widget parent);
    ~OrveSourceForm() override;
    const char *className() override { return "OrveSourceForm"; }

    virtual void create(Widget parent);

    // Stores record, client data and hook, creates the form under shell, manages it, refreshes.
    void setup(Widget shell, OrveSource *record, void *clientData, OrveSourceChangeHook hook);
    // The view from the record: the rows of the names found in the hierarchy, down to the first
    // name it does not hold, and the list of the level reached.
    void refresh();
    // The chosen path into the record, then the hook.
    void storeSelection();
    void setRecord(OrveSource *record) { record_ = record; }
    OrveSource *record() const { return record_; }
    // While busy(data) returns non-zero (a conversion runs) Ok refuses to change the record.
    void setBusyCheck(int (*busy)(void *), void *data) {
        busy_ = busy;
        busyData_ = data;
    }

    // The widgets, for the owner and for tests.
    Widget list() const { return list_; }
    Widget listLabel() const { return listLabel_; }
    Widget levelButton(int row) const { return buttons_[row]; }
    Widget levelText(int row) const { return texts_[row]; }
    Widget okButton() const { return apply_; }
    Widget cancelButton() const { return reset_; }
    // The node whose children the list shows (null: the projects) and the level of the items.
    StrHier *shownNode() const { return shown_; }
    int listedLevel() const { return listedLevel_; }
    bool rowShown(int row) const { return rowShown_[row]; }

  protected:
    virtual void showLevelHelp(Widget w, int value, XtPointer callData);
    virtual void itemSelected(Widget w, int value, XtPointer callData);
    virtual void cancel(Widget w, int value, XtPointer callData);
    virtual void apply(Widget w, int value, XtPointer callData);
    virtual void levelSelected(Widget w, int value, XtPointer callData);

    void showLevel(int level);
    void setLevelText(int level, const char *text);
    // The list shows the children of node (the projects for null), whose items are of `level`.
    void setListItems(StrHier *node, int level);
    // Hides the rows after row (all of them for -1).
    void hideLevelsBelow(int row);

  private:
    static void showLevelHelpCB(Widget w, XtPointer clientData, XtPointer callData);
    static void itemSelectedCB(Widget w, XtPointer clientData, XtPointer callData);
    static void cancelCB(Widget w, XtPointer clientData, XtPointer callData);
    static void applyCB(Widget w, XtPointer clientData, XtPointer callData);
    static void levelSelectedCB(Widget w, XtPointer clientData, XtPointer callData);

    void showRow(int row, bool shown);

    OrveSource *record_ = nullptr;
    void *clientData_ = nullptr;
    OrveSourceChangeHook hook_ = nullptr;
    int (*busy_)(void *) = nullptr;
    void *busyData_ = nullptr;
    Widget strut_ = nullptr;
    Widget texts_[kRows] = {};
    Widget scrolled_ = nullptr;
    Widget list_ = nullptr;
    Widget listLabel_ = nullptr;
    Widget reset_ = nullptr;
    Widget apply_ = nullptr;
    Widget buttons_[kRows] = {};
    std::unique_ptr<UICallbackData[]> callbacks_;
    StrHier *shown_ = nullptr;
    int listedLevel_ = 0;
    bool rowShown_[kRows] = {};
};

// The dialog shell "orveSourceDlg" (title "ORVE Source", at least 800 x 600) under parent with a
// new form "orveSourceForm" over record; the hook (may be null) gets clientData after each Ok.
OrveSourceForm *OrveSourceDlgCreate(Widget parent, OrveSource *record, void *clientData,
                                    OrveSourceChangeHook hook = nullptr);
void OrveSourceDlgShow(OrveSourceForm *form);
void OrveSourceDlgRefresh(OrveSourceForm *form);
void OrveSourceDlgSetSource(OrveSource *record, OrveSourceForm *form);
// Deletes the form and destroys its dialog shell; null does nothing.
void OrveSourceDlgDestroy(OrveSourceForm *form);
