// A data set whose description changes while it is read: when a sample lies past the end of
// the loaded VIDF's validity, the next VIDF is loaded and describes that sample and the rest.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "orve/orve_errors.h"
#include "orve/orve_testing.h"
#include "orve_dataset.h"
#include "orve_test_util.h"

namespace {

using pallasite::testing::OrveDataFile;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::OrveDataSet;
using pallasite::testing::OrveHeader;
using pallasite::testing::OrveHeaderFile;
using pallasite::testing::OrveLayout;
using pallasite::testing::VidfConstant;
using pallasite::testing::VidfModel;
using pallasite::testing::VidfTable;

constexpr OrveLayout kLayout{.max_nss = 1, .data_len = 32, .nano = false, .width = 8};
constexpr int kFirstMs = 3650000;   // 01:00:50, the first record
constexpr int kSwitchMs = 3660000;  // 01:01:00, where the first description ends
constexpr int kRecords = 10;        // one every two seconds

// What tells the two descriptions apart: a constant (identifier 4) per sensor, the fill value
// and a table that adds `base` to the raw value.
struct Variant {
    int32_t const4[2];
    int32_t fill;
    float base;
};
constexpr Variant kOld{{10, 11}, 255, 0.0f};
constexpr Variant kNew{{20, 21}, 254, 1000.0f};

// The two-sensor description with the variant's constant, fill value and table.
VidfModel Model(const Variant &v) {
    VidfModel m = orve_test::TwoSensorModel(kLayout);
    m.fill = v.fill;
    // A look-up table of the raw value read whole (format 0: one integer value for each of the
    // 256 raw values of an 8-bit sensor).
    VidfTable look;
    look.format.assign(2, 0);
    look.offset.assign(2, 0);
    for (int i = 0; i < 256; ++i)
        look.values.push_back(static_cast<int32_t>(v.base) + i);
    look.ele_sz = static_cast<int32_t>(look.values.size());
    m.tables = {look};
    m.constants = {VidfConstant{4, {0, 0}, {v.const4[0], v.const4[1]}}};
    return m;
}

uint32_t Raw(int tag, int sensor, int step) {
    return static_cast<uint32_t>(tag * 4 + sensor * 2 + step);
}

class VidfSwitchTest : public orve_test::OrveDiskTest {};

TEST_F(VidfSwitchTest, ASamplePastTheValidityEndIsDescribedByTheNextVidf) {
    OrveDataSet set(Model(kOld), kLayout);
    set.AddVidf({2000, 1, 0}, {2001, 10, kSwitchMs}, Model(kOld));
    set.AddVidf({2001, 10, kSwitchMs}, {2030, 365, 86399999}, Model(kNew));
    OrveHeaderFile headers;
    OrveHeader h;
    h.Year(2001).Day(10).Times(1000, 0, 0, 0).Steps({3, 5}).Sensors({0, 1}).Quality({7, 8});
    const uint32_t at = headers.Add(h);
    OrveDataFile data(kLayout);
    for (int tag = 0; tag < kRecords; ++tag) {
        OrveDataRecord r;
        r.Time(static_cast<uint32_t>(kFirstMs + 2000 * tag))
            .Offsets({at})
            .AddSet({.samples = {Raw(tag, 0, 0), Raw(tag, 0, 1), Raw(tag, 1, 0), Raw(tag, 1, 1)}});
        data.Add(r);
    }
    data.Add(OrveDataRecord::NextFile());
    const int last_ms = kFirstMs + 2000 * (kRecords - 1) + 1000;
    set.AddFile({2001, 10, kFirstMs}, {2001, 10, last_ms}, headers, data);

    ASSERT_EQ(file_open(set.key(), "", 0, 2001, 10, kFirstMs / 1000, 0, 2001, 10, 3700, 0, 0), 1);
    ASSERT_EQ(file_pos(set.key(), "", 0, d_, 2001, 10, kFirstMs / 1000, 0, 2001, 10, 3700, 0), 1);
    EX_INFO *ex = ex_info_table.current;
    EXPECT_EQ(ex->idf_end_year, 2001);
    EXPECT_EQ(ex->idf_end_day, 10);
    EXPECT_EQ(ex->idf_end_msec, static_cast<uint32_t>(kSwitchMs));

    for (int tag = 0; tag < kRecords; ++tag) {
        const int ms = kFirstMs + 2000 * tag;
        // A sample that begins exactly at the end is still the old description's.
        const Variant &v = ms > kSwitchMs ? kNew : kOld;
        for (int16_t s = 0; s < 2; ++s) {
            SCOPED_TRACE(testing::Message() << "tag " << tag << " sensor " << s);
            const ORVE_STATUS r = read_drec(set.key(), "", 0, d_, s, s == 1, 0);
            ASSERT_EQ(r, tag == kRecords - 1 && s == 1 ? ORVE_NEXT_FILE : 1);
            ASSERT_EQ(d_->num_sample, 2);
            EXPECT_EQ(d_->bsec, static_cast<uint32_t>(ms / 1000));
            EXPECT_EQ(d_->sen_data[0], Raw(tag, s, 0));
            EXPECT_EQ(d_->const4, static_cast<float>(v.const4[s]));
            EXPECT_EQ(ex_info_table.current->fill, static_cast<uint32_t>(v.fill));
            const int8_t table = 0;
            const int32_t oper = 0;
            std::vector<float> out(4, -1.0f);
            ASSERT_EQ(
                convert_to_units(set.key(), "", 0, d_, s, 1, 0, 1, &table, &oper, out.data(), 0, 0),
                1);
            EXPECT_EQ(out[0], v.base + static_cast<float>(Raw(tag, s, 0)));
            EXPECT_EQ(out[1], v.base + static_cast<float>(Raw(tag, s, 1)));
        }
    }
    // The new description holds to the end of the data: loaded once, no further switch.
    EXPECT_EQ(ex_info_table.current->idf_end_year, 2030);
    EXPECT_EQ(VIDFEntryCount(), 2);
}

// The data go on past the only description's validity: the sample after the end has no VIDF
// (the catalogue answers 1200 for its time), and reading it is a failure of its own, answered
// again by every further read, never a status a caller takes as a read.
TEST_F(VidfSwitchTest, ASamplePastTheLastVidfIsAFailure) {
    OrveDataSet set(Model(kOld), kLayout);
    set.AddVidf({2000, 1, 0}, {2001, 10, kSwitchMs}, Model(kOld));
    OrveHeaderFile headers;
    OrveHeader h;
    h.Year(2001).Day(10).Times(1000, 0, 0, 0).Steps({3, 5}).Sensors({0, 1}).Quality({7, 8});
    const uint32_t at = headers.Add(h);
    OrveDataFile data(kLayout);
    // Records at 01:00:58 (before the end, 01:01:00) and 01:01:02 (after it).
    for (int tag = 0; tag < 2; ++tag) {
        OrveDataRecord r;
        r.Time(static_cast<uint32_t>(kSwitchMs - 2000 + 4000 * tag))
            .Offsets({at})
            .AddSet({.samples = {Raw(tag, 0, 0), Raw(tag, 0, 1), Raw(tag, 1, 0), Raw(tag, 1, 1)}});
        data.Add(r);
    }
    data.Add(OrveDataRecord::NextFile());
    set.AddFile({2001, 10, kSwitchMs - 2000}, {2001, 10, kSwitchMs + 3000}, headers, data);

    const int first_sec = (kSwitchMs - 2000) / 1000;
    ASSERT_EQ(file_open(set.key(), "", 0, 2001, 10, first_sec, 0, 2001, 10, 3700, 0, 0), 1);
    ASSERT_EQ(file_pos(set.key(), "", 0, d_, 2001, 10, first_sec, 0, 2001, 10, 3700, 0), 1);
    ASSERT_EQ(read_drec(set.key(), "", 0, d_, 0, 0, 0), 1);
    ASSERT_EQ(read_drec(set.key(), "", 0, d_, 1, 1, 0), 1);
    EXPECT_EQ(read_drec(set.key(), "", 0, d_, 0, 0, 0), ORVE_NO_IDF_UPDATE);
    EXPECT_EQ(read_drec(set.key(), "", 0, d_, 0, 0, 0), ORVE_NO_IDF_UPDATE);
    // Positioning at 01:00:59.5, inside the validity, passes the first sample ([58 s, 59 s])
    // and fails on the second.
    ASSERT_EQ(file_open(set.key(), "", 1, 2001, 10, first_sec, 0, 2001, 10, 3700, 0, 0), 1);
    EXPECT_EQ(file_pos(set.key(), "", 1, d_, 2001, 10, first_sec + 1, 500000000, 2001, 10, 3700, 0),
              ORVE_NO_IDF_UPDATE);
}

// Opening at a time that has data files but no catalogued description: the gap has the status
// it has when met later in the run (before: 1200, which says the data files are missing); a
// period without data files stays 1200, the cue to promote them.
TEST_F(VidfSwitchTest, NoVidfForThePeriodsStartIsTheGapsOwnStatus) {
    OrveDataSet set(Model(kOld), kLayout);
    // The only description ends at 01:00:00, before the period from 01:00:50.
    set.AddVidf({2000, 1, 0}, {2001, 10, 3600000}, Model(kOld));
    OrveHeaderFile headers;
    OrveDataFile data(kLayout);
    data.Add(OrveDataRecord::NextFile());
    set.AddFile({2001, 10, kFirstMs}, {2001, 10, kFirstMs + 1000}, headers, data);
    EXPECT_EQ(file_open(set.key(), "", 0, 2001, 10, kFirstMs / 1000, 0, 2001, 10, 3700, 0, 0),
              ORVE_NO_IDF_UPDATE);
    EXPECT_EQ(file_open(set.key(), "", 1, 2001, 11, 0, 0, 2001, 11, 100, 0, 0), ORVE_NO_DATA);
}

// A description file that cannot be opened because the process has no descriptor left: the
// status names the file and the system's reason (before: -1, "NO MEMORY FOR CAL. SET SIZE
// ARRAY."). Every descriptor but two is taken, so that the header and data files open and the
// description's open fails.
TEST_F(VidfSwitchTest, AVidfThatCannotBeOpenedIsToldWithTheSystemsReason) {
    OrveDataSet set(Model(kOld), kLayout);
    OrveHeaderFile headers;
    OrveDataFile data(kLayout);
    data.Add(OrveDataRecord::NextFile());
    set.AddFile({2001, 10, kFirstMs}, {2001, 10, kFirstMs + 1000}, headers, data);

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = dup(0)) >= 0;)
        taken.push_back(fd);
    ASSERT_GE(taken.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        close(taken.back());
        taken.pop_back();
    }
    const ORVE_STATUS r =
        file_open(set.key(), "", 0, 2001, 10, kFirstMs / 1000, 0, 2001, 10, 3700, 0, 0);
    for (int fd : taken)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(r, ORVE_VIDF_NOT_OPENED);
    char text[1000];
    const std::string file = set.PlaybackFile({2001, 10, kFirstMs}, 'V') + ".v3";
    EXPECT_EQ(std::string(err_msg(static_cast<int16_t>(r), text, sizeof text)),
              "READVIDF: THE VIDF FILE CANNOT BE OPENED OR READ: " + file + ": " + std::strerror(EMFILE) +
                  ".");
}

}  // namespace
