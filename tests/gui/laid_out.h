// Shared by the window tests that look at a whole window: the shell's tree laid out at the
// window's default size on the harness's 1024x768 screen (no two managed siblings overlapping,
// none outside its shell, the window within the screen), and its picture kept in the build tree
// (tests/gui/screenshots/<name>.png).
#pragma once

#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "layout_check.h"
#include "toolkit_harness.h"

#include <X11/IntrinsicP.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pallasite::testing {

// A window manager gives a shell at least its minimum size; the harness's server has none, so
// the check does.
inline void ExpectLaidOut(ToolkitHarness &h, Widget shell, const std::string &name) {
    h.drain();
    ASSERT_NE(shell, nullptr) << name;
    ASSERT_TRUE(XtIsRealized(shell)) << name;
    int minWidth = 0, minHeight = 0;
    XtVaGetValues(shell, XmNminWidth, &minWidth, XmNminHeight, &minHeight, nullptr);
    if (shell->core.width < minWidth || shell->core.height < minHeight) {
        XtVaSetValues(shell, XmNwidth, std::max<int>(shell->core.width, minWidth), XmNheight,
                      std::max<int>(shell->core.height, minHeight), nullptr);
        h.drain();
    }
    EXPECT_EQ(LayoutFaults(shell), std::vector<std::string>{}) << name;
    const Extent size = OuterSize(shell);
    EXPECT_LE(size.width, WidthOfScreen(XtScreen(shell))) << name;
    EXPECT_LE(size.height, HeightOfScreen(XtScreen(shell))) << name;
    EXPECT_TRUE(
        h.windowScreenshot(shell, std::string(PALLASITE_GUI_SCREENSHOT_DIR) + "/" + name + ".png"))
        << name;
}

}  // namespace pallasite::testing
