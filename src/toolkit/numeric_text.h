// NumericText: an integer entry field with an up and a down arrow. The value stays inside its
// range; the user types digits or steps with the arrows (an arrow held with the mouse repeats);
// owners hear of every change through the text field's value-changed callbacks.
#pragma once

#include "toolkit/numeric_model.h"
#include "toolkit/ui_component.h"

#include <memory>

class NumericText : public UIComponent {
  public:
    explicit NumericText(const char *name);
    NumericText(const char *name, Widget parent);
    ~NumericText() override;

    const char *className() override { return "NumericText"; }
    virtual void create(Widget parent);
    // Arm (callback reason XmCR_ARM) and disarm of either arrow; step -1 down, +1 up.
    virtual void arrowArmed(Widget w, int step, XtPointer callData);
    virtual void losingFocus(Widget w, int value, XtPointer callData);
    virtual void focus(Widget w, int value, XtPointer callData);
    virtual void modifyVerify(Widget w, int value, XtPointer callData);
    virtual void valueChanged(Widget w, int value, XtPointer callData);

    int getValue() const { return model_.value(); }
    // Stores, shows and updates the arrows when v lies in the range; otherwise nothing.
    void setValue(int v);
    // Stores the bounds; the value, the text and the arrows wait for the next stored value.
    void setRange(int minimum, int maximum);
    void setSensitive(Boolean sensitive);
    // The text field's column count; the field is resized to hold that many characters.
    void setColumns(int columns);
    // Sets the text as it is (no digit filter); the value-changed handler reads it.
    void setText(const char *text);
    void addValueChangedCallback(XtCallbackProc callback, XtPointer data);
    void removeValueChangedCallback(XtCallbackProc callback, XtPointer data);
    void showValue();
    void updateArrows();

    Widget textField() const { return text_; }
    Widget upArrow() const { return up_; }
    Widget downArrow() const { return down_; }

  private:
    // The repeat timer on the toolkit's timers of the field's application context.
    class XtRepeatTimer : public RepeatTimer {
      public:
        void setContext(XtAppContext app) { app_ = app; }
        void start(unsigned long ms, std::function<void()> fire) override;
        void stop() override;
        bool pending() const override { return id_ != 0; }
        ~XtRepeatTimer() override { stop(); }

      private:
        static void fired(XtPointer self, XtIntervalId *id);
        XtAppContext app_ = nullptr;
        XtIntervalId id_ = 0;
        std::function<void()> fire_;
    };

    // Sets the text field's string without the digit filter.
    void putText(const char *text);
    // The form resized to the size its children's layout asks for.
    void fitToLayout();
    static constexpr int kArrowGap = 3;  // pixels between the text and the up arrow
    static void arrowArmedCB(Widget w, XtPointer clientData, XtPointer callData);
    static void losingFocusCB(Widget w, XtPointer clientData, XtPointer callData);
    static void focusCB(Widget w, XtPointer clientData, XtPointer callData);
    static void modifyVerifyCB(Widget w, XtPointer clientData, XtPointer callData);
    static void valueChangedCB(Widget w, XtPointer clientData, XtPointer callData);
    static void formDestroyedCB(Widget w, XtPointer clientData, XtPointer callData);

    Widget form_ = nullptr;
    Widget down_ = nullptr;
    Widget up_ = nullptr;
    Widget text_ = nullptr;
    XtRepeatTimer timer_;
    NumericModel model_;
    std::unique_ptr<UICallbackData[]> callbacks_;
    bool ownUpdate_ = false;  // the field itself is setting its text: no digit filter
};
