// Shared by the items and attributes dialog tests: the choice PIDF of a catalogued source with a
// few sensors of its own added, a main-window stand-in that owns the document, and the items
// dialog over it on the harness's X server.
//
// Groups and their sensors (component texts, PIDF numbers):
//   1 "ions":      Ax 0 (ORVE), Bx 1 (SCF "beta.scf")
//   2 "electrons": Dx 3 (ORVE), "N / A" 5 (ORVE)
//   3 "neutrals":  Gx 2 (ORVE), Ex 4 (SCF "eps.scf")
// Units 3 "Energy (eV)" and 5 "counts (c/s)"; the potential override is offered for unit 5.
#pragma once

#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "choice_pidf.h"
#include "convert/att_data.h"
#include "convert/dsrc_data.h"
#include "convert/pallasitedata.h"
#include "gui/att_form.h"
#include "gui/dsrc_form.h"
#include "pidf_fixture.h"
#include "toolkit_harness.h"
#include "util/linklist.h"

#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <string>
#include <vector>

namespace pallasite::testing {

// The main window as the items dialog sees it.
class ItemsOwner : public DsrcOwner {
  public:
    Pallasitedata *getDocument() override { return &doc; }
    Widget getFileAttButton() override { return fileAtt; }
    int conversionRunning() override { return running; }

    Pallasitedata doc;
    Widget fileAtt = nullptr;
    int running = 0;
};

// o: the choice PIDF's options (its group of Alpha is always 0, "ions").
inline PidfWriter ItemsPidf(ChoicePidfOptions o = {}) {
    o.alpha_group = 0;
    PidfWriter w = ChoicePidf(o);
    w.AddSensor({.vidf_num = 44, .name = "Eps", .component = "Ex", .group = 2, .units = {5},
                 .source = 's', .scf_filename = "eps.scf"});
    w.AddSensor({.vidf_num = 45, .name = "None", .component = "N / A", .group = 1, .units = {3},
                 .source = 'V'});
    w.String("experiment", "EXP").String("vinst", "ABC");
    w.Int("SCPotential.num_units_use_potential", 1).Ints("SCPotential.used_in_unit_number", {5});
    return w;
}

inline int SelectedPos(Widget list) {
    int *positions = nullptr;
    int count = 0;
    int first = 0;
    if (XmListGetSelectedPos(list, &positions, &count) && count > 0) first = positions[0];
    XtFree(reinterpret_cast<char *>(positions));
    return first;
}

class ItemsTest : public PidfFixture {
  protected:
    void SetUp() override {
        PidfFixture::SetUp();
        ItemsPidf().Write(HomeCopy());
        owner_.doc.setDataKey(key_);
        owner_.fileAtt = XtVaCreateManagedWidget("file_att_button", xmPushButtonWidgetClass,
                                                 h_.area(), nullptr);
        form_ = DsrcDlgCreate(h_.shell(), &owner_);
        form_->show();
        h_.drain();
    }
    void TearDown() override {
        CloseErrors();
        form_->deleteHolders();
        DsrcDlgDestroy(form_);
        XtDestroyWidget(owner_.fileAtt);
        owner_.doc.clearSources();
        h_.drain();
        PidfFixture::TearDown();
    }
    // The texts of the error dialogs shown since the last call; they are closed.
    std::vector<std::string> CloseErrors() {
        std::vector<std::string> texts;
        for (Widget d : h_.findDialogs("dialog", "Error!")) {
            texts.push_back(ToolkitHarness::messageOf(d));
            XtDestroyWidget(XtParent(d));
        }
        h_.drain();
        return texts;
    }
    void Press(Widget button) { ToolkitHarness::activate(button); }
    // Inserts with the menu entry (0 After, 1 Before, 2 First, 3 Last) and closes the new
    // item's attributes dialog.
    void Insert(int which) {
        Press(form_->insertButton(which));
        if (Att_form *dialog = OpenDialog()) dialog->unmanage();
    }
    // The attributes dialog of the selected line, when it is up.
    Att_form *OpenDialog() {
        const int s = SelectedPos(form_->getListWidget());
        Dsrc_Gui *holder = s > 0 ? form_->holderAt(s) : nullptr;
        return holder ? holder->dialog() : nullptr;
    }
    void Select(int position) { XmListSelectPos(form_->getListWidget(), position, True); }
    std::vector<Dsrc_Data *> Items() {
        std::vector<Dsrc_Data *> items;
        for (LinkList *n = *owner_.doc.sourceList(); n; n = n->next)
            items.push_back(static_cast<Dsrc_Data *>(n->data));
        return items;
    }

    ToolkitHarness &h_ = ToolkitHarness::get();
    ItemsOwner owner_;
    Dsrc_form *form_ = nullptr;
};

}  // namespace pallasite::testing
