// Opening a data set: its record, its header and data files (named by the catalogue for a
// playback period, or the newest real-time files), its VIDF, its mode-data twin, and the
// one-time set-up on its first header record.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "catalogue/catalogue.h"
#include "orve/orve.h"
#include "orve/orve_detail.h"
#include "orve/orve_testing.h"

using orve_detail::Allocate;

using orve_detail::CloseFiles;

namespace {

constexpr ORVE_STATUS kNoSensorFlags = -13, kLocateNoExpansion = -9, kLocateNoPtrRec = -8;
constexpr ORVE_STATUS kHeaderOpen = -120, kDataOpen = -121;
constexpr ORVE_STATUS kRealTimeHeader = -10, kRealTimeData = -11;
constexpr ORVE_STATUS kNoSweepTimes = -279, kNoTimeOffsets = -20, kNoTiming = -119;
constexpr int kTimeOffsetBase = -102;
constexpr unsigned kTimeOffsetCode = 48;

struct Polling {
    int attempts = 100;
    std::function<void()> pause;
};

Polling &RealTimePolling() {
    static Polling polling;
    return polling;
}

void HalfSecond() {
    struct timeval wait = {0, 500000};
    select(0, nullptr, nullptr, nullptr, &wait);
}

// Stops the real-time interval timer while the files are polled, when a SIGALRM handler is
// installed, and puts back exactly what it found on every way out (so a one-shot timer stays
// one-shot and keeps its remaining time).
class SuspendedTimer {
  public:
    SuspendedTimer() {
        struct sigaction current;
        if (sigaction(SIGALRM, nullptr, &current) != 0)
            return;
        if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)
            return;
        struct itimerval stop = {};
        if (setitimer(ITIMER_REAL, &stop, &saved_) == 0)
            active_ = true;
    }
    ~SuspendedTimer() {
        if (active_)
            setitimer(ITIMER_REAL, &saved_, nullptr);
    }
    SuspendedTimer(const SuspendedTimer &) = delete;
    SuspendedTimer &operator=(const SuspendedTimer &) = delete;

  private:
    struct itimerval saved_ = {};
    bool active_ = false;
};

// Opens the file once its inode differs from the one opened last for the record; false after
// every attempt failed.
bool PollNewer(const std::string &name, int32_t *fd, uint64_t *inode) {
    const Polling &polling = RealTimePolling();
    for (int attempt = 0; attempt < polling.attempts; ++attempt) {
        if (attempt > 0) {
            if (polling.pause)
                polling.pause();
            else
                HalfSecond();
        }
        int opened = open(name.c_str(), O_RDONLY);
        if (opened < 0)
            continue;
        struct stat st;
        if (fstat(opened, &st) == 0 && static_cast<uint64_t>(st.st_ino) != *inode) {
            *inode = static_cast<uint64_t>(st.st_ino);
            *fd = opened;
            return true;
        }
        close(opened);
    }
    *fd = -1;
    return false;
}

}  // namespace

void SetOrveRealTimePollingForTesting(int attempts, std::function<void()> pause) {
    RealTimePolling().attempts = attempts;
    RealTimePolling().pause = std::move(pause);
}

ORVE_STATUS file_open(uint32_t data_key, const char *ext, uint16_t version, int16_t byear,
                      int16_t bday, int32_t bsec, int32_t bnsec, int16_t eyear, int16_t eday,
                      int32_t esec, uint32_t ensec, uint8_t mode_flag) {
    const int32_t end_nsec = static_cast<int32_t>(ensec);
    ORVE_STATUS r = ir_file_setup(data_key, ext, version, byear, bday, bsec, bnsec, eyear, eday,
                                  esec, end_nsec);
    if (r != 1 && r != ORVE_NO_DATA)
        return r;
    const bool no_data = r == ORVE_NO_DATA;
    EX_INFO *ex = ex_info_table.current;
    // Without files for the period neither the twin nor a companion is opened.
    if (mode_flag == 2) {
        ex->mode_version = version;
        ex->role = 2;
    } else if (ex->role == 0 && (mode_flag == 0 || no_data)) {
        ex->mode_version = version;
    } else if (mode_flag == 1 && ex->role == 0) {
        uint16_t twin = ex->mode_version;
        if (!ex_info_table.resetting)
            get_vnum(&twin);
        ex->role = 1;
        ex->mode_version = twin;
        r = file_open(data_key, ext, twin, byear, bday, bsec, bnsec, eyear, eday, esec, ensec, 2);
        if (r != 1)
            return r;
        if ((r = ir_locate_ex(data_key, ext, version, 0)) != 1)
            return r;
    }
    if (no_data)
        return ORVE_NO_DATA;
    // The companion sources (pitch angle, potential, start of spin, Euler angles).
    return orve_detail::SetUpCompanions(
        OrvePeriod{byear, bday, bsec, bnsec, eyear, eday, esec, end_nsec});
}

ORVE_STATUS ir_file_setup(uint32_t data_key, const char *ext, uint16_t version, int16_t byear,
                          int16_t bday, int32_t bsec, int32_t bnsec, int16_t eyear, int16_t eday,
                          int32_t esec, int32_t ensec) {
    ORVE_STATUS r = ir_locate_ex(data_key, ext, version, 1);
    if (r == ORVE_LOCATE_NO_EXPANSION)
        return kLocateNoExpansion;
    if (r == ORVE_LOCATE_NO_PTR_REC)
        return kLocateNoPtrRec;
    if (r != 1)
        return r;
    EX_INFO *ex = ex_info_table.current;
    ex->byear = byear;
    ex->bday = bday;
    ex->btime_sec = bsec;
    ex->btime_nsec = bnsec;
    ex->eyear = eyear;
    ex->eday = eday;
    ex->etime_sec = esec;
    ex->etime_nsec = ensec;
    if (ex->fdh == -1) {
        if (bsec < 0)
            r = ir_realtime_data_files(byear, bday, bsec, bnsec, eyear, eday, esec, ensec, data_key,
                                       ext);
        else
            r = ir_playback_data_files(data_key, byear, bday, bsec, bnsec, eyear, eday, esec, ensec,
                                       ext);
        if (r != 1)
            return r;
    }
    if (ex->data_width == 255) {
        r = ir_read_idf_once(byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
        // Files for the time but no description of it: told as the same gap met later in the
        // run (a 1200 of the header and data files above stays 1200, for promotion).
        if (r == ORVE_NO_DATA)
            return ORVE_NO_IDF_UPDATE;
        if (r != 1)
            return r;
    }
    if (ex->sensor_flags_needed && ex->sensor_flags.empty()) {
        if (!Allocate<uint8_t>(&ex->sensor_flags, ex->n_sensors, 1))
            return kNoSensorFlags;
    }
    ex->sensor_flags_needed = 0;
    return 1;
}

ORVE_FILE_ROW orve_detail::FileRow(const char *header, const char *data, const DbFileRow &found) {
    return ORVE_FILE_ROW{header, data,
                         ORVE_ROW_TIMES{found.beginYear, found.beginDay, found.beginMsec,
                                        found.endYear, found.endDay, found.endMsec}};
}

ORVE_STATUS ir_playback_data_files(uint32_t data_key, int16_t byear, int16_t bday, int32_t bsec,
                                   int32_t bnsec, int16_t eyear, int16_t eday, int32_t esec,
                                   int32_t ensec, const char *ext) {
    EX_INFO *ex = ex_info_table.current;
    if (ex->fdh != -1)
        return 1;
    ORVE_FILE_ROW row;
    if (ex->chosen_row) {
        // The caller chose the row (a change of file goes on in the catalogue's order).
        row = std::move(*ex->chosen_row);
        ex->chosen_row.reset();
    } else {
        // Empty names until the catalogue gives them, so that no status text prints a stale or
        // unterminated name.
        std::vector<char> header(kDbPathSize, '\0'), data(kDbPathSize, '\0');
        const int32_t bms = bsec * 1000 + bnsec / 1000000;
        const int32_t ems = esec * 1000 + ensec / 1000000;
        DbFileRow found;
        int r = dbORVEGetFileRow(data_key, byear, bday, bms, eyear, eday, ems, 0, ext,
                                 header.data(), data.data(), &found);
        if (r != 1)
            return static_cast<ORVE_STATUS>(r);
        header.back() = data.back() = '\0';
        row = orve_detail::FileRow(header.data(), data.data(), found);
    }
    ex->header_name = row.header_name;
    ex->data_name = row.data_name;
    // Where the files' row begins and ends: a change of file goes on to the catalogue's next row
    // after it, from a time inside it.
    ex->row = row.times;
    ex->fdh = open(ex->header_name.c_str(), O_RDONLY);
    if (ex->fdh < 0) {
        ex->fdh = -1;
        return kHeaderOpen;
    }
    ex->fdd = open(ex->data_name.c_str(), O_RDONLY);
    if (ex->fdd < 0) {
        // Both closed, so that a later open tries both files again.
        CloseFiles(ex);
        return kDataOpen;
    }
    ex->opened_files.insert(ex->header_name);
    return 1;
}

ORVE_STATUS ir_realtime_data_files(int16_t, int16_t, int32_t, int32_t, int16_t, int16_t, int32_t,
                                   int32_t, uint32_t data_key, const char *ext) {
    EX_INFO *ex = ex_info_table.current;
    if (ex->fdh != -1)
        return 1;
    std::vector<char> header(kDbPathSize, '\0'), data(kDbPathSize, '\0');
    int r = dbORVEGetRealTimeFile(data_key, 0, ext, header.data(), data.data());
    if (r != 1)
        return static_cast<ORVE_STATUS>(r);
    header.back() = data.back() = '\0';
    SuspendedTimer timer;
    ex->header_name = header.data();
    ex->data_name = data.data();
    const uint64_t last_header = ex->h_inode;
    if (!PollNewer(ex->header_name, &ex->fdh, &ex->h_inode))
        return kRealTimeHeader;
    if (!PollNewer(ex->data_name, &ex->fdd, &ex->d_inode)) {
        // Without its data file the header is of no use: both closed, and a retry waits for
        // the same header file again.
        CloseFiles(ex);
        ex->h_inode = last_header;
        return kRealTimeData;
    }
    return 1;
}

ORVE_STATUS ir_alloc_exp_once(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                              int16_t eyear, int16_t eday, int32_t esec, int32_t ensec,
                              IDF_DATA *d) {
    EX_INFO *ex = orve_detail::CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    if (ex->info->h_size < 65535)
        return 1;
    ORVE_STATUS r = ir_sensor_combo(byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
    if (r != 1)
        return r;
    if ((r = get_mode_info(byear, bday, bsec, bnsec, eyear, eday, esec, ensec)) != 1)
        return r;
    r = ir_read_header(d);
    if (r == -42)
        return -14;
    if (r == -43)
        return -15;
    if (r == -44)
        return -16;
    if (r != 1)
        return r;

    const size_t cap = ex->smp_id == 2 ? std::max<int16_t>(ex->max_packing, 0) : ex->swp_len;
    for (std::vector<int64_t> *v : {&ex->swp_bms, &ex->swp_bns, &ex->swp_ems, &ex->swp_ens}) {
        v->clear();
        try {
            v->reserve(cap);
        } catch (const std::bad_alloc &) {
            return kNoSweepTimes;
        }
    }
    ex->swp_times_needed = 1;

    // Offsets the description does not give count as 0.
    if (!Allocate<int32_t>(&ex->time_off, ex->n_sensors, 0))
        return kNoTimeOffsets;
    const orve_detail::VidfReader vidf(
        ex->data_key, OrvePeriod{byear, bday, bsec, bnsec, eyear, eday, esec, ensec},
        kTimeOffsetBase);
    r = vidf.Into(kTimeOffsetCode, 0, 0, -1, std::span<int32_t>(ex->time_off));
    if (r != 1)
        return r;
    ex->diff_offsets = 0;
    for (int32_t off : ex->time_off)
        if (off != ex->time_off.front())
            ex->diff_offsets = 1;
    return alloc_timing();
}

ORVE_STATUS alloc_timing() {
    EX_INFO *ex = ex_info_table.current;
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const size_t n = ex->diff_offsets ? ex->n_sensors : 1;
    if (!Allocate(&ex->timing, n))
        return kNoTiming;
    // No data set of these files carries a pixel timing base time: every entry is unused.
    std::fill(ex->timing.begin(), ex->timing.end(), ORVE_TIMING());
    return 1;
}
