// Conversion runs end to end on small data sets written for each test: the products byte for
// byte, the errors, the edges of the period, the continuation on a change of samples per record,
// guest mode and the expansion to all sensors of a group.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../orve/companion_fixture.h"
#include "../orve/orve_test_util.h"
#include "catalogue_backends.h"
#include "child_output.h"
#include "conversion_fixture.h"
#include "convert/continuation.h"
#include "convert/label_writer.h"
#include "convert/pallasite_error.h"
#include "convert/pds_data.h"
#include "convert/run.h"
#include "convert/run_codes.h"
#include "convert/tab_data.h"
#include "odl_reader.h"
#include "orve/orve.h"
#include "test_env.h"

namespace {

using pallasite::testing::CatalogueBackend;
using pallasite::testing::CataloguedSource;
using pallasite::testing::ConversionFixture;
using pallasite::testing::CsvFieldCount;
using pallasite::testing::CsvRows;
using pallasite::testing::LabelValue;
using pallasite::testing::OdlLabel;
using pallasite::testing::OrveDataFile;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::OrveHeader;
using pallasite::testing::OrveHeaderFile;
using pallasite::testing::OrveLayout;
using pallasite::testing::ParseOdl;
using pallasite::testing::PathExists;
using pallasite::testing::ReadFile;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;
using pallasite::testing::VidfCalSet;
using pallasite::testing::VidfModel;
using pallasite::testing::VidfStatus;
using pallasite::testing::WriteChainStandIn;
using pallasite::testing::WriteFile;

constexpr OrveLayout kLayout{.max_nss = 1, .data_len = 32, .nano = false, .width = 8};
constexpr int kDay = 10, kYear = 2001;
constexpr int kFirstMs = 3600000;  // 01:00:00

// Two 8-bit sensors sampled together, two steps per record (as the reading tests use), quality
// names GOOD and BAD, and optionally two status bytes.
VidfModel Model(bool modes = false) {
    VidfModel m = orve_test::TwoSensorModel(kLayout);
    if (modes)
        m.statuses = {{"Mode A", 4}, {"Mode B", 4}};
    return m;
}

// A header of `steps` steps for both sensors, qualities 7 and 8, and the mode bytes.
OrveHeader Header(std::vector<uint16_t> steps = {3, 5}, std::vector<uint8_t> modes = {}) {
    OrveHeader h;
    h.Year(kYear).Day(kDay).Times(1000, 0, 0, 0).Steps(steps).Sensors({0, 1}).Quality({7, 8});
    if (!modes.empty())
        h.Modes(modes);
    return h;
}

// Record r of a file: sensor s's value j is 10 r + 4 s + j.
OrveDataRecord Record(uint32_t ms, uint32_t header, int r, int steps = 2) {
    std::vector<uint32_t> samples;
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < steps; ++j)
            samples.push_back(static_cast<uint32_t>(10 * r + 4 * s + j));
    OrveDataRecord rec;
    rec.Time(ms).Offsets({header}).AddSet({.samples = samples});
    return rec;
}

// One file of `count` records two seconds apart from `first` (ms of day), catalogued from there
// to `end` (-1: 2 s after the last record's begin). Returns the stem of its names.
std::string OneFile(ConversionFixture &f, int count, std::vector<uint8_t> modes = {},
                    int first = kFirstMs, int end = -1) {
    OrveHeaderFile headers;
    OrveDataFile data(kLayout);
    const uint32_t hi = headers.Add(Header({3, 5}, modes));
    for (int r = 0; r < count; ++r)
        data.Add(Record(static_cast<uint32_t>(first + 2000 * r), hi, r));
    data.Add(OrveDataRecord::NextFile());
    return f.set().AddFile({kYear, kDay, first},
                           {kYear, kDay, end >= 0 ? end : first + 2000 * count}, headers, data);
}

// Two files of two records each, at 01:00:00 and 01:01:00 (records two seconds apart, tags 0 to
// 3), each catalogued up to its last sample's end (the first, with first_end, up to that many ms
// after its begin).
void TwoFiles(ConversionFixture &f, int first_end = 3000) {
    for (int file = 0; file < 2; ++file) {
        OrveHeaderFile headers;
        OrveDataFile data(kLayout);
        const uint32_t hi = headers.Add(Header());
        const int first = kFirstMs + 60000 * file;
        for (int i = 0; i < 2; ++i)
            data.Add(Record(static_cast<uint32_t>(first + 2000 * i), hi, 2 * file + i));
        data.Add(OrveDataRecord::NextFile());
        f.set().AddFile({kYear, kDay, first}, {kYear, kDay, first + (file ? 3000 : first_end)},
                        headers, data);
    }
}

// The PIDF: unit 3 (no tables: the values as read), two sensors in group 1 of the given source
// kinds ('S': SCF data), the data-quality section on unit 3, and two modes.
void Pidf(ConversionFixture &f, char source0 = 'V', char source1 = 'V') {
    f.pidf().AddUnit(3, {.short_description = "cnt", .long_description = "counts",
                         .label = "1/s"});
    f.pidf().AddSensor({.name = "Alpha", .group = 1, .units = {3}, .source = source0});
    f.pidf().AddSensor({.name = "Beta", .group = 1, .units = {3}, .source = source1});
    f.pidf().AddMode({.name = "mode a", .units = {3}});
    f.pidf().AddMode({.name = "mode b", .units = {3}});
    f.pidf().String("DataQual.name", "dq").Int("DataQual.num_units", 1).Ints(
        "DataQual.unit_number", {3});
    f.pidf().Int("data_type_mask", 0x13);
}

std::time_t FixedClock() { return 1797123723; }  // 2026-12-13T01:02:03Z

class RunTest : public ::testing::Test {
  protected:
    void SetUp() override { SetLabelClockForTesting(FixedClock); }
    void TearDown() override {
        SetLabelClockForTesting(nullptr);
        SetContinuationProgramForTesting("");
        SetAtProgramForTesting("at");
    }
};

// The product's rows agree with its label: FILE_RECORDS and ROWS count them, and every row has
// the label's number of fields (six, ITEMS values, and the quality column when FIELDS is 8).
void ExpectConsistentProduct(const ConversionFixture &f, size_t want_rows) {
    const std::string csv = f.Product(".CSV"), label = f.Product(".LBL");
    ASSERT_FALSE(csv.empty());
    ASSERT_FALSE(label.empty());
    const std::vector<std::string> rows = CsvRows(csv);
    EXPECT_EQ(rows.size(), want_rows);
    EXPECT_EQ(LabelValue(label, "FILE_RECORDS"), std::to_string(rows.size()));
    EXPECT_EQ(LabelValue(label, "ROWS"), std::to_string(rows.size()));
    const size_t items = std::stoul(LabelValue(label, "ITEMS"));
    const size_t quality = LabelValue(label, "FIELDS") == "8" ? 1 : 0;
    for (const std::string &row : rows)
        EXPECT_EQ(CsvFieldCount(row), 6 + items + quality) << row;
}

// A stand-in program: a shell script that appends its arguments (and its standard input, when
// `read_input`) to `log` and ends with `status`.
std::string StandIn(const TempDirectory &dir, const std::string &name, const std::string &log,
                    int status, bool read_input, const std::string &extra = "") {
    const std::string path = dir.file(name);
    WriteFile(path, "#!/bin/sh\necho \"$@\" >> '" + log + "'\n" +
                        (read_input ? "cat >> '" + log + "'\n" : "") + extra + "exit " +
                        std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

}  // namespace

TEST_F(RunTest, GoldenProductOfTwoItems) {
    ConversionFixture f(Model(), kLayout);
    OneFile(f, 3);
    Pidf(f);
    f.AddItem(0);
    f.AddItem(1);
    f.doc().pdsData()->setDataFormat("F7.1");
    f.doc().pdsData()->setFileNamePrefix("t");
    f.Period(kYear, kDay, 3600, 3700);
    ASSERT_EQ(f.Run(), 0) << f.error();
    EXPECT_EQ(f.ProductName(), "T20010100100CNTS01");
    // Each record's two values per sensor as read (unit 3 has no tables), the header's quality
    // byte of each sensor in the quality column (RETURN_DATA_QUALITY unset counts as on).
    const std::string span[] = {"2001-010T01:00:00.000,2001-010T01:00:01.000,",
                                "2001-010T01:00:02.000,2001-010T01:00:03.000,",
                                "2001-010T01:00:04.000,2001-010T01:00:05.000,"};
    EXPECT_EQ(f.Product(".CSV"),
              span[0] + "\"SENSOR\",1,\"Alpha\",\"1/s\",    0.0,    1.0,7\r\n" +  //
                  span[0] + "\"SENSOR\",1,\"Beta\",\"1/s\",    4.0,    5.0,8\r\n" +   //
                  span[1] + "\"SENSOR\",1,\"Alpha\",\"1/s\",   10.0,   11.0,7\r\n" +  //
                  span[1] + "\"SENSOR\",1,\"Beta\",\"1/s\",   14.0,   15.0,8\r\n" +   //
                  span[2] + "\"SENSOR\",1,\"Alpha\",\"1/s\",   20.0,   21.0,7\r\n" +  //
                  span[2] + "\"SENSOR\",1,\"Beta\",\"1/s\",   24.0,   25.0,8\r\n");
    // The label line for line, with the creation time fixed.
    const std::string dir = PALLASITE_GOLDEN_DIR;
    std::ifstream golden(dir + "/run_two_items.txt");
    ASSERT_TRUE(golden);
    std::vector<std::string> want;
    for (std::string line; std::getline(golden, line);)
        want.push_back(line);
    const std::vector<std::string> got = CsvRows(f.Product(".LBL"));
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "label line " << i + 1;
    ExpectConsistentProduct(f, 6);
    EXPECT_EQ(f.notices(), (std::vector<std::string>{
                               "Status: The file T20010100100CNTS01.CSV has been generated."}));
}

// The fields of a CSV row whose quoted texts hold no comma.
std::vector<std::string> Fields(const std::string &row) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(row.substr(start, comma - start));
    fields.push_back(row.substr(start));
    return fields;
}

// For each DATA_FORMAT, with values that fit it (0 to 25): the label's byte counts hold the
// product: every value fits in ITEM_BYTES, the VALUES field (its values and the commas between
// them) in that field's BYTES, and every row with its CR LF in ROW_BYTES.
TEST_F(RunTest, LabelByteCountsHoldEveryRowOfWideFormats) {
    const struct {
        const char *format;
        unsigned long item_bytes;
    } cases[] = {
        {"E13.6", 14},   // the rule: 6 + 8
        {"F7.1", 13},    // 1 + 12
        {"I5", 12},      // 12
        {"E28.1", 28},   // the width: 1 + 8 = 9 is too small for "%28.1e"
        {"F32.1", 32},   // 1 + 12 = 13 < 32
        {"E20.6", 20},   // 6 + 8 = 14 < 20
        {"I12.20", 21},  // "%12.20d" writes 20 digits and maybe a sign
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        ConversionFixture f(Model(), kLayout);
        OneFile(f, 3);
        Pidf(f);
        f.AddItem(0);
        f.AddItem(1);
        f.doc().pdsData()->setDataFormat(c.format);
        f.Period(kYear, kDay, 3600, 3700);
        ASSERT_EQ(f.Run(), 0) << f.error();
        OdlLabel label;
        std::string error;
        ASSERT_TRUE(ParseOdl(f.Product(".LBL"), &label, &error)) << error;
        const std::vector<std::string> bytes = label.Find("SPREADSHEET/FIELD", "BYTES");
        ASSERT_EQ(bytes.size(), 8u);  // the quality column is on
        const unsigned long item_bytes =
            std::stoul(label.Find("SPREADSHEET/FIELD", "ITEM_BYTES").at(0));
        const unsigned long items = std::stoul(label.Find("SPREADSHEET/FIELD", "ITEMS").at(0));
        const unsigned long values_bytes = std::stoul(bytes[6]);
        const unsigned long row_bytes = std::stoul(label.Find("SPREADSHEET", "ROW_BYTES").at(0));
        EXPECT_EQ(item_bytes, c.item_bytes);
        // VALUES = n w + n - 1, ROW_BYTES = VALUES + 168 + w + 1 (the quality column).
        EXPECT_EQ(values_bytes, items * item_bytes + items - 1);
        EXPECT_EQ(row_bytes, values_bytes + 168 + item_bytes + 1);
        const std::vector<std::string> rows = CsvRows(f.Product(".CSV"));
        ASSERT_EQ(rows.size(), 6u);
        for (const std::string &row : rows) {
            const std::vector<std::string> fields = Fields(row);
            ASSERT_EQ(fields.size(), 6 + items + 1) << row;
            std::string values;
            for (size_t i = 6; i < 6 + items; ++i) {
                EXPECT_LE(fields[i].size(), item_bytes) << fields[i];
                values += (i > 6 ? "," : "") + fields[i];
            }
            EXPECT_LE(values.size(), values_bytes) << values;
            EXPECT_LE(row.size() + 2, row_bytes) << row;
        }
    }
}

// Quotes, control characters and bytes above 127 in the label settings and in the PIDF's short
// description of the first item's unit are made safe as the CSV's names are; the NOTE keeps its
// lines; the label reads as ODL with the cleaned texts.
TEST_F(RunTest, LabelTextsFromSettingsAndPidfAreMadeSafe) {
    ConversionFixture f(Model(), kLayout);
    OneFile(f, 1);
    f.pidf().AddUnit(3,
                     {.short_description = "n\"\"", .long_description = "counts", .label = "1/s"});
    f.pidf().AddSensor({.name = "Alpha", .group = 1, .units = {3}, .source = 'V'});
    f.pidf().AddSensor({.name = "Beta", .group = 1, .units = {3}, .source = 'V'});
    f.AddItem(0);
    PDS_Data *pds = f.doc().pdsData();
    pds->setFileNamePrefix("t");
    pds->setDataSetId("set \"A\"\x1b");
    pds->setMissionName("M\tX\xe9");
    pds->setNote("first \"line\"\r\nsecond\ttab");
    pds->setDescription("d\x01");
    f.doc().setReturnDataQuality(0);
    f.Period(kYear, kDay, 3600, 3700);
    ASSERT_EQ(f.Run(), 0) << f.error();
    // The short name n"" keeps its last character ("n_\""); the product name cleans it.
    EXPECT_EQ(f.ProductName(), "T20010100100N__S01");
    OdlLabel label;
    std::string error;
    ASSERT_TRUE(ParseOdl(f.Product(".LBL"), &label, &error)) << error;
    EXPECT_EQ(label.Value("DATA_SET_ID"), "SET 'A' ");
    EXPECT_EQ(label.Value("STANDARD_DATA_PRODUCT_ID"), "T_N_'");
    EXPECT_EQ(label.Value("MISSION_NAME"), "M X ");
    EXPECT_EQ(label.Value("NOTE"), "\r\n    first 'line'\r\n    second tab");
    EXPECT_EQ(label.Value("DESCRIPTION"), "\r\n    d ");
}

// A start whose second of day passes the day ("-BTime 2001/009:25:00:00" gives 90000 on day 9)
// is the run's start at day 10, 01:00: the product is named from that, as its label starts.
TEST_F(RunTest, ProductIsNamedFromTheNormalisedStart) {
    ConversionFixture f(Model(), kLayout);
    OneFile(f, 3);
    Pidf(f);
    f.AddItem(0);
    f.doc().pdsData()->setFileNamePrefix("t");
    f.Period(kYear, kDay - 1, 86400 + 3600, 86400 + 3700);  // 25:00:00 to 25:01:40
    ASSERT_EQ(f.Run(), 0) << f.error();
    EXPECT_EQ(f.ProductName(), "T20010100100CNTS01");
    EXPECT_EQ(LabelValue(f.Product(".LBL"), "START_TIME"), "2001-010T01:00:00.000");
}

TEST_F(RunTest, ErrorsBeforeTheProductTouchNoFile) {
    struct Case {
        const char *what;
        int code;
        std::function<void(ConversionFixture &)> setup;
        char source0 = 'V', source1 = 'V';
    } cases[] = {
        {"no items", plx_code::kNoDataItems, [](ConversionFixture &) {}},
        {"SCF item among ORVE items", plx_code::kMixedSources,
         [](ConversionFixture &f) {
             f.AddItem(0);
             f.AddItem(1);
         },
         'V', 'S'},
        {"SCF items only", plx_code::kMixedSources, [](ConversionFixture &f) { f.AddItem(0); },
         's', 'V'},
        {"DATA_FORMAT Es", plx_code::kBadDataFormat,
         [](ConversionFixture &f) {
             f.AddItem(0);
             f.doc().pdsData()->setDataFormat("Es");
         }},
        {"DATA_FORMAT too wide", plx_code::kBadDataFormat,
         [](ConversionFixture &f) {
             f.AddItem(0);
             f.doc().pdsData()->setDataFormat("E29.6");
         }},
        {"data unit position 0", plx_code::kBadUnitPosition,
         [](ConversionFixture &f) { f.AddItem(0, 0, 0); }},
        {"data unit past the list", plx_code::kBadUnitPosition,
         [](ConversionFixture &f) { f.AddItem(0, 0, 2); }},
        {"scan unit position 0", plx_code::kBadUnitPosition,
         [](ConversionFixture &f) {
             f.pidf().Int("Sensor0.scan_block_info", 0).AddScan({{.units_index = 3}});
             f.AddItem(0, 0, 1, 0);
         }},
        {"scan unit past the list", plx_code::kBadUnitPosition,
         [](ConversionFixture &f) {
             f.pidf().Int("Sensor0.scan_block_info", 0).AddScan({{.units_index = 3}});
             f.AddItem(0, 0, 1, 2);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ConversionFixture f(Model(), kLayout);
        OneFile(f, 2);
        Pidf(f, c.source0, c.source1);
        f.Period(kYear, kDay, 3600, 3700);
        c.setup(f);
        // An older product of the same name must survive.
        WriteFile(f.work() + "/OLD.LBL", "old");
        EXPECT_EQ(f.Run(), c.code);
        EXPECT_NE(f.error().find("run.PLX  "), std::string::npos) << f.error();
        EXPECT_EQ(f.WorkFiles(), std::vector<std::string>{"OLD.LBL"});
    }
}

TEST_F(RunTest, AFailedWriteRemovesTheProduct) {
    if (!PathExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ConversionFixture f(Model(), kLayout);
    OneFile(f, 3);
    Pidf(f);
    f.AddItem(0);
    f.doc().pdsData()->setFileNamePrefix("t");
    f.Period(kYear, kDay, 3600, 3700);
    ASSERT_EQ(::symlink("/dev/full", (f.work() + "/T20010100100CNTS01.CSV").c_str()), 0);
    EXPECT_EQ(f.Run(), plx_code::kWriteCsv) << f.error();
    EXPECT_EQ(f.WorkFiles(), std::vector<std::string>{});
    EXPECT_EQ(f.doc().pdsData()->dataFile(), nullptr);
}

TEST_F(RunTest, APeriodWithoutDataWritesNothing) {
    {
        SCOPED_TRACE("no data file covers the period");
        ConversionFixture f(Model(), kLayout);
        OneFile(f, 2);
        Pidf(f);
        f.AddItem(0);
        f.Period(kYear, kDay, 3700, 3800);
        EXPECT_EQ(f.Run(), ORVE_NO_DATA);
        EXPECT_EQ(f.error(), "run.PLX  Database code : No data found in database.\n\n");
        EXPECT_EQ(f.WorkFiles(), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("a data file covers the period, no record lies in it");
        ConversionFixture f(Model(), kLayout);
        OrveHeaderFile headers;
        OrveDataFile data(kLayout);
        const uint32_t hi = headers.Add(Header());
        for (int r = 0; r < 3; ++r)
            data.Add(Record(static_cast<uint32_t>(kFirstMs + (r < 2 ? 2000 * r : 40000)), hi, r));
        data.Add(OrveDataRecord::NextFile());
        f.set().AddFile({kYear, kDay, kFirstMs}, {kYear, kDay, kFirstMs + 41000}, headers, data);
        Pidf(f);
        f.AddItem(0);
        f.Period(kYear, kDay, 3604, 3620);  // between the second and the third record
        EXPECT_EQ(f.Run(), 0) << f.error();
        EXPECT_EQ(f.WorkFiles(), std::vector<std::string>{});
        EXPECT_EQ(f.doc().fileCreated(), 0);
        EXPECT_EQ(f.notices(),
                  (std::vector<std::string>{"User Beware: No data was processed for the time "
                                            "period selected; therefore, no file was generated."}));
    }
}

TEST_F(RunTest, ARecordAtTheStopTimeToTheNanosecondIsConverted) {
    for (int32_t stop_ns : {0, -1}) {
        ConversionFixture f(Model(), kLayout);
        OneFile(f, 3);
        Pidf(f);
        f.AddItem(0);
        f.doc().setReturnDataQuality(0);
        // The second record begins at 01:00:02.000.
        if (stop_ns == 0)
            f.Period(kYear, kDay, 3600, 3602);
        else
            f.Period(kYear, kDay, 3600, 3601, 0, 999999999);
        ASSERT_EQ(f.Run(), 0) << f.error();
        ExpectConsistentProduct(f, stop_ns == 0 ? 2 : 1);
    }
}

TEST_F(RunTest, APeriodAcrossTwoFiles) {
    ConversionFixture f(Model(), kLayout);
    TwoFiles(f);
    Pidf(f);
    f.AddItem(0);
    f.doc().setReturnDataQuality(0);
    f.Period(kYear, kDay, 3600, 3700);
    ASSERT_EQ(f.Run(), 0) << f.error();
    ExpectConsistentProduct(f, 4);
    const std::vector<std::string> rows = CsvRows(f.Product(".CSV"));
    EXPECT_EQ(rows.front().substr(0, 22), "2001-010T01:00:00.000,");
    EXPECT_EQ(rows.back().substr(0, 22), "2001-010T01:01:02.000,");
}

TEST_F(RunTest, ModeRowsAreCountedAndHaveTheFieldsOfADataRow) {
    for (int quality : {0, -1}) {
        ConversionFixture f(Model(true), kLayout);
        OneFile(f, 3, {1, 2});
        Pidf(f);
        f.AddItem(0, 0x10);
        f.doc().setReturnDataQuality(static_cast<int8_t>(quality));
        f.Period(kYear, kDay, 3600, 3700);
        ASSERT_EQ(f.Run(), 0) << f.error();
        const std::string csv = f.Product(".CSV");
        size_t modes = 0;
        for (const std::string &row : CsvRows(csv))
            modes += row.find("\"MODE DATA\",4,") != std::string::npos;
        EXPECT_GT(modes, 0u) << csv;
        EXPECT_EQ(modes % 2, 0u);
        ExpectConsistentProduct(f, 3 + modes);
        const std::string label = f.Product(".LBL");
        EXPECT_NE(label.find("           MODE DATA    - instrument status (mode) data\r\n"),
                  std::string::npos);
    }
}

// The description's names in the rows and the label, from either format. A binary record filled
// to its 80 characters has no terminator: the mode name ends there (its trailing blanks dropped,
// the next record not read on) and a full quality name is kept whole. A quality value beyond
// the names the description gives is listed with an empty name.
TEST_F(RunTest, DescriptionNamesFromATextOrABinaryFile) {
    const std::string full = "Q" + std::string(78, '-') + "Z";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        VidfModel m = Model(true);
        m.statuses[0].name = "Mode A" + std::string(74, ' ');
        m.qual_names = {"GOOD", full};
        m.n_qual = 3;
        ConversionFixture f(m, kLayout);
        const std::string stem = OneFile(f, 3, {1, 2});
        if (binary) {
            ASSERT_TRUE(std::filesystem::remove(stem + "V.v3"));
            m.ToBinary().Write(stem + "I");
        }
        Pidf(f);
        f.AddItem(0, 0x10);
        f.Period(kYear, kDay, 3600, 3700);
        ASSERT_EQ(f.Run(), 0) << f.error();
        const std::string csv = f.Product(".CSV");
        EXPECT_NE(csv.find("\"MODE DATA\",4,\"Mode A\","), std::string::npos) << csv;
        EXPECT_NE(csv.find("\"MODE DATA\",4,\"Mode B\","), std::string::npos) << csv;
        const std::string label = f.Product(".LBL");
        EXPECT_NE(label.find("                 0 - GOOD\r\n"
                             "                 1 - " + full + "\r\n"
                             "                 2 - \r\n"
                             "                -1 - Data Is Not Available\r\n"),
                  std::string::npos)
            << label;
    }
}

TEST(ContinuationStart, MovesToTheNextMinuteOnlyOnTheStartsDateHourAndMinute) {
    struct Case {
        int start_year, start_day;
        int32_t start_seconds;
        ContinuationStart record, want;
    } cases[] = {
        // another minute: the record's begin
        {2001, 10, 3600, {2001, 10, 3725, 5}, {2001, 10, 3725, 5}},
        // the start's own minute: the next whole minute
        {2001, 10, 3600, {2001, 10, 3630, 5}, {2001, 10, 3660, 0}},
        // the same hour and minute a day later: kept
        {2001, 10, 3600, {2001, 11, 3630, 5}, {2001, 11, 3630, 5}},
        // 23:59 on the last day of a year rolls into the next year
        {2001, 365, 86340, {2001, 365, 86350, 0}, {2002, 1, 0, 0}},
        {2000, 366, 86340, {2000, 366, 86399, 0}, {2001, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        const ContinuationStart got =
            ContinuationStartTime(c.start_year, c.start_day, c.start_seconds, c.record);
        EXPECT_EQ(got.year, c.want.year);
        EXPECT_EQ(got.day, c.want.day);
        EXPECT_EQ(got.seconds, c.want.seconds);
        EXPECT_EQ(got.nanoseconds, c.want.nanoseconds);
    }
}

namespace {

// One file whose records 0 and 1 hold two samples per sensor and record 2 three, with sensor
// 0 as the document's item.
void SamplesChangeAtTheThirdRecord(ConversionFixture &f) {
    OrveHeaderFile headers;
    OrveDataFile data(kLayout);
    const uint32_t two = headers.Add(Header({3, 5}));
    const uint32_t three = headers.Add(Header({3, 5, 7}));
    data.Add(Record(kFirstMs, two, 0));
    data.Add(Record(kFirstMs + 2000, two, 1));
    data.Add(Record(kFirstMs + 64000, three, 2, 3));
    data.Add(OrveDataRecord::NextFile());
    f.set().AddFile({kYear, kDay, kFirstMs}, {kYear, kDay, kFirstMs + 70000}, headers, data);
    Pidf(f);
    f.AddItem(0);
}

}  // namespace

// Records 0 and 1 hold two samples per sensor, record 2 three: the product ends after two
// chunks and a child run is started on an answer file from record 2's begin.
TEST_F(RunTest, AChangeOfSamplesContinuesInAChildRun) {
    for (int child_status : {0, 3}) {
        SCOPED_TRACE(child_status);
        TempDirectory tools, temp;
        ScopedEnv temp_env("TEMP", temp.path());
        const std::string log = tools.file("child.log");
        SetContinuationProgramForTesting(
            StandIn(tools, "child", log, child_status, false, "cp \"$2\" '" + tools.file("answer") + "'\n"));
        ConversionFixture f(Model(), kLayout);
        SamplesChangeAtTheThirdRecord(f);
        f.doc().setReturnDataQuality(0);
        f.doc().setAllSensors(0);
        f.Period(kYear, kDay, 3600, 3700);
        ASSERT_EQ(f.Run(), 0) << f.error();
        ExpectConsistentProduct(f, 2);
        const std::string args = ReadFile(log);
        EXPECT_EQ(args.substr(0, 7), "-FName ");
        EXPECT_NE(args.find(temp.path() + "/PLX_" + std::to_string(::getpid()) + "_"),
                  std::string::npos)
            << args;
        EXPECT_NE(args.find(".ans\n"), std::string::npos) << args;
        const std::string answer = ReadFile(tools.file("answer"));
        EXPECT_NE(answer.find("START_TIME 2001010 01 01 04 3664"), std::string::npos) << answer;
        EXPECT_EQ(ContinuationFailed(), child_status != 0);
        // The document keeps its own start.
        EXPECT_EQ(f.doc().timeRecord()->slots[kTimeStart].value, 3600);
        if (child_status == 0)
            EXPECT_EQ(f.WorkFiles().size(), 2u);
        else
            EXPECT_EQ(f.notices().back().substr(0, 12), "User Beware:");
    }
}

// The answer file of the continuation cannot be written (TEMP names no directory): the run
// ends with -2028, its partial product is removed and its entries and the data library's
// records are released, as after any other failure of the playback.
TEST_F(RunTest, AnAnswerFileThatCannotBeWrittenEndsTheRunAndReleasesItsEntries) {
    TempDirectory temp;
    ConversionFixture f(Model(), kLayout);
    SamplesChangeAtTheThirdRecord(f);
    f.Period(kYear, kDay, 3600, 3700);
    ScopedEnv temp_env("TEMP", temp.file("missing"));  // after the fixture's own directories
    EXPECT_EQ(f.Run(), plx_code::kAnswerFile);
    EXPECT_TRUE(f.WorkFiles().empty());
    EXPECT_TRUE(ex_info_table.records.empty());
    EXPECT_EQ(ex_info_table.current, nullptr);
}

// Guest mode: each product file's removal is queued with `at`; an `at` that fails is told,
// per file, and the product stays complete.
TEST_F(RunTest, GuestModeQueuesTheRemovalOfBothFiles) {
    const std::string beware =
        "User Beware: The file G20010100100CNTS01.CSV is being scheduled for removal in 30 "
        "minutes.  Move the file or the file will be lost.";
    for (int atStatus : {0, 1}) {
        SCOPED_TRACE(atStatus);
        TempDirectory tools;
        const std::string log = tools.file("at.log");
        SetAtProgramForTesting(StandIn(tools, "at", log, atStatus, true));
        ConversionFixture f(Model(), kLayout);
        OneFile(f, 2);
        Pidf(f);
        f.AddItem(0);
        f.doc().pdsData()->setFileNamePrefix("g");
        f.Period(kYear, kDay, 3600, 3700);
        WriteFile(f.home() + "/.guest", "");
        ASSERT_EQ(f.Run(), 0) << f.error();
        EXPECT_EQ(ReadFile(log), "now + 30 minutes\nunlink G20010100100CNTS01.CSV\n"
                                 "now + 30 minutes\nunlink G20010100100CNTS01.LBL\n");
        std::vector<std::string> notices = {beware};
        if (atStatus != 0)
            for (const char *file : {"G20010100100CNTS01.CSV", "G20010100100CNTS01.LBL"})
                notices.push_back(std::string("User Beware: The removal of ") + file +
                                  " could not be scheduled; remove it yourself.");
        EXPECT_EQ(f.notices(), notices);
        ExpectConsistentProduct(f, 2);
    }
}

// The label names the target type from the table for 1 to 17; any other number a document may
// hold gives "N/A".
TEST_F(RunTest, TargetTypeOutsideTheTableIsNamedNA) {
    struct Case {
        int32_t type;
        const char *label;
    } cases[] = {{1, "\"ASTEROID\""}, {17, "\"SUN\""}, {0, "\"N/A\""}, {18, "\"N/A\""},
                 {-3, "\"N/A\""}, {200, "\"N/A\""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ConversionFixture f(Model(), kLayout);
        OneFile(f, 2);
        Pidf(f);
        f.AddItem(0);
        f.doc().pdsData()->setTargetType(c.type);
        f.Period(kYear, kDay, 3600, 3700);
        ASSERT_EQ(f.Run(), 0) << f.error();
        EXPECT_EQ(LabelValue(f.Product(".LBL"), "TARGET_TYPE"), c.label);
    }
}

TEST_F(RunTest, AllSensorsConvertsEveryGroupMemberOnce) {
    ConversionFixture f(Model(), kLayout);
    OneFile(f, 2);
    Pidf(f);
    f.pidf().AddSensor({.vidf_num = 1, .name = "Gamma", .group = 1, .units = {3}});
    f.pidf().AddSensor({.vidf_num = 1, .name = "Other", .group = 2, .units = {3}});
    f.AddItem(0);
    f.doc().setAllSensors(1);
    f.doc().setReturnDataQuality(0);
    f.Period(kYear, kDay, 3600, 3700);
    ASSERT_EQ(f.Run(), 0) << f.error();
    const std::vector<std::string> rows = CsvRows(f.Product(".CSV"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(rows[0].find("\"Alpha\""), std::string::npos);
    EXPECT_NE(rows[1].find("\"Beta\""), std::string::npos);
    EXPECT_EQ(LinkCount(*f.doc().sourceList()), 1);
}

// The entries a run builds from its items: a sensor entry per item, then its azimuthal and
// pitch-angle entries, the calibration sets whose PIDF source letter is 'V', and no scan entry
// for an item without a scan unit.
TEST_F(RunTest, EntriesFollowTheItemsKinds) {
    VidfModel m = Model();
    m.cal_sets = {VidfCalSet{"gain", 1, 8, 1, 1, {}}, VidfCalSet{"offset", 1, 8, 1, 0, {}}};
    ConversionFixture f(m, kLayout);
    OneFile(f, 2);
    Pidf(f);
    f.pidf().AddCalSet({.name = "c0", .units = {3}, .source = 'V'});
    f.pidf().AddCalSet({.name = "c1", .units = {3}, .source = 'S'});
    f.pidf().AddCalSet({.name = "c2", .units = {3}, .source = 'V'});
    f.AddItem(0, 0x08 | 0x20, 1, -1);
    f.AddItem(1, 0x01 | 0x02 | 0x04);
    f.Period(kYear, kDay, 3600, 3700);
    f.WritePidf();
    init_orve();
    uint8_t kinds = 0;
    cnt_src(&f.doc(), &kinds);
    EXPECT_EQ(kinds, 0x08 | 0x01 | 0x02 | 0x04);
    ASSERT_EQ(ir_locate_ex(f.set().key(), "", f.doc().versionNumber(), 0), 1);
    const EX_INFO *ex = ex_info_table.current;
    std::vector<std::pair<int, int>> entries;
    for (int32_t i = 0; i < ex->tab_data_count; ++i)
        entries.emplace_back(ex->tab_data_array[i].type, ex->tab_data_array[i].index);
    // Types stay negative until the units are set up.
    EXPECT_EQ(entries, (std::vector<std::pair<int, int>>{
                           {-1, 0}, {-3, 0}, {-3, 2}, {-1, 1}, {-7, 0}, {-8, 0}, {-6, 0}}));
    EXPECT_EQ(ex->tab_data_array[0].advance, 0);
    EXPECT_EQ(ex->tab_data_array[3].advance, 1);
    EXPECT_EQ(ex->tab_data_array[2].vidf_num, 2);
    free_exp();
}

// A loss-of-signal indicator in the middle of the period: the chunk that met it is written, and
// the run goes on with the record that follows the mark in the file (01:00:40), which is
// converted too: three rows.
TEST_F(RunTest, LossOfSignalInTheMiddle) {
    ConversionFixture f(Model(), kLayout);
    OrveHeaderFile headers;
    OrveDataFile data(kLayout);
    const uint32_t hi = headers.Add(Header());
    data.Add(Record(kFirstMs, hi, 0));
    data.Add(Record(kFirstMs + 2000, hi, 1));
    data.Add(OrveDataRecord::Los());
    data.Add(Record(kFirstMs + 40000, hi, 2));
    data.Add(OrveDataRecord::NextFile());
    f.set().AddFile({kYear, kDay, kFirstMs}, {kYear, kDay, kFirstMs + 41000}, headers, data);
    Pidf(f);
    f.AddItem(0);
    f.doc().setReturnDataQuality(0);
    f.Period(kYear, kDay, 3600, 3700);
    ASSERT_EQ(f.Run(), 0) << f.error();
    ExpectConsistentProduct(f, 3);
    const std::vector<std::string> rows = CsvRows(f.Product(".CSV"));
    EXPECT_EQ(rows[1].substr(0, 22), "2001-010T01:00:02.000,");
    EXPECT_EQ(rows[2].substr(0, 22), "2001-010T01:00:40.000,");
}

// Converts sensor 0 (no quality column) over 01:00:00 to 01:01:40 and expects a product whose
// rows begin at these times of day ("hh:mm:ss"), in this order.
// The begin time of each row of a product's CSV text, "hh:mm:ss".
std::vector<std::string> RowTimes(const std::string &csv) {
    std::vector<std::string> times;
    for (const std::string &row : CsvRows(csv))
        times.push_back(row.substr(9, 8));
    return times;
}

void ExpectRowBegins(ConversionFixture &f, const std::vector<std::string> &begins) {
    Pidf(f);
    f.AddItem(0);
    f.doc().setReturnDataQuality(0);
    f.Period(kYear, kDay, 3600, 3700);
    ASSERT_EQ(f.Run(), 0) << f.error();
    ExpectConsistentProduct(f, begins.size());
    const std::vector<std::string> rows = CsvRows(f.Product(".CSV"));
    for (size_t i = 0; i < rows.size() && i < begins.size(); ++i)
        EXPECT_EQ(rows[i].substr(9, 8), begins[i]) << "row " << i;
}

// Records that go back in time (01:00:10, 01:00:50, 01:00:20) before an indicator, in a file
// catalogued from 01:00:00 to 01:01:00. No record is converted twice:
//   after a loss of signal nothing follows the mark in the file: the run goes on with the
//     catalogue's next row, and there is none;
//   after NEXT_FILE the file just read is not read again: the catalogue has no later row.
// Rows: 10, 50, 20, in the file's order.
TEST_F(RunTest, RecordsGoingBackInTimeAreConvertedOnce) {
    for (bool los : {true, false}) {
        SCOPED_TRACE(los ? "loss of signal" : "next file");
        ConversionFixture f(Model(), kLayout);
        OrveHeaderFile headers;
        OrveDataFile data(kLayout);
        const uint32_t hi = headers.Add(Header());
        const int seconds[] = {10, 50, 20};
        for (int r = 0; r < 3; ++r)
            data.Add(Record(static_cast<uint32_t>(kFirstMs + 1000 * seconds[r]), hi, r));
        data.Add(los ? OrveDataRecord::Los() : OrveDataRecord::NextFile());
        f.set().AddFile({kYear, kDay, kFirstMs}, {kYear, kDay, kFirstMs + 60000}, headers, data);
        ExpectRowBegins(f, {"01:00:10", "01:00:50", "01:00:20"});
    }
}

// A loss of signal after a sample that ends later than the records after the mark begin: the run
// goes on with the record after the mark in the file's order, whatever the times, so every
// record is converted once. Records 0 and 1 come before the mark, records 2 and 3 after it.
//   In a leap second: 2016 day 366 ends in one; samples last 400 ms. Record 0 is stamped
//     86,400,500 ms of day 366 and dated 2017-001 [00:00:00.500, 00:00:00.900]; records 1 to 3
//     lie under a header of 2017 day 1 at 0, 450 and 2000 ms: after the mark, record 2
//     ([00.450, 00.850], which begins before record 0's end) and record 3.
//   A long sample, then shorter ones: record 0 at 01:00:00 under a header of 10 s samples
//     ([00, 10]); records 1 to 3 at 01:00:01, 01:00:03 and 01:00:20 under one of 1 s samples:
//     after the mark, record 2 ([03, 04], inside record 0's sample) and record 3.
//   A leap second's record, a mark, then the next day's records at 0 and 1,000 ms: record 0
//     [2017-001T00:00:00.500, 00.900], then records 1 ([00.000, 00.400]) and 2 (from 01.000),
//     both after the mark (before: the run went on from record 0's end and 1 ms, 00.901, and
//     record 1 was lost).
TEST_F(RunTest, LossOfSignalAfterALaterEndingSampleLosesNoRecord) {
    struct Case {
        const char *name;
        uint16_t years[2], days[2];
        int t1[2];                  // sample length of each header, ms
        std::vector<uint32_t> ms;   // record times, ms of their header's day
        std::vector<int> header;    // each record's header (the last record's is the last)
        int start_sec;              // the period's start, a second of the first header's day
        size_t mark;                // the record the loss-of-signal mark comes before
        std::vector<std::string> begins;
    };
    const Case cases[] = {
        {"in a leap second",
         {2016, 2017},
         {366, 1},
         {400, 400},
         {86400500, 0, 450, 2000},
         {0, 1, 1, 1},
         86399,
         2,
         {"2017-001T00:00:00.500", "2017-001T00:00:00.000", "2017-001T00:00:00.450",
          "2017-001T00:00:02.000"}},
        {"a long sample, then shorter ones",
         {kYear, kYear},
         {kDay, kDay},
         {10000, 1000},
         {kFirstMs, kFirstMs + 1000, kFirstMs + 3000, kFirstMs + 20000},
         {0, 1, 1, 1},
         3600,
         2,
         {"2001-010T01:00:00.000", "2001-010T01:00:01.000", "2001-010T01:00:03.000",
          "2001-010T01:00:20.000"}},
        {"a leap second's record, then the next day's at 0 and 1,000 ms",
         {2016, 2017},
         {366, 1},
         {400, 400},
         {86400500, 0, 1000},
         {0, 1, 1},
         86399,
         1,
         {"2017-001T00:00:00.500", "2017-001T00:00:00.000", "2017-001T00:00:01.000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversionFixture f(Model(), kLayout);
        OrveHeaderFile headers;
        OrveDataFile data(kLayout);
        uint32_t at[2];
        for (int h = 0; h < 2; ++h) {
            OrveHeader header;
            header.Year(c.years[h]).Day(c.days[h]).Times(c.t1[h], 0, 0, 0).Steps({3, 5});
            at[h] = headers.Add(header.Sensors({0, 1}).Quality({7, 8}));
        }
        for (size_t r = 0; r < c.ms.size(); ++r) {
            if (r == c.mark)
                data.Add(OrveDataRecord::Los());
            data.Add(Record(c.ms[r], at[c.header[r]], static_cast<int>(r)));
        }
        data.Add(OrveDataRecord::NextFile());
        // The file's row and the period end 10 s after the last record, on its header's day.
        const int end_ms = static_cast<int>(c.ms.back()) + 10000;
        f.set().AddFile({c.years[0], c.days[0], c.start_sec * 1000},
                        {c.years[1], c.days[1], end_ms}, headers, data);
        Pidf(f);
        f.AddItem(0);
        f.doc().setReturnDataQuality(0);
        OrveTime *t = f.doc().timeRecord();
        OrveTimeSetStart(t, c.years[0], c.days[0], c.start_sec);
        OrveTimeSetStop(t, c.years[1], c.days[1], end_ms / 1000);
        ASSERT_EQ(f.Run(), 0) << f.error();
        ExpectConsistentProduct(f, c.begins.size());
        const std::vector<std::string> rows = CsvRows(f.Product(".CSV"));
        for (size_t i = 0; i < rows.size() && i < c.begins.size(); ++i)
            EXPECT_EQ(rows[i].substr(0, 21), c.begins[i]) << "row " << i;
    }
}

// Catalogue rows that name the file just read (their begins share its hour and minute) after
// NEXT_FILE. File F holds records at 01:00:00 and 01:00:02 (samples to 01:00:03), file G those
// at 01:01:00 and 01:01:02; the next start after F is 01:00:03.001. The run goes on with the
// catalogue's next row in begin order whose files it has not read: a row naming F is passed
// over, each row is asked for once and the walk ends:
//   F's row to 01:00:30 and a second row of F from 01:00:40 to 01:00:59: passed over; G is
//     positioned from 01:00:03.001: all four records;
//   F's row to 01:00:03 and a row of zero length at 01:00:03.001: passed over the same way, all
//     four records (before: the zero-length row ended the run with F's two).
TEST_F(RunTest, RowsNamingTheFileJustReadAreEachUsedOnce) {
    struct Case {
        const char *name;
        int f_end;                              // F's row end after 01:00:00, in ms
        std::vector<std::pair<int, int>> more;  // further rows naming F, in ms after 01:00:00
        std::vector<std::string> begins;
    };
    const Case cases[] = {
        {"two rows naming one file",
         30000,
         {{40000, 59000}},
         {"01:00:00", "01:00:02", "01:01:00", "01:01:02"}},
        {"a row of zero length at the next start",
         3000,
         {{3001, 3001}},
         {"01:00:00", "01:00:02", "01:01:00", "01:01:02"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversionFixture f(Model(), kLayout);
        TwoFiles(f, c.f_end);
        for (const auto &[begin, end] : c.more)
            f.set().source().AddHd({kYear, kDay, kFirstMs + begin}, {kYear, kDay, kFirstMs + end});
        ExpectRowBegins(f, c.begins);
    }
}

// A file whose last record is repeated as the next file's first record. File F holds records at
// 01:00:00 and 01:00:02 (tags 0 and 1; samples to 01:00:03) and is catalogued to 01:00:03; file
// G, catalogued from 01:01:00, begins with F's last record again (01:00:02, tag 1), then holds
// 01:01:00 and 01:01:02 (tags 2 and 3). The next start after F is 01:00:03.001; G is positioned
// from there, past the repeated sample, which ends at 01:00:03: each record once, the rows of
// tags 0, 1, 2 and 3 (sensor 0's values 10 r and 10 r + 1).
// Files F (01:00:00), G (01:01:00), ... of records at their begin and 2 s later (tags 0 and 1,
// 2 and 3, ...), each after the first beginning with the one before's last record again, one
// file for each row end given: file k is catalogued from its begin to `row_ms[k]` after it (a
// negative one ends the row before its begin); `record` makes a record of a time, a header
// offset and a tag.
void FilesRepeatingTheLastRecord(
    ConversionFixture &f, const OrveLayout &layout, const std::vector<int> &row_ms,
    const std::function<OrveDataRecord(uint32_t, uint32_t, int)> &record) {
    for (int file = 0; file < static_cast<int>(row_ms.size()); ++file) {
        OrveHeaderFile headers;
        OrveDataFile data(layout);
        const uint32_t hi = headers.Add(Header());
        const int first = kFirstMs + 60000 * file;
        if (file > 0)
            data.Add(record(static_cast<uint32_t>(first - 58000), hi, 2 * file - 1));
        for (int i = 0; i < 2; ++i)
            data.Add(record(static_cast<uint32_t>(first + 2000 * i), hi, 2 * file + i));
        data.Add(OrveDataRecord::NextFile());
        f.set().AddFile({kYear, kDay, first},
                        {kYear, kDay, first + row_ms[static_cast<size_t>(file)]}, headers, data);
    }
}

TEST_F(RunTest, ARecordRepeatedAtTheNextFilesBeginIsConvertedOnce) {
    ConversionFixture f(Model(), kLayout);
    FilesRepeatingTheLastRecord(f, kLayout, {3000, 3000},
                                [](uint32_t ms, uint32_t header, int tag) {
                                    return Record(ms, header, tag);
                                });
    ExpectRowBegins(f, {"01:00:00", "01:00:02", "01:01:00", "01:01:02"});
    const std::vector<std::string> rows = CsvRows(f.Product(".CSV"));
    ASSERT_EQ(rows.size(), 4u);
    for (int r = 0; r < 4; ++r) {
        const std::vector<std::string> fields = Fields(rows[static_cast<size_t>(r)]);
        ASSERT_EQ(fields.size(), 8u) << rows[static_cast<size_t>(r)];
        EXPECT_EQ(std::stod(fields[6]), 10.0 * r) << "row " << r;
        EXPECT_EQ(std::stod(fields[7]), 10.0 * r + 1) << "row " << r;
    }
}

// A catalogue row nested inside the file being read and ending before the next start holds
// nothing from there on: the walk passes over it without opening its files, which lie outside
// the period and may be off line (here they were never written). File F, catalogued from 01:00:00
// to 01:03:00, holds 90 records 2 s apart (01:00:00 to 01:02:58, samples to 01:02:59); row G,
// 01:01:00 to 01:01:30, names files of its own; file H holds records at 01:03:00 and 01:03:02.
// Over 01:02:00 to 01:03:40: F's records from 01:02:00 (30), then, from the next start
// 01:02:59.001, G is passed over (its end lies before) and H gives its two: 32 rows, on SQLite
// and on MariaDB (before: the run failed opening G's header file).
class RowWalkTest : public RunTest, public ::testing::WithParamInterface<CatalogueBackend> {};

TEST_P(RowWalkTest, ARowEndingBeforeTheNextStartIsNotOpened) {
    CataloguedSource::Options catalogue;
    catalogue.backend = GetParam();
    ConversionFixture f(Model(), kLayout, catalogue);
    PALLASITE_SKIP_UNLESS_AVAILABLE(f.set().source());
    OneFile(f, 90, {}, kFirstMs, kFirstMs + 180000);
    f.set().source().AddHd({kYear, kDay, kFirstMs + 60000}, {kYear, kDay, kFirstMs + 90000});
    OneFile(f, 2, {}, kFirstMs + 180000, kFirstMs + 183000);
    Pidf(f);
    f.AddItem(0);
    f.doc().setReturnDataQuality(0);
    f.Period(kYear, kDay, 3720, 3820);
    ASSERT_EQ(f.Run(), 0) << f.error();
    ExpectConsistentProduct(f, 32);
    const std::vector<std::string> rows = CsvRows(f.Product(".CSV"));
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[0].substr(9, 8), "01:02:00");
    EXPECT_EQ(rows[29].substr(9, 8), "01:02:58");
    EXPECT_EQ(rows[30].substr(9, 8), "01:03:00");
    EXPECT_EQ(rows[31].substr(9, 8), "01:03:02");
}

// A catalogue row may end at its last record's time, so a row that ends before the next start
// may still hold a record whose sample reaches past it: the walk passes over only a row that ends
// before both the run's start and the last record read (its own time, no later than its row's
// end), and never one whose end lies before its own begin. Samples last 4 s, records 4 s apart,
// each beginning where the one before ends: F holds 14 records from 01:00:04 to 01:00:56
// (catalogued to 01:00:56, its last record's time), G one at 01:01:00, H three from 01:02:00
// (catalogued to 01:02:12). After F the next start is 01:01:00.001 and the walk passes over rows
// ending before 01:00:56; G is opened and positioned from 01:01:00.001, which its record's sample
// [01:01:00, 01:01:04] holds: all 18 records, in order, on SQLite and on MariaDB:
//   G catalogued 01:01:00 to 01:01:00, its record's time (before: passed over, 17 records);
//   G catalogued to 01:01:04, its sample's end;
//   G's row damaged, ending at 01:00:30 before its begin (before: passed over, 17 records).
TEST_P(RowWalkTest, ARowWhoseRecordReachesPastTheNextStartIsOpened) {
    struct Case {
        const char *name;
        int g_end;  // ms of day
    };
    const Case cases[] = {{"ending at its record's time", kFirstMs + 60000},
                          {"ending at its sample's end", kFirstMs + 64000},
                          {"ending before its begin", kFirstMs + 30000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CataloguedSource::Options catalogue;
        catalogue.backend = GetParam();
        ConversionFixture f(Model(), kLayout, catalogue);
        PALLASITE_SKIP_UNLESS_AVAILABLE(f.set().source());
        std::vector<std::string> begins;
        // A file of `count` records of 4 s from `first`, catalogued to `end` (ms of day).
        const auto file = [&](int count, int first, int end) {
            OrveHeaderFile headers;
            OrveDataFile data(kLayout);
            OrveHeader h = Header();
            h.Times(4000, 0, 0, 0);
            const uint32_t hi = headers.Add(h);
            for (int r = 0; r < count; ++r) {
                const int ms = first + 4000 * r;
                data.Add(Record(static_cast<uint32_t>(ms), hi, static_cast<int>(begins.size())));
                char text[16];
                std::snprintf(text, sizeof text, "01:%02d:%02d", ms / 60000 % 60, ms / 1000 % 60);
                begins.push_back(text);
            }
            data.Add(OrveDataRecord::NextFile());
            f.set().AddFile({kYear, kDay, first}, {kYear, kDay, end}, headers, data);
        };
        file(14, kFirstMs + 4000, kFirstMs + 56000);
        file(1, kFirstMs + 60000, c.g_end);
        file(3, kFirstMs + 120000, kFirstMs + 132000);
        Pidf(f);
        f.AddItem(0);
        f.doc().setReturnDataQuality(0);
        f.Period(kYear, kDay, 3604, 3732);
        ASSERT_EQ(f.Run(), 0) << f.error();
        ExpectConsistentProduct(f, 18);
        EXPECT_EQ(RowTimes(f.Product(".CSV")), begins);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, RowWalkTest,
                         ::testing::Values(CatalogueBackend::kSQLite, CatalogueBackend::kMariaDB),
                         pallasite::testing::CatalogueParamName);

// A record of two sensor sets (the second a second after the first) repeated at the next file's
// begin, each file catalogued to its last record's time: F holds records at 01:00:00 and
// 01:00:02 (tags 0 and 1; sets [00, 01] and [01, 02], then [02, 03] and [03, 04]) and is
// catalogued to 01:00:02; G, catalogued from 01:01:00 to 01:01:02, begins with F's last record
// again, then holds 01:01:00 and 01:01:02. The last sample read from F is its last record's
// second set, beginning at 01:00:03, after the row's end; the record's own time, 01:00:02, is
// not, so the next start stays past that sample, 01:00:04.001, and G's copy is not converted
// again: one row a set, 8 rows, on SQLite and on MariaDB (before: the record was taken for one
// dated out of its row, G was positioned from 01:00:02.001 and the copy's two sets converted
// again, 10 rows).
class RepeatedRecordTest : public RunTest,
                           public ::testing::WithParamInterface<CatalogueBackend> {};

TEST_P(RepeatedRecordTest, ARecordOfTwoSetsRepeatedAtTheNextFilesBeginIsConvertedOnce) {
    constexpr OrveLayout two{.max_nss = 2, .data_len = 40, .nano = false, .width = 8};
    CataloguedSource::Options catalogue;
    catalogue.backend = GetParam();
    ConversionFixture f(orve_test::TwoSensorModel(two), two, catalogue);
    PALLASITE_SKIP_UNLESS_AVAILABLE(f.set().source());
    FilesRepeatingTheLastRecord(f, two, {2000, 2000}, [](uint32_t ms, uint32_t header, int tag) {
        OrveDataRecord rec = Record(ms, header, tag);
        rec.Offsets({header, header}).AddSet({.samples = {0, 0, 0, 0}});
        return rec;
    });
    ExpectRowBegins(f, {"01:00:00", "01:00:01", "01:00:02", "01:00:03", "01:01:00", "01:01:01",
                        "01:01:02", "01:01:03"});
}

// A record repeated at the next file's begin is converted once when its row has no end to
// trust or ends at its own time to the millisecond. Records are 2 s apart, each sample lasting
// 1 s; rows end at their last record's time.
//   Three files F, G, H (01:00:00, 01:01:00, 01:02:00), G's row damaged: 01:01:00 to 01:00:30,
//     before its begin. After F (last record 01:00:02, inside its row) the next start is past its
//     sample, 01:00:03.001, and G, never passed over, gives 01:01:00 and 01:01:02. G's last
//     record counts as inside its row, so the next start stays past its sample, 01:01:03.001,
//     and H's copy of it (sample to 01:01:03) is not converted again: 6 rows (before: the record
//     was taken for one dated out of G's row, the start went back to 01:00:30.001, no earlier
//     than G's own start 01:00:03.001, and the copy was converted again: 7).
//   Two files whose records carry a nanosecond word of 500,000: F's last record is 01:00:02.0005
//     and its row ends at 01:00:02.000, that time in whole milliseconds. In those the record lies
//     inside the row; the next start is past its sample, 01:00:03.0015, and G's copy (sample to
//     01:00:03.0005) is not converted again: 4 rows (before: dated out of the row by 0.5 ms, the
//     start went back to 01:00:02.001 and the copy was converted again: 5).
TEST_P(RepeatedRecordTest, ACopyAfterARowWithoutAnEndOrEndingAtItsOwnTimeIsConvertedOnce) {
    struct Case {
        const char *name;
        OrveLayout layout;
        std::vector<int> row_ms;
        uint32_t nano;
        std::vector<std::string> begins;
    };
    const Case cases[] = {
        {"the middle row ending before its begin",
         kLayout,
         {2000, -30000, 2000},
         0,
         {"01:00:00", "01:00:02", "01:01:00", "01:01:02", "01:02:00", "01:02:02"}},
        {"a nanosecond word",
         {.max_nss = 1, .data_len = 32, .nano = true, .width = 8},
         {2000, 2000},
         500000,
         {"01:00:00", "01:00:02", "01:01:00", "01:01:02"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CataloguedSource::Options catalogue;
        catalogue.backend = GetParam();
        VidfModel model = orve_test::TwoSensorModel(c.layout);
        model.nano_defined = c.layout.nano ? 1 : 0;
        ConversionFixture f(model, c.layout, catalogue);
        PALLASITE_SKIP_UNLESS_AVAILABLE(f.set().source());
        FilesRepeatingTheLastRecord(f, c.layout, c.row_ms,
                                    [&c](uint32_t ms, uint32_t header, int tag) {
                                        OrveDataRecord rec = Record(ms, header, tag);
                                        if (c.nano != 0)
                                            rec.Nano(c.nano);
                                        return rec;
                                    });
        Pidf(f);
        f.AddItem(0);
        f.doc().setReturnDataQuality(0);
        f.Period(kYear, kDay, 3600, 3780);
        ASSERT_EQ(f.Run(), 0) << f.error();
        ExpectConsistentProduct(f, c.begins.size());
        EXPECT_EQ(RowTimes(f.Product(".CSV")), c.begins);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, RepeatedRecordTest,
                         ::testing::Values(CatalogueBackend::kSQLite, CatalogueBackend::kMariaDB),
                         pallasite::testing::CatalogueParamName);

// A change of samples per record inside a row whose end lies before its own begin: every record
// of such a row counts as inside it, so what its run converted there bounds the chained run's
// start and no record is written twice. F (01:00:00) holds records at 01:00:00 and 01:00:02 and
// is catalogued to 01:00:03; G (01:01:00) holds 01:01:00 and 01:01:02 of two samples a sensor,
// then 01:01:04 and 01:01:06 of three; H (01:02:00, catalogued to 01:02:03) holds 01:02:00 and
// 01:02:02 of three. The run over 01:00:00 to 01:03:00 is started under a stand-in that logs each
// chained start and runs the program (refusing after three, so that a chain that does not end
// is counted, not run). The first product holds F's two records and G's first two; the change
// at 01:01:04 starts one chained run at 01:01:04, past G's last sample converted (01:01:03):
//   G catalogued 01:01:00 to 01:00:30, before its begin: the chained run's look-up does not match
//     G (it begins before the start and ends before it), so G's records from the change on are
//     in neither product and the chained run converts H: 01:02:00 and 01:02:02 (before: G's
//     records counted as dated out of its row, the chained run started at 01:00:30.001, moved to
//     01:01:00 by the product's name, converted G's first two records again and chained a third
//     run for H: 2 + 2 + 2);
//   G catalogued to 01:01:06, its last record's time: the chained run converts G from the change
//     on and then H: 01:01:04, 01:01:06, 01:02:00, 01:02:02.
TEST_P(RowWalkTest, AChangeOfSamplesInARowEndingBeforeItsBeginIsContinuedOnce) {
    struct Case {
        const char *name;
        int g_end;  // ms of day
        std::vector<std::string> chained;  // the chained run's row begins
    };
    const Case cases[] = {
        {"G ending before its begin", kFirstMs + 30000, {"01:02:00", "01:02:02"}},
        {"G ending at its last record", kFirstMs + 66000,
         {"01:01:04", "01:01:06", "01:02:00", "01:02:02"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory tools, temp;
        ScopedEnv temp_env("TEMP", temp.path());
        const std::string log = tools.file("child.log");
        SetContinuationProgramForTesting(
            WriteChainStandIn(tools.file("child"), log, PALLASITE_PROGRAM));
        ClearContinuationFailed();
        CataloguedSource::Options catalogue;
        catalogue.backend = GetParam();
        ConversionFixture f(Model(), kLayout, catalogue);
        PALLASITE_SKIP_UNLESS_AVAILABLE(f.set().source());
        // A file from `first` of records 2 s apart of the given steps (two samples a sensor
        // while the header has two steps), catalogued to `end` (ms of day).
        int tag = 0;
        const auto file = [&](int first, int end, const std::vector<int> &steps) {
            OrveHeaderFile headers;
            OrveDataFile data(kLayout);
            const uint32_t two = headers.Add(Header({3, 5}));
            const uint32_t three = headers.Add(Header({3, 5, 7}));
            for (size_t r = 0; r < steps.size(); ++r)
                data.Add(Record(static_cast<uint32_t>(first + 2000 * static_cast<int>(r)),
                                steps[r] == 2 ? two : three, tag++, steps[r]));
            data.Add(OrveDataRecord::NextFile());
            f.set().AddFile({kYear, kDay, first}, {kYear, kDay, end}, headers, data);
        };
        file(kFirstMs, kFirstMs + 3000, {2, 2});
        file(kFirstMs + 60000, c.g_end, {2, 2, 3, 3});
        file(kFirstMs + 120000, kFirstMs + 123000, {3, 3});
        Pidf(f);
        f.AddItem(0);
        f.doc().setReturnDataQuality(0);
        f.doc().setAllSensors(0);
        f.Period(kYear, kDay, 3600, 3780);
        ASSERT_EQ(f.Run(), 0) << f.error();
        EXPECT_FALSE(ContinuationFailed());
        const std::string started = ReadFile(log);
        EXPECT_EQ(started.substr(0, 7), "-FName ");
        EXPECT_EQ(std::count(started.begin(), started.end(), '\n'), 1) << "chained runs started";
        ExpectConsistentProduct(f, 4);
        EXPECT_EQ(RowTimes(f.Product(".CSV")),
                  (std::vector<std::string>{"01:00:00", "01:00:02", "01:01:00", "01:01:02"}));
        std::vector<std::string> others;
        for (const std::string &name : f.WorkFiles())
            if (name.ends_with(".CSV") && name != f.ProductName() + ".CSV")
                others.push_back(name);
        ASSERT_EQ(others.size(), 1u);
        EXPECT_EQ(RowTimes(ReadFile(f.work() + "/" + others[0])), c.chained);
    }
}

// A data set whose description gives no sensors: the item check says the sensor count is bad
// (before: "No memory for tbl_off values for all sensors.").
TEST_F(RunTest, ADescriptionWithoutSensorsSaysItsSensorCountIsBad) {
    ConversionFixture f(Model(), kLayout);
    Dsrc_Data *item = f.AddItem(0, 0x20, 1, 1);
    init_orve();
    ASSERT_EQ(ir_locate_ex(f.set().key(), "", 0, 1), 1);
    ex_info_table.current->n_sensors = 0;
    try {
        PLX_same_scan(&f.doc(), item, 0);
        ADD_FAILURE() << "no error";
    } catch (Pallasiteerror *e) {
        EXPECT_EQ(e->code(), plx_code::kNoVidfSensors);
        EXPECT_STREQ(e->message(),
                     "run.PLX  PLX_same_scan (): The VIDF's sensor count (n_sensors) is bad: it "
                     "gives no sensors.\n\n");
        delete e;
    }
    free_ex();
}

// The catalogue's only description ends at 01:00:30, before the period's second file (01:01:00):
// its data cannot be read, and the run ends with that message and no product, instead of
// taking the refresh's "no VIDF" as a chunk read again and again. A description that ends at
// 00:59:00, before the period (01:00:00 to 01:01:40) whose files are catalogued, is the same gap
// met at the start, with the same message (before: "No data found in database.", the text of
// missing data files).
TEST_F(RunTest, DataPastTheLastDescriptionEndTheRunWithItsMessage) {
    for (int vidf_end : {kFirstMs + 30000, kFirstMs - 60000}) {
        SCOPED_TRACE(vidf_end);
        ConversionFixture f(Model(), kLayout);
        f.set().AddVidf({2000, 1, 0}, {kYear, kDay, vidf_end}, Model());
        TwoFiles(f);
        Pidf(f);
        f.AddItem(0);
        f.doc().setReturnDataQuality(0);
        f.Period(kYear, kDay, 3600, 3700);
        EXPECT_EQ(f.Run(), ORVE_NO_IDF_UPDATE);
        EXPECT_EQ(f.error(),
                  "run.PLX  IR_READ_IDF_UPDATE: NO VIDF FILE IS DEFINED FOR THE TIME OF THE DATA "
                  "BEING READ.\n\n");
        EXPECT_EQ(f.WorkFiles(), std::vector<std::string>{});
    }
}

// A pitch-angle item over a period across midnight. The main data set samples its two steps one
// after the other (sen_mode 2, 500 ms each), one record a second from 23:59:58.500 of day 10;
// sensor 0's time offset of 1000 ms puts the sample of the record of 23:59:59.500 (a record of
// day 10) after midnight, [00:00:00.500, 00:00:01.500] of day 11. The source MAG gives the field
// (0, 10, 10) in every record (400 ms each, from 23:59:58.000 into day 11). Sensor 0's aperture
// normal is (0, 0, 1): the pitch angle is acos(-(0 x 0 + 0 x 10 + 1 x 10) / (1 x sqrt(200))) =
// acos(-0.70711) = 135 degrees for every step, before midnight and after it.
TEST_F(RunTest, PitchAnglesAcrossMidnight) {
    VidfModel m = orve_test::MainModel();
    m.sen_mode = 2;
    m.sensors[0].time_offset = 1000;
    ConversionFixture f(m, kLayout,
                        pallasite::testing::OrveDataSet::WithCompanions({orve_test::kMagNames}));
    pallasite::testing::OrveDataSet mag(f.set(), orve_test::kMagNames, orve_test::MagModel(),
                                        kLayout);
    orve_test::CompanionFiles main = orve_test::AcrossMidnight(
        86398500, 1000, 4, 500, {3, 5}, 2, [](int j, int s) { return 10u * j + s; });
    f.set().AddFile({kYear, kDay, 86398500}, {kYear, kDay + 1, 3500}, main.headers, main.data);
    orve_test::CompanionFiles field = orve_test::AcrossMidnight(
        86398000, 400, 15, 400, {0}, 3, [](int, int k) { return k == 0 ? 0u : 10u; });
    mag.AddFile({kYear, kDay, 86398000}, {kYear, kDay + 1, 4000}, field.headers, field.data);
    Pidf(f);
    f.pidf()
        .String("PitchAngle.name", "pa")
        .Int("PitchAngle.num_units", 1)
        .Ints("PitchAngle.unit_number", {3});
    f.pidf().Int("data_type_mask", 0x13 | 0x20);
    f.AddItem(0, kKindPitch);
    f.doc().setReturnDataQuality(0);
    OrveTime *t = f.doc().timeRecord();
    OrveTimeSetStart(t, kYear, kDay, 86398);
    OrveTimeSetStop(t, kYear, kDay + 1, 4);
    ASSERT_EQ(f.Run(), 0) << f.error();
    // Record r holds 10 r on both steps of sensor 0.
    const char *spans[] = {"2001-010T23:59:59.500,2001-011T00:00:00.500,",
                           "2001-011T00:00:00.500,2001-011T00:00:01.500,",
                           "2001-011T00:00:01.500,2001-011T00:00:02.500,",
                           "2001-011T00:00:02.500,2001-011T00:00:03.500,"};
    const char *counts[] = {" 0.000000e+00", " 1.000000e+01", " 2.000000e+01", " 3.000000e+01"};
    std::vector<std::string> want;
    for (int r = 0; r < 4; ++r) {
        want.push_back(std::string(spans[r]) + "\"SENSOR\",1,\"Alpha\",\"1/s\"," + counts[r] + "," +
                       counts[r]);
        want.push_back(std::string(spans[r]) +
                       "\"PITCH ANGLE\",6,\"pa\",\"1/s\", 1.350000e+02, 1.350000e+02");
    }
    EXPECT_EQ(CsvRows(f.Product(".CSV")), want);
}

// In the window an existing product is overwritten only when the user says so; a refusal leaves
// every file as it was and tells nothing.
TEST_F(RunTest, RefusingToOverwriteTouchesNoFile) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        ConversionFixture f(Model(), kLayout);
        OneFile(f, 2);
        Pidf(f);
        f.AddItem(0);
        f.Period(kYear, kDay, 3600, 3700);
        const std::string csv = f.work() + "/20010100100CNTS01.CSV";
        WriteFile(csv, "old");
        std::vector<std::string> questions;
        SetRunDialogs({[](int, const std::string &, const std::string &) {},
                       [&](const std::string &question) {
                           questions.push_back(question);
                           return overwrite;
                       }});
        ASSERT_EQ(f.Run(), 0) << f.error();
        EXPECT_EQ(questions,
                  std::vector<std::string>{"Overwrite the file 20010100100CNTS01.CSV? "});
        if (overwrite) {
            ExpectConsistentProduct(f, 2);
        } else {
            EXPECT_EQ(ReadFile(csv), "old");
            EXPECT_EQ(f.WorkFiles(), std::vector<std::string>{"20010100100CNTS01.CSV"});
            EXPECT_EQ(f.doc().fileCreated(), 0);
        }
    }
}
