// Raw sample unpacking: the values of one sensor, its calibration values and its spin angles out
// of the current sensor set of the data record.
#include <algorithm>
#include <cmath>
#include <new>

#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::GrowTo;
using orve_detail::PackedValue;

namespace {

EX_INFO &Current() {
    return *ex_info_table.current;
}

// 3-bit data sits in 4-bit slots of which the top bit is ignored.
int ValueMask(const EX_INFO &ex) {
    return ex.data_width == 3 ? 7 : 15;
}

// Steps returned from the cursor: the rest of the sweep, or one with `smp_id` 2 and no full
// sweep.
uint32_t StepsReturned(const EX_INFO &ex, int8_t full_sweep) {
    const PTR_REC &p = *ex.info;
    if (ex.smp_id == 2 && !full_sweep)
        return 1;
    return p.step_index < p.n_steps ? p.n_steps - p.step_index : 0;
}

// Calibration array (0 to 3) of a calibration set: arrays 1 and 2 are shared by all sensors,
// arrays 3 and 4 hold a part per sensor; target 1 selects the first of each pair.
int CalArray(const EX_INFO &ex, size_t set) {
    bool per_record = ex.cal_set_info.scope[set] == 1;
    bool target1 = ex.cal_set_info.target[set] == 1;
    return (per_record ? 0 : 2) + (target1 ? 0 : 1);
}

ORVE_STATUS FillCal(uint16_t sensor_index, IDF_DATA *d) {
    if (chk_set_fits() != 1)
        return ORVE_BAD_HEADER;
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    size_t sets = ex.cal_set_info.elements.size();
    if (sets > ex.cal_set_info.scope.size() || sets > ex.cal_set_info.target.size())
        sets = 0;
    size_t total = 0;
    for (size_t s = 0; s < sets; ++s)
        total += ex.cal_set_info.elements[s];
    if (!GrowTo(&d->cal_size, sets) || !GrowTo(&d->cal_data, total))
        return ORVE_NO_CAL_MEMORY;

    const int w = p.width;
    const uint64_t n = p.n_sensors ? p.n_sensors : 1;
    uint64_t cursor[4];
    for (int a = 0; a < 4; ++a) {
        cursor[a] = uint64_t{p.cal_byte[a]} * 8 + p.cal_bit[a];
        if (a >= 2)
            cursor[a] += sensor_index * (p.cal_count[a] / n) * w;
    }
    const size_t base = ex.SetBase();
    d->num_cal = 0;
    for (size_t s = 0; s < sets; ++s) {
        int a = CalArray(ex, s);
        uint16_t count = ex.cal_set_info.elements[s];
        d->cal_size[s] = count;
        for (uint16_t e = 0; e < count; ++e) {
            d->cal_data[d->num_cal++] = PackedValue(ex.data, base, cursor[a], w, ValueMask(ex));
            cursor[a] += w;
        }
    }
    return 1;
}

// An angle folded into [0, 360).
float Fold(float angle) {
    if (std::fabs(angle) >= 3600.0f)
        angle -= 360.0f * std::trunc(angle / 360.0f);
    while (angle < 0.0f)
        angle += 360.0f;
    while (angle >= 360.0f)
        angle -= 360.0f;
    return angle;
}

}  // namespace

uint32_t fill_cal_bit_data(size_t byte, int bit) {
    const EX_INFO &ex = Current();
    return PackedValue(ex.data, byte, static_cast<uint64_t>(bit), ex.info->width, ValueMask(ex));
}

ORVE_STATUS fill_darray(uint16_t sensor_index, int8_t full_sweep, IDF_DATA *d) {
    // A set that does not lie wholly inside the record is refused, not read in part.
    if (chk_set_fits() != 1)
        return ORVE_BAD_HEADER;
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    const uint32_t n = StepsReturned(ex, full_sweep);
    if (!GrowTo(&d->sen_data, n))
        return -57;  // no memory for the data array
    const uint64_t first = uint64_t{p.n_steps} * sensor_index + p.step_index;
    const size_t base = ex.SetBase();
    for (uint32_t k = 0; k < n; ++k)
        d->sen_data[k] = PackedValue(ex.data, base, (first + k) * p.width, p.width, ValueMask(ex));
    d->num_sample = static_cast<uint16_t>(n);
    return 1;
}

ORVE_STATUS fill_cal_bit(uint16_t sensor_index, IDF_DATA *d) {
    return FillCal(sensor_index, d);
}

ORVE_STATUS fill_cal_byte(uint16_t sensor_index, IDF_DATA *d) {
    return FillCal(sensor_index, d);
}

ORVE_STATUS fill_aarray(int8_t full_sweep, int16_t sensor, IDF_DATA *d) {
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    const uint32_t n = StepsReturned(ex, full_sweep);
    if (!GrowTo(&d->start_az, n) || !GrowTo(&d->stop_az, n))
        return -58;  // no memory for the spin angles
    float *start = d->start_az.data();
    float *stop = d->stop_az.data();
    for (uint32_t s = 0; s < n; ++s) {
        start[s] = ex.SensorConstant(sensor, 0);
        stop[s] = 0.0f;
    }

    if (ex.phi_method == 1) {
        for (uint32_t s = 0; s < n; ++s) {
            start[s] = ex.SensorConstant(sensor, 4);
            stop[s] = ex.SensorConstant(sensor, 5);
        }
    } else if (p.word2 != 0) {
        const double rate = p.deg_per_ms;
        const double t = static_cast<double>(ex.t_ms[0] + ex.t_ms[1]) +
                         static_cast<double>(ex.t_ns[0] + ex.t_ns[1]) * 0.000001;
        double spin_off = 0.0;
        if (sensor >= 0 && static_cast<size_t>(sensor) < ex.spin_time_off.size())
            spin_off = ex.spin_time_off[sensor];
        const double o = static_cast<double>(ex.bmilli - int64_t{p.time_ms}) + spin_off;
        const uint32_t j = p.step_index;
        if (ex.sen_mode == 1 || ex.sen_mode == 3) {
            for (uint32_t s = 0; s < n; ++s)
                start[s] = static_cast<float>(start[s] + o * rate);
        } else if (ex.sen_mode == 0 || ex.sen_mode == 2) {
            for (uint32_t s = 0; s < n; ++s) {
                const double d_s = static_cast<double>(orve_detail::SweepStepDelta(ex, j, s));
                start[s] = static_cast<float>(start[s] + (d_s * t + o) * rate);
            }
        } else {
            orve_detail::SampleTimesKeeper keep(ex);
            for (uint32_t s = 0; s < n; ++s) {
                samp_time(n, sensor, j + s, p.sensor_index);
                double begin = static_cast<double>(ex.bmilli - int64_t{p.time_ms}) + spin_off;
                start[s] = static_cast<float>(start[s] + begin * rate);
            }
        }
        const bool next_start = (ex.sen_mode == 0 || ex.sen_mode == 2) && ex.da_method == 3;
        for (uint32_t s = 0; s < n; ++s) {
            if (next_start && s + 1 < n)
                stop[s] = start[s + 1];
            else
                stop[s] = static_cast<float>(start[s] + t * rate);
        }
        for (uint32_t s = 0; s < n; ++s)
            start[s] = Fold(start[s]);
        for (uint32_t s = 0; s < n; ++s)
            stop[s] = Fold(stop[s]);
    } else {
        for (uint32_t s = 0; s < n; ++s) {
            start[s] = static_cast<float>(start[s] + p.word3 / 100.0);
            stop[s] = start[s];
        }
    }
    d->num_angle = static_cast<uint16_t>(n);
    return 1;
}

ORVE_STATUS fill_tensor_darray(TENSOR_DATA *t) {
    if (t == nullptr || t->kind != 2)
        return -340;
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    if (chk_set_fits() != 1)
        return ORVE_BAD_HEADER;
    const uint16_t rank = ex.tensor_rank <= 10 ? ex.tensor_rank : 0;
    const uint64_t total = orve_detail::TensorCells(ex);
    // A record holds no more elements than the tensor has cells.
    if (total > kOrveMaxTensorCells || p.n_elements > total)
        return -382;
    t->rank = rank;
    t->total = static_cast<uint32_t>(total);
    // Arrays grown to the header already keep their storage: nothing is allocated here then.
    if (!orve_detail::Allocate(&t->dims, rank) ||
        !orve_detail::Allocate(&t->data, static_cast<size_t>(total), ex.fill))
        return -382;
    std::copy_n(ex.tensor_dims, rank, t->dims.begin());
    const size_t base = ex.SetBase();
    for (uint32_t k = 0; k < p.n_elements; ++k) {
        size_t at = size_t{k} * rank;
        if (rank == 0 || at + rank > p.indices.size())
            break;
        uint32_t value = PackedValue(ex.data, base, uint64_t{k} * p.width, p.width, ValueMask(ex));
        tinsert(t->data.data(), t->data.size(), value, &p.indices[at]);
    }
    return 1;
}
