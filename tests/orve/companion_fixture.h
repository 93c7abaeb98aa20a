// Shared set-up of the companion-source tests: a main data set (two sensors, a one-second sample
// every two seconds from 01:00:00 of 2001 day 10) and a scalar source "MAG" in the same catalogue
// whose three sensors hold a known field, one record every 0.6 s from 00:59:59.9 (so that its
// records never line up with the main data set's samples).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "orve/orve_testing.h"
#include "orve_dataset.h"
#include "orve_test_util.h"

namespace orve_test {

inline const std::vector<std::string> kMagNames{"P", "M", "E", "I", "MAG"};
inline constexpr pallasite::testing::OrveLayout kCompanionLayout{
    .max_nss = 1, .data_len = 32, .nano = false, .width = 8};

inline constexpr int kMainFirstMs = 3600000, kMainStepMs = 2000, kMainSampleMs = 1000;
inline constexpr int kMagFirstMs = 3599900, kMagStepMs = 600;

// The field of MAG record j (raw values, no tables: the values in units).
struct Field {
    double x, y, z;
};
inline Field MagField(int j) {
    return {10.0 + j, 50.0, 100.0 - j};
}

// The main data set's description with a pitch-angle block naming MAG (sensors 0, 1, 2) and
// the aperture normals of its two sensors: (0, 0, 1) and (1, 0, 0), the latter written as 10 x
// 10^-1.
inline pallasite::testing::VidfModel MainModel() {
    pallasite::testing::VidfModel m = TwoSensorModel(kCompanionLayout);
    pallasite::testing::VidfPitchAngle pa;
    pa.format = 1;
    pa.vinstrument = "MAG";
    pa.bx = 0;
    pa.by = 1;
    pa.bz = 2;
    m.pitch_angle = pa;
    m.constants = {{6, {0, -1}, {0, 10}}, {7, {0, 0}, {0, 0}}, {8, {0, 0}, {1, 0}}};
    return m;
}

// A companion-source block (PMI, PotentialSource or StartOfSpin) naming MAG, sensor 0.
inline pallasite::testing::VidfCompanion MagBlock() {
    pallasite::testing::VidfCompanion c;
    c.vinstrument = "MAG";
    return c;
}

// MAG's description: three 8-bit sensors, one value each per record (scalar), fill value 255.
inline pallasite::testing::VidfModel MagModel(int smp_id = 2) {
    pallasite::testing::VidfModel m = TwoSensorModel(kCompanionLayout);
    m.sensors = {{"BX", 0, 8, 0, 0, {}}, {"BY", 0, 8, 0, 0, {}}, {"BZ", 0, 8, 0, 0, {}}};
    m.smp_id = smp_id;
    m.swp_len = 1;
    m.max_packing = 1;
    return m;
}

// Header and data file of a data set.
struct CompanionFiles {
    pallasite::testing::OrveHeaderFile headers;
    pallasite::testing::OrveDataFile data{kCompanionLayout};
};

// The main data set's header: both sensors, steps {3, 5}, time 1 (the sample, or with sen_mode 0
// the step) `t1` ms.
inline pallasite::testing::OrveHeader MainHeader(int t1 = kMainSampleMs) {
    pallasite::testing::OrveHeader h;
    h.Year(2001).Day(10).Times(t1, 0, 0, 0).Steps({3, 5}).Sensors({0, 1});
    return h;
}

// A main data set's record at `ms` of the day under the header at `at`.
inline pallasite::testing::OrveDataRecord MainRecord(uint32_t at, int ms) {
    pallasite::testing::OrveDataRecord r;
    r.Time(static_cast<uint32_t>(ms)).Offsets({at}).AddSet({.samples = {1, 2, 3, 4}});
    return r;
}

// The main data set's records i = first .. first + count - 1 under MainHeader(t1).
inline CompanionFiles MainFiles(int first, int count, int t1 = kMainSampleMs) {
    CompanionFiles f;
    const uint32_t at = f.headers.Add(MainHeader(t1));
    for (int i = first; i < first + count; ++i)
        f.data.Add(MainRecord(at, kMainFirstMs + kMainStepMs * i));
    f.data.Add(pallasite::testing::OrveDataRecord::NextFile());
    return f;
}

// MAG's record j with the values value(j, component) under the header at `at`.
inline pallasite::testing::OrveDataRecord MagRecord(
    uint32_t at, int j, const std::function<uint32_t(int, int)> &value) {
    pallasite::testing::OrveDataRecord r;
    r.Time(static_cast<uint32_t>(kMagFirstMs + kMagStepMs * j))
        .Offsets({at})
        .AddSet({.samples = {value(j, 0), value(j, 1), value(j, 2)}});
    return r;
}

// MAG's records j = first .. first + count - 1, ended by the given indicator record (none:
// the file ends with the last record).
inline CompanionFiles MagFiles(int first, int count, const std::function<uint32_t(int, int)> &value,
                               const std::optional<pallasite::testing::OrveDataRecord> &end =
                                   pallasite::testing::OrveDataRecord::NextFile()) {
    CompanionFiles f;
    pallasite::testing::OrveHeader h;
    h.Year(2001).Day(10).Times(kMagStepMs, 0, 0, 0).Steps({0}).Sensors({0, 1, 2});
    const uint32_t at = f.headers.Add(h);
    for (int j = first; j < first + count; ++j)
        f.data.Add(MagRecord(at, j, value));
    if (end)
        f.data.Add(*end);
    return f;
}

// Files whose records run across midnight: record j begins `first_ms + step_ms x j` ms after the
// start of 2001 day 10 and holds value(j, 0 .. sensors-1); a record beginning on day 11 is
// dated by a day-11 header (its time counted from that day's start). Each header has `steps`
// steps and time 1 `t1` ms. Ended by a NEXT_FILE record.
inline CompanionFiles AcrossMidnight(int first_ms, int step_ms, int count, int t1,
                                     const std::vector<uint16_t> &steps, int sensors,
                                     const std::function<uint32_t(int, int)> &value) {
    constexpr int kDayMs = 86400000;
    CompanionFiles f;
    std::vector<uint16_t> numbers;
    for (int k = 0; k < sensors; ++k)
        numbers.push_back(static_cast<uint16_t>(k));
    uint32_t at[2];
    for (int day = 0; day < 2; ++day) {
        pallasite::testing::OrveHeader h;
        h.Year(2001).Day(static_cast<uint16_t>(10 + day)).Times(t1, 0, 0, 0).Steps(steps);
        h.Sensors(numbers);
        at[day] = f.headers.Add(h);
    }
    for (int j = 0; j < count; ++j) {
        const int t = first_ms + step_ms * j;
        const int day = t >= kDayMs ? 1 : 0;
        pallasite::testing::OrveSensorSet set;
        for (int k = 0; k < sensors; ++k)
            for (size_t s = 0; s < steps.size(); ++s)
                set.samples.push_back(value(j, k));
        pallasite::testing::OrveDataRecord r;
        r.Time(static_cast<uint32_t>(t - day * kDayMs)).Offsets({at[day]}).AddSet(set);
        f.data.Add(r);
    }
    f.data.Add(pallasite::testing::OrveDataRecord::NextFile());
    return f;
}

inline uint32_t FieldValue(int j, int k) {
    const Field b = MagField(j);
    return static_cast<uint32_t>(k == 0 ? b.x : (k == 1 ? b.y : b.z));
}

// The time-weighted mean over [sb, se] (ms of day) of value(j) over the MAG records j in
// [first, last] that hold one (value not NaN); NaN when none does.
inline double Weighted(int sb, int se, int first, int last,
                       const std::function<double(int)> &value) {
    double sum = 0.0, weight = 0.0;
    for (int j = first; j <= last; ++j) {
        const int rb = kMagFirstMs + kMagStepMs * j, re = rb + kMagStepMs;
        const int overlap = std::min(se, re) - std::max(sb, rb);
        if (overlap <= 0 || std::isnan(value(j)))
            continue;
        sum += value(j) * overlap;
        weight += overlap;
    }
    return weight > 0.0 ? sum / weight : std::nan("");
}

// The time-weighted mean field over [sb, se] of MAG records first..last.
inline std::array<double, 3> MeanField(int sb, int se, int first, int last) {
    return {Weighted(sb, se, first, last, [](int j) { return MagField(j).x; }),
            Weighted(sb, se, first, last, [](int j) { return MagField(j).y; }),
            Weighted(sb, se, first, last, [](int j) { return MagField(j).z; })};
}

// Pitch angle in degrees between a normal and a field (the field's direction reversed).
inline double PitchAngle(const double n[3], const double b[3]) {
    const double dot = n[0] * b[0] + n[1] * b[1] + n[2] * b[2];
    const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return std::acos(-dot / (ln * lb)) / 0.017453292519943;
}

class CompanionTest : public OrveDiskTest {
  protected:
    void TearDown() override {
        OrveDiskTest::TearDown();
        SetOrveRealTimePollingForTesting(100, {});
    }

    // The main data set with the description and a MAG source with its own (no files yet).
    void Make(pallasite::testing::VidfModel main, pallasite::testing::VidfModel mag = MagModel()) {
        set_ = std::make_unique<pallasite::testing::OrveDataSet>(
            std::move(main), kCompanionLayout,
            pallasite::testing::OrveDataSet::WithCompanions({kMagNames}));
        mag_ = std::make_unique<pallasite::testing::OrveDataSet>(*set_, kMagNames, std::move(mag),
                                                                 kCompanionLayout);
    }
    // Main records 0..count-1 in one file.
    void AddMain(int count, int t1 = kMainSampleMs) {
        CompanionFiles f = MainFiles(0, count, t1);
        set_->AddFile({2001, 10, kMainFirstMs},
                      {2001, 10, kMainFirstMs + kMainStepMs * (count - 1) + kMainSampleMs},
                      f.headers, f.data);
    }
    // MAG records first..first+count-1 in one file.
    void AddMag(int first, int count, const std::function<uint32_t(int, int)> &value = FieldValue,
                const pallasite::testing::OrveDataRecord &end =
                    pallasite::testing::OrveDataRecord::NextFile()) {
        CompanionFiles f = MagFiles(first, count, value, end);
        const int begin = kMagFirstMs + kMagStepMs * first;
        mag_->AddFile({2001, 10, begin}, {2001, 10, begin + kMagStepMs * count}, f.headers, f.data);
    }

    // Real-time files: the main data set's records 0 to 2, and MAG's records 0 .. whole-1 whole
    // with record `whole` still being written; the main data set opened and positioned at the
    // start of its files (real-time polling gives up at once).
    void OpenRealTime(int whole) {
        CompanionFiles main = MainFiles(0, 3);
        set_->WriteRealTime(main.headers, main.data, {2001, 10, 0}, {2001, 10, 86399999});
        CompanionFiles mag = MagFiles(0, whole, FieldValue, std::nullopt);
        mag.data.AddPartial(MagRecord(0, whole, FieldValue), 10);
        mag_->WriteRealTime(mag.headers, mag.data, {2001, 10, 0}, {2001, 10, 86399999});
        SetOrveRealTimePollingForTesting(1, [] {});
        ASSERT_EQ(file_open(set_->key(), "", 0, 2001, 10, -1, 0, 2001, 10, 86399, 0, 0), 1);
        ASSERT_EQ(Main()->pa_info->status, 1);
        ASSERT_EQ(file_pos(set_->key(), "", 0, d_, 2001, 10, -1, 0, 2001, 10, 86399, 0), 1);
    }

    ORVE_STATUS Open() {
        return file_open(set_->key(), "", 0, 2001, 10, 3600, 0, 2001, 10, 3700, 0, 0);
    }
    ORVE_STATUS Pos() {
        return file_pos(set_->key(), "", 0, d_, 2001, 10, 3600, 0, 2001, 10, 3700, 0);
    }
    ORVE_STATUS Read(int16_t sensor, int8_t advance) {
        return read_drec(set_->key(), "", 0, d_, sensor, advance, 0);
    }
    // Starts a case of a table afresh: no data sets, no library state, a new IDF_DATA.
    void Fresh() {
        mag_.reset();
        set_.reset();
        OrveResetForTesting();
        init_orve();
        ResetVIDFForTesting();
        ASSERT_EQ(create_data_structure(&d_), 1);
    }
    EX_INFO *Main() {
        return ir_locate_ex(set_->key(), "", 0, 0) == 1 ? ex_info_table.current : nullptr;
    }

    std::unique_ptr<pallasite::testing::OrveDataSet> set_, mag_;
};

}  // namespace orve_test
