// Unit conversion of one 4,096-value sweep through a typical chain: a look-up of the raw 12-bit
// values, a polynomial on the looked-up values, then math function 4 (log10).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "orve/orve.h"

namespace {

constexpr int kValues = 4096;

// A data set of one requested 12-bit sensor with a 4,096-entry look-up table and a cubic.
struct ConvertSetup {
    IDF_DATA *d = nullptr;
    std::vector<float> out = std::vector<float>(kValues);

    ConvertSetup() {
        init_orve();
        ir_locate_ex(1, "BN", 0, 1);
        EX_INFO *ex = ex_info_table.current;
        ex->swp_len = kValues;
        ex->n_sensors = 1;
        ex->d_type = {0};
        ex->tdw_len = {12};
        ex->combo_index = {0};
        ex->sensor_combo.resize(1);
        SENSOR_COMBO &c = ex->sensor_combo[0];
        c.Reset(2);
        for (int i = 0; i < kValues; ++i)
            c.tbl_values.push_back(1.0f + static_cast<float>(i) * 0.25f);
        c.tbl_values.insert(c.tbl_values.end(), {0.5f, 1.25f, 0.01f, 0.0001f});
        c.tbl_start = {0, kValues};
        c.tbl_ptr = {0, kValues};
        c.tbl_size = {kValues, 4};
        c.tbl_fmt = {0, 4};
        c.tbl_expand = {1, 0};  // a look-up table read whole, four coefficients
        ex->tbl_info.resize(2);
        ex->tbl_info[0].sen_raw = 1;
        ex->tbl_info[1].tbl_var = 1;  // the values processed so far
        ex->n_tbls = 2;
        create_data_structure(&d);
        d->sen_data.resize(kValues);
        for (int i = 0; i < kValues; ++i)
            d->sen_data[i] = static_cast<uint32_t>((i * 2654435761u) >> 20);
        d->num_sample = kValues;
    }
};

void BM_ConvertSweep(benchmark::State &state) {
    static ConvertSetup setup;
    const int8_t tables[] = {0, 1};
    const int32_t codes[] = {0, 40};
    for (auto _ : state) {
        ORVE_STATUS r = convert_to_units(1, "BN", 0, setup.d, 0, 1, 0, 2, tables, codes,
                                         setup.out.data(), 0, 0);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(setup.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ConvertSweep);

}  // namespace

BENCHMARK_MAIN();
