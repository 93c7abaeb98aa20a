#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue_fixture.h"
#include "child_output.h"
#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "stdout_capture.h"
#include "test_env.h"
#include "vidf_writer.h"

namespace {

using pallasite::testing::CataloguedSource;
using pallasite::testing::RunInChild;
using pallasite::testing::StdoutCapture;
using pallasite::testing::TempDirectory;
using pallasite::testing::VidfModel;
using pallasite::testing::VidfTextWriter;

// ---------------------------------------------------------------------------------------------
// Against a real SQLite catalogue.

class VidfCatalogue : public ::testing::Test {
  protected:
    void SetUp() override { ResetVIDFForTesting(); }
    void TearDown() override { ResetVIDFForTesting(); }

    static CataloguedSource::Options Options(const std::string &post) {
        CataloguedSource::Options o;
        o.postTimePath = post;
        return o;
    }
    // Where the catalogue puts the VIDF of a file that begins on 2000-001 at 00:00.
    std::string Stem() const { return dir_.path() + "/P/M/E/I/ABC20000010000"; }

    TempDirectory dir_;
};

int16_t Sensors(uint32_t key, short year, short day) {
    int16_t n = -1;
    int r = ReadVIDF(key, year, day, 0, 0, year, day, 10, 0, &n, 23, 0, 0, 1);
    return r == 1 ? n : static_cast<int16_t>(r);
}

TEST_F(VidfCatalogue, TextFormBeforeBinary) {
    CataloguedSource src(Options(dir_.path()));
    src.AddV({2000, 1, 0}, {2030, 365, 86399999});
    VidfModel m = VidfModel::Sample();
    m.ToBinary().Write(Stem() + "I");
    m.sensors.resize(2);  // tells the two files apart
    m.ToText().Write(Stem() + "V.v3");

    EXPECT_EQ(Sensors(src.key(), 2005, 10), 2);
    ASSERT_EQ(VIDFEntryCount(), 1);
    EXPECT_EQ(VIDFEntry(0)->path, Stem() + "V.v3");
    EXPECT_EQ(VIDFEntry(0)->format, 1);
    EXPECT_EQ(VIDFEntry(0)->data_key, src.key());
    EXPECT_EQ(VIDFEntry(0)->b_yr, 2000);
    EXPECT_EQ(VIDFEntry(0)->e_msec, 86399999);

    // The converter's queries: quality names and the contact, as pointers.
    const char *names[2] = {};
    EXPECT_EQ(ReadVIDF(src.key(), 2005, 10, 0, 0, 2005, 10, 10, 0, names, 34, 0, 0, -1), 1);
    EXPECT_STREQ(names[1], "BAD");
    int8_t n_qual = 0;
    EXPECT_EQ(ReadVIDF(src.key(), 2005, 10, 0, 0, 2005, 10, 10, 0, &n_qual, 17, 0, 0, 1), 1);
    EXPECT_EQ(n_qual, 2);
}

TEST_F(VidfCatalogue, BinaryWhenNoTextFormAndFailures) {
    CataloguedSource src(Options(dir_.path()));
    src.AddV({2000, 1, 0}, {2030, 365, 86399999});
    VidfModel::Sample().ToBinary().Write(Stem() + "I");
    EXPECT_EQ(Sensors(src.key(), 2005, 10), 3);
    EXPECT_EQ(VIDFEntry(0)->format, 0);
    EXPECT_EQ(VIDFEntry(0)->path, Stem() + "I");

    // No catalogued VIDF for the period: the catalogue's code; the new entry keeps key 0.
    EXPECT_EQ(Sensors(src.key(), 1990, 10), 1200);
    ASSERT_EQ(VIDFEntryCount(), 2);
    EXPECT_EQ(VIDFEntry(1)->data_key, 0u);
    // Reads from an entry without a description do not touch it.
    int16_t n = 0;
    EXPECT_EQ(ReadCurrentVIDF(&n, 23, 0, 0, 1), -809);
}

TEST_F(VidfCatalogue, MessagesOfTheLoad) {
    CataloguedSource src(Options(dir_.path()));
    src.AddV({2000, 1, 0}, {2030, 365, 86399999});
    const uint32_t key = src.key();
    // Neither file on line.
    auto offline = RunInChild([&] { return Sensors(key, 2005, 10) == -809 ? 0 : 1; }, true);
    EXPECT_EQ(offline.exitStatus, 0);
    EXPECT_EQ(offline.out, "ERROR - VIDF " + Stem() + "I needs to be online!  ");

    // The file states another period than the catalogue.
    VidfModel m = VidfModel::Sample();
    m.s_year = 2010;
    m.e_year = 2011;
    m.ToText().Write(Stem() + "V.v3");
    auto stale = RunInChild([&] { return Sensors(key, 2005, 10) == -812 ? 0 : 1; }, true);
    EXPECT_EQ(stale.exitStatus, 0);
    EXPECT_EQ(stale.out, "ERROR - VIDF database is out of date!  The file, " + Stem() +
                             "V.v3, is reporting a different time than the database reports.  "
                             "You must repromote the meta data!\n");
    // In this process: the entry stays under its key with the period it stated.
    StdoutCapture quiet;
    EXPECT_EQ(Sensors(key, 2005, 10), -812);
    EXPECT_EQ(VIDFEntry(0)->data_key, key);
    EXPECT_EQ(VIDFEntry(0)->b_yr, 2010);
    // Begin year -1 takes the key's first entry.
    int16_t n = 0;
    EXPECT_EQ(ReadVIDF(key, -1, 0, 0, 0, 0, 0, 0, 0, &n, 23, 0, 0, 1), 1);
    EXPECT_EQ(n, 3);

    auto uninitialised = RunInChild(
        [&] {
            int16_t x;
            return -ReadLoadedVIDF(key + 1, "", 0, &x, 23, 0, 0, 1);
        },
        true);
    EXPECT_EQ(uninitialised.exitStatus, 1);
    EXPECT_EQ(uninitialised.out, "ERROR - VIDF not initialized!\n");
}

// ---------------------------------------------------------------------------------------------
// Through a stand-in catalogue look-up, to steer paths and count calls.

struct FakeCatalogue {
    std::string path;
    int result = 1;
    int calls = 0;
    int begin_msec = 0, end_msec = 0;
};
FakeCatalogue *fake = nullptr;

int FakeLookup(uint32_t, int16_t, int16_t, int32_t begin_msec, int16_t, int16_t, int32_t end_msec,
               unsigned kind, const char *suffix, char *path, char *data_path) {
    ++fake->calls;
    fake->begin_msec = begin_msec;
    fake->end_msec = end_msec;
    EXPECT_EQ(kind, 3u);
    EXPECT_STREQ(suffix, "");
    EXPECT_EQ(data_path, nullptr);
    if (fake->result != 1)
        return fake->result;
    std::snprintf(path, kDbPathSize, "%s", fake->path.c_str());
    return 1;
}

class VidfTable : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetVIDFForTesting();
        fake = &catalogue_;
        SetVIDFFileLookupForTesting(&FakeLookup);
    }
    void TearDown() override {
        ResetVIDFForTesting();
        fake = nullptr;
    }

    // A description valid for the whole of the given year.
    std::string WriteYear(const std::string &stem, int year, int sensors, bool text = true) {
        VidfModel m = VidfModel::Sample();
        m.s_year = year;
        m.s_day = 1;
        m.s_msec = 0;
        m.e_year = year;
        m.e_day = 365;
        m.e_msec = 86399999;
        m.sensors.resize(static_cast<size_t>(sensors));
        if (text) {
            m.ToText().Write(stem + "V.v3");
        } else {
            m.ToBinary().Write(stem + "I");
        }
        return stem + "I";
    }

    FakeCatalogue catalogue_;
    TempDirectory dir_;
};

TEST_F(VidfTable, SearchesBeforeLoadingAndLoadsPerPeriod) {
    catalogue_.path = WriteYear(dir_.file("A2000I"), 2000, 2);
    EXPECT_EQ(Sensors(7, 2000, 50), 2);
    EXPECT_EQ(Sensors(7, 2000, 300), 2);  // same period: found, no catalogue call
    EXPECT_EQ(catalogue_.calls, 1);
    catalogue_.path = WriteYear(dir_.file("A2001I"), 2001, 4);
    EXPECT_EQ(Sensors(7, 2001, 20), 4);
    EXPECT_EQ(catalogue_.calls, 2);
    EXPECT_EQ(VIDFEntryCount(), 2);
    EXPECT_EQ(Sensors(7, 2000, 20), 2);  // back to the first
    EXPECT_EQ(VIDFCurrentIndex(), 0);
    EXPECT_EQ(catalogue_.calls, 2);
    // Begin year -1: the first entry of the key, whatever its period.
    int16_t n = 0;
    EXPECT_EQ(ReadVIDF(7, -1, 0, 0, 0, 0, 0, 0, 0, &n, 23, 0, 0, 1), 1);
    EXPECT_EQ(n, 2);
    // Data key 0 reads the current entry and loads nothing.
    EXPECT_EQ(Sensors(7, 2001, 20), 4);
    EXPECT_EQ(ReadVIDF(0, 1900, 1, 0, 0, 1900, 1, 0, 0, &n, 23, 0, 0, 1), 1);
    EXPECT_EQ(n, 4);
    // ReadLoadedVIDF takes the first entry of the key and ignores extension and version.
    EXPECT_EQ(ReadLoadedVIDF(7, "anything", 3, &n, 23, 0, 0, 1), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(catalogue_.calls, 2);
    std::vector<int32_t> offsets;
    EXPECT_EQ(ReadLoadedVIDFValues<int32_t>(7, 64, 0, 0, -1, &offsets), 1);
    EXPECT_EQ(offsets, (std::vector<int32_t>{10, 20}));  // one per sensor of that entry

    FreeAllVIDF();
    EXPECT_EQ(VIDFEntryCount(), 0);
    EXPECT_EQ(VIDFCache(), nullptr);
    EXPECT_EQ(ReadVIDF(0, 2000, 1, 0, 0, 2000, 1, 0, 0, &n, 23, 0, 0, 1), -1);
    EXPECT_EQ(Sensors(7, 2001, 20), 4);  // the table fills again
    EXPECT_NE(VIDFCache(), nullptr);
}

TEST_F(VidfTable, TimesAndCandidates) {
    // Milliseconds from seconds and nanoseconds.
    catalogue_.result = 1200;
    int16_t n;
    EXPECT_EQ(ReadVIDF(7, 2000, 1, 5, 2500000, 2000, 1, 10, 999999999, &n, 23, 0, 0, 1), 1200);
    EXPECT_EQ(catalogue_.begin_msec, 5002);
    EXPECT_EQ(catalogue_.end_msec, 10999);
    // Seconds beyond a day wrap as 32-bit milliseconds do (no overflow).
    EXPECT_EQ(ReadVIDF(7, 2000, 1, 3000000, 0, 2000, 1, -3000000, 0, &n, 23, 0, 0, 1), 1200);
    EXPECT_EQ(catalogue_.begin_msec, static_cast<int32_t>(int64_t{3000000000}));
    EXPECT_EQ(catalogue_.end_msec, static_cast<int32_t>(int64_t{-3000000000}));
    catalogue_.result = 1;

    // An 'I' only in a directory name gives no text candidate: the binary file is read.
    std::string dir = dir_.file("IDIR");
    std::string binary = dir + "/bin2000";
    VidfModel::Sample().ToBinary().Write(binary);
    VidfModel::Sample().ToText().Write(dir_.file("V.v3"));  // what a wrong candidate would hit
    catalogue_.path = binary;
    EXPECT_EQ(Sensors(8, -1, 0), 3);
    EXPECT_EQ(VIDFEntry(VIDFCurrentIndex())->format, 0);
    EXPECT_EQ(VIDFEntry(VIDFCurrentIndex())->path, binary);

    // The last 'I' of the name is the one replaced.
    std::string stem = dir_.file("IXI");
    WriteYear(stem.substr(0, stem.size() - 1), 2000, 1);  // writes IXV.v3
    catalogue_.path = stem;
    EXPECT_EQ(Sensors(9, 2000, 3), 1);
    EXPECT_EQ(VIDFEntry(VIDFCurrentIndex())->path, dir_.file("IXV.v3"));
}

TEST_F(VidfTable, FailedLoadsAreNeverRead) {
    // A corrupt binary file: the load fails, and with a definite begin time the period check
    // fails as well. With begin year -1 the load's own code comes back.
    catalogue_.path = dir_.file("badI");
    VidfModel::Sample().ToBinary().TruncateAt(100).Write(catalogue_.path);
    int16_t n = 99;
    StdoutCapture quiet;
    EXPECT_EQ(ReadVIDF(5, -1, 0, 0, 0, 0, 0, 0, 0, &n, 23, 0, 0, 1), -802);
    EXPECT_EQ(n, 99);
    EXPECT_EQ(VIDFEntry(0)->data_key, 5u);
    // The entry is found again by key, and reading it answers -809 rather than garbage.
    EXPECT_EQ(ReadVIDF(5, -1, 0, 0, 0, 0, 0, 0, 0, &n, 23, 0, 0, 1), -809);
    EXPECT_EQ(ReadLoadedVIDF(5, "", 0, &n, 7, 0, 0, 1), -809);
    EXPECT_EQ(catalogue_.calls, 1);
    EXPECT_EQ(n, 99);
    // With a definite begin time the load's failure is reported, never "out of date".
    EXPECT_EQ(ReadVIDF(6, 2000, 1, 0, 0, 2000, 1, 0, 0, &n, 23, 0, 0, 1), -802);
    // A text file that parses to nothing has no period: the missing key, not "out of date".
    catalogue_.path = dir_.file("brokenI");
    pallasite::testing::WriteFile(dir_.file("brokenV.v3"), "VIDF x {\n");
    EXPECT_EQ(ReadVIDF(7, 2000, 1, 0, 0, 2000, 1, 0, 0, &n, 23, 0, 0, 1), -811);
    quiet.Finish();
}

// A FIFO where a description is looked for fails the load at once instead of blocking it.
TEST_F(VidfTable, OnlyRegularFilesAreLoaded) {
    struct Case {
        const char *what;
        std::string fifo;
        int status;
    } cases[] = {
        {"text form", dir_.file("FifoV.v3"), -1},
        {"binary form", dir_.file("FifoI"), -809},
    };
    catalogue_.path = dir_.file("FifoI");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetVIDFForTesting();
        SetVIDFFileLookupForTesting(&FakeLookup);
        ASSERT_EQ(mkfifo(c.fifo.c_str(), 0600), 0);
        int16_t n = 0;
        EXPECT_EQ(ReadVIDF(4, -1, 0, 0, 0, 0, 0, 0, 0, &n, 23, 0, 0, 1), c.status);
        std::remove(c.fifo.c_str());
    }
}

// A description that declares far more table slots than it gives values for loads, and its
// values read at their positions (the unfilled slots read 0).
TEST_F(VidfTable, LargeDeclaredTablesLoad) {
    const int tables = 70, size = 65536;
    VidfTextWriter w;
    w.Int("s_year", 2000).Int("s_day", 1).Int("s_msec", 0);
    w.Int("e_year", 2000).Int("e_day", 366).Int("e_msec", 86399999);
    w.Int("n_tbls", tables);
    for (int t = 0; t < tables; ++t) {
        std::string p = "Table" + std::to_string(t) + ".";
        w.Int(p + "tbl_ele_sz", size);
        w.Raw(p + "values",
              "INT values[" + std::to_string(size) + "] = {" + std::to_string(t) + "}");
    }
    catalogue_.path = dir_.file("BigI");
    w.Write(dir_.file("BigV.v3"));
    StdoutCapture quiet;  // the "(too big)" warning
    int32_t value = -1;
    ASSERT_EQ(ReadVIDF(3, 2000, 5, 0, 0, 2000, 5, 0, 0, &value, 66, 69, size - 1, 1), 1);
    EXPECT_EQ(value, 69);
    EXPECT_EQ(ReadVIDF(0, 0, 0, 0, 0, 0, 0, 0, 0, &value, 66, 69, 0, 1), 1);
    EXPECT_EQ(value, 0);
    std::vector<int32_t> all;
    EXPECT_EQ(ReadVIDFValues<int32_t>(0, 0, 0, 0, 0, 0, 0, 0, 0, 66, 3, 0, -1, &all), 1);
    ASSERT_EQ(all.size(), static_cast<size_t>(size));
    EXPECT_EQ(all[size - 1], 3);
    EXPECT_EQ(all[size - 2], 0);
    EXPECT_EQ(FindVIDFValues(*VIDFEntry(0)->tree, "VIDF.Table0.values")->held(), 1u);
    quiet.Finish();
}

// With a count of 1 or more the classic reads write at most that many elements, in both formats
// and through every classic entry point; the rest of the caller's buffer stays as it was.
TEST_F(VidfTable, ClassicReadsWriteNoMoreThanTheirCount) {
    VidfModel m = VidfModel::Sample();
    m.sensors.resize(12);
    m.qual_names = {"A", "B", "C"};
    struct Case {
        unsigned code;
        short count;
        size_t text_element, binary_element;  // bytes of one element
    } cases[] = {
        {34, 1, sizeof(char *), sizeof(char *)},     // every quality name: one asked
        {4, 1, sizeof(char *), 5 * sizeof(char *)},  // contact lines; five records per element
        {118, 1, 4, 4},                              // one zero per sensor: one asked
        {110, 1, 1, 1},                              // one byte per calibration set
        {45, 2, 1, 1},                               // per sensor
        {66, 2, 4, 4},                               // table values
    };
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        ResetVIDFForTesting();
        std::string path = dir_.file(text ? "CV.v3" : "CI");
        if (text)
            m.ToText().Write(path);
        else
            m.ToBinary().Write(path);
        ASSERT_EQ(LoadVIDFFile(path.c_str()), 1);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.code);
            const size_t room = c.count * (text ? c.text_element : c.binary_element);
            for (int form = 0; form < 3; ++form) {
                SCOPED_TRACE(form);
                std::vector<unsigned char> buffer(room + 64, 0xab);
                int r = form == 0 ? ReadVIDF(0, 0, 0, 0, 0, 0, 0, 0, 0, buffer.data(), c.code, 0, 0,
                                             c.count)
                        : form == 1 ? ReadCurrentVIDF(buffer.data(), c.code, 0, 0, c.count)
                                    : ReadLoadedVIDF(0, "", 0, buffer.data(),
                                                     static_cast<short>(c.code), 0, 0, c.count);
                EXPECT_EQ(r, 1);
                EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<long>(room), buffer.end(),
                                        [](unsigned char b) { return b == 0xab; }));
            }
        }
        // The binary classic readers themselves.
        if (!text) {
            std::vector<unsigned char> buffer(64, 0xab);
            vidf_str *record = VIDFEntry(0)->binary.get();
            EXPECT_EQ(read_idf(record, 0, buffer.data(), 118, 0, 0, 1), 1);
            EXPECT_EQ(buffer[4], 0xab);
            EXPECT_EQ(read_idf_mem(record, buffer.data(), 30, 0, 0, 1), 1);
            EXPECT_EQ(buffer[sizeof(char *)], 0xab);
        }
    }
}

TEST_F(VidfTable, LoadByPathAndTypedReads) {
    std::string text = dir_.file("QV.v3");
    VidfModel::Sample().ToText().Write(text);
    EXPECT_EQ(LoadVIDFFile(text.c_str()), 1);
    EXPECT_EQ(VIDFEntry(0)->data_key, 0u);
    EXPECT_EQ(VIDFEntry(0)->b_yr, 2000);
    EXPECT_EQ(LoadVIDFFile(text.c_str()), 1);
    EXPECT_EQ(VIDFEntryCount(), 1);
    std::string binary = dir_.file("QI");
    VidfModel::Sample().ToBinary().Write(binary);
    EXPECT_EQ(LoadVIDFFile(binary.c_str()), 1);
    EXPECT_EQ(VIDFEntry(1)->format, 0);
    EXPECT_EQ(catalogue_.calls, 0);

    std::vector<const char *> names;
    EXPECT_EQ(ReadVIDFValues<const char *>(0, 0, 0, 0, 0, 0, 0, 0, 0, 34, 0, 0, -1, &names), 1);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(std::string(names[0]), "GOOD");
    std::vector<int32_t> values;
    EXPECT_EQ(ReadVIDFValues<int32_t>(0, 0, 0, 0, 0, 0, 0, 0, 0, 66, 0, 0, -1, &values), 1);
    EXPECT_EQ(values, (std::vector<int32_t>{100, -200, 300, 40000, -5}));
    // A sized destination refuses what does not fit.
    int32_t two[2];
    EXPECT_EQ(ReadVIDFInto(0, 0, 0, 0, 0, 0, 0, 0, 0, VIDFOut(two, sizeof two), 66, 0, 0, -1),
              -805);
}

// The stated period is read field by field and stops at the first field that fails; 16-bit
// fields are cut to 16 bits and widened with their sign.
TEST_F(VidfTable, PeriodReadStopsAtTheFirstMissingField) {
    EXPECT_EQ(GetVIDFTimes(), -1);  // no entry yet
    VidfTextWriter w;
    w.Int("s_year", 2000).Int("s_day", 65533).Int("s_msec", 70000).Int("e_year", 2001);
    w.Int("e_msec", 5);  // not reached
    std::string path = dir_.file("TV.v3");
    w.Write(path);
    EXPECT_EQ(LoadVIDFFile(path.c_str()), -811);  // no e_day
    const VIDFTableEntry *e = VIDFEntry(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->b_yr, 2000);
    EXPECT_EQ(e->b_day, -3);
    EXPECT_EQ(e->b_msec, 70000);
    EXPECT_EQ(e->e_yr, 2001);
    EXPECT_EQ(e->e_day, 0);
    EXPECT_EQ(e->e_msec, 0);
}

}  // namespace
