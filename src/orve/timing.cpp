// Record timing: header times to time components, the cursor through a record, and the times of
// samples, sensor sets and sweep steps. Times are a millisecond of day (outside 0..86399999
// until normalised) plus nanoseconds beyond the millisecond, kept in 64 bits so that sums of
// long records and fine time units cannot overflow.
#include <cstdlib>
#include <limits>

#include "orve/orve.h"
#include "orve/orve_detail.h"

namespace {

// Milliseconds in one day; the bound that RollDays, samp_time and the sweep times wrap or step
// days by.
constexpr int64_t kDayMs = 86400000;
// Nanoseconds in one millisecond; the nanosecond parts of the times kept here are brought below
// this by CarryNanoseconds.
constexpr int64_t kMsNs = 1000000;

// 10^n for n from 0 to 18.
int64_t Pow10(int n) {
    // No overflow check: callers keep n at 18 or below, and 10^18 still fits an int64.
    int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// value x 10^n, held at the int64 limits.
int64_t ScaleUp(int64_t value, int n) {
    // Saturates instead of overflowing; a zero value stops at once. Example: value 7, n 3 gives
    // 7000; a value above max/10 before any step returns max.
    int64_t result = value;
    for (int i = 0; i < n && result != 0; ++i) {
        if (result > std::numeric_limits<int64_t>::max() / 10)
            return std::numeric_limits<int64_t>::max();
        if (result < std::numeric_limits<int64_t>::min() / 10)
            return std::numeric_limits<int64_t>::min();
        result *= 10;
    }
    return result;
}

bool LeapYear(int year) {
    // A year divisible by 100 is a leap year only when it is also divisible by 400.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInYear(int year) {
    return LeapYear(year) ? 366 : 365;
}

// Nanoseconds above 999999 move into the milliseconds; negative ones (from negative header
// times finer than a millisecond) borrow from them, so that they fit the unsigned fields.
void CarryNanoseconds(int64_t *ms, int64_t *ns) {
    // Example: ns -1500000 borrows (1500000 + 999999) / 1000000 = 2, so ms drops by 2 and ns
    // becomes 500000; ns 2500000 instead adds 2 to ms and leaves 500000.
    if (*ns > 999999) {
        *ms += *ns / kMsNs;
        *ns %= kMsNs;
    } else if (*ns < 0) {
        const int64_t borrow = (-*ns + kMsNs - 1) / kMsNs;
        *ms -= borrow;
        *ns += borrow * kMsNs;
    }
}

// Assumes ex_info_table.current is set; every public function in this file reads the current
// record through it.
EX_INFO &Current() {
    return *ex_info_table.current;
}

// M of the current header: the step count, or the element count of tensor data.
uint32_t HeaderSteps(const EX_INFO &ex) {
    return ex.header_format == 2 ? ex.info->n_elements : ex.info->n_steps;
}

// A step past the end of the step table reads as 0 instead of out of range.
uint32_t StepValue(const PTR_REC &p, size_t i) {
    return i < p.steps.size() ? p.steps[i] : 0;
}

// Unsigned difference ordered so that it never wraps below zero.
uint32_t AbsDiff(uint32_t a, uint32_t b) {
    return a > b ? a - b : b - a;
}

// The steps a set spans by the data-acquisition method. With `one_step_rule`, a header of one
// step spans one step whatever the method.
uint32_t DaSteps(const EX_INFO &ex, bool one_step_rule) {
    const PTR_REC &p = *ex.info;
    uint32_t m = p.n_steps;
    if (m == 1 && one_step_rule)
        return 1;
    // Method 0 spans the step count and method 1 the sweep length. Method 3 spans the first step
    // gap times the count (steps 10, 14 with m 5 give 20). Any other method spans last minus first
    // (steps 3 to 11 give 8).
    switch (ex.da_method) {
        case 0:
            return m;
        case 1:
            return ex.swp_len;
        case 3:
            return m == 1 ? 1 : AbsDiff(StepValue(p, 1), StepValue(p, 0)) * m;
        default:
            return m == 0 ? 0 : AbsDiff(StepValue(p, m - 1), StepValue(p, 0));
    }
}

// The sample begin and end of samp_time with a given step-index term.
void SampleSpan(const EX_INFO &ex, int16_t sensor, uint16_t sensor_index, int64_t step, int64_t *ms,
                int64_t *ns) {
    // A negative or out-of-range sensor gets no per-sensor offset. No carry is done here; every
    // caller runs CarryNanoseconds on the result.
    const PTR_REC &p = *ex.info;
    int64_t offset = 0;
    if (sensor >= 0 && static_cast<size_t>(sensor) < ex.time_off.size())
        offset = ex.time_off[sensor];
    *ms = int64_t{p.time_ms} + offset + ex.set_off_ms + sensor_index * ex.sen_inc_ms +
          step * ex.swp_inc_ms;
    *ns = ex.set_off_ns + int64_t{p.nano} + sensor_index * ex.sen_inc_ns + step * ex.swp_inc_ns;
}

// The millisecond (within its day), its nanoseconds, and the same as second of day and
// nanoseconds of the second.
void FillTimeOfDay(int64_t ms, int64_t ns, uint32_t *milli, uint32_t *nano, uint32_t *sec,
                   uint32_t *nsec) {
    *milli = static_cast<uint32_t>(ms);
    *nano = static_cast<uint32_t>(ns);
    *sec = static_cast<uint32_t>((ms + ns / kMsNs) / 1000);
    *nsec = static_cast<uint32_t>((ms % 1000) * kMsNs + ns);
}

// Adds whole days of the millisecond into the day (rolling the year) and keeps the remainder.
void RollDays(uint16_t *year, uint16_t *day, int64_t *ms) {
    // Each whole day moves the date forward through adj_yr_day; negative times step it back.
    // Example: 90000000 ms leaves 3600000 and the next day.
    while (*ms >= kDayMs) {
        *ms -= kDayMs;
        adj_yr_day(year, day, 0);
    }
    while (*ms < 0) {
        *ms += kDayMs;
        adj_yr_day(year, day, 1);
    }
}

}  // namespace

// The step's distance from the sweep's first time, in sample durations. With smp_id 2 it is the
// step's place in the returned steps, with method 0 its place in the sweep, and with method 1 the
// step table value itself. Otherwise it is the distance from the first step value, with the sign
// set by whether the steps fall: steps 20, 18, 16 at j 0, s 2 give 20 - 16 = 4.
int64_t orve_detail::SweepStepDelta(const EX_INFO &ex, uint32_t j, uint32_t s) {
    if (ex.smp_id == 2)
        return s;
    if (ex.da_method == 0)
        return int64_t{j} + s;
    const PTR_REC &p = *ex.info;
    const int64_t v = StepValue(p, j + s), first = StepValue(p, 0);
    if (ex.da_method == 1)
        return v;
    return first > StepValue(p, 1) ? first - v : v - first;
}

uint32_t da_steps() {
    return DaSteps(Current(), true);
}

// The value is in units of 10^exponent seconds, so k is how many decimal places lie below a
// millisecond. Example: exponent -6 (microseconds) gives k 3; 1500 becomes 1 ms and 500 * 10^3 =
// 500000 ns.
void inst_time(int32_t value, int8_t exponent, int64_t *ms, int64_t *ns) {
    int k = -3 - exponent;
    if (k > 0) {
        // An exponent below -21 leaves no whole millisecond, and nanoseconds come only from a
        // further division by 10^down.
        if (k > 18) {  // beyond any 32-bit value: nothing reaches a millisecond
            *ms = 0;
            *ns = 0;
            int down = -(exponent + 9);
            if (down <= 18)
                *ns = value / Pow10(down);
            CarryNanoseconds(ms, ns);
            return;
        }
        int64_t p = Pow10(k);
        *ms = value / p;
        // Truncating division makes rem negative for negative values: -1500 at exponent -6 gives
        // ms -1 and ns -500000, which the carry turns into ms -2, ns 500000.
        int64_t rem = value % p;
        int q = exponent + 9;
        // Units finer than a nanosecond are divided down, coarser ones multiplied up.
        if (q >= 0)
            *ns = rem * Pow10(q);
        else
            *ns = rem / Pow10(-q);
        CarryNanoseconds(ms, ns);
    } else {
        *ms = ScaleUp(value, exponent + 3);
        *ns = 0;
    }
}

void time_comp() {
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    // Header times 0 to 3 each have their own unit exponent. The sample duration is times 0 and 1
    // summed; its nanoseconds may pass 999999 until a later carry.
    const int8_t exps[4] = {p.time_exp, ex.data_lat_units, ex.swp_reset_units, ex.sen_reset_units};
    for (int i = 0; i < 4; ++i)
        inst_time(p.time[i], exps[i], &ex.t_ms[i], &ex.t_ns[i]);
    ex.samp_ms = ex.t_ms[0] + ex.t_ms[1];
    ex.samp_ns = ex.t_ns[0] + ex.t_ns[1];

    const int64_t a = ex.sen_a, b = ex.sen_b, e = ex.sen_e;
    const int64_t n = p.n_sensors, m = HeaderSteps(ex);
    const int64_t f = b ? n : 1;
    // Sweep-step increment. With sen_a 1 it is sen_e times the sample duration; with sen_a 0 it is
    // sen_e times (f samples plus time 2). Example: sen_a 0, sen_b 1, sen_e 1, 4 sensors: 4 * samp
    // + t2.
    auto step = [&](int64_t s, int64_t t3) { return e * (a * s + (1 - a) * (f * s + t3)); };
    auto sensor = [&](int64_t s, int64_t t3) {
        // Sensor increment, zero when sen_b is 0. Example: sen_a 1, sen_b 1, sen_e 1, m 3 gives (3
        // - 1 + 1) * samp + t2 = 3 * samp + t2; sen_a 0 gives one sample.
        return b * ((1 - a) * s + a * ((e * m - e + 1) * s + t3));
    };
    ex.swp_inc_ms = step(ex.samp_ms, ex.t_ms[2]);
    ex.swp_inc_ns = step(ex.samp_ns, ex.t_ns[2]);
    ex.sen_inc_ms = sensor(ex.samp_ms, ex.t_ms[2]);
    ex.sen_inc_ns = sensor(ex.samp_ns, ex.t_ns[2]);
}

void adv_tm_ptrs(int8_t full_sweep) {
    EX_INFO &ex = Current();
    PTR_REC &p = *ex.info;
    const uint32_t m = HeaderSteps(ex);
    const uint32_t n = p.n_sensors;
    // The cursor moves a whole sweep per call unless smp_id is 2 without a full sweep, when it
    // moves one step.
    const uint32_t steps = (ex.smp_id != 2 || full_sweep) ? m : 1;
    auto next_set = [&p]() {
        ++p.set_index;
        p.new_set = 1;
    };
    auto next_sensor = [&]() {
        if (++p.sensor_index >= n) {
            p.sensor_index = 0;
            return true;
        }
        return false;
    };
    // Modes 0 and the default step both steps and sensors. Mode 0 exhausts the steps before moving
    // to the next sensor; the default moves through the sensors first. Modes 1 and 5 move only
    // sensors, modes 3 and 7 start a new set on every call, and modes 2 and 6 move only steps.
    switch (ex.sen_mode) {
        case 0:
            p.step_index += steps;
            if (p.step_index >= m) {
                p.step_index = 0;
                if (next_sensor())
                    next_set();
            }
            break;
        case 1:
        case 5:
            if (next_sensor())
                next_set();
            break;
        case 2:
        case 6:
            // Without smp_id 2, one call in modes 2 and 6 consumes the whole set.
            if (ex.smp_id != 2) {
                next_set();
                break;
            }
            p.step_index += full_sweep ? m : 1;
            if (p.step_index >= m) {
                p.step_index = 0;
                next_set();
            }
            break;
        case 3:
        case 7:
            next_set();
            break;
        default:
            if (next_sensor()) {
                p.step_index += (ex.smp_id == 2 && !full_sweep) ? 1 : m;
                if (p.step_index >= m) {
                    p.step_index = 0;
                    next_set();
                }
            }
            break;
    }
}

void reset_set() {
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    const int64_t n = p.n_sensors, m = HeaderSteps(ex);
    int64_t k;
    if (ex.header_format == 2)
        k = p.n_elements;
    else if (ex.smp_id == 2)
        k = p.n_steps;
    else
        k = DaSteps(ex, true);
    // The next set begins after n - 1 sensor increments, k - 1 sweep increments, both reset times
    // and one sample. k is the element count for tensor data, the step count with smp_id 2, and
    // otherwise the span of the acquisition method.
    ex.set_off_ms +=
        (n - 1) * ex.sen_inc_ms + (k - 1) * ex.swp_inc_ms + ex.t_ms[2] + ex.t_ms[3] + ex.samp_ms;
    ex.set_off_ns +=
        (n - 1) * ex.sen_inc_ns + (k - 1) * ex.swp_inc_ns + ex.t_ns[2] + ex.t_ns[3] + ex.samp_ns;
    // The set's size, rounded up to whole bytes, decides where the next set starts.
    uint64_t cal = 0;
    for (uint32_t c : p.cal_count)
        cal += c;
    // Example: 1 sensor, 3 steps, no calibration, width 4 gives 12 bits, which round up to a
    // 16-bit advance.
    uint64_t bits = (static_cast<uint64_t>(n * m) + cal) * p.width;
    ex.bit_offset += static_cast<uint32_t>((bits + 7) / 8 * 8);
}

void samp_time(uint32_t n, int16_t sensor, uint32_t step, uint16_t sensor_index) {
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    ex.bday_back = ex.eday_back = 0;
    SampleSpan(ex, sensor, sensor_index, step, &ex.bmilli, &ex.bnano);
    CarryNanoseconds(&ex.bmilli, &ex.bnano);
    // Only one day is added back; read_drec_times then steps the date back through bday_back.
    if (ex.bmilli < 0) {
        ex.bmilli += kDayMs;
        ex.bday_back = 1;
    }

    // With sen_e 0 a sample ends one sample duration after it begins. Otherwise the end uses a
    // step term: the next step for a single smp_id 2 step, the whole step count with smp_id 2, or
    // else the method's span without the one-step rule.
    if (ex.sen_e == 0) {
        ex.emilli = ex.bmilli + ex.samp_ms;
        ex.enano = ex.bnano + ex.samp_ns;
        ex.eday_back = ex.bday_back;
    } else {
        int64_t k;
        if (ex.smp_id == 2)
            k = n == 1 ? int64_t{step} + 1 : p.n_steps;
        else
            k = DaSteps(ex, false);
        SampleSpan(ex, sensor, sensor_index, k, &ex.emilli, &ex.enano);
        CarryNanoseconds(&ex.emilli, &ex.enano);
        if (ex.emilli < 0) {
            ex.emilli += kDayMs;
            ex.eday_back = 1;
        }
    }
    // Needed for the sen_e 0 branch, where bnano plus samp_ns can pass 999999.
    CarryNanoseconds(&ex.emilli, &ex.enano);
}

void set_time(OrveSampleRecord *d, int8_t full_sweep, int16_t sensor, uint16_t sensor_index) {
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    for (int i = 0; i < 4; ++i) {
        d->t_ms[i] = static_cast<uint32_t>(ex.t_ms[i]);
        d->t_ns[i] = static_cast<uint32_t>(ex.t_ns[i]);
    }
    uint32_t n;
    // Tensor data and single-step returns count one step; otherwise the steps left in the sweep
    // from the cursor.
    if (ex.header_format == 2 || (ex.smp_id == 2 && !full_sweep))
        n = 1;
    else
        n = p.step_index < p.n_steps ? p.n_steps - p.step_index : 0;
    samp_time(n, sensor, p.step_index, sensor_index);
}

void sen_set_time(OrveSampleRecord *d) {
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    int64_t bms = int64_t{p.time_ms} + ex.set_off_ms;
    int64_t bns = ex.set_off_ns + int64_t{p.nano};
    CarryNanoseconds(&bms, &bns);

    int64_t k = 1;
    // The sweep term uses one increment for tensor data or smp_id 2 with max_packing 1, and
    // n_steps - 1 increments otherwise.
    if (ex.header_format != 2 && !(ex.smp_id == 2 && ex.max_packing == 1))
        k = int64_t{p.n_steps} - 1;
    const int64_t n = p.n_sensors;
    int64_t ems =
        bms + k * ex.swp_inc_ms + (n - 1) * ex.sen_inc_ms + ex.samp_ms + ex.t_ms[2] + ex.t_ms[3];
    int64_t ens =
        bns + k * ex.swp_inc_ns + (n - 1) * ex.sen_inc_ns + ex.samp_ns + ex.t_ns[2] + ex.t_ns[3];
    CarryNanoseconds(&ems, &ens);

    d->sbyear = d->seyear = p.year;
    d->sbday = d->seday = p.day;
    // Both begin and end start from the header date, and RollDays moves each date by the whole
    // days in its milliseconds.
    RollDays(&d->sbyear, &d->sbday, &bms);
    RollDays(&d->seyear, &d->seday, &ems);
    d->sbmilli = static_cast<uint32_t>(bms);
    d->sbnano = static_cast<uint32_t>(bns);
    d->semilli = static_cast<uint32_t>(ems);
    d->senano = static_cast<uint32_t>(ens);
}

void read_drec_times(OrveSampleRecord *d) {
    EX_INFO &ex = Current();
    // Applies the day-back flags left by samp_time before rolling the remaining whole days.
    if (ex.bday_back)
        adj_yr_day(&d->byear, &d->bday, 1);
    if (ex.eday_back)
        adj_yr_day(&d->eyear, &d->eday, 1);
    int64_t bms = ex.bmilli, ems = ex.emilli;
    RollDays(&d->byear, &d->bday, &bms);
    RollDays(&d->eyear, &d->eday, &ems);
    FillTimeOfDay(bms, ex.bnano, &d->bmilli, &d->bnano, &d->bsec, &d->bnsec);
    FillTimeOfDay(ems, ex.enano, &d->emilli, &d->enano, &d->esec, &d->ensec);
}

ORVE_STATUS ir_compute_sweep_times(int16_t sensor, uint32_t n_steps) {
    EX_INFO &ex = Current();
    const PTR_REC &p = *ex.info;
    ex.swp_bms.assign(n_steps, 0);
    ex.swp_bns.assign(n_steps, 0);
    ex.swp_ems.assign(n_steps, 0);
    ex.swp_ens.assign(n_steps, 0);
    const uint32_t j = p.step_index;
    // Every step time is counted from the sample's begin day (the day the IDF_DATA's begin lies
    // on), so a step or an end after midnight passes 86400000 ms instead of wrapping onto that
    // day. The sample times count from the header day, less a day when their day-back carry is
    // set; `shift` is the begin day's distance from the header day.
    const auto from_header_day = [](int64_t ms, uint8_t back) { return back ? ms - kDayMs : ms; };
    const int64_t begin = from_header_day(ex.bmilli, ex.bday_back);
    // Floor of the begin day as a multiple of a day. Example: bmilli 82800000 with bday_back gives
    // begin -3600000, shift -86400000 and base 82800000.
    const int64_t shift =
        (begin >= 0 ? begin / kDayMs : -((-begin + kDayMs - 1) / kDayMs)) * kDayMs;
    const auto from_begin_day = [&](int64_t ms, uint8_t back) {
        return from_header_day(ms, back) - shift;
    };
    const int64_t base = begin - shift;

    // Modes 1 and 3 give every step the sample's own begin and end.
    if (ex.sen_mode == 1 || ex.sen_mode == 3) {
        const int64_t end = from_begin_day(ex.emilli, ex.eday_back);
        for (uint32_t s = 0; s < n_steps; ++s) {
            ex.swp_bms[s] = base;
            ex.swp_bns[s] = ex.bnano;
            ex.swp_ems[s] = end;
            ex.swp_ens[s] = ex.enano;
        }
        ex.swp_ends_given = 1;
    } else if (ex.sen_mode != 0 && ex.sen_mode != 2) {
        {
            orve_detail::SampleTimesKeeper keep(ex);
            for (uint32_t s = 0; s < n_steps; ++s) {
                // Each step's begin and end come from a full samp_time for that step; samp_time
                // overwrites the current record's sample times.
                samp_time(n_steps, sensor, j + s, p.sensor_index);
                ex.swp_bms[s] = from_begin_day(ex.bmilli, ex.bday_back);
                ex.swp_bns[s] = ex.bnano;
                ex.swp_ems[s] = from_begin_day(ex.emilli, ex.eday_back);
                ex.swp_ens[s] = ex.enano;
            }
        }
        ex.swp_ends_given = 1;
    } else {
        // The sample duration is carried first so that the step multiples add whole milliseconds
        // and nanoseconds apart.
        int64_t s_ms = ex.samp_ms, s_ns = ex.samp_ns;
        CarryNanoseconds(&s_ms, &s_ns);
        for (uint32_t s = 0; s < n_steps; ++s) {
            const int64_t d_s = orve_detail::SweepStepDelta(ex, j, s);
            int64_t ms = base + d_s * s_ms, ns = ex.bnano + d_s * s_ns;
            CarryNanoseconds(&ms, &ns);
            ex.swp_bms[s] = ms;
            ex.swp_bns[s] = ns;
        }
        // Each step ends where the next begins; only the last step needs an end of its own.
        for (uint32_t s = 0; s + 1 < n_steps; ++s) {
            ex.swp_ems[s] = ex.swp_bms[s + 1];
            ex.swp_ens[s] = ex.swp_bns[s + 1];
        }
        if (n_steps > 0) {
            uint32_t last = n_steps - 1;
            // A single method-0 step ends one sample after its begin; otherwise the last step ends
            // at the sample's end.
            if (n_steps == 1 && ex.da_method == 0) {
                int64_t ms = ex.swp_bms[0] + s_ms, ns = ex.swp_bns[0] + s_ns;
                CarryNanoseconds(&ms, &ns);
                ex.swp_ems[0] = ms;
                ex.swp_ens[0] = ns;
            } else {
                // The sample's end on the same basis: base + (end - begin).
                ex.swp_ems[last] = from_begin_day(ex.emilli, ex.eday_back);
                ex.swp_ens[last] = ex.enano;
            }
        }
        ex.swp_ends_given = 0;
    }
    ex.swp_same_time = 1;
    // Stays 1 for zero or one step, or when every begin matches step 0's.
    for (uint32_t s = 1; s < n_steps; ++s)
        if (ex.swp_bms[s] != ex.swp_bms[0] || ex.swp_bns[s] != ex.swp_bns[0])
            ex.swp_same_time = 0;
    return 1;
}

void last_time_val(OrveSampleRecord *d) {
    const EX_INFO &ex = Current();
    // Double modulo keeps negative times inside the day: -3600000 becomes 82800000. The date
    // fields are left as they are.
    auto within_day = [](int64_t ms) { return ((ms % kDayMs) + kDayMs) % kDayMs; };
    FillTimeOfDay(within_day(ex.bmilli), ex.bnano, &d->bmilli, &d->bnano, &d->bsec, &d->bnsec);
    FillTimeOfDay(within_day(ex.emilli), ex.enano, &d->emilli, &d->enano, &d->esec, &d->ensec);
}

void adj_yr_day(uint16_t *year, uint16_t *day, int back) {
    if (back) {
        // Day 0 is treated like day 1; stepping back from it gives the previous year's last day,
        // 365 or 366.
        if (*day <= 1) {
            --*year;
            *day = static_cast<uint16_t>(DaysInYear(*year));
        } else {
            --*day;
        }
    } else {
        ++*day;
        if (*day > DaysInYear(*year)) {
            ++*year;
            *day = 1;
        }
    }
}

void adjust_time(uint16_t *year, uint16_t *day, int32_t *time, int unit) {
    // Unit 1 counts seconds; any other unit counts milliseconds. Example: -10 with unit 1 becomes
    // 86390 on the day before.
    const int32_t one_day = unit == 1 ? 86400 : 86400000;
    while (*time < 0) {
        *time += one_day;
        adj_yr_day(year, day, 1);
    }
    while (*time >= one_day) {
        *time -= one_day;
        adj_yr_day(year, day, 0);
    }
}
