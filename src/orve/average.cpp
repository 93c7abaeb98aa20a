// Time-weighted averages of companion sources over the samples of the main data set: the field
// of the pitch-angle source (and the pitch angle computed from it), the spacecraft potential and
// the Euler angles. Every source record contributes in proportion to the part of the sample it
// really covers; values below the undefined threshold contribute nothing.
//
// The three kinds share the reading pattern: per sample step the source's components (three
// field components, one potential, n angles) are read record by record in lockstep, component 0
// deciding whether the record held is consumed and whether the step is done, the others copying
// its decisions; a record that reaches past the sample end is kept for the next step.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::CurrentRecord;
using orve_detail::GrowTo;

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kDayNs = kDayMs * 1000000;
constexpr double kDegree = 0.017453292519943;
// Reopenings of a source within one sample interval (each one a gap in the source's data).
constexpr int kMaxReopens = 16;

constexpr ORVE_STATUS kPitchEndBeforeStart = -292, kPitchFraction = -287;
constexpr ORVE_STATUS kPotEndBeforeStart = -454, kPotFraction = -448;
constexpr ORVE_STATUS kEulerEndBeforeStart = -483, kEulerFraction = -484;
constexpr ORVE_STATUS kOverrideNotFound = -460, kOverrideNoPotential = -461,
                      kOverrideNoTable = -462, kOverrideTables = -463, kOverrideNoMemory = -464,
                      kOverrideFormat = -465;

// A time as whole days since 1 January 1900 and nanoseconds of that day.
struct Abs {
    int64_t day = 0, ns = 0;
};

int64_t Leaps(int64_t year) {
    return year / 4 - year / 100 + year / 400;
}

Abs ToAbs(const OrveInstant &t) {
    const int64_t year = std::max<int32_t>(t.year, 1);
    Abs a;
    a.day = 365 * (year - 1900) + Leaps(year - 1) - Leaps(1899) + (t.day - 1);
    // Whole days come out of the milliseconds and the nanoseconds before they are combined, so
    // that absurd times (a damaged record) cannot overflow.
    a.day += t.milli / kDayMs + t.nano / kDayNs;
    int64_t ns = (t.milli % kDayMs) * 1000000 + t.nano % kDayNs;
    a.day += ns / kDayNs;
    ns %= kDayNs;
    if (ns < 0) {
        ns += kDayNs;
        --a.day;
    }
    a.ns = ns;
    return a;
}

int Compare(const Abs &a, const Abs &b) {
    if (a.day != b.day)
        return a.day < b.day ? -1 : 1;
    return a.ns < b.ns ? -1 : (a.ns > b.ns ? 1 : 0);
}

// a - b in seconds.
double Seconds(const Abs &a, const Abs &b) {
    return static_cast<double>(a.day - b.day) * 86400.0 + static_cast<double>(a.ns - b.ns) * 1e-9;
}

OrveInstant Begin(const CompanionTimes &t) {
    return {t.byear, t.bday, t.bmilli, t.bnano};
}
OrveInstant End(const CompanionTimes &t) {
    return {t.eyear, t.eday, t.emilli, t.enano};
}

// One sample interval of the main data set.
struct Interval {
    OrveInstant sb, se;
};

// Step s's interval from the sweep times of the current record, which all count from d's begin
// day and may pass midnight (ToAbs normalises them). An end before the begin is therefore an
// inverted step whatever days the sample spans, refused with `bad`.
ORVE_STATUS StepInterval(const EX_INFO &ex, const IDF_DATA &d, uint32_t s, ORVE_STATUS bad,
                         Interval *out) {
    out->sb = {d.byear, d.bday, ex.swp_bms[s], ex.swp_bns[s]};
    out->se = {d.byear, d.bday, ex.swp_ems[s], ex.swp_ens[s]};
    return Compare(ToAbs(out->se), ToAbs(out->sb)) < 0 ? bad : 1;
}

// Component 0's need/done decisions on the record held (every companion kind takes them): a
// record that ends after the sample end stays (the step is done); one that ends at it is consumed
// and the step is done; one that ends before it is consumed and the step goes on.
void pitch_etime(CompanionSource *c, const OrveInstant &se) {
    const int cmp = Compare(ToAbs(se), ToAbs(End(c->rec)));
    if (cmp < 0) {
        c->need[0] = 0;
        c->done[0] = 1;
    } else if (cmp == 0) {
        c->need[0] = 1;
        c->done[0] = 1;
    } else {
        c->need[0] = 1;
    }
}

// The record's times into the record (component 0) or component 0's into the component's data.
void TakeTimes(CompanionSource *c, size_t k) {
    IDF_DATA &d = *c->idf[k];
    CompanionTimes &t = c->rec;
    if (k == 0) {
        t = {d.byear, d.bday, d.bmilli, d.bnano, d.eyear, d.eday, d.emilli, d.enano};
        c->saved_frac = 0.0f;
        return;
    }
    d.byear = t.byear;
    d.bday = t.bday;
    d.bmilli = t.bmilli;
    d.bnano = t.bnano;
    d.eyear = t.eyear;
    d.eday = t.eday;
    d.emilli = t.emilli;
    d.enano = t.enano;
}

bool AllDone(const CompanionSource &c) {
    return std::all_of(c.done.begin(), c.done.end(), [](uint8_t f) { return f != 0; });
}

// One sample interval: passes over the components until every one is done. contribute(k, f,
// holds) adds component k's value of the record held with fraction f. An indicator record read
// without values contributes nothing; after a reopening every component reads afresh. A
// real-time source with no complete record yet (3, or 6 after the values of the last record)
// ends the interval with what it has, so nothing waits; the next sample reads again.
template <typename Contribute>
ORVE_STATUS Acquire(CompanionSource *c, const Interval &iv, uint8_t role, Contribute contribute) {
    const size_t n = c->sensors.size();
    if (n == 0 || c->idf.size() < n)
        return 1;
    int reopens = 0;
    while (!AllDone(*c)) {
        for (size_t k = 0; k < n; ++k) {
            if (c->done[k])
                continue;
            ORVE_STATUS read = 1;
            if (c->need[k]) {
                read = read_drec(c->key, c->ext, c->version, c->idf[k], c->sensors[k],
                                 k + 1 == n ? 1 : 0, 0);
                if (read < 0)
                    return read;
                if (read == ORVE_NO_RECORD_YET) {
                    std::fill(c->done.begin(), c->done.end(), 1);
                    return 1;
                }
                TakeTimes(c, k);
                if (c->idf[k]->hdr_change) {
                    for (IDF_DATA *d : c->idf) {
                        ORVE_STATUS r = check_idf_data_memory(c->key, c->ext, c->version, d);
                        if (r != 1)
                            return r;
                    }
                }
            }
            float f = c->saved_frac;
            if (k == 0) {
                f = orve_overlap_fraction(iv.sb, iv.se, Begin(c->rec), End(c->rec));
                c->saved_frac = f;
                pitch_etime(c, iv.se);
            } else {
                c->need[k] = c->need[0];
                c->done[k] = c->done[0];
            }
            const bool holds = c->idf[k]->filled_data != 0;
            const bool indicator = read == ORVE_LOS || read == ORVE_NEXT_FILE;
            if (holds || !indicator) {
                ORVE_STATUS r = contribute(k, f, holds);
                if (r != 1)
                    return r;
            }
            if (read == ORVE_NO_RECORD_AFTER) {
                // The values came, the record after them is not whole yet.
                std::fill(c->done.begin(), c->done.end(), 1);
                return 1;
            }
            if (indicator) {
                bool reopened = false;
                ORVE_STATUS r = pitch_los(c, c->idf[k], iv.se, role, &reopened);
                // A source that ends (its reopening failed, the status holds why) after records
                // that covered the whole step leaves the step finished: it keeps its values.
                if (r != 1 && AllDone(*c))
                    return 1;
                if (r != 1)
                    return r;
                // A source that gives no record here (an indicator without values and nothing
                // to reopen, or reopenings that bring no further record) ends the interval; the
                // next sample reads again.
                if ((!reopened && !holds) || (reopened && ++reopens > kMaxReopens)) {
                    std::fill(c->done.begin(), c->done.end(), 1);
                    return 1;
                }
                if (reopened) {
                    std::fill(c->need.begin(), c->need.end(), 1);
                    std::fill(c->done.begin(), c->done.end(), c->done[0]);
                    break;
                }
            }
        }
    }
    return 1;
}

// The source's value of component k of the record held, converted to units through the kind's
// tables (the source is current).
ORVE_STATUS Convert(CompanionSource *c, size_t k, float *value) {
    const EX_INFO &src = *ex_info_table.current;
    ORVE_STATUS r = convert_to_units(c->key, c->ext, c->version, c->idf[k], c->sensors[k], 1, 0,
                                     c->n_tbls, c->tbls.data(), c->opers.data(), c->work.data(),
                                     src.fill_flag, static_cast<int32_t>(src.fill));
    if (r != 1)
        return r;
    *value = c->work.empty() ? ORVE_FILL_VALUE : c->work[0];
    return 1;
}

// What every kind does around its accumulation of one record: the source made current; the
// number of steps; the interval of each step; the copy of step 0 when all steps share one start;
// a failure stored as the status (count 0), the main data set current again on return.
template <typename Preset, typename Step, typename Copy, typename Output>
ORVE_STATUS FillRecord(CompanionSource *c, uint8_t advance, int8_t full_sweep, IDF_DATA *d,
                       uint16_t *count, ORVE_STATUS end_before_start, Preset preset, Step step,
                       Copy copy, Output output) {
    EX_INFO *main = CurrentRecord();
    if (main == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const uint32_t key = main->data_key;
    const uint16_t version = main->version;
    const char ext[3] = {main->ext[0], main->ext[1], '\0'};
    struct Restore {
        uint32_t key;
        const char *ext;
        uint16_t version;
        ~Restore() { ir_locate_ex(key, ext, version, 0); }
    } restore{key, ext, version};
    *count = 0;
    // A record's first call averages (the source must be usable then); the further sensors of
    // the record take what it averaged, even when the source ended after it. A real-time source
    // that held no complete record when the main data set was positioned is positioned here,
    // by the first record that finds one.
    if (c->fresh) {
        if (c->status != 1 || ir_locate_ex(c->key, c->ext, c->version, 0) != 1)
            return 1;
        if (!ex_info_table.current->positioned &&
            (main->btime_sec >= 0 ||
             orve_detail::PositionRealTimeSource(*main, c->key, c->version,
                                                 c->idf.empty() ? nullptr : c->idf[0]) != 1 ||
             ir_locate_ex(c->key, c->ext, c->version, 0) != 1))
            return 1;
    }
    uint32_t n = 1;
    if (main->smp_id != 2 || full_sweep) {
        const PTR_REC &p = *main->info;
        n = p.n_steps > p.step_index ? p.n_steps - p.step_index : 0;
    }
    n = std::min<uint32_t>(n, static_cast<uint32_t>(main->swp_bms.size()));
    if (c->fresh) {
        c->fresh = 0;
        preset();
        for (uint32_t s = 0; s < n; ++s) {
            Interval iv;
            if (ORVE_STATUS r = StepInterval(*main, *d, s, end_before_start, &iv); r != 1)
                return r;
            if (main->swp_same_time && s > 0) {
                copy(s);
                continue;
            }
            // After the source ended within this record the later steps keep their preset
            // (undefined) values; the finished ones are output.
            if (c->status != 1)
                continue;
            if (ORVE_STATUS r = step(s, iv); r != 1) {
                // The record gets no values, for none of its sensors.
                c->status = r;
                c->fresh = 1;
                return 1;
            }
        }
    }
    if (ORVE_STATUS r = output(n); r != 1)
        return r;
    *count = static_cast<uint16_t>(n);
    if (advance)
        c->fresh = 1;
    return 1;
}

// After a step's passes: each accumulated value divided by its positive weight.
template <typename T>
void Normalise(T *values, float weight) {
    if (weight > 0.0f)
        *values = static_cast<T>(*values / weight);
}

// The five pitch-angle sums of a source, per step and component: start and stop azimuth, the
// two side constants, the field.
using PitchSums = std::array<std::vector<double> *, 5>;
PitchSums PitchSumsOf(PITCH_INFO *pa) {
    return {&pa->start_az, &pa->stop_az, &pa->const4, &pa->const5, &pa->field};
}

// One record of the pitch-angle source into step s: component k's value of the record held
// (fraction f of the step) added, weighted, to the step's sums (PitchSumsOf(pa), taken once per
// step by the caller); no overlap or no value adds nothing.
ORVE_STATUS ir_process_pitch_data(PITCH_INFO *pa, const PitchSums &sums, uint32_t s, size_t k,
                                  float f, bool holds) {
    float v = ORVE_FILL_VALUE;
    if (holds)
        if (ORVE_STATUS c = Convert(pa, k, &v); c != 1)
            return c;
    if (f > 1.0f)
        return kPitchFraction;
    if (f < 0.0f || v < kOrveUndefined)
        return 1;
    const IDF_DATA &src = *pa->idf[k];
    const double q[5] = {src.start_az.empty() ? 0.0 : src.start_az[0],
                         src.stop_az.empty() ? 0.0 : src.stop_az[0], src.const4, src.const5, v};
    const size_t i = 3 * s + k;
    const bool first = pa->weight[i] < 0.0f;
    for (int a = 0; a < 5; ++a)
        (*sums[a])[i] = first ? q[a] * f : (*sums[a])[i] + q[a] * f;
    pa->weight[i] = first ? f : pa->weight[i] + f;
    return 1;
}

// The pitch-angle source's records over step s's interval, averaged per component.
ORVE_STATUS acq_pitch(PITCH_INFO *pa, uint32_t s, const Interval &iv) {
    if (3 * s + 2 >= pa->weight.size())
        return 1;
    const PitchSums sums = PitchSumsOf(pa);
    ORVE_STATUS r = Acquire(pa, iv, 3, [&](size_t k, float f, bool holds) {
        return ir_process_pitch_data(pa, sums, s, k, f, holds);
    });
    if (r != 1)
        return r;
    for (size_t k = 0; k < 3; ++k) {
        for (std::vector<double> *v : sums)
            Normalise(&(*v)[3 * s + k], pa->weight[3 * s + k]);
        pa->done[k] = 0;
    }
    return 1;
}

// The states of a potential step.
constexpr uint8_t kPotOrdinary = 0, kPotFillOnly = 1, kPotPlaceholder = 2;

// One record of the potential source into step s: a record that does not overlap puts the
// VIDF constant in as a placeholder (until a record overlaps); an overlapping record without a
// value leaves the fill value unless another gives one; a value is added, weighted by f.
ORVE_STATUS ir_process_potential_data(POT_INFO *pot, uint32_t s, size_t k, float f, bool holds) {
    double &value = pot->value[s];
    float &weight = pot->weight[s];
    uint8_t &state = pot->state[s];
    float v = pot->constant;
    if (holds)
        if (ORVE_STATUS c = Convert(pot, k, &v); c != 1)
            return c;
    if (f > 1.0f)
        return kPotFraction;
    if (f < 0.0f) {
        if (weight < 0.0f && state != kPotFillOnly) {
            value = pot->constant;
            weight = 1.0f;
            state = kPotPlaceholder;
        }
        return 1;
    }
    if (v < kOrveUndefined) {
        if (state == kPotPlaceholder || weight < 0.0f) {
            value = ORVE_FILL_VALUE;
            weight = -1.0f;
            state = kPotFillOnly;
        }
        return 1;
    }
    if (weight < 0.0f || state == kPotPlaceholder) {
        value = double{v} * f;
        weight = f;
    } else {
        value += double{v} * f;
        weight += f;
    }
    state = kPotOrdinary;
    return 1;
}

// The potential source's records over step s's interval, averaged.
ORVE_STATUS acq_pot(POT_INFO *pot, uint32_t s, const Interval &iv) {
    if (s >= pot->weight.size())
        return 1;
    ORVE_STATUS r = Acquire(pot, iv, 5, [&](size_t k, float f, bool holds) {
        return ir_process_potential_data(pot, s, k, f, holds);
    });
    if (r != 1)
        return r;
    Normalise(&pot->value[s], pot->weight[s]);
    pot->done[0] = 0;
    return 1;
}

}  // namespace

float orve_overlap_fraction(const OrveInstant &sb, const OrveInstant &se, const OrveInstant &rb,
                            const OrveInstant &re) {
    const Abs b = ToAbs(sb), e = ToAbs(se), r0 = ToAbs(rb), r1 = ToAbs(re);
    const double length = Seconds(e, b);
    if (length <= 0.0)
        return Compare(r0, b) <= 0 && Compare(b, r1) <= 0 ? 1.0f : -1.0f;
    const Abs &from = Compare(b, r0) >= 0 ? b : r0;
    const Abs &to = Compare(e, r1) <= 0 ? e : r1;
    const double overlap = Seconds(to, from);
    if (overlap <= 0.0)
        return -1.0f;
    return static_cast<float>(overlap / length);
}

// ---- pitch angles ----

ORVE_STATUS fill_pitch_angles(uint8_t advance, int8_t full_sweep, uint16_t sensor, IDF_DATA *d) {
    EX_INFO *main = CurrentRecord();
    if (main == nullptr || !main->pa_info)
        return ORVE_LOCATE_NOT_FOUND;
    PITCH_INFO *pa = main->pa_info.get();
    const PitchSums sums = PitchSumsOf(pa);
    auto preset = [&] {
        for (std::vector<double> *v : sums)
            std::fill(v->begin(), v->end(), double{ORVE_FILL_VALUE});
        std::fill(pa->weight.begin(), pa->weight.end(), -1.0f);
    };
    auto step = [&](uint32_t s, const Interval &iv) { return acq_pitch(pa, s, iv); };
    auto copy = [&](uint32_t s) {
        if (3 * s + 2 >= pa->weight.size())
            return;
        for (size_t k = 0; k < 3; ++k) {
            for (std::vector<double> *v : sums)
                (*v)[3 * s + k] = (*v)[k];
            pa->weight[3 * s + k] = 1.0f;
            pa->done[k] = 0;
        }
    };
    auto output = [&](uint32_t n) -> ORVE_STATUS {
        if (!GrowTo(&d->pitch_angles, n))
            return -276;
        for (std::vector<float> *v :
             {&d->pa_unit, &d->pa_start_az, &d->pa_stop_az, &d->pa_const4, &d->pa_const5})
            if (!GrowTo(v, 3 * size_t{n}))
                return -320;
        compute_pa(*pa, d->pitch_angles.data(), static_cast<int16_t>(sensor), n, d);
        return 1;
    };
    return FillRecord(pa, advance, full_sweep, d, &d->num_pitch, kPitchEndBeforeStart, preset, step,
                      copy, output);
}

void compute_pa(const PITCH_INFO &pa, float *angles, int16_t sensor, uint32_t n, IDF_DATA *d) {
    const size_t sn = static_cast<size_t>(std::max<int16_t>(sensor, 0));
    const bool have_normal =
        sensor >= 0 && 3 * sn + 2 < pa.normals.size() && sn < pa.norm_len.size();
    for (uint32_t s = 0; s < n; ++s) {
        const size_t i = 3 * size_t{s};
        if (i + 2 >= pa.field.size())
            break;
        const double b[3] = {pa.field[i], pa.field[i + 1], pa.field[i + 2]};
        const bool defined =
            b[0] >= kOrveUndefined && b[1] >= kOrveUndefined && b[2] >= kOrveUndefined;
        const double length = defined ? std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]) : 0.0;
        const double normal = have_normal ? pa.norm_len[sn] : 0.0;
        const double *nv = have_normal ? &pa.normals[3 * sn] : nullptr;
        // A field or normal that is not finite (or too large to square) has no direction: the
        // angle is undefined, as for a zero one.
        double cosine = std::numeric_limits<double>::quiet_NaN();
        if (defined && length > 0.0 && normal > 0.0 && std::isfinite(length) &&
            std::isfinite(normal))
            cosine = -(nv[0] * b[0] + nv[1] * b[1] + nv[2] * b[2]) / (normal * length);
        if (std::isfinite(cosine)) {
            cosine = std::clamp(cosine, -1.0, 1.0);
            angles[s] = static_cast<float>(std::acos(cosine) / kDegree);
            for (int k = 0; k < 3; ++k)
                d->pa_unit[i + k] = static_cast<float>(b[k] / length);
        } else {
            angles[s] = ORVE_FILL_VALUE;
            for (int k = 0; k < 3; ++k)
                d->pa_unit[i + k] = ORVE_FILL_VALUE;
        }
        for (int k = 0; k < 3; ++k) {
            d->pa_start_az[i + k] = static_cast<float>(pa.start_az[i + k]);
            d->pa_stop_az[i + k] = static_cast<float>(pa.stop_az[i + k]);
            d->pa_const4[i + k] = static_cast<float>(pa.const4[i + k]);
            d->pa_const5[i + k] = static_cast<float>(pa.const5[i + k]);
        }
    }
}

ORVE_STATUS pitch_los(CompanionSource *c, IDF_DATA *src, const OrveInstant &se, uint8_t role,
                      bool *reopened) {
    *reopened = false;
    const OrveInstant re{src->eyear, src->eday, src->emilli, src->enano};
    if (Compare(ToAbs(re), ToAbs(se)) > 0)
        return 1;
    uint16_t year = src->eyear, day = src->eday;
    const int64_t ns = int64_t{src->emilli} * 1000000 + src->enano + 1000000;
    int32_t sec = static_cast<int32_t>(ns / 1000000000);
    const uint32_t nsec = static_cast<uint32_t>(ns % 1000000000);
    adjust_time(&year, &day, &sec, 1);
    ORVE_STATUS r = reset_experiment_info(c->key, c->ext, c->version, static_cast<int16_t>(year),
                                          static_cast<int16_t>(day), static_cast<uint32_t>(sec),
                                          nsec, c->eyear, c->eday, static_cast<uint32_t>(c->esec),
                                          static_cast<uint32_t>(c->ensec));
    c->status = r;
    if (ir_locate_ex(c->key, c->ext, c->version, 0) == 1)
        ex_info_table.current->role = role;
    if (r != 1)
        return r;
    r = file_pos(c->key, c->ext, c->version, src, static_cast<int16_t>(year),
                 static_cast<int16_t>(day), sec, nsec, c->eyear, c->eday,
                 static_cast<uint32_t>(c->esec), static_cast<uint32_t>(c->ensec));
    ir_locate_ex(c->key, c->ext, c->version, 0);
    *reopened = r == 1;
    return r;
}

// ---- spacecraft potential ----

ORVE_STATUS ir_orve_potential_values(uint8_t advance, int8_t full_sweep, uint16_t, IDF_DATA *d) {
    EX_INFO *main = CurrentRecord();
    if (main == nullptr || !main->pot_info)
        return ORVE_LOCATE_NOT_FOUND;
    POT_INFO *pot = main->pot_info.get();
    auto preset = [&] {
        std::fill(pot->value.begin(), pot->value.end(), double{ORVE_FILL_VALUE});
        std::fill(pot->weight.begin(), pot->weight.end(), -1.0f);
        std::fill(pot->state.begin(), pot->state.end(), kPotOrdinary);
    };
    auto step = [&](uint32_t s, const Interval &iv) { return acq_pot(pot, s, iv); };
    auto copy = [&](uint32_t s) {
        if (s >= pot->weight.size())
            return;
        pot->value[s] = pot->value[0];
        pot->weight[s] = pot->weight[0];
        pot->state[s] = pot->state[0];
    };
    auto output = [&](uint32_t n) -> ORVE_STATUS {
        if (!GrowTo(&d->potential, n))
            return -455;
        for (uint32_t s = 0; s < n && s < pot->value.size(); ++s)
            d->potential[s] = static_cast<float>(pot->value[s]);
        return 1;
    };
    return FillRecord(pot, advance, full_sweep, d, &d->num_pot, kPotEndBeforeStart, preset, step,
                      copy, output);
}

ORVE_STATUS override_potential_polynomial(uint32_t data_key, const char *ext, uint16_t version,
                                          float slope, float intercept) {
    OrveLocatedScope located;
    if (!located.inherited() && ir_locate_ex(data_key, ext, version, 0) != 1)
        return kOverrideNotFound;
    EX_INFO *ex = ex_info_table.current;
    if (ex == nullptr)
        return kOverrideNotFound;
    if (!ex->pot_wanted)
        return kOverrideNoPotential;
    int count = 0;
    size_t table = 0;
    for (size_t t = 0; t < ex->tbl_info.size(); ++t) {
        if (ex->tbl_info[t].tbl_var == 3 && ex->tbl_info[t].tbl_type != 1) {
            ++count;
            table = t;
        }
    }
    if (count == 0)
        return kOverrideNoTable;
    if (count > 1)
        return kOverrideTables;
    std::vector<uint8_t> formats;
    if (!orve_detail::Allocate(&formats, ex->n_sensors))
        return kOverrideNoMemory;
    const orve_detail::VidfReader vidf(ex->data_key,
                                       {ex->byear, ex->bday, ex->btime_sec, ex->btime_nsec,
                                        ex->eyear, ex->eday, ex->etime_sec, ex->etime_nsec},
                                       0);
    ORVE_STATUS r = vidf.Into(63, static_cast<int>(table), 0, static_cast<int32_t>(ex->n_sensors),
                              std::span<uint8_t>(formats));
    if (r != 1)
        return r;
    for (uint8_t f : formats)
        if (f != 2 && f != 255)
            return kOverrideFormat;
    ex->pot_override = 1;
    ex->pot_coef[0] = slope;
    ex->pot_coef[1] = intercept;
    return 1;
}

// ---- Euler angles ----

ORVE_STATUS ir_orve_euler_angles(uint8_t advance, int8_t full_sweep, uint16_t, IDF_DATA *d) {
    EX_INFO *main = CurrentRecord();
    if (main == nullptr || !main->euler_info)
        return ORVE_LOCATE_NOT_FOUND;
    EULER_INFO *eu = main->euler_info.get();
    const size_t n = static_cast<size_t>(std::max<int16_t>(eu->n_angles, 0));
    auto preset = [&] {
        std::fill(eu->value.begin(), eu->value.end(), ORVE_FILL_VALUE);
        std::fill(eu->weight.begin(), eu->weight.end(), -1.0f);
    };
    auto step = [&](uint32_t s, const Interval &iv) -> ORVE_STATUS {
        if ((s + 1) * n > eu->weight.size())
            return 1;
        ORVE_STATUS r = Acquire(eu, iv, 6, [&](size_t j, float f, bool holds) -> ORVE_STATUS {
            float v = ORVE_FILL_VALUE;
            if (holds)
                if (ORVE_STATUS c = Convert(eu, j, &v); c != 1)
                    return c;
            if (f > 1.0f)
                return kEulerFraction;
            if (f < 0.0f || v < kOrveUndefined)
                return 1;
            const size_t i = s * n + j;
            if (eu->weight[i] < 0.0f) {
                eu->value[i] = v * f;
                eu->weight[i] = f;
            } else {
                eu->value[i] += v * f;
                eu->weight[i] += f;
            }
            return 1;
        });
        if (r != 1)
            return r;
        for (size_t j = 0; j < n; ++j) {
            Normalise(&eu->value[s * n + j], eu->weight[s * n + j]);
            eu->done[j] = 0;
        }
        return 1;
    };
    auto copy = [&](uint32_t s) {
        if ((s + 1) * n > eu->weight.size())
            return;
        for (size_t j = 0; j < n; ++j) {
            eu->value[s * n + j] = eu->value[j];
            eu->weight[s * n + j] = 1.0f;
            eu->done[j] = 0;
        }
    };
    auto output = [&](uint32_t steps) -> ORVE_STATUS {
        if (!GrowTo(&d->euler_angles, steps * n) || !GrowTo(&d->euler_axes, n))
            return -53;
        std::copy_n(eu->value.begin(), std::min(eu->value.size(), steps * n),
                    d->euler_angles.begin());
        std::copy_n(eu->axes.begin(), std::min(eu->axes.size(), n), d->euler_axes.begin());
        return 1;
    };
    uint16_t steps = 0;
    ORVE_STATUS r = FillRecord(eu, advance, full_sweep, d, &steps, kEulerEndBeforeStart, preset,
                               step, copy, output);
    d->num_euler = steps > 0 ? static_cast<uint16_t>(n) : 0;
    return r;
}
