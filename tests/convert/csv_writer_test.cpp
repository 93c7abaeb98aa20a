#include "convert/csv_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "convert/product_stream.h"
#include "orve/orve.h"
#include "test_env.h"

namespace {

// A CSV writer over an in-memory stream; text() gives what was written.
class CsvCapture {
  public:
    CsvCapture(const char *format, bool quality, int samples) {
        stream_ = open_memstream(&data_, &size_);
        DataFormat f;
        EXPECT_TRUE(ParseDataFormat(format, &f));
        csv_.emplace(stream_, f, quality, samples);
        csv_->SetSampleSpan(2008, 1, 45015, 123456789, 2008, 1, 45016, 999999999);
        csv_->SetModeSpan(2008, 1, 45000, 0, 2008, 1, 45060, 0);
    }
    ~CsvCapture() {
        std::fclose(stream_);
        std::free(data_);
    }
    CsvWriter &csv() { return *csv_; }
    std::string text() {
        std::fflush(stream_);
        return std::string(data_, size_);
    }

  private:
    FILE *stream_ = nullptr;
    char *data_ = nullptr;
    size_t size_ = 0;
    std::optional<CsvWriter> csv_;
};

constexpr float kFill = ORVE_FILL_VALUE;
const std::string kSpan = "2008-001T12:30:15.123,2008-001T12:30:16.999,";

size_t Fields(const std::string &row) {
    size_t n = 1;
    for (char c : row)
        n += c == ',';
    return n;
}

TEST(CsvWriter, ProductTimeTruncatesToMilliseconds) {
    char buf[kValueRoom];
    EXPECT_EQ(std::string(buf, FormatProductTime(2008, 1, 45015, 123456789, buf)),
              "2008-001T12:30:15.123");
    EXPECT_EQ(std::string(buf, FormatProductTime(2008, 366, 86399, 999999999, buf)),
              "2008-366T23:59:59.999");
    EXPECT_EQ(std::string(buf, FormatProductTime(-1, 1, 0, 0, buf, ' ')),
              "-001-001 00:00:00.000");
}

TEST(CsvWriter, DataRowsLeaveOutOfRangeValuesEmpty) {
    struct Case {
        std::vector<float> values;
        bool quality;
        int type;
        float quality_value;
        std::string tail;  // after the name and unit fields
    } cases[] = {
        {{1.5f, kFill, 2.0f}, false, 1, 0.0f, "  1.50,,  2.00\r\n"},
        {{1.5f, 2.0f, kFill}, false, 1, 0.0f, "  1.50,  2.00,\r\n"},
        {{1.5f, 2.0f, kFill}, true, 1, 3.7f, "  1.50,  2.00,,3\r\n"},
        {{1.5f, 2.0f, kFill}, true, 1, kFill, "  1.50,  2.00,,-1\r\n"},
        {{1.5f, std::numeric_limits<float>::quiet_NaN(), 2.0f}, true, 1,
         std::numeric_limits<float>::quiet_NaN(), "  1.50,,  2.00,-1\r\n"},
        {{1.5f, 2.0f, 3.0f}, true, 2, 3.0f, "  1.50,  2.00,  3.00,\r\n"},
    };
    for (const Case &c : cases) {
        CsvCapture cap("F6.2", c.quality, 3);
        cap.csv().DataRow(c.type, "Flux", "1/cm", c.values.data(), c.values.size(),
                          c.quality_value);
        const std::string head = kSpan + "\"" + std::string(DataTypeName(c.type)) + "\"," +
                                 std::to_string(c.type) + ",\"Flux\",\"1/cm\",";
        EXPECT_EQ(cap.text(), head + c.tail) << c.tail;
        EXPECT_EQ(Fields(cap.text()), 6u + 3u + (c.quality ? 1u : 0u)) << c.tail;
    }
}

TEST(CsvWriter, ValuesNearTheLimits) {
    CsvCapture cap("E13.6", false, 4);
    const float values[] = {2.9e38f, -2.9e38f, 3.1e38f, -3e38f};
    cap.csv().DataRow(7, "a", "deg", values, 4, 0.0f);
    EXPECT_EQ(cap.text(), kSpan + "\"START AZ\",7,\"a\",\"deg\", 2.900000e+38,-2.900000e+38,,\r\n");
}

TEST(CsvWriter, ModeRowsHaveTheFieldsOfADataRow) {
    for (bool quality : {false, true}) {
        CsvCapture cap("E13.6", quality, 3);
        const float values[] = {1.0f, 2.0f, 3.0f};
        cap.csv().DataRow(1, "S", "u", values, 3, 0.0f);
        cap.csv().ModeRow("Mode 0", "", 5.0f);
        cap.csv().ModeRow("Mode 1", "", kFill);
        cap.csv().ModeRow("Mode 2", "", std::numeric_limits<float>::quiet_NaN());
        const std::string mode_span = "2008-001T12:30:00.000,2008-001T12:31:00.000,";
        const std::string q = quality ? "," : "";
        const std::string text = cap.text();
        EXPECT_NE(text.find(mode_span + "\"MODE DATA\",4,\"Mode 0\",\"\", 5.000000e+00,," + q +
                            "\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(mode_span + "\"MODE DATA\",4,\"Mode 1\",\"\",,," + q + "\r\n"),
                  std::string::npos);
        EXPECT_NE(text.find(mode_span + "\"MODE DATA\",4,\"Mode 2\",\"\",,," + q + "\r\n"),
                  std::string::npos);
        size_t start = 0, rows = 0;
        while (start < text.size()) {
            const size_t end = text.find("\r\n", start);
            EXPECT_EQ(Fields(text.substr(start, end - start)), quality ? 10u : 9u);
            start = end + 2;
            ++rows;
        }
        EXPECT_EQ(rows, 4u);
        EXPECT_EQ(cap.csv().rows(), 4);
    }
}

TEST(CsvWriter, IntegerFormatAndTypeNames) {
    CsvCapture cap("I6", false, 2);
    const float values[] = {-2.9f, 2.9f};
    for (int type : {1, 2, 3, 6, 7, 8})
        cap.csv().DataRow(type, "n", "u", values, 2, 0.0f);
    const std::string text = cap.text();
    for (const char *name : {"\"SENSOR\",1,", "\"SCAN\",2,", "\"CALIBRATION\",3,",
                             "\"PITCH ANGLE\",6,", "\"START AZ\",7,", "\"STOP AZ\",8,"})
        EXPECT_NE(text.find(kSpan + name + "\"n\",\"u\",    -2,     2\r\n"), std::string::npos)
            << name;
}

// The writer keeps the widest value it wrote (padding included) and the longest row with its
// CR LF, for the label's byte counts; the quality column is no value and does not count.
TEST(CsvWriter, KeepsTheWidestValueAndTheLongestRow) {
    CsvCapture cap("F10.3", true, 2);
    EXPECT_EQ(cap.csv().widest_value(), 0);
    EXPECT_EQ(cap.csv().longest_row(), 0);
    // "     1.500" (10) and "-132000006144.000" (1 + 12 + 1 + 3 = 17; -1.32e11 as a float); the
    // quality 2000000000 (10 digits) does not count. The row: the span 44, "\"SENSOR\",1,\"S\",
    // \"u\"," 19, the values 10 + 1 + 17, ",2000000000" 11 and CR LF 2: 104.
    const float values[] = {1.5f, -1.32e11f};
    cap.csv().DataRow(1, "S", "u", values, 2, 2e9f);
    EXPECT_EQ(cap.csv().widest_value(), 17);
    EXPECT_EQ(cap.csv().longest_row(), 104);
    // A MODE DATA row's value counts: 1e20 as a float is 100000002004087734272, 21 digits and
    // ".000": 25. Its row (44 + 21 + 25 + 2 commas + CR LF = 94) is shorter than the first.
    cap.csv().ModeRow("M", "", 1e20f);
    EXPECT_EQ(cap.csv().widest_value(), 25);
    EXPECT_EQ(cap.csv().longest_row(), 104);
    // Empty fields write no value.
    const float fills[] = {kFill, kFill};
    cap.csv().DataRow(2, "S", "u", fills, 2, 0.0f);
    EXPECT_EQ(cap.csv().widest_value(), 25);
    const std::string text = cap.text();
    EXPECT_EQ(text.find("\r\n") + 2, 104u) << text;
}

TEST(CsvWriter, AFullDiskIsReported) {
    FILE *full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    DataFormat f;
    CsvWriter csv(full, f, false, 1);
    const float v = 1.0f;
    csv.DataRow(1, "n", "u", &v, 1, 0.0f);
    EXPECT_FALSE(csv.ok());
    std::fclose(full);
}

// A product stream holds 64 KiB (65536 bytes) before its first write to the file: 60000 bytes of
// rows are still all in the buffer (with the C library's default of 4 KiB the file would already
// hold 57344 of them), and the close writes them whole. A close that cannot write is reported.
TEST(ProductStream, HoldsSixtyFourKibibytesAndReportsAFailedClose) {
    pallasite::testing::TempDirectory dir;
    const std::string path = dir.file("P.CSV");
    FILE *stream = OpenProductStream(path.c_str());
    ASSERT_NE(stream, nullptr);
    const std::string row = std::string(98, 'x') + "\r\n";  // 100 bytes
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(std::fwrite(row.data(), 1, row.size(), stream), row.size());
    EXPECT_EQ(pallasite::testing::ReadFile(path).size(), 0u);
    EXPECT_EQ(CloseProductStream(stream), 0);
    EXPECT_EQ(pallasite::testing::ReadFile(path).size(), 60000u);

    FILE *full = OpenProductStream("/dev/full");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(std::fwrite(row.data(), 1, row.size(), full), row.size());  // buffered
    EXPECT_NE(CloseProductStream(full), 0);
    EXPECT_EQ(OpenProductStream((dir.file("missing") + "/P.CSV").c_str()), nullptr);
}

}  // namespace
