/*
 * Keeps an integer inside its bounds and turns text, user edits and arrow presses into stored
 * values, using the RepeatTimer for held arrows. Only setValue and steps run the stored hook;
 * takeText stores silently.
 */
#include "toolkit/numeric_model.h"

#include <cctype>
#include <utility>

NumericModel::NumericModel(RepeatTimer &timer, std::function<void()> stored)
    : timer_(timer), stored_(std::move(stored)) {}

bool NumericModel::setValue(int v) {
    if (v < minimum_ || v > maximum_) return false;
    value_ = v;
    if (stored_) stored_();
    return true;
}

void NumericModel::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

std::optional<int> NumericModel::readText(const char *text) {
    if (!text) return 0;
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        n = n * 10 + (*p - '0');
        // Letting n reach INT_MAX + 1 lets "-2147483648" read as INT_MIN, while "2147483648"
        // passes here and is refused below.
        if (n > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) n = -n;
    if (n > INT_MAX || n < INT_MIN) return std::nullopt;
    return static_cast<int>(n);
}

bool NumericModel::takeText(const char *text) {
    std::optional<int> n = readText(text);
    if (!n || *n < minimum_ || *n > maximum_) return false;
    value_ = *n;
    return true;
}

bool NumericModel::filterEdit(long start, long cursor, char *text, int *length) {
    if (start < cursor) return true;
    int kept = 0;
    for (int i = 0; text && i < *length; ++i)
        if (text[i] >= '0' && text[i] <= '9') text[kept++] = text[i];
    if (text && kept < *length) text[kept] = '\0';
    *length = kept;
    return kept > 0;
}

void NumericModel::arm(int step, bool repeat) {
    // Stopping first keeps an earlier arrow's repeat from running beside this one.
    step_ = step;
    timer_.stop();
    stepOnce();
    if (repeat) repeatAfter(kFirstRepeatMs);
}

void NumericModel::disarm() { timer_.stop(); }

void NumericModel::stepOnce() {
    // A step beyond a bound changes nothing.
    const long long next = static_cast<long long>(value_) + step_;
    if (next >= minimum_ && next <= maximum_) setValue(static_cast<int>(next));
}

void NumericModel::repeatAfter(unsigned long ms) {
    // For range 0..3 at 1, arm(+1, true) steps to 2, repeats to 3 after 100 ms, then stops since 3
    // is not below the maximum.
    if (value_ > minimum_ && value_ < maximum_)
        timer_.start(ms, [this] {
            stepOnce();
            repeatAfter(kRepeatMs);
        });
}
