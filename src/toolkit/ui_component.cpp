/*
 * UIComponent keeps a component name and its top widget _w, and supplies the Xt/Motif resource
 * helpers its subclasses use while creating widgets. installDestroyHandler hooks the widget's
 * destroy list so that _w is cleared when the widget dies elsewhere. manage asserts that some
 * destroy callback is present, so that hook has to come first. The destructor unhooks the callback
 * before destroying a widget that still exists. prepareCreate merges the component's default lines
 * and, the first time for a caller's flag, reads the class resource table. It then writes the
 * table's values back under the widget path and registers the String to XmString and XmStringTable
 * converters. convertResourceString runs any registered conversion and returns the result as an
 * XtArgVal.
 */
#include "toolkit/ui_component.h"

#include <X11/Xresource.h>

#include <cassert>
#include <cstring>
#include <string>
#include <vector>

UIComponent::UIComponent(const char *name) {
    assert(name != nullptr);
    // The name is copied with XtNewString and freed in the destructor, so the caller's string need
    // not outlive the component.
    _name = XtNewString(name);
}

UIComponent::~UIComponent() {
    // _w is null when the widget was never created or was already destroyed and cleared by
    // widgetDestroyed; then nothing is destroyed.
    if (_w) {
        // The object is going: its handler must not run while the widget dies.
        XtRemoveCallback(_w, XmNdestroyCallback, &UIComponent::widgetDestroyedCallback, this);
        XtDestroyWidget(_w);
        _w = nullptr;
    }
    XtFree(_name);
}

void UIComponent::widgetDestroyed() { _w = nullptr; }

void UIComponent::widgetDestroyedCallback(Widget, XtPointer clientData, XtPointer) {
    static_cast<UIComponent *>(clientData)->widgetDestroyed();
}

void UIComponent::prepareCreate(Widget parent, const char **defaults, UIResourceRecord *table,
                                bool *firstTime) {
    setDefaultResources(parent, defaults);
    // The caller keeps firstTime, so the database lookup runs once per flag; the values found stay
    // in table and serve later instances.
    if (*firstTime) {
        getResourceTable(parent, className(), table);
        *firstTime = false;
    }
    // With onlyNamed false, only records whose second is null are written (see setResourceTable).
    setResourceTable(parent, table, _name, false);
    registerStringConverters(XtWidgetToApplicationContext(parent));
}

void UIComponent::prepareCreate(Widget parent, bool *firstTime) {
    // Both are empty terminators: the default loop and the table loops end immediately.
    static const char *noDefaults[] = {nullptr};
    static UIResourceRecord emptyTable[] = {{nullptr, nullptr, nullptr, nullptr}};
    prepareCreate(parent, noDefaults, emptyTable, firstTime);
}

void UIComponent::installDestroyHandler() {
    assert(_w != nullptr);
    XtAddCallback(_w, XmNdestroyCallback, &UIComponent::widgetDestroyedCallback, this);
}

void UIComponent::cancelOnPopdown(Widget parent, XtCallbackProc proc) {
    if (!XtIsShell(parent)) return;
    // popdown_ owns the client data passed to Xt, so that pointer stays valid as long as the
    // component; proc receives this object with value 0.
    popdown_ = std::make_unique<UICallbackData>(UICallbackData{this, 0});
    XtAddCallback(parent, XmNpopdownCallback, proc, popdown_.get());
}

void UIComponent::dropPopdownCancel(Widget shell, XtCallbackProc proc) {
    // XtRemoveCallback matches both proc and client data, so the same proc given to
    // cancelOnPopdown must be passed here.
    if (shell && popdown_) XtRemoveCallback(shell, XmNpopdownCallback, proc, popdown_.get());
}

void UIComponent::manage() {
    assert(_w != nullptr);
    assert(XtHasCallbacks(_w, XmNdestroyCallback) == XtCallbackHasSome);
    XtManageChild(_w);
}

void UIComponent::unmanage() {
    assert(_w != nullptr);
    XtUnmanageChild(_w);
}

void UIComponent::getResources(XtResource *resources, int count) {
    assert(_w != nullptr);
    assert(resources != nullptr);
    // The resources are looked up under the parent by this component's name and class, with this
    // object as the base address, so XtResource offsets are relative to the object.
    XtGetSubresources(XtParent(_w), this, _name, className(), resources,
                      static_cast<Cardinal>(count), nullptr, 0);
}

namespace {

// Merges db into the display's database of w; what is already there wins. db is consumed.
void mergeWithoutOverride(Widget w, XrmDatabase db) {
    if (!db) return;
    XrmDatabase target = XtDatabase(XtDisplay(w));
    // With override False, any entry already in the display database keeps its value over the one
    // from db.
    XrmCombineDatabase(db, &target, False);
}

}  // namespace

void UIComponent::setDefaultResources(Widget w, const char **list) {
    XrmDatabase db = nullptr;
    for (const char **line = list; line && *line; ++line) {
        // Each line is appended directly after the name. Example: name "panel" with "*foreground:
        // black" gives "*panel*foreground: black".
        std::string text = std::string("*") + _name + *line;
        XrmPutLineResource(&db, text.c_str());
    }
    mergeWithoutOverride(w, db);
}

void UIComponent::getResourceTable(Widget w, const char *className, UIResourceRecord *table) {
    XrmDatabase db = XtDatabase(XtDisplay(w));
    if (!db) return;
    // The table ends at the first record whose first is null. The query is class, first (or the
    // class again when first is empty), second when non-empty, then resource. The same quarks
    // serve as both names and classes.
    for (UIResourceRecord *record = table; record->first; ++record) {
        std::vector<XrmQuark> quarks;
        quarks.push_back(XrmStringToQuark(className));
        quarks.push_back(XrmStringToQuark(*record->first ? record->first : className));
        if (record->second && *record->second) quarks.push_back(XrmStringToQuark(record->second));
        quarks.push_back(XrmStringToQuark(record->resource));
        quarks.push_back(NULLQUARK);
        XrmRepresentation type;
        XrmValue value;
        // A record with no match keeps its value; a match stores a fresh copy.
        if (XrmQGetResource(db, quarks.data(), quarks.data(), &type, &value))
            record->value = value.addr ? XtNewString(value.addr) : nullptr;
    }
}

void UIComponent::setResourceTable(Widget w, const UIResourceRecord *table, const char *name,
                                   bool onlyNamed) {
    // "*outer*...*w": every ancestor below the application shell, outermost first.
    std::string path;
    // Example: a widget "form" inside "dialog" directly under the application shell gives
    // "*dialog*form".
    for (Widget p = w; p && !XtIsApplicationShell(p); p = XtParent(p))
        path = std::string("*") + XtName(p) + path;
    XrmDatabase db = nullptr;
    for (const UIResourceRecord *record = table; record->first; ++record) {
        if (!record->value) continue;
        // With onlyNamed, only records whose first equals name are used; otherwise only records
        // with a null second are used.
        if (onlyNamed ? std::strcmp(record->first, name) != 0 : record->second != nullptr)
            continue;
        // Example with path "*d" and name "n": second "s" gives "*d*f*s"; second empty gives
        // "*d*f"; second null with first "f" gives "*d*n*f"; both empty gives "*d*n". ".resource:
        // value" is then appended.
        std::string line = path;
        if (record->second && *record->second)
            line += std::string("*") + record->first + "*" + record->second;
        else if (record->second)
            line += std::string("*") + record->first;
        else if (*record->first)
            line += std::string("*") + name + "*" + record->first;
        else
            line += std::string("*") + name;
        line += std::string(".") + record->resource + ": " + record->value;
        XrmPutLineResource(&db, line.c_str());
    }
    mergeWithoutOverride(w, db);
}

XtArgVal convertResourceString(Widget w, const char *text, const char *toType, int size,
                               Boolean *ok) {
    *ok = False;
    // The size counts the terminating NUL.
    XrmValue from{static_cast<unsigned>(std::strlen(text) + 1),
                  const_cast<XPointer>(text)};
    // For these target types the converter supplies the storage, and the address of the result is
    // returned instead of its value.
    const bool byAddress = !std::strcmp(toType, XmRString) || !std::strcmp(toType, "Double") ||
                           !std::strcmp(toType, XmRFloat);
    alignas(XtArgVal) unsigned char buffer[sizeof(XtArgVal)] = {};
    XrmValue to{0, nullptr};
    if (!byAddress && size > 0) {
        // A result larger than XtArgVal cannot fit the buffer, so the call returns 0 with *ok
        // False.
        if (static_cast<size_t>(size) > sizeof buffer) return 0;
        to.size = static_cast<unsigned>(size);
        to.addr = reinterpret_cast<XPointer>(buffer);
    }
    if (!XtConvertAndStore(w, XmRString, &from, toType, &to)) return 0;
    if (byAddress) {
        *ok = True;
        return reinterpret_cast<XtArgVal>(to.addr);
    }
    XtArgVal result = 0;
    // Smaller results are zero-extended: a 4-byte -1 comes back as 4294967295. Any size other than
    // 1, 2, 4 or 8 fails.
    switch (to.size) {
    case 1: {
        unsigned char v;
        std::memcpy(&v, to.addr, 1);
        result = v;
        break;
    }
    case 2: {
        unsigned short v;
        std::memcpy(&v, to.addr, 2);
        result = v;
        break;
    }
    case 4: {
        unsigned int v;
        std::memcpy(&v, to.addr, 4);
        result = v;
        break;
    }
    case 8: {
        static_assert(sizeof(XtArgVal) == 8, "a compound string is read as a pointer");
        std::memcpy(&result, to.addr, 8);
        break;
    }
    default:
        return 0;
    }
    *ok = True;
    return result;
}

namespace {

// Stores a converted pointer value the way Xt asks: into the caller's destination when it has
// one and it is large enough, else into static storage. A destination too small is a failed
// conversion; the value is then released with release.
template <typename T>
Boolean storePointer(Display *display, XrmValue *from, XrmValue *to, T value, const char *type,
                     void (*release)(T)) {
    // Without a destination, the value goes into one static holder per type, which the next such
    // conversion overwrites.
    if (!to->addr) {
        static T holder;
        holder = value;
        to->addr = reinterpret_cast<XPointer>(&holder);
        to->size = sizeof(T);
        return True;
    }
    // The needed size is reported back in to->size so the caller can retry with a larger
    // destination.
    if (to->size < sizeof(T)) {
        XtDisplayStringConversionWarning(display, from->addr, type);
        release(value);
        to->size = sizeof(T);
        return False;
    }
    std::memcpy(to->addr, &value, sizeof(T));
    to->size = sizeof(T);
    return True;
}

void warnArguments(Display *display, Cardinal *numArgs, const char *name, const char *message) {
    // The converters take no arguments; any passed only produce a warning, and the conversion
    // still proceeds.
    if (*numArgs == 0) return;
    XtAppWarningMsg(XtDisplayToApplicationContext(display), name, "wrongParameters",
                    "XtToolkitError", message, nullptr, nullptr);
}

XmString makeCompound(const char *text) {
    // A newline starts a new line of the compound string.
    return XmStringCreateLtoR(const_cast<char *>(text ? text : ""),
                              const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
}

void freeCompound(XmString s) { XmStringFree(s); }

// The table is null-terminated: each string is freed, then the array itself.
void freeTable(XmStringTable table) {
    if (!table) return;
    for (XmStringTable item = table; *item; ++item) XmStringFree(*item);
    XtFree(reinterpret_cast<char *>(table));
}

Boolean cvtStringToXmString(Display *display, XrmValue *, Cardinal *numArgs, XrmValue *from,
                            XrmValue *to, XtPointer *) {
    warnArguments(display, numArgs, "cvtStringToXmString",
                  "String to XmString converter needs no extra arguments");
    return storePointer<XmString>(display, from, to, makeCompound(from->addr), XmRXmString,
                                  &freeCompound);
}

Boolean cvtStringToXmStringTable(Display *display, XrmValue *, Cardinal *numArgs,
                                 XrmValue *from, XrmValue *to, XtPointer *) {
    warnArguments(display, numArgs, "cvtStringToXmStringTable",
                  "String to XmStringTable converter needs no extra arguments");
    // Example: one,"a,b",c\,d gives the items one, a,b and c,d. An empty text gives a table
    // holding only the terminator.
    std::vector<std::string> items = splitStringTableItems(from->addr);
    auto table = reinterpret_cast<XmStringTable>(
        XtMalloc(static_cast<Cardinal>((items.size() + 1) * sizeof(XmString))));
    for (size_t i = 0; i < items.size(); ++i) table[i] = makeCompound(items[i].c_str());
    table[items.size()] = nullptr;
    return storePointer<XmStringTable>(display, from, to, table, XmRXmStringTable, &freeTable);
}

void destroyXmString(XtAppContext, XrmValue *to, XtPointer, XrmValue *, Cardinal *) {
    XmString s;
    std::memcpy(&s, to->addr, sizeof s);
    XmStringFree(s);
}

void destroyXmStringTable(XtAppContext, XrmValue *to, XtPointer, XrmValue *, Cardinal *) {
    XmStringTable table;
    std::memcpy(&table, to->addr, sizeof table);
    freeTable(table);
}

}  // namespace

// Quotes toggle quoting and are dropped. A backslash keeps the next character literally, and a
// trailing backslash is kept as itself. Unquoted commas and newlines end an item, and the last
// item is always added, so "a," gives "a" and "".
std::vector<std::string> splitStringTableItems(const char *text) {
    std::vector<std::string> items;
    if (!text || !*text) return items;
    std::string item;
    bool quoted = false;
    for (const char *p = text; *p; ++p) {
        if (*p == '\\' && p[1]) {
            item += *++p;
        } else if (*p == '"') {
            quoted = !quoted;
        } else if (!quoted && (*p == ',' || *p == '\n')) {
            items.push_back(item);
            item.clear();
        } else {
            item += *p;
        }
    }
    items.push_back(item);
    return items;
}

void registerStringConverters(XtAppContext app) {
    // XtCacheNone: every conversion runs the converter afresh instead of reusing an earlier
    // result.
    XtAppSetTypeConverter(app, XmRString, XmRXmString, &cvtStringToXmString, nullptr, 0,
                          XtCacheNone, &destroyXmString);
    XtAppSetTypeConverter(app, XmRString, XmRXmStringTable, &cvtStringToXmStringTable, nullptr,
                          0, XtCacheNone, &destroyXmStringTable);
}
