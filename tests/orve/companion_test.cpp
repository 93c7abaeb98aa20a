// Companion sources: set-up from the VIDF, source keys, the class of the pitch-angle companion,
// pitch angles averaged from a source whose records do not line up with the samples, the
// coverage fraction and the pitch-angle formula.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "companion_fixture.h"
#include "orve_vidf_fixture.h"

namespace {

using orve_test::CompanionTest;
using orve_test::Field;
using orve_test::kMagNames;
using pallasite::testing::VidfModel;

// ---- the coverage fraction ----

OrveInstant Ms(int64_t ms, int32_t day = 10) {
    return {2001, day, ms, 0};
}

TEST(OrveOverlapFraction, WeighsEachRecordByWhatItCovers) {
    struct Case {
        const char *what;
        OrveInstant sb, se, rb, re;
        float fraction;
    };
    const Case cases[] = {
        {"record covers the sample", Ms(1000), Ms(2000), Ms(500), Ms(2500), 1.0f},
        {"record covers the first half", Ms(1000), Ms(2000), Ms(500), Ms(1500), 0.5f},
        {"record covers the second half", Ms(1000), Ms(2000), Ms(1500), Ms(2500), 0.5f},
        {"record inside the sample", Ms(1000), Ms(2000), Ms(1200), Ms(1400), 0.2f},
        {"record from inside to the sample end", Ms(1000), Ms(2000), Ms(1750), Ms(2000), 0.25f},
        {"record equal to the sample", Ms(1000), Ms(2000), Ms(1000), Ms(2000), 1.0f},
        {"record before the sample", Ms(1000), Ms(2000), Ms(0), Ms(900), -1.0f},
        {"record ends at the sample begin", Ms(1000), Ms(2000), Ms(0), Ms(1000), -1.0f},
        {"record starts at the sample end", Ms(1000), Ms(2000), Ms(2000), Ms(2600), -1.0f},
        {"record after the sample", Ms(1000), Ms(2000), Ms(2100), Ms(2600), -1.0f},
        {"point sample inside", Ms(1000), Ms(1000), Ms(500), Ms(1500), 1.0f},
        {"point sample at the record end", Ms(1000), Ms(1000), Ms(500), Ms(1000), 1.0f},
        {"point sample outside", Ms(1000), Ms(1000), Ms(1100), Ms(1500), -1.0f},
        {"sample across midnight", Ms(86399000), Ms(500, 11), Ms(0, 11), Ms(1000, 11), 1.0f / 3},
        {"record across New Year",
         {2000, 366, 86399500, 0},
         {2001, 1, 500, 0},
         {2000, 366, 86399000, 0},
         {2001, 1, 0, 0},
         0.5f},
        {"nanoseconds count",
         {2001, 10, 0, 0},
         {2001, 10, 0, 1000},
         {2001, 10, 0, 250},
         {2001, 10, 1, 0},
         0.75f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(orve_overlap_fraction(c.sb, c.se, c.rb, c.re), c.fraction, 1e-6) << c.what;
}

TEST(OrveOverlapFraction, TwoRecordsCoveringHalfEachSumToOne) {
    // Neither record is weighted by more than it covers, whichever side it lies on.
    const float a = orve_overlap_fraction(Ms(1000), Ms(2000), Ms(400), Ms(1500));
    const float b = orve_overlap_fraction(Ms(1000), Ms(2000), Ms(1500), Ms(2000));
    EXPECT_FLOAT_EQ(a + b, 1.0f);
}

// ---- pitch angles averaged from the source ----

TEST_F(CompanionTest, PitchAnglesAverageTheSourceFieldOverEachSample) {
    Make(orve_test::MainModel());
    AddMain(8);
    AddMag(0, 30);
    ASSERT_EQ(Open(), 1);
    uint16_t status_class = 9;
    uint32_t source = 0;
    ASSERT_EQ(pitch_angle_source_status(set_->key(), "", 0, &status_class, &source), 1);
    EXPECT_EQ(status_class, 1);
    EXPECT_EQ(source, mag_->key());
    EXPECT_EQ(Main()->pa_info->status, 1);
    ASSERT_EQ(Pos(), 1);

    const double normals[2][3] = {{0, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        const int sb = orve_test::kMainFirstMs + orve_test::kMainStepMs * i;
        const int se = sb + orve_test::kMainSampleMs;
        const std::array<double, 3> b = orve_test::MeanField(sb, se, 0, 29);
        const double length = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        for (int16_t s = 0; s < 2; ++s) {
            ORVE_STATUS r = Read(s, s == 1);
            ASSERT_EQ(r, i == 7 && s == 1 ? ORVE_NEXT_FILE : 1) << "record " << i;
            ASSERT_EQ(d_->num_pitch, 2) << "record " << i;
            const double expected = orve_test::PitchAngle(normals[s], b.data());
            // All steps of a record share one sample: the same angle twice.
            EXPECT_NEAR(d_->pitch_angles[0], expected, 1e-3) << "record " << i << " sensor " << s;
            EXPECT_NEAR(d_->pitch_angles[1], expected, 1e-3) << "record " << i << " sensor " << s;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(d_->pa_unit[k], b[k] / length, 1e-5) << "record " << i;
        }
    }
}

// A loss-of-signal record inside the source's file, with data after it: after MAG record 14,
// which ends at 01:00:08.900 where record 15 begins, inside main sample 4 ([8 s, 9 s]). The
// first probe of the source's search (record 15 of the 32) is the mark, both when the source is
// positioned at 01:00:00 and when it is reopened at 01:00:08.901; it is stepped over to MAG
// record 15, so every sample still gets the field averaged from the records that cover it, as
// without the mark.
TEST_F(CompanionTest, PitchAnglesGoOnAfterALossOfSignalInTheSource) {
    Make(orve_test::MainModel());
    AddMain(8);
    orve_test::CompanionFiles mag;
    pallasite::testing::OrveHeader h;
    h.Year(2001).Day(10).Times(orve_test::kMagStepMs, 0, 0, 0).Steps({0}).Sensors({0, 1, 2});
    const uint32_t at = mag.headers.Add(h);
    for (int j = 0; j < 30; ++j) {
        mag.data.Add(orve_test::MagRecord(at, j, orve_test::FieldValue));
        if (j == 14)
            mag.data.Add(pallasite::testing::OrveDataRecord::Los());
    }
    mag.data.Add(pallasite::testing::OrveDataRecord::NextFile());
    mag_->AddFile({2001, 10, orve_test::kMagFirstMs},
                  {2001, 10, orve_test::kMagFirstMs + orve_test::kMagStepMs * 30}, mag.headers,
                  mag.data);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Pos(), 1);

    const double normals[2][3] = {{0, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        const int sb = orve_test::kMainFirstMs + orve_test::kMainStepMs * i;
        const std::array<double, 3> b =
            orve_test::MeanField(sb, sb + orve_test::kMainSampleMs, 0, 29);
        for (int16_t s = 0; s < 2; ++s) {
            SCOPED_TRACE(testing::Message() << "record " << i << " sensor " << s);
            ASSERT_EQ(Read(s, s == 1), i == 7 && s == 1 ? ORVE_NEXT_FILE : 1);
            EXPECT_EQ(Main()->pa_info->status, 1);
            ASSERT_EQ(d_->num_pitch, 2);
            EXPECT_NEAR(d_->pitch_angles[0], orve_test::PitchAngle(normals[s], b.data()), 1e-3);
        }
    }
}

TEST_F(CompanionTest, ANewDescriptionSetsTheCompanionUpAgain) {
    // From 01:00:05 on the first sensor's aperture normal points the other way.
    constexpr int kSwitchMs = 3605000;
    VidfModel later = orve_test::MainModel();
    later.constants.back().values = {-1, 0};
    Make(orve_test::MainModel());
    set_->AddVidf({2000, 1, 0}, {2001, 10, kSwitchMs}, orve_test::MainModel());
    set_->AddVidf({2001, 10, kSwitchMs}, {2030, 365, 86399999}, later);
    AddMain(6);
    AddMag(0, 30);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Pos(), 1);
    const uint16_t first_version = Main()->pa_info->version;
    for (int i = 0; i < 6; ++i) {
        const int sb = orve_test::kMainFirstMs + orve_test::kMainStepMs * i;
        const int se = sb + orve_test::kMainSampleMs;
        const std::array<double, 3> b = orve_test::MeanField(sb, se, 0, 29);
        const double normal[3] = {0, 0, sb > kSwitchMs ? -1.0 : 1.0};
        ASSERT_EQ(Read(0, 0), 1) << "record " << i;
        ASSERT_EQ(d_->num_pitch, 2) << "record " << i;
        EXPECT_NEAR(d_->pitch_angles[0], orve_test::PitchAngle(normal, b.data()), 1e-3)
            << "record " << i;
        ASSERT_EQ(Read(1, 1), i == 5 ? ORVE_NEXT_FILE : 1);
    }
    // A new source instance, positioned at the first sample of the new description.
    EX_INFO *ex = Main();
    EXPECT_EQ(ex->pa_info->status, 1);
    EXPECT_NE(ex->pa_info->version, first_version);
    EXPECT_EQ(ex->pa_ready, 1);
    ASSERT_EQ(ir_locate_ex(mag_->key(), "", first_version, 0), 1);
    EXPECT_EQ(ex_info_table.current->los, 1);
}

// A loss-of-signal mark in the main data set's DATA file after its records 0 to 4 (01:00:00 to
// 01:00:08), then two records dated back to 01:00:03 and 01:00:05. When the read answers 9 the
// source has delivered its records up to MAG record 15 ([01:00:08.9, 01:00:09.5], held for the
// next sample), past both. pos_after_los sets the source up again at 01:00:03, so the records
// after the mark get the field of the MAG records that cover them (normals (0, 0, 1) and
// (1, 0, 0); pitch angle acos(-n.B / |B|); times in seconds after 01:00:00):
//   [3 s, 4 s]: MAG 5 [02.9, 03.5] and 6 [03.5, 04.1], 500 ms each:
//     B = ((15 + 16) / 2, 50, (95 + 94) / 2) = (15.5, 50, 94.5),
//     |B| = sqrt(240.25 + 2500 + 8930.25) = sqrt(11670.5) = 108.0301;
//     sensor 0: acos(-94.5 / 108.0301) = acos(-0.874756) = 151.0161 degrees,
//     sensor 1: acos(-15.5 / 108.0301) = acos(-0.143479) = 98.2492 degrees.
//   [5 s, 6 s]: MAG 8 [04.7, 05.3] 300 ms, 9 [05.3, 05.9] 600 ms, 10 [05.9, 06.5] 100 ms:
//     B = ((18 x 300 + 19 x 600 + 20 x 100) / 1000, 50, (92 x 300 + 91 x 600 + 90 x 100) / 1000)
//       = (18.8, 50, 91.2),
//     |B| = sqrt(353.44 + 2500 + 8317.44) = sqrt(11170.88) = 105.6924;
//     sensor 0: acos(-91.2 / 105.6924) = acos(-0.862881) = 149.6417 degrees,
//     sensor 1: acos(-18.8 / 105.6924) = acos(-0.177875) = 100.2460 degrees.
// A fresh run of those two records, positioned at 01:00:03, gets the same angles. The source set
// up again keeps its version (its record is opened again).
TEST_F(CompanionTest, PitchAnglesAfterALossOfSignalComeFromTheSourceSetUpAgain) {
    const int after_mark[2] = {3603000, 3605000};
    const double expected[4] = {151.0161, 98.2492, 149.6417, 100.2460};
    // Both sensors of the two records, read as the converter reads: their pitch angles.
    auto read_after_mark = [&](std::vector<double> *angles) {
        for (int i = 0; i < 2; ++i)
            for (int16_t s = 0; s < 2; ++s) {
                SCOPED_TRACE(testing::Message()
                             << "record at " << after_mark[i] << " sensor " << s);
                ASSERT_EQ(Read(s, s == 1), i == 1 && s == 1 ? ORVE_NEXT_FILE : 1);
                EXPECT_EQ(d_->bsec, static_cast<uint32_t>(after_mark[i] / 1000));
                ASSERT_EQ(d_->num_pitch, 2);
                EXPECT_EQ(d_->pitch_angles[1], d_->pitch_angles[0]);
                angles->push_back(d_->pitch_angles[0]);
            }
    };

    Make(orve_test::MainModel());
    orve_test::CompanionFiles main;
    const uint32_t at = main.headers.Add(orve_test::MainHeader());
    for (int i = 0; i < 5; ++i)
        main.data.Add(
            orve_test::MainRecord(at, orve_test::kMainFirstMs + orve_test::kMainStepMs * i));
    main.data.Add(pallasite::testing::OrveDataRecord::Los());
    for (int ms : after_mark)
        main.data.Add(orve_test::MainRecord(at, ms));
    main.data.Add(pallasite::testing::OrveDataRecord::NextFile());
    set_->AddFile({2001, 10, orve_test::kMainFirstMs}, {2001, 10, orve_test::kMainFirstMs + 9000},
                  main.headers, main.data);
    AddMag(0, 30);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Pos(), 1);
    for (int i = 0; i < 5; ++i)
        for (int16_t s = 0; s < 2; ++s) {
            ASSERT_EQ(Read(s, s == 1), i == 4 && s == 1 ? ORVE_LOS : 1) << "record " << i;
            ASSERT_EQ(d_->num_pitch, 2) << "record " << i;
        }
    const uint16_t first_version = Main()->pa_info->version;
    EXPECT_EQ(Main()->pa_info->rec.bmilli, 3608900u);

    ASSERT_EQ(pos_after_los(set_->key(), "", 0, d_), 1);
    ASSERT_NE(Main()->pa_info, nullptr);
    EXPECT_EQ(Main()->pa_info->status, 1);
    EXPECT_EQ(Main()->pa_info->version, first_version);
    std::vector<double> got;
    ASSERT_NO_FATAL_FAILURE(read_after_mark(&got));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-3) << "value " << k;

    Fresh();
    Make(orve_test::MainModel());
    orve_test::CompanionFiles fresh;
    const uint32_t fresh_at = fresh.headers.Add(orve_test::MainHeader());
    for (int ms : after_mark)
        fresh.data.Add(orve_test::MainRecord(fresh_at, ms));
    fresh.data.Add(pallasite::testing::OrveDataRecord::NextFile());
    set_->AddFile({2001, 10, after_mark[0]}, {2001, 10, after_mark[1] + orve_test::kMainSampleMs},
                  fresh.headers, fresh.data);
    AddMag(0, 30);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(
        file_pos(set_->key(), "", 0, d_, 2001, 10, after_mark[0] / 1000, 0, 2001, 10, 3700, 0), 1);
    std::vector<double> positioned;
    ASSERT_NO_FATAL_FAILURE(read_after_mark(&positioned));
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(got[k], positioned[k]) << "value " << k;
}

TEST_F(CompanionTest, ASourceGetsNoCompanionsFromANewDescription) {
    // From 01:00:05 MAG's own description asks for a potential of an invalid format, whose
    // set-up would fail with -95. A source is given no companions, so its reads, and the pitch
    // angles averaged from them, go on across the change.
    constexpr int kSwitchMs = 3605000;
    VidfModel later = orve_test::MagModel();
    later.potential = orve_test::MagBlock();
    later.potential->format = 2;
    Make(orve_test::MainModel());
    mag_->AddVidf({2000, 1, 0}, {2001, 10, kSwitchMs}, orve_test::MagModel());
    mag_->AddVidf({2001, 10, kSwitchMs}, {2030, 365, 86399999}, later);
    AddMain(6);
    AddMag(0, 30);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Pos(), 1);
    const double normal[3] = {0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        const int sb = orve_test::kMainFirstMs + orve_test::kMainStepMs * i;
        const std::array<double, 3> b =
            orve_test::MeanField(sb, sb + orve_test::kMainSampleMs, 0, 29);
        ASSERT_EQ(Read(0, 0), 1) << "record " << i;
        ASSERT_EQ(d_->num_pitch, 2) << "record " << i;
        EXPECT_NEAR(d_->pitch_angles[0], orve_test::PitchAngle(normal, b.data()), 1e-3)
            << "record " << i;
        ASSERT_EQ(Read(1, 1), i == 5 ? ORVE_NEXT_FILE : 1);
    }
    EXPECT_EQ(Main()->pa_info->status, 1);
    const uint16_t source = Main()->pa_info->version;
    ASSERT_EQ(ir_locate_ex(mag_->key(), "", source, 0), 1);
    EXPECT_EQ(ex_info_table.current->pot_wanted, 1);
    EXPECT_EQ(ex_info_table.current->pot_info, nullptr);
}

TEST_F(CompanionTest, ARealTimeSourceWithoutACompleteRecordDoesNotHoldTheReadUp) {
    Make(orve_test::MainModel());
    // Records 0 to 3 are whole, record 4 is still being written.
    ASSERT_NO_FATAL_FAILURE(OpenRealTime(4));
    const double normal[3] = {0, 0, 1};
    // The first sample lies wholly within records 0 and 1.
    ASSERT_EQ(Read(0, 0), 1);
    ASSERT_EQ(d_->num_pitch, 2);
    const Field b0 = {10.5, 50, 99.5};
    const double f0[3] = {b0.x, b0.y, b0.z};
    EXPECT_NEAR(d_->pitch_angles[0], orve_test::PitchAngle(normal, f0), 1e-3);
    ASSERT_EQ(Read(1, 1), 1);
    // The second sample needs records 3 to 5: it gets what record 3 gives at once.
    ASSERT_EQ(Read(0, 0), 1);
    ASSERT_EQ(d_->num_pitch, 2);
    const Field b3 = orve_test::MagField(3);
    const double f3[3] = {b3.x, b3.y, b3.z};
    EXPECT_NEAR(d_->pitch_angles[0], orve_test::PitchAngle(normal, f3), 1e-3);
    EXPECT_EQ(Main()->pa_info->status, 1);
    SetOrveRealTimePollingForTesting(100, {});
}

TEST_F(CompanionTest, ARealTimeSourceWithoutARecordIsPositionedByTheFirstReadThatFindsOne) {
    Make(orve_test::MainModel());
    // When the main data set is positioned, MAG's first record is still being written.
    ASSERT_NO_FATAL_FAILURE(OpenRealTime(0));
    // Then records 0 to 5 are written whole (the same file).
    orve_test::CompanionFiles written = orve_test::MagFiles(0, 6, orve_test::FieldValue);
    written.data.Write(mag_->RealTimeFile('D'));
    // The first sample [01:00:00, 01:00:01] is covered half by record 0 [00:59:59.9,
    // 01:00:00.5] and half by record 1 [01:00:00.5, 01:00:01.1]: the field (10.5, 50, 99.5).
    ASSERT_EQ(Read(0, 0), 1);
    ASSERT_EQ(d_->num_pitch, 2);
    const double normal[3] = {0, 0, 1};
    const double b0[3] = {10.5, 50, 99.5};
    EXPECT_NEAR(d_->pitch_angles[0], orve_test::PitchAngle(normal, b0), 1e-3);
    EXPECT_EQ(Main()->pa_info->status, 1);
    SetOrveRealTimePollingForTesting(100, {});
}

TEST_F(CompanionTest, AScalarDataSetGetsOnePitchAnglePerRead) {
    // The main data set is scalar like its source and samples at the same times, so each of
    // its samples is covered by exactly one source record.
    VidfModel main = orve_test::MagModel();
    main.pitch_angle = orve_test::MainModel().pitch_angle;
    main.constants = {
        {6, {0, 0, 0}, {0, 1, 0}}, {7, {0, 0, 0}, {0, 0, 1}}, {8, {0, 0, 0}, {1, 0, 0}}};
    Make(main);
    orve_test::CompanionFiles f = orve_test::MagFiles(0, 5, orve_test::FieldValue);
    set_->AddFile({2001, 10, orve_test::kMagFirstMs},
                  {2001, 10, orve_test::kMagFirstMs + 5 * orve_test::kMagStepMs}, f.headers,
                  f.data);
    AddMag(0, 8);
    ASSERT_EQ(file_open(set_->key(), "", 0, 2001, 10, 3599, 0, 2001, 10, 3700, 0, 0), 1);
    ASSERT_EQ(file_pos(set_->key(), "", 0, d_, 2001, 10, 3599, 900000000, 2001, 10, 3700, 0), 1);
    const double normals[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    for (int j = 0; j < 5; ++j) {
        const Field b = orve_test::MagField(j);
        const double field[3] = {b.x, b.y, b.z};
        for (int16_t s = 0; s < 3; ++s) {
            ASSERT_EQ(Read(s, s == 2), j == 4 && s == 2 ? ORVE_NEXT_FILE : 1);
            ASSERT_EQ(d_->num_pitch, 1) << "record " << j;
            EXPECT_NEAR(d_->pitch_angles[0], orve_test::PitchAngle(normals[s], field), 1e-3)
                << "record " << j << " sensor " << s;
        }
    }
}

TEST_F(CompanionTest, StepsSampledOneAfterAnotherEachGetTheirOwnAverage) {
    // Every step its own half second (sen_mode 0): step s covers [t + 500 s, t + 500 (s + 1)].
    VidfModel main = orve_test::MainModel();
    main.sen_mode = 0;
    Make(main);
    AddMain(4, 500);
    AddMag(0, 20);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(Pos(), 1);
    const double normal[3] = {0, 0, 1};
    // The sensors are sampled one after the other: sensor 0, then 1 of each record.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Read(0, 1), 1);
        ASSERT_EQ(d_->num_pitch, 2) << "record " << i;
        for (int step = 0; step < 2; ++step) {
            const int sb = orve_test::kMainFirstMs + orve_test::kMainStepMs * i + 500 * step;
            const std::array<double, 3> b = orve_test::MeanField(sb, sb + 500, 0, 19);
            EXPECT_NEAR(d_->pitch_angles[step], orve_test::PitchAngle(normal, b.data()), 1e-3)
                << "record " << i << " step " << step;
        }
        ASSERT_EQ(Read(1, 1), i == 3 ? ORVE_NEXT_FILE : 1);
    }
}

// ---- set-up and the class of the pitch-angle companion ----

TEST_F(CompanionTest, SourceStatusClassesOfTheSetUp) {
    struct Case {
        const char *what;
        std::function<void(VidfModel *main, VidfModel *mag)> edit;
        bool mag_files;
        int16_t status;
        uint16_t status_class;
        bool source_named;  // the class names MAG as the source
    };
    const Case cases[] = {
        {"no pitch-angle block",
         [](VidfModel *m, VidfModel *) {
             m->pitch_angle.reset();
             m->constants.clear();
         },
         true, 0, 0, false},
        {"constants",
         [](VidfModel *m, VidfModel *) {
             m->pitch_angle->format = 0;
             m->constants = {{11, {0, 0}, {45, 135}}};
         },
         false, 1, 1, false},
        {"unknown source names",
         [](VidfModel *m, VidfModel *) { m->pitch_angle->vinstrument = "NONE"; }, true, -149, 4,
         false},
        {"source without files on line", [](VidfModel *, VidfModel *) {}, false, ORVE_NO_DATA, 3,
         true},
        {"source not scalar", [](VidfModel *, VidfModel *mag) { mag->smp_id = 1; }, true, -286, 4,
         true},
        {"an aperture normal component missing",
         [](VidfModel *m, VidfModel *) { m->constants.pop_back(); }, true, -288, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        VidfModel main = orve_test::MainModel(), mag = orve_test::MagModel();
        c.edit(&main, &mag);
        Make(main, mag);
        AddMain(3);
        if (c.mag_files)
            AddMag(0, 12);
        ASSERT_EQ(Open(), 1);
        EX_INFO *ex = Main();
        ASSERT_NE(ex, nullptr);
        if (ex->pa_info)
            EXPECT_EQ(ex->pa_info->status, c.status);
        else
            EXPECT_EQ(c.status, 0);
        uint16_t status_class = 9;
        uint32_t source = 1;
        ASSERT_EQ(pitch_angle_source_status(set_->key(), "", 0, &status_class, &source), 1);
        EXPECT_EQ(status_class, c.status_class);
        EXPECT_EQ(source, c.source_named ? mag_->key() : 0u);
        // The main data set opens, positions and reads whatever became of its companion.
        ASSERT_EQ(Pos(), 1);
        ASSERT_EQ(Read(0, 0), 1);
        if (c.status == 1) {
            ASSERT_EQ(d_->num_pitch, 2);
            EXPECT_FLOAT_EQ(d_->pitch_angles[0], 45.0f);
            ASSERT_EQ(Read(1, 1), 1);
            EXPECT_FLOAT_EQ(d_->pitch_angles[1], 135.0f);
            // Constants open no source.
            EXPECT_EQ(ex_info_table.records.size(), 1u);
        } else {
            EXPECT_EQ(d_->num_pitch, 0);
        }
    }
}

TEST_F(CompanionTest, StatusClassOfEachStatus) {
    Make(orve_test::MainModel());
    AddMain(3);
    AddMag(0, 12);
    ASSERT_EQ(Open(), 1);
    const struct {
        int16_t status;
        uint16_t status_class;
    } cases[] = {{1, 1},    {-1000, 2}, {-1020, 2}, {-1021, 4}, {-999, 4}, {1200, 3},
                 {1000, 3}, {999, 4},   {-120, 3},  {-121, 3},  {-286, 4}, {0, 4}};
    for (const auto &c : cases) {
        Main()->pa_info->status = c.status;
        uint16_t status_class = 9;
        uint32_t source = 0;
        ASSERT_EQ(pitch_angle_source_status(set_->key(), "", 0, &status_class, &source), 1);
        EXPECT_EQ(status_class, c.status_class) << "status " << c.status;
        EXPECT_EQ(source, mag_->key());
    }
    uint16_t status_class = 0;
    uint32_t source = 7;
    EXPECT_EQ(pitch_angle_source_status(set_->key() + 100, "", 0, &status_class, &source), -207);
    EXPECT_EQ(source, 0u);
}

TEST_F(CompanionTest, SourceVersionIsKeptForAResetAndTakenWhenNeverSet) {
    Make(orve_test::MainModel());
    AddMain(3);
    AddMag(0, 12);
    // The first open of a reset: no version kept yet, so a new one is taken and kept.
    ex_info_table.resetting = 1;
    ASSERT_EQ(Open(), 1);
    ex_info_table.resetting = 0;
    EX_INFO *ex = Main();
    ASSERT_NE(ex->pa_version, kOrveVersionUnset);
    EXPECT_EQ(ex->pa_info->version, ex->pa_version);
    EXPECT_EQ(ex->pa_info->status, 1);
    const uint16_t kept = ex->pa_version;
    // A later set-up during a reset finds the same source record again.
    free_pa_info(ex);
    ASSERT_EQ(ex->pa_info, nullptr);
    ex_info_table.resetting = 1;
    ASSERT_EQ(ir_get_pitch_info(2001, 10, 3600, 0, 2001, 10, 3700, 0), 1);
    ex_info_table.resetting = 0;
    EXPECT_EQ(ex->pa_info->version, kept);
    EXPECT_EQ(ex->pa_info->status, 1);
    const size_t records = ex_info_table.records.size();
    // Outside a reset every set-up takes a new version.
    free_pa_info(ex);
    ASSERT_EQ(ir_get_pitch_info(2001, 10, 3600, 0, 2001, 10, 3700, 0), 1);
    EXPECT_NE(ex->pa_info->version, kept);
    EXPECT_EQ(ex_info_table.records.size(), records + 1);
}

TEST_F(CompanionTest, ReleaseFlagsTheSourceAndFreesTheRecord) {
    Make(orve_test::MainModel());
    AddMain(3);
    AddMag(0, 12);
    ASSERT_EQ(Open(), 1);
    EX_INFO *ex = Main();
    const uint32_t key = ex->pa_info->key;
    const uint16_t version = ex->pa_info->version;
    free_pa_info(ex);
    EXPECT_EQ(ex->pa_info, nullptr);
    EXPECT_EQ(ex_info_table.current, ex);
    ASSERT_EQ(ir_locate_ex(key, "", version, 0), 1);
    EXPECT_EQ(ex_info_table.current->los, 1);
    EXPECT_EQ(ex_info_table.current->fdh, -1);
}

// ---- VIDF reads of the set-up ----

class CompanionVidfTest : public orve_test::OrveVidfTest {};

TEST_F(CompanionVidfTest, BinaryNamesAreFixedRecordsCutAtTheBlank) {
    pallasite::testing::CataloguedSource catalogue(
        pallasite::testing::OrveDataSet::WithCompanions({kMagNames}));
    const uint32_t mag = catalogue.catalogue().AddHierarchy("P", "M", "E", "I", "MAG");
    const std::string long_name = "MAGNETOMETER123456789";  // 21 characters
    const uint32_t long_key = catalogue.catalogue().AddHierarchy("P", "M", "E", "I", long_name);
    const OrvePeriod &p = orve_test::kPeriod;
    const struct {
        std::string name;
        uint32_t key;
    } cases[] = {{long_name, long_key}, {"MAG" + std::string(18, ' '), mag}};
    VidfModel m = orve_test::MainModel();
    for (const auto &c : cases) {
        // Fixed records of 21 characters with no terminator, the next field right behind.
        m.pitch_angle->vinstrument = c.name;
        ASSERT_EQ(Load(m, false), 1);
        uint32_t key = 0;
        EXPECT_EQ(
            pa_dsrc(7, p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec, p.ensec, &key),
            1);
        EXPECT_EQ(key, c.key) << c.name;
    }
    uint32_t key = 0;
    // In the text form a name ends at its first blank too.
    m.pitch_angle->vinstrument = "MAG  spare";
    ASSERT_EQ(Load(m), 1);
    EXPECT_EQ(pa_dsrc(7, p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec, p.ensec, &key),
              1);
    EXPECT_EQ(key, mag);
}

TEST_F(CompanionVidfTest, TableListsAreReadByCountAndRangeChecked) {
    enum Result { kRead, kFewer, kBadTable, kBigCount };
    struct Case {
        const char *what;
        std::vector<int> tbls, opers;
        int count;  // -1: the number of tables given
        Result result;
        int8_t n_tbls;
    };
    const Case cases[] = {
        {"none", {}, {}, -1, kRead, 0},
        {"two tables", {0, 1}, {100, 2000}, -1, kRead, 2},
        {"more values than the count", {0, 1, 0}, {100, 2000, 5}, 2, kRead, 2},
        {"fewer values than the count", {0}, {100}, 2, kFewer, 0},
        {"a table number beyond one byte", {300}, {1}, -1, kBadTable, 0},
        {"a negative table number", {-1}, {1}, -1, kBadTable, 0},
        {"a count beyond one byte", {0}, {1}, 200, kBigCount, 0},
    };
    // Each kind reads its own block and answers with its own codes, in the order of Result.
    enum Which { kPitchList, kPotentialList, kEulerList };
    const struct {
        const char *name;
        Which which;
        ORVE_STATUS codes[4];
    } kinds[] = {
        {"pitch", kPitchList, {1, -284, -282, -281}},
        {"potential", kPotentialList, {1, -29, -27, -26}},
        {"Euler", kEulerList, {1, -489, -487, -486}},
    };
    const OrvePeriod &p = orve_test::kPeriod;
    for (const auto &kind : kinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            auto write = [&c](auto &block) {
                block.tbls = c.tbls;
                block.opers = c.opers;
                if (c.count >= 0)
                    block.num_tbls = c.count;
            };
            // The other blocks carry three tables of their own, which must not be read.
            pallasite::testing::VidfCompanion pot = orve_test::MagBlock(),
                                              pmi = orve_test::MagBlock();
            pot.tbls = pmi.tbls = {5, 6, 7};
            pot.opers = pmi.opers = {-7, -8, -9};
            VidfModel m = orve_test::MainModel();
            m.pitch_angle->tbls = {5, 6, 7};
            m.pitch_angle->opers = {-7, -8, -9};
            if (kind.which == kPitchList)
                write(*m.pitch_angle);
            else
                write(kind.which == kPotentialList ? pot : pmi);
            m.potential = pot;
            m.pmi = pmi;
            ASSERT_NE(Use(m), nullptr);
            ASSERT_EQ(ReadOnce(), 1);
            EX_INFO *ex = ex_info_table.current;
            ORVE_STATUS r = 0;
            const CompanionSource *info = nullptr;
            if (kind.which == kPitchList) {
                ASSERT_EQ(ir_alloc_pitch_info(p.eyear, p.eday, p.esec, p.ensec), 1);
                r = pitch_angle_tbl_info(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                                         p.ensec);
                info = ex->pa_info.get();
            } else if (kind.which == kPotentialList) {
                ASSERT_EQ(ir_alloc_potential_info(p.eyear, p.eday, p.esec, p.ensec), 1);
                r = ir_potential_tbl_info(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                                          p.ensec);
                info = ex->pot_info.get();
            } else {
                ASSERT_EQ(ir_alloc_euler_info(p.eyear, p.eday, p.esec, p.ensec, 1, 1), 1);
                r = ir_euler_angle_tbl_info(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday,
                                            p.esec, p.ensec);
                info = ex->euler_info.get();
            }
            EXPECT_EQ(r, kind.codes[c.result]);
            EXPECT_EQ(ex_info_table.current, ex);
            EXPECT_EQ(info->n_tbls, c.n_tbls);
            if (c.result == kRead && c.n_tbls > 0) {
                EXPECT_EQ(info->tbls[0], 0);
                EXPECT_EQ(info->opers[0], 100);
                EXPECT_EQ(info->tbls[1], 1);
                EXPECT_EQ(info->opers[1], 2000);
            }
        }
    }
}

TEST_F(CompanionVidfTest, UnitNormalsAndPitchConstants) {
    VidfModel m = orve_test::MainModel();
    ASSERT_EQ(Load(m), 1);
    ASSERT_EQ(ir_alloc_pitch_info(2001, 10, 86399, 0), 1);
    const OrvePeriod &p = orve_test::kPeriod;
    ASSERT_EQ(get_unit_normals(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec, p.ensec),
              1);
    const PITCH_INFO &pa = *ex_info_table.current->pa_info;
    EXPECT_EQ(pa.normals, (std::vector<double>{0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(pa.norm_len, (std::vector<double>{1, 1}));
    // Constant pitch angles: one per sensor, every sensor needs one.
    m.constants = {{11, {1, 0}, {3, 90}}};
    ASSERT_EQ(Load(m), 1);
    ASSERT_EQ(ir_alloc_pitch_info(2001, 10, 86399, 0), 1);
    EXPECT_EQ(ir_get_pitch_angle_constants(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday,
                                           p.esec, p.ensec),
              1);
    EXPECT_EQ(ex_info_table.current->pa_info->normals[0], 30.0);
    EXPECT_EQ(ex_info_table.current->pa_info->normals[1], 90.0);
    m.constants.clear();
    ASSERT_EQ(Load(m), 1);
    ASSERT_EQ(ir_alloc_pitch_info(2001, 10, 86399, 0), 1);
    EXPECT_EQ(ir_get_pitch_angle_constants(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday,
                                           p.esec, p.ensec),
              -327);
}

// ---- the pitch-angle formula ----

TEST(OrveComputePa, AnglesOfTheAveragedFieldWithoutNaN) {
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        double normal[3];
        double field[3];
        float angle;
    };
    const Case cases[] = {
        {"parallel", {0, 0, 2}, {0, 0, 5}, 180.0f},
        {"anti-parallel", {0, 0, 2}, {0, 0, -5}, 0.0f},
        {"perpendicular", {1, 0, 0}, {0, 3, 0}, 90.0f},
        {"parallel beyond rounding", {0.1, 0.2, 0.3}, {1e-3, 2e-3, 3e-3}, 180.0f},
        {"zero field", {0, 0, 1}, {0, 0, 0}, ORVE_FILL_VALUE},
        {"zero normal", {0, 0, 0}, {1, 2, 3}, ORVE_FILL_VALUE},
        {"undefined component", {0, 0, 1}, {1, ORVE_FILL_VALUE, 3}, ORVE_FILL_VALUE},
        {"infinite normal", {kInf, 0, 0}, {1, 2, 3}, ORVE_FILL_VALUE},
        {"infinite field", {0, 0, 1}, {0, kInf, 3}, ORVE_FILL_VALUE},
        {"normal not a number", {kNaN, 0, 1}, {1, 2, 3}, ORVE_FILL_VALUE},
    };
    for (const Case &c : cases) {
        PITCH_INFO pa;
        pa.normals.assign(c.normal, c.normal + 3);
        pa.norm_len = {std::sqrt(c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] +
                                 c.normal[2] * c.normal[2])};
        pa.field.assign(c.field, c.field + 3);
        pa.start_az = {1, 1, 1};
        pa.stop_az = {2, 2, 2};
        pa.const4 = {3, 3, 3};
        pa.const5 = {4, 4, 4};
        IDF_DATA d;
        for (std::vector<float> *v :
             {&d.pa_unit, &d.pa_start_az, &d.pa_stop_az, &d.pa_const4, &d.pa_const5})
            v->assign(3, 0.0f);
        float angle = 0.0f;
        compute_pa(pa, &angle, 0, 1, &d);
        EXPECT_FALSE(std::isnan(angle)) << c.what;
        if (c.angle == ORVE_FILL_VALUE)
            EXPECT_EQ(angle, ORVE_FILL_VALUE) << c.what;
        else
            EXPECT_NEAR(angle, c.angle, 2e-3) << c.what;
        EXPECT_EQ(d.pa_stop_az[2], 2.0f) << c.what;
        EXPECT_EQ(d.pa_const5[0], 4.0f) << c.what;
    }
}

}  // namespace
