// Positioning by time: playback files by a binary search over the fixed-size data records and a
// forward search sample by sample, real-time files at their first or last complete record; then
// the mode-data twin. Times are compared whole (year, day, second, nanosecond), so data that
// cross a New Year are ordered correctly.
#include <sys/stat.h>
#include <unistd.h>

#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::CurrentRecord;

namespace {

constexpr ORVE_STATUS kNotFound = -34, kTwin = -35, kDataRead = -36, kLos = -40, kNextFile = -41;

struct Time {
    int year, day;
    int64_t sec, nsec;
};

int Compare(const Time &a, const Time &b) {
    return orve_cmp_time(a.year, a.day, a.sec, a.nsec, b.year, b.day, b.sec, b.nsec);
}

// The loaded data record's time under its header.
Time RecordTime(const EX_INFO &ex) {
    const PTR_REC &p = *ex.info;
    return {p.year, p.day, p.time_ms / 1000,
            int64_t{p.time_ms % 1000} * 1000000 + (ex.nano_defined ? int64_t{p.nano} : 0)};
}

// Statuses of the reads inside positioning: the indicators become the positioning codes.
ORVE_STATUS Indicator(ORVE_STATUS r) {
    if (r == ORVE_LOS)
        return kLos;
    if (r == ORVE_NEXT_FILE)
        return kNextFile;
    return r;
}

// A read_drec result that ends a search: failures and the no-record and indicator states.
bool Ends(ORVE_STATUS r) {
    return r < 0 || r == 3 || r == 6 || r == 9 || r == 12;
}

// Positioning reads the header's first sensor into either kind of caller's record: an IDF_DATA
// through read_drec itself, a TENSOR_DATA through the tensor reader (whose sample is the whole
// element list, so that the full-sweep flag means nothing there).
ORVE_STATUS read_drec(uint32_t data_key, const char *ext, uint16_t version, TENSOR_DATA *t,
                      int16_t sensor, int8_t advance, int8_t) {
    return read_tensor_data(data_key, ext, version, t, static_cast<uint16_t>(sensor), advance);
}

// The IDF_DATA whose arrays a probe's header read sizes: a tensor caller has none, as in
// pos_pback.
IDF_DATA *ProbeRecord(IDF_DATA *d) {
    return d;
}
IDF_DATA *ProbeRecord(TENSOR_DATA *) {
    return nullptr;
}

// From a loaded record before the begin, forward to the first sample that ends at or after it
// (fine_search for either kind of record).
template <typename Record>
ORVE_STATUS FineSearch(uint32_t data_key, const char *ext, uint16_t version, Record *d,
                       int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec);

// The cursor at the first set of the loaded record, with its header to be processed.
void ResetCursor(EX_INFO *ex) {
    PTR_REC &p = *ex->info;
    p.step_index = 0;
    p.sensor_index = 0;
    p.set_index = 0;
    ex->bit_offset = 0;
    ex->set_off_ms = ex->set_off_ns = 0;
    p.new_set = 0;
    p.hdr_check = 1;
}

uint16_t FirstSensor(const EX_INFO &ex) {
    return ex.info->sensors.empty() ? 0 : ex.info->sensors.front();
}

void StoreStepCount(EX_INFO *ex) {
    ex->hdr_steps = ex->smp_id == 2 ? 1 : ex->info->n_steps;
}

// Takes the whole data record just read into host order and moves the HEADER file to the
// record's first header offset: 1, the indicator (9, 12) that stands there instead, `seek_error`,
// or the status of network.
ORVE_STATUS SeekFirstHeader(EX_INFO *ex, ORVE_STATUS seek_error, uint32_t *offset) {
    ex_info_table.record_read = 1;
    ORVE_STATUS r = network(0, 1);
    if (r != 1)
        return r;
    *offset = ex->info->hdr_off.empty() ? ORVE_DATA_LOS : ex->info->hdr_off[0];
    if (int ind = header_offset_indicator(*offset); ind != 1)
        return static_cast<ORVE_STATUS>(ind);
    if (lseek(ex->fdh, static_cast<off_t>(*offset), SEEK_SET) < 0)
        return seek_error;
    return 1;
}

// Reads record i of the DATA file into the data buffer and its header into the header buffer;
// the first probe of an unset data set makes the one-time set-up, which reads the header.
// ORVE_LOS when the record is a whole loss-of-signal record (its first header offset the mark),
// which the searches step over; the other indicators as the positioning codes.
ORVE_STATUS Probe(EX_INFO *ex, int64_t i, const OrvePeriod &per, IDF_DATA *d) {
    const size_t size = ex->info->d_size;
    if (lseek(ex->fdd, static_cast<off_t>(i * static_cast<int64_t>(size)), SEEK_SET) < 0)
        return kDataRead;
    long n = orve_detail::ReadFull(ex->fdd, ex->data.data(), size);
    if (n < 0)
        return kDataRead;
    if (static_cast<size_t>(n) < size) {
        if (int ind = orve_detail::PartialRecordIndicator(*ex, n); ind != 1)
            return Indicator(static_cast<ORVE_STATUS>(ind));
        return kDataRead;
    }
    uint32_t offset = 0;
    ORVE_STATUS r = SeekFirstHeader(ex, -37, &offset);
    if (r == ORVE_LOS)
        return ORVE_LOS;
    if (r != 1)
        return Indicator(r);
    if (ex->info->h_size == 65535) {
        r = ir_alloc_exp_once(per.byear, per.bday, per.bsec, per.bnsec, per.eyear, per.eday,
                              per.esec, per.ensec, d);
    } else {
        r = ir_read_header(d);
        if (r == -42)
            r = -37;
        else if (r == -43)
            r = -38;
        else if (r == -44)
            r = -39;
    }
    if (r != 1)
        return Indicator(r);
    // The header just read is the one the cursor's first set uses.
    ex->info->cur_hdr_off = static_cast<int32_t>(offset);
    swap_data();
    return 1;
}

// The result of probing for data from a record on.
struct Probed {
    ORVE_STATUS status;  // 1 (a data record is loaded), or what ended the probing
    int64_t at;          // the record probed last
    bool past_mark;      // one or more loss-of-signal records were stepped over
};

// Records [from, to) known to be loss-of-signal records, `to` the record after them: a search
// that probes into the run again goes on after it, so no mark is read twice.
struct MarkRun {
    int64_t from = -1, to = -1;
};

// Probes record `from` and, while it is a loss-of-signal record, the records after it: the data
// after a mark are read. A NEXT_FILE record ends the file's data (-41); a file that ends after
// the mark holds no data after it (-40).
Probed ProbeData(EX_INFO *ex, int64_t from, int64_t records, const OrvePeriod &per, IDF_DATA *d,
                 MarkRun *known) {
    bool past_mark = false;
    for (int64_t i = from; i < records; ++i) {
        if (i == known->from && known->to > i) {
            i = known->to;
            past_mark = true;
            if (i >= records)
                break;
        }
        const ORVE_STATUS r = Probe(ex, i, per, d);
        if (r != ORVE_LOS) {
            if (past_mark)
                *known = {from, i};
            return {r, i, past_mark};
        }
        past_mark = true;
    }
    *known = {from, records};
    return {kLos, records, true};
}

// Whole records of the DATA file (0 when it cannot be sized).
int64_t RecordCount(const EX_INFO &ex) {
    struct stat st;
    if (ex.info->d_size == 0 || fstat(ex.fdd, &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_size) / ex.info->d_size;
}

// A read that answered ORVE_LOS stands on a whole loss-of-signal record (read whole, its first
// header offset the mark), not on a mark of the header file or a record cut short.
bool OnLossOfSignalRecord(const EX_INFO &ex) {
    const PTR_REC &p = *ex.info;
    return !ex.drec_pending && !ex.hrec_pending && !p.hdr_off.empty() &&
           p.hdr_off[0] == ORVE_DATA_LOS;
}

}  // namespace

int orve_cmp_time(int year1, int day1, int64_t sec1, int64_t nsec1, int year2, int day2,
                  int64_t sec2, int64_t nsec2) {
    if (year1 != year2)
        return year1 < year2 ? -1 : 1;
    if (day1 != day2)
        return day1 < day2 ? -1 : 1;
    // Seconds and nanoseconds compared as one count, whatever the split.
    const int64_t t1 = sec1 * 1000000000 + nsec1, t2 = sec2 * 1000000000 + nsec2;
    return t1 < t2 ? -1 : (t1 > t2 ? 1 : 0);
}

ORVE_STATUS select_sensor(uint32_t data_key, const char *ext, uint16_t version, int16_t sensor) {
    if (ir_locate_ex(data_key, ext, version, 0) != 1)
        return -19;
    EX_INFO *ex = ex_info_table.current;
    if (sensor < 0 || sensor >= ex->n_sensors)
        return ORVE_BAD_SENSOR;
    if (ex->sensor_flags.size() < ex->n_sensors &&
        !orve_detail::Allocate<uint8_t>(&ex->sensor_flags, ex->n_sensors, 1))
        return -13;
    if (ex->clear_marks) {
        std::fill(ex->sensor_flags.begin(), ex->sensor_flags.end(), 0);
        ex->clear_marks = 0;
    }
    ex->sensor_flags[static_cast<size_t>(sensor)] = 1;
    return 1;
}

ORVE_STATUS orve_detail::FilePos(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                                 TENSOR_DATA *t, int16_t byear, int16_t bday, int32_t bsec,
                                 uint32_t bnsec, int16_t eyear, int16_t eday, uint32_t esec,
                                 uint32_t ensec) {
    if (ir_locate_ex(data_key, ext, version, 0) != 1)
        return kNotFound;
    OrveLocatedScope located;
    EX_INFO *ex = ex_info_table.current;
    if (ex->positioned)
        return 1;
    ex->drec_pending = ex->hrec_pending = 0;
    ORVE_STATUS r;
    if (bsec == -1 || bsec == -2)
        r = pos_rtime(byear, bday, bsec, bnsec, eyear, eday, esec, ensec, d);
    else
        r = PosPback(data_key, ext, version, d, t, byear, bday, bsec, bnsec, eyear, eday, esec,
                     ensec);
    if (r != 1)
        return r;
    ex = ex_info_table.current;
    if (ex->mode_version != version) {
        const uint16_t twin = ex->mode_version;
        if (select_sensor(data_key, ext, twin, 0) != 1 ||
            FilePos(data_key, ext, twin, d, t, byear, bday, bsec, bnsec, eyear, eday, esec,
                    ensec) != 1)
            return kTwin;
        if (ir_locate_ex(data_key, ext, version, 0) != 1)
            return kNotFound;
    }
    // The companion sources, at d's first sample (tensor data have none).
    return d != nullptr ? ir_position_companions(*d) : 1;
}

ORVE_STATUS file_pos(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                     int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec, int16_t eyear,
                     int16_t eday, uint32_t esec, uint32_t ensec) {
    return orve_detail::FilePos(data_key, ext, version, d, nullptr, byear, bday, bsec, bnsec, eyear,
                                eday, esec, ensec);
}

ORVE_STATUS orve_detail::PosPback(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                                  TENSOR_DATA *t, int16_t byear, int16_t bday, int32_t bsec,
                                  uint32_t bnsec, int16_t eyear, int16_t eday, uint32_t esec,
                                  uint32_t ensec) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return kNotFound;
    const OrvePeriod per{byear,
                         bday,
                         bsec,
                         static_cast<int32_t>(bnsec),
                         eyear,
                         eday,
                         static_cast<int32_t>(esec),
                         static_cast<int32_t>(ensec)};
    const Time begin{byear, bday, bsec, bnsec};
    struct stat st;
    if (stat(ex->data_name.c_str(), &st) != 0 || ex->info->d_size == 0)
        return kDataRead;
    const int64_t records = static_cast<int64_t>(st.st_size) / ex->info->d_size;
    // An empty DATA file holds nothing to position on.
    if (records == 0)
        return kDataRead;
    // The last record is not probed (it is normally the next-file indicator), except in a file
    // of one record, whose record 0 is probed, or when loss-of-signal records are stepped over.
    // A probe that meets a mark goes on at the first data record after it; when none follows in
    // the file, the data lie before the mark.
    int64_t lo = 0, hi = records >= 2 ? records - 2 : 0, last = -1, loaded = -1;
    ORVE_STATUS no_data = kLos;
    MarkRun marks;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        const Probed probed = ProbeData(ex, mid, records, per, d, &marks);
        if (probed.past_mark && (probed.status == kLos || probed.status == kNextFile)) {
            no_data = probed.status;
            loaded = -1;
            hi = mid - 1;
            continue;
        }
        if (probed.status != 1)
            return probed.status;
        last = loaded = probed.at;
        if (Compare(RecordTime(*ex), begin) >= 0)
            hi = mid - 1;
        else
            lo = probed.at + 1;
    }
    if (last < 0)
        return no_data;
    if (loaded != last) {
        ORVE_STATUS r = Probe(ex, last, per, d);
        if (r != 1)
            return Indicator(r);
    }
    if (hi != -1 && last > 0 && Compare(RecordTime(*ex), begin) > 0) {
        // The data record before the one found, over any loss-of-signal records between them;
        // with none before them the record found stays loaded.
        int64_t before = last - 1;
        ORVE_STATUS r = Probe(ex, before, per, d);
        while (r == ORVE_LOS && before > 0)
            r = Probe(ex, --before, per, d);
        if (r == ORVE_LOS)
            r = Probe(ex, last, per, d);
        if (r != 1)
            return Indicator(r);
    }
    ResetCursor(ex);
    if (Compare(RecordTime(*ex), begin) < 0) {
        // Tensor data are searched too: a record holds one sample, which may end before the
        // next record begins.
        ORVE_STATUS r = ex->header_format == 1
                            ? fine_search(data_key, ext, version, d, byear, bday, bsec, bnsec)
                            : FineSearch(data_key, ext, version, t, byear, bday, bsec, bnsec);
        if (r != 1)
            return r;
    } else if (ex->header_format == 1) {
        ORVE_STATUS r =
            read_drec(data_key, ext, version, d, static_cast<int16_t>(FirstSensor(*ex)), 0, 0);
        if (Ends(r))
            return Indicator(r);
        StoreStepCount(ex);
    } else {
        // Tensor data through the caller's TENSOR_DATA (an IDF_DATA caller passes none: -340).
        ORVE_STATUS r = read_tensor_data(data_key, ext, version, t, FirstSensor(*ex), 0);
        if (Ends(r))
            return Indicator(r);
    }
    ex->positioned = 1;
    ex->info->hdr_check = 1;
    return 1;
}

ORVE_STATUS pos_pback(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                      int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec, int16_t eyear,
                      int16_t eday, uint32_t esec, uint32_t ensec) {
    return orve_detail::PosPback(data_key, ext, version, d, nullptr, byear, bday, bsec, bnsec,
                                 eyear, eday, esec, ensec);
}

namespace {

template <typename Record>
ORVE_STATUS FineSearch(uint32_t data_key, const char *ext, uint16_t version, Record *d,
                       int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec) {
    const Time begin{byear, bday, bsec, bnsec};
    const OrvePeriod per{byear, bday, bsec, static_cast<int32_t>(bnsec),
                         byear, bday, bsec, static_cast<int32_t>(bnsec)};
    EX_INFO *ex = ex_info_table.current;
    // The header's first sensor at the cursor, after moving past the sample there when
    // `advance`; a loss-of-signal record met on the way is stepped over to the first data record
    // after it, whose first sample is read.
    auto read = [&](int8_t advance) {
        ORVE_STATUS r = read_drec(data_key, ext, version, d, static_cast<int16_t>(FirstSensor(*ex)),
                                  advance, 0);
        if (r != ORVE_LOS || !OnLossOfSignalRecord(*ex))
            return r;
        // The mark was read whole: the file stands at the record after it.
        const off_t after = lseek(ex->fdd, 0, SEEK_CUR);
        if (after < 0)
            return kDataRead;
        MarkRun marks;
        const Probed probed = ProbeData(ex, after / static_cast<off_t>(ex->info->d_size),
                                        RecordCount(*ex), per, ProbeRecord(d), &marks);
        if (probed.status != 1)
            return probed.status;
        ResetCursor(ex);
        return read_drec(data_key, ext, version, d, static_cast<int16_t>(FirstSensor(*ex)), 0, 0);
    };
    ORVE_STATUS r = read(0);
    if (Ends(r))
        return Indicator(r);
    // Stop at the first sample whose end is at or after the begin time: it either contains the
    // begin time (both ends included) or starts after it.
    while (Compare(begin, Time{d->eyear, d->eday, d->esec, d->ensec}) > 0) {
        r = read(1);
        if (Ends(r))
            return Indicator(r);
        r = read(0);
        if (Ends(r))
            return Indicator(r);
    }
    ex->tab_data_count = ex->info->set_index;
    return 1;
}

}  // namespace

ORVE_STATUS fine_search(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                        int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec) {
    return FineSearch(data_key, ext, version, d, byear, bday, bsec, bnsec);
}

ORVE_STATUS pos_after_los(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d) {
    if (ir_locate_ex(data_key, ext, version, 0) != 1)
        return kNotFound;
    OrveLocatedScope located;
    EX_INFO *ex = ex_info_table.current;
    if (ex->header_format != 1 || !ex->info || !OnLossOfSignalRecord(*ex))
        return 0;
    // The mark was read whole: the DATA file stands at the record after it.
    const off_t after = lseek(ex->fdd, 0, SEEK_CUR);
    if (after < 0 || ex->info->d_size == 0)
        return kDataRead;
    const OrvePeriod per{ex->byear, ex->bday, ex->btime_sec, ex->btime_nsec,
                         ex->eyear, ex->eday, ex->etime_sec, ex->etime_nsec};
    MarkRun marks;
    const Probed probed = ProbeData(ex, after / static_cast<off_t>(ex->info->d_size),
                                    RecordCount(*ex), per, d, &marks);
    if (probed.status != 1)
        return probed.status;
    // The companion sources may have delivered samples after this record: they are released
    // before it is read and set up again at its first sample, as after a new description (a
    // companion source itself has none), but each in the record and with the IDF_DATA it had.
    const bool source = ex->role >= 3 && ex->role <= 6;
    orve_detail::ReleasedSources released;
    if (!source)
        released = orve_detail::FreeCompanions(ex);
    ResetCursor(ex);
    ORVE_STATUS r =
        read_drec(data_key, ext, version, d, static_cast<int16_t>(FirstSensor(*ex)), 0, 0);
    if (Ends(r))
        return Indicator(r);
    ex = ex_info_table.current;
    StoreStepCount(ex);
    ex->positioned = 1;
    ex->info->hdr_check = 1;
    if (source)
        return 1;
    return orve_detail::RenewCompanions(
        *ex, static_cast<int16_t>(d->byear), static_cast<int16_t>(d->bday),
        static_cast<int32_t>(d->bsec), static_cast<int32_t>(d->bnsec), &released);
}

ORVE_STATUS pos_rtime(int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec, int16_t eyear,
                      int16_t eday, uint32_t esec, uint32_t ensec, IDF_DATA *d) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return kNotFound;
    const size_t size = ex->info->d_size;
    if (size == 0)
        return kDataRead;
    off_t start = 0;
    if (bsec == -2) {
        struct stat st;
        if (fstat(ex->fdd, &st) != 0)
            return kDataRead;
        const int64_t records = static_cast<int64_t>(st.st_size) / static_cast<int64_t>(size);
        start = static_cast<off_t>((records > 0 ? records - 1 : 0) * static_cast<int64_t>(size));
    }
    if (lseek(ex->fdd, start, SEEK_SET) < 0)
        return kDataRead;
    long n = orve_detail::ReadFull(ex->fdd, ex->data.data(), size);
    if (n < 0)
        return kDataRead;
    if (static_cast<size_t>(n) < size) {
        // The record is read by the next read_drec, from its first set.
        ResetCursor(ex);
        ex->drec_pending = 1;
        if (n > 0)
            lseek(ex->fdd, -static_cast<off_t>(n), SEEK_CUR);
        if (int ind = orve_detail::PartialRecordIndicator(*ex, n); ind != 1)
            return static_cast<ORVE_STATUS>(ind);
        return 0;
    }
    uint32_t offset = 0;
    ORVE_STATUS r = SeekFirstHeader(ex, -14, &offset);
    if (r != 1)
        return r;
    if (ex->info->h_size == 65535)
        r = ir_alloc_exp_once(byear, bday, bsec, static_cast<int32_t>(bnsec), eyear, eday,
                              static_cast<int32_t>(esec), static_cast<int32_t>(ensec), d);
    else
        r = ir_read_header(d);
    if (r != 1)
        return r;
    ex->info->cur_hdr_off = static_cast<int32_t>(offset);
    swap_data();
    ResetCursor(ex);
    ex->positioned = 1;
    if (ex->header_format == 1)
        StoreStepCount(ex);
    return 1;
}
