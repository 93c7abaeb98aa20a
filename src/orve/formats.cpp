// Header and data record formats: field positions, the calibration array layout and the
// decoding of the big-endian fields.
#include <cstdlib>

#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::Be16;
using orve_detail::Be32;
using orve_detail::Byte;

namespace orve_detail {

uint32_t PackedValue(const std::vector<uint8_t> &b, size_t base, uint64_t bit, int w, int mask) {
    size_t byte = base + static_cast<size_t>(bit / 8);
    int in_byte = static_cast<int>(bit % 8);
    switch (w) {
        case 1:
            return (Byte(b, byte) & (128 >> in_byte)) ? 1u : 0u;
        case 2:
            return (Byte(b, byte) >> (6 - 2 * (in_byte / 2))) & 3u;
        case 4: {
            uint8_t v = Byte(b, byte);
            return (in_byte == 0 ? v >> 4 : v & 15u) & static_cast<unsigned>(mask);
        }
        case 8:
            return Byte(b, byte);
        case 16:
            return Be16(b, byte);
        case 32:
            return Be32(b, byte);
        default:
            return 0;
    }
}

}  // namespace orve_detail

int header_length_indicator(uint16_t length) {
    if (length == ORVE_HDR_LOS)
        return ORVE_LOS;
    if (length == ORVE_HDR_NEXT_FILE)
        return ORVE_NEXT_FILE;
    return length == 0 ? 0 : 1;
}

int header_offset_indicator(uint32_t offset) {
    if (offset == ORVE_DATA_LOS)
        return ORVE_LOS;
    if (offset == ORVE_DATA_NEXT_FILE)
        return ORVE_NEXT_FILE;
    return 1;
}

int sample_width(int d) {
    if (d <= 0)
        return 0;
    if (d == 1 || d == 2 || d == 4)
        return d;
    if (d == 3)
        return 4;
    if (d <= 8)
        return 8;
    if (d <= 16)
        return 16;
    return 32;
}

namespace {

// Where the header's sensor numbers start (S), from its format-dependent part; 0 when the
// header is too short to hold that part.
uint64_t SensorStart(const EX_INFO &ex) {
    const std::vector<uint8_t> &h = ex.header;
    if (ex.header_format == 2) {
        if (h.size() < kHdrTensorIndices)
            return 0;
        uint64_t n = Be16(h, kHdrFormatPart), m = Be32(h, kHdrTensorElements);
        return kHdrTensorIndices + 4 * n * m;
    }
    if (h.size() < kHdrSteps)
        return 0;
    if (ex.smp_id == 2)
        return kHdrSteps + 2;
    return kHdrSteps + 2 * uint64_t{Be16(h, kHdrFormatPart)};
}

// The header's fields (S + 3N + Q bytes) must lie inside its length, and its step count within
// what every buffer of the data set is sized for.
ORVE_STATUS CheckHeader(const EX_INFO &ex) {
    const std::vector<uint8_t> &h = ex.header;
    uint64_t s = SensorStart(ex);
    if (s == 0)
        return ORVE_BAD_HEADER;
    uint64_t n = Be16(h, kHdrSensorCount), q = Byte(h, kHdrModeCount);
    if (s + 3 * n + q > h.size())
        return ORVE_BAD_HEADER;
    if (ex.header_format != 2) {
        int limit = ex.smp_id == 2 ? ex.max_packing : ex.swp_len;
        if (Be16(h, kHdrFormatPart) > limit)
            return ORVE_BAD_HEADER;
    }
    return 1;
}

size_t SampleStart(const EX_INFO &ex) {
    return kDataHeaderOffsets + 4 * static_cast<size_t>(ex.max_nss > 0 ? ex.max_nss : 0) + 4 +
           (ex.nano_defined ? 4 : 0);
}

// The record's usable size: the data record size, and never more than the buffer holds.
size_t RecordLimit(const EX_INFO &ex) {
    size_t d = ex.info ? ex.info->d_size : 0;
    return d < ex.data.size() ? d : ex.data.size();
}

// Bytes one sensor set of the current header reaches from its base: its samples and then its
// calibration arrays.
uint64_t SetExtent(const EX_INFO &ex) {
    const PTR_REC &p = *ex.info;
    if (ex.header_format == 2)
        return (uint64_t{p.n_elements} * p.width + 7) / 8;
    uint64_t bits = uint64_t{p.sample_bytes} * 8;
    for (uint32_t c : p.cal_count)
        bits += uint64_t{c} * p.width;
    return (bits + 7) / 8;
}

bool SetFitsAt(const EX_INFO &ex, uint64_t base) {
    return base + SetExtent(ex) <= RecordLimit(ex);
}

// The current record when it has its PTR_REC, else null.
EX_INFO *CurrentWithPointers() {
    EX_INFO *ex = ex_info_table.current;
    return ex != nullptr && ex->info ? ex : nullptr;
}

}  // namespace

ORVE_STATUS fix_ptrs(IDF_DATA *d) {
    EX_INFO *ex = CurrentWithPointers();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    PTR_REC &p = *ex->info;
    ORVE_STATUS r = CheckHeader(*ex);
    if (r != 1)
        return r;
    const std::vector<uint8_t> &h = ex->header;
    uint64_t s = SensorStart(*ex);
    uint16_t n = Be16(h, kHdrSensorCount);
    p.sensor_off = s;
    p.quality_off = s + 2 * n;
    p.mode_off = s + 3 * n;
    p.width = sample_width(ex->data_width);
    p.data_start = SampleStart(*ex);

    uint32_t counts[4] = {};
    uint64_t sample_bytes = 0;
    if (ex->header_format != 2) {
        uint16_t m = Be16(h, kHdrFormatPart);
        r = num_of_cal(&counts[0], &counts[1], &counts[2], &counts[3], m, static_cast<int16_t>(n),
                       d);
        if (r != 1)
            return r;
        sample_bytes = (uint64_t{m} * n * p.width + 7) / 8;
    }
    p.sample_bytes = static_cast<uint32_t>(sample_bytes);
    uint64_t bits = sample_bytes * 8;
    for (int a = 0; a < 4; ++a) {
        p.cal_count[a] = counts[a];
        p.cal_present[a] = counts[a] != 0;
        p.cal_byte[a] = counts[a] ? static_cast<uint32_t>(bits / 8) : 0;
        p.cal_bit[a] = counts[a] ? static_cast<uint8_t>(bits % 8) : 0;
        bits += uint64_t{counts[a]} * p.width;
    }
    // Every record that uses this header holds at least one set of it.
    if (!SetFitsAt(*ex, p.data_start))
        return ORVE_BAD_HEADER;
    return 1;
}

ORVE_STATUS chk_set_fits() {
    EX_INFO *ex = CurrentWithPointers();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    return SetFitsAt(*ex, ex->SetBase()) ? 1 : ORVE_BAD_HEADER;
}

ORVE_STATUS assign_ptrs(uint8_t header, uint8_t data, IDF_DATA *d) {
    EX_INFO *ex = CurrentWithPointers();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    PTR_REC &p = *ex->info;
    if (data) {
        size_t start = SampleStart(*ex);
        if (start > p.d_size)
            return ORVE_RECORD_TOO_SMALL;
        p.data_start = start;
        p.has_nano = ex->nano_defined != 0;
        p.nano_off = p.has_nano ? start - 4 : 0;
    }
    if (header) {
        p.steps.clear();
        p.indices.clear();
        return fix_ptrs(d);
    }
    return 1;
}

ORVE_STATUS network(uint8_t header, uint8_t data) {
    EX_INFO *ex = CurrentWithPointers();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    PTR_REC &p = *ex->info;
    if (header) {
        ORVE_STATUS r = CheckHeader(*ex);
        if (r != 1)
            return r;
        const std::vector<uint8_t> &h = ex->header;
        p.h_size = static_cast<uint16_t>(h.size());
        p.year = Be16(h, kHdrYear);
        p.day = Be16(h, kHdrDay);
        p.time_exp = static_cast<int8_t>(h[kHdrTimeExp]);
        p.n_modes = h[kHdrModeCount];
        for (int i = 0; i < 4; ++i)
            p.time[i] = static_cast<int32_t>(Be32(h, kHdrTime1 + 4 * i));
        p.n_sensors = Be16(h, kHdrSensorCount);
        if (ex->header_format == 2) {
            p.rank = Be16(h, kHdrFormatPart);
            p.n_elements = Be32(h, kHdrTensorElements);
            size_t count = size_t{p.rank} * p.n_elements;
            p.indices.resize(count);
            for (size_t i = 0; i < count; ++i)
                p.indices[i] = Be32(h, kHdrTensorIndices + 4 * i);
        } else {
            p.n_steps = Be16(h, kHdrFormatPart);
            size_t count = ex->smp_id == 2 ? 1 : p.n_steps;
            p.steps.resize(count);
            for (size_t i = 0; i < count; ++i)
                p.steps[i] = Be16(h, kHdrSteps + 2 * i);
        }
        uint64_t s = SensorStart(*ex);
        p.sensor_off = s;
        p.quality_off = s + 2 * p.n_sensors;
        p.mode_off = s + 3 * p.n_sensors;
        p.sensors.resize(p.n_sensors);
        for (size_t i = 0; i < p.n_sensors; ++i)
            p.sensors[i] = Be16(h, s + 2 * i);
    }
    if (data) {
        const std::vector<uint8_t> &b = ex->data;
        size_t start = SampleStart(*ex);
        if (start > RecordLimit(*ex))
            return ORVE_RECORD_TOO_SMALL;
        p.time_ms = Be32(b, kDataTime);
        p.word2 = static_cast<int32_t>(Be32(b, kDataWord2));
        p.word3 = Be32(b, kDataWord3);
        size_t k = ex->max_nss > 0 ? ex->max_nss : 0;
        p.hdr_off.resize(k);
        for (size_t i = 0; i < k; ++i)
            p.hdr_off[i] = Be32(b, kDataHeaderOffsets + 4 * i);
        p.set_count = static_cast<int32_t>(Be32(b, kDataHeaderOffsets + 4 * k));
        p.has_nano = ex->nano_defined != 0;
        p.nano = p.has_nano ? Be32(b, kDataHeaderOffsets + 4 * k + 4) : 0;
        if (p.word2 != 0) {
            p.deg_per_ms = static_cast<float>(360.0 / p.word2);
            p.positive = p.word2 > 0;
        } else {
            p.deg_per_ms = 0.0f;
            p.positive = 0;
        }
        // An indicator record carries no sets; any other may hold at most `max_nss`.
        bool indicator = k > 0 && header_offset_indicator(p.hdr_off[0]) != 1;
        if (!indicator && std::llabs(static_cast<long long>(p.set_count)) > ex->max_nss)
            return ORVE_BAD_SET_COUNT;
        // The time of a data record is a millisecond of its header's day or of its leap second;
        // indicators carry none.
        if (!indicator && p.time_ms >= orve_detail::kMsPerLeapDay)
            return ORVE_BAD_RECORD_TIME;
    }
    return 1;
}

void swap_data() {
    // The samples stay big-endian in the buffer; the unpacking reads them in that order.
    if (ex_info_table.record_read)
        ex_info_table.record_read = 0;
}
