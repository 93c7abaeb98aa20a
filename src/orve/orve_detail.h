// Inside the ORVE library: bounded big-endian reads from the record buffers (a field that does
// not lie wholly inside the buffer reads as 0, so no read passes a buffer), and the pieces of
// sweep timing that the times and the spin angles share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "describe/vidf.h"
#include "orve/orve.h"

struct DbFileRow;

namespace orve_detail {

// Milliseconds of one day, and of a day that ends in a leap second: a record's time is a
// millisecond of its header's day or of that day's leap second (86,400,000 to 86,400,999 ms,
// which the record timing carries into the next day). No table of leap seconds is kept, so any
// day may hold one.
inline constexpr int64_t kMsPerDay = 86400000;
inline constexpr int64_t kMsPerLeapDay = kMsPerDay + 1000;

inline uint16_t Be16(const std::vector<uint8_t> &b, size_t at) {
    if (at > b.size() || b.size() - at < 2)
        return 0;
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

inline uint32_t Be32(const std::vector<uint8_t> &b, size_t at) {
    if (at > b.size() || b.size() - at < 4)
        return 0;
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}

inline uint8_t Byte(const std::vector<uint8_t> &b, size_t at) {
    return at < b.size() ? b[at] : 0;
}

// The w-bit value (w of 1, 2, 4, 8, 16 or 32) that starts at `bit` bits after byte `base`, most
// significant bit first; 3-bit data in 4-bit slots keeps only its low three bits (mask 7).
uint32_t PackedValue(const std::vector<uint8_t> &b, size_t base, uint64_t bit, int w, int mask);

// How many sample periods step s of a sweep starting at step j lies after the sweep's start:
// s for `smp_id` 2, else by `da_method` (0: j + s; 1: the step value; 2, 3: its distance from
// the first step value, counted downwards when the first value is above the second).
int64_t SweepStepDelta(const EX_INFO &ex, uint32_t j, uint32_t s);

// Keeps the record's sample times across samp_time calls made for single steps.
class SampleTimesKeeper {
  public:
    explicit SampleTimesKeeper(EX_INFO &ex)
        : ex_(ex),
          ms_{ex.bmilli, ex.emilli},
          ns_{ex.bnano, ex.enano},
          back_{ex.bday_back, ex.eday_back} {}
    ~SampleTimesKeeper() {
        ex_.bmilli = ms_[0];
        ex_.emilli = ms_[1];
        ex_.bnano = ns_[0];
        ex_.enano = ns_[1];
        ex_.bday_back = back_[0];
        ex_.eday_back = back_[1];
    }
    SampleTimesKeeper(const SampleTimesKeeper &) = delete;
    SampleTimesKeeper &operator=(const SampleTimesKeeper &) = delete;

  private:
    EX_INFO &ex_;
    int64_t ms_[2], ns_[2];
    uint8_t back_[2];
};

// Maps a VIDF failure to the codes of one operation: -811, -805, -807, -808 and -806 become
// base, base - 1, base - 2, base - 3 and base - 4; a description file that could not be opened
// (-1 or -809 with the system's error number kept) becomes ORVE_VIDF_NOT_OPENED, its file and
// reason kept for the text (VidfOpenFailure); every other result passes unchanged.
ORVE_STATUS VidfStatus(int result, int base);
// "<file>: <the system's reason>" of the last description file that could not be opened.
const std::string &VidfOpenFailure();

// Reads of the current data set's VIDF over its open period, through the sized forms only.
class VidfReader {
  public:
    VidfReader(uint32_t key, const OrvePeriod &p, int base) : key_(key), p_(p), base_(base) {}

    // Every value of the answer.
    template <typename T>
    ORVE_STATUS Values(unsigned code, int index, uint32_t first, int32_t count,
                       std::vector<T> *values) const {
        values->clear();
        int r = ReadVIDFValues<T>(key_, p_.byear, p_.bday, p_.bsec, p_.bnsec, p_.eyear, p_.eday,
                                  p_.esec, p_.ensec, code, index, first, count, values);
        if (r != 1)
            values->clear();
        return VidfStatus(r, base_);
    }

    // The values into `dest`, value-initialised first: at most its size are copied, however
    // many the answer holds.
    template <typename T>
    ORVE_STATUS Into(unsigned code, int index, uint32_t first, int32_t count,
                     std::span<T> dest) const {
        std::fill(dest.begin(), dest.end(), T{});
        std::vector<T> v;
        ORVE_STATUS r = Values(code, index, first, count, &v);
        std::copy_n(v.begin(), std::min(v.size(), dest.size()), dest.begin());
        return r;
    }

    // The first value (T{} when the answer is empty).
    template <typename T>
    ORVE_STATUS One(unsigned code, int index, uint32_t first, int32_t count, T *out) const {
        return Into(code, index, first, count, std::span<T>(out, 1));
    }
    template <typename T>
    ORVE_STATUS One(unsigned code, T *out) const {
        return One(code, 0, 0, 1, out);
    }

    int base() const { return base_; }

  private:
    uint32_t key_;
    OrvePeriod p_;
    int base_;
};

// Runs op(record, period) on the current record over the period of the eight times; a public
// entry that takes the times is one call of this.
template <typename Op>
ORVE_STATUS OnCurrent(Op op, int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                      int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    EX_INFO *ex = ex_info_table.current;
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    return op(ex, OrvePeriod{byear, bday, bsec, bnsec, eyear, eday, esec, ensec});
}

// The expand flag a table is loaded with for its format: 1 for a format of 0 or below, else
// the table's own flag (0 for a table per sweep step).
uint8_t ExpandFor(int8_t format, const INST_TBL_INFO &info);

// Reads table t's format for the sensor or status byte `first` (code 63) and the expand flag it
// is loaded with. Format 0 is refused with `type2` for a table per sweep step and with `type0`
// for a numeric table of variable `refused_var`.
ORVE_STATUS TableFormat(const VidfReader &vidf, const INST_TBL_INFO &info, size_t t, uint32_t first,
                        int8_t refused_var, ORVE_STATUS type2, ORVE_STATUS type0, int8_t *format,
                        uint8_t *expand);

// Allocates the block of `total` values (`no_memory` when that fails) and loads in order every
// table of b whose format is 0 or more with ir_get_new_tbl; table j of b is VIDF table
// tables[j]. A table expanded for signed sensor data is then looked up from its middle.
ORVE_STATUS LoadBlock(ORVE_TBL_BLOCK *b, int16_t sensor, std::span<const uint8_t> tables,
                      uint64_t total, ORVE_STATUS no_memory, const OrvePeriod &p);

// Sizes a vector, reporting a failed allocation as false.
template <typename T>
bool Allocate(std::vector<T> *v, size_t n, const T &value = T{}) {
    try {
        v->assign(n, value);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Reads up to n bytes from the descriptor, continuing after short reads: the number read (less
// than n only at the end of the file), or -1 on a read error.
long ReadFull(int fd, uint8_t *buf, size_t n);

// Grows a vector to at least n elements (never shrinks it), reporting a failed allocation as
// false.
template <typename T>
bool GrowTo(std::vector<T> *v, size_t n) {
    if (v->size() >= n)
        return true;
    try {
        v->resize(n);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Closes the data set's header and data files; both descriptors become -1.
void CloseFiles(EX_INFO *ex);

// Makes a record of the table what ir_locate_ex makes of a new one, keeping its data key,
// extension and version (and the caller's data items, which the library never owns): files
// closed, its description to be read again by the next opening, every table, buffer, flag, time
// and inode as at creation. 1, or ORVE_LOCATE_NO_PTR_REC when a record without a PTR_REC cannot
// be given one.
ORVE_STATUS RecordAsNew(EX_INFO *ex);

// The indicator (9 or 12) of a data record of which only n bytes were read, when they reach its
// first header offset; else 1.
int PartialRecordIndicator(const EX_INFO &ex, long n);

// Header year and day into d's sample and set times, then the sample's and the set's times
// (sensor at `index` of the header's list) of the current record.
void SampleTimes(OrveSampleRecord *d, int8_t full_sweep, int16_t sensor, uint16_t index);
// What a new header of the current set gives every kind of record: the header-changed flag, the
// time components, the sample's and the set's times; the header offset is remembered and the
// header-to-check flag cleared. 1, or ORVE_BAD_HEADER for header times out of bounds.
ORVE_STATUS TakeHeader(OrveSampleRecord *d, int16_t sensor, int8_t full_sweep);

// Tensor data: the number of cells of the current description's shape (the product of its
// rank lengths, held at UINT64_MAX; 0 without a valid rank), and the statuses of a tensor read
// (the record and header reads' -49 to -52 become -365, -368, -369, -370).
uint64_t TensorCells(const EX_INFO &ex);
ORVE_STATUS TensorStatus(ORVE_STATUS r);

// Positioning for either kind of caller's record: scalar data take an IDF_DATA (d), tensor data
// a TENSOR_DATA (t); the other pointer is null, and a record of the wrong kind gives -340.
ORVE_STATUS FilePos(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                    TENSOR_DATA *t, int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec,
                    int16_t eyear, int16_t eday, uint32_t esec, uint32_t ensec);
ORVE_STATUS PosPback(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                     TENSOR_DATA *t, int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec,
                     int16_t eyear, int16_t eday, uint32_t esec, uint32_t ensec);

// The current record, or null when there is none or it lacks its PTR_REC.
inline EX_INFO *CurrentRecord() {
    EX_INFO *ex = ex_info_table.current;
    return ex != nullptr && ex->info ? ex : nullptr;
}

// Calls f(id, j, scaled) for each VIDF constant of the data set whose identifier `wanted(id)`
// accepts, j counting the constants of that identifier and scaled holding one value per sensor
// (values x 10^scale); a constant whose values cannot be read ends the walk with the reader's
// code, work arrays that cannot be allocated with `no_memory`.
template <typename Wanted, typename F>
ORVE_STATUS ForConstants(const EX_INFO &ex, const VidfReader &vidf, Wanted wanted,
                         ORVE_STATUS no_memory, F f) {
    if (ex.n_consts == 0)
        return 1;
    const size_t n = ex.n_sensors;
    std::vector<int32_t> values;
    std::vector<int8_t> exponents;
    std::vector<float> scaled;
    if (!Allocate(&values, n) || !Allocate(&exponents, n) || !Allocate(&scaled, n))
        return no_memory;
    int seen[256] = {};
    for (int c = 0; c < ex.n_consts; ++c) {
        uint8_t id = 0;
        ORVE_STATUS r = vidf.One(67, c, 0, 1, &id);
        if (r != 1)
            return r;
        if (!wanted(id))
            continue;
        const int32_t count = static_cast<int32_t>(n);
        if ((r = vidf.Into(71, c, 0, count, std::span<int32_t>(values))) != 1 ||
            (r = vidf.Into(70, c, 0, count, std::span<int8_t>(exponents))) != 1)
            return r;
        for (size_t s = 0; s < n; ++s)
            scaled[s] = static_cast<float>(values[s]) * power_of_ten(exponents[s]);
        if ((r = f(id, seen[id]++, scaled)) != 1)
            return r;
    }
    return 1;
}

// Companion sources of the current record (the main data set): set up those wanted and not yet
// set up (after a successful open), released before a new VIDF is read or at a loss-of-signal
// mark, set up again after it (every kind wanted and missing), and their values for one read
// sample.
ORVE_STATUS SetUpCompanions(const OrvePeriod &p);
// A catalogue answer as the library keeps it: the two paths and the row's begin and end.
ORVE_FILE_ROW FileRow(const char *header, const char *data, const DbFileRow &found);
// The IDF_DATA of the companion sources that FreeCompanions released, by kind (empty for a kind
// without a source).
struct ReleasedSources {
    std::vector<IDF_DATA *> pitch, potential, euler, spin;
};
ReleasedSources FreeCompanions(EX_INFO *ex);
// Without `mark` (a new VIDF) each source takes a new version, so a new record of the table.
// With the sources released at a loss-of-signal mark, each takes the version of its kind's slot
// again: its released record is opened again as a new one and its IDF_DATA are filled again, so
// that the table does not grow with the marks.
ORVE_STATUS RenewCompanions(const EX_INFO &ex, int16_t byear, int16_t bday, int32_t bsec,
                            int32_t bnsec, const ReleasedSources *mark = nullptr);
// Positions a companion source of a real-time main data set the way the main data set was, over
// its range: 1, 0 while the source holds no complete record yet, or a failure of file_pos.
ORVE_STATUS PositionRealTimeSource(const EX_INFO &main, uint32_t key, uint16_t version,
                                   IDF_DATA *first);
ORVE_STATUS CompanionValues(EX_INFO *ex, IDF_DATA *d, int16_t sensor, int8_t advance,
                            int8_t full_sweep);

}  // namespace orve_detail
