/*
 * Tests the UIComponent base through FormComponent, a minimal subclass whose create follows the
 * order the base expects: default resources and the class's resource table go into the display's
 * database, string converters are registered, the form widget is made, then the destroy handler is
 * installed. The tests check convertResourceString for each result size and for compound strings
 * and string tables. They show that setResourceTable adds lines to the display's database without
 * replacing any the user gave, and that a component and its widget are destroyed once whichever
 * goes first. A death test shows manage stops on a component without a destroy handler.
 */
#include <gtest/gtest.h>  // before the X headers, whose None macro it would meet

#include "toolkit/ui_component.h"

#include "toolkit_harness.h"

#include <X11/Xresource.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include <cstring>
#include <string>

namespace {

using pallasite::testing::ToolkitHarness;

// A component with a form as its base widget, built by the create protocol.
class FormComponent : public UIComponent {
  public:
    explicit FormComponent(const char *name) : UIComponent(name) {}
    const char *className() override { return "FormComponent"; }
    void create(Widget parent, bool withDestroyHandler = true) {
        // Tables holding only their terminating entry, which add nothing to the database.
        static const char *defaults[] = {nullptr};
        static UIResourceRecord table[] = {{nullptr, nullptr, nullptr, nullptr}};
        setDefaultResources(parent, defaults);
        getResourceTable(parent, className(), table);
        setResourceTable(parent, table, _name, false);
        registerStringConverters(XtWidgetToApplicationContext(parent));
        // Made after the resources are in the database, since Xt reads a widget's resources when
        // it is created.
        _w = XtCreateWidget(_name, xmFormWidgetClass, parent, nullptr, 0);
        // Skipped only by the death test.
        if (withDestroyHandler) installDestroyHandler();
    }
    using UIComponent::setResourceTable;
};

void countCall(Widget, XtPointer counter, XtPointer) { ++*static_cast<int *>(counter); }

// Counts every entry by enumerating from the root, given by empty name and class lists, at all
// levels; returning False lets the enumeration go on.
int databaseEntries(Display *display) {
    int count = 0;
    XrmQuark empty = NULLQUARK;
    XrmEnumerateDatabase(
        XtDatabase(display), &empty, &empty, XrmEnumAllLevels,
        [](XrmDatabase *, XrmBindingList, XrmQuarkList, XrmRepresentation *, XrmValue *,
           XPointer counter) -> Bool {
            ++*reinterpret_cast<int *>(counter);
            return False;
        },
        reinterpret_cast<XPointer>(&count));
    return count;
}

std::string lookup(Display *display, const char *name) {
    char *type = nullptr;
    XrmValue value{};
    // The full path serves as both name and class; an absent resource gives an empty string, which
    // the tests read as no entry.
    if (!XrmGetResource(XtDatabase(display), name, name, &type, &value)) return "";
    return value.addr;
}

TEST(UIComponentTest, LabelTextWithNewlineBecomesTwoLines) {
    ToolkitHarness &h = ToolkitHarness::get();
    Boolean ok = False;
    // A compound string is a pointer: all 8 bytes must come back, or the label would crash.
    auto text = reinterpret_cast<XmString>(
        convertResourceString(h.area(), "first\nsecond", XmRXmString, 0, &ok));
    ASSERT_TRUE(ok);
    Widget label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, h.area(),
                                           XmNlabelString, text, nullptr);
    // The label keeps its own copy, so ours is freed; the string read back by XtVaGetValues is a
    // copy too and is freed after the count.
    XmStringFree(text);
    XmString shown = nullptr;
    XtVaGetValues(label, XmNlabelString, &shown, nullptr);
    EXPECT_EQ(XmStringLineCount(shown), 2);
    XmStringFree(shown);
    XtDestroyWidget(label);
}

// Hands back 16 bytes, more than a pointer, to reach the size check.
Boolean convertToWide(Display *, XrmValue *, Cardinal *, XrmValue *, XrmValue *to, XtPointer *) {
    static char wide[16] = "sixteen bytes!!";
    to->addr = wide;
    to->size = sizeof wide;
    return True;
}

TEST(UIComponentTest, ConvertResourceStringReadsEachSize) {
    ToolkitHarness &h = ToolkitHarness::get();
    // XtCacheNone makes each call run the converter again.
    XtAppSetTypeConverter(h.app(), XmRString, "Wide", convertToWide, nullptr, 0, XtCacheNone,
                          nullptr);
    struct Case {
        const char *text;
        const char *type;
        bool ok;
        XtArgVal value;
    } cases[] = {
        {"True", XmRBoolean, true, 1},       // one byte
        {"7", XmRDimension, true, 7},        // two bytes
        {"42", XmRInt, true, 42},            // four bytes
        {"x", "Wide", false, 0},             // larger than a pointer
        {"forty", XmRInt, false, 0},         // no conversion
    };
    for (const Case &c : cases) {
        // Starts opposite to the expected result so the check proves ok was written.
        Boolean ok = !c.ok;
        XtArgVal value = convertResourceString(h.area(), c.text, c.type, 0, &ok);
        EXPECT_EQ(static_cast<bool>(ok), c.ok) << c.type << " " << c.text;
        EXPECT_EQ(value, c.value) << c.type << " " << c.text;
    }
    Boolean ok = False;
    // For XmRString the result is the string's pointer itself.
    auto *text = reinterpret_cast<const char *>(convertResourceString(h.area(), "abc",
                                                                      XmRString, 0, &ok));
    ASSERT_TRUE(ok);
    EXPECT_STREQ(text, "abc");
    // Too small a destination for a compound string fails and frees what it made.
    convertResourceString(h.area(), "abc", XmRXmString, 4, &ok);
    EXPECT_FALSE(ok);
}

TEST(UIComponentTest, StringTableSplitsOutsideQuotesAndEscapes) {
    ToolkitHarness &h = ToolkitHarness::get();
    struct Case {
        const char *text;
        std::vector<std::string> items;
    } cases[] = {
        {"a,b\nc", {"a", "b", "c"}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"one\\,two", {"one,two"}},
        {"", {}},
    };
    // Commas and newlines split items, quotes keep a comma inside one item and a backslash escapes
    // one; an empty text gives a table holding only its null end.
    for (const Case &c : cases) {
        Boolean ok = False;
        auto table = reinterpret_cast<XmStringTable>(
            convertResourceString(h.area(), c.text, XmRXmStringTable, 0, &ok));
        ASSERT_TRUE(ok) << c.text;
        std::vector<std::string> items;
        // The table ends at a null entry; the caller frees each item and then the array.
        for (XmStringTable item = table; *item; ++item) {
            char *s = static_cast<char *>(XmStringUnparse(*item, nullptr, XmCHARSET_TEXT,
                                                          XmCHARSET_TEXT, nullptr, 0,
                                                          XmOUTPUT_ALL));
            items.emplace_back(s);
            XtFree(s);
            XmStringFree(*item);
        }
        XtFree(reinterpret_cast<char *>(table));
        EXPECT_EQ(items, c.items) << c.text;
    }
}

TEST(UIComponentTest, ResourceTableLinesNeverOverrideTheUser) {
    ToolkitHarness &h = ToolkitHarness::get();
    Display *d = h.display();
    Widget outer = XtVaCreateManagedWidget("outer", xmFormWidgetClass, h.area(), nullptr);
    FormComponent component("comp");
    // Counted before create so the empty tables can be shown to add nothing.
    const int before = databaseEntries(d);
    component.create(outer);  // empty class tables change nothing
    EXPECT_EQ(databaseEntries(d), before);

    // The user gives one resource in each of the four line forms; the table gives it again
    // (ignored) and another resource (added).
    const char *path = "*topLevelShell*testArea*outer";
    const std::string user[] = {
        std::string(path) + "*FormComponent*child.background: user1",
        std::string(path) + "*FormComponent.background: user2",
        std::string(path) + "*comp*first.background: user3",
        std::string(path) + "*comp.background: user4",
    };
    XrmDatabase userDb = nullptr;
    for (const std::string &line : user) XrmPutLineResource(&userDb, line.c_str());
    XrmDatabase target = XtDatabase(d);
    // Merged with override True so the user's lines are in the display's database before any table
    // is applied.
    XrmCombineDatabase(userDb, &target, True);

    char table1[] = "table", table2[] = "table", table3[] = "table", table4[] = "table";
    char extra1[] = "extra1", extra4[] = "extra4";
    const UIResourceRecord named[] = {
        {"FormComponent", "child", "background", table1},
        {"FormComponent", "", "background", table2},
        {"FormComponent", "child", "foreground", extra1},
        {nullptr, nullptr, nullptr, nullptr},
    };
    const UIResourceRecord unnamed[] = {
        {"first", nullptr, "background", table3},
        {"", nullptr, "background", table4},
        {"", nullptr, "foreground", extra4},
        {"ignored", "child", "foreground", extra1},  // has a child: only for onlyNamed
        {nullptr, nullptr, nullptr, nullptr},
    };
    // Each table repeats the four resources the user set, which must stay as the user gave them,
    // and adds one new resource.
    component.setResourceTable(outer, named, "FormComponent", true);
    component.setResourceTable(outer, unnamed, "comp", false);

    // Lookups use the full instance path under the test shell.
    const std::string base = "pallasiteTest.topLevelShell.testArea.outer.";
    EXPECT_EQ(lookup(d, (base + "FormComponent.child.background").c_str()), "user1");
    EXPECT_EQ(lookup(d, (base + "FormComponent.background").c_str()), "user2");
    EXPECT_EQ(lookup(d, (base + "comp.first.background").c_str()), "user3");
    EXPECT_EQ(lookup(d, (base + "comp.background").c_str()), "user4");
    EXPECT_EQ(lookup(d, (base + "FormComponent.child.foreground").c_str()), "extra1");
    EXPECT_EQ(lookup(d, (base + "comp.foreground").c_str()), "extra4");
    // The record with a child in the table passed false left no line.
    EXPECT_EQ(lookup(d, (base + "ignored.child.foreground").c_str()), "");
}

TEST(UIComponentTest, ShellDestroyedFirstLeavesNothingToDestroyTwice) {
    ToolkitHarness &h = ToolkitHarness::get();
    Widget form = h.newShellForm("doomedShell");
    auto *component = new FormComponent("comp");
    component->create(form);
    component->manage();
    int destroyed = 0;
    XtAddCallback(component->baseWidget(), XmNdestroyCallback, countCall, &destroyed);
    // Destroying the shell first takes the form and the component's widget with it; the destroy
    // handler then clears baseWidget.
    XtDestroyWidget(XtParent(form));
    h.drain();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(component->baseWidget(), nullptr);
    delete component;  // must not touch the dead widget
    // Still 1: delete destroyed nothing more.
    EXPECT_EQ(destroyed, 1);

    // Deleting a live component destroys its widget subtree once.
    FormComponent *live = new FormComponent("live");
    live->create(h.area());
    int liveDestroyed = 0;
    XtAddCallback(live->baseWidget(), XmNdestroyCallback, countCall, &liveDestroyed);
    // Deleting a component whose widget is alive runs the widget's destroy callback once.
    delete live;
    EXPECT_EQ(liveDestroyed, 1);
}

#ifndef NDEBUG
// Runs only when NDEBUG is unset, the builds in which manage's check for a destroy handler stops
// the process; the empty pattern accepts any output.
TEST(UIComponentDeathTest, ManageWithoutDestroyHandlerStops) {
    ToolkitHarness &h = ToolkitHarness::get();
    FormComponent component("careless");
    component.create(h.area(), false);
    EXPECT_DEATH(component.manage(), "");
}
#endif

}  // namespace
