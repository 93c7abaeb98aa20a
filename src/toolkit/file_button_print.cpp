/*
 * Builds a "File" cascade button whose pulldown holds seven push buttons, each routed through a
 * static callback to a virtual member such as newFile or quit. Open, Save As and Delete each make
 * a file selection dialog at first use and reuse it after that. Each dialog's OK callback closes
 * the dialog, checks the busy hook, takes the selected text and hands it to openSelected,
 * saveSelected or deleteSelected. These share currentFile_ and untitled_ with updateTitle, which
 * puts the current name into the window title. setDocument must come before any entry that touches
 * the document or the set*Callback forwarders, because these use document_ directly.
 */
#include "toolkit/file_button_print.h"

#include "convert/document.h"
#include "toolkit/dialogs.h"
#include "util/utilities.h"

#include <Xm/CascadeB.h>
#include <Xm/FileSB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Widget names and labels of the pulldown's buttons, in the order they are created.
struct ButtonSpec {
    // The widget name, which button() searches by.
    const char *name;
    const char *label;
    // The static callback bound to the button's activate list.
    XtCallbackProc proc;
};

// A null text becomes empty; for example a 200-character name with most 149 keeps its first 149
// characters.
std::string cut(const char *text, size_t most) {
    std::string s = text ? text : "";
    if (s.size() > most) s.resize(most);
    return s;
}

XmString compound(const char *text) {
    return XmStringCreateLocalized(const_cast<char *>(text));
}

}  // namespace

FileButtonPrint::FileButtonPrint(const char *name) : UIComponent(name) {}

FileButtonPrint::FileButtonPrint(const char *name, Widget parent) : FileButtonPrint(name) {
    create(parent);
}

FileButtonPrint::~FileButtonPrint() {
    // The destroy callback is removed first: Xt runs destroy callbacks later, which could be after
    // this object is gone, and the callback writes into this object's members.
    for (Widget *dialog : {&openDialog_, &saveAsDialog_, &deleteDialog_}) {
        if (!*dialog) continue;
        XtRemoveCallback(*dialog, XmNdestroyCallback, &FileButtonPrint::dialogDestroyedCB, dialog);
        XtDestroyWidget(*dialog);
        *dialog = nullptr;
    }
    if (fileFilter_) XmStringFree(fileFilter_);
}

void FileButtonPrint::create(Widget parent) {
    // Shared by every instance and passed to prepareCreate.
    static bool firstTime = true;

    // One record per pulldown button, each passed as client data to the button's activate
    // callback.
    callbacks_ = std::make_unique<UICallbackData[]>(7);
    prepareCreate(parent, &firstTime);
    XtInitializeWidgetClass(xmCascadeButtonWidgetClass);
    XtInitializeWidgetClass(xmPushButtonWidgetClass);

    Boolean ok = False;
    auto label = reinterpret_cast<XmString>(
        convertResourceString(parent, "File", XmRXmString, 0, &ok));
    Arg args[1];
    Cardinal n = 0;
    // When the resource conversion fails, no label argument is passed and the widget's resources
    // decide the label.
    if (ok) XtSetArg(args[n], XmNlabelString, label), ++n;
    _w = XtCreateWidget(_name, xmCascadeButtonWidgetClass, parent, args, n);
    if (ok) XmStringFree(label);
    installDestroyHandler();

    // The pulldown's parent is the cascade's parent (the menu bar), as Motif requires for a
    // submenu.
    pulldown_ = XmCreatePulldownMenu(XtParent(_w), const_cast<char *>("pulldownMenu2"), nullptr, 0);
    XtVaSetValues(_w, XmNsubMenuId, pulldown_, nullptr);

    const ButtonSpec specs[7] = {
        {"newButton2", "New", &FileButtonPrint::newFileCB},
        {"openButton2", "Open", &FileButtonPrint::openFileCB},
        {"saveButton2", "Save", &FileButtonPrint::saveFileCB},
        {"saveAsButton2", "Save As", &FileButtonPrint::saveFileAsCB},
        {"deleteButton2", "Delete", &FileButtonPrint::deleteFileCB},
        {"quitButton2", "Quit", &FileButtonPrint::quitCB},
        {"printButton", "Print", &FileButtonPrint::printCB},
    };
    for (int i = 0; i < 7; ++i) {
        XmString text = compound(specs[i].label);
        Arg buttonArgs[2];
        Cardinal count = 0;
        XtSetArg(buttonArgs[count], XmNlabelString, text), ++count;
        // Buttons 0 to 5 take positions 0 to 5 in creation order; Print, created last at index 5,
        // moves Quit to 6. The menu then reads New, Open, Save, Save As, Delete, Print, Quit,
        // while buttons_[6] stays Print.
        if (i == 6) XtSetArg(buttonArgs[count], XmNpositionIndex, 5), ++count;
        buttons_[i] = XtCreateManagedWidget(specs[i].name, xmPushButtonWidgetClass, pulldown_,
                                            buttonArgs, count);
        XmStringFree(text);
        callbacks_[i] = UICallbackData{this, 0};
        XtAddCallback(buttons_[i], XmNactivateCallback, specs[i].proc, &callbacks_[i]);
    }
}

// A linear search of the seven buttons by widget name; null when no name matches.
Widget FileButtonPrint::button(const char *name) const {
    for (Widget b : buttons_)
        if (b && !std::strcmp(XtName(b), name)) return b;
    return nullptr;
}

UI_COMPONENT_CALLBACK(FileButtonPrint, newFileCB, newFile)
UI_COMPONENT_CALLBACK(FileButtonPrint, openFileCB, openFile)
UI_COMPONENT_CALLBACK(FileButtonPrint, saveFileCB, saveFile)
UI_COMPONENT_CALLBACK(FileButtonPrint, saveFileAsCB, saveFileAs)
UI_COMPONENT_CALLBACK(FileButtonPrint, deleteFileCB, deleteFile)
UI_COMPONENT_CALLBACK(FileButtonPrint, quitCB, quit)
UI_COMPONENT_CALLBACK(FileButtonPrint, printCB, print)

void FileButtonPrint::setDocument(Document *document, const char *pattern) {
    // The extension starts at the last '.', so "*.doc" gives ".doc" and "*.tar.gz" gives ".gz".
    const char *dot = std::strrchr(pattern, '.');
    extension_ = dot ? dot : "";
    if (fileFilter_) XmStringFree(fileFilter_);
    // The pattern is only used when a file dialog is first made, so a later call does not change
    // dialogs that already exist.
    fileFilter_ = compound(pattern);
    document_ = document;
}

void FileButtonPrint::setOpenCallback(void (*callback)(void *), void *data) {
    document_->setOpenCallback(callback, data);
}

void FileButtonPrint::setSaveCallback(void (*callback)(void *), void *data) {
    document_->setSaveCallback(callback, data);
}

void FileButtonPrint::setNewCallback(void (*callback)(void *), void *data) {
    document_->setNewCallback(callback, data);
}

void FileButtonPrint::setQuitCallback(void (*callback)(void *), void *data) {
    quitCallback_ = callback;
    quitData_ = data;
}

void FileButtonPrint::setPrintCallback(void (*callback)(void *), void *data) {
    printCallback_ = callback;
    printData_ = data;
}

void FileButtonPrint::setDeleteCallback(void (*callback)(void *, const char *), void *data) {
    deleteCallback_ = callback;
    deleteData_ = data;
}

void FileButtonPrint::setBusyCheck(int (*busy)(void *), void *data) {
    busy_ = busy;
    busyData_ = data;
}

void FileButtonPrint::setDefaultFileName(const char *name) {
    // The default name becomes current and is marked untitled, so the first Save goes through Save
    // As.
    defaultFileName_ = cut(name, kMaxName);
    currentFile_ = defaultFileName_;
    untitled_ = 1;
}

void FileButtonPrint::setAppTitle(const char *text) {
    appTitle_ = cut(text, kMaxName);
    updateTitle();
}

void FileButtonPrint::updateTitle() {
    utsname host{};
    uname(&host);
    // For example, app title "Edit", host "box" and current file "notes.doc" give "Edit - [box] -
    // notes.doc", which is then cut to kMaxTitle characters.
    std::string title = appTitle_ + " - [" + host.nodename + "] - " +
                        pallasite::basename(currentFile_.c_str());
    if (title.size() > kMaxTitle) title.resize(kMaxTitle);
    if (!_w) return;
    // Menu bar, main form, top-level shell.
    Widget shell = XtParent(_w);
    for (int i = 0; i < 2 && shell; ++i) shell = XtParent(shell);
    // Nothing happens unless the third ancestor is a window-manager shell.
    if (!shell || !XtIsWMShell(shell)) return;
    XtVaSetValues(shell, XmNtitle, title.c_str(), XmNiconName, title.c_str(), nullptr);
}

bool FileButtonPrint::mayDropChanges() {
    // Without a document or without changes the question is skipped and dropping is allowed.
    if (!document_ || !document_->isModified()) return true;
    return AskUser(_w, "Unsaved changes!  Do you wish to continue?");
}

void FileButtonPrint::newFile(Widget, int, XtPointer) {
    if (busy() || !mayDropChanges()) return;
    document_->newDocument();
    // New goes back to the default name and marks it untitled, so the next Save asks for a name.
    currentFile_ = defaultFileName_;
    untitled_ = 1;
    updateTitle();
}

void FileButtonPrint::openFile(Widget, int, XtPointer) {
    if (busy() || !mayDropChanges()) return;
    // The question comes before the dialog; cancelling the dialog afterwards leaves the document
    // untouched because open is never called.
    showDialog(&openDialog_, "Open File", &FileButtonPrint::openOkCB, &openRecord_);
}

void FileButtonPrint::saveFile(Widget w, int value, XtPointer callData) {
    if (busy()) return;
    // An untitled document cannot be saved under the default name, so Save turns into Save As.
    if (untitled_ == 1) {
        saveFileAs(w, value, callData);
        return;
    }
    // Document::save returns 1 on success; any other value keeps the name and the untitled flag
    // and shows an error.
    if (document_->save(currentFile_.c_str()) != 1) {
        const std::string message = "Error while saving " + currentFile_ + "!";
        PostDialog(_w, kDialogError, message.c_str(), "Error!");
    }
}

void FileButtonPrint::saveFileAs(Widget, int, XtPointer) {
    if (busy()) return;
    showDialog(&saveAsDialog_, "Save As", &FileButtonPrint::saveAsOkCB, &saveAsRecord_);
}

void FileButtonPrint::deleteFile(Widget, int, XtPointer) {
    if (busy()) return;
    showDialog(&deleteDialog_, "Delete File", &FileButtonPrint::deleteOkCB, &deleteRecord_);
}

void FileButtonPrint::quit(Widget, int value, XtPointer) {
    if (busy() || !mayDropChanges()) return;
    if (quitCallback_) quitCallback_(quitData_);
    // The quit callback runs first; exit is then given the value the callback dispatch passed in.
    std::exit(value);
}

void FileButtonPrint::print(Widget, int, XtPointer) {
    if (busy()) return;
    if (printCallback_) printCallback_(printData_);
}

void FileButtonPrint::showDialog(Widget *dialog, const char *title, XtCallbackProc ok,
                                 UICallbackData *record) {
    // Each dialog is made once under the menu bar; its destroy callback gets the member's address,
    // so a destroyed dialog nulls its slot and is made again on the next call.
    if (!*dialog) {
        XmString titleText = compound(title);
        Arg args[2];
        Cardinal n = 0;
        XtSetArg(args[n], XmNdialogTitle, titleText), ++n;
        if (fileFilter_) XtSetArg(args[n], XmNpattern, fileFilter_), ++n;
        *dialog = XmCreateFileSelectionDialog(XtParent(_w), const_cast<char *>("filesb"), args, n);
        XmStringFree(titleText);
        // The record carries this to the static OK callback.
        XtAddCallback(*dialog, XmNokCallback, ok, record);
        // Cancel only unmanages the dialog, so it keeps its directory and filter for the next use.
        XtAddCallback(*dialog, XmNcancelCallback, &FileButtonPrint::cancelCB, nullptr);
        XtAddCallback(*dialog, XmNdestroyCallback, &FileButtonPrint::dialogDestroyedCB, dialog);
    }
    XtManageChild(*dialog);
}

void FileButtonPrint::dialogDestroyedCB(Widget, XtPointer dialog, XtPointer) {
    *static_cast<Widget *>(dialog) = nullptr;
}

void FileButtonPrint::cancelCB(Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }

bool FileButtonPrint::selectedText(XtPointer callData, std::string *text) {
    auto *cbs = static_cast<XmFileSelectionBoxCallbackStruct *>(callData);
    char *value = nullptr;
    // Returns false without callback data, without a value, or when the string cannot be converted
    // to text.
    if (!cbs || !cbs->value ||
        !XmStringGetLtoR(cbs->value, const_cast<char *>(XmFONTLIST_DEFAULT_TAG), &value))
        return false;
    *text = value ? value : "";
    XtFree(value);
    return true;
}

void FileButtonPrint::openOkCB(Widget w, XtPointer clientData, XtPointer callData) {
    auto *self = static_cast<FileButtonPrint *>(static_cast<UICallbackData *>(clientData)->object);
    // The dialog closes first, so it also closes when busy or when nothing was selected.
    XtUnmanageChild(w);
    std::string text;
    if (self->busy() || !selectedText(callData, &text)) return;
    self->openSelected(text);
}

void FileButtonPrint::saveAsOkCB(Widget w, XtPointer clientData, XtPointer callData) {
    auto *self = static_cast<FileButtonPrint *>(static_cast<UICallbackData *>(clientData)->object);
    XtUnmanageChild(w);
    std::string text;
    if (self->busy() || !selectedText(callData, &text)) return;
    self->saveSelected(text);
}

void FileButtonPrint::deleteOkCB(Widget w, XtPointer clientData, XtPointer callData) {
    auto *self = static_cast<FileButtonPrint *>(static_cast<UICallbackData *>(clientData)->object);
    XtUnmanageChild(w);
    std::string text;
    if (self->busy() || !selectedText(callData, &text)) return;
    self->deleteSelected(text);
}

bool FileButtonPrint::refuseLongName(const std::string &name) {
    // Returns true when the name was refused, after showing the dialog.
    if (name.size() <= kMaxName) return false;
    // The reason first; below it the name, its middle left out, so that the dialog stays
    // narrower than the screen.
    constexpr size_t kShownEnds = 38;
    const std::string shown =
        name.substr(0, kShownEnds) + "..." + name.substr(name.size() - kShownEnds);
    const std::string message = "The file name is longer than " + std::to_string(kMaxName) +
                                " characters!\n" + shown;
    PostDialog(_w, kDialogError, message.c_str(), "Error!");
    return true;
}

void FileButtonPrint::openSelected(const std::string &text) {
    // A trailing '/' means a directory was chosen instead of a file.
    if (text.empty() || text.back() == '/') {
        std::puts("No file selected...");
        std::fflush(stdout);
        return;
    }
    if (refuseLongName(text)) return;
    // A file that fails to open leaves name, title and untitled flag as they were, so that the
    // next Save cannot write over it.
    if (document_->open(text.c_str()) != 1) {
        const std::string message = "Error while opening " + text + "!";
        PostDialog(_w, kDialogError, message.c_str(), "Error!");
        return;
    }
    // Only after a successful open do the name, title and untitled flag change.
    currentFile_ = text;
    updateTitle();
    untitled_ = 0;
}

void FileButtonPrint::saveSelected(const std::string &text) {
    if (text.empty()) {
        std::puts("No file selected...");
        std::fflush(stdout);
        return;
    }
    // The extension is forced on the file name (the part after the last '/').
    std::string name = text;
    const size_t slash = name.rfind('/');
    const size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // With extension ".doc": "notes" becomes "notes.doc"; "v2.d/notes" has its last dot before the
    // file part and becomes "v2.d/notes.doc"; "notes.txt" becomes "notes.doc"; "notes.doc" stays
    // as it is.
    if (dot == std::string::npos || dot < fileStart)
        name += extension_;
    else if (name.compare(dot, std::string::npos, extension_) != 0)
        name.replace(dot, std::string::npos, extension_);
    // The length is checked after the extension is forced, since that can make the name longer.
    if (refuseLongName(name)) return;
    currentFile_ = name;
    if (document_->save(currentFile_.c_str()) != 1) {
        const std::string message = "Error while saving " + text + "!";
        PostDialog(_w, kDialogError, message.c_str(), "Error!");
    }
    updateTitle();
    untitled_ = 0;
}

void FileButtonPrint::deleteSelected(const std::string &text) {
    if (text.empty()) {
        std::puts("No file selected...");
        std::fflush(stdout);
        return;
    }
    if (deleteCallback_) deleteCallback_(deleteData_, text.c_str());
    const std::string question = "Are you sure you wish to delete " + text + "?";
    // The file is unlinked only after a Yes.
    if (AskUser(_w, question.c_str())) unlink(text.c_str());
}

void FileButtonPrint::openFileByName(const char *path) {
    // A null path or an over-long path does nothing; the long one also shows the error dialog.
    if (!path || refuseLongName(path)) return;
    // As with Open: a file that fails to open changes no name, so that Save cannot write over it.
    if (document_->open(path) != 1) return;
    // The opened path also becomes the default name, so a later New returns to it.
    defaultFileName_ = path;
    currentFile_ = path;
    updateTitle();
    untitled_ = 0;
}

const char *FileButtonPrint::fileBaseName() {
    // The member is rewritten on each call, so the returned pointer is valid only until the next
    // call; for example "report.v2.doc" gives "report.v2", since only the last dot's tail is
    // removed.
    baseName_ = pallasite::basename(currentFile_.c_str());
    const size_t dot = baseName_.rfind('.');
    if (dot != std::string::npos) baseName_.erase(dot);
    return baseName_.c_str();
}

const char *FileButtonPrint::fileDirectory() {
    const size_t slash = currentFile_.rfind('/');
    // For example "/a/b/c.doc" gives "/a/b/", and "c.doc" with no '/' gives "./".
    directory_ = slash == std::string::npos ? "./" : currentFile_.substr(0, slash + 1);
    return directory_.c_str();
}
