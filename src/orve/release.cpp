// Reset, next file and release: where the data after the current file start, re-opening a data
// set for a new period (its mode twin with it), and the release of everything a record holds.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "catalogue/catalogue.h"
#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::CloseFiles;

namespace {

constexpr ORVE_STATUS kNextNotFound = -204, kNoTwin = -205, kTwinNotFound = -206;
constexpr ORVE_STATUS kResetNotFound = -55;

// Empties a vector and gives its memory back.
template <typename T>
void Release(std::vector<T> *v) {
    std::vector<T>().swap(*v);
}

// The offset of the last sensor read, for the next start: 0 when no sensor has been read or
// the number lies outside the data set's sensors.
int64_t LastSensorOffset(const EX_INFO &ex) {
    if (ex.last_sensor >= ex.n_sensors || ex.last_sensor >= ex.time_off.size())
        return 0;
    return ex.time_off[ex.last_sensor];
}

// A catalogue time put into its day (a row's millisecond may reach past it, as an end of 24:00
// does), as orve_cmp_time compares times.
struct DayTime {
    uint16_t year, day;
    int32_t sec;
    int64_t nsec;
};

DayTime InDay(int32_t year, int32_t day, int32_t msec) {
    DayTime t{static_cast<uint16_t>(year), static_cast<uint16_t>(day), msec / 1000,
              int64_t{msec % 1000} * 1000000};
    adjust_time(&t.year, &t.day, &t.sec, 1);
    return t;
}

int Compare(const DayTime &a, const DayTime &b) {
    return orve_cmp_time(a.year, a.day, a.sec, a.nsec, b.year, b.day, b.sec, b.nsec);
}

}  // namespace

ORVE_STATUS next_file_start_time(uint32_t data_key, const char *ext, uint16_t version,
                                 int8_t mode_flag, uint16_t *year, uint16_t *day, uint32_t *sec,
                                 uint32_t *nsec) {
    OrveLocatedScope located;
    if (!located.inherited()) {
        if (ir_locate_ex(data_key, ext, version, 0) != 1)
            return kNextNotFound;
        if (mode_flag) {
            const uint16_t twin = ex_info_table.current->mode_version;
            if (twin == version)
                return kNoTwin;
            if (ir_locate_ex(data_key, ext, twin, 0) != 1)
                return kTwinNotFound;
        }
    }
    const EX_INFO &ex = *ex_info_table.current;
    uint16_t y = ex.info->year, dd = ex.info->day;
    // The last sample's end counts from the day before the header's when it was carried back.
    if (ex.eday_back)
        adj_yr_day(&y, &dd, 1);
    int64_t offset = 0;
    if (!mode_flag) {
        int64_t largest = 0;
        for (int32_t off : ex.time_off)
            largest = std::max<int64_t>(largest, std::llabs(off));
        const int64_t last = LastSensorOffset(ex);
        offset = last < 0 ? largest : largest - std::llabs(last);
    }
    const int64_t t = ex.emilli + offset + 1;
    int32_t s = static_cast<int32_t>((t + ex.enano / 1000000) / 1000);
    *nsec = static_cast<uint32_t>((t % 1000) * 1000000 + ex.enano);
    adjust_time(&y, &dd, &s, 1);
    *year = y;
    *day = dd;
    *sec = static_cast<uint32_t>(s);
    return 1;
}

ORVE_STATUS reset_experiment_info(uint32_t data_key, const char *ext, uint16_t version,
                                  int16_t byear, int16_t bday, uint32_t bsec, uint32_t bnsec,
                                  int16_t eyear, int16_t eday, uint32_t esec, uint32_t ensec) {
    if (ir_locate_ex(data_key, ext, version, 0) != 1)
        return kResetNotFound;
    EX_INFO *ex = ex_info_table.current;
    CloseFiles(ex);
    ex->data_width = 255;
    ex->info->h_size = 65535;
    ex->info->cur_hdr_off = -1;
    ex->positioned = 0;
    ex->drec_pending = ex->hrec_pending = 0;
    if (ex->mode_version != version) {
        ORVE_STATUS r = reset_experiment_info(data_key, ext, ex->mode_version, byear, bday, bsec,
                                              bnsec, eyear, eday, esec, ensec);
        if (r != 1)
            return r;
        if (ir_locate_ex(data_key, ext, version, 0) != 1)
            return kResetNotFound;
        ex = ex_info_table.current;
    }
    if (ex->role != 2) {
        const uint8_t flag = ex->mode_version != version ? 1 : 0;
        ex->role = 0;
        ex_info_table.resetting = 1;
        ORVE_STATUS r = file_open(data_key, ext, version, byear, bday, static_cast<int32_t>(bsec),
                                  static_cast<int32_t>(bnsec), eyear, eday,
                                  static_cast<int32_t>(esec), ensec, flag);
        ex_info_table.resetting = 0;
        if (r != 1)
            return r;
        ex = ex_info_table.current;
    } else {
        // A twin is re-opened by its owner's file_open.
        ex->role = 0;
    }
    free_sen_tbls(ex);
    free_mode_tbls(ex);
    return 1;
}

ORVE_STATUS next_file_row(uint32_t data_key, const char *ext, uint16_t version, int16_t pass_year,
                          int16_t pass_day, uint32_t pass_sec, uint32_t pass_nsec,
                          ORVE_FILE_ROW *row) {
    if (ir_locate_ex(data_key, ext, version, 0) != 1)
        return kResetNotFound;
    const EX_INFO &ex = *ex_info_table.current;
    int32_t year = ex.row.begin_year, day = ex.row.begin_day, msec = ex.row.begin_msec;
    std::vector<char> header(kDbPathSize, '\0'), data(kDbPathSize, '\0');
    for (;;) {
        DbFileRow found;
        const int r =
            dbORVEGetNextFileRow(data_key, static_cast<int16_t>(year), static_cast<int16_t>(day),
                                 msec, ext, header.data(), data.data(), &found);
        if (r != 1)
            return static_cast<ORVE_STATUS>(r);
        header.back() = data.back() = '\0';
        // Each row found begins later than the one before, so the walk ends; a catalogue that
        // answered otherwise has no later row to give.
        if (orve_cmp_time(found.beginYear, found.beginDay, found.beginMsec, 0, year, day, msec,
                          0) <= 0)
            return ORVE_NO_DATA;
        year = found.beginYear;
        day = found.beginDay;
        msec = found.beginMsec;
        // A row whose files were read already (a second row of one file, or a row in the same
        // minute as an earlier one, which names the same files) is passed over.
        if (ex.opened_files.count(header.data()) != 0)
            continue;
        // So is a row that ends before the given time (the caller's bound on what the data still
        // need): it holds nothing from there on, and its files, outside the period the run
        // brought on line, may be off line. The walk goes on from its begin, so that it is never
        // asked for again. A row that ends before its own begin is damaged, not early: its end
        // says nothing of what it holds, and it is opened.
        const DayTime end = InDay(found.endYear, found.endDay, found.endMsec);
        if (Compare(end, InDay(found.beginYear, found.beginDay, found.beginMsec)) >= 0 &&
            orve_cmp_time(end.year, end.day, end.sec, end.nsec, pass_year, pass_day, pass_sec,
                          pass_nsec) < 0)
            continue;
        *row = orve_detail::FileRow(header.data(), data.data(), found);
        return 1;
    }
}

ORVE_STATUS reset_experiment_row(uint32_t data_key, const char *ext, uint16_t version,
                                 const ORVE_FILE_ROW &row, int16_t byear, int16_t bday,
                                 uint32_t bsec, uint32_t bnsec, int16_t eyear, int16_t eday,
                                 uint32_t esec, uint32_t ensec) {
    if (ir_locate_ex(data_key, ext, version, 0) != 1)
        return kResetNotFound;
    EX_INFO *ex = ex_info_table.current;
    ex->chosen_row = row;
    // A mode twin that the reset opens again opens the same row (records keep their addresses).
    EX_INFO *twin = nullptr;
    if (ex->mode_version != version && ir_locate_ex(data_key, ext, ex->mode_version, 0) == 1) {
        twin = ex_info_table.current;
        twin->chosen_row = row;
        ir_locate_ex(data_key, ext, version, 0);
    }
    const ORVE_STATUS r = reset_experiment_info(data_key, ext, version, byear, bday, bsec, bnsec,
                                                eyear, eday, esec, ensec);
    // Taken by the opening; a reset that failed before it leaves no choice behind.
    ex->chosen_row.reset();
    if (twin)
        twin->chosen_row.reset();
    return r;
}

void free_sen_tbls(EX_INFO *ex) {
    if (ex == nullptr)
        return;
    Release(&ex->sensor_combo);
    Release(&ex->combo_index);
}

void free_mode_tbls(EX_INFO *ex) {
    if (ex == nullptr)
        return;
    Release(&ex->mode_tbl_info);
}

// The companion records with their arrays (the source data sets stay in the table).
void free_pa_data(EX_INFO *ex) {
    if (ex != nullptr)
        ex->pa_info.reset();
}
void free_pot_data(EX_INFO *ex) {
    if (ex != nullptr)
        ex->pot_info.reset();
}
void free_spin_src_data(EX_INFO *ex) {
    if (ex != nullptr)
        ex->spin_info.reset();
}
void free_euler_data(EX_INFO *ex) {
    if (ex != nullptr)
        ex->euler_info.reset();
}

void free_ex_str(EX_INFO *ex) {
    if (ex == nullptr)
        return;
    ex->cal_set_info = CAL_SET_INFO();
    Release(&ex->d_type);
    Release(&ex->tdw_len);
    Release(&ex->header);
    Release(&ex->header_in);
    Release(&ex->data);
    Release(&ex->constants);
    Release(&ex->time_off);
    Release(&ex->swp_bms);
    Release(&ex->swp_bns);
    Release(&ex->swp_ems);
    Release(&ex->swp_ens);
    Release(&ex->spin_time_off);
    Release(&ex->tbl_info);
    Release(&ex->sensor_flags);
    Release(&ex->sen_status);
    free_sen_tbls(ex);
    free_mode_tbls(ex);
    Release(&ex->timing);
    free_pa_data(ex);
    free_spin_src_data(ex);
    free_pot_data(ex);
    free_euler_data(ex);
    CloseFiles(ex);
}

void free_idf(IDF_DATA *d) {
    if (d == nullptr || !valid_idf_data(d))
        return;
    Release(&d->sen_data);
    Release(&d->swp_data);
    Release(&d->start_az);
    Release(&d->stop_az);
    Release(&d->pitch_angles);
    Release(&d->euler_angles);
    Release(&d->euler_axes);
    Release(&d->mode_data);
    Release(&d->cal_data);
    Release(&d->cal_size);
    Release(&d->potential);
    for (std::vector<float> *v :
         {&d->pa_unit, &d->pa_start_az, &d->pa_stop_az, &d->pa_const4, &d->pa_const5})
        Release(v);
    d->num_sample = d->num_swp = d->num_angle = d->num_pitch = d->num_pot = d->num_euler = 0;
    d->num_cal = 0;
    d->num_modes = 0;
}

void free_tensor(TENSOR_DATA *t) {
    if (t == nullptr || !valid_tensor_data(t))
        return;
    Release(&t->dims);
    Release(&t->data);
    Release(&t->mode_data);
    t->total = 0;
    t->num_modes = 0;
}
