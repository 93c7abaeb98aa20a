// Unit conversion: the operator-code program of table steps, combine steps and math functions
// that turns one kind of a data record's values into physical units, its validation, the per-kind
// converters, and the growth of a caller's record for the current header.
//
// Every value count of a call is bounded by the data set's value limit before anything is
// written; the intermediate buffers and the calibration working array are kept between calls.
#include <algorithm>
#include <new>
#include <numeric>

#include "orve/orve.h"
#include "orve/orve_detail.h"

namespace {

// Failures are the negative codes below and success is 1; the unnamed ORVE_ codes come from the
// library header.
constexpr ORVE_STATUS kNotOpened = -65;
constexpr ORVE_STATUS kNotOpenedCheck = -122;
constexpr ORVE_STATUS kNoOperation = -226;
constexpr ORVE_STATUS kBuffer1Unfilled = -227;
constexpr ORVE_STATUS kNoBufferMemory = -228;
constexpr ORVE_STATUS kBadTable = -229;
constexpr ORVE_STATUS kBadType = -291;
constexpr ORVE_STATUS kAdvancedUnfilled = -442;
constexpr ORVE_STATUS kAdvancedBuffer2 = -443;
constexpr ORVE_STATUS kAdvancedSame = -444;
constexpr ORVE_STATUS kNoCalMemory = -47;
constexpr ORVE_STATUS kCalMismatch = -118;
constexpr ORVE_STATUS kBadMode = -241;
constexpr ORVE_STATUS kModeTableAbsent = -242;
constexpr ORVE_STATUS kModeTableVar = -32;

// Each buffer the chain names is filled with this value before a call. A step that reads part of a
// buffer no step wrote therefore sees a value near the float maximum, not an earlier call's
// result.
constexpr float kPreset = 3.4e38f;
// There are nine intermediate buffers, numbered 1-9, and bit k of a buffer mask stands for buffer
// k, so bit 0 is never set.
constexpr int kBuffers = 9;

// One decoded operator code.
struct Step {
    enum Kind { kTable, kCombine } kind = kTable;
    int dest = 0;  // 0 the working array, else buffer 1-9
    int src = 0;   // combine: the buffer read
    int op = 0;    // table operation 0-9, combine operation 1-5
    int fn = 0;    // math function, 0 none
};

// Splits a code by its digits; kNoOperation, kAdvancedBuffer2 or kAdvancedSame for codes that name
// no operation or buffer.
ORVE_STATUS DecodeStep(int32_t code, Step *s) {
    // Codes below 2000 and 3000-9999 are table steps, 2001-2999 combine buffer 1 into the working
    // array, and 10000-99999 are advanced combines between a source buffer and a destination.
    if (code < 0 || code == 2000 || code == 10000 || code >= 100000)
        return kNoOperation;
    // The thousands digit picks the destination and the last digit the table operation, with the
    // middle digits as the function: 1253 writes buffer 1 with operation 3 and function 25, and
    // 4070 writes buffer 4 with operation 0 and function 7.
    if (code < 2000 || (code >= 3000 && code < 10000)) {
        *s = {Step::kTable, code / 1000, 0, code % 10, (code % 1000) / 10};
        return 1;
    }
    // 2051 gives c = 51, so combine operation 1 reads buffer 1 into the working array and then
    // applies function 5.
    if (code < 3000) {
        const int c = code % 2000;
        *s = {Step::kCombine, 0, 1, c % 10, c / 10};
    } else {
        // 31402 reads buffer 3 into buffer 1 with combine operation 2 and function 40, while 30402
        // writes the working array because destination digit 0 stands for it.
        const int src = code / 10000, dest = (code % 10000) / 1000, c = code % 1000;
        // Buffer 2 may not appear on either side of an advanced combine, and a buffer may not
        // combine into itself.
        if (src == 2 || dest == 2)
            return kAdvancedBuffer2;
        if (src == dest)
            return kAdvancedSame;
        *s = {Step::kCombine, dest, src, c % 10, c / 10};
    }
    // Only combine steps get here, and their last digit must be 1-5, so 2056, whose operation is
    // 6, is refused.
    return s->op >= 1 && s->op <= 5 ? 1 : kNoOperation;
}

// What validation learnt of a chain: which buffers it names (bit k for buffer k).
struct ChainPlan {
    unsigned named = 0;
};

// Checks every step's table index and code before any value is written. Run and RunMode can then
// decode steps without looking at the result.
ORVE_STATUS ValidateChain(const EX_INFO &ex, int8_t n_steps, const int8_t *tbls,
                          const int32_t *codes, ChainPlan *plan) {
    // filled holds the buffers some table step or advanced combine writes, and sources holds the
    // buffers advanced combines read.
    unsigned filled = 0, sources = 0;
    bool reads_buffer1 = false, fills_buffer1 = false, advanced = false;
    for (int i = 0; i < n_steps; ++i) {
        if (tbls[i] < 0 || tbls[i] >= ex.n_tbls)
            return kBadTable;
        Step s;
        if (ORVE_STATUS r = DecodeStep(codes[i], &s); r != 1)
            return r;
        if (s.kind == Step::kTable) {
            // Destination 0 is the working array, which has no buffer bit.
            if (s.dest != 0)
                filled |= 1u << s.dest;
            fills_buffer1 = fills_buffer1 || s.dest == 1;
        } else if (codes[i] < 3000) {
            reads_buffer1 = true;
        } else {
            advanced = true;
            sources |= 1u << s.src;
            if (s.dest != 0)
                filled |= 1u << s.dest;
        }
    }
    // Step order is not checked here, so buffer 1 only has to be filled by some step anywhere in
    // the chain.
    if (reads_buffer1 && !fills_buffer1)
        return kBuffer1Unfilled;
    // For example, 13001 combines buffer 1 into buffer 3 and is refused unless another step writes
    // buffer 1.
    if (advanced && (sources & ~filled) != 0)
        return kAdvancedUnfilled;
    // The union tells PrepareBuffers which buffers to preset.
    plan->named = filled | sources;
    return 1;
}

// Values one call may handle: the data set's sweep length, or its packing for `smp_id` 2.
size_t ValueLimit(const EX_INFO &ex) {
    // For example, swp_len 16 with smp_id 2 and max_packing 64 gives a limit of 64.
    size_t limit = ex.swp_len;
    if (ex.smp_id == 2 && ex.max_packing > 0)
        limit = std::max(limit, static_cast<size_t>(ex.max_packing));
    return limit;
}

// True when a count fits both the limit and the record array that holds it.
bool Fits(size_t count, size_t held, size_t limit) {
    return count <= limit && count <= held;
}

// A set past the end of cal_size counts as zero values.
uint16_t CalCount(const IDF_DATA &d, size_t set) {
    return set < d.cal_size.size() ? d.cal_size[set] : 0;
}

// Values of the calibration sets before `set` in the record.
size_t CalOffset(const IDF_DATA &d, size_t set) {
    // With cal_size {4, 2, 3}, set 2 starts at offset 6.
    size_t offset = 0;
    for (size_t k = 0; k < set && k < d.cal_size.size(); ++k)
        offset += d.cal_size[k];
    return offset;
}

// Checks, for each data type, the counts its converter decodes, copies or writes. Types 4, 5 and
// unlisted types pass unchecked.
ORVE_STATUS CheckCounts(const EX_INFO &ex, const IDF_DATA &d, int8_t type, int8_t cal_set) {
    const size_t limit = ValueLimit(ex);
    bool ok = true;
    switch (type) {
        case 1:
        case 2:
        case 3:
        case 9:
            ok = Fits(d.num_sample, d.sen_data.size(), limit) &&
                 Fits(d.num_swp, d.swp_data.size(), limit) &&
                 Fits(d.num_pot, d.potential.size(), limit);
            if (type == 3)
                ok = ok && CalCount(d, static_cast<size_t>(cal_set)) <= limit;
            break;
        case 6:
            // num_sample is bounded too, because with no pitch angles that many fill values are
            // written.
            ok = Fits(d.num_pitch, d.pitch_angles.size(), limit) && d.num_sample <= limit;
            break;
        case 7:
        case 8:
            // Types 7 and 8 each copy num_angle values from one of the two azimuth arrays, so both
            // must hold that many.
            ok = Fits(d.num_angle, std::min(d.start_az.size(), d.stop_az.size()), limit);
            break;
        default:
            break;
    }
    return ok ? 1 : ORVE_CONV_TOO_MANY;
}

// Each per-sensor array that Run and the converters index must cover the sensor, and its combo
// index must name an existing sensor_combo.
bool SensorUsable(const EX_INFO &ex, int16_t sensor) {
    if (sensor < 0 || sensor >= ex.n_sensors)
        return false;
    const size_t s = static_cast<size_t>(sensor);
    if (s >= ex.combo_index.size() || s >= ex.d_type.size() || s >= ex.tdw_len.size())
        return false;
    const int16_t combo = ex.combo_index[s];
    return combo >= 0 && static_cast<size_t>(combo) < ex.sensor_combo.size();
}

// Every per-set array the calibration converter reads must cover the set.
bool CalSetUsable(const EX_INFO &ex, int8_t set) {
    const CAL_SET_INFO &c = ex.cal_set_info;
    return set >= 0 && set < ex.n_cal_sets && static_cast<size_t>(set) < c.d_type.size() &&
           static_cast<size_t>(set) < c.word_len.size() && static_cast<size_t>(set) < c.use.size();
}

// Returns an empty table (null values) when the size is not positive or the start lies past the
// block. The size is clipped to the values left: start 10, size 8 and 15 values give size 5. The
// origin is tbl_ptr's distance from start, so tbl_ptr 12 gives 2, and a pointer before the start
// gives 0.
OrveTable TableOf(const ORVE_TBL_BLOCK &b, size_t t) {
    if (t >= b.tbl_size.size() || b.tbl_size[t] <= 0 || b.tbl_start[t] >= b.tbl_values.size())
        return {};
    const size_t start = b.tbl_start[t];
    const size_t size = std::min(static_cast<size_t>(b.tbl_size[t]), b.tbl_values.size() - start);
    const size_t origin = b.tbl_ptr[t] >= start ? b.tbl_ptr[t] - start : 0;
    return {b.tbl_values.data() + start, size, origin};
}

// The table operations' format argument, not 0 for a look-up table. A table read whole (format
// 0) or expanded from its coefficients has the expand flag set and is looked up; a table whose
// coefficients are kept as stored (format = their number, flag clear) is a polynomial.
uint8_t LookUp(const ORVE_TBL_BLOCK &b, size_t t) {
    return t < b.tbl_expand.size() && b.tbl_expand[t] != 0 ? 1 : 0;
}

// The count is clipped to the vector's size, so a record count larger than its array reads no
// further.
OrveInput Words(const std::vector<uint32_t> &v, size_t count) {
    return {v.data(), nullptr, std::min(count, v.size())};
}

// The count is taken as given.
OrveInput Floats(const float *v, size_t count) {
    return {nullptr, v, count};
}

// Selects which input rules Run applies and which raw flag of a table it passes.
enum class Kind { kSensor, kSweep, kCal, kPotential };

// One conversion call: the data set, the record, the chain and the buffers.
class Conversion {
  public:
    // buffer_len_ is at least 1. steps_ views the record's sweep words, clipped to the array.
    Conversion(EX_INFO &ex, IDF_DATA &d, int16_t sensor, int8_t n_steps, const int8_t *tbls,
               const int32_t *codes)
        : ex_(ex),
          d_(d),
          sensor_(sensor),
          n_steps_(n_steps),
          tbls_(tbls),
          codes_(codes),
          buffer_len_(std::max<size_t>(ValueLimit(ex), 1)),
          steps_(d.swp_data.data(), std::min<size_t>(d.num_swp, d.swp_data.size())) {}

    // Sizes the buffers (9 x the value limit, grown only) and presets those the chain names. Each
    // buffer holds at least one value: a mode chain writes one whatever the sweep length.
    ORVE_STATUS PrepareBuffers(unsigned named) {
        // With no named buffer, conv_buffers is left untouched and may stay empty. Combine only
        // reads buffers that validation put in the mask.
        if (named == 0)
            return 1;
        std::vector<float> &b = ex_info_table.conv_buffers;
        const size_t need = kBuffers * buffer_len_;
        // Buffer k starts at (k - 1) * buffer_len_. A smaller need reuses the existing storage.
        if (b.size() < need) {
            try {
                b.resize(need);
            } catch (const std::bad_alloc &) {
                return kNoBufferMemory;
            }
        }
        // The preset runs on every call, so values from an earlier call never reach this chain.
        for (int k = 1; k <= kBuffers; ++k)
            if (named & (1u << k))
                std::fill_n(Buffer(k), buffer_len_, kPreset);
        return 1;
    }

    // The chain over `work` (n values) for the sensor, sweep, calibration and potential kinds.
    ORVE_STATUS Run(Kind kind, float *work, int32_t n, size_t cal_extra = 0) {
        // The previous table step's input, start and format, reused by steps whose table variable
        // names no input of its own.
        OrveInput prev{};
        uint32_t prev_start = 0;
        int8_t prev_format = 2;
        bool have_prev = false;
        const SENSOR_COMBO &combo = ex_.sensor_combo[ex_.combo_index[sensor_]];
        for (int i = 0; i < n_steps_; ++i) {
            Step s;
            // ValidateChain has already accepted every code, so the result is not checked here.
            DecodeStep(codes_[i], &s);
            if (s.kind == Step::kCombine) {
                Combine(s, work, n);
                continue;
            }
            const size_t t = static_cast<size_t>(tbls_[i]);
            if (t >= ex_.tbl_info.size())
                continue;
            const INST_TBL_INFO &info = ex_.tbl_info[t];
            const OrveTable table = TableOf(combo, t);
            // Skips tables of type 1, tables ModeDependent() reports, empty tables, and tables
            // with no format or a negative one. The step then changes nothing.
            if (info.tbl_type == 1 || info.ModeDependent() || table.values == nullptr ||
                t >= combo.tbl_fmt.size() || combo.tbl_fmt[t] < 0)
                continue;
            float *dest = s.dest != 0 ? Buffer(s.dest) : work;
            OrveInput input{};
            uint32_t start = 0;
            int8_t format = 2;
            int32_t repeat = -1;  // the converter's own unless a calibration set sets it
            bool reads_dest = false;
            const int var = info.tbl_var;
            // A negative variable names calibration set -var - 1, so -2 means set 1.
            if (var < 0) {
                const size_t set = static_cast<size_t>(-var) - 1;
                if (set >= ex_.n_cal_sets || set >= ex_.cal_set_info.d_type.size() ||
                    set >= ex_.cal_set_info.use.size())
                    continue;
                // Outside packed sampling (smp_id 2), a calibration conversion's value count must
                // equal the set's size.
                if (kind == Kind::kCal && ex_.smp_id != 2 && CalCount(d_, set) != n)
                    return kCalMismatch;
                input = Words(d_.cal_data, d_.cal_data.size());
                // For a calibration conversion, the start moves by the step picked in
                // convert_cal_data, so the table reads the same calibration value that was
                // decoded.
                start = static_cast<uint32_t>(CalOffset(d_, set) +
                                              (kind == Kind::kCal ? cal_extra : 0));
                format = static_cast<int8_t>(ex_.cal_set_info.d_type[set]);
                if (kind == Kind::kSweep)
                    n = d_.num_sample;
                // A calibration conversion reads its set value for value; elsewhere one
                // calibration value serves `use` values (all when 0).
                const int16_t use = static_cast<int16_t>(ex_.cal_set_info.use[set]);
                // For example, use 4 spreads each calibration value over 4 samples, and use 0
                // spreads one value over all n.
                repeat = kind == Kind::kCal ? 1 : use > 0 ? use : n;
            } else if (var == 0 || var == 2) {
                if (kind == Kind::kCal)
                    return kCalMismatch;
                if (var == 0) {
                    input = Words(d_.sen_data, d_.num_sample);
                    format = static_cast<int8_t>(ex_.d_type[sensor_]);
                } else {
                    input = Words(d_.swp_data, d_.num_swp);
                    format = 0;
                }
                if (kind == Kind::kSweep)
                    n = var == 0 ? d_.num_sample : d_.num_swp;
            } else if (var == 3) {
                // A record without potentials leaves this step out.
                if (d_.num_pot == 0)
                    continue;
                if (kind == Kind::kCal)
                    return kCalMismatch;
                input = Floats(d_.potential.data(), d_.num_pot);
                if (kind == Kind::kSweep)
                    n = d_.num_pot;
            } else if (var != 1 && have_prev &&
                       (kind == Kind::kSensor || kind == Kind::kPotential)) {
                // Another variable keeps the previous step's input; on the first step it reads
                // the values processed so far.
                input = prev;
                start = prev_start;
                format = prev_format;
            } else {
                // Variable 1, and any other variable with no earlier input in this kind, reads the
                // destination's current values: what earlier steps produced there, or the preset
                // for an unwritten buffer.
                reads_dest = true;
                if (kind == Kind::kSweep)
                    n = d_.num_swp;
            }
            if (reads_dest)
                input = Floats(dest, static_cast<size_t>(n));
            // Packed sensor or potential data with more than one value uses the whole count as the
            // repeat, and every other case uses 1.
            if (repeat < 0)
                repeat =
                    (kind == Kind::kSensor || kind == Kind::kPotential) && ex_.smp_id == 2 && n != 1
                        ? n
                        : 1;
            prev = input;
            prev_start = start;
            prev_format = format;
            have_prev = true;
            // Tables of type 2 hold one block per sweep step, so 64 entries with swp_len 16 give 4
            // entries per step.
            int32_t entries = combo.tbl_size[t];
            if (info.tbl_type == 2)
                entries = ex_.swp_len > 0 ? entries / ex_.swp_len : 0;
            // The raw flag is chosen by the kind of conversion, from the table's information.
            const uint8_t raw = kind == Kind::kSensor  ? info.sen_raw
                                : kind == Kind::kSweep ? info.swp_raw
                                : kind == Kind::kCal   ? info.cal_raw
                                                       : info.pot_raw;
            // The table operation writes n values to dest from the input at start, then the step's
            // math function, if any, runs on the result.
            tbl_oper[s.op](dest, input, start, table, entries, n, LookUp(combo, t), format, repeat,
                           static_cast<int8_t>(raw), static_cast<int8_t>(ex_.tdw_len[sensor_]),
                           static_cast<int8_t>(info.tbl_type), steps_,
                           static_cast<int16_t>(ex_.swp_len));
            if (s.fn != 0)
                idf_ex_func(static_cast<uint32_t>(s.fn), dest, static_cast<uint32_t>(n), &d_);
        }
        return 1;
    }

    // The chain for mode index m (one value) with the status byte's mode tables.
    ORVE_STATUS RunMode(size_t m, float *work) {
        // A mode index past mode_tbl_info has no mode tables, so its first table step fails.
        const MODE_TBL_INFO *modes = m < ex_.mode_tbl_info.size() ? &ex_.mode_tbl_info[m] : nullptr;
        for (int i = 0; i < n_steps_; ++i) {
            Step s;
            DecodeStep(codes_[i], &s);
            if (s.kind == Step::kCombine) {
                Combine(s, work, 1);
                continue;
            }
            const uint8_t t = static_cast<uint8_t>(tbls_[i]);
            size_t j = 0;
            if (modes != nullptr)
                j = static_cast<size_t>(std::find(modes->tbl_num.begin(), modes->tbl_num.end(), t) -
                                        modes->tbl_num.begin());
            if (modes == nullptr || j >= modes->tbl_num.size())
                return kModeTableAbsent;
            if (t >= ex_.tbl_info.size() || ex_.tbl_info[t].tbl_type == 1)
                continue;
            const INST_TBL_INFO &info = ex_.tbl_info[t];
            // The mode's own variable overrides the table's, and only 4 (the raw mode word) and 5
            // (the value so far) are accepted.
            const int var = j < modes->tbl_var.size() ? modes->tbl_var[j] : info.tbl_var;
            if (var != 4 && var != 5)
                return kModeTableVar;
            const OrveTable table = TableOf(*modes, j);
            if (table.values == nullptr || j >= modes->tbl_fmt.size())
                continue;
            float *dest = s.dest != 0 ? Buffer(s.dest) : work;
            // Variable 4 reads mode word m from the record, and variable 5 reads the single value
            // already in dest.
            const OrveInput input = var == 4 ? Words(d_.mode_data, d_.num_modes) : Floats(dest, 1);
            int32_t entries = modes->tbl_size[j];
            if (info.tbl_type == 2)
                entries = ex_.swp_len > 0 ? entries / ex_.swp_len : 0;
            // Exactly one value is converted, starting at word m for variable 4. Format 2 is the
            // same value Run passes with its float inputs.
            tbl_oper[s.op](
                dest, input, var == 4 ? static_cast<uint32_t>(m) : 0, table, entries, 1,
                LookUp(*modes, j), var == 4 ? 0 : 2, 1, static_cast<int8_t>(info.mode_raw), 0,
                static_cast<int8_t>(info.tbl_type), steps_, static_cast<int16_t>(ex_.swp_len));
            if (s.fn != 0)
                idf_ex_func(static_cast<uint32_t>(s.fn), dest, 1, &d_);
        }
        return 1;
    }

  private:
    // Buffer k, for k from 1 to 9, as laid out by PrepareBuffers.
    float *Buffer(int k) { return ex_info_table.conv_buffers.data() + (k - 1) * buffer_len_; }

    // The combine operation merges n values of the source buffer into the destination, then
    // applies the step's function.
    void Combine(const Step &s, float *work, int32_t n) {
        float *dest = s.dest != 0 ? Buffer(s.dest) : work;
        combine_oper[s.op](dest, Buffer(s.src), n);
        if (s.fn != 0)
            idf_ex_func(static_cast<uint32_t>(s.fn), dest, static_cast<uint32_t>(n), &d_);
    }

    EX_INFO &ex_;
    IDF_DATA &d_;
    int16_t sensor_;
    int8_t n_steps_;
    const int8_t *tbls_;
    const int32_t *codes_;
    size_t buffer_len_;  // values per intermediate buffer
    std::span<const uint32_t> steps_;
};

// Each word is decoded by its own trans_data call at its index, and indexes past the array give
// ORVE_FILL_VALUE.
void Decode(float *out, const std::vector<uint32_t> &words, size_t start, size_t count,
            int8_t format, int8_t width) {
    for (size_t i = 0; i < count; ++i) {
        const size_t at = start + i;
        if (at < words.size())
            trans_data(out + i, words.data(), 1, format, width, static_cast<uint32_t>(at));
        else
            out[i] = ORVE_FILL_VALUE;
    }
}

// This runs after the chain, so the converted value at every position whose raw word equals fill
// is replaced by ORVE_FILL_VALUE.
void FillWhereRaw(float *out, const std::vector<uint32_t> &raw, size_t start, size_t count,
                  int32_t fill) {
    for (size_t i = 0; i < count; ++i)
        if (start + i < raw.size() && raw[start + i] == static_cast<uint32_t>(fill))
            out[i] = ORVE_FILL_VALUE;
}

// The per-kind converters run on the current record with a validated chain.

void convert_sensor_data(Conversion &c, const EX_INFO &ex, IDF_DATA &d, int16_t sensor, float *out,
                         int8_t fill_flag, int32_t fill) {
    // The raw samples are decoded into out, then the chain converts them in place.
    const size_t n = d.num_sample;
    Decode(out, d.sen_data, 0, n, static_cast<int8_t>(ex.d_type[sensor]),
           static_cast<int8_t>(ex.tdw_len[sensor]));
    c.Run(Kind::kSensor, out, static_cast<int32_t>(n));
    if (fill_flag)
        FillWhereRaw(out, d.sen_data, 0, n, fill);
}

void convert_sweep_data(Conversion &c, IDF_DATA &d, float *out) {
    // Sweep words are decoded with format 0 and width 0.
    Decode(out, d.swp_data, 0, d.num_swp, 0, 0);
    c.Run(Kind::kSweep, out, d.num_swp);
}

void convert_potential_data(Conversion &c, IDF_DATA &d, float *out) {
    // Potentials are already floats and are copied without decoding.
    std::copy_n(d.potential.begin(), d.num_pot, out);
    c.Run(Kind::kPotential, out, d.num_pot);
}

ORVE_STATUS convert_cal_data(Conversion &c, const EX_INFO &ex, IDF_DATA &d, int8_t cal_set,
                             float *out, int8_t fill_flag, int32_t fill) {
    const size_t set = static_cast<size_t>(cal_set);
    size_t offset = CalOffset(d, set);
    size_t count = CalCount(d, set);
    size_t extra = 0;
    // A packed single sample takes one calibration value at the sweep step: count 8 with
    // step_index 3 and samp_returned gives index 2. If step_index is 0 and samp_returned is set,
    // the index is -1 and is replaced by the last value, 7.
    if (ex.smp_id == 2 && d.num_sample == 1 && count > 1) {
        int64_t index =
            ex.info ? int64_t{ex.info->step_index} - (ex.info->samp_returned ? 1 : 0) : 0;
        if (index < 0 || static_cast<size_t>(index) >= count)
            index = static_cast<int64_t>(count) - 1;
        extra = static_cast<size_t>(index);
        offset += extra;
        count = 1;
    }
    // The working array holds the set's values and every value the spreading reads.
    std::vector<float> &work = ex_info_table.conv_cal;
    // The working array must hold at least the set's values, one value per sample, and one value
    // in any case.
    const size_t size = std::max<size_t>({count, d.num_sample, 1});
    if (work.size() < size) {
        try {
            work.resize(size);
        } catch (const std::bad_alloc &) {
            return kNoCalMemory;
        }
    }
    // Positions past the decoded values read as fill when the spreading reaches them.
    std::fill(work.begin() + static_cast<std::ptrdiff_t>(count), work.end(), ORVE_FILL_VALUE);
    Decode(work.data(), d.cal_data, offset, count, static_cast<int8_t>(ex.cal_set_info.d_type[set]),
           static_cast<int8_t>(ex.cal_set_info.word_len[set]));
    // extra keeps the chain's calibration step on the same value that was decoded.
    if (ORVE_STATUS r = c.Run(Kind::kCal, work.data(), static_cast<int32_t>(count), extra); r != 1)
        return r;
    if (fill_flag)
        FillWhereRaw(work.data(), d.cal_data, offset, count, fill);
    const size_t n = d.num_sample;
    const int16_t use = static_cast<int16_t>(ex.cal_set_info.use[set]);
    // Each converted value fills r samples, so use 2 over 5 samples with values a, b, c gives a a
    // b b c. With use 0 the first value fills every sample. j is clamped to the array's last
    // entry.
    const size_t r = use > 0 ? static_cast<size_t>(use) : std::max<size_t>(n, 1);
    for (size_t pos = 0, j = 0; pos < n; ++j)
        for (size_t k = 0; k < r && pos < n; ++k)
            out[pos++] = work[std::min(j, work.size() - 1)];
    return 1;
}

ORVE_STATUS convert_mode_data(Conversion &c, IDF_DATA &d, int16_t mode, float *out) {
    // The mode index arrives in the sensor argument.
    if (mode < 0 || mode >= d.num_modes || static_cast<size_t>(mode) >= d.mode_data.size())
        return kBadMode;
    out[0] = static_cast<float>(d.mode_data[static_cast<size_t>(mode)]);
    return c.RunMode(static_cast<size_t>(mode), out);
}

}  // namespace

ORVE_STATUS convert_to_units(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                             int16_t sensor, int8_t data_type, int8_t cal_set, int8_t n_steps,
                             const int8_t *tbl_nums, const int32_t *tbl_oper_codes, float *out,
                             int8_t fill_flag, int32_t fill) {
    // When an enclosing call has already located the data set, that location is reused.
    OrveLocatedScope located;
    if (!located.inherited() && ir_locate_ex(data_key, ext, version, 0) != 1)
        return kNotOpened;
    EX_INFO *ex = ex_info_table.current;
    if (ex == nullptr)
        return kNotOpened;
    // Types 0 and below pass this check and reach the default case, which writes nothing.
    if (data_type > 9)
        return kBadType;
    // Without both arrays the chain has no steps, and each type's output is its decoded or copied
    // values.
    if (tbl_nums == nullptr || tbl_oper_codes == nullptr)
        n_steps = 0;
    ChainPlan plan;
    if (ORVE_STATUS r = ValidateChain(*ex, n_steps, tbl_nums, tbl_oper_codes, &plan); r != 1)
        return r;
    // A null record is replaced by a default-constructed one.
    IDF_DATA empty;
    IDF_DATA &rec = d != nullptr ? *d : empty;
    const bool uses_sensor = data_type == 1 || data_type == 2 || data_type == 3 || data_type == 9;
    if (uses_sensor && !SensorUsable(*ex, sensor))
        return ORVE_CONV_BAD_SENSOR;
    if (data_type == 3 && !CalSetUsable(*ex, cal_set))
        return ORVE_CONV_BAD_CAL_SET;
    if (ORVE_STATUS r = CheckCounts(*ex, rec, data_type, cal_set); r != 1)
        return r;
    Conversion c(*ex, rec, sensor, n_steps, tbl_nums, tbl_oper_codes);
    // Type 5 only copies the quality value and needs no buffers.
    if (data_type >= 1 && data_type != 5 && data_type <= 9)
        if (ORVE_STATUS r = c.PrepareBuffers(plan.named); r != 1)
            return r;

    switch (data_type) {
        case 1:
            convert_sensor_data(c, *ex, rec, sensor, out, fill_flag, fill);
            return 1;
        case 2:
            convert_sweep_data(c, rec, out);
            return 1;
        case 3:
            return convert_cal_data(c, *ex, rec, cal_set, out, fill_flag, fill);
        case 4:
            // The sensor argument is passed as the mode index.
            return convert_mode_data(c, rec, sensor, out);
        case 5:
            out[0] = static_cast<float>(rec.d_qual);
            return 1;
        case 6:
            // With no pitch angles, num_sample fill values are written instead.
            if (rec.num_pitch > 0)
                std::copy_n(rec.pitch_angles.begin(), rec.num_pitch, out);
            else
                std::fill_n(out, rec.num_sample, ORVE_FILL_VALUE);
            return 1;
        case 7:
            std::copy_n(rec.start_az.begin(), rec.num_angle, out);
            return 1;
        case 8:
            std::copy_n(rec.stop_az.begin(), rec.num_angle, out);
            return 1;
        case 9:
            // With no potentials, num_sample fill values are written instead.
            if (rec.num_pot > 0)
                convert_potential_data(c, rec, out);
            else
                std::fill_n(out, rec.num_sample, ORVE_FILL_VALUE);
            return 1;
        default:
            return 1;
    }
}

ORVE_STATUS check_idf_data_memory(uint32_t data_key, const char *ext, uint16_t version,
                                  IDF_DATA *d) {
    EX_INFO *ex = ex_info_table.current;
    // The current data set is reused when its key and version match. ext is not compared.
    if (ex == nullptr || ex->data_key != data_key || ex->version != version) {
        if (ir_locate_ex(data_key, ext, version, 0) != 1)
            return kNotOpenedCheck;
        ex = ex_info_table.current;
    }
    // A null record only locates the data set.
    if (d == nullptr)
        return 1;
    // The arrays the current header needs, each grown by its own size (the reader's growth).
    if (ORVE_STATUS r = ir_check_dependent_on_header(d); r != 1)
        return r;
    // The calibration check runs only after the header-dependent arrays have been grown without
    // error.
    return chk_cal_size(d);
}
