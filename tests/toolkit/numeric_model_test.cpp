#include "toolkit/numeric_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A repeat timer on a fake clock: advance() fires what falls due.
class FakeTimer : public RepeatTimer {
  public:
    void start(unsigned long ms, std::function<void()> fire) override {
        due_ = now_ + ms;
        fire_ = std::move(fire);
        armed_ = true;
    }
    void stop() override { armed_ = false; }
    bool pending() const override { return armed_; }
    void advance(unsigned long ms) {
        const unsigned long until = now_ + ms;
        while (armed_ && due_ <= until) {
            now_ = due_;
            armed_ = false;
            std::function<void()> fire = std::move(fire_);
            fire();
        }
        now_ = until;
    }
    unsigned long now() const { return now_; }

  private:
    unsigned long now_ = 0;
    unsigned long due_ = 0;
    bool armed_ = false;
    std::function<void()> fire_;
};

struct Model {
    FakeTimer timer;
    std::vector<std::pair<unsigned long, int>> stored;  // (time, value) of every stored value
    NumericModel model{timer, [this] { stored.emplace_back(timer.now(), model.value()); }};
};

TEST(NumericModelTest, MouseRepeatAtOnceAfter100ThenEvery200StoppingAtTheBound) {
    Model m;
    m.model.setRange(0, 23);
    m.model.arm(+1, true);
    m.timer.advance(10000);  // held long past the bound
    ASSERT_EQ(m.stored.size(), 23u);
    EXPECT_EQ(m.stored[0], std::make_pair(0ul, 1));
    EXPECT_EQ(m.stored[1], std::make_pair(100ul, 2));
    EXPECT_EQ(m.stored[2], std::make_pair(300ul, 3));
    EXPECT_EQ(m.stored[22], std::make_pair(100ul + 21 * 200, 23));
    EXPECT_FALSE(m.timer.pending());
    EXPECT_FALSE(m.model.upAllowed());
    EXPECT_TRUE(m.model.downAllowed());
}

TEST(NumericModelTest, ReleaseKeyboardAndBounds) {
    Model m;
    m.model.setRange(0, 23);
    m.model.arm(+1, true);
    m.timer.advance(150);
    m.model.disarm();  // released between the second and third step
    m.timer.advance(1000);
    EXPECT_EQ(m.model.value(), 2);
    EXPECT_FALSE(m.timer.pending());

    m.model.arm(-1, false);  // the keyboard: one step, no repeat
    EXPECT_FALSE(m.timer.pending());
    m.timer.advance(1000);
    EXPECT_EQ(m.model.value(), 1);

    m.model.arm(-1, true);  // reaches the minimum at once: nothing to repeat
    EXPECT_EQ(m.model.value(), 0);
    EXPECT_FALSE(m.timer.pending());
    EXPECT_FALSE(m.model.downAllowed());
    const size_t before = m.stored.size();
    m.model.arm(-1, true);  // at the bound: nothing changes
    EXPECT_EQ(m.model.value(), 0);
    EXPECT_EQ(m.stored.size(), before);

    // The extreme bounds step without overflow.
    m.model.setRange(-INT_MAX, INT_MAX);
    ASSERT_TRUE(m.model.setValue(INT_MAX));
    m.model.arm(+1, false);
    EXPECT_EQ(m.model.value(), INT_MAX);
}

TEST(NumericModelTest, RangeAndTextReading) {
    Model m;
    EXPECT_EQ(m.model.minimum(), -INT_MAX);
    EXPECT_EQ(m.model.maximum(), INT_MAX);
    ASSERT_TRUE(m.model.setValue(50));
    m.model.setRange(0, 10);  // excludes the value: kept until the next stored value
    EXPECT_EQ(m.model.value(), 50);
    EXPECT_FALSE(m.model.setValue(11));
    EXPECT_TRUE(m.model.setValue(10));

    struct Case {
        const char *text;
        bool reads;
        int value;
    } cases[] = {
        {"42", true, 42},         {"  7x", true, 7},      {"", true, 0},
        {"abc", true, 0},         {"-1", true, -1},       {"+5", true, 5},
        {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0}, {"4294967297", false, 0},  // beyond int: not 1
        {"99999999999999999999", false, 0},
    };
    for (const Case &c : cases) {
        std::optional<int> n = NumericModel::readText(c.text);
        EXPECT_EQ(n.has_value(), c.reads) << c.text;
        if (n && c.reads) {
            EXPECT_EQ(*n, c.value) << c.text;
        }
    }
    m.model.setRange(-5, 100);
    EXPECT_TRUE(m.model.takeText("99"));
    EXPECT_FALSE(m.model.takeText("101"));  // out of range: the value stays
    EXPECT_FALSE(m.model.takeText("4294967297"));
    EXPECT_EQ(m.model.value(), 99);
    EXPECT_TRUE(m.model.takeText(""));  // all text deleted: 0 lies in the range
    EXPECT_EQ(m.model.value(), 0);
}

TEST(NumericModelTest, DigitFilterOfUserEdits) {
    struct Case {
        long start, cursor;
        const char *inserted;
        bool goes;
        const char *kept;
    } cases[] = {
        {2, 2, "7", true, "7"},
        {2, 2, "x", false, ""},
        {2, 2, "1a2", true, "12"},       // pasted: the digits only
        {2, 2, "-", false, ""},          // a minus is never typed
        {2, 2, "", false, ""},           // deleting after the cursor
        {1, 2, "", true, ""},            // backspace: starts before the cursor
        {0, 3, "q", true, "q"},          // replacing a selection before the cursor: unchecked
    };
    for (const Case &c : cases) {
        char text[16];
        std::strcpy(text, c.inserted);
        int length = static_cast<int>(std::strlen(text));
        EXPECT_EQ(NumericModel::filterEdit(c.start, c.cursor, text, &length), c.goes)
            << c.inserted;
        EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.kept) << c.inserted;
    }
    int length = 0;
    EXPECT_FALSE(NumericModel::filterEdit(0, 0, nullptr, &length));
}

}  // namespace
