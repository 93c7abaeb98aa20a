// Companion sources: the set-up of the pitch-angle, potential, Euler-angle and start-of-spin
// companions of a data set (source keys, table lists, VIDF constants, the source data set opened
// with its own version), their positioning with the main data set, their renewal for a new VIDF,
// their release, the constants written into records in place of a source, and the class of the
// pitch-angle companion that the converter asks for.
//
// Every failure after a companion's record exists goes into its status, so that the main data
// set still opens; the main data set is made current again before any operation here returns.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "catalogue/catalogue.h"
#include "orve/orve.h"
#include "orve/orve_detail.h"
#include "orve/orve_testing.h"

using orve_detail::Allocate;
using orve_detail::CurrentRecord;
using orve_detail::VidfReader;

namespace {

// The VIDF field codes, status codes and role of one kind.
struct Kind {
    // The code is added to a base read from the VIDF; every status that ReadList and TableList
    // derive from the reader (base minus one, two or four) hangs off this value.
    int base;  // translation base of the reader's codes (-811 -> base)
    // These are the VIDF field codes of the defined flag, the format and the first of the five
    // source names, followed by the width of each name field. A zero width lets SourceKey read a
    // name up to 4096 bytes, and a zero format code means the kind has no format field to check.
    unsigned defined, format, first_name, names_width;
    // These are the field codes of the table count, the table numbers and the operator codes that
    // TableList reads; they are zero for a kind without tables.
    unsigned n_tbls, tbls, opers;
    // These are the statuses for a source that is not scalar, for a format other than 0 or 1, and
    // for table or work arrays that cannot be allocated.
    ORVE_STATUS non_scalar, bad_format, no_tables;
    // The role is written into the source's record when OpenSource opens it or when PositionSource
    // flags it as positioned.
    uint8_t role;
};

// Pitch is the only kind whose defined code is 22, so its defined read in DataSource passes 1
// where the others pass -1. It is also the only kind with a nonzero name width.
constexpr Kind kPitch{-280, 22, 35, 36, 21, 42, 43, 44, -286, -96, -278, 3};
constexpr Kind kPotential{-25, 98, 99, 100, 0, 106, 107, 108, -447, -95, -446, 5};
constexpr Kind kEuler{-485, 82, 94, 84, 0, 91, 92, 93, -482, -475, -474, 6};
// Spin has a format code of zero, so DataSource goes straight from the defined flag to the source
// names. Its table codes are zero too, and nothing here calls TableList for it.
constexpr Kind kSpin{-428, 119, 0, 120, 0, 0, 0, 0, -427, 0, -425, 4};

// These are the allocation failures of the companion records and their arrays, returned by the
// ir_alloc_* functions; get_unit_normals and ir_get_pitch_angle_constants also pass kNormals as
// their no-memory status.
constexpr ORVE_STATUS kPitchRecord = -277, kNormals = -289, kPitchArrays = -290;
constexpr ORVE_STATUS kPotRecord = -449, kPotArrays = -451;
constexpr ORVE_STATUS kEulerRecord = -472, kEulerArrays = -476, kEulerIdf = -481;
constexpr ORVE_STATUS kSpinRecord = -425;
// These statuses come back when VIDF constants are still at or below kOrveUndefined after they are
// read.
constexpr ORVE_STATUS kNormalUndefined = -288, kPitchConstants = -327;
// These statuses come back when the Euler constants do not match n_angles, with too few or too
// many angle or axis constants.
constexpr ORVE_STATUS kFewerAngles = -477, kFewerAxes = -478, kMoreAngles = -479, kMoreAxes = -480;
// EulerSetUp stores this status when the VIDF lists zero angles.
constexpr ORVE_STATUS kEulerNoAngles = -492;
// pitch_angle_source_status returns this when the data set cannot be located.
constexpr ORVE_STATUS kStatusNotFound = -207;
// ir_position_companions returns one of these when a kind's source fails to be positioned.
constexpr ORVE_STATUS kPosPitch = -285, kPosSpin = -433, kPosPot = -453, kPosEuler = -59;
// Constant identifiers.
constexpr int kNormalX = 6, kPitchConstant = 11, kEulerAngle = 12, kEulerAxis = 13;

// Makes the main data set current again when it goes out of scope.
class MainCurrent {
  public:
    // The key, version and two extension characters are copied and terminated, so Restore never
    // reads the main record again.
    explicit MainCurrent(const EX_INFO &main)
        : key_(main.data_key), version_(main.version), ext_{main.ext[0], main.ext[1], '\0'} {}
    // Restore also runs on every early return of the set-ups, so the main data set is current
    // whichever way they leave.
    ~MainCurrent() { Restore(); }
    MainCurrent(const MainCurrent &) = delete;
    MainCurrent &operator=(const MainCurrent &) = delete;
    // A caller may run this by hand before reading the main record; the destructor then locates
    // the same record once more.
    void Restore() const { ir_locate_ex(key_, ext_, version_, 0); }

  private:
    uint32_t key_;
    uint16_t version_;
    char ext_[3];
};

// For a scalar record (smp_id 2) this is the maximum packing, with a negative value taken as zero;
// for any other record it is the sweep length.
uint32_t MaxSteps(const EX_INFO &ex) {
    return ex.smp_id == 2 ? static_cast<uint32_t>(std::max<int16_t>(ex.max_packing, 0))
                          : ex.swp_len;
}

// The five source names (codes first .. first + 4), each cut at its first blank; text fields
// of a binary description are fixed records without a terminator, so at most `width` bytes.
ORVE_STATUS SourceKey(const Kind &k, uint32_t data_key, const OrvePeriod &p, uint32_t *source) {
    // The reader is built over the given data key and period; its codes translate from the kind's
    // base.
    const VidfReader vidf(data_key, p, k.base);
    std::string names[5];
    for (unsigned i = 0; i < 5; ++i) {
        std::vector<const char *> text;
        ORVE_STATUS r = vidf.Values(k.first_name + i, 0, 0, 1, &text);
        // A failure on any of the five names is returned before the catalogue is asked, and the
        // output key is left untouched.
        if (r != 1)
            return r;
        // A read that gives no value, or a null one, counts as an empty name.
        const char *name = text.empty() || text[0] == nullptr ? "" : text[0];
        const size_t limit = k.names_width ? k.names_width : 4096;
        // strnlen stops at the field width, so a name without a terminator is not read past its
        // field.
        names[i].assign(name, strnlen(name, limit));
        // When there is no blank, find returns npos and substr keeps the whole name.
        names[i] = names[i].substr(0, names[i].find(' '));
    }
    // Any result other than 1 zeroes the key and is returned as the status.
    int r = dbGetDataKey(names[0].c_str(), names[1].c_str(), names[2].c_str(), names[3].c_str(),
                         names[4].c_str(), source);
    if (r != 1)
        *source = 0;
    return static_cast<ORVE_STATUS>(r);
}

// The source key is zero with status 1 when the defined flag is zero or the format is zero. A read
// failure returns its own status and also leaves the key at zero.
ORVE_STATUS DataSource(const Kind &k, uint32_t data_key, const OrvePeriod &p, uint32_t *source) {
    *source = 0;
    const VidfReader vidf(data_key, p, k.base);
    uint8_t defined = 0;
    // The fourth argument is 1 only for the pitch kind, as the constant table gives; every other
    // kind passes -1.
    ORVE_STATUS r = vidf.One(k.defined, 0, 0, k.defined == 22 ? 1 : -1, &defined);
    if (r != 1)
        return r;
    if (defined == 0)
        return 1;
    // For spin this check is skipped because its format code is zero.
    if (k.format != 0) {
        int16_t format = 0;
        if ((r = vidf.One(k.format, &format)) != 1)
            return r;
        if (format == 0)
            return 1;
    }
    return SourceKey(k, data_key, p, source);
}

// Reads a count-sized list: the first n values, each in [lo, hi]. Fewer values than n give the
// kind's "not defined" code, a value outside the range its "too many"/"bad table" code.
template <typename T, typename Out>
ORVE_STATUS ReadList(const VidfReader &vidf, unsigned code, size_t n, int64_t lo, int64_t hi,
                     ORVE_STATUS out_of_range, std::vector<Out> *out) {
    // ReadList writes into an out vector that must already hold at least n elements, since it
    // indexes the vector rather than appending to it.
    std::vector<T> values;
    // The reader is asked for n values from index 0, but it may give back fewer.
    ORVE_STATUS r = vidf.Values(code, 0, 0, static_cast<int32_t>(n), &values);
    if (r != 1)
        return r;
    // For example, with the pitch base of -280 a short list gives -284.
    if (values.size() < n)
        return static_cast<ORVE_STATUS>(vidf.base() - 4);
    // Only the first n values are checked and copied. The first value outside the range stops the
    // copy, and the elements before it are kept.
    for (size_t i = 0; i < n; ++i) {
        if (values[i] < lo || values[i] > hi)
            return out_of_range;
        (*out)[i] = static_cast<Out>(values[i]);
    }
    return 1;
}

// The table list of a kind: count, table numbers (one byte each) and operator codes.
ORVE_STATUS TableList(const Kind &k, const OrvePeriod &p, CompanionSource *c) {
    // The table list is read from the current record's data key, and the period is taken from the
    // caller.
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const VidfReader vidf(ex->data_key, p, k.base);
    int16_t count = 0;
    ORVE_STATUS r = vidf.One(k.n_tbls, &count);
    // The list is emptied before the read result is checked, so a failure or a zero count leaves
    // no tables behind.
    c->n_tbls = 0;
    c->tbls.clear();
    c->opers.clear();
    if (r != 1)
        return r;
    // A count of zero or less means the kind has no tables, and that is not a failure.
    if (count <= 0)
        return 1;
    // The count is kept in one signed byte.
    if (count > INT8_MAX)
        return static_cast<ORVE_STATUS>(k.base - 1);
    const size_t n = static_cast<size_t>(count);
    // Both vectors must have n elements before ReadList indexes them; a failed allocation returns
    // the kind's no_tables status.
    if (!Allocate(&c->tbls, n) || !Allocate(&c->opers, n))
        return k.no_tables;
    // Table numbers must lie in [0, 127], and one outside gives base minus two. Operator codes
    // take the whole int32 range, so none of them is rejected.
    if ((r = ReadList<int16_t>(vidf, k.tbls, n, 0, INT8_MAX, static_cast<ORVE_STATUS>(k.base - 2),
                               &c->tbls)) != 1 ||
        (r = ReadList<int32_t>(vidf, k.opers, n, INT32_MIN, INT32_MAX, 0, &c->opers)) != 1)
        return r;
    // The count is stored only after both lists have been read, so n_tbls stays at zero after any
    // failure.
    c->n_tbls = static_cast<int8_t>(count);
    return 1;
}

// Calls f(id, j, values) for each VIDF constant whose identifier is in [lo, hi].
template <typename F>
ORVE_STATUS ForConstants(const EX_INFO &ex, const VidfReader &vidf, int lo, int hi,
                         ORVE_STATUS no_memory, F f) {
    // This wraps the identifier range in a predicate for the general constant walk, and passes
    // through the no-memory status and the callback.
    return orve_detail::ForConstants(
        ex, vidf, [lo, hi](int id) { return id >= lo && id <= hi; }, no_memory, f);
}

// A set-up again after a loss-of-signal mark (null for every other set-up): the IDF_DATA the
// source had when the mark released it, one per source sensor.
using AfterMark = std::vector<IDF_DATA *>;

// Takes the source's version: the slot's when a reset re-opens the data set or a loss-of-signal
// mark sets the source up again, and the slot was filled; else a new one, stored in the slot.
uint16_t SourceVersion(uint16_t *slot, const AfterMark *again) {
    // The stored version is reused only when it has been set and either a reset is running or this
    // set-up follows a mark. A plain set-up always takes a new number from get_vnum and overwrites
    // the slot.
    if ((ex_info_table.resetting || again != nullptr) && *slot != kOrveVersionUnset)
        return *slot;
    uint16_t v = 0;
    get_vnum(&v);
    *slot = v;
    return v;
}

// Opens the source data set over the period with its own version, marks its sensors and gives
// each an IDF_DATA; the source must be scalar. The status of the companion. After a
// loss-of-signal mark the source's record, which the mark released, is opened again as a new
// record would be, and the IDF_DATA it had are taken again as new ones, so that marks do not add
// records and IDF_DATA to the table. The record is made new as a whole rather than prepared as a
// reset prepares one: the release freed its description's tables and its sensor marks, which
// must be read and set again, and a real-time source must take its current files again, which
// a kept inode would refuse.
ORVE_STATUS OpenSource(const Kind &k, const OrvePeriod &p, CompanionSource *c,
                       const AfterMark *again) {
    ORVE_STATUS r;
    // This runs only after a mark. If the released record still carries los 1 and has no open file
    // (fdh -1), RecordAsNew is run on it first, and its failure is returned.
    if (again != nullptr && ir_locate_ex(c->key, c->ext, c->version, 0) == 1) {
        EX_INFO *released = ex_info_table.current;
        if (released->los == 1 && released->fdh == -1 &&
            (r = orve_detail::RecordAsNew(released)) != 1)
            return r;
    }
    // After the source is set up and its sensors are selected, the current record is taken as the
    // source's below.
    r = ir_file_setup(c->key, c->ext, c->version, p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday,
                      p.esec, p.ensec);
    if (r != 1)
        return r;
    // The sensors are selected in order, and the first failure is returned as the companion's
    // status.
    for (int16_t sensor : c->sensors)
        if ((r = select_sensor(c->key, c->ext, c->version, sensor)) != 1)
            return r;
    // Each sensor gets one IDF_DATA pointer, starting as null.
    c->idf.assign(c->sensors.size(), nullptr);
    for (size_t i = 0; i < c->idf.size(); ++i) {
        // The pointer at the same index is reused only if the mark kept that many and
        // valid_idf_data accepts it. It is then reset to a value-initialised IDF_DATA, and every
        // other slot gets a new one from create_data_structure.
        IDF_DATA *kept = again != nullptr && i < again->size() ? (*again)[i] : nullptr;
        if (kept != nullptr && valid_idf_data(kept)) {
            *kept = IDF_DATA();
            c->idf[i] = kept;
        } else if ((r = create_data_structure(&c->idf[i])) != 1) {
            return r;
        }
    }
    EX_INFO *src = ex_info_table.current;
    // The scalar check comes after the sensors and IDF_DATA are set up, so a non-scalar source
    // keeps them while its status is stored.
    if (src->smp_id != 2)
        return k.non_scalar;
    // The work buffer holds at least one value and at least as many as the larger of the sweep
    // length and MaxSteps. For example, swp_len 1 and max_packing 16 on a scalar source give 16
    // values.
    const size_t limit = std::max<size_t>({size_t{1}, src->swp_len, MaxSteps(*src)});
    if (!Allocate(&c->work, limit))
        return k.no_tables;
    // The source's record is tagged with the companion's version and role, so reads and
    // positioning can match it to its main data set.
    src->mode_version = c->version;
    src->role = k.role;
    // During a reset the source is marked unpositioned, so that it is positioned again.
    if (ex_info_table.resetting)
        src->positioned = 0;
    return 1;
}

// Remembers the main data set's extension and the end of its range in the record.
void Preset(const EX_INFO &main, int16_t eyear, int16_t eday, int32_t esec, int32_t ensec,
            CompanionSource *c) {
    // The source is later located under this extension, as ReleaseSource and Renew do.
    std::memcpy(c->ext, main.ext, sizeof c->ext);
    c->eyear = eyear;
    c->eday = eday;
    c->esec = esec;
    c->ensec = ensec;
    // The status stays at zero until Finish stores the set-up's result, and the record times are
    // cleared.
    c->status = 0;
    c->fresh = 1;
    c->rec = CompanionTimes();
}

// There is one need flag and one done flag per entry: need starts at 1 and done at 0. Pitch has
// three entries, potential one and Euler one per angle.
bool PresetFlags(CompanionSource *c, size_t n) {
    return Allocate<uint8_t>(&c->need, n, 1) && Allocate<uint8_t>(&c->done, n, 0);
}

// The tail of a set-up: the status stored, the main data set current, its ready flag set on
// success.
ORVE_STATUS Finish(const MainCurrent &main, CompanionSource *c, ORVE_STATUS status,
                   uint8_t EX_INFO::*ready) {
    // The set-up's result lives only in the companion's status, and 1 is returned whatever it was,
    // so opening the main data set carries on. The ready flag is set on the main record only when
    // the status is 1.
    c->status = status;
    main.Restore();
    if (status == 1 && ex_info_table.current != nullptr)
        ex_info_table.current->*ready = 1;
    return 1;
}

// The pitch record is allocated on first use and its format is read. Format 1 reads three sensors,
// the source key, the table list and the unit normals, then opens the source; format 0 reads
// per-sensor constants instead. Every format other than 0 or 1 returns bad_format directly,
// without setting a status or the ready flag.
ORVE_STATUS PitchSetUp(EX_INFO *main, const OrvePeriod &p, const AfterMark *again) {
    const MainCurrent restore(*main);
    if (!main->pa_info) {
        ORVE_STATUS r = ir_alloc_pitch_info(p.eyear, p.eday, p.esec, p.ensec);
        if (r != 1)
            return r;
    }
    PITCH_INFO *pa = main->pa_info.get();
    // The version is taken before the format is read, so even a failed set-up has consumed or kept
    // its version.
    pa->version = SourceVersion(&main->pa_version, again);
    const VidfReader vidf(main->data_key, p, kPitch.base);
    ORVE_STATUS r = vidf.One(kPitch.format, &pa->format);
    if (r != 1)
        return Finish(restore, pa, r, &EX_INFO::pa_ready);
    if (pa->format == 1) {
        int16_t sensors[3] = {};
        // Three sensor numbers are read from field 41. The chain stops at its first failure, and r
        // carries that status to Finish.
        if ((r = vidf.Into(41, 0, 0, 3, std::span<int16_t>(sensors))) == 1 &&
            (r = pa_dsrc(main->data_key, p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                         p.ensec, &pa->key)) == 1 &&
            (r = pitch_angle_tbl_info(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                                      p.ensec)) == 1 &&
            (r = get_unit_normals(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                                  p.ensec)) == 1) {
            // The sensors are stored only when all four steps succeed, because OpenSource selects
            // them.
            pa->sensors.assign(sensors, sensors + 3);
            r = OpenSource(kPitch, p, pa, again);
        }
        return Finish(restore, pa, r, &EX_INFO::pa_ready);
    }
    if (pa->format == 0) {
        r = ir_get_pitch_angle_constants(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                                         p.ensec);
        return Finish(restore, pa, r, &EX_INFO::pa_ready);
    }
    // This return stores no status; restore's destructor still makes the main data set current.
    return kPitch.bad_format;
}

// The steps follow PitchSetUp: a single sensor comes from field 105, and the constant from field
// 109 is read for both formats.
ORVE_STATUS PotentialSetUp(EX_INFO *main, const OrvePeriod &p, const AfterMark *again) {
    const MainCurrent restore(*main);
    if (!main->pot_info) {
        ORVE_STATUS r = ir_alloc_potential_info(p.eyear, p.eday, p.esec, p.ensec);
        if (r != 1)
            return r;
    }
    POT_INFO *pot = main->pot_info.get();
    pot->version = SourceVersion(&main->pot_version, again);
    const VidfReader vidf(main->data_key, p, kPotential.base);
    ORVE_STATUS r = vidf.One(kPotential.format, &pot->format);
    if (r != 1)
        return Finish(restore, pot, r, &EX_INFO::pot_ready);
    // The constant is set to the fill value first, so a failed read leaves it at the fill value.
    pot->constant = ORVE_FILL_VALUE;
    if (pot->format == 1) {
        int16_t sensor = 0;
        // The chain stops at its first failure. The constant is read only after the source key and
        // table list succeed.
        if ((r = vidf.One(105, &sensor)) == 1 &&
            (r = pot_dsrc(main->data_key, p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                          p.ensec, &pot->key)) == 1 &&
            (r = ir_potential_tbl_info(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                                       p.ensec)) == 1 &&
            (r = vidf.One(109, &pot->constant)) == 1) {
            pot->sensors.assign(1, sensor);
            r = OpenSource(kPotential, p, pot, again);
        }
        return Finish(restore, pot, r, &EX_INFO::pot_ready);
    }
    if (pot->format == 0) {
        // Format 0 has no source, and its companion values come only from this constant.
        r = vidf.One(109, &pot->constant);
        return Finish(restore, pot, r, &EX_INFO::pot_ready);
    }
    return kPotential.bad_format;
}

// The angle count and the format are read before the record is allocated, because together they
// size its arrays. Failures of these reads and an invalid format or negative count are returned
// directly, without a stored status.
ORVE_STATUS EulerSetUp(EX_INFO *main, const OrvePeriod &p, const AfterMark *again) {
    const MainCurrent restore(*main);
    const VidfReader vidf(main->data_key, p, kEuler.base);
    int16_t n = 0, format = 0;
    ORVE_STATUS r;
    if ((r = vidf.One(83, &n)) != 1 || (r = vidf.One(kEuler.format, &format)) != 1)
        return r;
    if (n < 0 || (format != 0 && format != 1))
        return kEuler.bad_format;
    // The record is allocated only when none exists yet; an existing record keeps its arrays.
    if (!main->euler_info) {
        if ((r = ir_alloc_euler_info(p.eyear, p.eday, p.esec, p.ensec, n, format)) != 1)
            return r;
    }
    EULER_INFO *eu = main->euler_info.get();
    eu->version = SourceVersion(&main->euler_version, again);
    // The format is stored again on every set-up.
    eu->format = format;
    // A block without angles leaves the data set without Euler angles; it opens all the same.
    if (n == 0)
        return Finish(restore, eu, kEulerNoAngles, &EX_INFO::euler_ready);
    if (format == 1) {
        const size_t count = static_cast<size_t>(n);
        // This is the status for a sensor or axis value outside [0, INT16_MAX], with the Euler
        // base giving -486.
        const ORVE_STATUS kTooMany = static_cast<ORVE_STATUS>(kEuler.base - 1);
        // The sensors are resized to the count here, while axes must already hold count entries,
        // which ir_alloc_euler_info gives for format 1.
        eu->sensors.assign(count, 0);
        if ((r = ReadList<int16_t>(vidf, 89, count, 0, INT16_MAX, kTooMany, &eu->sensors)) == 1 &&
            (r = ReadList<int16_t>(vidf, 90, count, 0, INT16_MAX, kTooMany, &eu->axes)) == 1 &&
            (r = euler_dsrc(main->data_key, p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday,
                            p.esec, p.ensec, &eu->key)) == 1 &&
            (r = ir_euler_angle_tbl_info(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                                         p.ensec)) == 1)
            r = OpenSource(kEuler, p, eu, again);
        return Finish(restore, eu, r, &EX_INFO::euler_ready);
    }
    // Every format other than 1 reaches this point as 0, since other formats were rejected above.
    r = ir_get_euler_angle_constants(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                                     p.ensec);
    return Finish(restore, eu, r, &EX_INFO::euler_ready);
}

// Unlike the other kinds, every failure after allocation, including the source key lookup, goes
// only into spin->status. Once allocation succeeds 1 is returned, and the main record's
// spin_source is set in place of a ready flag.
ORVE_STATUS SpinSetUp(EX_INFO *main, const OrvePeriod &p, const AfterMark *again) {
    const MainCurrent restore(*main);
    if (!main->spin_info) {
        ORVE_STATUS r = ir_alloc_spin_src_info();
        if (r != 1)
            return r;
    }
    SPIN_SRC_INFO *spin = main->spin_info.get();
    // The spin source is located under the main data set's extension.
    std::memcpy(spin->ext, main->ext, sizeof spin->ext);
    spin->version = SourceVersion(&main->spin_version, again);
    const VidfReader vidf(main->data_key, p, kSpin.base);
    // The millisecond and nanosecond adjustments are read as signed values and stored as unsigned.
    int32_t msec = 0, nsec = 0;
    ORVE_STATUS r;
    if ((r = spin_dsrc(main->data_key, p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec,
                       p.ensec, &spin->key)) == 1 &&
        (r = vidf.One(125, &spin->sensor)) == 1 && (r = vidf.One(126, &msec)) == 1 &&
        (r = vidf.One(127, &nsec)) == 1) {
        spin->msec_adj = static_cast<uint32_t>(msec);
        spin->nsec_adj = static_cast<uint32_t>(nsec);
        // A local companion record carries the key, extension, version and sensor through
        // OpenSource, and only its first IDF_DATA is kept.
        CompanionSource c;
        c.key = spin->key;
        std::memcpy(c.ext, spin->ext, sizeof c.ext);
        c.version = spin->version;
        c.sensors.assign(1, spin->sensor);
        r = OpenSource(kSpin, p, &c, again);
        // The list of IDF_DATA stays empty when OpenSource fails before creating them.
        if (!c.idf.empty())
            spin->idf = c.idf[0];
    }
    spin->status = r;
    // The main data set is made current before spin_source is set on it, whatever the status.
    restore.Restore();
    if (ex_info_table.current != nullptr)
        ex_info_table.current->spin_source = 1;
    return 1;
}

// The set-up of one kind.
using SetUp = ORVE_STATUS (*)(EX_INFO *, const OrvePeriod &, const AfterMark *);

// Runs a set-up on the current record over the eight times.
ORVE_STATUS OnMain(SetUp setup, int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                   int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    // A null mark marks this as a first set-up, so SourceVersion takes a new version.
    return orve_detail::OnCurrent(
        [setup](EX_INFO *main, const OrvePeriod &p) { return setup(main, p, nullptr); }, byear,
        bday, bsec, bnsec, eyear, eday, esec, ensec);
}

// Releases a companion's source data set (its files and tables; its record stays in the table
// with the loss-of-signal flag set), then makes the main data set current again.
void ReleaseSource(EX_INFO *main, uint32_t key, const char *ext, uint16_t version) {
    // The main data set is captured before the lookup makes the source current.
    const MainCurrent restore(*main);
    if (ir_locate_ex(key, ext, version, 0) == 1) {
        EX_INFO *src = ex_info_table.current;
        // Setting los marks the record as released; OpenSource later checks for los 1 with fdh -1
        // before it opens the record again after a mark.
        src->los = 1;
        free_ex_str(src);
    }
}

// After a new VIDF or a loss-of-signal mark (`again`): the set-up again from `begin` to the main
// data set's end, the source positioned over that range.
template <typename Record>
ORVE_STATUS Renew(SetUp setup, Record EX_INFO::*record, uint8_t EX_INFO::*ready, int16_t byear,
                  int16_t bday, int32_t bsec, int32_t bnsec, const AfterMark *again) {
    // Renew runs the set-up from the begin time to the main data set's end. A failure clears the
    // ready flag and is returned. On success, only a source that opened (status 1) and can be
    // located is positioned with file_pos; no source and failed sources give 1.
    EX_INFO *main = CurrentRecord();
    if (main == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const MainCurrent restore(*main);
    // The end of the period comes from the main record rather than from the caller.
    const OrvePeriod p{byear,           bday, bsec, bnsec, main->eyear, main->eday, main->etime_sec,
                       main->etime_nsec};
    ORVE_STATUS r = setup(main, p, again);
    // The main data set is made current before its record is read below.
    restore.Restore();
    if (r != 1) {
        if (ready != nullptr)
            main->*ready = 0;
        return r;
    }
    // A result of 1 means that each set-up has already allocated its record, so info is not null
    // here.
    const auto &info = main->*record;
    uint32_t key = 0;
    uint16_t version = 0;
    int16_t status = 0;
    IDF_DATA *first = nullptr;
    const char *ext = main->ext;
    // The spin record has no format field and keeps a single IDF_DATA pointer.
    if constexpr (std::is_same_v<Record, std::unique_ptr<SPIN_SRC_INFO>>) {
        key = info->key;
        version = info->version;
        status = info->status;
        first = info->idf;
    } else {
        // A format-0 companion has no source to position.
        if (info->format != 1)
            return 1;
        key = info->key;
        version = info->version;
        status = info->status;
        first = info->idf.empty() ? nullptr : info->idf[0];
    }
    // A source that failed to open, or whose record cannot be located, leaves nothing to position,
    // and the renewal still counts as a success.
    if (status != 1 || ir_locate_ex(key, ext, version, 0) != 1)
        return 1;
    EX_INFO *src = ex_info_table.current;
    // The source is cleared to read as unpositioned, so file_pos positions it afresh.
    src->positioned = 0;
    // The forward search leaves its stop index in the field that callers keep their own count
    // in: it is put back.
    const int32_t kept = src->tab_data_count;
    // The source's first IDF_DATA takes the positioning, over the renewed period.
    r = file_pos(key, ext, version, first, p.byear, p.bday, p.bsec, static_cast<uint32_t>(p.bnsec),
                 p.eyear, p.eday, static_cast<uint32_t>(p.esec), static_cast<uint32_t>(p.ensec));
    // The count saved just before file_pos is written back, whatever file_pos did with it.
    src->tab_data_count = kept;
    return r;
}

// Positions one source at d's sample when it is usable and has delivered nothing yet; an unusable
// one found in the table is flagged positioned with its role, so that nothing reads it.
ORVE_STATUS PositionSource(const EX_INFO &main, uint32_t key, uint16_t version, int16_t status,
                           bool undelivered, IDF_DATA *first, const IDF_DATA &d, uint8_t role,
                           ORVE_STATUS failure) {
    // Locating the source below changes the current record, so the main data set is restored on
    // return.
    const MainCurrent restore(main);
    // Only a source whose status is 1 is positioned; one that has already delivered a record is
    // left where it is.
    if (status == 1) {
        if (!undelivered)
            return 1;
        // Real-time files hold no sample yet at positioning: the source is positioned the way
        // its main data set was, over the main data set's range. A source without a complete
        // record yet is positioned by the first read that finds one (FillRecord).
        ORVE_STATUS r;
        // A negative begin second on the main data set means real-time files.
        if (main.btime_sec < 0) {
            r = orve_detail::PositionRealTimeSource(main, key, version, first);
            // A result of 0 from the real-time positioning counts as success, leaving positioning
            // to FillRecord.
            if (r == 0)
                return 1;
        } else
            r = file_pos(key, main.ext, version, first, static_cast<int16_t>(d.byear),
                         static_cast<int16_t>(d.bday), static_cast<int32_t>(d.bsec), d.bnsec,
                         static_cast<int16_t>(d.eyear), static_cast<int16_t>(d.eday), d.esec,
                         d.ensec);
        // Every other failure is turned into the kind's own positioning status.
        return r == 1 ? 1 : failure;
    }
    // An unusable source that is still in the table gets the companion's version and role, like an
    // opened one.
    if (ir_locate_ex(key, main.ext, version, 0) == 1) {
        EX_INFO *src = ex_info_table.current;
        src->positioned = 1;
        src->mode_version = version;
        src->role = role;
    }
    return 1;
}

// The number of values a record gets: the steps left in the header, or one.
uint32_t StepsLeft(const EX_INFO &ex, int8_t full_sweep) {
    // A scalar record asked for less than a full sweep gets one value. Otherwise it gets the steps
    // from step_index to n_steps, or zero once the index has passed the end; for example, n_steps
    // 10 and step_index 4 give 6.
    if (ex.smp_id == 2 && !full_sweep)
        return 1;
    const PTR_REC &p = *ex.info;
    return p.n_steps > p.step_index ? p.n_steps - p.step_index : 0;
}

}  // namespace

// ---- set-up ----

ORVE_STATUS ir_get_pitch_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                              int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    // The four ir_get_* functions run their kind's set-up on the current record over the given
    // begin and end times.
    return OnMain(PitchSetUp, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}

ORVE_STATUS ir_get_potential_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                  int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    return OnMain(PotentialSetUp, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}

ORVE_STATUS ir_get_spin_src_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                 int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    return OnMain(SpinSetUp, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}

ORVE_STATUS ir_get_euler_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                              int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    return OnMain(EulerSetUp, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}

// Each expansion defines a source-key function for one kind that packs the eight times into a
// period and calls DataSource.
#define ORVE_SOURCE_KEY(name, kind)                                                                \
    ORVE_STATUS name(uint32_t data_key, int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,  \
                     int16_t eyear, int16_t eday, int32_t esec, int32_t ensec, uint32_t *source) { \
        return DataSource(kind, data_key, {byear, bday, bsec, bnsec, eyear, eday, esec, ensec},    \
                          source);                                                                 \
    }
ORVE_SOURCE_KEY(pa_dsrc, kPitch)
ORVE_SOURCE_KEY(pot_dsrc, kPotential)
ORVE_SOURCE_KEY(euler_dsrc, kEuler)
ORVE_SOURCE_KEY(spin_dsrc, kSpin)
#undef ORVE_SOURCE_KEY

ORVE_STATUS pitch_angle_tbl_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                 int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    // The table list needs the current record to have its pitch companion allocated already.
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr || !ex->pa_info)
        return ORVE_LOCATE_NOT_FOUND;
    return TableList(kPitch, {byear, bday, bsec, bnsec, eyear, eday, esec, ensec},
                     ex->pa_info.get());
}

ORVE_STATUS ir_potential_tbl_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                  int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr || !ex->pot_info)
        return ORVE_LOCATE_NOT_FOUND;
    return TableList(kPotential, {byear, bday, bsec, bnsec, eyear, eday, esec, ensec},
                     ex->pot_info.get());
}

ORVE_STATUS ir_euler_angle_tbl_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                    int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr || !ex->euler_info)
        return ORVE_LOCATE_NOT_FOUND;
    return TableList(kEuler, {byear, bday, bsec, bnsec, eyear, eday, esec, ensec},
                     ex->euler_info.get());
}

// ---- allocation ----

ORVE_STATUS ir_alloc_pitch_info(int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    // Assigning a new record replaces any pitch record that is already there, and unique_ptr frees
    // the old one.
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    try {
        ex->pa_info = std::make_unique<PITCH_INFO>();
    } catch (const std::bad_alloc &) {
        return kPitchRecord;
    }
    PITCH_INFO &pa = *ex->pa_info;
    Preset(*ex, eyear, eday, esec, ensec, &pa);
    // The normals hold three components per sensor and norm_len one per sensor, so 4 sensors give
    // 12 normals. The per-step arrays hold three values per step of capacity.
    const size_t s = ex->n_sensors, m = MaxSteps(*ex);
    if (!Allocate(&pa.normals, 3 * s, double{ORVE_FILL_VALUE}) || !Allocate(&pa.norm_len, s))
        return kNormals;
    // The five per-step arrays start at the fill value, so an unfilled step can be told apart.
    for (std::vector<double> *v : {&pa.start_az, &pa.stop_az, &pa.const4, &pa.const5, &pa.field})
        if (!Allocate(v, 3 * m, double{ORVE_FILL_VALUE}))
            return kPitchArrays;
    // The weights start at -1, and the three pairs of need and done flags are set up.
    if (!Allocate(&pa.weight, 3 * m, -1.0f) || !PresetFlags(&pa, 3))
        return kPitchArrays;
    return 1;
}

ORVE_STATUS ir_alloc_potential_info(int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    try {
        ex->pot_info = std::make_unique<POT_INFO>();
    } catch (const std::bad_alloc &) {
        return kPotRecord;
    }
    POT_INFO &pot = *ex->pot_info;
    Preset(*ex, eyear, eday, esec, ensec, &pot);
    // The value, weight and state arrays each hold one entry per step of capacity.
    const size_t m = MaxSteps(*ex);
    if (!Allocate(&pot.value, m, double{ORVE_FILL_VALUE}) || !Allocate(&pot.weight, m, -1.0f) ||
        !Allocate<uint8_t>(&pot.state, m, 0) || !PresetFlags(&pot, 1))
        return kPotArrays;
    return 1;
}

ORVE_STATUS ir_alloc_euler_info(int16_t eyear, int16_t eday, int32_t esec, int32_t ensec,
                                int16_t n_angles, int16_t format) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    try {
        ex->euler_info = std::make_unique<EULER_INFO>();
    } catch (const std::bad_alloc &) {
        return kEulerRecord;
    }
    EULER_INFO &eu = *ex->euler_info;
    Preset(*ex, eyear, eday, esec, ensec, &eu);
    eu.n_angles = n_angles;
    eu.format = format;
    // A negative angle count is taken as zero.
    const size_t n = static_cast<size_t>(std::max<int16_t>(n_angles, 0));
    // Format 1 keeps values per step and angle; for example, 16 steps and 3 angles give 48 values
    // and weights. Format 0 keeps a constant per angle and sensor, indexed j times n_sensors plus
    // the sensor.
    if (format == 1) {
        const size_t m = MaxSteps(*ex);
        if (!Allocate(&eu.value, m * n, ORVE_FILL_VALUE) || !Allocate(&eu.weight, m * n, -1.0f) ||
            !Allocate<uint16_t>(&eu.axes, n) || !Allocate<int16_t>(&eu.sensors, n) ||
            !PresetFlags(&eu, n))
            return kEulerArrays;
        // There is one source IDF_DATA per angle, all null until OpenSource fills them.
        if (!Allocate<IDF_DATA *>(&eu.idf, n, nullptr))
            return kEulerIdf;
    } else {
        const size_t s = ex->n_sensors;
        if (!Allocate(&eu.angles, s * n) || !Allocate<uint16_t>(&eu.axes, s * n))
            return kEulerArrays;
    }
    return 1;
}

// The spin record has no arrays; its sensor, times and IDF_DATA come from SpinSetUp.
ORVE_STATUS ir_alloc_spin_src_info() {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    try {
        ex->spin_info = std::make_unique<SPIN_SRC_INFO>();
    } catch (const std::bad_alloc &) {
        return kSpinRecord;
    }
    return 1;
}

// ---- VIDF constants ----

ORVE_STATUS get_unit_normals(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                             int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    // Needs the pitch record allocated first, with normals sized to three per sensor.
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr || !ex->pa_info)
        return ORVE_LOCATE_NOT_FOUND;
    PITCH_INFO &pa = *ex->pa_info;
    const size_t n = ex->n_sensors;
    // Every component starts at the fill value, so one that no constant provides fails the check
    // below.
    std::fill(pa.normals.begin(), pa.normals.end(), double{ORVE_FILL_VALUE});
    const VidfReader vidf(ex->data_key, {byear, bday, bsec, bnsec, eyear, eday, esec, ensec},
                          kPitch.base);
    // Identifiers 6 to 8 carry the x, y and z components, and id minus kNormalX picks the slot.
    // Each constant holds one value per sensor.
    ORVE_STATUS r = ForConstants(*ex, vidf, kNormalX, kNormalX + 2, kNormals,
                                 [&](int id, int, const std::vector<float> &v) {
                                     // Entries that would fall beyond normals are skipped.
                                     for (size_t s = 0; s < n && 3 * s + 2 < pa.normals.size(); ++s)
                                         pa.normals[3 * s + (id - kNormalX)] = v[s];
                                     return ORVE_STATUS{1};
                                 });
    if (r != 1)
        return r;
    // All three components of every sensor must lie above kOrveUndefined, otherwise
    // kNormalUndefined is returned. The length is then the Euclidean norm; for example, (3, 4, 0)
    // gives 5.
    for (size_t s = 0; s < n && 3 * s + 2 < pa.normals.size(); ++s) {
        const double *c = &pa.normals[3 * s];
        if (!(c[0] > kOrveUndefined && c[1] > kOrveUndefined && c[2] > kOrveUndefined))
            return kNormalUndefined;
        pa.norm_len[s] = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
    return 1;
}

// In place of a source, a single constant (identifier 11) gives one value per sensor. The values
// fill the start of normals, which constant_pa indexes by sensor.
ORVE_STATUS ir_get_pitch_angle_constants(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                         int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr || !ex->pa_info)
        return ORVE_LOCATE_NOT_FOUND;
    PITCH_INFO &pa = *ex->pa_info;
    // n is capped at the size of normals, so the copy stays inside it.
    const size_t n = std::min<size_t>(ex->n_sensors, pa.normals.size());
    std::fill(pa.normals.begin(), pa.normals.end(), double{ORVE_FILL_VALUE});
    const VidfReader vidf(ex->data_key, {byear, bday, bsec, bnsec, eyear, eday, esec, ensec},
                          kPitch.base);
    ORVE_STATUS r = ForConstants(*ex, vidf, kPitchConstant, kPitchConstant, kNormals,
                                 [&](int, int, const std::vector<float> &v) {
                                     std::copy_n(v.begin(), n, pa.normals.begin());
                                     return ORVE_STATUS{1};
                                 });
    if (r != 1)
        return r;
    // Only the first n values are checked; one below kOrveUndefined returns kPitchConstants.
    for (size_t s = 0; s < n; ++s)
        if (pa.normals[s] < kOrveUndefined)
            return kPitchConstants;
    return 1;
}

// Constants 12 (angles) and 13 (axes) are stored per angle slot j and sensor. The counts of each
// must reach n_angles, and a slot at or past n_angles fails at once.
ORVE_STATUS ir_get_euler_angle_constants(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                         int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr || !ex->euler_info)
        return ORVE_LOCATE_NOT_FOUND;
    EULER_INFO &eu = *ex->euler_info;
    const size_t s_count = ex->n_sensors;
    const int n = eu.n_angles;
    int angles = 0, axes = 0;
    const VidfReader vidf(ex->data_key, {byear, bday, bsec, bnsec, eyear, eday, esec, ensec},
                          kEuler.base);
    ORVE_STATUS r =
        ForConstants(*ex, vidf, kEulerAngle, kEulerAxis, kEulerArrays,
                     [&](int id, int j, const std::vector<float> &v) {
                         // A constant for a slot at or past n_angles gives kMoreAngles or
                         // kMoreAxes according to its identifier.
                         if (j >= n)
                             return id == kEulerAngle ? kMoreAngles : kMoreAxes;
                         // The sensors of slot j start at j times n_sensors; for example, with 4
                         // sensors slot 2 takes entries 8 to 11.
                         const size_t base = static_cast<size_t>(j) * s_count;
                         // The bound is taken from axes, and angles are written at the same index.
                         for (size_t s = 0; s < s_count && base + s < eu.axes.size(); ++s) {
                             if (id == kEulerAngle)
                                 eu.angles[base + s] = v[s];
                             else
                                 eu.axes[base + s] = static_cast<uint16_t>(std::lround(v[s]));
                         }
                         // Each constant that is accepted counts towards its own kind, angles or
                         // axes.
                         ++(id == kEulerAngle ? angles : axes);
                         return ORVE_STATUS{1};
                     });
    if (r != 1)
        return r;
    // The angle count is checked before the axis count, so a shortage of both reports
    // kFewerAngles.
    if (angles < n)
        return kFewerAngles;
    if (axes < n)
        return kFewerAxes;
    return 1;
}

// ---- renewal, release ----

ORVE_STATUS new_idf_pa(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec) {
    // After a new VIDF the pitch companion is set up again from the given begin time, with no
    // IDF_DATA kept (null mark).
    return Renew(PitchSetUp, &EX_INFO::pa_info, &EX_INFO::pa_ready, byear, bday, bsec, bnsec,
                 nullptr);
}

ORVE_STATUS new_idf_pot(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec) {
    return Renew(PotentialSetUp, &EX_INFO::pot_info, &EX_INFO::pot_ready, byear, bday, bsec, bnsec,
                 nullptr);
}

ORVE_STATUS new_idf_spin_src(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec) {
    // Spin has no ready flag; the typed null member pointer lets the template deduce its
    // parameter, and Renew then skips the flag.
    return Renew(SpinSetUp, &EX_INFO::spin_info, static_cast<uint8_t EX_INFO::*>(nullptr), byear,
                 bday, bsec, bnsec, nullptr);
}

ORVE_STATUS new_idf_euler(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec) {
    return Renew(EulerSetUp, &EX_INFO::euler_info, &EX_INFO::euler_ready, byear, bday, bsec, bnsec,
                 nullptr);
}

// Nothing happens unless the companion is wanted and allocated. Only format 1 has a source data
// set to release before free_pa_data runs.
void free_pa_info(EX_INFO *ex) {
    if (ex == nullptr || !ex->pa_wanted || !ex->pa_info)
        return;
    if (ex->pa_info->format == 1)
        ReleaseSource(ex, ex->pa_info->key, ex->pa_info->ext, ex->pa_info->version);
    free_pa_data(ex);
}

void free_pot_info(EX_INFO *ex) {
    if (ex == nullptr || !ex->pot_wanted || !ex->pot_info)
        return;
    if (ex->pot_info->format == 1)
        ReleaseSource(ex, ex->pot_info->key, ex->pot_info->ext, ex->pot_info->version);
    free_pot_data(ex);
}

void free_spin_src_info(EX_INFO *ex) {
    if (ex == nullptr || !ex->spin_wanted || !ex->spin_info)
        return;
    // Spin has no format, so a wanted and allocated spin companion always releases its source.
    ReleaseSource(ex, ex->spin_info->key, ex->spin_info->ext, ex->spin_info->version);
    free_spin_src_data(ex);
}

void free_euler_info(EX_INFO *ex) {
    if (ex == nullptr || !ex->euler_wanted || !ex->euler_info)
        return;
    if (ex->euler_info->format == 1)
        ReleaseSource(ex, ex->euler_info->key, ex->euler_info->ext, ex->euler_info->version);
    free_euler_data(ex);
}

// ---- status ----

ORVE_STATUS pitch_angle_source_status(uint32_t data_key, const char *ext, uint16_t version,
                                      uint16_t *status_class, uint32_t *source) {
    *source = 0;
    // The lookup runs only when the scope has not inherited a located record.
    OrveLocatedScope located;
    if (!located.inherited() && ir_locate_ex(data_key, ext, version, 0) != 1)
        return kStatusNotFound;
    const EX_INFO *ex = ex_info_table.current;
    if (ex == nullptr)
        return kStatusNotFound;
    // Class 0 means there is no pitch companion, and the source key stays at zero.
    if (!ex->pa_wanted || !ex->pa_info) {
        *status_class = 0;
        return 1;
    }
    const PITCH_INFO &pa = *ex->pa_info;
    // Format 0 has no source and is reported as class 1.
    if (pa.format == 0) {
        *status_class = 1;
        return 1;
    }
    *source = pa.key;
    // A status of 1 gives class 1, -1020 to -1000 gives 2, above 999 or -120 or -121 gives 3, and
    // anything else gives 4; for example, a status of 0 from a set-up that never finished gives
    // class 4.
    const int status = pa.status;
    if (status == 1)
        *status_class = 1;
    else if (status >= -1020 && status <= -1000)
        *status_class = 2;
    else if (status > 999 || status == -120 || status == -121)
        *status_class = 3;
    else
        *status_class = 4;
    return 1;
}

// ---- constants in place of a source ----

ORVE_STATUS constant_pa(int8_t full_sweep, int16_t sensor, IDF_DATA *d) {
    // Each step gets the same per-sensor constant stored in normals by
    // ir_get_pitch_angle_constants.
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr || !ex->pa_info)
        return ORVE_LOCATE_NOT_FOUND;
    const PITCH_INFO &pa = *ex->pa_info;
    d->num_pitch = 0;
    // An unusable companion or a sensor outside normals returns 1 with no pitch values.
    if (pa.status != 1 || sensor < 0 || static_cast<size_t>(sensor) >= pa.normals.size())
        return 1;
    const uint32_t n = StepsLeft(*ex, full_sweep);
    // The status -276 reports that the pitch array could not grow to n entries.
    if (!orve_detail::GrowTo(&d->pitch_angles, n))
        return -276;
    std::fill_n(d->pitch_angles.begin(), n, static_cast<float>(pa.normals[sensor]));
    // The count is narrowed to 16 bits.
    d->num_pitch = static_cast<uint16_t>(n);
    return 1;
}

// The potential constant is the same for every sensor, so the sensor argument is ignored.
ORVE_STATUS constant_pot(int8_t full_sweep, int16_t, IDF_DATA *d) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr || !ex->pot_info)
        return ORVE_LOCATE_NOT_FOUND;
    const POT_INFO &pot = *ex->pot_info;
    d->num_pot = 0;
    if (pot.status != 1)
        return 1;
    const uint32_t n = StepsLeft(*ex, full_sweep);
    if (!orve_detail::GrowTo(&d->potential, n))
        return -455;
    // Each of the n steps gets the same constant.
    std::fill_n(d->potential.begin(), n, pot.constant);
    d->num_pot = static_cast<uint16_t>(n);
    return 1;
}

// The n angles of the sensor are repeated once per step as rows of n, so 2 steps and 3 angles give
// 6 values; the axes are written once.
ORVE_STATUS constant_euler(int8_t full_sweep, int16_t sensor, IDF_DATA *d) {
    EX_INFO *ex = CurrentRecord();
    if (ex == nullptr || !ex->euler_info)
        return ORVE_LOCATE_NOT_FOUND;
    const EULER_INFO &eu = *ex->euler_info;
    d->num_euler = 0;
    const size_t s_count = ex->n_sensors, n = static_cast<size_t>(eu.n_angles);
    // An unusable companion or a sensor outside the sensor count returns 1 with no Euler values.
    if (eu.status != 1 || sensor < 0 || static_cast<size_t>(sensor) >= s_count)
        return 1;
    const uint32_t steps = StepsLeft(*ex, full_sweep);
    if (!orve_detail::GrowTo(&d->euler_angles, steps * n) ||
        !orve_detail::GrowTo(&d->euler_axes, n))
        return -53;
    for (uint32_t s = 0; s < steps; ++s)
        for (size_t j = 0; j < n; ++j)
            d->euler_angles[s * n + j] = eu.angles[j * s_count + sensor];
    for (size_t j = 0; j < n; ++j)
        d->euler_axes[j] = eu.axes[j * s_count + sensor];
    // The count reports angles per step, not the total that was written.
    d->num_euler = static_cast<uint16_t>(n);
    return 1;
}

// ---- hooks of opening, positioning and reading ----

ORVE_STATUS ir_position_companions(const IDF_DATA &d) {
    // The companions are positioned in the order pitch, spin, potential, Euler, and the first
    // failure is returned.
    EX_INFO *main = CurrentRecord();
    if (main == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    auto averaged = [&](const CompanionSource *c, uint8_t wanted, uint8_t role,
                        ORVE_STATUS failure) -> ORVE_STATUS {
        // Pitch, potential and Euler count as undelivered while their record's begin year is 0;
        // spin uses its unpositioned flag instead.
        if (!wanted || c == nullptr || c->format != 1)
            return 1;
        return PositionSource(*main, c->key, c->version, c->status, c->rec.byear == 0,
                              c->idf.empty() ? nullptr : c->idf[0], d, role, failure);
    };
    ORVE_STATUS r = averaged(main->pa_info.get(), main->pa_wanted, kPitch.role, kPosPitch);
    if (r != 1)
        return r;
    if (main->spin_wanted && main->spin_info) {
        const SPIN_SRC_INFO &spin = *main->spin_info;
        r = PositionSource(*main, spin.key, spin.version, spin.status, spin.unpositioned != 0,
                           spin.idf, d, kSpin.role, kPosSpin);
        if (r != 1)
            return r;
    }
    if ((r = averaged(main->pot_info.get(), main->pot_wanted, kPotential.role, kPosPot)) != 1)
        return r;
    return averaged(main->euler_info.get(), main->euler_wanted, kEuler.role, kPosEuler);
}

namespace orve_detail {

// Runs the set-up of each companion that is wanted but has no record yet, in the order pitch,
// potential, spin, Euler, with no mark. The first result other than 1 clears that kind's ready
// flag and is returned.
ORVE_STATUS SetUpCompanions(const OrvePeriod &p) {
    EX_INFO *main = CurrentRecord();
    if (main == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    struct Step {
        SetUp setup;
        uint8_t EX_INFO::*wanted;
        bool exists;
        uint8_t EX_INFO::*ready;
    };
    // Whether each record exists is read once, before any set-up runs.
    const Step steps[] = {
        {PitchSetUp, &EX_INFO::pa_wanted, main->pa_info != nullptr, &EX_INFO::pa_ready},
        {PotentialSetUp, &EX_INFO::pot_wanted, main->pot_info != nullptr, &EX_INFO::pot_ready},
        {SpinSetUp, &EX_INFO::spin_wanted, main->spin_info != nullptr, nullptr},
        {EulerSetUp, &EX_INFO::euler_wanted, main->euler_info != nullptr, &EX_INFO::euler_ready},
    };
    const MainCurrent restore(*main);
    for (const Step &s : steps) {
        if (!(main->*s.wanted) || s.exists)
            continue;
        ORVE_STATUS r = s.setup(main, p, nullptr);
        // The main data set is made current before its flags are read or the next set-up runs.
        restore.Restore();
        if (r != 1) {
            if (s.ready != nullptr)
                main->*s.ready = 0;
            return r;
        }
    }
    return 1;
}

// The source's first IDF_DATA is positioned over the main data set's whole range.
ORVE_STATUS PositionRealTimeSource(const EX_INFO &main, uint32_t key, uint16_t version,
                                   IDF_DATA *first) {
    return file_pos(key, main.ext, version, first, main.byear, main.bday, main.btime_sec,
                    static_cast<uint32_t>(main.btime_nsec), main.eyear, main.eday,
                    static_cast<uint32_t>(main.etime_sec), static_cast<uint32_t>(main.etime_nsec));
}

// The IDF_DATA pointers are collected before the free_* calls drop them. RenewCompanions hands
// them back to OpenSource after a mark, so they are reused rather than created again.
ReleasedSources FreeCompanions(EX_INFO *ex) {
    ReleasedSources released;
    // The IDF_DATA of each source that the release below lets go of.
    auto source_idf = [](const CompanionSource *c, uint8_t wanted) {
        // Only wanted format-1 companions have source IDF_DATA; every other one gives an empty
        // list.
        return wanted && c != nullptr && c->format == 1 ? c->idf : std::vector<IDF_DATA *>();
    };
    released.pitch = source_idf(ex->pa_info.get(), ex->pa_wanted);
    released.potential = source_idf(ex->pot_info.get(), ex->pot_wanted);
    released.euler = source_idf(ex->euler_info.get(), ex->euler_wanted);
    if (ex->spin_wanted && ex->spin_info && ex->spin_info->idf != nullptr)
        released.spin.assign(1, ex->spin_info->idf);
    // The companions are released in the order pitch, spin, potential, Euler.
    free_pa_info(ex);
    free_spin_src_info(ex);
    free_pot_info(ex);
    free_euler_info(ex);
    return released;
}

// Only a companion that is wanted but has no record (one freed by FreeCompanions) is set up again,
// in the order pitch, spin, potential, Euler. The first failure is returned, and a null mark keeps
// nothing.
ORVE_STATUS RenewCompanions(const EX_INFO &ex, int16_t byear, int16_t bday, int32_t bsec,
                            int32_t bnsec, const ReleasedSources *mark) {
    ORVE_STATUS r = 1;
    if (ex.pa_wanted && !ex.pa_info &&
        (r = Renew(PitchSetUp, &EX_INFO::pa_info, &EX_INFO::pa_ready, byear, bday, bsec, bnsec,
                   mark != nullptr ? &mark->pitch : nullptr)) != 1)
        return r;
    if (ex.spin_wanted && !ex.spin_info &&
        (r = Renew(SpinSetUp, &EX_INFO::spin_info, static_cast<uint8_t EX_INFO::*>(nullptr), byear,
                   bday, bsec, bnsec, mark != nullptr ? &mark->spin : nullptr)) != 1)
        return r;
    if (ex.pot_wanted && !ex.pot_info &&
        (r = Renew(PotentialSetUp, &EX_INFO::pot_info, &EX_INFO::pot_ready, byear, bday, bsec,
                   bnsec, mark != nullptr ? &mark->potential : nullptr)) != 1)
        return r;
    if (ex.euler_wanted && !ex.euler_info &&
        (r = Renew(EulerSetUp, &EX_INFO::euler_info, &EX_INFO::euler_ready, byear, bday, bsec,
                   bnsec, mark != nullptr ? &mark->euler : nullptr)) != 1)
        return r;
    return 1;
}

// Sweep times are computed once, after a read that advanced, before any companion fills. Each kind
// then writes its source values (format 1) or its constants into d.
ORVE_STATUS CompanionValues(EX_INFO *ex, IDF_DATA *d, int16_t sensor, int8_t advance,
                            int8_t full_sweep) {
    const bool wanted = ex->pa_wanted || ex->pot_wanted || ex->euler_wanted;
    const bool ready = ex->pa_ready || ex->pot_ready || ex->euler_ready;
    // Nothing needs sweep times unless some kind is both wanted and ready.
    if (wanted && ready && ex->swp_times_needed) {
        ex->swp_times_needed = 0;
        ir_compute_sweep_times(sensor, d->num_sample);
    }
    // The counts are cleared first, so a kind that is switched off or absent reports no values.
    d->num_pitch = 0;
    d->num_pot = 0;
    d->num_euler = 0;
    // The source fillers take the sensor as unsigned, while the constant fillers keep it signed.
    const uint16_t s = static_cast<uint16_t>(sensor);
    ORVE_STATUS r = 1;
    // Pitch values are filled only while pitch_on is set.
    if (ex->pa_wanted && ex->pa_info && ex->pitch_on) {
        r = ex->pa_info->format == 1 ? fill_pitch_angles(advance, full_sweep, s, d)
                                     : constant_pa(full_sweep, sensor, d);
        if (r != 1)
            return r;
    }
    // Potential has no on switch, so it fills whenever it is wanted and allocated.
    if (ex->pot_wanted && ex->pot_info) {
        r = ex->pot_info->format == 1 ? ir_orve_potential_values(advance, full_sweep, s, d)
                                      : constant_pot(full_sweep, sensor, d);
        if (r != 1)
            return r;
    }
    // Euler values are filled only while euler_on is set.
    if (ex->euler_wanted && ex->euler_info && ex->euler_on) {
        r = ex->euler_info->format == 1 ? ir_orve_euler_angles(advance, full_sweep, s, d)
                                        : constant_euler(full_sweep, sensor, d);
        if (r != 1)
            return r;
    }
    // Once the data has advanced, the next read works out the sweep times again.
    if (advance)
        ex->swp_times_needed = 1;
    return 1;
}

}  // namespace orve_detail

// The record named by key, extension and version becomes current, and euler_on is set on it.
int16_t SetOrveEulerComputationsForTesting(uint32_t data_key, const char *ext, uint16_t version,
                                           uint32_t on) {
    if (ir_locate_ex(data_key, ext, version, 0) != 1)
        return ORVE_LOCATE_NOT_FOUND;
    ex_info_table.current->euler_on = on;
    return 1;
}
