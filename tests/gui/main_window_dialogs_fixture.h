// Shared by the main window's dialog tests: the main window over the items tests' catalogued
// source and choice PIDF, so that the data-source dialog can walk to a real source and the items
// dialog can name its sensors.
#pragma once

#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "items_fixture.h"
#include "main_window_fixture.h"
#include "toolkit/orve_source_form.h"

#include <Xm/List.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace pallasite::testing {

class MainWindowDialogsTest : public PidfFixture {
  protected:
    void SetUp() override {
        PidfFixture::SetUp();
        ItemsPidf().Write(HomeCopy());
        w_ = std::make_unique<MainWindow>();
    }
    void TearDown() override {
        w_.reset();
        PidfFixture::TearDown();
    }
    // Opens the data-source dialog with its button and chooses the catalogued source with Ok.
    OrveSourceForm *ChooseCataloguedSource() {
        h_.press(w_->window->getSourceButton());
        OrveSourceForm *dialog = w_->window->getSourceDialog();
        if (!dialog)
            return nullptr;
        // Levels with a single child are walked through on their own; pick each name listed.
        for (const char *name : {"P", "M", "E", "I", "ABC"}) {
            const std::vector<std::string> items = ListLines(dialog->list());
            const auto at = std::find(items.begin(), items.end(), name);
            if (at != items.end())
                XmListSelectPos(dialog->list(), static_cast<int>(at - items.begin()) + 1, True);
        }
        h_.press(dialog->okButton());
        return dialog;
    }
    Widget itemsShell() const { return XtNameToWidget(w_->window->baseWidget(), "dsrc_dlg"); }

    ToolkitHarness &h_ = ToolkitHarness::get();
    std::unique_ptr<MainWindow> w_;
};

}  // namespace pallasite::testing
