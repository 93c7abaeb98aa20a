// The layout check of the window tests fed a tree laid out wrong on purpose: it must name every
// fault (overlapping buttons, a label over a toggle, a widget reaching outside its parent) and
// nothing that is laid out soundly.
#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "layout_check.h"
#include "toolkit_harness.h"

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pallasite::testing {
namespace {

// A managed child of parent at x,y with the size given, no border, kept at that size.
Widget Place(WidgetClass kind, const char *name, Widget parent, int x, int y, int width,
             int height) {
    return XtVaCreateManagedWidget(name, kind, parent, XmNx, x, XmNy, y, XmNwidth, width, XmNheight,
                                   height, XmNborderWidth, 0, XmNrecomputeSize, False, nullptr);
}

// A bulletin board: its children stay where they are put, and it keeps its own size.
Widget Board(const char *name, Widget parent, int x, int y, int width, int height) {
    return XtVaCreateManagedWidget(name, xmBulletinBoardWidgetClass, parent, XmNx, x, XmNy, y,
                                   XmNwidth, width, XmNheight, height, XmNborderWidth, 0,
                                   XmNmarginWidth, 0, XmNmarginHeight, 0, XmNresizePolicy,
                                   XmRESIZE_NONE, nullptr);
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(LayoutCheckTest, ReportsEveryFaultOfAKnownBadTree) {
    ToolkitHarness &h = ToolkitHarness::get();
    Widget form = h.newShellForm("layoutShell");
    Widget board = Board("board", form, 0, 0, 300, 200);
    // Two push buttons overlapping by 20 x 15 pixels: a spans x 10-69, y 10-34; b x 50-109,
    // y 20-44.
    Place(xmPushButtonWidgetClass, "a", board, 10, 10, 60, 25);
    Place(xmPushButtonWidgetClass, "b", board, 50, 20, 60, 25);
    // A label over a toggle: label x 10-89, y 100-119; toggle x 40-119, y 105-124.
    Place(xmLabelWidgetClass, "label", board, 10, 100, 80, 20);
    Place(xmToggleButtonWidgetClass, "toggle", board, 40, 105, 80, 20);
    // A button inside a board of 100 x 50 at x 80-139, y 30-54: 40 pixels past its right edge
    // and 5 past its bottom. The board itself (x 180-279, y 10-59) lies clear of the others.
    Widget inner = Board("inner", board, 180, 10, 100, 50);
    Place(xmPushButtonWidgetClass, "c", inner, 80, 30, 60, 25);
    // Sound neighbours, reported with nothing: a button whose right edge touches the next one's
    // left edge (x 10-59 and 60-109 at y 150-169), and a widget filling its parent exactly.
    Place(xmPushButtonWidgetClass, "d", board, 10, 150, 50, 20);
    Place(xmPushButtonWidgetClass, "e", board, 60, 150, 50, 20);
    Widget full = Board("full", board, 180, 100, 60, 30);
    Place(xmLabelWidgetClass, "f", full, 0, 0, 60, 30);
    h.drain();

    EXPECT_EQ(Sorted(LayoutFaults(board)),
              Sorted({"overlap: board.a 10,10 60x25 / board.b 50,20 60x25",
                      "overlap: board.label 10,100 80x20 / board.toggle 40,105 80x20",
                      "outside: board.inner.c 80,30 60x25 in board.inner 100x50"}));

    // Put right, the same tree is sound: b below a, the toggle below the label, c inside.
    XtVaSetValues(XtNameToWidget(board, "b"), XmNy, 40, nullptr);
    XtVaSetValues(XtNameToWidget(board, "toggle"), XmNy, 125, nullptr);
    XtVaSetValues(XtNameToWidget(inner, "c"), XmNx, 40, XmNy, 25, nullptr);
    h.drain();
    EXPECT_EQ(LayoutFaults(board), std::vector<std::string>{});

    XtDestroyWidget(XtParent(form));
    h.drain();
}

}  // namespace
}  // namespace pallasite::testing
