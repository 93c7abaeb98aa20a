// The base class of every window component: an object that owns one Motif widget subtree (its
// base widget), the callback record through which static Xt callbacks reach virtual handlers,
// the class resource tables, and the String-to-compound-string converters every create registers.
// Everything here runs in the single GUI thread.
#pragma once

#include <Xm/Xm.h>

#include <memory>
#include <string>
#include <vector>

class UIComponent;

// Client data of one XtAddCallback registration: the component and a value that tells apart
// widgets sharing one handler (an arrow's direction, a level button's level).
struct UICallbackData {
    UIComponent *object;
    int value;
};

// Passes an Xt callback on to a component's handler: clientData is a UICallbackData whose
// object is a T; its value goes to the handler.
template <class T, void (T::*Handler)(Widget, int, XtPointer)>
void UIComponentDispatch(Widget w, XtPointer clientData, XtPointer callData) {
    auto *record = static_cast<UICallbackData *>(clientData);
    (static_cast<T *>(record->object)->*Handler)(w, record->value, callData);
}

// Defines the static callback Class::proc that passes on to Class::handler.
#define UI_COMPONENT_CALLBACK(Class, proc, handler)                              \
    void Class::proc(Widget w, XtPointer clientData, XtPointer callData) {       \
        UIComponentDispatch<Class, &Class::handler>(w, clientData, callData);    \
    }

// One record of a class resource table: {first, second, resource, value}; the table ends with a
// record whose first is null. first is a component class or name, second a child widget name or
// null, value the text value (an XtMalloc copy once read from the database) or null.
struct UIResourceRecord {
    const char *first;
    const char *second;
    const char *resource;
    char *value;
};

class UIComponent {
  public:
    virtual void widgetDestroyed();
    virtual ~UIComponent();
    virtual void manage();
    virtual void unmanage();
    virtual const char *className() { return "UIComponent"; }

    Widget baseWidget() const { return _w; }
    const char *name() const { return _name; }

    UIComponent(const UIComponent &) = delete;
    UIComponent &operator=(const UIComponent &) = delete;

  protected:
    explicit UIComponent(const char *name);

    // The first steps of a create under parent: the default resources, the class table read
    // from the database once per class (*firstTime then false), the table's lines for this
    // component, and the string converters of parent's application.
    void prepareCreate(Widget parent, const char **defaults, UIResourceRecord *table,
                       bool *firstTime);
    // The same for a component with no default resources and an empty resource table.
    void prepareCreate(Widget parent, bool *firstTime);
    // Registers widgetDestroyedCallback on _w's destroy callbacks; every create calls it on its
    // base widget before the owner may call manage.
    void installDestroyHandler();
    // When parent is a shell, its popdown (a window manager's close included) runs proc, the
    // component's Cancel, with the record {this, 0}. dropPopdownCancel takes it off that shell
    // again, for a component deleted while its shell lives on.
    void cancelOnPopdown(Widget parent, XtCallbackProc proc);
    void dropPopdownCancel(Widget shell, XtCallbackProc proc);
    // Fills fields of this object from the resource database under _name and className().
    void getResources(XtResource *resources, int count);
    // Puts "*<_name><line>" for each line of the null-terminated list into the display's
    // database of w without overriding what is already there.
    void setDefaultResources(Widget w, const char **list);
    // Reads the value of each record of table from the display's database of w.
    void getResourceTable(Widget w, const char *className, UIResourceRecord *table);
    // Writes the records of table (those with a value) as resource lines under the path of w,
    // never overriding a value already in the display's database.
    void setResourceTable(Widget w, const UIResourceRecord *table, const char *name,
                          bool onlyNamed);

    char *_name;
    Widget _w = nullptr;

  private:
    std::unique_ptr<UICallbackData> popdown_;
    static void widgetDestroyedCallback(Widget w, XtPointer clientData, XtPointer callData);
};

// Converts text from "String" to the representation toType with the registered converters.
// On success *ok is True and the result is, for "String", "Double" and "Float", the address of
// the converted value, for any other type the value itself read by its size (1, 2, 4 or 8 bytes;
// a compound string is a pointer). size is the size of the destination (0: the converter's own);
// on failure (or a value of any other size) *ok is False and the result is 0. A compound string
// made here belongs to the caller (XmStringFree), since the converters do not cache.
XtArgVal convertResourceString(Widget w, const char *text, const char *toType, int size,
                               Boolean *ok);

// The items of a compound-string table text: split at each ',' or newline outside double quotes
// and not escaped by a backslash; the quotes and escaping backslashes are dropped. A null or empty
// text has no items.
std::vector<std::string> splitStringTableItems(const char *text);

// Registers the String-to-XmString and String-to-XmStringTable converters on app (again on
// every call: a later registration replaces the earlier one).
void registerStringConverters(XtAppContext app);
