// The next-row look-up (dbORVEGetNextFileRow) over a year of hourly rows (8,760) of one source,
// on the SQLite catalogue and on the own dBase store: the time of one call early in the year
// (after the rows of days 2 and 3) beside one late in it (days 363 and 364), and whole walks
// from the year's first row over 2,016, 4,032, 8,064 and all 8,760 rows, as a run over that many
// files asks. A look-up whose cost grows with the rows before its begin shows as a late call
// dearer than an early one, and as a walk whose time per call grows with its length.
#include <benchmark/benchmark.h>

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
#include "dbase_file.h"

namespace {

namespace fixtures = pallasite::testing;

constexpr int kHour = 3600000;
constexpr int kYear = 2007;
constexpr int kDays = 365;
constexpr int kRows = kDays * 24;  // 8,760
const std::vector<std::string> kNames{"P", "M", "E", "I", "ABC"};

enum class Store { kSQLite, kOwn };

// The begin of row i (0-based, in begin order) of the year.
fixtures::CatalogueTime Begin(int i) {
    return {kYear, 1 + i / 24, (i % 24) * kHour};
}
fixtures::CatalogueTime End(int i) {
    return {kYear, 1 + i / 24, (i % 24 + 1) * kHour};
}

// The year's rows in both catalogues, with the configuration loaded, written once for the
// process into a scratch directory: the SQLite file <root>/data/orve.db3 and the own store's
// tables under <root>/db ("DatabasePath").
struct Catalogues {
    std::string root;
    Store active = Store::kSQLite;
    bool initialised = false;
    uint32_t key = 0;

    Catalogues() {
        root = (std::filesystem::temp_directory_path() /
                ("pallasite-bench-next-row-" + std::to_string(getpid())))
                   .string();
        const std::string quarnHome = root + "/quarn", data = root + "/data", db = root + "/db";
        std::filesystem::create_directories(data);
        fixtures::ConfigTree config;
        const std::vector<std::string> project{kNames[0]};
        config.AddSource(kNames);
        for (const auto &[item, value] :
             {std::pair<std::string, std::string>{"PostTimePath", "/data"}, {"DatabasePath", db}})
            config.AddItem(item, {value}).SetItem(project, item, {value});
        config.Write(quarnHome + "/config");

        fixtures::CatalogueFixture catalogue(data + "/orve.db3");
        const uint32_t sqlKey =
            catalogue.AddHierarchy(kNames[0], kNames[1], kNames[2], kNames[3], kNames[4]);
        fixtures::DbaseWriter rows;
        catalogue.Exec("BEGIN;");
        for (int i = 0; i < kRows; ++i) {
            catalogue.AddHdEntry(sqlKey, Begin(i), End(i));
            rows.Add(kNames[4], Begin(i), End(i));
        }
        catalogue.Exec("COMMIT;");
        rows.Write(fixtures::OwnStoreBase(db, kNames) + ".HD");

        setenv("QUARN_HOME", quarnHome.c_str(), 1);
        unsetenv("QUARN_CONFIG");
        setenv("QUARN_DATA", data.c_str(), 1);
        setenv("QUARN_DB_NAME", "orve", 1);
        CfgResetForTesting();
        CfgInit();
    }
    ~Catalogues() {
        dbResetForTesting();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Makes the store the active catalogue; false when its source cannot be found.
    bool Use(Store store) {
        if (!initialised || store != active) {
            dbResetForTesting();
            setenv("QUARN_DB_TYPE", store == Store::kSQLite ? "SQLite" : "Nalo", 1);
            dbInitialize();
            active = store;
            initialised = true;
            key = dbKeyFromNames(kNames[0].c_str(), kNames[1].c_str(), kNames[2].c_str(),
                                 kNames[3].c_str(), kNames[4].c_str());
        }
        return key != 0;
    }
};

Catalogues &TheCatalogues() {
    static Catalogues catalogues;
    return catalogues;
}

// The next row after row i's begin; true when it is row i + 1.
bool NextAfter(uint32_t key, int i) {
    char path[kDbPathSize], data[kDbPathSize];
    DbFileRow row;
    const fixtures::CatalogueTime after = Begin(i), next = Begin(i + 1);
    const int code =
        dbORVEGetNextFileRow(key, static_cast<int16_t>(after.year), static_cast<int16_t>(after.day),
                             after.msec, "", path, data, &row);
    return code == DB_FOUND && row.beginDay == next.day && row.beginMsec == next.msec;
}

// One call after a begin among the 48 rows from the first of `firstDay`, each in turn.
void BM_NextRow(benchmark::State &state, Store store, int firstDay) {
    Catalogues &c = TheCatalogues();
    if (!c.Use(store)) {
        state.SkipWithError("the source is not catalogued");
        return;
    }
    const int first = (firstDay - 1) * 24;
    int i = 0;
    for (auto _ : state) {
        if (!NextAfter(c.key, first + i)) {
            state.SkipWithError("the next row is not the following hour's");
            return;
        }
        i = (i + 1) % 48;
    }
    state.SetItemsProcessed(state.iterations());
}

// A walk from the year's first row over `files` rows: one call after each row's begin but the
// last's.
void BM_Walk(benchmark::State &state, Store store) {
    Catalogues &c = TheCatalogues();
    if (!c.Use(store)) {
        state.SkipWithError("the source is not catalogued");
        return;
    }
    const int files = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i + 1 < files; ++i)
            if (!NextAfter(c.key, i)) {
                state.SkipWithError("the next row is not the following hour's");
                return;
            }
    }
    state.SetItemsProcessed(state.iterations() * (files - 1));
    // Seconds per call, printed in the time unit that suits it.
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (files - 1),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_NextRow, SQLite_early, Store::kSQLite, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NextRow, SQLite_late, Store::kSQLite, 363)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NextRow, own_store_early, Store::kOwn, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NextRow, own_store_late, Store::kOwn, 363)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Walk, SQLite, Store::kSQLite)
    ->Arg(2016)
    ->Arg(4032)
    ->Arg(8064)
    ->Arg(kRows)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, own_store, Store::kOwn)
    ->Arg(2016)
    ->Arg(4032)
    ->Arg(8064)
    ->Arg(kRows)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
