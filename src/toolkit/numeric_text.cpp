#include "toolkit/numeric_text.h"

#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdio>
#include <utility>

void NumericText::XtRepeatTimer::start(unsigned long ms, std::function<void()> fire) {
    stop();
    fire_ = std::move(fire);
    id_ = XtAppAddTimeOut(app_, ms, &XtRepeatTimer::fired, this);
}

void NumericText::XtRepeatTimer::stop() {
    if (id_) XtRemoveTimeOut(id_);
    id_ = 0;
}

void NumericText::XtRepeatTimer::fired(XtPointer self, XtIntervalId *) {
    auto *timer = static_cast<XtRepeatTimer *>(self);
    timer->id_ = 0;  // fired: no longer ours to remove
    std::function<void()> fire = std::move(timer->fire_);
    fire();
}

NumericText::NumericText(const char *name)
    : UIComponent(name), model_(timer_, [this] {
          updateArrows();
          showValue();
      }) {}

NumericText::NumericText(const char *name, Widget parent) : NumericText(name) {
    create(parent);
}

NumericText::~NumericText() {
    timer_.stop();
    // The base destructor destroys the widgets: this object must not hear of it.
    if (form_) XtRemoveCallback(form_, XmNdestroyCallback, &NumericText::formDestroyedCB, this);
}

void NumericText::create(Widget parent) {
    static bool firstTime = true;

    callbacks_ = std::make_unique<UICallbackData[]>(8);
    prepareCreate(parent, &firstTime);
    XtAppContext app = XtWidgetToApplicationContext(parent);
    timer_.setContext(app);
    XtInitializeWidgetClass(xmFormWidgetClass);
    XtInitializeWidgetClass(xmArrowButtonWidgetClass);
    XtInitializeWidgetClass(xmTextFieldWidgetClass);

    form_ = XtVaCreateWidget(_name, xmFormWidgetClass, parent, XmNresizePolicy, XmRESIZE_GROW,
                             nullptr);
    _w = form_;
    installDestroyHandler();
    // Widgets destroyed before the object: no repeat may fire on them.
    XtAddCallback(form_, XmNdestroyCallback, &NumericText::formDestroyedCB, this);

    // The children are managed together once their attachments are set, so that the form sizes
    // itself from the finished layout.
    down_ = XtVaCreateWidget("downArrow", xmArrowButtonWidgetClass, form_,
                                    XmNarrowDirection, XmARROW_DOWN, XmNtraversalOn, False,
                                    nullptr);
    up_ = XtVaCreateWidget("upArrow", xmArrowButtonWidgetClass, form_, XmNarrowDirection,
                                  XmARROW_UP, XmNtraversalOn, False, nullptr);
    text_ = XtVaCreateWidget("textfield", xmTextFieldWidgetClass, form_, XmNcolumns, 3,
                                    XmNvalue, "0", nullptr);

    UICallbackData *record = callbacks_.get();
    auto add = [&](Widget w, const char *list, XtCallbackProc proc, int value) {
        *record = UICallbackData{this, value};
        XtAddCallback(w, list, proc, record);
        ++record;
    };
    add(down_, XmNarmCallback, &NumericText::arrowArmedCB, -1);
    add(down_, XmNdisarmCallback, &NumericText::arrowArmedCB, 0);
    add(up_, XmNarmCallback, &NumericText::arrowArmedCB, +1);
    add(up_, XmNdisarmCallback, &NumericText::arrowArmedCB, 0);
    add(text_, XmNlosingFocusCallback, &NumericText::losingFocusCB, 0);
    add(text_, XmNfocusCallback, &NumericText::focusCB, 0);
    add(text_, XmNmodifyVerifyCallback, &NumericText::modifyVerifyCB, 0);
    add(text_, XmNvalueChangedCallback, &NumericText::valueChangedCB, 0);

    XtVaSetValues(text_, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  nullptr);
    XtVaSetValues(up_, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, text_, XmNleftOffset,
                  kArrowGap, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, text_,
                  nullptr);
    XtVaSetValues(down_, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, up_, XmNleftOffset,
                  0, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, up_, nullptr);
    Widget children[] = {down_, up_, text_};
    XtManageChildren(children, 3);
    fitToLayout();
    showValue();
}

namespace {
Dimension outerWidth(Widget w) {
    Dimension width = 0, border = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNborderWidth, &border, nullptr);
    return static_cast<Dimension>(width + 2 * border);
}
Dimension outerHeight(Widget w) {
    Dimension height = 0, border = 0;
    XtVaGetValues(w, XmNheight, &height, XmNborderWidth, &border, nullptr);
    return static_cast<Dimension>(height + 2 * border);
}
}  // namespace

// An unrealized form neither sizes itself from its children nor answers a size query with
// anything but its current size, and a parent form takes a child's size as it stands: give the
// form the size of its row (the text, 3 pixels, the up and the down arrow, all at the top).
void NumericText::fitToLayout() {
    const Dimension width = static_cast<Dimension>(outerWidth(text_) + kArrowGap +
                                                   outerWidth(up_) + outerWidth(down_));
    const Dimension height = std::max({outerHeight(text_), outerHeight(up_), outerHeight(down_)});
    XtVaSetValues(form_, XmNwidth, width, XmNheight, height, nullptr);
}

void NumericText::formDestroyedCB(Widget, XtPointer clientData, XtPointer) {
    auto *self = static_cast<NumericText *>(clientData);
    self->timer_.stop();
    self->form_ = self->down_ = self->up_ = self->text_ = nullptr;
}

UI_COMPONENT_CALLBACK(NumericText, arrowArmedCB, arrowArmed)
UI_COMPONENT_CALLBACK(NumericText, losingFocusCB, losingFocus)
UI_COMPONENT_CALLBACK(NumericText, focusCB, focus)
UI_COMPONENT_CALLBACK(NumericText, modifyVerifyCB, modifyVerify)
UI_COMPONENT_CALLBACK(NumericText, valueChangedCB, valueChanged)
void NumericText::arrowArmed(Widget, int step, XtPointer callData) {
    const auto *cbs = static_cast<XmArrowButtonCallbackStruct *>(callData);
    if (cbs && cbs->reason == XmCR_ARM) {
        const bool mouse = cbs->event && cbs->event->type == ButtonPress;
        model_.arm(step, mouse);
    } else {
        model_.disarm();
    }
}

// Both focus handlers put the insertion position back to the start first, so that a number
// longer than the field shows its leading digits.
void NumericText::losingFocus(Widget, int, XtPointer) {
    XtVaSetValues(text_, XmNcursorPosition, 0, nullptr);
}

void NumericText::focus(Widget, int, XtPointer) {
    XtVaSetValues(text_, XmNcursorPosition, 0, nullptr);
    XmTextFieldSetSelection(text_, 0, XmTextFieldGetLastPosition(text_), CurrentTime);
}

void NumericText::modifyVerify(Widget, int, XtPointer callData) {
    // The field's own updates (setValue, setText) are not typed by the user: a "-1" written by
    // the field must stay "-1".
    if (ownUpdate_) return;
    auto *cbs = static_cast<XmTextVerifyCallbackStruct *>(callData);
    int length = cbs->text ? cbs->text->length : 0;
    char *text = cbs->text ? cbs->text->ptr : nullptr;
    const bool go = NumericModel::filterEdit(cbs->startPos, cbs->currInsert, text, &length);
    if (cbs->text) cbs->text->length = length;
    if (!go) cbs->doit = False;
}

void NumericText::valueChanged(Widget, int, XtPointer) {
    char *text = XmTextFieldGetString(text_);
    if (model_.takeText(text)) updateArrows();
    XtFree(text);
}

void NumericText::setValue(int v) { model_.setValue(v); }

void NumericText::setRange(int minimum, int maximum) { model_.setRange(minimum, maximum); }

void NumericText::setSensitive(Boolean sensitive) { XtSetSensitive(form_, sensitive); }

void NumericText::setColumns(int columns) {
    if (!text_) return;
    XtVaSetValues(text_, XmNcolumns, static_cast<short>(columns), nullptr);
    // The text field keeps the width it was made with: give it the width of the new count, then
    // the arrows beside it and the form around them follow.
    XtWidgetGeometry preferred{};
    XtQueryGeometry(text_, nullptr, &preferred);
    if (preferred.width > 0) XtVaSetValues(text_, XmNwidth, preferred.width, nullptr);
    fitToLayout();
}

void NumericText::setText(const char *text) { putText(text); }

void NumericText::putText(const char *text) {
    if (!text_) return;
    ownUpdate_ = true;
    XmTextFieldSetString(text_, const_cast<char *>(text));
    ownUpdate_ = false;
}

void NumericText::addValueChangedCallback(XtCallbackProc callback, XtPointer data) {
    XtAddCallback(text_, XmNvalueChangedCallback, callback, data);
}

void NumericText::removeValueChangedCallback(XtCallbackProc callback, XtPointer data) {
    XtRemoveCallback(text_, XmNvalueChangedCallback, callback, data);
}

void NumericText::showValue() {
    char text[16];
    std::snprintf(text, sizeof text, "%d", model_.value());
    putText(text);
}

void NumericText::updateArrows() {
    if (!up_) return;
    XtSetSensitive(up_, model_.upAllowed());
    XtSetSensitive(down_, model_.downAllowed());
}
