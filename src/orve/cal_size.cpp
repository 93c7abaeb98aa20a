// Number of calibration values per calibration set, which fixes the calibration arrays of a
// data record and the caller's calibration array.
#include <new>

#include "orve/orve.h"

ORVE_STATUS num_of_cal(uint32_t *swp_target1, uint32_t *swp_other, uint32_t *sen_target1,
                       uint32_t *sen_other, uint16_t n_steps, int16_t n_sensors, IDF_DATA *d) {
    EX_INFO *ex = ex_info_table.current;
    *swp_target1 = *swp_other = *sen_target1 = *sen_other = 0;
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    size_t sets = ex->n_cal_sets > 0 ? static_cast<size_t>(ex->n_cal_sets) : 0;
    if (sets > ex->cal_set_info.use.size() || sets > ex->cal_set_info.scope.size() ||
        sets > ex->cal_set_info.target.size())
        sets = 0;
    ex->cal_set_info.elements.assign(sets, 0);
    uint32_t sensors = n_sensors > 0 ? static_cast<uint32_t>(n_sensors) : 0;
    for (size_t i = 0; i < sets; ++i) {
        // `use` is signed; a value that is not positive counts as one element per set.
        int16_t use = static_cast<int16_t>(ex->cal_set_info.use[i]);
        uint32_t elements = 1;
        if (use > 0)
            elements = n_steps / use + (n_steps % use != 0 ? 1 : 0);
        ex->cal_set_info.elements[i] = static_cast<uint16_t>(elements);
        bool target1 = ex->cal_set_info.target[i] == 1;
        if (ex->cal_set_info.scope[i] == 1)
            *(target1 ? swp_target1 : swp_other) += elements;
        else
            *(target1 ? sen_target1 : sen_other) += sensors * elements;
    }
    return d != nullptr ? chk_cal_size(d) : 1;
}

ORVE_STATUS chk_cal_size(IDF_DATA *d) {
    EX_INFO *ex = ex_info_table.current;
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    size_t total = 0;
    for (uint16_t e : ex->cal_set_info.elements)
        total += e;
    if (d->cal_data.size() >= total)
        return 1;
    try {
        d->cal_data.resize(total);
    } catch (const std::bad_alloc &) {
        return ORVE_NO_CAL_MEMORY;
    }
    return 1;
}
