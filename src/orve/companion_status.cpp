// The caller's view of two companion settings of a data set: the spacecraft-potential straight
// line that replaces the data set's potential polynomial, and the state of its pitch-angle
// source.
#include <algorithm>

#include "orve/orve.h"

ORVE_STATUS override_potential_polynomial(uint32_t data_key, const char *ext, uint16_t version,
                                          float first, float second) {
    if (ir_locate_ex(data_key, ext, version, 0) != 1)
        return -461;
    EX_INFO *ex = ex_info_table.current;
    const auto tables = std::count_if(ex->tbl_info.begin(), ex->tbl_info.end(),
                                      [](const INST_TBL_INFO &t) { return t.tbl_var == 3; });
    if (tables == 0)
        return -462;
    if (tables > 1)
        return -463;
    ex->pot_override = 1;
    ex->pot_coef[0] = first;
    ex->pot_coef[1] = second;
    return 1;
}

ORVE_STATUS pitch_angle_source_status(uint32_t data_key, const char *ext, uint16_t version,
                                      int16_t *status_class, uint32_t *source_key) {
    if (ir_locate_ex(data_key, ext, version, 0) != 1)
        return -207;
    const EX_INFO *ex = ex_info_table.current;
    // No companion source is opened by this library: a data set that asks for pitch angles
    // reads them as usable from its own records, one that does not has no source.
    *status_class = ex->pa_wanted ? 1 : 0;
    *source_key = 0;
    return 1;
}
