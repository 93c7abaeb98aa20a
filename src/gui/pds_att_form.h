// The PDS label information dialog: one form over a document's label settings (PDS_Data) with
// the target name and type, producer, mission, instrument host, instrument, data set, file
// version, release and revision numbers, file-name prefix, data format, description and note.
// Show fills it from the record; Ok checks the entries in a fixed order, stops at the first
// fault with an "Error!" message, else stores every field, marks the document modified and
// closes; Cancel, and the shell's popdown, throw the edits away.
//
//   Pds_att_form *f = PdsAttDlgCreate(mainForm, &pdsData);  // shell "file_att_dlg", filled
//   f->setDocument(document);  f->setBusyCheck(busy, data);
//   f->show();                  // refill and pop up; f->fillFromRecord() after an Open
//   PdsAttDlgDestroy(f);        // the form and its shell
#pragma once

#include "toolkit/ui_component.h"

#include <memory>
#include <string>

class Document;
class PDS_Data;

class Pds_att_form : public UIComponent {
  public:
    Pds_att_form(const char *name, PDS_Data *record);
    explicit Pds_att_form(const char *name);
    Pds_att_form(const char *name, Widget parent);
    ~Pds_att_form() override;

    const char *className() override { return "Pds_att_form"; }
    // Builds the form under parent (a dialog shell: its popdown then cancels the edits).
    virtual void create(Widget parent);
    virtual void fillTargetTypes(Widget list);
    virtual void cancel();
    virtual void ok();

    void createAndFill(Widget parent);
    void show();
    void fillFromRecord();
    // 1 when every rule passed and the record was written, else 0 after the first message.
    int storeToRecord();
    // The document whose record this is: a storing Ok marks it modified (null: none).
    void setDocument(Document *document) { document_ = document; }
    // While busy(data) returns non-zero (a conversion runs), Ok does nothing.
    void setBusyCheck(int (*busy)(void *), void *data);
    // An error dialog "Error!" over the form; without a form "ERROR: <text>!" on stdout.
    void postError(const char *text);

    PDS_Data *record() const { return record_; }
    // A value widget or label by its widget name ("target_name", "ttype_list", "ok_button").
    Widget widget(const char *name) const;

  private:
    static void cancelCB(Widget, XtPointer, XtPointer);
    static void okCB(Widget, XtPointer, XtPointer);

    std::string textOf(Widget w) const;
    bool checkLength(Widget field, int limit, const char *fieldLabel);
    bool checkNumber(Widget field, std::string (*rule)(const char *));
    bool checkDataFormat();

    std::unique_ptr<UICallbackData[]> callbacks_;  // cancel, ok
    PDS_Data *record_ = nullptr;
    Document *document_ = nullptr;
    int (*busy_)(void *) = nullptr;
    void *busyData_ = nullptr;
};

// A dialog shell "file_att_dlg" titled "PDS Label File Information" under parent holding a new
// form "Pds_att_form" over record, created and filled but not shown.
Pds_att_form *PdsAttDlgCreate(Widget parent, PDS_Data *record);
// Deletes the form and destroys its shell (when the shell still exists); null does nothing.
void PdsAttDlgDestroy(Pds_att_form *form);
