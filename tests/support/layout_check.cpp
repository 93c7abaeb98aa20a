/*
 * Walks an Xt widget tree and reports layout faults as text. LayoutFaults starts at the root, and
 * Walk handles the managed rectangle children of each composite. It flags children that stick out
 * of their parent, except inside a scrolled window's clip window, and every overlapping pair among
 * siblings that draw when managed. It then recurses into each child, measuring sizes with borders
 * through OuterSize.
 */
#include "layout_check.h"

#include <X11/IntrinsicP.h>
#include <X11/RectObjP.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <cstdio>

namespace pallasite::testing {

namespace {

struct Box {
    Widget w;
    std::string path;
    int x, y, width, height;  // border included
};

std::string Describe(const Box &b) {
    char text[64];
    std::snprintf(text, sizeof text, " %d,%d %dx%d", b.x, b.y, b.width, b.height);
    return b.path + text;
}

bool Overlap(const Box &a, const Box &b) {
    // Strict comparisons mean touching edges are not an overlap: x 0 width 10 and x 10 share only
    // an edge.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The clip window of an automatically scrolled window: what it holds may be larger.
bool IsScrollingClip(Widget w) {
    Widget parent = XtParent(w);
    if (!parent || !XmIsScrolledWindow(parent))
        return false;
    Widget clip = nullptr;
    XtVaGetValues(parent, XmNclipWindow, &clip, nullptr);
    return clip == w;
}

bool DrawsWhenManaged(Widget w) {
    // Objects that are not widgets count as drawing; a widget counts only when mapped_when_managed
    // is set.
    return !XtIsWidget(w) || w->core.mapped_when_managed;
}

void Walk(Widget parent, const std::string &path, std::vector<std::string> &faults) {
    if (!XtIsComposite(parent))
        return;
    const CompositeWidget composite = reinterpret_cast<CompositeWidget>(parent);
    const bool scrolling = IsScrollingClip(parent);
    std::vector<Box> boxes;
    for (Cardinal i = 0; i < composite->composite.num_children; ++i) {
        Widget child = composite->composite.children[i];
        // Such children are skipped along with their whole subtree.
        if (!XtIsRectObj(child) || !XtIsManaged(child) || child->core.being_destroyed)
            continue;
        const Extent size = OuterSize(child);
        const RectObjPart &r = reinterpret_cast<RectObj>(child)->rectangle;
        Box box{child, path + "." + XtName(child), r.x, r.y, size.width, size.height};
        // The bounds are the parent's core size, while the child's box includes its border.
        if (!scrolling && (box.x < 0 || box.y < 0 || box.x + box.width > parent->core.width ||
                           box.y + box.height > parent->core.height)) {
            char room[48];
            std::snprintf(room, sizeof room, " %dx%d", parent->core.width, parent->core.height);
            faults.push_back("outside: " + Describe(box) + " in " + path + room);
        }
        if (DrawsWhenManaged(child))
            boxes.push_back(box);
        // Recursion happens even for children that do not draw, and paths grow as
        // "root.child.grandchild".
        Walk(child, box.path, faults);
    }
    // Each pair of drawing siblings is compared once.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (Overlap(boxes[i], boxes[j]))
                faults.push_back("overlap: " + Describe(boxes[i]) + " / " + Describe(boxes[j]));
}

}  // namespace

Extent OuterSize(Widget w) {
    const RectObjPart &r = reinterpret_cast<RectObj>(w)->rectangle;
    // The border counts on both sides: 100x20 with border 1 gives 102x22.
    return {r.width + 2 * r.border_width, r.height + 2 * r.border_width};
}

std::vector<std::string> LayoutFaults(Widget root) {
    std::vector<std::string> faults;
    if (root)
        Walk(root, XtName(root), faults);
    return faults;
}

}  // namespace pallasite::testing
