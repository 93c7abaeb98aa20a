// The sensors' tables: grouping into combinations, table sizes, the loaders' values, reloads on
// critical status changes, and the mode tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "orve/orve.h"
#include "orve_vidf_fixture.h"
#include "vidf_writer.h"

namespace {

using orve_test::kPeriod;
using orve_test::OrveVidfTest;
using orve_test::Shape;
using pallasite::testing::VidfModel;
using pallasite::testing::VidfTable;

using SensorTablesTest = OrveVidfTest;

// A numeric table whose every sensor (or status byte) has the same format and offset.
VidfTable Numeric(int var, int format, std::vector<int32_t> values, size_t items = 2) {
    VidfTable t;
    t.var = var;
    t.format.assign(items, format);
    t.offset.assign(items, 0);
    t.values = std::move(values);
    t.ele_sz = static_cast<int32_t>(t.values.size());
    return t;
}

// Gives a table a critical action on one status byte: per state the offset into its values.
void Critical(VidfTable *t, int status_byte, std::vector<int32_t> offsets, size_t sensors = 2) {
    t->crit_status.assign(sensors, status_byte);
    t->crit_offset.assign(sensors, 0);
    t->crit_table = std::move(offsets);
}

// Two 2-bit sensors, signed (d_type 1) and unsigned, a sweep of 4 steps, two status bytes of 3
// and 2 states, and no companions or constants.
VidfModel Instrument() {
    VidfModel m;
    m.sensors = {{"S0", 1, 2, 0, 0, {}}, {"S1", 0, 2, 0, 0, {}}};
    m.statuses = {{"MODE", 3}, {"GAIN", 2}};
    m.swp_len = 4;
    m.smp_id = 3;
    return m;
}

int32_t Bits(float f) {
    return std::bit_cast<int32_t>(f);
}

ORVE_STATUS SensorCombo() {
    const OrvePeriod &p = kPeriod;
    return ir_sensor_combo(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec, p.ensec);
}
ORVE_STATUS CheckCritical() {
    const OrvePeriod &p = kPeriod;
    return ir_check_critical_status(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                                    p.ensec);
}
ORVE_STATUS ModeInfo() {
    const OrvePeriod &p = kPeriod;
    return get_mode_info(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec, p.ensec);
}

std::vector<float> Values(const ORVE_TBL_BLOCK &b, size_t t, int from = 0) {
    const float *v = b.Table(t);
    if (v == nullptr)
        return {};
    std::vector<float> out;
    for (int i = from; i < from + b.tbl_size[t]; ++i)
        out.push_back(v[i]);
    return out;
}

// ---------------------------------------------------------------------------------------------

struct ComboCase {
    const char *name;
    std::vector<uint8_t> requested;
    std::vector<int32_t> offsets;  // of the one table
    uint8_t offsets_differ;
    std::vector<uint8_t> status;  // status indices in the table (critical when not empty)
    uint8_t n_crit_action;
    int combos;
    std::vector<int16_t> index;
};

TEST_F(SensorTablesTest, CountComboGroupsTheRequestedSensors) {
    const ComboCase cases[] = {
        {"equal offsets", {1, 1, 1}, {10, 10, 10}, 0, {}, 0, 1, {0, 0, 0}},
        {"offsets 10, 20, 10", {1, 1, 1}, {10, 20, 10}, 1, {}, 0, 2, {0, 1, 0}},
        {"a sensor not requested", {1, 0, 1}, {10, 20, 30}, 1, {}, 0, 2, {0, -1, 1}},
        {"differing status bytes", {1, 1, 1}, {5, 5, 5}, 0, {0, 1, 0}, 1, 2, {0, 1, 0}},
        {"two critical tables", {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 0, {}, 2, 5, {0, 1, 2, 3, 4}},
    };
    for (const ComboCase &c : cases) {
        SCOPED_TRACE(c.name);
        Shape s;
        s.n_sensors = static_cast<uint16_t>(c.requested.size());
        EX_INFO *ex = NewRecord(s);
        ex->tbl_info.assign(1, INST_TBL_INFO());
        ex->sensor_flags = c.requested;
        ex->combo_index.assign(s.n_sensors, -1);
        ex->n_crit_action = c.n_crit_action;
        SENSOR_TBL_WORK work;
        work.offsets = {c.offsets};
        work.status = {c.status.empty() ? std::vector<uint8_t>(s.n_sensors, 0) : c.status};
        work.offsets_differ = {c.offsets_differ};
        work.critical = {static_cast<uint8_t>(c.status.empty() ? 0 : 1)};
        EXPECT_EQ(ir_count_combo(work, c.status.empty() ? 255 : 0), c.combos);
        EXPECT_EQ(ex->combo_index, c.index);
        OrveResetForTesting();
        init_orve();
    }
}

// Sensors with equal offsets and status indices share a combination only when they also agree
// on what their tables are built from: the format, the critical-action start and, for a table of
// the raw data read whole or expanded over the raw range, the signedness and word length.
struct KeyCase {
    const char *name;
    int8_t var;
    uint8_t type;                  // the table's type (2: one table per sweep step)
    uint8_t expand;                // the table's expand flag
    std::vector<int8_t> formats;   // per sensor
    std::vector<uint8_t> d_type;   // per sensor
    std::vector<uint8_t> tdw_len;  // per sensor
    std::vector<int16_t> starts;   // per sensor; the table has a critical action when not empty
    std::vector<int16_t> index;
};

TEST_F(SensorTablesTest, CountComboSplitsByWhatTheTablesAreBuiltFrom) {
    const KeyCase cases[] = {
        {"formats 2, 3, 2", 1, 0, 0, {2, 3, 2}, {0, 0, 0}, {8, 8, 8}, {}, {0, 1, 0}},
        {"format -1 for the first only", 0, 0, 0, {-1, 0, 0}, {0, 0, 0}, {8, 8, 8}, {}, {0, 1, 1}},
        {"signedness, expanded", 0, 0, 1, {2, 2, 2}, {1, 0, 0}, {2, 2, 2}, {}, {0, 1, 1}},
        {"signedness, read whole", 0, 0, 0, {0, 0, 0}, {0, 1, 0}, {4, 4, 4}, {}, {0, 1, 0}},
        {"8 bits beside 32, read whole", 0, 0, 0, {0, 0, 0}, {0, 0, 0}, {8, 32, 8}, {}, {0, 1, 0}},
        {"starts 0, 2, 0", 1, 0, 0, {2, 2, 2}, {0, 0, 0}, {8, 8, 8}, {0, 2, 0}, {0, 1, 0}},
        // Signedness and word length do not split the users of a polynomial (a table per sweep
        // step is never expanded) or of a table of the steps; equal starts do not split.
        {"polynomial", 0, 0, 0, {2, 2, 2}, {1, 0, 1}, {8, 32, 2}, {}, {0, 0, 0}},
        {"polynomial per sweep step", 0, 2, 1, {2, 2, 2}, {1, 0, 1}, {8, 32, 2}, {}, {0, 0, 0}},
        {"table of the steps", 2, 0, 1, {0, 0, 0}, {1, 0, 1}, {8, 32, 2}, {}, {0, 0, 0}},
        {"equal starts", 1, 0, 0, {2, 2, 2}, {0, 0, 0}, {8, 8, 8}, {3, 3, 3}, {0, 0, 0}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        Shape s;
        s.n_sensors = 3;
        EX_INFO *ex = NewRecord(s);
        ex->tbl_info.assign(1, INST_TBL_INFO());
        ex->tbl_info[0].tbl_var = c.var;
        ex->tbl_info[0].tbl_expand = c.expand;
        ex->tbl_info[0].tbl_type = c.type;
        ex->tbl_info[0].crit_act_sz = c.starts.empty() ? 0 : 2;
        ex->n_crit_action = c.starts.empty() ? 0 : 1;
        ex->d_type = c.d_type;
        ex->tdw_len = c.tdw_len;
        ex->sensor_flags = {1, 1, 1};
        ex->combo_index.assign(3, -1);
        SENSOR_TBL_WORK work;
        work.offsets = {{4, 4, 4}};
        work.status = {{1, 1, 1}};
        work.offsets_differ = {0};
        work.critical = {0};  // the status indices agree
        work.format = {c.formats};
        work.start = {c.starts.empty() ? std::vector<int16_t>(3, 0) : c.starts};
        const int combos = 1 + *std::max_element(c.index.begin(), c.index.end());
        EXPECT_EQ(ir_count_combo(work, c.starts.empty() ? 255 : 0), combos);
        EXPECT_EQ(ex->combo_index, c.index);
        OrveResetForTesting();
        init_orve();
    }
}

TEST_F(SensorTablesTest, SensorComboGroupsByTheOffsetsOfTheVaryingTable) {
    VidfModel m = Instrument();
    m.sensors.push_back({"S2", 0, 2, 0, 0, {}});
    VidfTable t = Numeric(2, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 3);
    t.offset = {10, 0, 10};
    m.tables = {Numeric(2, 0, {1, 2, 3, 4}, 3), t};
    ASSERT_NE(Use(m), nullptr);
    ASSERT_EQ(ReadOnce(), 1);
    EX_INFO *ex = ex_info_table.current;
    ex->sensor_flags = {1, 1, 1};
    ASSERT_EQ(SensorCombo(), 1);
    EXPECT_EQ(ex->combo_index, (std::vector<int16_t>{0, 1, 0}));
    ASSERT_EQ(ex->sensor_combo.size(), 2u);
    EXPECT_EQ(Values(ex->sensor_combo[0], 1), (std::vector<float>{11, 12, 13, 14}));
    EXPECT_EQ(Values(ex->sensor_combo[1], 1), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ex->sensor_combo[1].max_width, 2);
}

// ---------------------------------------------------------------------------------------------

struct SizeCase {
    int8_t format;
    int8_t var;
    uint8_t expand;
    uint8_t type;
    ORVE_STATUS status;
    int32_t values;
};

TEST_F(SensorTablesTest, TableSizeByFormatVariableAndExpandFlag) {
    // Widest sensor 3 bits (8 values), calibration sets of 4 and 8 bits, sweeps of 16 steps.
    const SizeCase cases[] = {
        {-1, 0, 1, 0, 1, 0},    {3, 0, 1, 0, 1, 8},     {3, -2, 1, 0, 1, 256}, {3, 2, 1, 0, 1, 16},
        {3, 0, 0, 0, 1, 3},     {3, 0, 0, 2, 1, 48},    {0, 0, 1, 0, 1, 8},    {0, -1, 1, 0, 1, 16},
        {0, -1, 1, 2, 1, 256},  {0, 3, 1, 0, 1, 16},    {0, 2, 1, 0, 1, 16},   {0, 1, 1, 0, 1, 0},
        {0, -3, 1, 0, -386, 0}, {3, -3, 1, 0, -386, 0},
    };
    Shape s;
    s.swp_len = 16;
    EX_INFO *ex = NewRecord(s);
    ex->cal_set_info.word_len = {4, 8};
    ex->sensor_combo.resize(1);
    SENSOR_COMBO &c = ex->sensor_combo[0];
    for (const SizeCase &k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.format) << " " << int(k.var) << " "
                                        << int(k.expand) << " " << int(k.type));
        ex->tbl_info.assign(1, INST_TBL_INFO());
        ex->tbl_info[0].tbl_var = k.var;
        ex->tbl_info[0].tbl_type = k.type;
        c.Reset(1);
        c.max_width = 3;
        c.tbl_fmt[0] = k.format;
        c.tbl_expand[0] = k.expand;
        uint64_t bytes = 99;
        EXPECT_EQ(tbl_size(0, &bytes), k.status);
        if (k.status == 1) {
            EXPECT_EQ(c.tbl_size[0], k.values);
            EXPECT_EQ(bytes, 4u * k.values);
        }
    }
    // A 32-bit sensor's full table is refused rather than allocated.
    ex->tbl_info[0].tbl_var = 0;
    c.max_width = 32;
    c.tbl_fmt[0] = 0;
    uint64_t bytes = 0;
    EXPECT_EQ(tbl_size(0, &bytes), -67);
}

// ---------------------------------------------------------------------------------------------

// Tables of every loader: scaled per value, scaled per sensor, read in, a potential table,
// coefficients kept as stored, and an expanded polynomial whose critical action switches between
// two coefficient sets on status byte 0; a second critical table switches on status byte 1.
VidfModel LoaderInstrument() {
    VidfModel m = Instrument();
    VidfTable per_value = Numeric(0, 0, {1, 2, 3, 4});
    per_value.sca_sz = 4;
    per_value.scale = {1, 0, -1, 2};
    VidfTable per_sensor = Numeric(2, 0, {1, 2, 3, 4});
    per_sensor.sca_sz = -2;
    per_sensor.scale = {2, -1};
    VidfTable potential = Numeric(3, 0, {5, 6, 7, 8});
    VidfTable bits = Numeric(1, 2, {std::bit_cast<int32_t>(1.5f), std::bit_cast<int32_t>(-2.25f)});
    VidfTable poly = Numeric(0, 2, {1, 2, 5, 1});
    poly.expand = 1;
    Critical(&poly, 0, {0, 2, 0});
    VidfTable sweep = Numeric(2, 0, {1, 1, 1, 1, 2, 2, 2, 2});
    Critical(&sweep, 1, {0, 4});
    m.tables = {per_value, per_sensor, potential, bits, poly, sweep};
    return m;
}

class LoaderTest : public SensorTablesTest {
  protected:
    EX_INFO *SetUpCombos(const VidfModel &m) {
        if (Use(m) == nullptr || ReadOnce() != 1)
            return nullptr;
        EX_INFO *ex = ex_info_table.current;
        ex->sensor_flags.assign(ex->n_sensors, 1);
        ex->pot_override = 1;
        ex->pot_coef[0] = 7.5f;
        ex->pot_coef[1] = 8.5f;
        EXPECT_EQ(SensorCombo(), 1);
        return ex;
    }
    // The current header's status bytes.
    void Modes(EX_INFO *ex, std::vector<uint8_t> bytes) {
        ex->header = std::move(bytes);
        ex->info->mode_off = 0;
        ex->info->n_modes = static_cast<uint8_t>(ex->header.size());
    }
    // Marks every loaded value, so that a reload shows.
    static void Mark(EX_INFO *ex) {
        for (SENSOR_COMBO &c : ex->sensor_combo)
            std::fill(c.tbl_values.begin(), c.tbl_values.end(), -99.0f);
    }
    // Per combination, the tables that hold other than marks.
    static std::vector<std::vector<size_t>> Reloaded(const EX_INFO *ex) {
        std::vector<std::vector<size_t>> out;
        for (const SENSOR_COMBO &c : ex->sensor_combo) {
            out.emplace_back();
            for (size_t t = 0; t < c.tbl_size.size(); ++t)
                if (c.tbl_size[t] > 0 && c.tbl_values[c.tbl_start[t]] != -99.0f)
                    out.back().push_back(t);
        }
        return out;
    }
};

TEST_F(LoaderTest, LoadersScaleConvertOverrideAndExpand) {
    EX_INFO *ex = SetUpCombos(LoaderInstrument());
    ASSERT_NE(ex, nullptr);
    // Two critical-action tables: a combination per sensor, signed sensor 0 first.
    ASSERT_EQ(ex->sensor_combo.size(), 2u);
    const SENSOR_COMBO &s0 = ex->sensor_combo[0], &s1 = ex->sensor_combo[1];
    EXPECT_EQ(Values(s0, 0), (std::vector<float>{10, 2, 0.3f, 400}));
    EXPECT_EQ(Values(s0, 1), (std::vector<float>{100, 200, 300, 400}));  // sensor 0's exponent
    EXPECT_EQ(Values(s1, 1), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(Values(s0, 2), (std::vector<float>{8.5f, 7.5f, 7, 8}));
    EXPECT_EQ(Values(s0, 3), (std::vector<float>{1.5f, -2.25f}));
    // 1 + 2x over the 2-bit range: signed from -2, looked up from the middle; unsigned from 0.
    EXPECT_EQ(Values(s0, 4, -2), (std::vector<float>{-3, -1, 1, 3}));
    EXPECT_EQ(s0.Table(4)[0], 1);
    EXPECT_EQ(Values(s1, 4), (std::vector<float>{1, 3, 5, 7}));
    EXPECT_EQ(s0.crit_action.size(), 2u);
    EXPECT_EQ(s0.crit_action[0].offsets, (std::vector<int32_t>{0, 2, 0}));
    EXPECT_EQ(s0.crit_action[1].status_index, 1);

    // An invalid offset in a table without critical action, per loader; with one it reads 0.
    std::vector<float> dest(4);
    EXPECT_EQ(ir_get_new_tbl(0, 0, 1, 0, dest, -2, kPeriod), -458);
    EXPECT_EQ(ir_get_new_tbl(0, 0, 1, 2, dest, -2, kPeriod), -459);
    EXPECT_EQ(ir_get_new_tbl(0, 0, 0, 2, dest, -2, kPeriod), -423);
    EXPECT_EQ(ir_get_new_tbl(1, 4, 1, 2, dest, -2, kPeriod), 1);
    EXPECT_EQ(dest, (std::vector<float>{1, 3, 5, 7}));
}

TEST_F(LoaderTest, CriticalStatusReloadsExactlyTheSwitchedTables) {
    EX_INFO *ex = SetUpCombos(LoaderInstrument());
    ASSERT_NE(ex, nullptr);
    using Tables = std::vector<std::vector<size_t>>;
    Modes(ex, {0, 0});
    Mark(ex);
    ASSERT_EQ(CheckCritical(), 1);  // the first check loads every critical table's offset
    EXPECT_EQ(Reloaded(ex), (Tables{{4, 5}, {4, 5}}));

    // State 1 of byte 0 selects the second coefficient set: 5 + x, written from the table's
    // start and looked up from its middle again.
    Modes(ex, {1, 0});
    Mark(ex);
    ASSERT_EQ(CheckCritical(), 1);
    EXPECT_EQ(Reloaded(ex), (Tables{{4}, {4}}));
    EXPECT_EQ(Values(ex->sensor_combo[0], 4, -2), (std::vector<float>{3, 4, 5, 6}));
    EXPECT_EQ(Values(ex->sensor_combo[1], 4), (std::vector<float>{5, 6, 7, 8}));

    Modes(ex, {1, 1});
    Mark(ex);
    ASSERT_EQ(CheckCritical(), 1);
    EXPECT_EQ(Reloaded(ex), (Tables{{5}, {5}}));
    EXPECT_EQ(Values(ex->sensor_combo[0], 5), (std::vector<float>{2, 2, 2, 2}));

    // States 2 and 0 of byte 0 share offset 0: the first change reloads, the second does not.
    Modes(ex, {2, 1});
    ASSERT_EQ(CheckCritical(), 1);
    Mark(ex);
    Modes(ex, {0, 1});
    ASSERT_EQ(CheckCritical(), 1);
    EXPECT_EQ(Reloaded(ex), (Tables{{}, {}}));

    // A state beyond the byte's states, or a status byte the header does not hold, is left
    // alone.
    Modes(ex, {7, 9});
    ASSERT_EQ(CheckCritical(), 1);
    Modes(ex, {1});
    ASSERT_EQ(CheckCritical(), 1);
    EXPECT_EQ(Reloaded(ex), (Tables{{4}, {4}}));
    Mark(ex);
    Modes(ex, {});
    ASSERT_EQ(CheckCritical(), 1);
    EXPECT_EQ(Reloaded(ex), (Tables{{}, {}}));
    EXPECT_EQ(ex_info_table.critical_check, 0);
}

TEST_F(LoaderTest, TableOfFormatBelowZeroHoldsNothing) {
    VidfModel m = LoaderInstrument();
    m.tables[4].format = {static_cast<int>(uint8_t{0xFF}), static_cast<int>(uint8_t{0xFF})};
    EX_INFO *ex = SetUpCombos(m);
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->sensor_combo[0].tbl_size[4], 0);
    EXPECT_EQ(ex->sensor_combo[0].Table(4), nullptr);
    Modes(ex, {1, 0});
    Mark(ex);
    ASSERT_EQ(CheckCritical(), 1);
    EXPECT_EQ(Reloaded(ex), (std::vector<std::vector<size_t>>{{5}, {5}}));
}

TEST_F(LoaderTest, TableOfAnUndefinedCalibrationSetIsRefused) {
    VidfModel m = LoaderInstrument();
    m.tables[0].var = -1;  // no calibration sets
    ASSERT_NE(Use(m), nullptr);
    ASSERT_EQ(ReadOnce(), 1);
    ex_info_table.current->sensor_flags = {1, 1};
    EXPECT_EQ(SensorCombo(), -386);
}

// ---------------------------------------------------------------------------------------------

// Two sensors that share every table offset but not what their tables are built from, each
// converted through table 0 alone (code 0: the table's value for the raw value replaces it).
class MixedSensorsTest : public LoaderTest {
  protected:
    // Reads the description, requests both sensors and groups them; the grouping's status.
    ORVE_STATUS Combos(const VidfModel &m) {
        if (Use(m) == nullptr || ReadOnce() != 1)
            return ORVE_LOCATE_NOT_FOUND;
        ex_info_table.current->sensor_flags = {1, 1};
        return SensorCombo();
    }
    std::vector<float> Convert(int16_t sensor, std::vector<uint32_t> raw) {
        IDF_DATA *d = nullptr;
        EXPECT_EQ(create_data_structure(&d), 1);
        if (d == nullptr)
            return {};
        d->num_sample = static_cast<uint16_t>(raw.size());
        d->sen_data = std::move(raw);
        std::vector<float> out(d->num_sample, -1.0f);
        const int8_t table = 0;
        const int32_t code = 0;
        EXPECT_EQ(convert_to_units(7, "AB", 0, d, sensor, 1, 0, 1, &table, &code, out.data(), 0, 0),
                  1);
        return out;
    }
};

TEST_F(MixedSensorsTest, QuadraticBesideLinearPolynomial) {
    // Coefficients 1, 2, 3 stored as float words; sensor 0 takes all three, sensor 1 two.
    VidfModel m = Instrument();
    m.sensors[0].d_type = 0;
    VidfTable poly = Numeric(0, 3, {Bits(1), Bits(2), Bits(3)});
    poly.format = {3, 2};
    m.tables = {poly};
    ASSERT_EQ(Combos(m), 1);
    EXPECT_EQ(ex_info_table.current->combo_index, (std::vector<int16_t>{0, 1}));
    // 1 + 2x + 3x^2 at 0, 1, 2, 3: 1, 6, 17, 34; 1 + 2x: 1, 3, 5, 7.
    EXPECT_EQ(Convert(0, {0, 1, 2, 3}), (std::vector<float>{1, 6, 17, 34}));
    EXPECT_EQ(Convert(1, {0, 1, 2, 3}), (std::vector<float>{1, 3, 5, 7}));
}

TEST_F(MixedSensorsTest, TableOfFormatMinusOneForTheFirstSensorOnly) {
    VidfModel m = Instrument();
    m.sensors[0].d_type = 0;
    VidfTable look = Numeric(0, 0, {10, 20, 30, 40});
    look.format = {static_cast<int>(uint8_t{0xFF}), 0};
    m.tables = {look};
    ASSERT_EQ(Combos(m), 1);
    // Sensor 0 has no table: its raw values stay; sensor 1 looks 2, 3, 0, 1 up.
    EXPECT_EQ(Convert(0, {2, 3, 0, 1}), (std::vector<float>{2, 3, 0, 1}));
    EXPECT_EQ(Convert(1, {2, 3, 0, 1}), (std::vector<float>{30, 40, 10, 20}));
}

TEST_F(MixedSensorsTest, EightBitSensorBesideThirtyTwoBitOne) {
    // Sensor 0 (8 bits) reads the 256 values 3i + 1 whole; sensor 1 (32 bits) keeps the first
    // two as the coefficients of 1 + 4x (unit scale, so converted from integers).
    VidfModel m = Instrument();
    m.sensors = {{"S0", 0, 8, 0, 0, {}}, {"S1", 0, 32, 0, 0, {}}};
    std::vector<int32_t> values;
    for (int i = 0; i < 256; ++i)
        values.push_back(3 * i + 1);
    VidfTable t = Numeric(0, 0, values);
    t.format = {0, 2};
    t.sca_sz = -2;
    t.scale = {0, 0};
    m.tables = {t};
    ASSERT_EQ(Combos(m), 1);
    // 3x + 1 at 0, 1, 10, 255: 1, 4, 31, 766; 1 + 4x at 0, 1, 10, 100000: 1, 5, 41, 400001.
    EXPECT_EQ(Convert(0, {0, 1, 10, 255}), (std::vector<float>{1, 4, 31, 766}));
    EXPECT_EQ(Convert(1, {0, 1, 10, 100000}), (std::vector<float>{1, 5, 41, 400001}));
}

TEST_F(MixedSensorsTest, CriticalActionStartsPerSensor) {
    // Status byte 0 (3 states) switches the table between offsets 0 and 4 of its values; of the
    // offsets {0, 4, 4, 0, 4}, sensor 0's states take entries 0-2 ({0, 4, 4}) and sensor 1's
    // entries 2-4 ({4, 0, 4}).
    VidfModel m = Instrument();
    m.sensors[0].d_type = 0;
    VidfTable t = Numeric(0, 0, {10, 11, 12, 13, 20, 21, 22, 23});
    Critical(&t, 0, {0, 4, 4, 0, 4});
    t.crit_offset = {0, 2};
    m.tables = {t};
    ASSERT_EQ(Combos(m), 1);
    EX_INFO *ex = ex_info_table.current;
    // State 0: sensor 0 at offset 0, sensor 1 at offset 4.
    Modes(ex, {0, 0});
    ASSERT_EQ(CheckCritical(), 1);
    EXPECT_EQ(Convert(0, {0, 1, 2, 3}), (std::vector<float>{10, 11, 12, 13}));
    EXPECT_EQ(Convert(1, {0, 1, 2, 3}), (std::vector<float>{20, 21, 22, 23}));
    // State 1: sensor 0 at offset 4, sensor 1 at offset 0.
    Modes(ex, {1, 0});
    ASSERT_EQ(CheckCritical(), 1);
    EXPECT_EQ(Convert(0, {3, 2, 1, 0}), (std::vector<float>{23, 22, 21, 20}));
    EXPECT_EQ(Convert(1, {3, 2, 1, 0}), (std::vector<float>{13, 12, 11, 10}));
}

TEST_F(MixedSensorsTest, ScaleExponentPerSensor) {
    // The polynomial 0 + 1x with one scale exponent per sensor: the coefficients are multiplied
    // by 10 to the sensor's exponent, so exponent 0 gives 0 + x and exponent 2 gives 0 + 100x.
    // At raw 0, 1, 3: 0, 1, 3 and 0, 100, 300.
    const std::vector<float> unit{0, 1, 3}, hundred{0, 100, 300};
    struct ExponentCase {
        std::vector<int> scale;  // per sensor
        std::vector<int16_t> index;
        std::vector<float> sensor0, sensor1;
    };
    const ExponentCase cases[] = {
        {{0, 2}, {0, 1}, unit, hundred},
        {{2, 0}, {0, 1}, hundred, unit},
        {{2, 2}, {0, 0}, hundred, hundred},  // equal exponents still share
    };
    for (const ExponentCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.scale));
        VidfModel m = Instrument();
        m.sensors[0].d_type = 0;
        VidfTable poly = Numeric(0, 2, {0, 1});
        poly.sca_sz = -2;
        poly.scale = c.scale;
        m.tables = {poly};
        ASSERT_EQ(Combos(m), 1);
        EXPECT_EQ(ex_info_table.current->combo_index, c.index);
        EXPECT_EQ(Convert(0, {0, 1, 3}), c.sensor0);
        EXPECT_EQ(Convert(1, {0, 1, 3}), c.sensor1);
        OrveResetForTesting();
        init_orve();
    }
}

TEST_F(MixedSensorsTest, SensorsThatAgreeShareOneCopy) {
    // A signed and an unsigned sensor of different widths share a polynomial of the values
    // processed so far and a table of the steps: one combination, tables loaded once.
    VidfModel m = Instrument();
    m.sensors[1].tdw_len = 4;
    VidfTable poly = Numeric(1, 2, {Bits(0), Bits(2)});
    m.tables = {poly, Numeric(2, 0, {5, 6, 7, 8})};
    ASSERT_EQ(Combos(m), 1);
    EXPECT_EQ(ex_info_table.current->combo_index, (std::vector<int16_t>{0, 0}));
    ASSERT_EQ(ex_info_table.current->sensor_combo.size(), 1u);
    EXPECT_EQ(Values(ex_info_table.current->sensor_combo[0], 1), (std::vector<float>{5, 6, 7, 8}));
}

// ---------------------------------------------------------------------------------------------

TEST_F(SensorTablesTest, ModeTablesPerStatusByte) {
    VidfModel m = Instrument();
    m.statuses = {{"MODE", 16}, {"GAIN", 3}};
    std::vector<int32_t> values;
    for (int i = 0; i < 20; ++i)
        values.push_back(i);
    VidfTable raw = Numeric(4, 0, values);
    raw.format = {0, 2};  // byte 0 reads its 16 states in, byte 1 holds 2 values
    VidfTable poly = Numeric(4, 2, {1, 1});
    poly.expand = 1;  // 1 + x at each of the byte's states
    VidfTable text;
    text.type = 1;
    text.var = 5;
    text.ele_sz = 1;
    text.format = {1, 1};
    text.offset = {0, 0};
    text.texts = {"T"};
    m.tables = {Numeric(0, 0, {1, 2, 3, 4}), raw, poly, text};
    ASSERT_NE(Use(m), nullptr);
    ASSERT_EQ(ReadOnce(), 1);
    ASSERT_EQ(ModeInfo(), 1);
    const EX_INFO &ex = *ex_info_table.current;
    ASSERT_EQ(ex.mode_tbl_info.size(), 2u);
    const MODE_TBL_INFO &b0 = ex.mode_tbl_info[0], &b1 = ex.mode_tbl_info[1];
    EXPECT_EQ(b0.tbl_num, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b0.tbl_size, (std::vector<int32_t>{16, 16}));
    EXPECT_EQ(b1.tbl_size, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Values(b0, 0)[15], 15);
    // Unscaled values of a format above 0 keep the words as stored.
    EXPECT_EQ(Values(b1, 0), (std::vector<float>{0, std::bit_cast<float>(1)}));
    EXPECT_EQ(Values(b1, 1), (std::vector<float>{1, 2, 3}));

    // Format 0 of a processed-mode numeric table is refused; no status bytes, no mode tables.
    m.tables[1].var = 5;
    ASSERT_NE(Use(m), nullptr);
    ASSERT_EQ(ReadOnce(), 1);
    EXPECT_EQ(ModeInfo(), -238);
    m.statuses.clear();
    m.tables = {Numeric(0, 0, {1, 2, 3, 4})};
    ASSERT_NE(Use(m), nullptr);
    ASSERT_EQ(ReadOnce(), 1);
    EXPECT_EQ(ModeInfo(), 1);
    EXPECT_TRUE(ex_info_table.current->mode_tbl_info.empty());
}

}  // namespace
