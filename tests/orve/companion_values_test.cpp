// Spacecraft potential and Euler angles from companion sources and VIDF constants, the
// potential-polynomial override, a source that loses its signal in the middle of a read, the
// potential, Euler-angle and start-of-spin sources set up again for a new description, and every
// kind of source set up again after many loss-of-signal marks of its main data set.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "companion_fixture.h"
#include "orve_vidf_fixture.h"

namespace {

using orve_test::CompanionTest;
using orve_test::MagBlock;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::VidfCompanion;
using pallasite::testing::VidfModel;

// The main data set without its pitch-angle block.
VidfModel Plain() {
    VidfModel m = orve_test::MainModel();
    m.pitch_angle.reset();
    m.constants.clear();
    return m;
}

// ---- spacecraft potential ----

constexpr float kConstant = 7.5f;

// The MAG source's potential block with the VIDF constant kConstant, of the given format.
VidfCompanion PotentialBlock(int format = 1) {
    VidfCompanion pot = MagBlock();
    pot.format = format;
    pot.constant_value = kConstant;
    return pot;
}

// The main data set taking its potential from PotentialBlock(format).
VidfModel WithPotential(int format = 1) {
    VidfModel m = Plain();
    m.potential = PotentialBlock(format);
    return m;
}

// The main data set taking three Euler angles from MAG's sensors {2, 0, 1}, about the axes
// 3, 1, 3.
VidfModel WithEuler() {
    VidfModel m = Plain();
    VidfCompanion pmi = MagBlock();
    pmi.num_angles = 3;
    pmi.sensors = {2, 0, 1};
    pmi.rot_axis = {3, 1, 3};
    m.pmi = pmi;
    return m;
}

// Potential of MAG record j (sensor 0); records 0 and 3-5 hold the fill value.
uint32_t PotentialRaw(int j, int k) {
    if (k != 0)
        return 0;
    return j == 0 || (j >= 3 && j <= 5) ? 255u : static_cast<uint32_t>(20 + j);
}

TEST_F(CompanionTest, PotentialAveragesRealValuesAndHoldsTheConstantInGaps) {
    Make(WithPotential());
    AddMain(6);
    // MAG loses its signal after record 9 and comes back with record 14.
    AddMag(0, 10, PotentialRaw, OrveDataRecord::Los());
    AddMag(14, 10, PotentialRaw);
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(Main()->pot_info->status, 1);
    EXPECT_EQ(Main()->pot_info->constant, kConstant);
    ASSERT_EQ(Pos(), 1);

    auto value = [](int j) -> double {
        if (j >= 10 && j <= 13)
            return std::nan("");  // no record
        const uint32_t raw = PotentialRaw(j, 0);
        return raw == 255 ? std::nan("") : static_cast<double>(raw);
    };
    struct Expected {
        const char *what;
        float potential;
    };
    const Expected expected[] = {
        {"half covered by a fill record", 21.0f},
        {"covered by fill records only", ORVE_FILL_VALUE},
        {"three records", static_cast<float>(orve_test::Weighted(3604000, 3605000, 0, 30, value))},
        {"in the gap", kConstant},
        {"after the gap", static_cast<float>(orve_test::Weighted(3608000, 3609000, 0, 30, value))},
        {"later", static_cast<float>(orve_test::Weighted(3610000, 3611000, 0, 30, value))},
    };
    for (int i = 0; i < 6; ++i) {
        for (int16_t s = 0; s < 2; ++s) {
            ORVE_STATUS r = Read(s, s == 1);
            ASSERT_EQ(r, i == 5 && s == 1 ? ORVE_NEXT_FILE : 1) << expected[i].what;
            ASSERT_EQ(d_->num_pot, 2) << expected[i].what;
            EXPECT_NEAR(d_->potential[0], expected[i].potential,
                        std::abs(expected[i].potential) * 1e-6)
                << expected[i].what;
            EXPECT_EQ(d_->potential[1], d_->potential[0]) << expected[i].what;
        }
    }
    EXPECT_EQ(Main()->pot_info->status, 1);
}

TEST_F(CompanionTest, ASourceThatEndsLeavesTheLaterRecordsWithoutValues) {
    Make(WithPotential());
    AddMain(5);
    // MAG loses its signal at 01:00:05.9 and has no data after it.
    AddMag(0, 10, PotentialRaw, OrveDataRecord::Los());
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Pos(), 1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Read(0, 0), 1);
        EXPECT_EQ(d_->num_pot, i < 3 ? 2 : 0) << "record " << i;
        ASSERT_EQ(Read(1, 1), i == 4 ? ORVE_NEXT_FILE : 1);
    }
    // Reopening after the loss of signal found no files: the source's data must be brought
    // on line first.
    EXPECT_EQ(Main()->pot_info->status, ORVE_NO_DATA);
}

TEST_F(CompanionTest, ASourceEndingWithTheLastCoveredSampleKeepsItsValues) {
    // MAG's last records are [01:00:00.000, 01:00:00.500] (20) and [01:00:00.500, 01:00:01.000]
    // (30), then NEXT_FILE and no further file. The main data set's first sample
    // [01:00:00, 01:00:01] is covered by them: (0.5 x 20 + 0.5 x 30) / 1.0 = 25. Reopening the
    // source finds no files: the status 1200 holds for the second sample, [01:00:02, 01:00:03].
    Make(WithPotential());
    AddMain(2);
    orve_test::CompanionFiles mag = orve_test::AcrossMidnight(
        3599500, 500, 3, 500, {0}, 3, [](int j, int k) { return k == 0 ? 10u * (j + 1) : 0u; });
    mag_->AddFile({2001, 10, 3599500}, {2001, 10, 3601000}, mag.headers, mag.data);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Pos(), 1);
    ASSERT_EQ(Read(0, 0), 1);
    ASSERT_EQ(d_->num_pot, 2);
    EXPECT_NEAR(d_->potential[0], 25.0f, 1e-4);
    EXPECT_NEAR(d_->potential[1], 25.0f, 1e-4);
    ASSERT_EQ(Read(1, 1), 1);
    EXPECT_EQ(d_->num_pot, 2);
    EXPECT_NEAR(d_->potential[0], 25.0f, 1e-4);
    EXPECT_EQ(Main()->pot_info->status, ORVE_NO_DATA);
    ASSERT_EQ(Read(0, 0), 1);
    EXPECT_EQ(d_->num_pot, 0);
}

TEST_F(CompanionTest, PotentialConstantsAndAnUnusableSource) {
    Make(WithPotential(0));
    AddMain(2);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Pos(), 1);
    ASSERT_EQ(Read(0, 0), 1);
    ASSERT_EQ(d_->num_pot, 2);
    EXPECT_EQ(d_->potential[0], kConstant);
    EXPECT_EQ(d_->potential[1], kConstant);

    // A source block without the constant fails the set-up; the records get no potential.
    Fresh();
    VidfModel main = WithPotential();
    main.potential->constant_value.reset();
    Make(main);
    AddMain(2);
    AddMag(0, 10);
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(Main()->pot_info->status, -25);
    ASSERT_EQ(Pos(), 1);
    ASSERT_EQ(Read(0, 0), 1);
    EXPECT_EQ(d_->num_pot, 0);

    // An invalid format fails the open itself.
    Fresh();
    main.potential->format = 2;
    Make(main);
    AddMain(2);
    EXPECT_EQ(Open(), -95);
    EXPECT_EQ(Main()->pot_ready, 0);
}

// ---- samples across midnight ----

TEST_F(CompanionTest, StepsAcrossMidnightAverageOnTheirOwnDay) {
    // MAG's potential records are 400 ms long from 23:59:59.000 of day 10, record j holding
    // 10 (j + 1): j = 1 [59.4, 59.8] 20, j = 2 [59.8, 00.2 of day 11] 30, j = 3 [00.2, 00.6] 40,
    // j = 4 [00.6, 01.0] 50, j = 5 [01.0, 01.4] 60, j = 6 [01.4, 01.8] 70. The main data set has
    // one record at 23:59:59.500 of day 10: two sensors, two steps, time 1 `t1` ms.
    struct Case {
        const char *what;
        uint8_t sen_mode;
        int t1;
        float potential[2][2];  // [sensor][step]
    };
    // sen_mode 0, S = 500: step increment S, sensor increment 2S. Sensor 0's steps are
    // [59.5, 00.0] = (0.3 x 20 + 0.2 x 30) / 0.5 = 24 and [00.0, 00.5] = (0.2 x 30 + 0.3 x 40) /
    // 0.5 = 36; sensor 1 begins after midnight (record time + 1000 ms): [00.5, 01.0] =
    // (0.1 x 40 + 0.4 x 50) / 0.5 = 48 and [01.0, 01.5] = (0.4 x 60 + 0.1 x 70) / 0.5 = 62.
    // sen_mode 2: both sensors take sensor 0's steps. sen_mode 3 with S = 1000: every step is
    // the sample [59.5, 00.5] = (0.3 x 20 + 0.4 x 30 + 0.3 x 40) / 1.0 = 30. sen_mode 6, S = 500:
    // step j begins at record time + 500 j and ends at the sample end, record time + 2 x 500:
    // [59.5, 00.5] = 30, and [00.0, 00.5], where the source does not go back to record 2 (passed
    // by step 0): only record 3's [00.2, 00.5] counts, 40.
    const Case cases[] = {
        {"steps one after another", 0, 500, {{24, 36}, {48, 62}}},
        {"steps one after another, sensors together", 2, 500, {{24, 36}, {24, 36}}},
        {"every step the whole sample", 3, 1000, {{30, 30}, {30, 30}}},
        {"steps timed one by one", 6, 500, {{30, 40}, {30, 40}}},
    };
    const auto potential = [](int j, int k) { return k == 0 ? 10u * (j + 1) : 0u; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        VidfModel main = WithPotential();
        main.sen_mode = c.sen_mode;
        Make(main);
        orve_test::CompanionFiles m =
            orve_test::AcrossMidnight(86399500, 2000, 1, c.t1, {3, 5}, 2, potential);
        set_->AddFile({2001, 10, 86399500}, {2001, 11, 1500}, m.headers, m.data);
        orve_test::CompanionFiles mag =
            orve_test::AcrossMidnight(86399000, 400, 12, 400, {0}, 3, potential);
        mag_->AddFile({2001, 10, 86399000}, {2001, 11, 3800}, mag.headers, mag.data);
        ASSERT_EQ(file_open(set_->key(), "", 0, 2001, 10, 86399, 0, 2001, 11, 10, 0, 0), 1);
        ASSERT_EQ(file_pos(set_->key(), "", 0, d_, 2001, 10, 86399, 0, 2001, 11, 10, 0), 1);
        // Sensors sampled one after the other (sen_mode 0) are read in their order; the
        // others are read together from the record, the second read advancing.
        for (int16_t s = 0; s < 2; ++s) {
            const int8_t advance = c.sen_mode == 0 || s == 1 ? 1 : 0;
            ORVE_STATUS r = read_drec(set_->key(), "", 0, d_, s, advance, 0);
            ASSERT_EQ(r, advance && s == 1 ? ORVE_NEXT_FILE : 1) << "sensor " << s;
            ASSERT_EQ(d_->num_pot, 2) << "sensor " << s;
            for (int step = 0; step < 2; ++step)
                EXPECT_NEAR(d_->potential[step], c.potential[s][step], 1e-4)
                    << "sensor " << s << " step " << step;
        }
        EXPECT_EQ(Main()->pot_info->status, 1);
    }
}

// A step whose end lies before its begin is refused the same way at noon and across midnight.
// da_method 1 with steps {3, 5} in a sweep of four, sen_mode 0, S = 500 ms: step s begins at the
// record time + (its step value) x S, so step 0 is [t + 1500, t + 2500]; the last step ends at the
// sample's end, t + swp_len x S = t + 2000, before its begin t + 2500. At noon (t = 11:59:59.500)
// all of it lies on day 10; from t = 23:59:59.500 the sample ends at 00:00:01.500 of day 11 and
// step 1 is [00:00:02.000, 00:00:01.500] of day 11, inverted just the same. Step 0 is averaged
// from MAG's 400 ms records (from t - 500) before step 1 is refused.
TEST_F(CompanionTest, AnInvertedStepIsRefusedAcrossMidnightAsAtNoon) {
    struct Kind {
        const char *what;
        VidfModel model;
        ORVE_STATUS status;
    };
    const Kind kinds[] = {
        {"pitch angle", orve_test::MainModel(), -292},
        {"potential", WithPotential(), -454},
        {"Euler angles", WithEuler(), -483},
    };
    struct Time {
        const char *what;
        int record_ms;
    };
    const Time times[] = {{"noon", 43199500}, {"midnight", 86399500}};
    const auto value = [](int j, int) { return static_cast<uint32_t>(10 + j); };
    for (const Kind &k : kinds) {
        for (const Time &t : times) {
            SCOPED_TRACE(std::string(k.what) + " at " + t.what);
            Fresh();
            VidfModel main = k.model;
            main.sen_mode = 0;
            main.da_method = 1;
            Make(main);
            orve_test::CompanionFiles m =
                orve_test::AcrossMidnight(t.record_ms, 2000, 1, 500, {3, 5}, 2, value);
            set_->AddFile({2001, 10, t.record_ms}, {2001, 11, 1500}, m.headers, m.data);
            orve_test::CompanionFiles mag =
                orve_test::AcrossMidnight(t.record_ms - 500, 400, 12, 400, {0}, 3, value);
            mag_->AddFile({2001, 10, t.record_ms - 500}, {2001, 11, 3800}, mag.headers, mag.data);
            const int32_t sec = t.record_ms / 1000;
            ASSERT_EQ(file_open(set_->key(), "", 0, 2001, 10, sec, 0, 2001, 11, 10, 0, 0), 1);
            ASSERT_EQ(file_pos(set_->key(), "", 0, d_, 2001, 10, sec, 0, 2001, 11, 10, 0), 1);
            ASSERT_EQ(SetOrveEulerComputationsForTesting(set_->key(), "", 0, 1), 1);
            EXPECT_EQ(read_drec(set_->key(), "", 0, d_, 0, 1, 0), k.status);
        }
    }
}

// ---- records in a leap second ----

// Files of 2016 day 366, a day that ends in a leap second (23:59:60): record j begins
// 86,399,000 + 500 j ms into that day, with time 1 `t1` ms and value(j, k) for each of the sensors
// and steps. A record of the leap day lies under a header of that day; one beginning at 86,401,000
// ms or later (2017-001T00:00:01.000 on) under a header of 2017 day 1, its time counted from that
// day's start. Ended by a NEXT_FILE record.
orve_test::CompanionFiles LeapDayFiles(int count, int t1, const std::vector<uint16_t> &steps,
                                       int sensors, const std::function<uint32_t(int, int)> &value) {
    constexpr int kLeapDayMs = 86401000;
    orve_test::CompanionFiles f;
    std::vector<uint16_t> numbers;
    for (int k = 0; k < sensors; ++k)
        numbers.push_back(static_cast<uint16_t>(k));
    uint32_t at[2];
    const uint16_t years[2] = {2016, 2017}, days[2] = {366, 1};
    for (int next = 0; next < 2; ++next) {
        pallasite::testing::OrveHeader h;
        h.Year(years[next]).Day(days[next]).Times(t1, 0, 0, 0).Steps(steps).Sensors(numbers);
        at[next] = f.headers.Add(h);
    }
    for (int j = 0; j < count; ++j) {
        const int t = 86399000 + 500 * j;
        const int next = t >= kLeapDayMs ? 1 : 0;
        pallasite::testing::OrveSensorSet set;
        for (int k = 0; k < sensors; ++k)
            for (size_t s = 0; s < steps.size(); ++s)
                set.samples.push_back(value(j, k));
        OrveDataRecord r;
        r.Time(static_cast<uint32_t>(t - next * kLeapDayMs)).Offsets({at[next]}).AddSet(set);
        f.data.Add(r);
    }
    f.data.Add(OrveDataRecord::NextFile());
    return f;
}

// Records stamped in the leap second (86,400,000 to 86,400,999 ms of their day) are read, in the
// main data set and in its potential source, and dated in the next day. MAG's records are 0.5 s
// long from 23:59:59.000, record j holding the potential 10 (j + 1): [59.0, 59.5] 10,
// [59.5, 60.0] 20, then 86,400,000 and 86,400,500 ms, that is 2017-001 [00.0, 00.5] 30 and
// [00.5, 01.0] 40, and two records after the leap second, [01.0, 01.5] 50 and [01.5, 02.0] 60.
TEST_F(CompanionTest, RecordsInALeapSecondAreRead) {
    struct Instant {
        uint16_t year, day;
        uint32_t ms;
    };
    struct Sample {
        Instant begin, end;
        float potential;
    };
    struct Case {
        const char *what;
        int records, t1;  // the main data set's records, from 23:59:59.000 every 500 ms
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        // Each main sample is one MAG record: its potential.
        {"main records in the leap second",
         4,
         500,
         {{{2016, 366, 86399000}, {2016, 366, 86399500}, 10},
          {{2016, 366, 86399500}, {2017, 1, 0}, 20},
          {{2017, 1, 0}, {2017, 1, 500}, 30},
          {{2017, 1, 500}, {2017, 1, 1000}, 40}}},
        // One 2 s sample, 23:59:59.000 to 86,401,000 ms = 2017-001 00:00:01.000: the four MAG
        // records cover a quarter each, (10 + 20 + 30 + 40) / 4 = 25.
        {"a main sample over the leap second",
         1,
         2000,
         {{{2016, 366, 86399000}, {2017, 1, 1000}, 25}}},
    };
    const auto potential = [](int j, int k) { return k == 0 ? 10u * (j + 1) : 0u; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Make(WithPotential());
        orve_test::CompanionFiles m = LeapDayFiles(c.records, c.t1, {3, 5}, 2, potential);
        set_->AddFile({2016, 366, 86399000}, {2017, 1, 1000}, m.headers, m.data);
        orve_test::CompanionFiles mag = LeapDayFiles(6, 500, {0}, 3, potential);
        mag_->AddFile({2016, 366, 86399000}, {2017, 1, 2000}, mag.headers, mag.data);
        ASSERT_EQ(file_open(set_->key(), "", 0, 2016, 366, 86399, 0, 2017, 1, 10, 0, 0), 1);
        ASSERT_EQ(file_pos(set_->key(), "", 0, d_, 2016, 366, 86399, 0, 2017, 1, 10, 0), 1);
        for (size_t i = 0; i < c.samples.size(); ++i) {
            SCOPED_TRACE("sample " + std::to_string(i));
            const Sample &e = c.samples[i];
            ASSERT_EQ(read_drec(set_->key(), "", 0, d_, 0, 0, 0), 1);
            EXPECT_EQ(d_->byear, e.begin.year);
            EXPECT_EQ(d_->bday, e.begin.day);
            EXPECT_EQ(d_->bmilli, e.begin.ms);
            EXPECT_EQ(d_->eyear, e.end.year);
            EXPECT_EQ(d_->eday, e.end.day);
            EXPECT_EQ(d_->emilli, e.end.ms);
            ASSERT_EQ(d_->num_pot, 2);
            EXPECT_NEAR(d_->potential[0], e.potential, 1e-4);
            EXPECT_NEAR(d_->potential[1], e.potential, 1e-4);
            const bool last = i + 1 == c.samples.size();
            ASSERT_EQ(read_drec(set_->key(), "", 0, d_, 1, 1, 0), last ? ORVE_NEXT_FILE : 1);
        }
        EXPECT_EQ(Main()->pot_info->status, 1);
    }
}

// ---- the potential-polynomial override ----

class OverrideTest : public orve_test::OrveVidfTest {
  protected:
    static pallasite::testing::VidfTable PotentialTable(std::vector<int> format, int type = 0) {
        pallasite::testing::VidfTable t;
        t.ele_sz = 2;
        t.type = type;
        t.var = 3;
        t.format = std::move(format);
        t.offset = {0, 0};
        if (type == 1)
            t.texts = {"A", "B"};
        else
            t.values = {1, 2};
        return t;
    }
    ORVE_STATUS Override(const VidfModel &m, float slope, float intercept) {
        if (ORVE_STATUS r = Load(m); r != 1)
            return r;
        EX_INFO *ex = ex_info_table.current;
        const OrvePeriod &p = orve_test::kPeriod;
        ex->byear = p.byear;
        ex->bday = p.bday;
        ex->btime_sec = p.bsec;
        ex->eyear = p.eyear;
        ex->eday = p.eday;
        ex->etime_sec = p.esec;
        return override_potential_polynomial(7, "AB", 0, slope, intercept);
    }
};

TEST_F(OverrideTest, OnlyOneFirstOrderPotentialTableIsOverridden) {
    VidfModel with = Plain();
    with.potential = MagBlock();
    struct Case {
        const char *what;
        bool potential;
        std::vector<pallasite::testing::VidfTable> tables;
        ORVE_STATUS result;
    };
    const Case cases[] = {
        {"no potential block", false, {PotentialTable({2, 2})}, -461},
        {"no potential table", true, {}, -462},
        {"two potential tables", true, {PotentialTable({2, 2}), PotentialTable({2, 2})}, -463},
        {"a sensor of second order", true, {PotentialTable({2, 3})}, -465},
        {"first order or unused, text tables aside",
         true,
         {PotentialTable({2, 255}), PotentialTable({1, 1}, 1)},
         1},
    };
    for (const Case &c : cases) {
        VidfModel m = c.potential ? with : Plain();
        m.tables = c.tables;
        EXPECT_EQ(Override(m, 2.5f, -1.5f), c.result) << c.what;
        const EX_INFO &ex = *ex_info_table.current;
        EXPECT_EQ(ex.pot_override, c.result == 1 ? 1 : 0) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(ex.pot_coef[0], 2.5f);
            EXPECT_EQ(ex.pot_coef[1], -1.5f);
        }
    }
    EXPECT_EQ(override_potential_polynomial(8, "AB", 0, 1.0f, 0.0f), -460);
}

// ---- Euler angles ----

VidfModel EulerConstants(int angles, int axes, int num_angles = 3) {
    VidfModel m = Plain();
    VidfCompanion pmi = MagBlock();
    pmi.format = 0;
    pmi.num_angles = num_angles;
    m.pmi = pmi;
    // Angle j of sensor s: 10 j + s; axis j: j + 1 for every sensor.
    for (int j = 0; j < angles; ++j)
        m.constants.push_back({12, {0, 0}, {10 * j, 10 * j + 1}});
    for (int j = 0; j < axes; ++j)
        m.constants.push_back({13, {0, 0}, {j + 1, j + 1}});
    return m;
}

TEST_F(CompanionTest, EulerConstantsOnlyWhileComputationsAreOn) {
    Make(EulerConstants(3, 3));
    AddMain(2);
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(Main()->euler_info->status, 1);
    EXPECT_EQ(Main()->euler_on, 0u);
    ASSERT_EQ(Pos(), 1);
    ASSERT_EQ(Read(0, 0), 1);
    EXPECT_EQ(d_->num_euler, 0);
    ASSERT_EQ(SetOrveEulerComputationsForTesting(set_->key(), "", 0, 1), 1);
    for (int16_t s = 0; s < 2; ++s) {
        ASSERT_EQ(Read(s, s == 1), 1);
        ASSERT_EQ(d_->num_euler, 3);
        for (int step = 0; step < 2; ++step)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(d_->euler_angles[step * 3 + j], 10.0f * j + s);
        EXPECT_EQ(d_->euler_axes[0], 1);
        EXPECT_EQ(d_->euler_axes[2], 3);
    }
    EXPECT_EQ(SetOrveEulerComputationsForTesting(set_->key() + 1, "", 0, 1), -3);
}

TEST_F(CompanionTest, EulerConstantCountsAgainstTheAngleCount) {
    const struct {
        const char *what;
        int angles, axes, num_angles;
        ORVE_STATUS open, status;
    } cases[] = {
        {"four angles", 4, 3, 3, 1, -479}, {"four axes", 3, 4, 3, 1, -480},
        {"two angles", 2, 3, 3, 1, -477},  {"two axes", 3, 2, 3, 1, -478},
        {"no angle", 0, 0, 0, 1, -492},
    };
    for (const auto &c : cases) {
        Fresh();
        Make(EulerConstants(c.angles, c.axes, c.num_angles));
        AddMain(2);
        EXPECT_EQ(Open(), c.open) << c.what;
        if (c.open == 1)
            EXPECT_EQ(Main()->euler_info->status, c.status) << c.what;
        else
            EXPECT_EQ(Main()->euler_ready, 0) << c.what;
    }
}

TEST_F(CompanionTest, APmiBlockWithoutAnglesLeavesTheRecordsWithoutEulerAngles) {
    // A source block with no angles: the data set opens, is positioned and read; -492 is the
    // Euler status and no record gets Euler angles.
    VidfModel m = Plain();
    VidfCompanion pmi = MagBlock();
    pmi.format = 1;
    pmi.num_angles = 0;
    m.pmi = pmi;
    Make(m);
    AddMain(2);
    AddMag(0, 10);
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(Main()->euler_info->status, -492);
    EXPECT_EQ(Main()->euler_ready, 0);
    ASSERT_EQ(Pos(), 1);
    ASSERT_EQ(SetOrveEulerComputationsForTesting(set_->key(), "", 0, 1), 1);
    ASSERT_EQ(Read(0, 0), 1);
    EXPECT_EQ(d_->num_euler, 0);
    ASSERT_EQ(Read(1, 1), 1);
    EXPECT_EQ(d_->num_euler, 0);
}

TEST_F(CompanionTest, EulerSourceSensorsAndAxesAreReadByTheAngleCount) {
    const struct {
        const char *what;
        std::vector<int> sensors, axes;
        ORVE_STATUS status;
    } cases[] = {
        {"more values than the count", {2, 0, 1, 2}, {3, 1, 3, 2}, 1},
        {"fewer sensors than the count", {2, 0}, {3, 1, 3}, -489},
        {"fewer axes than the count", {2, 0, 1}, {3, 1}, -489},
        {"a negative sensor", {2, -1, 1}, {3, 1, 3}, -486},
        {"a negative axis", {2, 0, 1}, {3, 1, -3}, -486},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        VidfModel main = Plain();
        VidfCompanion pmi = MagBlock();
        pmi.num_angles = 3;
        pmi.sensors = c.sensors;
        pmi.rot_axis = c.axes;
        main.pmi = pmi;
        Make(main);
        AddMain(2);
        AddMag(0, 10);
        // A failure stays with the companion: the main data set opens.
        ASSERT_EQ(Open(), 1);
        const EX_INFO &ex = *Main();
        EXPECT_EQ(ex.euler_info->status, c.status);
        EXPECT_EQ(ex.euler_ready, c.status == 1 ? 1 : 0);
        if (c.status == 1) {
            EXPECT_EQ(ex.euler_info->sensors, (std::vector<int16_t>{2, 0, 1}));
            EXPECT_EQ(ex.euler_info->axes, (std::vector<uint16_t>{3, 1, 3}));
        }
    }
}

TEST_F(CompanionTest, EulerAnglesAverageTheSourceWhileOn) {
    Make(WithEuler());
    AddMain(4);
    AddMag(0, 20);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Main()->euler_info->status, 1);
    ASSERT_EQ(Pos(), 1);
    // Positioned with the main data set although nothing reads it yet.
    const EULER_INFO &eu = *Main()->euler_info;
    ASSERT_EQ(ir_locate_ex(eu.key, "", eu.version, 0), 1);
    EXPECT_EQ(ex_info_table.current->positioned, 1);
    EXPECT_EQ(ex_info_table.current->role, 6);
    ASSERT_EQ(Read(0, 0), 1);
    EXPECT_EQ(d_->num_euler, 0);
    ASSERT_EQ(SetOrveEulerComputationsForTesting(set_->key(), "", 0, 1), 1);
    // The read above kept the record: the first record's sensor 1, then the next records.
    for (int i = 0; i < 4; ++i) {
        const int sb = orve_test::kMainFirstMs + orve_test::kMainStepMs * i;
        const int se = sb + orve_test::kMainSampleMs;
        const auto [x, y, z] = orve_test::MeanField(sb, se, 0, 19);
        for (int16_t s = i == 0 ? 1 : 0; s < 2; ++s) {
            ASSERT_EQ(Read(s, s == 1), i == 3 && s == 1 ? ORVE_NEXT_FILE : 1);
            ASSERT_EQ(d_->num_euler, 3) << "record " << i;
            EXPECT_NEAR(d_->euler_angles[0], z, 1e-4) << "record " << i;
            EXPECT_NEAR(d_->euler_angles[1], x, 1e-4) << "record " << i;
            EXPECT_NEAR(d_->euler_angles[2], y, 1e-4) << "record " << i;
            EXPECT_EQ(d_->euler_angles[3], d_->euler_angles[0]);
            EXPECT_EQ(d_->euler_axes[0], 3);
            EXPECT_EQ(d_->euler_axes[1], 1);
        }
    }
}

// ---- start of spin ----

TEST_F(CompanionTest, StartOfSpinSourceIsOpenedPositionedAndReleased) {
    VidfModel main = Plain();
    VidfCompanion spin = MagBlock();
    spin.sensor = 1;
    spin.msec_adj = 250;
    spin.nsec_adj = 9;
    main.start_of_spin = spin;
    Make(main);
    AddMain(2);
    AddMag(0, 10);
    ASSERT_EQ(Open(), 1);
    EX_INFO *ex = Main();
    ASSERT_NE(ex->spin_info, nullptr);
    const SPIN_SRC_INFO &s = *ex->spin_info;
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.key, mag_->key());
    EXPECT_EQ(s.sensor, 1);
    EXPECT_EQ(s.msec_adj, 250u);
    EXPECT_EQ(s.nsec_adj, 9u);
    EXPECT_EQ(ex->spin_source, 1);
    ASSERT_EQ(Pos(), 1);
    ASSERT_EQ(ir_locate_ex(s.key, "", s.version, 0), 1);
    EXPECT_EQ(ex_info_table.current->positioned, 1);
    EXPECT_EQ(ex_info_table.current->role, 4);
    free_spin_src_info(ex);
    EXPECT_EQ(ex->spin_info, nullptr);
}

// ---- a new description ----

TEST_F(CompanionTest, ANewDescriptionSetsThePotentialEulerAndSpinSourcesUpAgain) {
    // From 01:00:05 on the potential comes from MAG's second sensor, the Euler angles from its
    // sensors in their own order, and the start of spin is adjusted by 500 ms.
    constexpr int kSwitchMs = 3605000;
    VidfModel first = Plain();
    first.potential = PotentialBlock();
    VidfCompanion pmi = MagBlock();
    pmi.num_angles = 3;
    pmi.sensors = {2, 0, 1};
    pmi.rot_axis = {3, 1, 3};
    first.pmi = pmi;
    VidfCompanion spin = MagBlock();
    spin.sensor = 1;
    spin.msec_adj = 250;
    spin.nsec_adj = 9;
    first.start_of_spin = spin;
    VidfModel later = first;
    later.potential->sensor = 1;
    later.pmi->sensors = {0, 1, 2};
    later.start_of_spin->msec_adj = 500;
    Make(first);
    set_->AddVidf({2000, 1, 0}, {2001, 10, kSwitchMs}, first);
    set_->AddVidf({2001, 10, kSwitchMs}, {2030, 365, 86399999}, later);
    AddMain(6);
    AddMag(0, 30);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Pos(), 1);
    ASSERT_EQ(SetOrveEulerComputationsForTesting(set_->key(), "", 0, 1), 1);
    EX_INFO *ex = Main();
    const uint16_t old_versions[3] = {ex->pot_info->version, ex->euler_info->version,
                                      ex->spin_info->version};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const int sb = orve_test::kMainFirstMs + orve_test::kMainStepMs * i;
        const auto [x, y, z] = orve_test::MeanField(sb, sb + orve_test::kMainSampleMs, 0, 29);
        const bool renewed = sb > kSwitchMs;
        ASSERT_EQ(Read(0, 0), 1);
        ASSERT_EQ(d_->num_pot, 2);
        EXPECT_NEAR(d_->potential[0], renewed ? y : x, 1e-4);
        ASSERT_EQ(d_->num_euler, 3);
        EXPECT_NEAR(d_->euler_angles[0], renewed ? x : z, 1e-4);
        EXPECT_NEAR(d_->euler_angles[1], renewed ? y : x, 1e-4);
        EXPECT_NEAR(d_->euler_angles[2], renewed ? z : y, 1e-4);
        ASSERT_EQ(Read(1, 1), i == 5 ? ORVE_NEXT_FILE : 1);
    }
    // New source instances, usable and ready; the earlier ones are released.
    ex = Main();
    EXPECT_EQ(ex->pot_info->status, 1);
    EXPECT_EQ(ex->pot_ready, 1);
    EXPECT_EQ(ex->euler_info->status, 1);
    EXPECT_EQ(ex->euler_ready, 1);
    EXPECT_EQ(ex->spin_info->status, 1);
    EXPECT_EQ(ex->spin_info->msec_adj, 500u);
    const uint16_t new_versions[3] = {ex->pot_info->version, ex->euler_info->version,
                                      ex->spin_info->version};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NE(new_versions[k], old_versions[k]) << "companion " << k;
        ASSERT_EQ(ir_locate_ex(mag_->key(), "", old_versions[k], 0), 1) << "companion " << k;
        EXPECT_EQ(ex_info_table.current->los, 1) << "companion " << k;
    }
}

TEST_F(CompanionTest, ANewDescriptionThatAddsCompanionsSetsThemUp) {
    // Until 01:00:05 the description has neither a pitch-angle nor a potential block; from then
    // on it takes pitch angles from MAG and a constant potential of 7.5. The samples from 01:00:06
    // on get both. Sample 3, [01:00:06, 01:00:07], is covered half by MAG record 10
    // [01:00:05.9, 01:00:06.5] and half by record 11 [01:00:06.5, 01:00:07.1]: the field
    // ((20 + 21) / 2, 50, (90 + 89) / 2) = (20.5, 50, 89.5), |B| = sqrt(10930.5) = 104.5490; with
    // sensor 0's normal (0, 0, 1) the pitch angle is acos(-89.5 / 104.5490) = 148.8768 degrees.
    constexpr int kSwitchMs = 3605000;
    VidfModel later = orve_test::MainModel();
    later.potential = PotentialBlock(0);
    Make(Plain());
    set_->AddVidf({2000, 1, 0}, {2001, 10, kSwitchMs}, Plain());
    set_->AddVidf({2001, 10, kSwitchMs}, {2030, 365, 86399999}, later);
    AddMain(6);
    AddMag(0, 30);
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(Main()->pa_info, nullptr);
    EXPECT_EQ(Main()->pot_info, nullptr);
    ASSERT_EQ(Pos(), 1);
    const double normal[3] = {0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const int sb = orve_test::kMainFirstMs + orve_test::kMainStepMs * i;
        const bool added = sb > kSwitchMs;
        ASSERT_EQ(Read(0, 0), 1);
        ASSERT_EQ(d_->num_pot, added ? 2 : 0);
        ASSERT_EQ(d_->num_pitch, added ? 2 : 0);
        if (added) {
            EXPECT_EQ(d_->potential[0], kConstant);
            EXPECT_EQ(d_->potential[1], kConstant);
            const std::array<double, 3> b =
                orve_test::MeanField(sb, sb + orve_test::kMainSampleMs, 0, 29);
            EXPECT_NEAR(d_->pitch_angles[0], orve_test::PitchAngle(normal, b.data()), 1e-3);
        }
        if (i == 3) {
            EXPECT_NEAR(d_->pitch_angles[0], 148.8768, 1e-3);
        }
        ASSERT_EQ(Read(1, 1), i == 5 ? ORVE_NEXT_FILE : 1);
    }
    EXPECT_EQ(Main()->pa_info->status, 1);
    EXPECT_EQ(Main()->pa_ready, 1);
    EXPECT_EQ(Main()->pot_info->status, 1);
}

// ---- many loss-of-signal marks ----

// The main data set's records 0 to 300, one every 2 s from 01:00:00, each but the last followed
// by a loss-of-signal mark, and a MAG source whose records all hold the field (3, 4, 12). The
// reads go as the converter's do: both sensors of a record, then pos_after_los at each 9, which
// releases the source and sets it up again at the record after the mark. Each mark must open the
// source again in the record it had, with its version and its IDF_DATA, so the table holds after
// every mark the records and IDF_DATA it held after the first: the main data set and one source
// record; d_ and one IDF_DATA per source sensor (three for pitch angles and Euler angles, one for
// the potential and the start of spin). The values after every mark come from the source set up
// again, by hand (raw values are the units, no tables):
//   pitch angles, |B| = sqrt(9 + 16 + 144) = 13: sensor 0, normal (0, 0, 1):
//     acos(-12 / 13) = acos(-0.923077) = 157.3801 degrees; sensor 1, normal (1, 0, 0):
//     acos(-3 / 13) = acos(-0.230769) = 103.3424 degrees;
//   potential: MAG sensor 0, 3;
//   Euler angles: MAG sensors {2, 0, 1}, (12, 3, 4).
TEST_F(CompanionTest, MarksOpenTheSourceAgainInItsOwnRecordWithItsOwnIdfData) {
    constexpr int kMarks = 300;
    constexpr int kMagRecords = 1010;  // from 00:59:59.9 to 01:10:05.9
    const auto field = [](int, int k) -> uint32_t { return k == 0 ? 3u : (k == 1 ? 4u : 12u); };
    VidfModel spin = Plain();
    spin.start_of_spin = MagBlock();
    spin.start_of_spin->msec_adj = 0;
    spin.start_of_spin->nsec_adj = 0;
    VidfModel euler = WithEuler();
    struct Case {
        const char *what;
        VidfModel main;
        size_t source_idf;           // IDF_DATA of the source
        uint16_t EX_INFO::*version;  // the main record's version slot of the kind
        std::function<int16_t(const EX_INFO &)> status;
        std::function<void(int16_t)> check;  // the values of a read of sensor s
    };
    const Case cases[] = {
        {"pitch angle", orve_test::MainModel(), 3, &EX_INFO::pa_version,
         [](const EX_INFO &ex) { return ex.pa_info->status; },
         [&](int16_t s) {
             ASSERT_EQ(d_->num_pitch, 2);
             EXPECT_NEAR(d_->pitch_angles[0], s == 0 ? 157.3801 : 103.3424, 1e-4);
         }},
        {"potential", WithPotential(), 1, &EX_INFO::pot_version,
         [](const EX_INFO &ex) { return ex.pot_info->status; },
         [&](int16_t) {
             ASSERT_EQ(d_->num_pot, 2);
             EXPECT_NEAR(d_->potential[0], 3.0, 1e-4);
         }},
        {"Euler angles", euler, 3, &EX_INFO::euler_version,
         [](const EX_INFO &ex) { return ex.euler_info->status; },
         [&](int16_t) {
             ASSERT_EQ(d_->num_euler, 3);
             EXPECT_NEAR(d_->euler_angles[0], 12.0, 1e-4);
             EXPECT_NEAR(d_->euler_angles[1], 3.0, 1e-4);
             EXPECT_NEAR(d_->euler_angles[2], 4.0, 1e-4);
         }},
        {"start of spin", spin, 1, &EX_INFO::spin_version,
         [](const EX_INFO &ex) { return ex.spin_info->status; }, [](int16_t) {}},
    };
    // One kind: a failure ends its case only, so that every kind reports.
    const auto run = [&](const Case &c) {
        Fresh();
        Make(c.main);
        orve_test::CompanionFiles main;
        const uint32_t at = main.headers.Add(orve_test::MainHeader());
        for (int i = 0; i <= kMarks; ++i) {
            main.data.Add(
                orve_test::MainRecord(at, orve_test::kMainFirstMs + orve_test::kMainStepMs * i));
            if (i < kMarks)
                main.data.Add(OrveDataRecord::Los());
        }
        main.data.Add(OrveDataRecord::NextFile());
        const int end_ms =
            orve_test::kMainFirstMs + orve_test::kMainStepMs * kMarks + orve_test::kMainSampleMs;
        set_->AddFile({2001, 10, orve_test::kMainFirstMs}, {2001, 10, end_ms}, main.headers,
                      main.data);
        AddMag(0, kMagRecords, field);
        ASSERT_EQ(file_open(set_->key(), "", 0, 2001, 10, 3600, 0, 2001, 10, 4300, 0, 0), 1);
        ASSERT_EQ(file_pos(set_->key(), "", 0, d_, 2001, 10, 3600, 0, 2001, 10, 4300, 0), 1);
        ASSERT_EQ(SetOrveEulerComputationsForTesting(set_->key(), "", 0, 1), 1);
        const size_t records = ex_info_table.records.size();
        const size_t idf = ex_info_table.idf_data.size();
        ASSERT_EQ(records, 2u);
        ASSERT_EQ(idf, 1 + c.source_idf);
        const uint16_t version = Main()->*c.version;
        for (int i = 0; i <= kMarks; ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            ASSERT_EQ(Read(0, 0), 1);
            EXPECT_EQ(d_->bmilli,
                      static_cast<uint32_t>(orve_test::kMainFirstMs + orve_test::kMainStepMs * i));
            ASSERT_NO_FATAL_FAILURE(c.check(0));
            ASSERT_EQ(Read(1, 1), i == kMarks ? ORVE_NEXT_FILE : ORVE_LOS);
            ASSERT_NO_FATAL_FAILURE(c.check(1));
            if (i == kMarks)
                break;
            ASSERT_EQ(pos_after_los(set_->key(), "", 0, d_), 1);
            ASSERT_EQ(ex_info_table.records.size(), records);
            ASSERT_EQ(ex_info_table.idf_data.size(), idf);
            const EX_INFO &ex = *Main();
            ASSERT_EQ(ex.*c.version, version);
            ASSERT_EQ(c.status(ex), 1);
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run(c);
    }
}

}  // namespace
