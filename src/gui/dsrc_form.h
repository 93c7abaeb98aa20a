// The "Data Items" dialog: the ordered list of the document's data items, one line per item
// ("  group.sensor"), with insertion, removal, each item's "Data Attributes" dialog (Att_form,
// held by a Dsrc_Gui), and three run options of the document: Select All Sensors, Return Data
// Quality and the Input Variable Controller of SCF items. Ok and Cancel refuse a list that mixes
// ORVE and SCF items or SCF items of different SCF files.
//
//   Dsrc_form *items = DsrcDlgCreate(mainForm, owner);  // shell "dsrc_dlg" + form "dsrc_form"
//   items->show();
//   DsrcDlgDestroy(items);                               // holders, dialogs and shells go too
//
// Every change the dialog stores marks the document modified; while the owner's busy check says
// a conversion runs, nothing is changed and the user is told why.
#pragma once

#include "toolkit/ui_component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Att_Data;
class Att_form;
class Dsrc_Data;
class Pallasitedata;
struct LinkList;

// What the items dialog needs of its owner (the main window).
class DsrcOwner {
  public:
    virtual ~DsrcOwner() = default;
    virtual Pallasitedata *getDocument() = 0;
    // The "PDS File Attributes" button; may be null.
    virtual Widget getFileAttButton() = 0;
    // Non-zero while a conversion runs: the dialogs then change nothing.
    virtual int conversionRunning() { return 0; }
};

// The message shown when a change is refused because a conversion runs.
extern const char *const kDsrcBusyText;

// The names of the PIDF sensor groups, and the names of the sensors of group g (0-based): 1, or
// the PIDF status with the list empty.
int DsrcGroupNames(uint32_t dataKey, std::vector<std::string> *names);
int DsrcGroupSensorNames(uint32_t dataKey, int group, std::vector<std::string> *names);
// The line text of an item: two blanks, the group name, and "." and the sensor name unless it
// is "N/A" or "N / A"; "Pidf Error" in place of a name that cannot be had (a failing query or a
// position outside its list).
std::string DsrcItemLabel(uint32_t dataKey, const Att_Data &att);
// The check of an Input Variable Controller text: 0 when good, else the error text (the field is
// then reset to "-1"). Only '-' and digits; the value must lie in -1 to 32767.
const char *DsrcInputVariableError(const char *text);

class Dsrc_Gui {
  public:
    explicit Dsrc_Gui(int32_t index) : index_(index) {}
    ~Dsrc_Gui();
    Dsrc_Gui(const Dsrc_Gui &) = delete;
    Dsrc_Gui &operator=(const Dsrc_Gui &) = delete;

    Att_form *dialog() const { return dialog_; }
    int32_t index() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    // A dialog shell "AttDlg" ("Data Attributes") under parent with a new Att_form over record.
    void createDialog(Widget parent, class Dsrc_form *owner, Att_Data *record);

  private:
    Att_form *dialog_ = nullptr;
    int32_t index_;
};

class Dsrc_form : public UIComponent {
  public:
    Dsrc_form(const char *name, LinkList **items, uint32_t dataKey);
    ~Dsrc_form() override;
    const char *className() override { return "Dsrc_form"; }

    virtual void create(Widget parent);
    void createWithOwner(Widget parent, DsrcOwner *owner);
    // The dialog shell made for this dialog by DsrcDlgCreate, destroyed by DsrcDlgDestroy.
    void ownShell(Widget shell) { shell_ = shell; }
    Widget ownedShell() const { return shell_; }

    void show();
    Widget getListWidget() const { return dsrc_list; }
    void setDataKey(uint32_t key) { dataKey_ = key; }
    uint32_t dataKey() const { return dataKey_; }
    void setSourceKind(int8_t kind) { sourceKind_ = kind; }
    int8_t sourceKind() const { return sourceKind_; }
    DsrcOwner *owner() const { return owner_; }
    bool busy() const;

    // Holders: n new ones after a document was opened; all deleted with their dialogs.
    void createHolders(int n);
    void deleteHolders();
    void clearHolders() { holders_.clear(); }
    int holderCount() const { return static_cast<int>(holders_.size()); }
    void renumberItems();
    Dsrc_Data *itemAt(int number) const;
    Dsrc_Gui *holderAt(int number) const;
    // The number of the item whose attributes are record; 0 when none.
    int numberOf(const Att_Data *record) const;

    void setListLine(int position, bool add);
    void addListLine(int position);
    void deleteItemAt(int position);
    void insertItemAt(int position);
    void updateInputVariableField();
    void updateFileAttButton();
    // The common source kind of the items (-1 unknown); returns 1 when they are mixed.
    int8_t mixedSourceKinds(uint8_t *kind);
    // 1 different SCF files, 0 all the same (or no items), -1 a failed query.
    int32_t differentScfFiles();
    void postError(const char *text);

    // The widgets, for tests.
    Widget allSensorsToggle() const { return all_sensors; }
    Widget dataQualityToggle() const { return data_quality; }
    Widget inputVariableField() const { return scf_inp_ctrl; }
    Widget attributesButton() const { return attributes_button; }
    Widget okButton() const { return ok_button; }
    Widget cancelButton() const { return cancel_button; }
    Widget insertButton(int which) const;  // 0 After, 1 Before, 2 First, 3 Last
    Widget deleteButton() const { return deleteb; }

  protected:
    virtual void checkInputVariable(Widget w, int value, XtPointer callData);
    virtual void cancel(Widget w, int value, XtPointer callData);
    virtual void ok(Widget w, int value, XtPointer callData);
    virtual void listChanged(Widget w, int value, XtPointer callData);
    virtual void showAttributes(Widget w, int value, XtPointer callData);
    virtual void insertAfter(Widget w, int value, XtPointer callData);
    virtual void insertBefore(Widget w, int value, XtPointer callData);
    virtual void insertFirst(Widget w, int value, XtPointer callData);
    virtual void insertLast(Widget w, int value, XtPointer callData);
    virtual void deleteItem(Widget w, int value, XtPointer callData);
    virtual void helpAbout(Widget w, int value, XtPointer callData);
    virtual void helpIndex(Widget w, int value, XtPointer callData);

  private:
    static void checkInputVariableCB(Widget, XtPointer, XtPointer);
    static void cancelCB(Widget, XtPointer, XtPointer);
    static void okCB(Widget, XtPointer, XtPointer);
    static void listChangedCB(Widget, XtPointer, XtPointer);
    static void showAttributesCB(Widget, XtPointer, XtPointer);
    static void insertAfterCB(Widget, XtPointer, XtPointer);
    static void insertBeforeCB(Widget, XtPointer, XtPointer);
    static void insertFirstCB(Widget, XtPointer, XtPointer);
    static void insertLastCB(Widget, XtPointer, XtPointer);
    static void deleteItemCB(Widget, XtPointer, XtPointer);
    static void helpAboutCB(Widget, XtPointer, XtPointer);
    static void helpIndexCB(Widget, XtPointer, XtPointer);

    // The new item and holder at position p: 1, or 0 after an error (nothing inserted).
    int addItem(int position);
    void insertRecords(int position, Dsrc_Data *item, std::unique_ptr<Dsrc_Gui> holder);
    void removeRecords(Dsrc_Data *item, Dsrc_Gui *holder);
    // Checks run by Ok and Cancel after their own steps.
    void kindChecks();
    void kindChecksOnce();
    bool refuseWhileBusy();
    void setInputVariableText(int16_t value);
    // Manages or unmanages the Input Variable Controller's label and field together.
    void showInputVariableRow(bool shown);
    void selectNotify();
    int itemCount() const;

    DsrcOwner *owner_ = nullptr;
    Widget data_quality = nullptr, scf_inp_ctrl = nullptr, scf_ctrl_label = nullptr,
           all_sensors = nullptr, cancel_button = nullptr, ok_button = nullptr,
           dsrc_scroll = nullptr, dsrc_list = nullptr, list_label = nullptr,
           attributes_button = nullptr, menuBar = nullptr, insert_button = nullptr,
           pulldownMenu = nullptr, iafter = nullptr, ibefore = nullptr, ifirst = nullptr,
           ilast = nullptr, remove_button = nullptr, pulldownMenu1 = nullptr, deleteb = nullptr,
           help_button = nullptr, pulldownMenu2 = nullptr, help_about = nullptr,
           help_Index = nullptr;
    std::unique_ptr<UICallbackData[]> callbacks_;
    LinkList **items_;
    int8_t sourceKind_ = -1;
    uint32_t dataKey_;
    std::vector<std::unique_ptr<Dsrc_Gui>> holders_;
    Widget shell_ = nullptr;
    bool checking_ = false;
};

// The popup dialog shell "dsrc_dlg" ("Data Items") under parent with a Dsrc_form "dsrc_form" over
// the owner's document (its item list and data key).
Dsrc_form *DsrcDlgCreate(Widget parent, DsrcOwner *owner);
// Deletes the dialog (its holders with their attributes dialogs), then its shell; null does
// nothing.
void DsrcDlgDestroy(Dsrc_form *form);
