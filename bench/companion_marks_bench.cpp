// Reading a data set whose pitch angles come from a companion source, after loss-of-signal
// marks: the main data set holds kMarks records each followed by a mark, then kReads records
// without marks; the source "MAG" holds the field over the whole period, one record every second,
// never lined up with the main data set's samples.
//
// BM_ReadsAfterMarks/0 positions the main data set at the first record after the marks and times
// the kReads records that follow (both sensors of each, with their pitch angles);
// BM_ReadsAfterMarks/10000 first goes through the kMarks records and marks as the converter does
// (both sensors, then pos_after_los at each mark, which sets the source up again), untimed, and
// then times the same kReads records. BM_Marks times going through the marks themselves. The
// counters give the data-set records and IDF_DATA the library holds when the timing ends, and
// how much more heap is in use after the marks than before them.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "catalogue_file.h"
#include "config/config.h"
#include "config/config_testing.h"
#include "config_tree.h"
#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "orve/orve_testing.h"
#include "orve_writer.h"
#include "vidf_writer.h"

namespace {

namespace fx = pallasite::testing;

constexpr int kMarks = 10000;
constexpr int kReads = 10000;
constexpr int kFirstMs = 3600000;  // 01:00:00 of 2001 day 10
constexpr int kStepMs = 2000;      // one main record every 2 s, its sample 1 s long
constexpr int kMagStepMs = 1000;
constexpr int kMagFirstMs = kFirstMs - 500;
constexpr int kMainRecords = kMarks + kReads;
constexpr int kEndMs = kFirstMs + kStepMs * kMainRecords;  // 12:06:40
constexpr fx::OrveLayout kLayout{.max_nss = 1, .data_len = 32, .nano = false, .width = 8};
const std::vector<std::string> kMain{"P", "M", "E", "I", "MAIN"};
const std::vector<std::string> kMag{"P", "M", "E", "I", "MAG"};

// The main data set: two 8-bit sensors of four steps, a pitch-angle block naming MAG's sensors
// 0, 1, 2 and the aperture normals (0, 0, 1) and (1, 0, 0).
fx::VidfModel MainDescription() {
    fx::VidfModel m;
    m.sensors = {{"S0", 0, 8, 0, 0, {}}, {"S1", 0, 8, 0, 0, {}}};
    m.smp_id = 1;
    m.sen_mode = 3;
    m.swp_len = 4;
    m.max_nss = kLayout.max_nss;
    m.data_len = static_cast<int32_t>(kLayout.data_len);
    m.header_format = 1;
    m.max_packing = 4;
    m.nano_defined = 0;
    m.phi_method = 0;
    m.data_lat_units = -3;
    m.swp_reset_units = -3;
    m.sen_reset_units = -3;
    fx::VidfPitchAngle pa;
    pa.vinstrument = kMag[4];
    pa.bx = 0;
    pa.by = 1;
    pa.bz = 2;
    m.pitch_angle = pa;
    m.constants = {{6, {0, 0}, {0, 1}}, {7, {0, 0}, {0, 0}}, {8, {0, 0}, {1, 0}}};
    return m;
}

// MAG: three 8-bit sensors, one value each per record (scalar).
fx::VidfModel MagDescription() {
    fx::VidfModel m = MainDescription();
    m.pitch_angle.reset();
    m.constants.clear();
    m.sensors = {{"BX", 0, 8, 0, 0, {}}, {"BY", 0, 8, 0, 0, {}}, {"BZ", 0, 8, 0, 0, {}}};
    m.smp_id = 2;
    m.swp_len = 1;
    m.max_packing = 1;
    return m;
}

// Bytes of the heap in use (freed memory that the allocator keeps does not count).
double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
}

// The configuration, the catalogue and both data sets' files, written once for the process.
struct Mission {
    std::string root;
    uint32_t main_key = 0;

    Mission() {
        root = (std::filesystem::temp_directory_path() /
                ("pallasite-bench-marks-" + std::to_string(getpid())))
                   .string();
        const std::string home = root + "/quarn", data = home + "/data", post = data + "/post";
        std::filesystem::create_directories(post);
        fx::ConfigTree config;
        config.AddSource(kMain).AddSource(kMag);
        config.AddItem("PostTimePath", {post + "%"})
            .SetItem({kMain[0]}, "PostTimePath", {post + "%"});
        config.SetQuarnCfg("QUARN_DB_TYPE", "SQLite")
            .SetQuarnCfg("QUARN_DATA", data)
            .SetQuarnCfg("QUARN_DB_NAME", "orve");
        config.Write(home + "/config");
        fx::CatalogueFixture catalogue(data + "/orve.db3");
        main_key = catalogue.AddHierarchy(kMain[0], kMain[1], kMain[2], kMain[3], kMain[4]);
        const uint32_t mag_key =
            catalogue.AddHierarchy(kMag[0], kMag[1], kMag[2], kMag[3], kMag[4]);

        // Main: records 0 .. kMarks - 1 each followed by a mark, then the rest.
        fx::OrveHeaderFile main_headers;
        fx::OrveHeader h;
        h.Year(2001).Day(10).Times(1000, 0, 0, 0).Steps({3, 5, 7, 9}).Sensors({0, 1});
        const uint32_t at = main_headers.Add(h);
        fx::OrveDataFile main_data(kLayout);
        for (int i = 0; i < kMainRecords; ++i) {
            fx::OrveDataRecord r;
            r.Time(static_cast<uint32_t>(kFirstMs + kStepMs * i))
                .Offsets({at})
                .AddSet({.samples = {1, 2, 3, 4, 5, 6, 7, 8}});
            main_data.Add(r);
            if (i < kMarks)
                main_data.Add(fx::OrveDataRecord::Los());
        }
        main_data.Add(fx::OrveDataRecord::NextFile());
        Write(post, kMain[4], {2001, 10, kFirstMs}, {2001, 10, kEndMs}, main_headers, main_data,
              MainDescription());
        catalogue.AddHdEntry(main_key, {2001, 10, kFirstMs}, {2001, 10, kEndMs});
        catalogue.AddVEntry(main_key, {2001, 10, kFirstMs}, {2001, 10, kEndMs});

        // MAG: the field (10 + j % 50, 50, 100 - j % 50) of record j.
        fx::OrveHeaderFile mag_headers;
        fx::OrveHeader mh;
        mh.Year(2001).Day(10).Times(kMagStepMs, 0, 0, 0).Steps({0}).Sensors({0, 1, 2});
        const uint32_t mag_at = mag_headers.Add(mh);
        fx::OrveDataFile mag_data(kLayout);
        const int mag_records = (kEndMs - kMagFirstMs) / kMagStepMs + 2;
        for (int j = 0; j < mag_records; ++j) {
            const uint32_t v = static_cast<uint32_t>(j % 50);
            fx::OrveDataRecord r;
            r.Time(static_cast<uint32_t>(kMagFirstMs + kMagStepMs * j))
                .Offsets({mag_at})
                .AddSet({.samples = {10 + v, 50, 100 - v}});
            mag_data.Add(r);
        }
        mag_data.Add(fx::OrveDataRecord::NextFile());
        const int mag_end = kMagFirstMs + kMagStepMs * mag_records;
        Write(post, kMag[4], {2001, 10, kMagFirstMs}, {2001, 10, mag_end}, mag_headers, mag_data,
              MagDescription());
        catalogue.AddHdEntry(mag_key, {2001, 10, kMagFirstMs}, {2001, 10, mag_end});
        catalogue.AddVEntry(mag_key, {2001, 10, kMagFirstMs}, {2001, 10, mag_end});

        setenv("QUARN_HOME", home.c_str(), 1);
        unsetenv("QUARN_CONFIG");
        CfgResetForTesting();
        CfgInit();
        dbResetForTesting();
        dbInitialize();
    }
    ~Mission() {
        dbResetForTesting();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // The header, data and description files of a row beginning at `begin`, where the catalogue
    // names them.
    static void Write(const std::string &post, const std::string &virt, fx::CatalogueTime begin,
                      fx::CatalogueTime end, const fx::OrveHeaderFile &headers,
                      const fx::OrveDataFile &data, fx::VidfModel vidf) {
        char name[64];
        dbMakeFileName(virt.c_str(), static_cast<uint16_t>(begin.year),
                       static_cast<uint16_t>(begin.day), begin.msec, 'I', name, sizeof name);
        std::string stem = post + "/" + name;
        stem.pop_back();
        headers.Write(stem + "H");
        data.Write(stem + "D");
        vidf.s_year = begin.year;
        vidf.s_day = begin.day;
        vidf.s_msec = begin.msec;
        vidf.e_year = end.year;
        vidf.e_day = end.day;
        vidf.e_msec = end.msec;
        vidf.ToText().Write(stem + "V.v3");
    }
};

Mission &TheMission() {
    static Mission mission;
    return mission;
}

// The library afresh, the main data set opened over the whole period and positioned at the
// first record (skip_marks: at the first record after the marks). False on a failure.
bool OpenMain(IDF_DATA **d, bool skip_marks) {
    OrveResetForTesting();
    ResetVIDFForTesting();
    init_orve();
    const uint32_t key = TheMission().main_key;
    const int begin_ms = kFirstMs + (skip_marks ? kStepMs * kMarks : 0);
    return create_data_structure(d) == 1 &&
           file_open(key, "", 0, 2001, 10, kFirstMs / 1000, 0, 2001, 10, kEndMs / 1000, 0, 0) ==
               1 &&
           file_pos(key, "", 0, *d, 2001, 10, begin_ms / 1000, 0, 2001, 10, kEndMs / 1000, 0) == 1;
}

// Reads `records` records as the converter does: both sensors, then pos_after_los at a mark.
// The number of records read with their pitch angles, or -1 on a failure.
int64_t ReadRecords(IDF_DATA *d, int records) {
    const uint32_t key = TheMission().main_key;
    int64_t with_pitch = 0;
    for (int i = 0; i < records; ++i) {
        ORVE_STATUS r = read_drec(key, "", 0, d, 0, 0, 0);
        if (r != 1)
            return -1;
        with_pitch += d->num_pitch > 0 ? 1 : 0;
        r = read_drec(key, "", 0, d, 1, 1, 0);
        if (r == ORVE_LOS && pos_after_los(key, "", 0, d) != 1)
            return -1;
        if (r != 1 && r != ORVE_LOS && r != ORVE_NEXT_FILE)
            return -1;
    }
    return with_pitch;
}

void Count(benchmark::State &state, double grown) {
    state.counters["records"] = static_cast<double>(ex_info_table.records.size());
    state.counters["idf_data"] = static_cast<double>(ex_info_table.idf_data.size());
    state.counters["heap_grown_MB"] = grown / 1e6;
}

void BM_ReadsAfterMarks(benchmark::State &state) {
    const int marks = static_cast<int>(state.range(0));
    IDF_DATA *d = nullptr;
    if (!OpenMain(&d, marks == 0)) {
        state.SkipWithError("the data set could not be opened");
        return;
    }
    const double before = HeapInUse();
    if (marks > 0 && ReadRecords(d, marks) != marks) {
        state.SkipWithError("the marks could not be read through");
        return;
    }
    const double grown = HeapInUse() - before;
    int64_t read = 0;
    for (auto _ : state)
        read = ReadRecords(d, kReads);
    if (read != kReads) {
        state.SkipWithError("the records after the marks lack their pitch angles");
        return;
    }
    state.SetItemsProcessed(kReads);
    Count(state, grown);
    OrveResetForTesting();
}
BENCHMARK(BM_ReadsAfterMarks)->Arg(0)->Arg(kMarks)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Marks(benchmark::State &state) {
    IDF_DATA *d = nullptr;
    if (!OpenMain(&d, false)) {
        state.SkipWithError("the data set could not be opened");
        return;
    }
    const double before = HeapInUse();
    int64_t read = 0;
    for (auto _ : state)
        read = ReadRecords(d, kMarks);
    if (read != kMarks) {
        state.SkipWithError("the records between the marks lack their pitch angles");
        return;
    }
    state.SetItemsProcessed(kMarks);
    Count(state, HeapInUse() - before);
    OrveResetForTesting();
}
BENCHMARK(BM_Marks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
