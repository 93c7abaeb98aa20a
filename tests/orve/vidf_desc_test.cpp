// The data set's description from its VIDF: one golden description read from both formats into
// the same fields, and one change at a time with the status it must give.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "orve/orve.h"
#include "orve_vidf_fixture.h"
#include "stdout_capture.h"
#include "vidf_writer.h"

namespace {

using orve_test::kPeriod;
using orve_test::OrveVidfTest;
using pallasite::testing::StdoutCapture;
using pallasite::testing::VidfCompanion;
using pallasite::testing::VidfModel;
using pallasite::testing::VidfTable;
using pallasite::testing::VidfTensor;

using VidfDescTest = OrveVidfTest;

// The golden description: the sample instrument with constants of identifiers 2 and 4 (and 9,
// which phi method 0 skips).
VidfModel Golden() {
    // Start from the sample instrument and give it three constants. For identifiers 2 and 4, the
    // middle list holds each sensor's power-of-ten scale, so the expected values are 11×10¹ = 110,
    // 22×10⁰ = 22 and 33×10⁻¹ = 3.3. Identifier 4 uses scale 0, so 7, 8 and 9 are stored
    // unchanged.
    VidfModel m = VidfModel::Sample();
    m.constants = {
        {2, {1, 0, -1}, {11, 22, 33}}, {9, {0, 0, 0}, {5, 5, 5}}, {4, {0, 0, 0}, {7, 8, 9}}};
    return m;
}

// The fields of the record that the description fills, by name.
using Fields = std::map<std::string, std::vector<double>>;

// Widens any element type to double, so integer and float arrays can share the one `Fields` map
// type.
template <typename T>
std::vector<double> All(const std::vector<T> &v) {
    return std::vector<double>(v.begin(), v.end());
}

// Gathers every field that the description fills into named groups. When a comparison fails,
// gtest's map printout then shows which group differs rather than a single unnamed number.
Fields Snapshot(const EX_INFO &ex) {
    Fields f;
    f["counts: max_nss, n_cal_sets, da_method, n_tbls, n_status, n_sensors, swp_len"] = {
        double(ex.max_nss),  double(ex.n_cal_sets), double(ex.da_method), double(ex.n_tbls),
        double(ex.n_status), double(ex.n_sensors),  double(ex.swp_len)};
    // `data_len` is taken from `info->d_size` and `buffer` from the allocated `data` vector. For
    // the golden description both must be 1024.
    f["layout: header_format, smp_id, max_packing, nano_defined, data_len, buffer"] = {
        double(ex.header_format), double(ex.smp_id),       double(ex.max_packing),
        double(ex.nano_defined),  double(ex.info->d_size), double(ex.data.size())};
    f["sen_mode, A, B, E"] = {double(ex.sen_mode), double(ex.sen_a), double(ex.sen_b),
                              double(ex.sen_e)};
    f["cal target"] = All(ex.cal_set_info.target);
    f["cal word_len"] = All(ex.cal_set_info.word_len);
    f["cal scope"] = All(ex.cal_set_info.scope);
    f["cal d_type"] = All(ex.cal_set_info.d_type);
    f["cal use"] = All(ex.cal_set_info.use);
    f["cal elements"] = All(ex.cal_set_info.elements);
    f["sensor d_type"] = All(ex.d_type);
    f["sensor tdw_len"] = All(ex.tdw_len);
    f["data_width"] = {double(ex.data_width)};
    f["spin_time_off"] = All(ex.spin_time_off);
    f["sen_status"] = All(ex.sen_status);
    f["end of validity"] = {double(ex.idf_end_year), double(ex.idf_end_day),
                            double(ex.idf_end_msec), double(ex.idf_end_usec)};
    f["fill_flag, fill"] = {double(ex.fill_flag), double(ex.fill)};
    // The pitch-angle companion is present in the sample model, so `pa_wanted` is 1. The other
    // three companions are absent and stay 0.
    f["companions: pitch, spin, potential, euler"] = {double(ex.pa_wanted), double(ex.spin_wanted),
                                                      double(ex.pot_wanted),
                                                      double(ex.euler_wanted)};
    f["n_consts, phi_method, units 79-81"] = {double(ex.n_consts), double(ex.phi_method),
                                              double(ex.data_lat_units), double(ex.swp_reset_units),
                                              double(ex.sen_reset_units)};
    // There is one key per table index, so the map also records how many tables were read. A third
    // table would add a key that `expected` lacks.
    for (size_t t = 0; t < ex.tbl_info.size(); ++t) {
        const INST_TBL_INFO &i = ex.tbl_info[t];
        f["table " + std::to_string(t)] = {
            double(i.tbl_sca_sz), double(i.crit_act_sz), double(i.tbl_type), double(i.tbl_var),
            double(i.tbl_expand), double(i.sen_raw),     double(i.swp_raw),  double(i.cal_raw),
            double(i.mode_raw),   double(i.pot_raw)};
    }
    f["const_slots"] = {double(ex.const_slots)};
    f["constants"] = All(ex.constants);
    return f;
}

// Each format is loaded in turn into the same fixture, and the whole map is compared at once. A
// missing or extra table key, or an array of the wrong length, fails just as a wrong value does.
TEST_F(VidfDescTest, GoldenDescriptionFillsTheSameFieldsFromBothFormats) {
    const Fields expected = {
        {"counts: max_nss, n_cal_sets, da_method, n_tbls, n_status, n_sensors, swp_len",
         {4, 2, 0, 2, 2, 3, 16}},
        {"layout: header_format, smp_id, max_packing, nano_defined, data_len, buffer",
         {1, 2, 1, 0, 1024, 1024}},
        {"sen_mode, A, B, E", {3, 1, 0, 0}},
        {"cal target", {0, 1}},
        {"cal word_len", {8, 16}},
        {"cal scope", {0, 0}},
        {"cal d_type", {0, 0}},
        {"cal use", {1, 2}},
        {"cal elements", {0, 0}},
        {"sensor d_type", {1, 2, 3}},
        {"sensor tdw_len", {8, 12, 16}},
        {"data_width", {16}},
        {"spin_time_off", {0, 0, 0}},
        {"sen_status", {1, 0, 1}},
        {"end of validity", {2030, 365, 86399999, 0}},
        {"fill_flag, fill", {1, 255}},
        {"companions: pitch, spin, potential, euler", {1, 0, 0, 0}},
        // The time units default to 250, an exponent of -6.
        {"n_consts, phi_method, units 79-81", {3, 0, -6, -6, -6}},
        // scale size, critical-action size, type, variable, expand, the five raw-input flags
        {"table 0", {-2, 2, 0, 3, 0, 0, 0, 0, 0, 0}},
        {"table 1", {0, 0, 1, 5, 0, 1, 1, 1, 0, 1}},
        {"const_slots", {4}},
        // Per sensor: identifier 2 (scaled), identifier 4, and the two slots nothing fills.
        {"constants", {110, -1, 7, -1, 22, -1, 8, -1, 3.3f, -1, 9, -1}},
    };
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        ASSERT_EQ(Load(Golden(), text), 1);
        EXPECT_EQ(Snapshot(*ex_info_table.current), expected);
    }
}

// For each of the eight modes, each flag is 1 exactly when its bit is clear. For example, mode 5
// (binary 101) gives A = 0, B = 1 and E = 0.
TEST_F(VidfDescTest, SensorModeFlagsAreTheComplementsOfItsBits) {
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        VidfModel m = Golden();
        m.sen_mode = mode;
        ASSERT_EQ(Load(m), 1);
        const EX_INFO &ex = *ex_info_table.current;
        EXPECT_EQ(ex.sen_a, (mode & 4) ? 0 : 1);
        EXPECT_EQ(ex.sen_b, (mode & 2) ? 0 : 1);
        EXPECT_EQ(ex.sen_e, (mode & 1) ? 0 : 1);
    }
}

// A valid description of tensor data.
VidfModel Tensor() {
    // Tensor data rejects tables, calibration sets, constants, pitch angles, more than one sensor
    // set, `smp_id` other than 3 and `swp_len` other than 1. This model removes all of these, and
    // each mutation below puts one back to get its own status.
    VidfModel m = Golden();
    m.header_format = 2;
    m.tensor = VidfTensor{2, {3, 4}};
    m.tables.clear();
    m.cal_sets.clear();
    m.constants.clear();
    m.pitch_angle.reset();
    m.max_nss = 1;
    m.smp_id = 3;
    m.swp_len = 1;
    return m;
}

// One description change applied to a fresh model, paired with the exact status `Load` must
// return.
struct Mutation {
    const char *name;
    bool tensor;  // changes the tensor description instead of the golden one
    std::function<void(VidfModel &)> change;
    ORVE_STATUS expect;
};

TEST_F(VidfDescTest, EachFaultOfTheDescriptionGivesItsStatus) {
    // Copies of the golden's numeric table and text table. The lambdas capture them by reference,
    // so they must outlive `cases`; declaring them first in the same scope makes that hold.
    const VidfTable numeric = Golden().tables[0], text = Golden().tables[1];
    const Mutation cases[] = {
        {"unchanged", false, [](VidfModel &) {}, 1},
        {"header format 3", false, [](VidfModel &m) { m.header_format = 3; }, -351},
        {"tensor unchanged", true, [](VidfModel &) {}, 1},
        {"rank 0", true, [](VidfModel &m) { m.tensor->rank = 0; }, -352},
        {"rank 11", true, [](VidfModel &m) { m.tensor->rank = 11; }, -352},
        {"rank length 0", true,
         [](VidfModel &m) {
             // A zero length in any rank position gives the same -353 as listing fewer lengths
             // than the rank.
             m.tensor->rank_lengths = {3, 0};
         },
         -353},
        {"fewer rank lengths than the rank", true,
         [](VidfModel &m) { m.tensor->rank_lengths = {3}; }, -353},
        {"tensor with a table", true, [&](VidfModel &m) { m.tables = {numeric}; }, -375},
        {"tensor with a calibration set", true,
         [](VidfModel &m) {
             m.cal_sets = {{"C", 0, 8, 1, {}, {}}};
         },
         -376},
        {"tensor with max_nss 2", true, [](VidfModel &m) { m.max_nss = 2; }, -377},
        {"tensor with smp_id 1", true, [](VidfModel &m) { m.smp_id = 1; }, -378},
        {"tensor with da_method 1", true, [](VidfModel &m) { m.da_method = 1; }, -379},
        {"tensor with swp_len 2", true, [](VidfModel &m) { m.swp_len = 2; }, -380},
        {"tensor with sen_mode 1", true, [](VidfModel &m) { m.sen_mode = 1; }, -381},
        {"tensor without fill", true, [](VidfModel &m) { m.fill_flag = 0; }, -367},
        {"tensor with pitch angles", true,
         [](VidfModel &m) { m.pitch_angle = VidfModel::Sample().pitch_angle; }, -366},
        {"tensor with start of spin", true, [](VidfModel &m) { m.start_of_spin = VidfCompanion{}; },
         -424},
        {"tensor with potential", true, [](VidfModel &m) { m.potential = VidfCompanion{}; }, -445},
        {"tensor with euler angles", true, [](VidfModel &m) { m.pmi = VidfCompanion{}; }, -456},
        {"max_nss 0", false, [](VidfModel &m) { m.max_nss = 0; }, -440},
        {"max_nss -3", false, [](VidfModel &m) { m.max_nss = -3; }, -440},
        // The fixed fields and four header offsets take 32 bytes, 36 with nanoseconds.
        {"data_len 32", false, [](VidfModel &m) { m.data_len = 32; }, 1},
        {"data_len 31", false, [](VidfModel &m) { m.data_len = 31; }, -441},
        {"data_len 35 with nanoseconds", false,
         [](VidfModel &m) {
             // Nanoseconds add 4 bytes to the fixed 32, so 35 is one short of 36 and is rejected.
             m.data_len = 35;
             m.nano_defined = 1;
         },
         -441},
        {"negative use", false, [](VidfModel &m) { m.cal_sets[1].use = -1; }, -439},
        {"numeric, text, numeric", false,
         [&](VidfModel &m) {
             // A numeric table after a text table is rejected. The case below shows that a
             // mode-dependent table (variable 4) may follow a text table.
             m.tables = {numeric, text, numeric};
         },
         -240},
        {"numeric, numeric, text, mode-dependent", false,
         [&](VidfModel &m) {
             VidfTable mode = numeric;
             mode.var = 4;
             m.tables = {numeric, numeric, text, mode};
         },
         1},
    };
    // Each case starts from a newly built model, so no change carries into the next case.
    for (const Mutation &c : cases) {
        SCOPED_TRACE(c.name);
        VidfModel m = c.tensor ? Tensor() : Golden();
        c.change(m);
        EXPECT_EQ(Load(m), c.expect);
    }
}

// The file lists twelve lengths for a rank of 2. `tensor_rank` stays 2, while `tensor_dims` holds
// the first ten listed values, 3 through 12, so the two extra values are dropped.
TEST_F(VidfDescTest, TensorDescriptionKeepsTenRankLengthsWhateverTheFileLists) {
    VidfModel m = Tensor();
    m.tensor->rank_lengths = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    ASSERT_EQ(Load(m), 1);
    const EX_INFO &ex = *ex_info_table.current;
    EXPECT_EQ(ex.tensor_rank, 2);
    EXPECT_EQ(std::vector<uint32_t>(ex.tensor_dims, ex.tensor_dims + 10),
              (std::vector<uint32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(VidfDescTest, ReadFailuresAreTheOperationsCodes) {
    // A binary field that is empty where one value is asked for, and a period without VIDF.
    pallasite::testing::VidfBinaryBuilder b = Golden().ToBinary();
    // Field 25 holds no value where one is required, which makes the read return -84.
    b.General(25, "");
    const std::string path = dir_.file("EMPTYI");
    b.Write(path);
    ASSERT_NE(UsePath(path), nullptr);
    EXPECT_EQ(ReadOnce(), -84);
    ASSERT_NE(Use(Golden()), nullptr);
    // When the catalogue itself answers 1200, `ReadOnce` passes that status through unchanged
    // instead of replacing it with a read error.
    Catalogue().result = 1200;
    EXPECT_EQ(ReadOnce(), 1200);
}

// A binary file may hold more values than the description's counts: each array keeps its size.
TEST_F(VidfDescTest, LongerAnswersAreCutToTheirArrays) {
    using B = pallasite::testing::VidfBinaryBuilder;
    B b = Golden().ToBinary();
    // Field 45 gets seven values, field 47 five and field 51 four. The checks below show that
    // these arrays are cut to the three sensors and two calibration sets: `d_type` becomes
    // {1,2,3}, `sen_status` becomes {1,1,1} and the calibration target becomes {1,1}.
    b.General(45, B::U8({1, 2, 3, 4, 5, 6, 7})).General(47, B::U8({1, 1, 1, 1, 1}));
    b.General(51, B::U8({1, 1, 1, 1}));
    const std::string path = dir_.file("LONGI");
    b.Write(path);
    ASSERT_NE(UsePath(path), nullptr);
    ASSERT_EQ(ReadOnce(), 1);
    const EX_INFO &ex = *ex_info_table.current;
    EXPECT_EQ(ex.d_type, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ex.sen_status, (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(ex.cal_set_info.target, (std::vector<uint8_t>{1, 1}));
}

TEST_F(VidfDescTest, ExpandFlagOfAVariableThatCannotUseItIsClearedWithANotice) {
    VidfModel m = Golden();
    m.tables[0].expand = 1;  // variable 3
    // The capture must start before `Load`, because the notice is printed while the description is
    // read. The load still succeeds with status 1.
    StdoutCapture out;
    ASSERT_EQ(Load(m), 1);
    EXPECT_EQ(
        out.Finish(),
        "\nTBL_EXPAND flag for table 0 has been changed to 0.\nVIDF file should be corrected.");
    EXPECT_EQ(ex_info_table.current->tbl_info[0].tbl_expand, 0);
}

TEST_F(VidfDescTest, TextOnlyValuesAndPhiMethodOne) {
    VidfModel m = Golden();
    // Phi method 1 keeps identifier 9, which method 0 skips, and raises the per-sensor slots from
    // 4 to 6. With scale {1,0,0}, sensor 0's value 5 becomes 5×10¹ = 50, sensor 2's stays 5, and
    // slot 5 keeps the unfilled marker -1.
    m.phi_method = 1;
    m.max_packing = 7;
    m.data_lat_units = -3;
    m.swp_reset_units = 0;
    m.sen_reset_units = 3;
    m.sensors[2].spin_time_offset = -40;
    m.cal_sets[0].scope = 1;
    m.cal_sets[1].d_type = 1;
    m.constants[1].scale = {1, 0, 0};  // identifier 9: slot 4
    m.start_of_spin = VidfCompanion{};
    m.potential = VidfCompanion{};
    m.pmi = VidfCompanion{};
    ASSERT_EQ(Load(m), 1);
    const EX_INFO &ex = *ex_info_table.current;
    EXPECT_EQ(ex.max_packing, 7);
    EXPECT_EQ(ex.data_lat_units, -3);
    EXPECT_EQ(ex.swp_reset_units, 0);
    EXPECT_EQ(ex.sen_reset_units, 3);
    EXPECT_EQ(ex.spin_time_off, (std::vector<int32_t>{0, 0, -40}));
    EXPECT_EQ(ex.cal_set_info.scope, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(ex.cal_set_info.d_type, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(ex.spin_wanted + ex.pot_wanted + ex.euler_wanted, 3);
    EXPECT_EQ(ex.const_slots, 6);
    EXPECT_FLOAT_EQ(ex.SensorConstant(0, 4), 50.0f);
    EXPECT_FLOAT_EQ(ex.SensorConstant(2, 4), 5.0f);
    EXPECT_FLOAT_EQ(ex.SensorConstant(1, 5), -1.0f);
}

// A second run replaces what the first filled.
TEST_F(VidfDescTest, UpdateReplacesTheValuesThatMayChange) {
    // The first load fills the record from the golden description. A changed description is then
    // written as text, the loaded VIDFs are freed, and the catalogue is pointed at the new file's
    // stem, so the update can only read the new values.
    ASSERT_EQ(Load(Golden()), 1);
    VidfModel m = Golden();
    m.constants = {};
    m.fill = 7;
    m.sensors[1].status = 1;
    m.tables[0].sca_sz = 1;
    const std::string stem = dir_.file("NEW");
    m.ToText().Write(stem + "V.v3");
    FreeAllVIDF();
    Catalogue().path = stem + "I";
    const OrvePeriod &p = kPeriod;
    ASSERT_EQ(
        ir_read_idf_update(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec, p.ensec), 1);
    const EX_INFO &ex = *ex_info_table.current;
    EXPECT_EQ(ex.fill, 7u);
    // Sensor 1's status changes from the golden 0 to 1, giving {1,1,1}. Table 0's scale size
    // changes from -2 to 1.
    EXPECT_EQ(ex.sen_status, (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(ex.tbl_info[0].tbl_sca_sz, 1);
    EXPECT_EQ(ex.n_consts, 0);
    // With no constants, each of the three sensors still has four slots. Slot 0 is 0 and the
    // others are -1, so nothing from the golden's 110, 7 and the rest remains.
    EXPECT_EQ(ex.constants, (std::vector<float>{0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1}));
}

}  // namespace
