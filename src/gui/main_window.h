// Pallasite_form: the main window of window mode. A form with four buttons that open the editing
// dialogs (data items, data source, PDS label fields, time range), a menu bar with the File menu,
// an Action menu whose one entry creates the PDS products of the document, and a Help menu.
// It creates and owns the converter's document, keeps the dialogs consistent with it when it is
// renewed, opened or saved, and shows a failed conversion in an "Error Encountered" dialog.
//
// While a conversion runs (it blocks the event loop, but a question it asks runs a nested loop
// that dispatches queued clicks), Create PDS File, the File menu, the four buttons and
// OrveSourceChange do nothing; the editing dialogs check PallasiteConversionActive() too.
#pragma once

#include "gui/dsrc_form.h"
#include "toolkit/ui_component.h"

#include <functional>
#include <memory>

class FileButtonPrint;
class OrveSourceForm;
class Pallasitedata;
class Pds_att_form;
class TimeDialog;
struct OrveSource;

// True while a conversion started from a main window runs (process-wide, GUI thread only).
bool PallasiteConversionActive();

// It is the items dialog's owner: the dialog reads the document, enables PDS File Attributes and
// asks the run guard through it.
class Pallasite_form : public UIComponent, public DsrcOwner {
  public:
    // The conversion that Create PDS File runs on the document.
    using Conversion = std::function<void(Pallasitedata *)>;

    explicit Pallasite_form(const char *name);
    Pallasite_form(const char *name, Widget parent);
    ~Pallasite_form() override;

    const char *className() override { return "Pallasite_form"; }
    virtual void create(Widget parent);
    virtual void showDataItems(Widget w, int value, XtPointer callData);
    virtual void showDataSource(Widget w, int value, XtPointer callData);
    virtual void showFileAttributes(Widget w, int value, XtPointer callData);
    virtual void createPdsFile(Widget w, int value, XtPointer callData);
    virtual void showAbout(Widget w, int value, XtPointer callData);
    virtual void showHelpIndex(Widget w, int value, XtPointer callData);
    virtual void showTimeDialog(Widget w, int value, XtPointer callData);
    virtual void documentOpened();
    virtual void documentNew();
    virtual void checkBeforeSave();
    virtual void printRequested();
    virtual void quitRequested();
    virtual void timeChanged(Widget w, int value, XtPointer callData);

    Pallasitedata *getDocument() override { return document_.get(); }
    Widget getFileAttButton() override { return fileAttButton_; }
    int conversionRunning() override { return PallasiteConversionActive() ? 1 : 0; }
    Dsrc_form *getItemsDialog() const { return itemsDialog_; }
    OrveSourceForm *getSourceDialog() const { return sourceDialog_; }
    TimeDialog *getTimeDialog() const { return timeDialog_; }
    Widget getItemsButton() const { return itemsButton_; }
    Widget getSourceButton() const { return sourceButton_; }
    Widget getTimeButton() const { return timeButton_; }
    Widget getCreateButton() const { return doButton_; }
    Widget getAboutButton() const { return helpAbout_; }
    Widget getHelpIndexButton() const { return helpIndex_; }
    FileButtonPrint *fileMenu() const { return fileMenu_.get(); }

    // An "Error!" dialog over the form; with a null window "ERROR: <message>!" on standard output.
    static void postError(Pallasite_form *window, const char *message);
    void postError(const char *message) { postError(this, message); }

    // The conversion Create PDS File runs (by default the converter's own run).
    void setConversion(Conversion conversion) { conversion_ = std::move(conversion); }

  private:
    static void itemsCB(Widget, XtPointer, XtPointer);
    static void sourceCB(Widget, XtPointer, XtPointer);
    static void fileAttCB(Widget, XtPointer, XtPointer);
    static void createCB(Widget, XtPointer, XtPointer);
    static void aboutCB(Widget, XtPointer, XtPointer);
    static void helpIndexCB(Widget, XtPointer, XtPointer);
    static void timeCB(Widget, XtPointer, XtPointer);
    static void timeOkCB(Widget, XtPointer, XtPointer);
    static void openedCB(void *window);
    static void newCB(void *window);
    static void saveCB(void *window);
    static void printCB(void *window);
    static void quitCB(void *window);
    static int busyCB(void *window);

    friend void OrveSourceChange(OrveSource *source, Pallasite_form *window);

    // The editing dialogs. Each is made on first use; these are the only places that make,
    // show, reload or remove them.
    void createItemsDialog();
    void showItemsDialog();
    void fillItemsDialog();
    void setItemsSourceKind(int kind);
    // Deletes the items dialog's holders (with their attributes dialogs), empties its list and
    // deletes it together with its shell.
    void destroyItemsDialog();
    // Deletes the items dialog's holders with their attributes dialogs (before the items go).
    void deleteItemsHolders();
    // Empties the items dialog's list and gives it the new data key.
    void resetItemsDialog(uint32_t dataKey);
    void createSourceDialog(Widget parent);
    void showSourceDialog();
    // Destroys the data-source dialog together with its shell.
    void destroySourceDialog();
    void createPdsDialog();
    void showPdsDialog();
    void refillPdsDialog();
    void destroyPdsDialog();
    void createTimeDialog(Widget parent);
    void showTimeDialogWindow();
    void reloadTimeDialog();
    void destroyTimeDialog();

    // Runs the conversion with the window's guard, cursor and error dialog.
    void runConversion();
    void showRunError(const char *message);

    std::unique_ptr<FileButtonPrint> fileMenu_;
    Widget form_ = nullptr;
    Widget itemsButton_ = nullptr;
    Widget sourceButton_ = nullptr;
    Widget fileAttButton_ = nullptr;
    Widget menuBar_ = nullptr;
    Widget actionButton_ = nullptr;
    Widget pulldownMenu1_ = nullptr;
    Widget doButton_ = nullptr;
    Widget helpButton_ = nullptr;
    Widget pulldownMenu2_ = nullptr;
    Widget helpAbout_ = nullptr;
    Widget helpIndex_ = nullptr;
    Widget timeButton_ = nullptr;
    std::unique_ptr<UICallbackData[]> closures_;
    TimeDialog *timeDialog_ = nullptr;
    Pds_att_form *pdsDialog_ = nullptr;
    OrveSourceForm *sourceDialog_ = nullptr;
    Dsrc_form *itemsDialog_ = nullptr;
    std::unique_ptr<UICallbackData> timeClosure_;
    std::unique_ptr<Pallasitedata> document_;
    Conversion conversion_;
};

// The data-source dialog's hook: the user chose source (its data key 0: no source).
void OrveSourceChange(OrveSource *source, Pallasite_form *window);

// The conversion Create PDS File runs by default: create_PDS_data.
void RunDocumentConversion(Pallasitedata *document);
// What a conversion that ended by an exception other than its own error still holds is released
// as its error routine releases it: the data file closed, both product files removed once rows
// were written, the run's buffers freed, the promotion object deleted and, with ALL_SENSOR set,
// the items after the first.
void ReleaseFailedConversion(Pallasitedata *document);
