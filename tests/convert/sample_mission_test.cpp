// The sample mission as a run finds it: the catalogue selected by its configuration, every file
// on line where the promotion list looks, and records that read and convert through the
// description files to the values the generator wrote.
#include "sample_mission.h"
#include "sample_reader.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "config/config.h"
#include "config/config_testing.h"
#include "child_output.h"
#include "convert/pallasitedata.h"
#include "convert/startup.h"
#include "describe/pidf.h"
#include "describe/pidf_testing.h"
#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "orve/orve_testing.h"
#include "promote/promote.h"
#include "promote/promote_api.h"
#include "promote/promote_testing.h"
#include "test_env.h"

namespace {

using pallasite::sample::SampleCounts;
using pallasite::sample::SampleEnergies;
using pallasite::sample::SampleMission;
using pallasite::sample::SampleOptions;
using pallasite::sample::WriteSampleMission;
using pallasite::testing::RunInChild;
using pallasite::testing::ScopedQuarnHome;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// The description that LosingLookup loses when the catalogue first names it: removed, or made
// unreadable.
struct DescriptionLoss {
    std::string file;  // the text form's path; empty once lost
    bool unreadable = false;
};

DescriptionLoss &Loss() {
    static DescriptionLoss loss;
    return loss;
}

// The catalogue's look-up; the description of Loss() is lost when the look-up names it, so
// that the run meets it gone after its start-up check found every file on line.
int LosingLookup(uint32_t key, int16_t begin_year, int16_t begin_day, int32_t begin_msec,
                 int16_t end_year, int16_t end_day, int32_t end_msec, unsigned kind,
                 const char *suffix, char *path, char *data_path) {
    const int r = dbORVEGetFile(key, begin_year, begin_day, begin_msec, end_year, end_day,
                                end_msec, kind, suffix, path, data_path);
    DescriptionLoss &loss = Loss();
    // The catalogue names the description by its stem (the text form adds "V.v3").
    const std::string stem = loss.file.substr(0, loss.file.size() - std::strlen("V.v3"));
    if (r == 1 && !loss.file.empty() && std::string(path).starts_with(stem)) {
        if (loss.unreadable)
            ::chmod(loss.file.c_str(), 0);
        else
            ::unlink(loss.file.c_str());
        loss.file.clear();
    }
    return r;
}

// Gives up the capabilities that let root read any file, so that a file without read permission
// is unreadable to this process too (root's access() checks against the permitted set). True
// when the probe, a file without permissions, can no longer be read.
bool GiveUpReadingAnyFile(const std::string &probe) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const uint32_t readAny = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~readAny;
    data[0].permitted &= ~readAny;
    data[0].inheritable &= ~readAny;
    if (::syscall(SYS_capset, &header, data) != 0)
        return false;
    WriteFile(probe, "");
    return ::chmod(probe.c_str(), 0) == 0 && ::access(probe.c_str(), R_OK) != 0;
}

class SampleMissionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mission_ = Load("sample");
        init_orve();
    }
    // Writes a sample mission into the test's directory `name` and loads its configuration and
    // catalogue afresh.
    SampleMission Load(const std::string &name, const SampleOptions &options = {}) {
        Reset();
        const SampleMission mission = WriteSampleMission(dir_.file(name), options);
        // Only QUARN_HOME: quarn.cfg names the catalogue's type, directory and name.
        env_.reset();
        env_ = std::make_unique<ScopedQuarnHome>(mission.quarnHome, dir_.file("home"));
        CfgInit();
        dbInitialize();
        return mission;
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        OrveResetForTesting();
        ResetVIDFForTesting();
        PidfResetForTesting();
        PromoteResetForTesting();
        dbResetForTesting();
        CfgResetForTesting();
    }

    // The table chain of a unit of a PIDF entry.
    static void Chain(uint32_t key, uint32_t section, int32_t entry, int32_t unit,
                      std::vector<int8_t> *tables, std::vector<int32_t> *codes) {
        std::vector<uint8_t> t;
        std::vector<uint32_t> o;
        ASSERT_EQ(PidfTableChain(key, section, entry, unit, &t, &o), 1);
        tables->assign(t.begin(), t.end());
        codes->assign(o.begin(), o.end());
    }

    TempDirectory dir_;
    SampleMission mission_;
    std::unique_ptr<ScopedQuarnHome> env_;
};

// The SQLite catalogue, or the own store's tables with the key packed from the tree positions.
TEST_F(SampleMissionTest, CatalogueSelectedAndEveryFileOnLineWhereThePromotionLooks) {
    for (const bool ownStore : {false, true}) {
        SCOPED_TRACE(ownStore ? "the own store" : "SQLite");
        if (ownStore)
            mission_ = Load("own-store", {.ownStore = true});
        EXPECT_EQ(dbIsSQLite(), ownStore ? 0 : 1);
        EXPECT_EQ(dbIsNaloStore(), ownStore ? 1 : 0);
        const auto &n = mission_.names;
        ASSERT_EQ(dbKeyFromNames(n[0].c_str(), n[1].c_str(), n[2].c_str(), n[3].c_str(),
                                 n[4].c_str()),
                  mission_.key);
        // No promotion server: everything is on line.
        EXPECT_EQ(CfgGetItem("NetID", 0, n[0].c_str(), n[1].c_str(), n[2].c_str(), n[3].c_str(),
                             n[4].c_str(), nullptr),
                  nullptr);
        // The run's list (every kind, off-line files only) comes out empty; listing every file
        // of 10:00 to 12:00 finds the PIDF, the two descriptions (they join at 11:00) and each
        // data file's header and data.
        auto list = [&](int filter) {
            Promote promote("Pallasite", 1);
            PromoteSetStatusWindow(&promote, 0);
            promote.AddSource(mission_.key);
            promote.SetStartTime(2026, 45, 36000000);
            promote.SetEndTime(2026, 45, 43200000);
            const int listed = promote.BuildDBList(15, filter, 1000);
            EXPECT_EQ(promote.ListStatus(), 0);
            return listed;
        };
        EXPECT_EQ(list(1), 0);
        EXPECT_EQ(list(2), 1 + 2 + 2 * 2);
    }
}

TEST_F(SampleMissionTest, RecordsReadAndConvertToTheWrittenValues) {
    const uint32_t key = mission_.key;
    uint16_t version = 0;
    get_vnum(&version);
    ASSERT_EQ(file_open(key, "", version, 2026, 45, 36000, 0, 2026, 45, 43200, 0, 1), 1);
    IDF_DATA *d = nullptr;
    ASSERT_EQ(create_data_structure(&d), 1);
    ASSERT_EQ(file_pos(key, "", version, d, 2026, 45, 36000, 0, 2026, 45, 43200, 0), 1);

    std::vector<int8_t> flux, energy;
    std::vector<int32_t> fluxOps, energyOps;
    ASSERT_NO_FATAL_FAILURE(Chain(key, 1, 0, pallasite::sample::kSampleUnitFlux, &flux, &fluxOps));
    ASSERT_NO_FATAL_FAILURE(
        Chain(key, 2, 0, pallasite::sample::kSampleUnitEnergy, &energy, &energyOps));
    for (int r = 0; r < 3; ++r) {
        for (int16_t s = 0; s < 2; ++s) {
            SCOPED_TRACE(::testing::Message() << "record " << r << " sensor " << s);
            ASSERT_EQ(read_drec(key, "", version, d, s, s == 1, 0), 1);
            EXPECT_EQ(d->bsec, static_cast<uint32_t>(36000 + 30 * r));
            ASSERT_EQ(d->num_sample, 8);
            std::vector<float> out(8);
            ASSERT_EQ(convert_to_units(key, "", version, d, s, 1, 0,
                                       static_cast<int8_t>(flux.size()), flux.data(),
                                       fluxOps.data(), out.data(), 0, 0),
                      1);
            for (int j = 0; j < 8; ++j)
                EXPECT_FLOAT_EQ(out[j], 2.5f * SampleCounts(r, s, j)) << j;
            ASSERT_EQ(convert_to_units(key, "", version, d, s, 2, 0,
                                       static_cast<int8_t>(energy.size()), energy.data(),
                                       energyOps.data(), out.data(), 0, 0),
                      1);
            for (int j = 0; j < 8; ++j)
                EXPECT_FLOAT_EQ(out[j], static_cast<float>(SampleEnergies()[j])) << j;
            ASSERT_EQ(convert_to_units(key, "", version, d, s, 5, 0, 0, nullptr, nullptr,
                                       out.data(), 0, 0),
                      1);
            EXPECT_EQ(out[0], 0.0f);  // good quality in the first file
        }
    }
}

TEST_F(SampleMissionTest, DocumentOpensOnTheSampleSource) {
    Pallasitedata doc;
    ASSERT_EQ(doc.open(mission_.document.c_str()), 1) << doc.readError();
    EXPECT_EQ(doc.source()->dataKey, mission_.key);
    EXPECT_EQ(doc.itemCount(), 2);
    EXPECT_TRUE(doc.dataQualityOn());
    EXPECT_EQ(doc.timeRecord()->slots[kTimeStart].value, 36000);
}

// The document names each item's sensor as the window does, by 1-based group and member: the
// anodes are members 1 and 2 of the PIDF's only group, which are its sensors 0 and 1.
TEST_F(SampleMissionTest, DocumentItemsNameTheirSensorsByGroupAndMember) {
    Pallasitedata doc;
    ASSERT_EQ(doc.open(mission_.document.c_str()), 1) << doc.readError();
    int item = 0;
    for (LinkList *l = *doc.sourceList(); l; l = l->next, ++item) {
        SCOPED_TRACE(item);
        const Att_Data *a = static_cast<Dsrc_Data *>(l->data)->attData();
        EXPECT_EQ(a->sensorGroup(), 1);
        EXPECT_EQ(a->sensorComponent(), item + 1);
        int32_t sensor = -2;
        ASSERT_EQ(Att_Data::lookupSensor(mission_.key, a->sensorGroup() - 1,
                                         a->sensorComponent() - 1, &sensor),
                  1);
        EXPECT_EQ(sensor, item);
        EXPECT_EQ(a->sensorNumber(), sensor);
    }
    EXPECT_EQ(item, 2);
}

// Two descriptions cover the mission, day 44 00:00 to day 45 11:00 (39,600,000 ms) and day 45
// 11:00 to day 46 00:00, each named after its begin time: a period that begins on the day
// before the data, before the first file (09:00), in the gap between the files (10:59:45, after
// the first file's last record ends at 10:59:31) or after the data (12:30) loads the description
// of its begin time, whose stated period passes the loader's check.
TEST_F(SampleMissionTest, DescriptionsCoverTheMissionAndChangeWhereTheSecondFileBegins) {
    struct Case {
        const char *name;
        int day, second, endSecond;  // the period, on one day
        const char *file;
        int beginDay, beginMsec, endDay, endMsec;  // the period the description states
    };
    const Case cases[] = {
        {"the day before", 44, 0, 3600, "IONS20260440000V.v3", 44, 0, 45, 39600000},
        {"before the data", 45, 32400, 37800, "IONS20260440000V.v3", 44, 0, 45, 39600000},
        {"between the files", 45, 39585, 40200, "IONS20260440000V.v3", 44, 0, 45, 39600000},
        {"the second file", 45, 39600, 40200, "IONS20260451100V.v3", 45, 39600000, 46, 0},
        {"after the data", 45, 45000, 46800, "IONS20260451100V.v3", 45, 39600000, 46, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetVIDFForTesting();
        ASSERT_EQ(LoadVIDF(mission_.key, 2026, static_cast<short>(c.day), c.second, 0, 2026,
                           static_cast<short>(c.day), c.endSecond, 0),
                  1);
        const VIDFTableEntry *e = VIDFEntry(VIDFCurrentIndex());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(std::filesystem::path(e->path).filename(), c.file);
        EXPECT_EQ(e->b_yr, 2026);
        EXPECT_EQ(e->b_day, c.beginDay);
        EXPECT_EQ(e->b_msec, c.beginMsec);
        EXPECT_EQ(e->e_yr, 2026);
        EXPECT_EQ(e->e_day, c.endDay);
        EXPECT_EQ(e->e_msec, c.endMsec);
    }
}

TEST_F(SampleMissionTest, BothFilesReadInTimeOrderWithModeAndQuality) {
    constexpr int kRecords = 120;
    int record = 0;
    int16_t expectSensor = 0;
    uint32_t lastSecond = 0;
    const int64_t values = pallasite::sample::ReadSampleMission(
        mission_, pallasite::sample::kSampleUnitFlux,
        [&](const IDF_DATA &d, int16_t s, const float *v, size_t n) {
            SCOPED_TRACE(::testing::Message() << "record " << record << " sensor " << s);
            ASSERT_EQ(s, expectSensor);
            ASSERT_EQ(n, 8u);
            for (size_t j = 0; j < n; ++j)
                ASSERT_FLOAT_EQ(v[j], 2.5f * SampleCounts(record, s, static_cast<int>(j)));
            const int file = record / kRecords, i = record % kRecords;
            EXPECT_EQ(d.bsec, static_cast<uint32_t>(36000 + 3600 * file + 30 * i));
            EXPECT_GE(d.bsec, lastSecond);
            lastSecond = d.bsec;
            ASSERT_EQ(d.num_modes, 1);
            EXPECT_EQ(d.mode_data[0], static_cast<uint32_t>(file));
            EXPECT_EQ(d.d_qual, file == 1 && i % 3 == 1 ? 1 : 0);
            expectSensor = static_cast<int16_t>(1 - s);
            if (s == 1)
                ++record;
        });
    EXPECT_EQ(values, 2 * kRecords * 2 * 8);
    EXPECT_EQ(record, 2 * kRecords);
}

// The variants that the batch tests run on: a loss of signal after a record of the first file,
// fewer energy steps in the second file, record times with nanoseconds.
TEST_F(SampleMissionTest, VariantsReadAsWritten) {
    struct Case {
        const char *name;
        SampleOptions options;
        int64_t values;      // read before the reader stops
        uint32_t lastNanos;  // of the last record read
    };
    const Case cases[] = {
        // The reading goes on after the mark: all 240 records, 2 anodes x 8 steps each.
        {"loss of signal", {.losAfterRecord = 40}, 240 * 16, 0},
        {"four steps in the second file", {.secondFileSteps = 4}, 120 * 16 + 120 * 8, 0},
        {"nanoseconds", {.nanoseconds = 250}, 240 * 16, 250},
        // The second file's records 60 to 119 hold four steps: 120 + 60 records of 16 values,
        // 60 of 8.
        {"the second file's steps changing at its record 60",
         {.secondFileSteps = 4, .stepsChangeAtRecord = 60, .stepsChangeFile = 1},
         180 * 16 + 60 * 8,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SampleMission variant = Load(std::string("variant-") + c.name, c.options);
        uint32_t nanos = 1;
        EXPECT_EQ(pallasite::sample::ReadSampleMission(
                      variant, pallasite::sample::kSampleUnitCounts,
                      [&](const IDF_DATA &d, int16_t, const float *, size_t) { nanos = d.bnsec; }),
                  c.values);
        EXPECT_EQ(nanos, c.lastNanos);
    }
}

// Options that name no file of the sample are refused before anything is written.
TEST_F(SampleMissionTest, OptionsNamingNoFileAreRefused) {
    const SampleOptions refused[] = {
        {.files = 2, .rowEndFile = 2, .rowEndFileMs = 0},
        {.files = 2, .rowEndFile = 1},
        {.stepsChangeAtRecord = 60, .stepsChangeFile = 2},
        {.stepsChangeFile = -1},
    };
    for (const SampleOptions &options : refused)
        EXPECT_THROW(WriteSampleMission(dir_.file("refused"), options), std::invalid_argument);
}

// The second hour's description lost after the start-up check found every file on line, before
// the run reaches the file that needs it: the run ends with the description's path and the
// system's reason (before: "Error code -809 not found."), status 255, and leaves no product.
// Root reads any file; it gives that up in the child, or the unreadable case is skipped.
TEST_F(SampleMissionTest, ADescriptionLostDuringTheRunEndsItWithItsReason) {
    constexpr int kReadsAnyFile = 77;
    struct Case {
        const char *what;
        bool unreadable;
        int error;
    };
    for (const Case &c : {Case{"removed", false, ENOENT}, Case{"unreadable", true, EACCES}}) {
        SCOPED_TRACE(c.what);
        const SampleMission mission = WriteSampleMission(dir_.file(std::string("lost-") + c.what));
        env_.reset();
        env_ = std::make_unique<ScopedQuarnHome>(mission.quarnHome, dir_.file("home"));
        const std::string second = mission.files.back();
        ASSERT_EQ(std::filesystem::path(second).filename(), "IONS20260451100V.v3");
        const auto child = RunInChild([&] {
            if (c.unreadable && ::geteuid() == 0 && !GiveUpReadingAnyFile(dir_.file("probe")))
                return kReadsAnyFile;
            if (::chdir(mission.root.c_str()) != 0)
                return 1;
            Reset();
            SetVIDFFileLookupForTesting(&LosingLookup);
            Loss() = {second, c.unreadable};
            std::vector<std::string> words = {"pallasite", "-FName",
                                              pallasite::sample::kSampleDocumentName};
            std::vector<char *> argv;
            for (std::string &w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            return PallasiteMain(static_cast<int>(words.size()), argv.data(), nullptr);
        });
        if (child.exitStatus == kReadsAnyFile)
            GTEST_SKIP() << "root reads any file and cannot give that up here, so a file "
                            "without read permission stays readable to the run";
        EXPECT_EQ(child.exitStatus, 255);
        EXPECT_EQ(child.out, "SAMPLE.PLX  READVIDF: THE VIDF FILE CANNOT BE OPENED OR READ: " +
                                 second + ": " + std::strerror(c.error) + ".\n\n");
        std::vector<std::string> products;
        for (const auto &entry : std::filesystem::directory_iterator(mission.root)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".CSV" || extension == ".LBL")
                products.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(products, std::vector<std::string>{});
    }
}

}  // namespace
