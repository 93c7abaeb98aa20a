// Reading data records: one sensor's sample at the cursor into the caller's IDF_DATA, new data
// and header records as the cursor moves on, and a new VIDF when the data leave the validity of
// the loaded one. An unchanged header costs no allocation and no VIDF query.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::Be16;
using orve_detail::Be32;
using orve_detail::CurrentRecord;
using orve_detail::GrowTo;

namespace {

constexpr int64_t kDayMs = 86400000;

bool RealTime(const EX_INFO &ex) {
    return ex.btime_sec < 0;
}

// The header offset of the current sensor set: its own when the set count is positive, else
// the first.
uint32_t SetHeaderOffset(const PTR_REC &p) {
    size_t i = p.set_count > 0 && p.set_index > 0 ? static_cast<size_t>(p.set_index) : 0;
    return i < p.hdr_off.size() ? p.hdr_off[i] : ORVE_DATA_LOS;
}

// The header's step count M (tensor data: its element count).
uint32_t HeaderSteps(const EX_INFO &ex) {
    return ex.header_format == 2 ? ex.info->n_elements : ex.info->n_steps;
}

// Header time components beyond about three days (2^28 ms) are refused: sample and set times
// multiply them by sensor and step counts, and every such product must stay inside 64 bits.
constexpr int64_t kMaxHeaderTimeMs = int64_t{1} << 28;

bool HeaderTimesBounded(const EX_INFO &ex) {
    const PTR_REC &p = *ex.info;
    const int8_t exponents[4] = {p.time_exp, ex.data_lat_units, ex.swp_reset_units,
                                 ex.sen_reset_units};
    for (int i = 0; i < 4; ++i) {
        int64_t ms = 0, ns = 0;
        inst_time(p.time[i], exponents[i], &ms, &ns);
        if (ms > kMaxHeaderTimeMs || ms < -kMaxHeaderTimeMs)
            return false;
    }
    return true;
}

// Clears the located flag on return when this call set it.
class LocatedForCall {
  public:
    explicit LocatedForCall(bool set) : set_(set) {
        if (set_)
            ex_info_table.located = 1;
    }
    ~LocatedForCall() {
        if (set_)
            ex_info_table.located = 0;
    }
    LocatedForCall(const LocatedForCall &) = delete;
    LocatedForCall &operator=(const LocatedForCall &) = delete;

  private:
    bool set_;
};

// Moves the data file back over a part read.
void MoveBack(int fd, long bytes) {
    if (bytes > 0)
        lseek(fd, -static_cast<off_t>(bytes), SEEK_CUR);
}

// The format-2 header's coordinate counts and indices against the tensor's shape.
ORVE_STATUS CheckTensorHeader(const EX_INFO &ex) {
    const PTR_REC &p = *ex.info;
    if (p.n_elements > orve_detail::TensorCells(ex))
        return -356;
    if (p.rank != ex.tensor_rank)
        return -357;
    for (size_t k = 0; k < p.indices.size(); ++k)
        if (p.indices[k] >= ex.tensor_dims[k % p.rank])
            return -358;
    return 1;
}

}  // namespace

void orve_detail::SampleTimes(OrveSampleRecord *d, int8_t full_sweep, int16_t sensor,
                              uint16_t index) {
    PTR_REC &p = *ex_info_table.current->info;
    // Every record is read from its first set on, whose header gives the record's day.
    if (p.set_index <= 0) {
        p.rec_year = p.year;
        p.rec_day = p.day;
    }
    d->ryear = p.rec_year;
    d->rday = p.rec_day;
    d->rmilli = p.time_ms;
    d->rnano = p.nano;
    d->byear = d->eyear = d->sbyear = d->seyear = p.year;
    d->bday = d->eday = d->sbday = d->seday = p.day;
    set_time(d, full_sweep, sensor, index);
    read_drec_times(d);
    sen_set_time(d);
}

ORVE_STATUS orve_detail::TakeHeader(OrveSampleRecord *d, int16_t sensor, int8_t full_sweep) {
    EX_INFO *ex = ex_info_table.current;
    PTR_REC &p = *ex->info;
    d->hdr_change = 1;
    if (!HeaderTimesBounded(*ex))
        return ORVE_BAD_HEADER;
    time_comp();
    SampleTimes(d, full_sweep, sensor, p.sensor_index);
    p.cur_hdr_off = static_cast<int32_t>(SetHeaderOffset(p));
    p.hdr_check = 0;
    return 1;
}

void orve_detail::CloseFiles(EX_INFO *ex) {
    if (ex->fdh >= 0)
        close(ex->fdh);
    if (ex->fdd >= 0)
        close(ex->fdd);
    ex->fdh = ex->fdd = -1;
}

int orve_detail::PartialRecordIndicator(const EX_INFO &ex, long n) {
    if (n < static_cast<long>(kDataHeaderOffsets + 4))
        return 1;
    return header_offset_indicator(Be32(ex.data, kDataHeaderOffsets));
}

long orve_detail::ReadFull(int fd, uint8_t *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
}

int valid_tensor_data(const TENSOR_DATA *t) {
    for (const auto &held : ex_info_table.tensor_data)
        if (held.get() == t)
            return 1;
    return 0;
}

ORVE_STATUS ir_read_header(IDF_DATA *d) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const bool rt = RealTime(*ex);
    uint8_t length_bytes[2];
    long n = orve_detail::ReadFull(ex->fdh, length_bytes, 2);
    if (n < 0)
        return -42;
    if (n < 2) {
        ex->hrec_pending = 1;
        MoveBack(ex->fdh, n);
        if (rt)
            return 0;
        return n == 0 ? -42 : -18;
    }
    const uint16_t length = static_cast<uint16_t>((length_bytes[0] << 8) | length_bytes[1]);
    if (length == ORVE_HDR_LOS || length == ORVE_HDR_NEXT_FILE || length < kHdrFormatPart + 2) {
        ex->hrec_pending = 1;
        MoveBack(ex->fdh, 2);
        if (length == ORVE_HDR_LOS)
            return ORVE_LOS;
        if (length == ORVE_HDR_NEXT_FILE)
            return ORVE_NEXT_FILE;
        return rt && length == 0 ? 0 : ORVE_BAD_HEADER;
    }
    // Read aside, so that the header in use stays whole when the record is incomplete.
    std::vector<uint8_t> &incoming = ex->header_in;
    const bool new_buffer = ex->header.empty();
    try {
        incoming.resize(length);
    } catch (const std::bad_alloc &) {
        return new_buffer ? -43 : -44;
    }
    incoming[0] = length_bytes[0];
    incoming[1] = length_bytes[1];
    long rest = orve_detail::ReadFull(ex->fdh, incoming.data() + 2, length - 2u);
    if (rest < 0)
        return -42;
    if (rest < length - 2) {
        ex->hrec_pending = 1;
        MoveBack(ex->fdh, rest + 2);
        return rt ? 0 : -18;
    }
    ex->header.swap(incoming);
    ORVE_STATUS r = new_buffer ? assign_ptrs(1, 0, d) : fix_ptrs(d);
    if (r == 1)
        r = network(1, 0);
    if (r == 1 && ex->header_format == 2)
        r = CheckTensorHeader(*ex);
    if (r != 1) {
        // A refused header is read again by the next call, and refused again, until a good one
        // stands there: nothing is returned under the layout of the header before it.
        ex->hrec_pending = 1;
        ex->info->cur_hdr_off = -1;
        MoveBack(ex->fdh, length);
    }
    return r;
}

ORVE_STATUS ir_new_data_record(uint8_t returned) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const bool rt = RealTime(*ex);
    const size_t size = std::min<size_t>(ex->info->d_size, ex->data.size());
    long n = orve_detail::ReadFull(ex->fdd, ex->data.data(), size);
    if (n < 0)
        return -49;
    ex_info_table.record_read = 1;
    if (static_cast<size_t>(n) == size && size > 0) {
        ORVE_STATUS r = network(0, 1);
        if (r != 1)
            return r;
        ex->drec_pending = 0;
        return 1;
    }
    if (n == 0) {
        ex->drec_pending = returned ? 2 : 1;
        if (!rt)
            return -49;
        return returned ? ORVE_NO_RECORD_AFTER : ORVE_NO_RECORD_YET;
    }
    ex->drec_pending = returned ? 2 : 1;
    MoveBack(ex->fdd, n);
    if (int indicator = orve_detail::PartialRecordIndicator(*ex, n); indicator != 1)
        return static_cast<ORVE_STATUS>(indicator);
    if (!rt)
        return -18;
    return returned ? ORVE_NO_RECORD_AFTER : ORVE_NO_RECORD_YET;
}

ORVE_STATUS ir_new_header_record(uint8_t returned, IDF_DATA *d) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    PTR_REC &p = *ex->info;
    const uint32_t offset = SetHeaderOffset(p);
    if (p.cur_hdr_off < 0 || static_cast<uint32_t>(p.cur_hdr_off) != offset) {
        p.hdr_check = 1;
        ex->hrec_pending = 0;
        int indicator = header_offset_indicator(offset);
        if (indicator != 1)
            return static_cast<ORVE_STATUS>(indicator);
        const uint16_t old_day = p.day;
        if (lseek(ex->fdh, static_cast<off_t>(offset), SEEK_SET) < 0)
            return -50;
        ORVE_STATUS r = ir_read_header(d);
        if (r == -42)
            return -50;
        if (r == -43)
            return -51;
        if (r == -44)
            return -52;
        if (r == 0) {
            ex->hrec_pending = returned ? 2 : 1;
            return returned ? ORVE_NO_RECORD_AFTER : ORVE_NO_RECORD_YET;
        }
        if (r != 1)
            return r;
        if (p.day != old_day && p.set_index != 0) {
            int64_t days = p.day > old_day ? p.day - old_day : p.day;
            ex->set_off_ms -= days * kDayMs;
        }
    }
    if (p.set_index == 0)
        swap_data();
    ex->hrec_pending = 0;
    return 1;
}

ORVE_STATUS alloc_swp(uint32_t count, IDF_DATA *d) {
    return GrowTo(&d->swp_data, count) ? 1 : -61;
}

ORVE_STATUS ir_check_dependent_on_header(IDF_DATA *d) {
    if (d == nullptr || d->kind != 1)
        return -340;
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    if (ex->header_format != 1)
        return -362;
    const PTR_REC &p = *ex->info;
    const uint32_t m = p.n_steps;
    if (m == 0)
        return -56;
    // Each array against its own size: one array grown elsewhere never hides another's need.
    if (!GrowTo(&d->sen_data, m))
        return -57;
    if (!GrowTo(&d->start_az, m) || !GrowTo(&d->stop_az, m))
        return -58;
    // The companion arrays of usable companions.
    const size_t steps = m;
    if (ex->pa_wanted && ex->pa_ready && ex->pa_info) {
        if (!GrowTo(&d->pitch_angles, steps))
            return d->pitch_angles.empty() ? -275 : -276;
        for (std::vector<float> *v :
             {&d->pa_unit, &d->pa_start_az, &d->pa_stop_az, &d->pa_const4, &d->pa_const5})
            if (!GrowTo(v, 3 * steps))
                return v->empty() ? -319 : -320;
    }
    if (ex->pot_wanted && ex->pot_info && !GrowTo(&d->potential, steps))
        return -455;
    if (ex->euler_wanted && ex->euler_info) {
        const size_t n = static_cast<size_t>(std::max<int16_t>(ex->euler_info->n_angles, 0));
        if (!GrowTo(&d->euler_angles, n * steps) || !GrowTo(&d->euler_axes, n))
            return -53;
    }
    if (!GrowTo(&d->mode_data, p.n_modes))
        return -54;
    d->num_modes = p.n_modes;
    ORVE_STATUS r = alloc_swp(ex->smp_id == 2 ? 1 : m, d);
    if (r != 1)
        return r;
    if (!GrowTo(&d->cal_size, ex->n_cal_sets))
        return -1;
    return 1;
}

ORVE_STATUS ir_reset_header(IDF_DATA *d, int16_t sensor, int8_t full_sweep) {
    ORVE_STATUS r = ir_check_dependent_on_header(d);
    if (r != 1)
        return r;
    if ((r = orve_detail::TakeHeader(d, sensor, full_sweep)) != 1)
        return r;
    return ir_check_critical_status(static_cast<int16_t>(d->byear), static_cast<int16_t>(d->bday),
                                    static_cast<int32_t>(d->bsec), static_cast<int32_t>(d->bnsec),
                                    static_cast<int16_t>(d->eyear), static_cast<int16_t>(d->eday),
                                    static_cast<int32_t>(d->esec), static_cast<int32_t>(d->ensec));
}

ORVE_STATUS read_drec_data(IDF_DATA *d, int16_t sensor, int8_t advance, int8_t full_sweep,
                           uint16_t sensor_index) {
    EX_INFO *ex = ex_info_table.current;
    d->filled_data = 1;
    ORVE_STATUS r = fill_darray(sensor_index, full_sweep, d);
    if (r != 1)
        return r;
    bool any_cal = false;
    for (uint16_t e : ex->cal_set_info.elements)
        any_cal = any_cal || e != 0;
    if (any_cal) {
        r = ex->info->width < 8 ? fill_cal_bit(sensor_index, d) : fill_cal_byte(sensor_index, d);
        if (r != 1)
            return r;
    }
    ex->hdr_steps = d->num_sample;
    if ((r = fill_aarray(full_sweep, sensor, d)) != 1)
        return r;
    d->const4 = ex->SensorConstant(sensor, 2);
    d->const5 = ex->SensorConstant(sensor, 3);
    return orve_detail::CompanionValues(ex, d, sensor, advance, full_sweep);
}

ORVE_STATUS read_drec_adv(IDF_DATA *d, int16_t, int8_t full_sweep, uint8_t returned) {
    EX_INFO *ex = ex_info_table.current;
    PTR_REC &p = *ex->info;
    p.new_set = 0;
    p.samp_returned = 1;
    adv_tm_ptrs(full_sweep);
    if (p.new_set)
        reset_set();
    const int64_t sets = std::llabs(static_cast<long long>(p.set_count));
    if (p.set_index < sets)
        return ir_new_header_record(returned, d);
    p.set_index = 0;
    ex->set_off_ms = ex->set_off_ns = 0;
    ex->bit_offset = 0;
    ORVE_STATUS r = ir_new_data_record(returned);
    if (r != 1)
        return r;
    // The new record is whole: when its header is not (yet) readable, the cursor stays at the
    // record's first set, so that the header read later finds the set where it lies.
    return ir_new_header_record(returned, d);
}

namespace {

// The steps in which the readers of the two kinds of caller's record differ; ReadSample below
// takes every other step alike for both.
struct ScalarReader {
    using Record = IDF_DATA;
    static constexpr uint16_t kKind = 1;
    static constexpr uint8_t kFormat = 1;
    static constexpr ORVE_STATUS kNotFound = -46, kClosed = -48, kNoModes = -61;
    // The record whose calibration array a header read sizes.
    static IDF_DATA *HeaderRecord(IDF_DATA *d) { return d; }
    static ORVE_STATUS ResetHeader(IDF_DATA *d, int16_t sensor, int8_t full_sweep) {
        return ir_reset_header(d, sensor, full_sweep);
    }
    // The header's step values, sign-extended (one with `smp_id` 2).
    static ORVE_STATUS Steps(IDF_DATA *d) {
        const EX_INFO &ex = *ex_info_table.current;
        const PTR_REC &p = *ex.info;
        const uint32_t m = ex.smp_id == 2 ? 1 : HeaderSteps(ex);
        if (!GrowTo(&d->swp_data, m))
            return -61;
        d->num_swp = static_cast<uint16_t>(m);
        for (uint32_t i = 0; i < m; ++i)
            d->swp_data[i] = static_cast<uint32_t>(
                static_cast<int32_t>(static_cast<int16_t>(i < p.steps.size() ? p.steps[i] : 0)));
        return 1;
    }
    static ORVE_STATUS Values(IDF_DATA *d, int16_t sensor, int8_t advance, int8_t full_sweep,
                              uint16_t index) {
        return read_drec_data(d, sensor, advance, full_sweep, index);
    }
    static ORVE_STATUS Advance(IDF_DATA *d, int16_t sensor, int8_t full_sweep, uint8_t returned) {
        return read_drec_adv(d, sensor, full_sweep, returned);
    }
};

struct TensorReader {
    using Record = TENSOR_DATA;
    static constexpr uint16_t kKind = 2;
    static constexpr uint8_t kFormat = 2;
    static constexpr ORVE_STATUS kNotFound = -363, kClosed = -364, kNoModes = -371;
    // A format-2 header has no calibration arrays to size.
    static IDF_DATA *HeaderRecord(TENSOR_DATA *) { return nullptr; }
    static ORVE_STATUS ResetHeader(TENSOR_DATA *t, int16_t sensor, int8_t) {
        return reset_thdr(t, sensor);
    }
    static ORVE_STATUS Steps(TENSOR_DATA *) { return 1; }
    static ORVE_STATUS Values(TENSOR_DATA *t, int16_t, int8_t, int8_t, uint16_t) {
        t->filled_data = 1;
        return fill_tensor_darray(t);
    }
    static ORVE_STATUS Advance(TENSOR_DATA *t, int16_t sensor, int8_t, uint8_t returned) {
        return read_tensor_adv(t, sensor, returned);
    }
};

// One sample of one sensor at the cursor into the caller's record, then the cursor moved on when
// asked (read_drec and read_tensor_data).
template <typename Reader>
ORVE_STATUS ReadSample(uint32_t data_key, const char *ext, uint16_t version,
                       typename Reader::Record *d, int16_t sensor, int8_t advance,
                       int8_t full_sweep) {
    if (d == nullptr || d->kind != Reader::kKind)
        return -340;
    d->filled_data = 0;
    const bool locate = ex_info_table.located == 0;
    if (locate && ir_locate_ex(data_key, ext, version, 0) != 1)
        return Reader::kNotFound;
    LocatedForCall call(locate);
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return Reader::kNotFound;
    if (ex->header_format != Reader::kFormat)
        return -362;
    if (ex->fdh < 0 || ex->fdd < 0)
        return Reader::kClosed;
    PTR_REC &p = *ex->info;
    p.samp_returned = 0;
    if (p.new_set)
        d->hdr_change = 0;
    ex_info_table.new_header = 0;

    if (ex->drec_pending || ex->hrec_pending) {
        ORVE_STATUS r = 1;
        if (ex->drec_pending) {
            ex->drec_pending = 0;
            r = ir_new_data_record(0);
        }
        if (r == 1)
            r = ir_new_header_record(0, Reader::HeaderRecord(d));
        if (r != 1) {
            last_time_val(d);
            return r;
        }
        ex_info_table.new_header = 1;
    }

    int index = -1;
    for (size_t i = 0; i < p.sensors.size(); ++i)
        if (p.sensors[i] == static_cast<uint16_t>(sensor)) {
            index = static_cast<int>(i);
            break;
        }
    if (index >= 0 && !(ex->sen_mode & 2) && index != p.sensor_index)
        index = -1;
    const uint16_t time_index = index >= 0 ? static_cast<uint16_t>(index) : p.sensor_index;

    if (!p.hdr_check) {
        orve_detail::SampleTimes(d, full_sweep, sensor, time_index);
    } else {
        int indicator = header_offset_indicator(SetHeaderOffset(p));
        if (indicator != 1) {
            last_time_val(d);
            return static_cast<ORVE_STATUS>(indicator);
        }
        ORVE_STATUS r = Reader::ResetHeader(d, sensor, full_sweep);
        if (r != 1) {
            last_time_val(d);
            return r;
        }
        if (time_index != p.sensor_index)
            orve_detail::SampleTimes(d, full_sweep, sensor, time_index);
    }

    if (ORVE_STATUS r = Reader::Steps(d); r != 1)
        return r;
    if (!GrowTo(&d->mode_data, p.n_modes))
        return Reader::kNoModes;
    for (uint8_t i = 0; i < p.n_modes; ++i)
        d->mode_data[i] = p.Mode(ex->header, i);
    d->num_modes = p.n_modes;

    // A sample past the loaded VIDF's validity is described by the next VIDF: it is loaded
    // before the sample's values and constants are taken, so that all of them come from one.
    if (ex->idf_end_year < 65535) {
        ORVE_STATUS r = next_idf(d->bmilli, d->bnano);
        if (r != 1)
            return r;
    }

    if (index >= 0) {
        d->d_qual = p.Quality(ex->header, static_cast<size_t>(index));
        ORVE_STATUS r =
            Reader::Values(d, sensor, advance, full_sweep, static_cast<uint16_t>(index));
        if (r != 1)
            return r;
    } else {
        d->d_qual = -1;
    }

    ex = ex_info_table.current;
    ex->last_sensor = static_cast<uint16_t>(sensor);
    d->data_key = ex->data_key;
    d->version = ex->version;
    d->sensor = sensor;
    d->rate_word = static_cast<uint32_t>(p.word2);
    d->spin_word = p.word3;
    d->ext[0] = ex->ext[0];
    d->ext[1] = ex->ext[1];
    d->ext[2] = '\0';

    if (advance && !(ex_info_table.new_header && ex_info_table.suppress_adv)) {
        ORVE_STATUS r = Reader::Advance(d, sensor, full_sweep, index >= 0 ? 1 : 0);
        if (r != 1)
            return r;
    }
    return index >= 0 ? ORVE_SUCCESS : ORVE_NOT_IN_RECORD;
}

}  // namespace

ORVE_STATUS read_drec(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                      int16_t sensor, int8_t advance, int8_t full_sweep) {
    return ReadSample<ScalarReader>(data_key, ext, version, d, sensor, advance, full_sweep);
}

// Tensor data: the whole element list is one sample, so the full-sweep flag is always set.
ORVE_STATUS read_tensor_data(uint32_t data_key, const char *ext, uint16_t version, TENSOR_DATA *t,
                             uint16_t sensor, int8_t advance) {
    return orve_detail::TensorStatus(ReadSample<TensorReader>(
        data_key, ext, version, t, static_cast<int16_t>(sensor), advance, 1));
}

ORVE_STATUS next_idf(uint32_t milli, uint32_t nano) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const PTR_REC &p = *ex->info;
    const int c = orve_cmp_time(p.year, p.day, milli, nano, ex->idf_end_year, ex->idf_end_day,
                                ex->idf_end_msec, int64_t{ex->idf_end_usec} * 1000);
    if (c <= 0)
        return 1;
    int64_t ms = milli;
    uint16_t year = p.year, day = p.day;
    while (ms >= kDayMs) {
        ms -= kDayMs;
        adj_yr_day(&year, &day, 0);
    }
    return new_idf(year, day, static_cast<uint32_t>(ms / 1000),
                   static_cast<uint32_t>((ms % 1000) * 1000000 + nano));
}

ORVE_STATUS new_idf(uint16_t year, uint16_t day, uint32_t sec, uint32_t nsec) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const uint8_t located = ex_info_table.located;
    free_sen_tbls(ex);
    free_mode_tbls(ex);
    // A main data set (role 0-2) sets up again every companion its new description wants, also
    // a kind the old one did not have; a companion source (role 3-6) never has companions of its
    // own, whatever its description asks.
    const bool source = ex->role >= 3 && ex->role <= 6;
    orve_detail::FreeCompanions(ex);
    const int16_t by = static_cast<int16_t>(year), bd = static_cast<int16_t>(day);
    const int32_t bs = static_cast<int32_t>(sec), bn = static_cast<int32_t>(nsec);
    ORVE_STATUS r =
        ir_read_idf_update(by, bd, bs, bn, ex->eyear, ex->eday, ex->etime_sec, ex->etime_nsec);
    if (r == 1)
        r = ir_sensor_combo(by, bd, bs, bn, ex->eyear, ex->eday, ex->etime_sec, ex->etime_nsec);
    if (r == 1)
        r = get_mode_info(by, bd, bs, bn, ex->eyear, ex->eday, ex->etime_sec, ex->etime_nsec);
    if (r == 1 && !source)
        r = orve_detail::RenewCompanions(*ex, by, bd, bs, bn);
    if (r == 1)
        r = ir_check_critical_status(by, bd, bs, bn, ex->eyear, ex->eday, ex->etime_sec,
                                     ex->etime_nsec);
    ex_info_table.located = located;
    return r;
}
