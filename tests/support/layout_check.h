// Test support for window layouts: the faults of a widget tree as it is laid out now.
//
//   Widget shell = XtParent(dialog->baseWidget());
//   EXPECT_EQ(LayoutFaults(shell), std::vector<std::string>{});
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

namespace pallasite::testing {

// Walks the managed widgets (and gadgets) below root and gives one line per fault:
// - two managed siblings whose rectangles (borders included) overlap;
// - a managed widget that reaches outside its parent, so that part of it cannot be seen.
// The work area of an automatically scrolled window may be larger than the window that shows
// it (scrolling is how it is seen); widgets that are never mapped (mapped-when-managed off) draw
// nothing and are not counted. Each line names the widgets by their path from root with their
// rectangles, e.g. "overlap: form.a 0,0 40x20 / form.b 30,0 40x20".
std::vector<std::string> LayoutFaults(Widget root);

// The width and height, border included, of a widget as it is laid out.
struct Extent {
    int width;
    int height;
};
Extent OuterSize(Widget w);

}  // namespace pallasite::testing
