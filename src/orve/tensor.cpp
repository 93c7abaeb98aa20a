// Tensor data (header format 2): the TENSOR_DATA twins of the scalar reader's header, array and
// advance steps, and positioning through a TENSOR_DATA. The reading itself (read_tensor_data)
// is the scalar reader's, in read.cpp; what differs is here.
#include <algorithm>
#include <limits>

#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::CurrentRecord;
using orve_detail::GrowTo;

namespace {

constexpr ORVE_STATUS kWrongRecord = -340, kWrongData = -362, kNoModes = -371, kNoModeGrowth = -372,
                      kNoCells = -373, kNoCellGrowth = -374, kNoRecordCheck = -384;

// Grows v to n elements, failing with `none` when it held nothing yet and `growth` otherwise.
template <typename T>
ORVE_STATUS Grow(std::vector<T> *v, size_t n, ORVE_STATUS none, ORVE_STATUS growth) {
    const bool empty = v->empty();
    return GrowTo(v, n) ? 1 : (empty ? none : growth);
}

}  // namespace

uint64_t orve_detail::TensorCells(const EX_INFO &ex) {
    if (ex.tensor_rank == 0 || ex.tensor_rank > 10)
        return 0;
    uint64_t cells = 1;
    for (uint16_t i = 0; i < ex.tensor_rank; ++i) {
        const uint64_t len = ex.tensor_dims[i];
        if (len != 0 && cells > std::numeric_limits<uint64_t>::max() / len)
            return std::numeric_limits<uint64_t>::max();
        cells *= len;
    }
    return cells;
}

ORVE_STATUS orve_detail::TensorStatus(ORVE_STATUS r) {
    switch (r) {
        case -49:
            return -365;
        case -50:
            return -368;
        case -51:
            return -369;
        case -52:
            return -370;
        default:
            return r;
    }
}

ORVE_STATUS file_pos(uint32_t data_key, const char *ext, uint16_t version, TENSOR_DATA *t,
                     int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec, int16_t eyear,
                     int16_t eday, uint32_t esec, uint32_t ensec) {
    return orve_detail::FilePos(data_key, ext, version, nullptr, t, byear, bday, bsec, bnsec, eyear,
                                eday, esec, ensec);
}

ORVE_STATUS ir_check_dependent_on_tensor_header(TENSOR_DATA *t) {
    if (t == nullptr || t->kind != 2)
        return kWrongRecord;
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    if (ex->header_format != 2)
        return kWrongData;
    // The whole tensor is held, whatever part of it a record fills; a shape beyond the bound is
    // refused as the array that cannot be had.
    const uint64_t cells = orve_detail::TensorCells(*ex);
    if (cells > kOrveMaxTensorCells)
        return t->data.empty() ? kNoCells : kNoCellGrowth;
    ORVE_STATUS r = Grow(&t->data, static_cast<size_t>(cells), kNoCells, kNoCellGrowth);
    if (r == 1)
        r = Grow(&t->dims, ex->tensor_rank, kNoCells, kNoCellGrowth);
    if (r == 1)
        r = Grow(&t->mode_data, ex->info->n_modes, kNoModes, kNoModeGrowth);
    if (r != 1)
        return r;
    t->num_modes = ex->info->n_modes;
    return 1;
}

ORVE_STATUS reset_thdr(TENSOR_DATA *t, int16_t sensor) {
    // Unlike a scalar header, a tensor header switches no tables: no critical-status check.
    ORVE_STATUS r = ir_check_dependent_on_tensor_header(t);
    return r == 1 ? orve_detail::TakeHeader(t, sensor, 1) : r;
}

void read_tensor_times(TENSOR_DATA *t, int16_t sensor, uint16_t sensor_index) {
    orve_detail::SampleTimes(t, 1, sensor, sensor_index);
}

ORVE_STATUS read_tensor_adv(TENSOR_DATA *t, int16_t sensor, uint8_t returned) {
    if (t == nullptr || t->kind != 2)
        return kWrongRecord;
    // The scalar advance with the full-sweep flag: a format-2 header reads no calibration
    // layout, so no IDF_DATA is needed for the header that follows.
    return orve_detail::TensorStatus(read_drec_adv(nullptr, sensor, 1, returned));
}

ORVE_STATUS ir_check_tensor_data_memory(uint32_t data_key, const char *ext, uint16_t version,
                                        TENSOR_DATA *t) {
    const EX_INFO *ex = ex_info_table.current;
    const bool other = ex == nullptr || ex->data_key != data_key || ex->version != version;
    if (other && ir_locate_ex(data_key, ext, version, 0) != 1)
        return kNoRecordCheck;
    return t == nullptr ? 1 : ir_check_dependent_on_tensor_header(t);
}
