#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "stdout_capture.h"
#include "test_env.h"
#include "vidf_test_util.h"
#include "vidf_writer.h"

namespace {

using pallasite::testing::TempDirectory;
using pallasite::testing::VidfBinaryBuilder;
using pallasite::testing::VidfModel;
using vidf_test::Answer;
using vidf_test::Describe;
using vidf_test::ExpectAnswer;
using vidf_test::QueryCase;
using vidf_test::ReadBinary;
using vidf_test::ReadText;
using vidf_test::Width;
using B = VidfBinaryBuilder;

class VidfBinary : public ::testing::Test {
  protected:
    void SetUp() override { ResetVIDFForTesting(); }
    void TearDown() override { ResetVIDFForTesting(); }

    // Loads the built file; the record stays empty when the load fails.
    int Load(const VidfBinaryBuilder &b, vidf_str *record) {
        std::string path = dir_.file("X2000001I");
        b.Write(path);
        return ParseOldVIDF(record, path.c_str());
    }
    // Loads the description in both formats.
    void LoadBoth(const VidfModel &m, std::unique_ptr<VIDFTree> *tree, vidf_str *record) {
        std::string text_path = dir_.file("XV.v3");
        m.ToText().Write(text_path);
        NewVIDFCache();
        ASSERT_EQ(ParseVIDF(tree, text_path.c_str()), 1);
        ASSERT_EQ(Load(m.ToBinary(), record), 1);
    }

    TempDirectory dir_;
};

TEST_F(VidfBinary, QueryTable) {
    vidf_str r;
    ASSERT_EQ(Load(VidfModel::Sample().ToBinary(), &r), 1);
    EXPECT_EQ(r.num_tbls, 2);
    EXPECT_EQ(r.num_consts, 1);
    using enum Width;
    const QueryCase cases[] = {
        {0, 0, 0, 1, 1, Text, {}, {"MISSION"}},
        {30, 1, 0, 1, 1, Text, {}, {"GAIN"}},  // the index picks the record
        {32, 0, 0, -1, 1, Text, {}, {"S0", "S1", "S2"}},
        {32, 1, 0, -1, 1, Text, {}, {"S1", "S2"}},
        {34, 0, 0, 0, 1, Text, {}, {"GOOD", "BAD"}},  // count 0 and -1: the whole field
        {36, 0, 0, 1, 1, Text21, {}, {"P"}},
        // code 4: five pointers per 400-byte element
        {4, 0, 0, 1, 1, Text, {}, {"Contact Person", "Some Institute", "", "", ""}},
        {7, 0, 0, 1, 1, I16, {2000}, {}},
        {10, 0, 0, 1, 1, I16, {0}, {}},  // two bytes in a binary file
        {23, 0, 0, -1, 1, I16, {3}, {}},
        {45, 0, 1, 2, 1, U8, {2, 3}, {}},
        {45, 0, 0, 4, -805, U8, {}, {}},   // more than the field holds
        {45, 0, 3, -1, -805, U8, {}, {}},  // first element past the field
        {45, 0, 2, -1, 1, U8, {3}, {}},
        {48, 0, 0, -1, 1, I32, {0, 100, -200}, {}},
        {52, 0, 0, 1, 1, I32, {-2}, {}},
        {52, 2, 0, 1, -807, U8, {}, {}},  // table number = T
        {52, -1, 0, 1, -807, U8, {}, {}},
        {67, 1, 0, 1, -808, U8, {}, {}},  // constant number = K
        {66, 0, 0, -1, 1, I32, {100, -200, 300, 40000, -5}, {}},
        {66, 1, 0, -1, 1, Text21, {}, {"LOW", "MID", "HIGH"}},
        {66, 1, 1, 1, 1, Text21, {}, {"MID"}},
        {62, 1, 0, -1, -806, U8, {}, {}},     // empty field
        {62, 1, 0, 1, -805, U8, {}, {}},      // an empty field is too short for any count
        {44, 0, 0, -1, 1, I32, {-1, 5}, {}},  // widened with sign, as many as code 42
        {44, 0, 1, 1, 1, I32, {5}, {}},
        {44, 0, 0, 0, 1, I32, {}, {}},  // count 0 asks for no value
        // fixed answers
        {77, 0, 0, 1, 1, U8, {0}, {}},
        {79, 0, 0, 1, 1, U8, {250}, {}},
        {83, 0, 0, 1, 1, I16, {0}, {}},
        {93, 0, 0, 1, 1, I32, {0}, {}},
        {94, 0, 0, 1, 1, I16, {1}, {}},
        {96, 0, 0, 1, 1, I16, {1}, {}},
        {111, 0, 0, 1, 1, I16, {1}, {}},
        {112, 0, 0, 1, 1, U8, {1}, {}},
        {110, 0, 0, -1, 1, U8, {0, 0}, {}},
        {118, 0, 0, -1, 1, I32, {0, 0, 0}, {}},
        {128, 0, 0, -1, 1, U8, {0, 0}, {}},
        {74, 0, 0, 1, -806, U8, {}, {}},  // no binary field
        {200, 0, 0, 1, -806, U8, {}, {}},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(Describe(c));
        ExpectAnswer(ReadBinary(r, c.code, c.index, c.first, c.count), c);
    }
    // The version needs no file at all.
    vidf_str empty;
    EXPECT_FLOAT_EQ(ReadBinary(empty, 72).Float(), 2.1f);
    EXPECT_FLOAT_EQ(ReadBinary(r, 95).Float(), 0.0f);
    // Text pointers point into the record's data block.
    Answer names = ReadBinary(r, 32, 2, 0, 1);
    const char *p = VIDFElements<const char *>(names.bytes)[0];
    EXPECT_EQ(p, reinterpret_cast<const char *>(r.data.data()) + r.offsets[32] + 2 * 80);
}

// Every field a binary file cannot hold has its fixed answer, written without the file.
TEST_F(VidfBinary, FixedAnswersOfTheLaterCodes) {
    struct Group {
        std::vector<unsigned> codes;
        std::string bytes;
    };
    const Group groups[] = {
        {{77,  78,  82,  84,  85,  86,  87,  88,  89,  90,  92,  98,
          100, 101, 102, 103, 104, 107, 119, 120, 121, 122, 123, 124},
         B::U8({0})},
        {{79, 80, 81}, B::U8({250})},
        {{83, 91, 97, 105, 106, 113, 115, 125}, B::I16({0})},
        {{93, 108, 114, 126, 127, 95, 109, 116, 117}, B::I32({0})},  // 32-bit 0 and float 0.0
        {{94, 96, 99, 111}, B::I16({1})},
        {{112}, B::U8({1})},
    };
    vidf_str empty;
    std::vector<unsigned> fixed;
    for (const Group &g : groups) {
        for (unsigned code : g.codes) {
            SCOPED_TRACE(code);
            Answer a = ReadBinary(empty, code);
            EXPECT_EQ(a.status, 1);
            EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.end()), g.bytes);
            fixed.push_back(code);
        }
    }
    fixed.push_back(72);
    // The others are read from the file, or have no binary answer.
    for (unsigned code = 0; code <= kVIDFMaxFieldCode + 1; ++code) {
        SCOPED_TRACE(code);
        VIDFFixedAnswer answer{};
        bool expected = std::find(fixed.begin(), fixed.end(), code) != fixed.end();
        EXPECT_EQ(VIDFBinaryFixedAnswer(code, &answer), expected);
    }
}

TEST_F(VidfBinary, CountsFromTheFileNeedNoMatchingField) {
    VidfModel m = VidfModel::Sample();
    m.sensors.resize(12);
    vidf_str r;
    ASSERT_EQ(Load(m.ToBinary(), &r), 1);
    EXPECT_EQ(ReadBinary(r, 118).Numbers<int32_t>(), std::vector<int64_t>(12, 0));
    // Code 42 claims more pitch-angle tables than field 44 holds: only what it holds is read.
    VidfBinaryBuilder b = VidfModel::Sample().ToBinary();
    b.General(42, B::I16({9}));
    ASSERT_EQ(Load(b, &r), 1);
    EXPECT_EQ(ReadBinary(r, 44).Numbers<int32_t>(), (std::vector<int64_t>{-1, 5}));
}

TEST_F(VidfBinary, TagsAndDiskReads) {
    vidf_str r;
    EXPECT_EQ(Load(VidfModel::Sample().ToBinary().Tag(std::string("V2.1abcd", 8)), &r), 1);
    EXPECT_STREQ(r.version, "V2.1abcd");
    EXPECT_EQ(Load(VidfModel::Sample().ToBinary().Tag("V2.0\0\0\0\0"), &r), -802);
    EXPECT_EQ(ParseOldVIDF(&r, dir_.file("missing").c_str()), -809);

    ASSERT_EQ(Load(VidfModel::Sample().ToBinary(), &r), 1);
    int16_t year = 0;
    EXPECT_EXIT(
        {
            int res = read_idf(&r, 1, &year, 7, 0, 0, 1);
            std::exit(res == -810 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "read_idf_disk no longer supported!!!");
    EXPECT_EQ(read_idf(&r, 0, &year, 7, 0, 0, 1), 1);
    EXPECT_EQ(year, 2000);
    int16_t day = 0;
    EXPECT_EQ(read_idf_mem(&r, &day, 8, 0, 0, 1), 1);
    EXPECT_EQ(day, 1);

    vidf_str *made = nullptr;
    ASSERT_EQ(create_struct(&made), 1);
    EXPECT_EQ(made->num_tbls, 0);
    EXPECT_EQ(made->data.size(), 0u);
    free_vidf_str(made);
    delete_vidf_str(made);
    free_vidf_str(&r);
    EXPECT_EQ(r.data.size(), 0u);
    EXPECT_EQ(r.num_tbls, 0);
    EXPECT_STREQ(r.version, "");
}

// Malformed files fail to load and leave nothing to read; reads never leave the data block.
TEST_F(VidfBinary, MalformedFiles) {
    const std::string whole = VidfModel::Sample().ToBinary().Build();
    vidf_str r;
    // Every cut of the file fails.
    for (size_t size = 0; size < whole.size(); size += (size < 400 ? 1 : 37)) {
        SCOPED_TRACE(size);
        EXPECT_LT(Load(VidfModel::Sample().ToBinary().TruncateAt(size), &r), 0);
        EXPECT_TRUE(r.data.empty());
        EXPECT_EQ(ReadBinary(r, 23).status, -806);
    }
    struct Case {
        const char *what;
        VidfBinaryBuilder builder;
        int status;
    };
    auto base = [] { return VidfModel::Sample().ToBinary(); };
    const Case cases[] = {
        {"general block longer than 72 offsets", base().ExtraGeneralOffsets(1), -802},
        {"general length not whole offsets", base().GeneralLength(287), -802},
        {"general length past the file", base().GeneralLength(0x7fffffff), -802},
        {"general offset past the data", base().GeneralOffset(20, 100000), -802},
        {"table length past the file", base().TableLength(0xfffffff0), -803},
        {"table offset past the data", base().TableOffset(3, 100000), -803},
        {"constant length past the file", base().ConstantLength(4000000), -804},
        {"data length past the file", base().DataLength(0xffffffff), -802},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.builder, &r), c.status);
        EXPECT_TRUE(r.data.empty());
    }

    // Offsets inside the data but out of order, and counts beyond the offset blocks, read as
    // empty fields.
    ASSERT_EQ(Load(base().GeneralOffset(23, 0).GeneralOffset(24, 0).GeneralOffset(23, 5), &r), 1);
    EXPECT_EQ(ReadBinary(r, 23).status, -806);
    ASSERT_EQ(Load(base().TableCount(1000), &r), 1);
    EXPECT_EQ(ReadBinary(r, 52, 999).status, -806);
    EXPECT_EQ(ReadBinary(r, 52, 1).status, 1);
    // Text records beyond the field.
    ASSERT_EQ(Load(base(), &r), 1);
    EXPECT_EQ(ReadBinary(r, 30, 2, 0, 1).status, -805);
    EXPECT_EQ(ReadBinary(r, 30, 5, 0, -1).status, -805);
    EXPECT_EQ(ReadBinary(r, 4, 0, 1, 1).status, -805);
}

// Damaged files of either format load or fail, and every query on what loaded stays inside it
// (the sanitizer build checks the reads).
TEST_F(VidfBinary, DamagedFilesAnswerEveryCodeSafely) {
    auto query_all = [](auto &&read) {
        for (unsigned code = 0; code <= 130; ++code) {
            for (int index : {-1, 0, 1, 2, 40})
                for (int32_t count : {-1, 0, 1, 7})
                    read(code, index, 1u, count), read(code, index, 0u, count);
        }
    };
    const std::string good = VidfModel::Sample().ToBinary().Build();
    vidf_str r;
    for (size_t at = 8; at < good.size(); at += 3) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        std::string path = dir_.file("damagedI");
        pallasite::testing::WriteFile(path, bad);
        if (ParseOldVIDF(&r, path.c_str()) != 1)
            continue;
        query_all([&](unsigned c, int i, uint32_t f, int32_t n) { ReadBinary(r, c, i, f, n); });
    }
    const std::string text = VidfModel::Sample().ToText().Text();
    pallasite::testing::StdoutCapture quiet;
    NewVIDFCache();
    for (size_t at = 0; at < text.size(); at += text.size() / 23) {
        std::string path = dir_.file("damagedV.v3");
        pallasite::testing::WriteFile(path, text.substr(0, at) + "}" + text.substr(at + 1));
        std::unique_ptr<VIDFTree> tree;
        ASSERT_EQ(ParseVIDF(&tree, path.c_str()), 1);
        query_all([&](unsigned c, int i, uint32_t f, int32_t n) { ReadText(*tree, c, i, f, n); });
    }
}

// A table of a calibration set (variable -1) has one format and offset per sensor in both
// formats, however many status bytes there are; a classic read sized by the sensors is not
// overrun.
TEST_F(VidfBinary, CalibrationSetTablesHaveOneElementPerSensor) {
    VidfModel m = VidfModel::Sample();
    m.statuses.resize(6, {"X", 0});  // more status bytes than sensors
    m.tables[0].var = -1;
    std::unique_ptr<VIDFTree> tree;
    vidf_str r;
    ASSERT_NO_FATAL_FAILURE(LoadBoth(m, &tree, &r));
    EXPECT_EQ(ReadText(*tree, 57, 0).Numbers<int8_t>(), std::vector<int64_t>{-1});
    for (unsigned code : {63u, 64u}) {
        SCOPED_TRACE(code);
        Answer t = ReadText(*tree, code, 0);
        EXPECT_EQ(t.status, 1);
        EXPECT_EQ(t.bytes, ReadBinary(r, code, 0).bytes);
        EXPECT_EQ(t.bytes.size(), (code == 63 ? 1u : 4u) * m.sensors.size());
    }
    int32_t offsets[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(ReadNewVIDF(tree.get(), offsets, 64, 0, 0, -1), 1);
    EXPECT_EQ(std::vector<int32_t>(offsets, offsets + 5),
              (std::vector<int32_t>{10, 20, 30, -1, -1}));
    // A mode-dependent table (variable 5) has one element per status byte.
    EXPECT_EQ(ReadText(*tree, 63, 1).bytes.size(), m.statuses.size());
}

// The same description as text and as binary answers alike, except where the formats differ
// by design.
TEST_F(VidfBinary, TextAndBinaryAnswerAlike) {
    VidfModel m = VidfModel::Sample();
    std::unique_ptr<VIDFTree> tree;
    vidf_str r;
    ASSERT_NO_FATAL_FAILURE(LoadBoth(m, &tree, &r));

    struct Query {
        unsigned code;
        int index;
        uint32_t first;
        int32_t count;
    };
    std::vector<Query> queries;
    for (unsigned c :
         {0u,  1u,  2u,  3u,  7u,  8u,  9u,  11u, 12u, 13u, 14u, 15u, 16u,  17u,  18u, 19u,
          20u, 21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u, 35u, 36u, 37u,  38u,  39u, 40u,
          41u, 42u, 72u, 78u, 79u, 80u, 81u, 82u, 95u, 96u, 97u, 98u, 111u, 112u, 119u})
        queries.push_back({c, 0, 0, 1});
    for (unsigned c : {31u, 43u, 44u, 45u, 46u, 47u, 48u, 49u, 50u, 51u, 34u, 110u, 118u, 128u})
        queries.push_back({c, 0, 0, -1});
    for (unsigned c : {31u, 45u, 48u, 49u})
        queries.push_back({c, 0, 1, 1});
    for (int i : {0, 1}) {
        queries.push_back({30, i, 0, 1});
        queries.push_back({33, i, 0, 1});
        for (unsigned c : {52u, 53u, 54u, 57u, 58u, 59u})
            queries.push_back({c, i, 0, 1});
        for (unsigned c : {60u, 61u, 63u, 64u, 66u})
            queries.push_back({c, i, 0, -1});
    }
    for (int i : {0, 1, 2})
        queries.push_back({32, i, 0, 1});
    queries.push_back({62, 0, 0, -1});
    queries.push_back({65, 0, 0, -1});
    queries.push_back({66, 0, 1, 2});
    queries.push_back({66, 1, 2, 1});
    queries.push_back({67, 0, 0, 1});
    queries.push_back({70, 0, 0, -1});
    queries.push_back({71, 0, 0, -1});

    for (const Query &q : queries) {
        SCOPED_TRACE("code " + std::to_string(q.code) + " index " + std::to_string(q.index) +
                     " first " + std::to_string(q.first) + " count " + std::to_string(q.count));
        Answer t = ReadText(*tree, q.code, q.index, q.first, q.count);
        Answer b = ReadBinary(r, q.code, q.index, q.first, q.count);
        EXPECT_EQ(t.status, 1);
        EXPECT_EQ(b.status, 1);
        const VIDFFieldInfo *info = VIDFFieldInfoOf(q.code);
        bool texts = info->width == VIDFWidth::Text || (q.code == 66 && q.index == 1);
        if (texts)
            EXPECT_EQ(t.Texts(info->record ? info->record : 21),
                      b.Texts(info->record ? info->record : 21));
        else
            EXPECT_EQ(t.bytes, b.bytes);
    }

    // Where the formats differ by design, each follows its own rule.
    EXPECT_EQ(ReadText(*tree, 4).Texts().size(), 2u);         // every contact line
    EXPECT_EQ(ReadBinary(r, 4, 0, 0, 1).Texts().size(), 5u);  // five records per element
    EXPECT_EQ(ReadText(*tree, 10).bytes.size(), 4u);
    EXPECT_EQ(ReadBinary(r, 10, 0, 0, 1).bytes.size(), 2u);
    EXPECT_EQ(ReadText(*tree, 45, 0, 0, 0).bytes.size(), 0u);  // count 0: no element
    EXPECT_EQ(ReadBinary(r, 45, 0, 0, 0).bytes.size(), 3u);    // count 0: the whole field
    EXPECT_EQ(ReadText(*tree, 5).bytes.size(), 1u);
    EXPECT_EQ(ReadBinary(r, 5).status, -806);  // the sample writes no comment count
}

}  // namespace
