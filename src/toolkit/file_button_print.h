// FileButtonPrint: the "File" pull-down menu of a document window. It drives a Document through
// its virtual New, Open and Save operations, asks before unsaved changes are lost, keeps the
// current file name and shows it in the window title ("%s - [%s] - %s": application title, host
// node name, base name of the current file), and ends the program on Quit.
#pragma once

#include "toolkit/ui_component.h"

#include <memory>
#include <string>

class Document;

class FileButtonPrint : public UIComponent {
  public:
    // Names are held with at most this many characters; a longer selection is refused.
    static constexpr size_t kMaxName = 149;
    // The window title is cut to this many characters.
    static constexpr size_t kMaxTitle = 99;

    explicit FileButtonPrint(const char *name);
    FileButtonPrint(const char *name, Widget parent);
    ~FileButtonPrint() override;

    const char *className() override { return "FileButtonPrint"; }
    // Builds the cascade button "File" in parent (a menu bar) with its pulldown and buttons.
    virtual void create(Widget parent);
    virtual void newFile(Widget w, int value, XtPointer callData);
    virtual void openFile(Widget w, int value, XtPointer callData);
    virtual void saveFile(Widget w, int value, XtPointer callData);
    virtual void saveFileAs(Widget w, int value, XtPointer callData);
    virtual void deleteFile(Widget w, int value, XtPointer callData);
    virtual void quit(Widget w, int value, XtPointer callData);
    virtual void print(Widget w, int value, XtPointer callData);

    // The document (not owned) and the file pattern, which must hold a '.': its tail from the
    // last '.' is the extension that Save As forces.
    void setDocument(Document *document, const char *pattern);
    void setOpenCallback(void (*callback)(void *), void *data);
    void setSaveCallback(void (*callback)(void *), void *data);
    void setNewCallback(void (*callback)(void *), void *data);
    void setQuitCallback(void (*callback)(void *), void *data);
    void setPrintCallback(void (*callback)(void *), void *data);
    void setDeleteCallback(void (*callback)(void *, const char *), void *data);
    // While busy(data) returns non-zero (a conversion runs), every entry of the menu and every
    // file dialog's OK does nothing.
    void setBusyCheck(int (*busy)(void *), void *data);
    void setDefaultFileName(const char *name);
    void setAppTitle(const char *text);
    void updateTitle();
    const char *currentFile() const { return currentFile_.c_str(); }
    bool untitled() const { return untitled_ != 0; }
    // Opens path directly (no dialog, no question) and, once it opened, makes it the current file.
    void openFileByName(const char *path);
    // The current file's name without directory and extension; its directory with the final
    // '/', or "./".
    const char *fileBaseName();
    const char *fileDirectory();

    Widget button(const char *name) const;  // a push button of the pulldown by widget name

  private:
    static void newFileCB(Widget, XtPointer, XtPointer);
    static void openFileCB(Widget, XtPointer, XtPointer);
    static void saveFileCB(Widget, XtPointer, XtPointer);
    static void saveFileAsCB(Widget, XtPointer, XtPointer);
    static void deleteFileCB(Widget, XtPointer, XtPointer);
    static void quitCB(Widget, XtPointer, XtPointer);
    static void printCB(Widget, XtPointer, XtPointer);
    static void openOkCB(Widget, XtPointer, XtPointer);
    static void saveAsOkCB(Widget, XtPointer, XtPointer);
    static void deleteOkCB(Widget, XtPointer, XtPointer);
    static void cancelCB(Widget, XtPointer, XtPointer);
    static void dialogDestroyedCB(Widget, XtPointer, XtPointer);

    bool busy() const { return busy_ && busy_(busyData_); }
    // false (after the question) when the document has changes the user does not drop.
    bool mayDropChanges();
    // The file dialog in *dialog, made at first use, managed.
    void showDialog(Widget *dialog, const char *title, XtCallbackProc ok, UICallbackData *record);
    // The selected text of a file dialog's OK, or nothing.
    static bool selectedText(XtPointer callData, std::string *text);
    void openSelected(const std::string &text);
    void saveSelected(const std::string &text);
    void deleteSelected(const std::string &text);
    bool refuseLongName(const std::string &name);

    Widget pulldown_ = nullptr;
    Widget buttons_[7] = {};
    void (*quitCallback_)(void *) = nullptr;
    void *quitData_ = nullptr;
    void (*printCallback_)(void *) = nullptr;
    void *printData_ = nullptr;
    void (*deleteCallback_)(void *, const char *) = nullptr;
    void *deleteData_ = nullptr;
    int (*busy_)(void *) = nullptr;
    void *busyData_ = nullptr;
    XmString fileFilter_ = nullptr;
    Widget openDialog_ = nullptr;
    Widget saveAsDialog_ = nullptr;
    Widget deleteDialog_ = nullptr;
    Document *document_ = nullptr;
    std::string defaultFileName_;
    std::string currentFile_;
    std::string appTitle_;
    std::string extension_;
    int untitled_ = 0;
    std::unique_ptr<UICallbackData[]> callbacks_;
    UICallbackData openRecord_{this, 0};
    UICallbackData saveAsRecord_{this, 0};
    UICallbackData deleteRecord_{this, 0};
    std::string baseName_;
    std::string directory_;
};
