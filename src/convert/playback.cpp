#include "convert/playback.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "convert/continuation.h"
#include "convert/csv_writer.h"
#include "convert/pallasitedata.h"
#include "convert/product_names.h"
#include "convert/run.h"
#include "convert/run_codes.h"

namespace {

uint32_t Key(Pallasitedata *doc) { return doc->source()->dataKey; }
const char *Ext(Pallasitedata *doc) { return doc->source()->extension; }

// Selects the run's data set; a failure ends the run.
EX_INFO *SelectDataSet(Pallasitedata *doc) {
    const ORVE_STATUS r = ir_locate_ex(Key(doc), Ext(doc), doc->versionNumber(), 0);
    if (r != 1)
        RaiseRunError(doc, r, 1);
    return ex_info_table.current;
}

// The mode twin of the data set (selected), or null (the data set stays selected).
EX_INFO *SelectTwin(Pallasitedata *doc, const EX_INFO *data_set) {
    if (data_set->mode_version == data_set->version)
        return nullptr;
    if (ir_locate_ex(Key(doc), Ext(doc), data_set->mode_version, 0) != 1) {
        SelectDataSet(doc);
        return nullptr;
    }
    return ex_info_table.current;
}

// Sets the entry count of a data set's pitch-angle source record to 0 (positioning overwrites
// it); nothing when the data set has none. The data set stays selected.
void ClearPitchSourceCount(Pallasitedata *doc, const EX_INFO *ex) {
    if (!ex->pa_wanted || !ex->pa_info || ex->pa_info->format != 1)
        return;
    const CompanionSource &source = *ex->pa_info;
    if (ir_locate_ex(source.key, source.ext, source.version, 0) == 1)
        ex_info_table.current->tab_data_count = 0;
    SelectDataSet(doc);
}

// The read_drec results a chunk goes on with: the sensor's values, the record without the
// sensor, and the two indicators that move the run to the next file. Any other ends the run
// with its message (playback data never answer the real-time states 3 and 6).
bool ChunkRead(ORVE_STATUS status) {
    return status == ORVE_SUCCESS || status == ORVE_NOT_IN_RECORD || status == ORVE_LOS ||
           status == ORVE_NEXT_FILE;
}

// Values one conversion may write (the library sizes its own buffers by the same rule).
int32_t ValueLimit(const EX_INFO &ex) {
    int32_t limit = ex.swp_len;
    if (ex.smp_id == 2 && ex.max_packing > limit)
        limit = ex.max_packing;
    return std::max<int32_t>(limit, 1);
}

// The sensor entry read last in a chunk (the last one in array order): its record holds the
// latest sample read; null without sensor entries.
IDF_DATA *LatestRecord(const EX_INFO &ex) {
    for (int32_t i = ex.tab_data_count - 1; i >= 0; --i)
        if (ex.tab_data_array[i].type == kTypeSensor)
            return ex.tab_data_array[i].idf;
    return nullptr;
}

// The reading ends after the chunk just read, as when no data follow a loss of signal.
int16_t EndAsAtLoss(Pallasitedata *doc) {
    set_los(doc);
    SelectDataSet(doc)->positioned = 1;
    return 1;
}

// The walk to the catalogue's next row: rows in begin order, each later than the one before,
// naming files not read yet in this run; a row that ends before `pass_before` (and not before its
// own begin) holds nothing the run needs and is passed over without opening its files. The first
// row whose file holds data from `start` on is opened and positioned there (each step takes a
// later row, so the walk ends). With `twin` the mode twin is opened and positioned with the data
// set (at the start of a run, where it was never positioned); otherwise neither step touches it (a
// change of file leaves the twin where it is). The entry count, which positioning overwrites,
// becomes `count` again. 1 when positioned; -2029 when the next row begins after the stop;
// ORVE_NO_DATA when no row follows; ORVE_NO_DATA or ORVE_NO_IDF_UPDATE when the row chosen has no
// data or no description for the time. Any other failure ends the run with its message.
ORVE_STATUS PositionInNextRow(Pallasitedata *doc, const RunTime &start, const RunTime &pass_before,
                              int32_t count, bool twin) {
    EX_INFO *ex = SelectDataSet(doc);
    const uint32_t key = Key(doc);
    const char *ext = Ext(doc);
    const uint16_t version = doc->versionNumber();
    // Kept by value: the reset opens the data set again and may change its record.
    const tab_data &head = ex->tab_data_array[0];
    const int16_t stop_year = head.stop_year, stop_day = head.stop_day;
    const uint32_t stop_sec = head.stop_sec, stop_nsec = head.stop_nsec;
    IDF_DATA *record = head.idf;
    const uint16_t mode_version = ex->mode_version;
    const auto at = [](int64_t v) { return static_cast<uint32_t>(v); };
    const auto year = static_cast<int16_t>(start.year), day = static_cast<int16_t>(start.day);
    for (;;) {
        ORVE_FILE_ROW row;
        ORVE_STATUS r = next_file_row(key, ext, version, static_cast<int16_t>(pass_before.year),
                                      static_cast<int16_t>(pass_before.day), at(pass_before.sec),
                                      at(pass_before.nsec), &row);
        if (r == ORVE_NO_DATA)
            return r;
        if (r != 1)
            RaiseRunError(doc, r, 1);
        const RunTime begin = RowTime(row.times.begin_year, row.times.begin_day,
                                      row.times.begin_msec);
        if (PastStop(head, static_cast<int>(begin.year), static_cast<int>(begin.day), begin.sec,
                     begin.nsec))
            return plx_code::kPastStop;
        if (!twin)
            SelectDataSet(doc)->mode_version = version;
        r = reset_experiment_row(key, ext, version, row, year, day, at(start.sec), at(start.nsec),
                                 stop_year, stop_day, stop_sec, stop_nsec);
        if (r != 1) {
            SelectDataSet(doc)->mode_version = mode_version;
            if (r == ORVE_NO_DATA || r == ORVE_NO_IDF_UPDATE)
                return r;
            RaiseRunError(doc, r, 1);
        }
        r = file_pos(key, ext, version, record, year, day, static_cast<int32_t>(start.sec),
                     at(start.nsec), stop_year, stop_day, stop_sec, stop_nsec);
        ex = SelectDataSet(doc);
        ex->mode_version = mode_version;
        ex->tab_data_count = count;
        ClearPitchSourceCount(doc, ex);
        // A file that holds nothing from the start on (the next-file indicator or marks up to
        // its end): on to the row after it.
        if (r == -40 || r == -41)
            continue;
        // Any other failure leaves the data set unpositioned: it ends the run with its message.
        if (r != 1)
            RaiseRunError(doc, r, 1);
        return 1;
    }
}

}  // namespace

void MillisToSeconds(uint32_t milli, uint32_t nano, uint32_t *sec, uint32_t *nsec) {
    *sec = (milli + nano / 1000000) / 1000;
    *nsec = (milli % 1000) * 1000000 + nano;
}

void PLX_position_orve_data(Pallasitedata *doc) {
    EX_INFO *ex = SelectDataSet(doc);
    const bool real_time = ex->btime_sec < 0;
    const uint32_t key = Key(doc);
    const char *ext = Ext(doc);
    const uint16_t version = doc->versionNumber();
    const uint16_t mode_version = ex->mode_version;
    int16_t code = plx_code::kNotPositioned;
    bool positioned = false;
    if (!ex->positioned) {
        const int32_t count = ex->tab_data_count;
        int32_t twin_count = 0;
        if (EX_INFO *twin = SelectTwin(doc, ex)) {
            twin_count = twin->tab_data_count;
            ex = SelectDataSet(doc);
        }
        const tab_data &first = ex->tab_data_array[0];
        ORVE_STATUS r =
            file_pos(key, ext, version, first.idf, ex->byear, ex->bday, ex->btime_sec,
                     static_cast<uint32_t>(ex->btime_nsec), first.stop_year, first.stop_day,
                     first.stop_sec, first.stop_nsec);
        // The first file holds nothing from the start on (the search met the next-file indicator,
        // or marks up to the file's end): the data go on with the catalogue's next row, as at a
        // change of file, passing over the rows that end before the run's start (the look-up at
        // the start leaves them out too, and they were never brought on line). A period that no
        // row holds from the start to the stop ends the run as one that no row covers.
        if ((r == -40 || r == -41) && !real_time) {
            r = PositionInNextRow(doc, RunTime{ex->byear, ex->bday, ex->btime_sec, ex->btime_nsec},
                                  RunStartTime(doc), count, true);
            if (r == plx_code::kPastStop)
                r = ORVE_NO_DATA;
        }
        if (r < 0)
            RaiseRunError(doc, r, 1);
        if (r == 1) {
            ex = SelectDataSet(doc);
            ex->tab_data_count = count;
            if (EX_INFO *twin = SelectTwin(doc, ex)) {
                twin->tab_data_count = twin_count;
                ClearPitchSourceCount(doc, twin);
            }
            ex = SelectDataSet(doc);
            ClearPitchSourceCount(doc, ex);
            ex = SelectDataSet(doc);
            chk_mem(doc);
            set_units(doc, key, ext, version, version);
            if (mode_version != version)
                set_units(doc, key, ext, mode_version, version);
            ex = SelectDataSet(doc);
            ex->tab_data_array[0].positioned_from =
                RunTime{ex->byear, ex->bday, ex->btime_sec, ex->btime_nsec};
            PLX_last_sweep_values(doc, ValueLimit(*ex));
            if (SelectTwin(doc, ex)) {
                PLX_last_sweep_values(doc, 1);
                SelectDataSet(doc);
            }
            positioned = true;
        } else {
            code = r;
        }
    }
    if (positioned)
        return;
    if (real_time) {
        ::sleep(4);
        return;
    }
    RaiseRunError(doc, code, 1);
}

void orve_pback(Pallasitedata *doc, int8_t kinds) {
    Time_Block sample_span, set_span;
    uint32_t chunk = 0;
    bool go_on = true;
    while (go_on) {
        const int16_t status = pback_iacq(doc, &sample_span, &set_span, chunk);
        if (status == plx_code::kRunOver)
            break;
        PLX_create_PDS_format_ORVE_data_file(doc, &sample_span, &set_span,
                                             static_cast<int32_t>(chunk));
        if (status == plx_code::kPastStop) {
            go_on = false;
        } else {
            uint8_t end = 0;
            los_status(doc, &end);
            go_on = end == 0;
        }
        if (go_on)
            reset_sys(doc);
        ++chunk;
    }
    close_PDS_data(doc, &sample_span, static_cast<int32_t>(chunk), 1,
                   static_cast<uint8_t>(kinds));
}

int16_t pback_iacq(Pallasitedata *doc, Time_Block *sample_span, Time_Block *set_span,
                   uint32_t chunk) {
    SelectDataSet(doc);
    const int16_t status =
        PLX_pback_orve_data_pointers(doc, sample_span, set_span, doc->versionNumber(), chunk);
    if (status != plx_code::kRunOver) {
        pback_iprocess(doc);
        if (status == ORVE_LOS || status == ORVE_NEXT_FILE)
            if (los_nfile(doc) == plx_code::kPastStop)
                return plx_code::kPastStop;
        return 1;
    }
    EX_INFO *ex = SelectDataSet(doc);
    if (ex->smp_id == 2 && ex->max_packing != 1 && ex->info && ex->info->step_index > 1 &&
        ex->mode_version != ex->version && doc->pdsData()->dataFile() != nullptr) {
        // The data end inside a sweep: the mode rows of the sweep read so far.
        pback_iprocess(doc);
        ORVE_mode_dfile(doc, set_span);
    }
    return plx_code::kRunOver;
}

int16_t PLX_pback_orve_data_pointers(Pallasitedata *doc, Time_Block *sample_span,
                                     Time_Block *set_span, uint16_t version, uint32_t chunk) {
    EX_INFO *ex = SelectDataSet(doc);
    const uint32_t key = Key(doc);
    const char *ext = Ext(doc);
    const int8_t full_sweep = ex->smp_id != 2 ? 1 : 0;
    tab_data *entries = ex->tab_data_array;
    const int32_t count = ex->tab_data_count;
    tab_data &first = entries[0];
    uint16_t n = first.start_samples;
    const uint8_t new_record = first.new_record;
    const bool first_read = chunk == 0 && first.start_samples == 0;
    ORVE_STATUS status = 1;
    IDF_DATA *latest = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        tab_data &e = entries[i];
        if (e.type == kTypeSensor) {
            status = read_drec(key, ext, version, e.idf, static_cast<int16_t>(e.vidf_sensor),
                               static_cast<int8_t>(e.advance), full_sweep);
            if (!ChunkRead(status))
                RaiseRunError(doc, status, 1);
            latest = e.idf;
            ex = ex_info_table.current;
            if (latest->hdr_change) {
                if (latest->filled_data)
                    n = latest->num_sample;
                else if (ex->smp_id == 2)
                    n = 1;
                else
                    n = static_cast<uint16_t>(ex->info->n_steps - ex->info->step_index);
                chk_mem(doc);
                ex = SelectDataSet(doc);
                entries = ex->tab_data_array;
            }
        }
        tab_data &cur = entries[i];
        cur.read_status = static_cast<uint16_t>(status);
        cur.num_samples = latest && latest->filled_data ? latest->num_sample : n;
        if (first_read && i == 0)
            entries[0].start_samples = cur.num_samples;
    }
    tab_data &head = entries[0];
    if (head.num_samples != head.start_samples)
        return StartContinuation(doc, latest);
    if (latest == nullptr)
        return plx_code::kRunOver;
    if (PastStop(head, latest->byear, latest->bday, latest->bsec, latest->bnsec))
        return plx_code::kRunOver;
    sample_span->setBeginYear(static_cast<int16_t>(latest->byear));
    sample_span->setBeginDay(static_cast<int16_t>(latest->bday));
    sample_span->setBeginSec(latest->bsec);
    sample_span->setBeginNsec(latest->bnsec);
    sample_span->setEndYear(static_cast<int16_t>(latest->eyear));
    sample_span->setEndDay(static_cast<int16_t>(latest->eday));
    sample_span->setEndSec(latest->esec);
    sample_span->setEndNsec(latest->ensec);
    uint32_t sec = 0, nsec = 0;
    if (chunk == 0 || new_record) {
        MillisToSeconds(latest->sbmilli, latest->sbnano, &sec, &nsec);
        set_span->setBeginYear(static_cast<int16_t>(latest->sbyear));
        set_span->setBeginDay(static_cast<int16_t>(latest->sbday));
        set_span->setBeginSec(sec);
        set_span->setBeginNsec(nsec);
    }
    MillisToSeconds(latest->semilli, latest->senano, &sec, &nsec);
    set_span->setEndYear(static_cast<int16_t>(latest->seyear));
    set_span->setEndDay(static_cast<int16_t>(latest->seday));
    set_span->setEndSec(sec);
    set_span->setEndNsec(nsec);
    head.new_record = ex->info ? ex->info->new_set : 0;
    // What the chunk converts, for the start of a continuation: its sample's end, when its
    // record lies inside its file's row (a record dated forward out of its row moves nothing).
    if (!RecordAfterRowEnd(*latest, *ex)) {
        const RunTime end = SampleEndTime(*latest);
        if (!head.converted_to.known() || CompareRunTime(end, head.converted_to) > 0)
            head.converted_to = end;
    }
    return status;
}

void pback_iprocess(Pallasitedata *doc) {
    EX_INFO *ex = SelectDataSet(doc);
    const uint32_t key = Key(doc);
    const char *ext = Ext(doc);
    const uint16_t version = ex->version;
    const int8_t fill_flag = ex->fill_flag;
    const auto fill = static_cast<int32_t>(ex->fill);
    IDF_DATA *last_sensor = nullptr;
    for (int32_t i = 0; i < ex->tab_data_count; ++i) {
        tab_data &e = ex->tab_data_array[i];
        if (e.read_status != 1 && !e.idf->filled_data) {
            if (e.type == kTypeSensor)
                e.quality = ORVE_FILL_VALUE;
            continue;
        }
        ORVE_STATUS r = convert_to_units(
            key, ext, version, e.idf, static_cast<int16_t>(e.vidf_sensor), e.type,
            e.type == kTypeCalibration ? static_cast<int8_t>(e.vidf_num) : 0,
            static_cast<int8_t>(e.chain.num_tbls), e.chain.tbls.data(), e.chain.oper.data(),
            e.values, fill_flag, fill);
        if (r != 1)
            RaiseRunError(doc, r, 1);
        if (e.type == kTypeSensor) {
            last_sensor = e.idf;
            if (e.want_quality) {
                r = convert_to_units(key, ext, version, e.idf,
                                     static_cast<int16_t>(e.vidf_sensor), kTypeQuality, 0,
                                     static_cast<int8_t>(e.q_chain.num_tbls),
                                     e.q_chain.tbls.data(), e.q_chain.oper.data(), &e.quality,
                                     fill_flag, fill);
                if (r != 1)
                    RaiseRunError(doc, r, 1);
            }
        }
        ex = ex_info_table.current;
    }
    ex = SelectDataSet(doc);
    if (EX_INFO *twin = SelectTwin(doc, ex)) {
        const uint16_t mode_version = twin->version;
        if (last_sensor)
            for (int32_t i = 0; i < twin->tab_data_count; ++i) {
                tab_data &e = twin->tab_data_array[i];
                const ORVE_STATUS r = convert_to_units(
                    key, ext, mode_version, last_sensor, static_cast<int16_t>(e.vidf_num), e.type,
                    0, static_cast<int8_t>(e.chain.num_tbls), e.chain.tbls.data(),
                    e.chain.oper.data(), e.values, fill_flag, fill);
                if (r != 1)
                    RaiseRunError(doc, r, 1);
                twin = ex_info_table.current;
            }
        SelectDataSet(doc);
    }
}

void reset_sys(Pallasitedata *doc) {
    EX_INFO *ex = SelectDataSet(doc);
    if (ex->tab_data_count == 0)
        return;
    const size_t n = ex->tab_data_array[0].num_samples;
    for (int32_t i = 0; i < ex->tab_data_count; ++i) {
        tab_data &e = ex->tab_data_array[i];
        std::fill_n(e.value_buf.begin(), std::min(n, e.value_buf.size()), ORVE_FILL_VALUE);
    }
    if (EX_INFO *twin = SelectTwin(doc, ex)) {
        for (int32_t i = 0; i < twin->tab_data_count; ++i)
            std::fill(twin->tab_data_array[i].value_buf.begin(),
                      twin->tab_data_array[i].value_buf.end(), ORVE_FILL_VALUE);
        SelectDataSet(doc);
    }
}

void los_status(Pallasitedata *doc, uint8_t *end) {
    EX_INFO *ex = SelectDataSet(doc);
    *end = ex->los ? 1 : 0;
    if (EX_INFO *twin = SelectTwin(doc, ex)) {
        if (twin->los)
            *end = 1;
        SelectDataSet(doc);
    }
}

void set_los(Pallasitedata *doc) {
    EX_INFO *ex = SelectDataSet(doc);
    ex->los = 1;
    if (EX_INFO *twin = SelectTwin(doc, ex)) {
        twin->los = 1;
        SelectDataSet(doc);
    }
}

int16_t los_nfile(Pallasitedata *doc) {
    EX_INFO *ex = SelectDataSet(doc);
    const uint32_t key = Key(doc);
    const char *ext = Ext(doc);
    const uint16_t version = ex->version;
    // The chunk's status: that of the latest sensor read, which the last entry holds.
    const bool next_file =
        ex->tab_data_array[ex->tab_data_count - 1].read_status == ORVE_NEXT_FILE;
    ORVE_STATUS r;
    if (!next_file) {
        // A loss-of-signal record of the data file: the data go on with the record after it in
        // the file's order, whatever its time (a record's time may be damaged either way).
        // Positioning overwrites the entry count.
        const int32_t count = ex->tab_data_count;
        r = pos_after_los(key, ext, version, ex->tab_data_array[0].idf);
        ex = SelectDataSet(doc);
        ex->tab_data_count = count;
        ClearPitchSourceCount(doc, ex);
        ex = SelectDataSet(doc);
        if (r == 1)
            return 1;
        // Not on such a record (a mark of the header file, a record cut short), or nothing but
        // marks up to the next-file indicator or the file's end: on to the next file.
        if (r != 0 && r != -40 && r != -41)
            RaiseRunError(doc, r, 1);
    }

    uint16_t year = 0, day = 0;
    uint32_t sec = 0, nsec = 0;
    r = next_file_start_time(key, ext, version, 0, &year, &day, &sec, &nsec);
    if (r != 1)
        RaiseRunError(doc, r, 1);
    const tab_data &head = ex->tab_data_array[0];
    // The next file is positioned from the next start: past the last sample read (so that a
    // record repeated at the next file's begin is not converted again), moved into the row of the
    // file that ended when the last record's time lies outside it (a time may be damaged, back or
    // forward). A last record whose own time (not a sample's: a later set, sensor or step begins
    // later) lies after its row's end (dated forward out of it; RecordAfterRowEnd, in the row's
    // whole milliseconds, and never in a row whose end lies before its begin) moves the start
    // back to the row's end and 1 ms (positioning takes a sample that ends exactly at its time,
    // which the row's end itself would convert again); a row may well end at its last record's
    // time rather than at its last sample's end, so a record inside the row leaves the start
    // where it is. Not before the time that file was positioned from (nothing before the run's
    // start, nor before the file's first position, is converted).
    RunTime start{year, day, sec, nsec};
    const RunTime end = RowEndTime(*ex);
    const RunTime after_end = RunTimePlusMs(end, 1);
    const IDF_DATA *last = LatestRecord(*ex);
    const bool dated_out = last && RecordAfterRowEnd(*last, *ex);
    if (dated_out && CompareRunTime(start, after_end) > 0)
        start = after_end;
    // The walk passes over a row that ends before both the run's start and the last record read
    // (its own time in the row's whole milliseconds, taken no later than its row's end, since a
    // record dated forward moves nothing): such a row holds nothing that follows. A row may end
    // at its last record's time, so one ending after that record but before the next start may
    // still hold a record that reaches past the start; it is opened and positioned from the
    // start.
    RunTime pass_before = RunStartTime(doc);
    if (last) {
        const RunTime reached = dated_out ? end : RecordRowTime(*last);
        if (CompareRunTime(reached, pass_before) > 0)
            pass_before = reached;
    }
    const RunTime from = head.positioned_from.known()
                             ? head.positioned_from
                             : RunTime{ex->byear, ex->bday, ex->btime_sec, ex->btime_nsec};
    if (CompareRunTime(start, from) < 0)
        start = from;
    if (PastStop(head, static_cast<int>(start.year), static_cast<int>(start.day), start.sec,
                 start.nsec))
        return plx_code::kPastStop;
    r = PositionInNextRow(doc, start, pass_before, ex->tab_data_count, false);
    if (r == plx_code::kPastStop)
        return r;
    // No row follows, or no data or description for the time: no data follow.
    if (r != 1)
        return EndAsAtLoss(doc);
    ex = SelectDataSet(doc);
    ex->tab_data_array[0].positioned_from = start;
    chk_mem(doc);
    SelectDataSet(doc);
    return 1;
}

void PLX_promote_orve_pa_data(Pallasitedata *doc, uint32_t data_key, const char *ext,
                              uint16_t version) {
    int16_t by, bd, ey, ed;
    int32_t bs, bns, es, ens;
    get_time(doc, &by, &bd, &bs, &bns, &ey, &ed, &es, &ens);
    ORVE_STATUS r = file_open(data_key, ext, version, by, bd, bs, bns, ey, ed, es,
                              static_cast<uint32_t>(ens), 0);
    if (r != 1)
        RaiseRunError(doc, r, 1);
    uint16_t status_class = 0;
    uint32_t source_key = 0;
    r = pitch_angle_source_status(data_key, ext, version, &status_class, &source_key);
    if (r != 1)
        RaiseRunError(doc, r, 1);
    if (status_class == 3)
        PLX_check_orve_data_online(doc, source_key, 1);
    free_ex();
}
