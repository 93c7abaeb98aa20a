// Parsing a VIDF text file that holds a table of 65,536 values, and reading the table back; and
// loading a large description: 70 tables of 65,536 values each (about 32 MB of text).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "describe/vidf.h"
#include "describe/vidf_testing.h"

namespace {

constexpr int kValues = 65536;
constexpr int kLargeTables = 70;

// A description with `tables` tables of kValues values each.
std::string MakeText(int tables) {
    std::string t = "VIDF bench {\n  INT n_sensors = 1;\n";
    for (int table = 0; table < tables; ++table) {
        t += "  STRUCT Table" + std::to_string(table) + " {\n";
        t += "    INT tbl_ele_sz = " + std::to_string(kValues) + ";\n";
        t += "    INT values[" + std::to_string(kValues) + "] = {";
        for (int i = 0; i < kValues; ++i) {
            t += std::to_string((i * 7919 + table) % 100000 - 50000);
            t += (i + 1 < kValues) ? (i % 16 == 15 ? ",\n" : ", ") : "";
        }
        t += "};\n  };\n";
    }
    t += "}\n";
    return t;
}

// A temporary file holding the text; removed at exit.
struct TextFile {
    std::string path;
    explicit TextFile(int tables) {
        const char *tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vidf-bench-XXXXXX";
        int fd = mkstemp(path.data());
        std::string text = MakeText(tables);
        if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            std::perror("vidf bench");
            std::exit(1);
        }
        close(fd);
    }
    ~TextFile() { unlink(path.c_str()); }
};

const TextFile &File() {
    static TextFile file(1);
    return file;
}

const TextFile &LargeFile() {
    static TextFile file(kLargeTables);
    return file;
}

void BM_ParseVIDFText65536(benchmark::State &state) {
    const std::string &path = File().path;
    for (auto _ : state) {
        std::unique_ptr<VIDFTree> tree;
        int r = ParseVIDF(&tree, path.c_str());
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ParseVIDFText65536)->Unit(benchmark::kMillisecond);

void BM_ReadTableValues65536(benchmark::State &state) {
    ResetVIDFForTesting();
    NewVIDFCache();
    std::unique_ptr<VIDFTree> tree;
    ParseVIDF(&tree, File().path.c_str());
    std::vector<int32_t> values(kValues);
    for (auto _ : state) {
        int r = ReadNewVIDF(*tree, VIDFOut(values.data(), values.size() * 4), 66, 0, 0, -1);
        benchmark::DoNotOptimize(r);
    }
    ResetVIDFForTesting();
}
BENCHMARK(BM_ReadTableValues65536)->Unit(benchmark::kMicrosecond);

// The large description parses whole: the last table's values can be read back.
void BM_ParseVIDFText70Tables(benchmark::State &state) {
    const std::string &path = LargeFile().path;
    for (auto _ : state) {
        std::unique_ptr<VIDFTree> tree;
        int r = ParseVIDF(&tree, path.c_str());
        if (r != 1 || !tree->Find("VIDF.Table69.values")) {
            state.SkipWithError("the large description did not parse whole");
            break;
        }
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetItemsProcessed(state.iterations() * kValues * kLargeTables);
}
BENCHMARK(BM_ParseVIDFText70Tables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
