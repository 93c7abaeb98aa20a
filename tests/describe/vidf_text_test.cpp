#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "stdout_capture.h"
#include "test_env.h"
#include "vidf_test_util.h"
#include "vidf_writer.h"

namespace {

using pallasite::testing::StdoutCapture;
using pallasite::testing::TempDirectory;
using pallasite::testing::VidfModel;
using pallasite::testing::VidfTextWriter;
using vidf_test::Answer;
using vidf_test::Describe;
using vidf_test::ExpectAnswer;
using vidf_test::QueryCase;
using vidf_test::ReadText;
using vidf_test::Width;

class VidfText : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetVIDFForTesting();
        NewVIDFCache();
    }
    void TearDown() override { ResetVIDFForTesting(); }

    std::unique_ptr<VIDFTree> Load(const VidfTextWriter &w, std::string *output = nullptr) {
        std::string path = dir_.file("XV.v3");
        w.Write(path);
        std::unique_ptr<VIDFTree> tree;
        StdoutCapture capture;
        EXPECT_EQ(ParseVIDF(&tree, path.c_str()), 1);
        std::string out = capture.Finish();
        if (output)
            *output = out;
        return tree;
    }

    TempDirectory dir_;
};

TEST(VidfCodes, KeysAndWidths) {
    EXPECT_EQ(VIDFKey(0, 7), "VIDF.mission");
    EXPECT_EQ(VIDFKey(45, 3), "VIDF.Sensor3.d_type");
    EXPECT_EQ(VIDFKey(66, 12), "VIDF.Table12.values");
    EXPECT_EQ(VIDFKey(5, 0), "");
    EXPECT_EQ(VIDFFieldInfoOf(129), nullptr);
    EXPECT_EQ(VIDFWidthBytes(VIDFFieldInfoOf(4)->width), sizeof(const char *));
    EXPECT_TRUE(VIDFFieldInfoOf(34)->all);
    EXPECT_FALSE(VIDFFieldInfoOf(32)->all);
    EXPECT_EQ(VIDFFieldInfoOf(4)->binary_size, 400);
    EXPECT_EQ(VIDFFieldInfoOf(_PA_DEFINED)->place, VIDFPlace::General);
    // Every code up to 128 has a row; codes without a key are exactly the binary-only fields,
    // the presence codes and the pitch-angle vector.
    std::vector<unsigned> keyless;
    for (unsigned c = 0; c <= kVIDFMaxFieldCode; ++c)
        if (!VIDFFieldInfoOf(c)->key)
            keyless.push_back(c);
    EXPECT_EQ(keyless, (std::vector<unsigned>{5, 6, 22, 41, 55, 56, 68, 69, 82, 98, 119}));
}

// The fixture writers refuse what they cannot express instead of writing a broken file.
TEST(VidfWriters, RefuseWhatTheyCannotWrite) {
    using pallasite::testing::VidfBinaryBuilder;
    EXPECT_THROW(VidfTextWriter().String("a", "both \" and '"), std::invalid_argument);
    EXPECT_THROW(VidfTextWriter().Strings("a", {"ok", "line\nfeed"}), std::invalid_argument);
    EXPECT_NO_THROW(VidfTextWriter().String("a", "it's"));
    EXPECT_THROW(VidfBinaryBuilder().GeneralOffset(72, 0).Build(), std::out_of_range);
    EXPECT_THROW(VidfBinaryBuilder().TableOffset(0, 0).Build(), std::out_of_range);  // no table
}

// One query per category of code over the sample description.
TEST_F(VidfText, QueryTable) {
    auto tree = Load(VidfModel::Sample().ToText());
    ASSERT_NE(tree, nullptr);
    using enum Width;
    const QueryCase cases[] = {
        // plain keys
        {0, 0, 0, 1, 1, Text, {}, {"MISSION"}},
        {7, 0, 0, 1, 1, I16, {2000}, {}},
        {13, 0, 0, 1, 1, I32, {86399999}, {}},
        {17, 0, 0, 1, 1, U8, {2}, {}},
        {23, 0, 0, 1, 1, I16, {3}, {}},
        {32, 2, 0, 1, 1, Text, {}, {"S2"}},
        {30, 1, 0, 1, 1, Text, {}, {"GAIN"}},
        {36, 0, 0, 1, 1, Text, {}, {"P"}},
        {52, 0, 0, 1, 1, I32, {-2}, {}},
        {67, 0, 0, 1, 1, U8, {9}, {}},
        // every value, whatever first and count say
        {4, 0, 0, 1, 1, Text, {}, {"Contact Person", "Some Institute"}},
        {34, 0, 5, 1, 1, Text, {}, {"GOOD", "BAD"}},
        {33, 1, 0, 1, 1, Text, {}, {"CAL B"}},
        {43, 0, 0, -1, 1, I16, {0, 1}, {}},
        {44, 0, 0, -1, 1, I32, {-1, 5}, {}},
        // fixed answers of binary-only fields
        {5, 0, 0, 1, 1, U8, {0}, {}},
        {6, 0, 0, 1, 1, U8, {}, {}},
        {55, 3, 0, 1, 1, I16, {0}, {}},
        {68, 3, 0, 1, 1, I16, {0}, {}},
        {56, 0, 0, 1, -811, U8, {}, {}},
        {69, 0, 0, 1, -811, U8, {}, {}},
        // presence
        {22, 0, 0, 1, 1, U8, {1}, {}},
        {82, 0, 0, 1, 1, U8, {0}, {}},
        {98, 0, 0, 1, 1, U8, {0}, {}},
        {119, 0, 0, 1, 1, U8, {0}, {}},
        // defaults of optional keys, and a key without one
        {78, 0, 0, 1, 1, U8, {0}, {}},
        {79, 0, 0, 1, 1, U8, {250}, {}},
        {80, 0, 0, 1, 1, U8, {250}, {}},
        {81, 0, 0, 1, 1, U8, {250}, {}},
        {95, 0, 0, 1, 1, I32, {0}, {}},
        {96, 0, 0, 1, 1, I16, {1}, {}},
        {97, 0, 0, 1, 1, I16, {0}, {}},
        {111, 0, 0, 1, 1, I16, {1}, {}},
        {112, 0, 0, 1, 1, U8, {1}, {}},
        {77, 0, 0, 1, -811, U8, {}, {}},
        {83, 0, 0, 1, -811, U8, {}, {}},
        // the pitch-angle vector
        {41, 0, 0, 1, 1, I16, {1, 2, 3}, {}},
        // element loops
        {45, 0, 0, -1, 1, U8, {1, 2, 3}, {}},
        {45, 0, 2, -1, 1, U8, {3}, {}},
        {46, 0, 1, 1, 1, U8, {12}, {}},
        {47, 0, 0, 2, 1, U8, {1, 0}, {}},
        {48, 0, 0, -1, 1, I32, {0, 100, -200}, {}},
        {48, 0, 1, 50, 1, I32, {100, -200}, {}},
        {31, 0, 0, -1, 1, I16, {1, 4}, {}},
        {49, 0, 0, -1, 1, I16, {1, 2}, {}},
        {50, 0, 0, -1, 1, U8, {8, 16}, {}},
        {51, 0, 1, -1, 1, U8, {1}, {}},
        {110, 0, 0, -1, 1, U8, {0, 0}, {}},
        {118, 0, 0, -1, 1, I32, {0, 0, 0}, {}},
        {128, 0, 0, -1, 1, U8, {0, 0}, {}},
        // whole arrays of a table or constant
        {60, 0, 0, -1, 1, U8, {1, 0, 1}, {}},
        {61, 0, 0, -1, 1, I16, {0, 1, 2}, {}},
        {62, 0, 0, -1, 1, I32, {7, 8}, {}},
        {63, 0, 0, -1, 1, U8, {1, 2, 3}, {}},  // tbl_var 3: one per sensor
        {63, 1, 0, -1, 1, U8, {4, 5}, {}},     // tbl_var 5: one per status
        {64, 0, 0, -1, 1, I32, {10, 20, 30}, {}},
        {64, 1, 0, -1, 1, I32, {1, 2}, {}},
        {65, 0, 0, -1, 1, U8, {1, 2}, {}},  // |tbl_sca_sz| = 2
        {65, 1, 0, -1, 1, U8, {}, {}},      // tbl_sca_sz 0: nothing read
        {66, 0, 0, -1, 1, I32, {100, -200, 300, 40000, -5}, {}},
        {66, 0, 3, -1, 1, I32, {40000, -5}, {}},
        {66, 0, 4, 5, 1, I32, {-5}, {}},  // clipped
        {66, 0, 9, 2, 1, I32, {}, {}},    // first element past the end: nothing
        {66, 1, 0, -1, 1, Text, {}, {"LOW", "MID", "HIGH"}},
        {70, 0, 0, -1, 1, U8, {1, 1, 1}, {}},
        {71, 0, 1, 1, 1, I32, {22}, {}},
        // absent keys
        {32, 7, 0, 1, -811, U8, {}, {}},
        {52, 5, 0, 1, -811, U8, {}, {}},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(Describe(c));
        ExpectAnswer(ReadText(*tree, c.code, c.index, c.first, c.count), c);
    }
    EXPECT_EQ(ReadText(*tree, 72).status, 1);
    EXPECT_FLOAT_EQ(ReadText(*tree, 72).Float(), 2.1f);
}

TEST_F(VidfText, MissingBlocksAndArraysAndUnknownCodes) {
    VidfModel m = VidfModel::Sample();
    m.pitch_angle.reset();
    VidfTextWriter w = m.ToText();
    w.Int("PMI.format", 3).Int("PotentialSource.format", 2).String("StartOfSpin.project", "Q");
    w.Int("data_lat_units", 7);
    auto tree = Load(w);
    EXPECT_EQ(ReadText(*tree, 22).Numbers<uint8_t>(), std::vector<int64_t>{0});
    EXPECT_EQ(ReadText(*tree, 82).Numbers<uint8_t>(), std::vector<int64_t>{1});
    EXPECT_EQ(ReadText(*tree, 98).Numbers<uint8_t>(), std::vector<int64_t>{1});
    EXPECT_EQ(ReadText(*tree, 119).Numbers<uint8_t>(), std::vector<int64_t>{1});
    EXPECT_EQ(ReadText(*tree, 79).Numbers<uint8_t>(), std::vector<int64_t>{7});

    // A missing pitch-angle vector or array leaves the destination as it was.
    unsigned char buffer[8];
    std::memset(buffer, 0xAB, sizeof buffer);
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(buffer, sizeof buffer), 41, 0, 0, 1), 1);
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(buffer, sizeof buffer), 62, 4, 0, -1), 1);
    // So does a slice that starts past the end of an array.
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(buffer, sizeof buffer), 66, 0, 5, 1), 1);
    for (unsigned char b : buffer)
        EXPECT_EQ(b, 0xAB);

    StdoutCapture capture;
    EXPECT_EQ(ReadText(*tree, 129).status, -811);
    EXPECT_EQ(ReadText(*tree, 56).status, -811);
    EXPECT_EQ(capture.Finish(), "Unknown what!!!!");  // the message has no line end
}

TEST_F(VidfText, ArraysShorterOrLongerThanTheirCountAndLargeTables) {
    VidfTextWriter w;
    w.Int("n_sensors", 3).Int("n_status", 0);
    // Declared 5, filled 3: the first two slots read 0.
    w.Int("Table0.tbl_ele_sz", 5).Raw("Table0.values", "INT values[5] = {7, 8, 9}");
    // The key holds fewer than tbl_ele_sz says: the rest reads 0; more: only tbl_ele_sz.
    w.Int("Table1.tbl_ele_sz", 4).Ints("Table1.values", {1, 2});
    w.Int("Table2.tbl_ele_sz", 2).Ints("Table2.values", {1, 2, 3, 4});
    // Tables of 32,768 values and more are read whole.
    const int big = 40000;
    std::vector<int32_t> values(big);
    for (int i = 0; i < big; ++i)
        values[static_cast<size_t>(i)] = i - 20000;
    w.Int("Table3.tbl_ele_sz", big).Ints("Table3.values", values);
    w.Raw("letters", "CHAR letters[2] = {'a', 'b'}");
    w.Int("mission", 5);  // a number where a text is asked
    // Texts where numbers are asked: 0 at the array's own width, never pointers.
    w.Strings("Table0.offset", {"a", "b", "c"}).Strings("Constant0.values", {"x", "y", "z"});
    std::string out;
    auto tree = Load(w, &out);
    EXPECT_NE(out.find("(too big)"), std::string::npos);

    EXPECT_EQ(ReadText(*tree, 66, 0).Numbers<int32_t>(), (std::vector<int64_t>{0, 0, 7, 8, 9}));
    EXPECT_EQ(ReadText(*tree, 66, 1).Numbers<int32_t>(), (std::vector<int64_t>{1, 2, 0, 0}));
    EXPECT_EQ(ReadText(*tree, 66, 2).Numbers<int32_t>(), (std::vector<int64_t>{1, 2}));
    Answer a = ReadText(*tree, 66, 3, 0, -1);
    std::vector<int64_t> got = a.Numbers<int32_t>();
    ASSERT_EQ(got.size(), static_cast<size_t>(big));
    EXPECT_EQ(got[0], -20000);
    EXPECT_EQ(got[big - 1], big - 1 - 20000);
    EXPECT_EQ(ReadText(*tree, 66, 3, 39999, 1).Numbers<int32_t>(), std::vector<int64_t>{19999});

    EXPECT_EQ(FindVIDFValues(*tree, "VIDF.letters"), nullptr);  // a CHAR array adds no key
    EXPECT_EQ(ReadText(*tree, 0).Texts(), std::vector<std::string>{""});
    for (unsigned code : {64u, 71u}) {
        SCOPED_TRACE(code);
        int32_t slots[4] = {-1, -1, -1, -1};
        EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(slots, 3 * sizeof(int32_t)), code, 0, 0, -1), 1);
        EXPECT_EQ(std::vector<int32_t>(slots, slots + 4), (std::vector<int32_t>{0, 0, 0, -1}));
    }
}

// Counts held in 16-bit fields are not signed: 40,000 sensors are 40,000 elements.
TEST_F(VidfText, SixteenBitCountsDoNotWrap) {
    const int n = 40000;
    VidfTextWriter w;
    w.Int("n_sensors", n);
    std::vector<int32_t> offsets(n);
    for (int i = 0; i < n; ++i)
        offsets[static_cast<size_t>(i)] = i % 1000;
    w.Ints("Table0.CriticalAction.offset", offsets);
    auto tree = Load(w);
    EXPECT_EQ(ReadText(*tree, 23).Numbers<int16_t>(), std::vector<int64_t>{n - 65536});
    std::vector<int64_t> got = ReadText(*tree, 61, 0).Numbers<int16_t>();
    ASSERT_EQ(got.size(), static_cast<size_t>(n));
    EXPECT_EQ(got[39999], 999);
    EXPECT_EQ(ReadText(*tree, 118, 0, 39990, -1).Numbers<int32_t>(), std::vector<int64_t>(10, 0));
}

TEST_F(VidfText, TableValuesAreCached) {
    auto tree = Load(VidfModel::Sample().ToText());
    ASSERT_NE(VIDFCache(), nullptr);
    EXPECT_EQ(VIDFCache()->size(), 0u);
    Answer first = ReadText(*tree, 66, 0);
    EXPECT_EQ(VIDFCache()->size(), 2u);  // the values and their length
    const CacheEntry *length = VIDFCache()->Find(tree.get(), 53, 0);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->number, 5);
    Answer second = ReadText(*tree, 66, 0, 1, 2);
    EXPECT_EQ(VIDFCache()->size(), 2u);
    EXPECT_EQ(second.Numbers<int32_t>(), (std::vector<int64_t>{-200, 300}));
    ReadText(*tree, 66, 1);
    EXPECT_EQ(VIDFCache()->size(), 4u);
    // Other array codes are not cached.
    ReadText(*tree, 64, 0);
    EXPECT_EQ(VIDFCache()->size(), 4u);
}

// A tree made where a freed one lay is a new description: the cache never answers for the old.
// Table numbers beyond 16 bits are read without the cache, never as another table's values.
TEST_F(VidfText, CacheKeepsTreesAndTablesApart) {
    std::optional<VIDFTree> tree;  // the same storage for each tree
    auto fill = [&](int table, const std::vector<int32_t> &values) {
        VIDFValue n;
        n.word = static_cast<uint32_t>(values.size());
        tree->Add(VIDFKey(53, table), n);
        for (int32_t v : values) {
            VIDFValue x;
            x.word = static_cast<uint32_t>(v);
            tree->Add(VIDFKey(66, table), x);
        }
    };
    tree.emplace();
    fill(0, {1, 2});
    fill(65536, {4, 5, 6});
    EXPECT_EQ(ReadText(*tree, 66, 0).Numbers<int32_t>(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(ReadText(*tree, 66, 65536).Numbers<int32_t>(), (std::vector<int64_t>{4, 5, 6}));
    tree.reset();
    tree.emplace();
    fill(0, {7, 8, 9});
    EXPECT_EQ(ReadText(*tree, 66, 0).Numbers<int32_t>(), (std::vector<int64_t>{7, 8, 9}));
}

TEST_F(VidfText, SizedDestinationsRefuseWhatDoesNotFit) {
    auto tree = Load(VidfModel::Sample().ToText());
    const char *one[1] = {nullptr};
    // Two quality names, two contact lines, five table values: one slot is too little.
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(one, sizeof one), 34, 0, 0, -1), -805);
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(one, sizeof one), 4, 0, 0, -1), -805);
    int32_t two[2] = {};
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(two, sizeof two), 66, 0, 0, -1), -805);
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(two, sizeof two), 66, 0, 0, 2), 1);
    EXPECT_EQ(two[1], -200);
    uint8_t byte = 0;
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(&byte, 1), 45, 0, 0, -1), -805);
    const char *names[2] = {};
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(names, sizeof names), 34, 0, 0, -1), 1);
    EXPECT_STREQ(names[1], "BAD");
}

// Table values are pointers only in a text table (type 1): texts in a numeric table read 0 at
// 32 bits, numbers in a text table read as empty texts.
TEST_F(VidfText, TableTypeDecidesPointerValues) {
    VidfTextWriter w;
    w.Int("Table0.tbl_type", 0)
        .Int("Table0.tbl_ele_sz", 3)
        .Strings("Table0.values", {"a", "b", "c"});
    w.Int("Table1.tbl_type", 1).Int("Table1.tbl_ele_sz", 2).Ints("Table1.values", {5, 6});
    auto tree = Load(w);
    int32_t numbers[4] = {-1, -1, -1, -1};
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(numbers, 3 * sizeof(int32_t)), 66, 0, 0, -1), 1);
    EXPECT_EQ(std::vector<int32_t>(numbers, numbers + 4), (std::vector<int32_t>{0, 0, 0, -1}));
    Answer texts = ReadText(*tree, 66, 1);
    EXPECT_EQ(texts.status, 1);
    ASSERT_EQ(texts.bytes.size(), 2 * sizeof(const char *));
    EXPECT_EQ(texts.Texts(), (std::vector<std::string>{"", ""}));
}

// Slots a file declares without values read as empty texts in a text table and in a text list,
// before the values it gives, and a table longer than its values reads 0 (null) past them.
TEST_F(VidfText, UnfilledTextSlotsReadEmpty) {
    VidfTextWriter w;
    w.Int("Table0.tbl_type", 1).Int("Table0.tbl_ele_sz", 4);
    w.Raw("Table0.values", "STRING values[3] = {\"X\"}");
    w.Raw("qual_names", "STRING qual_names[4] = {\"A\", \"B\"}");
    auto tree = Load(w);
    const char *slots[5] = {nullptr, nullptr, nullptr, nullptr, "sentinel"};
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(slots, 4 * sizeof(char *)), 66, 0, 0, -1), 1);
    EXPECT_STREQ(slots[0], "");
    EXPECT_STREQ(slots[1], "");
    EXPECT_STREQ(slots[2], "X");
    EXPECT_EQ(slots[3], nullptr);
    EXPECT_STREQ(slots[4], "sentinel");
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(slots, 2 * sizeof(char *)), 66, 0, 1, 2), 1);
    EXPECT_STREQ(slots[0], "");
    EXPECT_STREQ(slots[1], "X");
    EXPECT_EQ(ReadText(*tree, 34).Texts(), (std::vector<std::string>{"", "", "A", "B"}));
}

// The classic form with a count writes at most that many elements, also of a code that delivers
// every value; the sized form refuses a list longer than its room and writes nothing.
TEST_F(VidfText, ClassicCountsBoundEveryAnswer) {
    VidfTextWriter w;
    std::vector<int32_t> lengths(12);
    for (int i = 0; i < 12; ++i)
        lengths[static_cast<size_t>(i)] = i + 1;
    w.Int("TensorDefinition.rank", 10).Ints("TensorDefinition.rank_lengths", lengths);
    w.Strings("qual_names", {"A", "B", "C"}).Strings("CalSet0.name", {"X", "Y"});
    auto tree = Load(w);
    int32_t room[12];
    std::fill(std::begin(room), std::end(room), -1);
    EXPECT_EQ(ReadNewVIDF(tree.get(), room, 114, 0, 0, 10), 1);
    EXPECT_EQ(room[9], 10);
    EXPECT_EQ(room[10], -1);
    std::fill(std::begin(room), std::end(room), -1);
    EXPECT_EQ(ReadNewVIDF(*tree, VIDFOut(room, 10 * sizeof(int32_t)), 114, 0, 0, -1), -805);
    EXPECT_EQ(room[0], -1);
    const char *names[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(ReadNewVIDF(tree.get(), names, 34, 0, 0, 2), 1);
    EXPECT_STREQ(names[1], "B");
    EXPECT_EQ(names[2], nullptr);
    EXPECT_EQ(ReadNewVIDF(tree.get(), names, 33, 0, 0, 1), 1);
    EXPECT_STREQ(names[0], "X");
    EXPECT_STREQ(names[1], "B");
    // Without a count the answer is every value, as before.
    EXPECT_EQ(ReadNewVIDF(tree.get(), names, 34, 0, 0, -1), 1);
    EXPECT_STREQ(names[2], "C");
}

TEST_F(VidfText, ParseFailuresAndMessages) {
    std::unique_ptr<VIDFTree> tree;
    // A file that cannot be opened.
    EXPECT_EQ(ParseVIDF(&tree, dir_.file("none.V.v3").c_str()), -1);

    // Syntax errors: one message per file, the load still succeeds; no complete block gives an
    // empty tree.
    std::string broken = dir_.file("brokenV.v3");
    pallasite::testing::WriteFile(broken, "VIDF x {\n INT n_sensors = ;\n INT a = ;\n}\n");
    StdoutCapture capture;
    EXPECT_EQ(ParseVIDF(&tree, broken.c_str()), 1);
    EXPECT_EQ(ReadText(*tree, 23).status, -811);
    EXPECT_EQ(ReadText(*tree, 79).Numbers<uint8_t>(), std::vector<int64_t>{250});
    EXPECT_EQ(ParseVIDF(&tree, broken.c_str()), 1);  // same file again: quiet
    std::string other = dir_.file("otherV.v3");
    pallasite::testing::WriteFile(other, "VIDF x {\n}\n");
    EXPECT_EQ(ParseVIDF(&tree, other.c_str()), 1);
    EXPECT_EQ(capture.Finish(), "\nError in " + broken +
                                    ": Line 2 : syntax error at ';'\n\nFix VIDF before "
                                    "continuing...\n\nError in " +
                                    other +
                                    ": Line 2 : syntax error at '}'\n\nFix "
                                    "VIDF before continuing...\n");
}

TEST_F(VidfText, PrintTree) {
    VidfTextWriter w;
    w.Int("n", 5).Float("f", 1.5f).String("s", "txt").Char("c", 'q');
    auto tree = Load(w);
    StdoutCapture capture;
    PrintVIDFTree(*tree);
    EXPECT_EQ(capture.Finish(), "VIDF:\nVIDF.c - q\nVIDF.f - 1.500000\nVIDF.n - 5\nVIDF.s - txt\n");
}

}  // namespace
