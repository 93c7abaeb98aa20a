// The rules of the numeric spin field apart from its widgets: the value kept inside its range,
// the digit filter of the user's edits, the reading of the text, and the auto-repeat of an arrow
// held with the mouse (a step at once, the next after 100 ms, then one every 200 ms until the
// arrow is released or the value reaches a bound). Timers come from a RepeatTimer, which the
// widget backs with toolkit timers and tests with a fake clock.
#pragma once

#include <climits>
#include <functional>
#include <optional>

// One pending timer at a time.
class RepeatTimer {
  public:
    virtual ~RepeatTimer() = default;
    // Calls fire once after ms milliseconds (replacing nothing: the model never has two).
    virtual void start(unsigned long ms, std::function<void()> fire) = 0;
    // Removes the pending timer, if any; a timer that has fired is no longer pending.
    virtual void stop() = 0;
    virtual bool pending() const = 0;
};

class NumericModel {
  public:
    static constexpr unsigned long kFirstRepeatMs = 100;
    static constexpr unsigned long kRepeatMs = 200;

    // stored runs after every value that a step or setValue stores.
    NumericModel(RepeatTimer &timer, std::function<void()> stored);

    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // Stores v when it lies in the range; false (nothing changes) otherwise.
    bool setValue(int v);
    // Stores the bounds only; the value stays until the next one stored.
    void setRange(int minimum, int maximum);
    bool upAllowed() const { return value_ != maximum_; }
    bool downAllowed() const { return value_ != minimum_; }

    // The text read as the field reads it: blanks, a sign, the leading digits (none gives 0).
    // A number beyond int gives nothing.
    static std::optional<int> readText(const char *text);
    // Stores the number of text when it reads and lies in the range; true when stored.
    bool takeText(const char *text);

    // A user's edit about to replace [start, ...) with the inserted text, the insertion cursor
    // at cursor: a change starting before the cursor is accepted as it is; otherwise the
    // non-digits are removed from text (in place, *length reduced) and the edit is refused when
    // nothing is left. Returns whether the edit goes ahead.
    static bool filterEdit(long start, long cursor, char *text, int *length);

    // An arrow armed: one step at once; with repeat (a mouse press) the repeat timer follows
    // while the value lies strictly inside the range.
    void arm(int step, bool repeat);
    // The arrow released: the pending repeat, if any, is removed.
    void disarm();

  private:
    void stepOnce();
    // Starts the repeat timer when the value lies strictly inside the range.
    void repeatAfter(unsigned long ms);

    RepeatTimer &timer_;
    std::function<void()> stored_;
    int step_ = 0;
    int value_ = 0;
    int maximum_ = INT_MAX;
    int minimum_ = -INT_MAX;
};
