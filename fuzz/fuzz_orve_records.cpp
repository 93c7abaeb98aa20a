// The ORVE header and data record readers: the input gives a data set's layout (8 bytes), the
// length of a HEADER file (2 bytes, big-endian), the HEADER file and then the DATA file. The
// data set is read sensor by sensor through read_drec until it stops, as a converter reads it.
// With bit 0x40 of layout byte 6 the data set takes pitch angles from a second instance of the
// same files (sensors 0, 1 and 2 as the field), so the time-weighted averaging runs over the
// records too. With bit 0x20 the data set holds tensor data (header format 2) instead, read
// through read_tensor_data into a TENSOR_DATA.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "fuzz_input.h"
#include "orve/orve.h"
#include "orve/orve_testing.h"

namespace {

constexpr int kWidths[] = {1, 2, 3, 4, 8, 12, 16, 32};

// The description a VIDF would give, from the first eight bytes.
void Describe(EX_INFO *ex, const uint8_t *b) {
    ex->header_format = 1;
    ex->smp_id = b[0] % 4;
    ex->SetSenMode(b[1] % 8);
    ex->data_width = static_cast<uint8_t>(kWidths[b[2] % 8]);
    ex->max_nss = static_cast<int16_t>(1 + b[3] % 4);
    ex->nano_defined = b[4] & 1;
    ex->da_method = (b[4] >> 1) % 4;
    ex->n_sensors = 4;
    ex->swp_len = static_cast<uint16_t>(1 + b[7] % 16);
    ex->max_packing = static_cast<int16_t>(ex->swp_len);
    if (b[6] & 0x80) {
        ex->n_cal_sets = 1;
        ex->cal_set_info.use = {static_cast<uint16_t>(b[6] % 4)};
        ex->cal_set_info.scope = {static_cast<uint8_t>(1 + ((b[6] >> 2) & 1))};
        ex->cal_set_info.target = {static_cast<uint8_t>(1 + ((b[6] >> 3) & 1))};
    }
    // Every sensor converts without tables.
    ex->d_type.assign(ex->n_sensors, 0);
    ex->tdw_len.assign(ex->n_sensors, ex->data_width);
    ex->combo_index.assign(ex->n_sensors, 0);
    ex->sensor_combo.assign(1, SENSOR_COMBO());
    ex->sensor_combo[0].Reset(0);
    ex->time_off.assign(ex->n_sensors, 0);
    ex->spin_time_off.assign(ex->n_sensors, 0);
    ex->sensor_flags.assign(ex->n_sensors, 1);
    // No VIDF validity end: the description is never reloaded.
    ex->idf_end_year = 65535;
    if (b[6] & 0x20) {
        // As a description of tensor data must be: one set per record of one sample, no
        // calibration sets; rank 1 + b[7] % 3 with lengths 1 to 4 from b[7]'s upper bits.
        ex->header_format = 2;
        ex->smp_id = 3;
        ex->SetSenMode(b[1] & 4 ? 7 : 3);
        ex->da_method = 0;
        ex->max_nss = 1;
        ex->swp_len = 1;
        ex->max_packing = 1;
        ex->n_cal_sets = 0;
        ex->cal_set_info = CAL_SET_INFO();
        ex->tensor_rank = static_cast<uint16_t>(1 + b[7] % 3);
        for (int i = 0; i < ex->tensor_rank; ++i)
            ex->tensor_dims[i] = 1u + ((b[7] >> (2 + 2 * i)) & 3u);
        ex->fill_flag = 1;
        ex->fill = 0xEE;
    }
    const uint32_t fixed =
        16 + 4u * static_cast<uint32_t>(ex->max_nss) + (ex->nano_defined ? 4 : 0);
    ex->info->d_size = fixed + b[5];
    ex->data.assign(ex->info->d_size, 0);
}

// Opens the files for the current record, positioned before its first record.
void OpenFiles(EX_INFO *ex, const std::string &header_path, const std::string &data_path) {
    ex->header_name = header_path;
    ex->data_name = data_path;
    ex->fdh = open(header_path.c_str(), O_RDONLY);
    ex->fdd = open(data_path.c_str(), O_RDONLY);
    // As positioning leaves a data set whose first record is still to be read.
    ex->drec_pending = 1;
    ex->info->set_index = 0;
    ex->positioned = 1;
}

// The second instance (version 1) of the same files as the pitch-angle source of version 0.
bool AddPitchSource(const uint8_t *layout, const std::string &header_path,
                    const std::string &data_path) {
    if (ir_locate_ex(7, "AB", 1, 1) != 1)
        return false;
    EX_INFO *src = ex_info_table.current;
    Describe(src, layout);
    if (assign_ptrs(0, 1) != 1)
        return false;
    OpenFiles(src, header_path, data_path);
    src->role = 3;
    src->mode_version = 1;
    if (ir_locate_ex(7, "AB", 0, 0) != 1)
        return false;
    EX_INFO *ex = ex_info_table.current;
    if (ir_alloc_pitch_info(2001, 10, 86399, 0) != 1)
        return false;
    PITCH_INFO &pa = *ex->pa_info;
    pa.key = 7;
    pa.version = 1;
    pa.format = 1;
    pa.status = 1;
    pa.sensors = {0, 1, 2};
    pa.idf.assign(3, nullptr);
    for (IDF_DATA *&d : pa.idf)
        if (create_data_structure(&d) != 1)
            return false;
    pa.work.assign(ex->swp_len, 0.0f);
    for (size_t s = 0; s < ex->n_sensors; ++s) {
        pa.normals[3 * s] = 0.0;
        pa.normals[3 * s + 1] = 0.0;
        pa.normals[3 * s + 2] = 1.0;
        pa.norm_len[s] = 1.0;
    }
    ex->pa_wanted = 1;
    ex->pa_ready = 1;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 10)
        return 0;
    const size_t header_len = (size_t{data[8]} << 8) | data[9];
    const size_t rest = size - 10;
    const size_t h = header_len < rest ? header_len : rest;
    const std::string header_path = pallasite::fuzz::WriteInput("orveH", data + 10, h);
    const std::string data_path = pallasite::fuzz::WriteInput("orveD", data + 10 + h, rest - h);

    OrveResetForTesting();
    init_orve();
    if (ir_locate_ex(7, "AB", 0, 1) != 1)
        return 0;
    EX_INFO *ex = ex_info_table.current;
    Describe(ex, data);
    if (assign_ptrs(0, 1) != 1) {
        OrveResetForTesting();
        return 0;
    }
    if (ex->header_format == 2) {
        TENSOR_DATA *t = nullptr;
        if (create_tensor_data_structure(&t) == 1) {
            OpenFiles(ex, header_path, data_path);
            for (int i = 0; i < 64; ++i) {
                ORVE_STATUS r = read_tensor_data(7, "AB", 0, t, static_cast<uint16_t>(i % 5),
                                                 static_cast<int8_t>(i % 3 != 0));
                if (r != 1 && r != 2)
                    break;
            }
        }
        OrveResetForTesting();
        return 0;
    }
    IDF_DATA *d = nullptr;
    if (create_data_structure(&d) != 1)
        return 0;
    OpenFiles(ex, header_path, data_path);
    if ((data[6] & 0x40) && !AddPitchSource(data, header_path, data_path)) {
        OrveResetForTesting();
        return 0;
    }
    for (int i = 0; i < 64; ++i) {
        const int16_t sensor = static_cast<int16_t>(i % 5);
        ORVE_STATUS r = read_drec(7, "AB", 0, d, sensor, static_cast<int8_t>(i % 3 != 0),
                                  static_cast<int8_t>(i & 1));
        if (r != 1 && r != 2)
            break;
    }
    OrveResetForTesting();
    return 0;
}
