// A product's conversion over 1,000,000 values of the generated sample mission: every record read
// (read_drec), converted to the flux unit through the PIDF's table chain (convert_to_units) and
// written as CSV rows in "E13.6" (CsvWriter, to /dev/null), against formatting the same values
// with std::to_chars alone. The ratio of the two is the cost of the conversion around the
// formatting.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "config/config.h"
#include "config/config_testing.h"
#include "convert/csv_writer.h"
#include "convert/data_format.h"
#include "describe/pidf.h"
#include "describe/pidf_testing.h"
#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "sample_mission.h"
#include "sample_reader.h"

namespace {

namespace sample = pallasite::sample;

constexpr int kRecordsPerFile = 31250;  // 2 files x 31,250 records x 2 anodes x 8 steps
constexpr int kSteps = 8;
constexpr int64_t kValues = 2LL * kRecordsPerFile * 2 * kSteps;

// The sample mission written once for the process, with its configuration loaded.
struct Mission {
    std::string root;
    sample::SampleMission written;

    Mission() {
        root = (std::filesystem::temp_directory_path() / "pallasite-bench-sample").string();
        sample::SampleOptions options;
        options.recordsPerFile = kRecordsPerFile;
        options.recordSpacingMs = 100;
        written = sample::WriteSampleMission(root, options);
        setenv("QUARN_HOME", written.quarnHome.c_str(), 1);
        unsetenv("QUARN_CONFIG");
        CfgResetForTesting();
        CfgInit();
        dbResetForTesting();
        dbInitialize();
    }
    ~Mission() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Mission &TheMission() {
    static Mission mission;
    return mission;
}

void BM_ConvertToCsv(benchmark::State &state) {
    DataFormat format;
    ParseDataFormat("E13.6", &format);
    Mission &m = TheMission();
    std::unique_ptr<FILE, int (*)(FILE *)> sink(std::fopen("/dev/null", "w"), std::fclose);
    int64_t values = 0;
    for (auto _ : state) {
        CsvWriter csv(sink.get(), format, true, kSteps);
        values = sample::ReadSampleMission(m.written, sample::kSampleUnitFlux,
                                           [&](const IDF_DATA &d, int16_t s, const float *v,
                                               size_t n) {
            csv.SetSampleSpan(d.byear, d.bday, d.bsec, d.bnsec, d.eyear, d.eday, d.esec, d.ensec);
            csv.DataRow(1, s == 0 ? "ANODE 0" : "ANODE 1", "Ion flux", v, n, 0.0f);
        });
        if (values < kValues || !csv.ok()) {
            state.SkipWithError("the sample did not convert whole");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * values);
    state.counters["values"] = static_cast<double>(values);
}

void BM_ToCharsAlone(benchmark::State &state) {
    static const std::vector<float> converted = [] {
        std::vector<float> all;
        all.reserve(kValues);
        sample::ReadSampleMission(TheMission().written, sample::kSampleUnitFlux,
                                  [&](const IDF_DATA &, int16_t, const float *v, size_t n) {
            all.insert(all.end(), v, v + n);
        });
        return all;
    }();
    if (static_cast<int64_t>(converted.size()) < kValues) {
        state.SkipWithError("the sample did not convert whole");
        return;
    }
    char buf[kValueRoom];
    for (auto _ : state) {
        size_t bytes = 0;
        for (float v : converted) {
            auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v),
                                   std::chars_format::scientific, 6);
            bytes += static_cast<size_t>(r.ptr - buf);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(converted.size()));
    state.counters["values"] = static_cast<double>(converted.size());
}

BENCHMARK(BM_ConvertToCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
