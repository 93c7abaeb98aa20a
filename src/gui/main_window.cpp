/*
 * The converter's main window: a form with Data Source, Data Items, PDS File Attributes and Time
 * buttons, a File, Action and Help menu bar, and the Pallasitedata document it owns. Each button's
 * static callback drops the press while a conversion runs, then calls a slot that builds its
 * editing dialog on first use and shows it. The document's new and opened callbacks tear down the
 * source and items dialogs and rebuild what the new document needs, and OrveSourceChange, the
 * data-source dialog's hook, records a changed data key and empties the items. Create PDS File
 * runs the conversion under ConversionGuard, so busyCB reports busy to every dialog until the run
 * returns.
 */
#include "gui/main_window.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "convert/att_data.h"
#include "convert/dsrc_data.h"
#include "convert/orve_source.h"
#include "convert/pallasite_error.h"
#include "convert/pallasitedata.h"
#include "convert/pds_data.h"
#include "convert/run.h"
#include "toolkit/dialogs.h"
#include "toolkit/file_button_print.h"
#include "toolkit/orve_source_form.h"
#include "gui/pds_att_form.h"
#include "toolkit/help_client.h"
#include "toolkit/time_dialog.h"

namespace {

// Shared by every window in the process; only a ConversionGuard sets it, and it is read through
// PallasiteConversionActive and busyCB.
bool conversionActive = false;

// Marks a conversion as running for as long as it lives.
class ConversionGuard {
  public:
    // The flag is cleared by the destructor, so it drops even when the run leaves its scope by an
    // exception.
    ConversionGuard() { conversionActive = true; }
    ~ConversionGuard() { conversionActive = false; }
    ConversionGuard(const ConversionGuard &) = delete;
    ConversionGuard &operator=(const ConversionGuard &) = delete;
};

// Default resources of the class: the fixed layout of the window.
const char *kDefaultResources[] = {
    "*sourceButton.leftOffset: 20",  "*sourceButton.topOffset: 50",
    "*items_button.leftOffset: 20",  "*items_button.topOffset: 90",
    "*file_att_button.leftOffset: 20", "*file_att_button.topOffset: 130",
    "*time_button.leftOffset: 20",   "*time_button.topOffset: 170",
    ".width: 320",                   ".height: 220",
    nullptr,
};

// Resources the class reads from the user's database (none of its own yet).
UIResourceRecord kResourceTable[] = {{nullptr, nullptr, nullptr, nullptr}};
// Set after the first create, so the resource table is read once per process even if several
// windows are built.
bool resourceTableRead = false;

// A managed push button labelled label, connected to callback with closure.
Widget MakeButton(Widget parent, const char *name, const char *label, XtCallbackProc callback,
                  UICallbackData *closure) {
    Widget button = XmeCreatePushButton(parent, name, label);
    XtAddCallback(button, XmNactivateCallback, callback, closure);
    return button;
}

// Attaching left and top to the form makes the default offsets count from its edges, so the
// buttons stack in a column: Data Source at 50, Data Items at 90, PDS File Attributes at 130, Time
// at 170.
void AttachLeftTop(Widget w) {
    XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, nullptr);
}

// clientData must be a UICallbackData whose object is the window; every closure made in create and
// createTimeDialog holds this.
Pallasite_form *WindowOf(XtPointer clientData) {
    return static_cast<Pallasite_form *>(static_cast<UICallbackData *>(clientData)->object);
}

int ValueOf(XtPointer clientData) {
    return static_cast<UICallbackData *>(clientData)->value;
}

}  // namespace

bool PallasiteConversionActive() {
    return conversionActive;
}

// runConversion calls the conversion through conversion_, which defaults to RunDocumentConversion.
Pallasite_form::Pallasite_form(const char *name)
    : UIComponent(name), conversion_(RunDocumentConversion) {}

Pallasite_form::Pallasite_form(const char *name, Widget parent) : Pallasite_form(name) {
    create(parent);
}

Pallasite_form::~Pallasite_form() {
    destroyTimeDialog();
    destroyPdsDialog();
    destroyItemsDialog();
    destroySourceDialog();
}

void Pallasite_form::create(Widget parent) {
    // Seven closures, one per button callback, used in the order of the MakeButton calls below (0
    // items through 6 time). The window owns them so they live as long as the buttons that point
    // at them.
    closures_ = std::make_unique<UICallbackData[]>(7);
    for (int i = 0; i < 7; ++i)
        closures_[i] = UICallbackData{this, 0};
    setDefaultResources(parent, kDefaultResources);
    if (!resourceTableRead) {
        getResourceTable(parent, className(), kResourceTable);
        resourceTableRead = true;
    }
    registerStringConverters(XtWidgetToApplicationContext(parent));

    form_ = XtVaCreateWidget(_name, xmFormWidgetClass, parent, nullptr);
    _w = form_;
    installDestroyHandler();

    itemsButton_ = MakeButton(form_, "items_button", "Data Items", itemsCB, &closures_[0]);
    // Data Items and PDS File Attributes stay insensitive until a source is chosen or a document
    // is opened (OrveSourceChange, documentOpened).
    XtSetSensitive(itemsButton_, False);
    sourceButton_ = MakeButton(form_, "sourceButton", "Data Source", sourceCB, &closures_[1]);
    fileAttButton_ = MakeButton(form_, "file_att_button", "PDS File Attributes", fileAttCB,
                                &closures_[2]);
    XtSetSensitive(fileAttButton_, False);

    // const_cast because XmCreateMenuBar takes a non-const name.
    menuBar_ = XmCreateMenuBar(form_, const_cast<char *>("menuBar"), nullptr, 0);
    actionButton_ =
        XmeCreateCascade(menuBar_, "action_button", "Action", "pulldownMenu1", &pulldownMenu1_);
    doButton_ = MakeButton(pulldownMenu1_, "do_Button", "Create PDS File", createCB,
                           &closures_[3]);
    helpButton_ =
        XmeCreateCascade(menuBar_, "help_button", "Help", "pulldownMenu2", &pulldownMenu2_);
    helpAbout_ = MakeButton(pulldownMenu2_, "help_about", "About...", aboutCB, &closures_[4]);
    helpIndex_ = MakeButton(pulldownMenu2_, "help_Index", "HelpIndex...", helpIndexCB,
                            &closures_[5]);
    // Motif places the menu help widget at the right end of the bar.
    XtVaSetValues(menuBar_, XmNmenuHelpWidget, helpButton_, nullptr);

    fileMenu_ = std::make_unique<FileButtonPrint>("fileButtonPrint", menuBar_);
    fileMenu_->manage();
    // The File cascade comes first in the bar.
    XtVaSetValues(fileMenu_->baseWidget(), XmNpositionIndex, 0, nullptr);
    XtManageChild(menuBar_);

    timeButton_ = MakeButton(form_, "time_button", "Time", timeCB, &closures_[6]);

    XtVaSetValues(menuBar_, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNtopAttachment, XmATTACH_FORM, nullptr);
    for (Widget w : {sourceButton_, itemsButton_, fileAttButton_, timeButton_})
        AttachLeftTop(w);

    // No dialog exists yet; each is built lazily by its slot or by the document callbacks.
    timeDialog_ = nullptr;
    pdsDialog_ = nullptr;
    sourceDialog_ = nullptr;
    itemsDialog_ = nullptr;
    // The callbacks registered below take this window as client data, so the window must outlive
    // the document's and file menu's use of them.
    document_ = std::make_unique<Pallasitedata>();

    fileMenu_->setDocument(document_.get(), "*.PLX");
    document_->setOpenCallback(openedCB, this);
    document_->setNewCallback(newCB, this);
    document_->setSaveCallback(saveCB, this);
    fileMenu_->setPrintCallback(printCB, this);
    fileMenu_->setQuitCallback(quitCB, this);
    fileMenu_->setBusyCheck(busyCB, this);
    fileMenu_->setDefaultFileName("untitled.PLX");
    fileMenu_->setAppTitle("Pallasite");

    hlp_set_option(4, 1);
}

// ---- callbacks ----

#define PALLASITE_FORM_BUTTON_CB(cbName, slot)                                             \
    void Pallasite_form::cbName(Widget w, XtPointer clientData, XtPointer callData) {      \
        if (!PallasiteConversionActive())                                                  \
            WindowOf(clientData)->slot(w, ValueOf(clientData), callData);                  \
    }
// Each expansion defines a button callback that ignores the press while a conversion runs and
// otherwise forwards the closure's value to the named slot.
PALLASITE_FORM_BUTTON_CB(itemsCB, showDataItems)
PALLASITE_FORM_BUTTON_CB(sourceCB, showDataSource)
PALLASITE_FORM_BUTTON_CB(fileAttCB, showFileAttributes)
PALLASITE_FORM_BUTTON_CB(createCB, createPdsFile)
PALLASITE_FORM_BUTTON_CB(aboutCB, showAbout)
PALLASITE_FORM_BUTTON_CB(helpIndexCB, showHelpIndex)
PALLASITE_FORM_BUTTON_CB(timeCB, showTimeDialog)
#undef PALLASITE_FORM_BUTTON_CB

void Pallasite_form::timeOkCB(Widget w, XtPointer clientData, XtPointer callData) {
    // Unlike the button callbacks this one has no busy check here; the time dialog gets its own
    // busy check through busyCB.
    WindowOf(clientData)->timeChanged(w, ValueOf(clientData), callData);
}

void Pallasite_form::openedCB(void *window) {
    static_cast<Pallasite_form *>(window)->documentOpened();
}
void Pallasite_form::newCB(void *window) {
    static_cast<Pallasite_form *>(window)->documentNew();
}
void Pallasite_form::saveCB(void *window) {
    static_cast<Pallasite_form *>(window)->checkBeforeSave();
}
void Pallasite_form::printCB(void *window) {
    static_cast<Pallasite_form *>(window)->printRequested();
}
void Pallasite_form::quitCB(void *window) {
    static_cast<Pallasite_form *>(window)->quitRequested();
}
// The window argument is ignored: the one process-wide flag answers for all windows.
int Pallasite_form::busyCB(void * /*window*/) {
    return PallasiteConversionActive() ? 1 : 0;
}

// ---- slots ----

void Pallasite_form::postError(Pallasite_form *window, const char *message) {
    // With no window the error is posted with a null parent.
    PostUserError(window ? window->form_ : nullptr, message);
}

// A data key of 0 means no valid source, so there would be no sensor groups to list; the dialog is
// built on first use only.
void Pallasite_form::showDataItems(Widget, int, XtPointer) {
    if (document_->dataKey() == 0) {
        postError("Selected data source is invalid. Data Items can not be selected.");
        return;
    }
    if (!itemsDialog_)
        createItemsDialog();
    showItemsDialog();
}

// The first press only creates the dialog and does not call showSourceDialog; later presses show
// the kept dialog.
void Pallasite_form::showDataSource(Widget w, int, XtPointer) {
    if (!sourceDialog_)
        createSourceDialog(w);
    else
        showSourceDialog();
}

void Pallasite_form::showFileAttributes(Widget, int, XtPointer) {
    if (!pdsDialog_)
        createPdsDialog();
    showPdsDialog();
}

void Pallasite_form::showTimeDialog(Widget w, int, XtPointer) {
    if (!timeDialog_)
        createTimeDialog(w);
    showTimeDialogWindow();
}

void Pallasite_form::showAbout(Widget, int, XtPointer) {
    PostDialog(form_, kDialogInformation,
               "Pallasite v1.0 - converts ORVE instrument data into PDS3 archive products.",
               "About...");
}

void Pallasite_form::showHelpIndex(Widget w, int, XtPointer) {
    hlp_show_document(w, "Pallasite.html");
}

// The button callback already checks the flag; the check here also holds when the slot is called
// directly.
void Pallasite_form::createPdsFile(Widget, int, XtPointer) {
    if (PallasiteConversionActive())
        return;
    if (document_->sourceSelected() == 0) {
        postError("The user has not selected the data source.  No action is taken.");
        return;
    }
    // sourceList gives the address of the list head; a null head means the document has no items.
    if (*document_->sourceList() == nullptr) {
        postError("The user has not selected any data item(s) to be processed.  No action is "
                  "taken.");
        return;
    }
    runConversion();
}

// A Pallasiteerror is thrown by pointer and deleted here after its message is shown, with no
// release call since the run already released itself; any other exception releases the failed run
// first. The guard's scope closes before WatchCursorOff, so the busy flag clears before the cursor
// returns.
void Pallasite_form::runConversion() {
    WatchCursorOn(form_);
    document_->setInteractive(1);
    {
        ConversionGuard guard;
        try {
            conversion_(document_.get());
        } catch (Pallasiteerror *error) {
            // The run's error routine released the run before throwing.
            std::unique_ptr<Pallasiteerror> owned(error);
            showRunError(owned->message());
        } catch (const std::exception &error) {
            ReleaseFailedConversion(document_.get());
            showRunError(error.what());
        } catch (...) {
            ReleaseFailedConversion(document_.get());
            showRunError("The conversion ended by an unexpected error.");
        }
    }
    WatchCursorOff(form_);
}

void Pallasite_form::showRunError(const char *message) {
    PostDialog(form_, kDialogError, message, "Error Encountered");
}

// A new document gets the current time, a fresh PDS record and a new source; the source and items
// dialogs are destroyed so that they are built again over it. The buttons stay off until a source
// is chosen.
void Pallasite_form::documentNew() {
    OrveTimeSetNow(document_->timeRecord());
    reloadTimeDialog();
    document_->pdsData()->init();
    document_->createSource();
    destroySourceDialog();
    destroyItemsDialog();
    if (!pdsDialog_)
        createPdsDialog();
    XtSetSensitive(itemsButton_, False);
    XtSetSensitive(fileAttButton_, False);
}

// The old items dialog is destroyed before the new one is created, so the new one reads the opened
// document's list and data key; it is filled before the source-kind check below.
void Pallasite_form::documentOpened() {
    reloadTimeDialog();
    destroySourceDialog();
    destroyItemsDialog();
    createItemsDialog();
    fillItemsDialog();

    LinkList *first = *document_->sourceList();
    // With no items the source kind stays unknown and the PDS dialog is neither refilled nor
    // created.
    if (!first) {
        // No item to ask about: the items dialog's source kind stays unknown; items may be
        // chosen for a real source, but there is nothing for the label yet.
        XtSetSensitive(itemsButton_, document_->dataKey() != 0);
        XtSetSensitive(fileAttButton_, False);
        return;
    }
    uint8_t flag = 0;
    // The source kind comes from the PIDF flag of the first item's sensor; only a result of 1
    // counts as success, and any other result posts the error and returns before the PDS dialog
    // and buttons are touched.
    const int16_t sensor = static_cast<Dsrc_Data *>(first->data)->attData()->sensorNumber();
    if (scf_flag(document_->dataKey(), &flag, sensor) != 1) {
        postError("Error returned from PIDF for SOURCE flag.");
        return;
    }
    setItemsSourceKind(flag);
    if (pdsDialog_)
        refillPdsDialog();
    else
        createPdsDialog();
    XtSetSensitive(itemsButton_, True);
    XtSetSensitive(fileAttButton_, True);
}

// Posts a message for the first thing missing, the source before the items; with both present it
// does nothing.
void Pallasite_form::checkBeforeSave() {
    if (document_->dataKey() == 0)
        postError("The user must select a data source before the SAVE option can be invoked.");
    else if (*document_->sourceList() == nullptr)
        postError("The user must select data item(s) to be processed before the SAVE option can "
                  "be invoked.");
}

void Pallasite_form::printRequested() {
    postError("The PRINT option is not supported by this application.");
}

// The window must have been allocated with new, and nothing of it may be used once quitCB returns;
// the destructor tears down all four dialogs.
void Pallasite_form::quitRequested() {
    delete this;
}

void Pallasite_form::timeChanged(Widget, int, XtPointer) {}

// ---- the editing dialogs ----
// Each dialog is made on first use and kept; a new or opened document destroys the data-source
// and items dialogs (with their shells) so that they are built again over the new document.

void Pallasite_form::createItemsDialog() {
    itemsDialog_ = DsrcDlgCreate(form_, this);
}
void Pallasite_form::showItemsDialog() {
    itemsDialog_->show();
}
// One holder per item of the opened document, items and holders numbered in list order, and
// one list line per item.
void Pallasite_form::fillItemsDialog() {
    const int count = document_->itemCount();
    itemsDialog_->createHolders(count);
    itemsDialog_->renumberItems();
    for (int position = 1; position <= count; ++position)
        itemsDialog_->addListLine(position);
}
// The PIDF flag is narrowed to the dialog's int8_t source kind, where -1 stands for unknown.
void Pallasite_form::setItemsSourceKind(int kind) {
    if (itemsDialog_)
        itemsDialog_->setSourceKind(static_cast<int8_t>(kind));
}
// Holders with their attribute dialogs go first, then the list lines, then the dialog and its
// shell; the pointer is nulled so later calls do nothing.
void Pallasite_form::destroyItemsDialog() {
    if (!itemsDialog_)
        return;
    itemsDialog_->deleteHolders();
    XmListDeleteAllItems(itemsDialog_->getListWidget());
    DsrcDlgDestroy(itemsDialog_);
    itemsDialog_ = nullptr;
}
// Only the holders are deleted; the list and the dialog stay for resetItemsDialog.
void Pallasite_form::deleteItemsHolders() {
    if (itemsDialog_)
        itemsDialog_->deleteHolders();
}
// The key is set before the callback runs, so the dialog's list handling sees the empty list
// together with the new source.
void Pallasite_form::resetItemsDialog(uint32_t dataKey) {
    if (!itemsDialog_)
        return;
    XmListDeleteAllItems(itemsDialog_->getListWidget());
    itemsDialog_->setDataKey(dataKey);
    // The emptied list sets the dialog's state as any other change of it does (Attributes and
    // Select All Sensors off, data quality of the new source).
    XtCallCallbacks(itemsDialog_->getListWidget(), XmNbrowseSelectionCallback, nullptr);
}

namespace {
// The data-source dialog's hook takes the window as untyped client data.
void SourceChangeHook(OrveSource *source, void *window) {
    OrveSourceChange(source, static_cast<Pallasite_form *>(window));
}
}  // namespace

void Pallasite_form::createSourceDialog(Widget parent) {
    // The dialog edits the document's source record and reports each change through
    // SourceChangeHook with this window.
    sourceDialog_ = OrveSourceDlgCreate(parent, document_->source(), this, SourceChangeHook);
    sourceDialog_->setBusyCheck(busyCB, this);
}
void Pallasite_form::showSourceDialog() {
    OrveSourceDlgShow(sourceDialog_);
}
// The pointer is nulled, so later show or destroy calls never reach the destroyed dialog.
void Pallasite_form::destroySourceDialog() {
    OrveSourceDlgDestroy(sourceDialog_);
    sourceDialog_ = nullptr;
}
void Pallasite_form::createPdsDialog() {
    pdsDialog_ = PdsAttDlgCreate(form_, document_->pdsData());
    pdsDialog_->setDocument(document_.get());
    pdsDialog_->setBusyCheck(busyCB, this);
}
void Pallasite_form::showPdsDialog() {
    pdsDialog_->show();
}
void Pallasite_form::refillPdsDialog() {
    pdsDialog_->fillFromRecord();
}
void Pallasite_form::destroyPdsDialog() {
    PdsAttDlgDestroy(pdsDialog_);
    pdsDialog_ = nullptr;
}
void Pallasite_form::createTimeDialog(Widget parent) {
    timeDialog_ = OrveTimeDlgCreate(parent, document_->timeRecord());
    OrveTimeDlgSetDocument(timeDialog_, document_.get());
    OrveTimeDlgSetBusyCheck(timeDialog_, busyCB, this);
    // The window keeps the Ok callback's closure so it lives as long as the time dialog.
    timeClosure_ = std::make_unique<UICallbackData>(UICallbackData{this, 0});
    OrveTimeDlgAddOkCallback(timeDialog_, timeOkCB, timeClosure_.get());
}
void Pallasite_form::showTimeDialogWindow() {
    OrveTimeDlgShow(timeDialog_, 1);
}
void Pallasite_form::reloadTimeDialog() {
    if (timeDialog_)
        OrveTimeDlgUpdate(timeDialog_, document_->timeRecord());
}
void Pallasite_form::destroyTimeDialog() {
    if (timeDialog_)
        OrveTimeDlgDestroy(timeDialog_);
    timeDialog_ = nullptr;
}

// ---- the data-source hook ----

void OrveSourceChange(OrveSource *source, Pallasite_form *window) {
    // No source, no window, or a running conversion: the change is ignored.
    if (!source || !window || PallasiteConversionActive())
        return;
    Pallasitedata *document = window->getDocument();
    const uint32_t newKey = source->dataKey;
    const uint32_t oldKey = document->dataKey();
    // Three cases: key 0 drops the source and turns both buttons off; a new key, say 5 to 7,
    // selects the source and enables Data Items only; the same key, 5 to 5, changes nothing and
    // returns before the items are cleared.
    if (newKey == 0) {
        document->setDataKey(0);
        document->setSourceSelected(0);
        XtSetSensitive(window->itemsButton_, False);
        XtSetSensitive(window->fileAttButton_, False);
    } else if (newKey != oldKey) {
        document->setDataKey(newKey);
        document->setSourceSelected(1);
        XtSetSensitive(window->itemsButton_, True);
        XtSetSensitive(window->fileAttButton_, False);
    } else {
        return;
    }
    // The holders, whose attribute dialogs work over the items' records, are deleted before the
    // document's items are cleared; the list is then emptied under the new key.
    window->deleteItemsHolders();
    document->clearSources();
    window->resetItemsDialog(newKey);
    // A new source (or none) changes the document: New, Open and Quit ask before dropping it.
    document->setModified();
}

// ---- the conversion ----

void RunDocumentConversion(Pallasitedata *document) {
    create_PDS_data(document);
}

// Called only for failures that are not a thrown Pallasiteerror.
void ReleaseFailedConversion(Pallasitedata *document) {
    document->releaseFailedRun();
}
