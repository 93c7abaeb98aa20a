// The PIDF of the choice-list and selection-hierarchy tests (virtual instrument "ABC"):
//   groups 0 "ions", 1 "electrons", 2 "neutrals";
//   sensors 0 "Alpha"/"Ax" (group 2, ORVE data, scan 0), 1 "Beta"/"Bx" (group 0, SCF file
//     "beta.scf", not displayed), 2 "Gamma"/"Gx" (group 2, no source letter), 3 "Delta"/"Dx"
//     (group 1); VIDF numbers 40 to 43;
//   calibration sets 0 "gain" (VIDF 17; sensors 0, 1, 2; unit 5), 1 "offset" (no sensors),
//     2 "narrow" (sensor 2);
//   modes "m0" (VIDF 30), "m1" (VIDF 31);
//   units 3 "Energy (eV)" and 5 "counts (c/s)"; scan 0: unit 3 variably banded, unit 5;
//   every data type (mask 0x1ff), plot flag 3, dependencies 0x09 (MASS, SCAN), value ranges.
#pragma once

#include <cstdint>
#include <string>

#include "pidf_writer.h"

namespace pallasite::testing {

// What a test changes (a member is written once: the reader keeps the first of two).
struct ChoicePidfOptions {
    int32_t data_type_mask = 0x1ff;
    int32_t plot_avail_flag = 3;
    int32_t gain_pidf_num = -1;  // -1: its index, 0
    int32_t alpha_group = 2;
    int32_t beta_group = 0;
    std::string energy = "Energy";  // unit 3's long description and label
    std::string energy_label = "eV";
};

inline PidfWriter ChoicePidf(const ChoicePidfOptions &o = {}) {
    PidfWriter w("ABC");
    w.Int("data_type_mask", o.data_type_mask)
        .Int("plot_avail_flag", o.plot_avail_flag)
        .Int("instrument_dep", 0x09);
    w.AddUnit(3, {.long_description = o.energy, .label = o.energy_label});
    w.AddUnit(5, {.long_description = "counts", .label = "c/s"});
    w.AddSensor({.vidf_num = 40,
                 .name = "Alpha",
                 .component = "Ax",
                 .group = o.alpha_group,
                 .units = {3, 5},
                 .scan_block = 0,
                 .source = 'V'});
    w.AddSensor({.vidf_num = 41,
                 .name = "Beta",
                 .component = "Bx",
                 .group = o.beta_group,
                 .display = 0,
                 .units = {5},
                 .source = 's',
                 .scf_filename = "beta.scf"});
    w.AddSensor({.vidf_num = 42, .name = "Gamma", .component = "Gx", .group = 2, .units = {3}});
    w.AddSensor({.vidf_num = 43,
                 .name = "Delta",
                 .component = "Dx",
                 .group = 1,
                 .units = {3},
                 .source = 'V'});
    w.AddScan({{.units_index = 3, .spacing = 'V'}, {.units_index = 5, .spacing = 'F'}});
    w.AddCalSet({.pidf_num = o.gain_pidf_num,
                 .vidf_num = 17,
                 .name = "gain",
                 .sensors = {0, 1, 2},
                 .units = {5}});
    w.AddCalSet({.name = "offset"});
    w.AddCalSet({.name = "narrow", .sensors = {2}});
    w.AddMode({.vidf_num = 30, .name = "m0"});
    w.AddMode({.vidf_num = 31, .name = "m1"});
    w.AddGroup("ions").AddGroup("electrons").AddGroup("neutrals");
    w.Float("mass_min", 1.5f).Float("mass_max", 2.5f);
    w.Float("charge_min", -1.0f).Float("charge_max", 1e6f);
    w.Float("scan_min", 0.0f).Float("scan_max", 31.0f);
    w.Float("theta_min", -90.0f).Float("theta_max", 90.0f);
    w.Float("phi_min", 0.0f).Float("phi_max", 360.0f);
    return w;
}

}  // namespace pallasite::testing
