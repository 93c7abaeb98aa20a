// The data set's description from its VIDF: counts, record layout, per-sensor and
// per-calibration-set arrays, the table descriptions, the companion flags and the per-sensor
// constants. Every query goes through the sized reads, into destinations sized by the data set
// and filled with zeros first, so an answer longer than expected is cut and a missing one leaves
// zeros.
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::Allocate;
using orve_detail::VidfReader;

namespace orve_detail {

namespace {

std::string &OpenFailureText() {
    static std::string text;
    return text;
}

// True, with the text kept, when the description current after a failed load could not be
// opened.
bool NoteOpenFailure() {
    const VIDFTableEntry *e = VIDFEntry(VIDFCurrentIndex());
    if (e == nullptr || e->open_errno == 0)
        return false;
    OpenFailureText() = e->path + ": " + std::strerror(e->open_errno);
    return true;
}

}  // namespace

const std::string &VidfOpenFailure() {
    return OpenFailureText();
}

ORVE_STATUS VidfStatus(int result, int base) {
    if ((result == VIDF_NO_ENTRY || result == VIDF_NOT_ONLINE) && NoteOpenFailure())
        return ORVE_VIDF_NOT_OPENED;
    switch (result) {
        case VIDF_NO_KEY:
            return static_cast<ORVE_STATUS>(base);
        case VIDF_TOO_MANY_ELEMENTS:
            return static_cast<ORVE_STATUS>(base - 1);
        case VIDF_BAD_TABLE:
            return static_cast<ORVE_STATUS>(base - 2);
        case VIDF_BAD_CONSTANT:
            return static_cast<ORVE_STATUS>(base - 3);
        case VIDF_EMPTY_FIELD:
            return static_cast<ORVE_STATUS>(base - 4);
        default:
            return static_cast<ORVE_STATUS>(result);
    }
}

}  // namespace orve_detail

namespace {

// Bases of the operations' VIDF codes.
constexpr int kOnceBase = -83, kUpdateBase = -73, kConstantsBase = -137;

ORVE_STATUS ReadUpdate(EX_INFO *ex, const OrvePeriod &p);
ORVE_STATUS ReadConstants(EX_INFO *ex, const OrvePeriod &p);

// Status codes of ir_read_idf_once.
constexpr ORVE_STATUS kNoCalSets = -17, kNoDataRecord = -88, kNoDType = -89, kNoTblInfo = -90,
                      kNoCalTarget = -91, kNoCalWordLen = -92, kNoTdwLen = -93, kNoSenStatus = -94,
                      kBadTblOrder = -240, kNoCalScope = -349, kBadHeaderFormat = -351,
                      kBadRank = -352, kBadRankLength = -353, kNoSpinOffsets = -393,
                      kNoCalDType = -438;
// Tensor data: the checks of the description and of its companions.
constexpr ORVE_STATUS kTensorTables = -375, kTensorCalSets = -376, kTensorMaxNss = -377,
                      kTensorSmpId = -378, kTensorDaMethod = -379, kTensorSwpLen = -380,
                      kTensorSenMode = -381, kTensorNoFill = -367, kTensorPitch = -366,
                      kTensorSpin = -424, kTensorPotential = -445, kTensorEuler = -456;
constexpr ORVE_STATUS kNoConstants = -63, kNoConstantWork = -64;

// Reads `code` (count -1) into an array of n elements, allocated first (`no_memory` when that
// fails).
template <typename T>
ORVE_STATUS ReadArray(const VidfReader &vidf, unsigned code, size_t n, std::vector<T> *array,
                      ORVE_STATUS no_memory) {
    if (!Allocate(array, n))
        return no_memory;
    return vidf.Into(code, 0, 0, -1, std::span<T>(*array));
}

// Step 12: the description of tensor data.
ORVE_STATUS CheckTensorShape(const EX_INFO &ex) {
    if (ex.header_format != 2)
        return 1;
    if (ex.n_tbls != 0)
        return kTensorTables;
    if (ex.n_cal_sets != 0)
        return kTensorCalSets;
    if (ex.max_nss != 1)
        return kTensorMaxNss;
    if (ex.smp_id != 3)
        return kTensorSmpId;
    if (ex.da_method != 0)
        return kTensorDaMethod;
    if (ex.swp_len != 1)
        return kTensorSwpLen;
    if (ex.sen_mode != 3 && ex.sen_mode != 7)
        return kTensorSenMode;
    return 1;
}

// Header format, and for tensor data its rank and rank lengths.
ORVE_STATUS ReadHeaderFormat(const VidfReader &vidf, EX_INFO *ex) {
    ORVE_STATUS r = vidf.One(112, &ex->header_format);
    if (r != 1)
        return r;
    if (ex->header_format != 1 && ex->header_format != 2)
        return kBadHeaderFormat;
    if (ex->header_format != 2)
        return 1;
    int16_t rank = 0;
    if ((r = vidf.One(113, 0, 0, -1, &rank)) != 1)
        return r;
    if (rank < 1 || rank > 10)
        return kBadRank;
    ex->tensor_rank = static_cast<uint16_t>(rank);
    // Room for ten lengths, however many the description lists; a length it does not give
    // stays 0 and is refused with the others below 1.
    int32_t lengths[10] = {};
    if ((r = vidf.Into(114, 0, 0, -1, std::span<int32_t>(lengths))) != 1)
        return r;
    for (int i = 0; i < 10; ++i)
        ex->tensor_dims[i] = static_cast<uint32_t>(lengths[i]);
    for (int i = 0; i < rank; ++i)
        if (lengths[i] < 1)
            return kBadRankLength;
    return 1;
}

// Steps 4 and 5: the calibration-set arrays.
ORVE_STATUS ReadCalSets(const VidfReader &vidf, EX_INFO *ex) {
    CAL_SET_INFO &c = ex->cal_set_info;
    c = CAL_SET_INFO();
    const size_t n = ex->n_cal_sets;
    if (n == 0)
        return 1;
    ORVE_STATUS r;
    if ((r = ReadArray(vidf, 51, n, &c.target, kNoCalTarget)) != 1 ||
        (r = ReadArray(vidf, 50, n, &c.word_len, kNoCalWordLen)) != 1 ||
        (r = ReadArray(vidf, 110, n, &c.scope, kNoCalScope)) != 1 ||
        (r = ReadArray(vidf, 128, n, &c.d_type, kNoCalDType)) != 1)
        return r;
    if (!Allocate(&c.use, n) || !Allocate(&c.elements, n))
        return kNoCalSets;
    if ((r = vidf.Into(49, 0, 0, static_cast<int32_t>(n), std::span<uint16_t>(c.use))) != 1)
        return r;
    // A negative use would make every calibration array size meaningless.
    for (uint16_t use : c.use)
        if (static_cast<int16_t>(use) < 0)
            return ORVE_BAD_CAL_USE;
    return 1;
}

// Step 6: the data record's layout.
ORVE_STATUS SetUpDataRecord(const VidfReader &vidf, EX_INFO *ex) {
    ORVE_STATUS r;
    int16_t n_sensors = 0, swp_len = 0;
    uint32_t data_len = 0;
    if ((r = vidf.One(23, &n_sensors)) != 1 || (r = vidf.One(24, &swp_len)) != 1 ||
        (r = vidf.One(78, &ex->nano_defined)) != 1 || (r = vidf.One(26, &data_len)) != 1)
        return r;
    ex->n_sensors = n_sensors > 0 ? static_cast<uint16_t>(n_sensors) : 0;
    ex->swp_len = swp_len > 0 ? static_cast<uint16_t>(swp_len) : 0;
    // Each data record holds the header offsets of at least one sensor set.
    if (ex->max_nss < 1)
        return ORVE_BAD_MAX_NSS;
    if (data_len > kOrveMaxDataLen || ex->info == nullptr || !Allocate(&ex->data, data_len))
        return kNoDataRecord;
    ex->info->d_size = data_len;
    // A record size below the fixed fields and the K header offsets is refused here.
    return assign_ptrs(0, 1);
}

ORVE_STATUS ReadOnce(EX_INFO *ex, const OrvePeriod &p) {
    const VidfReader vidf(ex->data_key, p, kOnceBase);
    ORVE_STATUS r;
    if ((r = vidf.One(25, &ex->max_nss)) != 1)
        return r;
    if ((r = ReadHeaderFormat(vidf, ex)) != 1)
        return r;
    if ((r = vidf.One(15, &ex->smp_id)) != 1 ||
        (r = vidf.One(111, 0, 0, -1, &ex->max_packing)) != 1 ||
        (r = vidf.One(18, &ex->n_cal_sets)) != 1 || (r = vidf.One(29, &ex->da_method)) != 1 ||
        (r = vidf.One(19, &ex->n_tbls)) != 1 || (r = vidf.One(21, &ex->n_status)) != 1)
        return r;
    if ((r = ReadCalSets(vidf, ex)) != 1 || (r = SetUpDataRecord(vidf, ex)) != 1)
        return r;
    uint8_t sen_mode = 0;
    if ((r = vidf.One(16, &sen_mode)) != 1)
        return r;
    ex->SetSenMode(sen_mode);
    const size_t n = ex->n_sensors;
    if ((r = ReadArray(vidf, 45, n, &ex->d_type, kNoDType)) != 1 ||
        (r = ReadArray(vidf, 46, n, &ex->tdw_len, kNoTdwLen)) != 1)
        return r;
    uint8_t width = 0;
    for (uint8_t w : ex->tdw_len)
        width = std::max(width, w);
    for (uint8_t w : ex->cal_set_info.word_len)
        width = std::max(width, w);
    ex->data_width = width;
    ex->tbl_info.clear();
    if (!Allocate(&ex->tbl_info, ex->n_tbls))
        return kNoTblInfo;
    if ((r = ReadArray(vidf, 118, n, &ex->spin_time_off, kNoSpinOffsets)) != 1)
        return r;
    if (!Allocate(&ex->sen_status, n))
        return kNoSenStatus;
    if ((r = CheckTensorShape(*ex)) != 1)
        return r;
    return ReadUpdate(ex, p);
}

// Step 2 of the update: the companion flags, none of which tensor data may have.
ORVE_STATUS ReadCompanionFlags(const VidfReader &vidf, EX_INFO *ex) {
    struct Companion {
        unsigned code;
        int32_t count;
        uint8_t EX_INFO::*wanted;
        ORVE_STATUS tensor_status;
    };
    static constexpr Companion kCompanions[] = {
        {22, 1, &EX_INFO::pa_wanted, kTensorPitch},
        {119, -1, &EX_INFO::spin_wanted, kTensorSpin},
        {98, -1, &EX_INFO::pot_wanted, kTensorPotential},
        {82, -1, &EX_INFO::euler_wanted, kTensorEuler},
    };
    for (const Companion &c : kCompanions) {
        ORVE_STATUS r = vidf.One(c.code, 0, 0, c.count, &(ex->*c.wanted));
        if (r != 1)
            return r;
        if (ex->header_format == 2 && ex->*c.wanted)
            return c.tensor_status;
    }
    return 1;
}

// Step 4: one table's description; an expand flag that its variable cannot use is cleared with
// a notice.
ORVE_STATUS ReadTableInfo(const VidfReader &vidf, int t, INST_TBL_INFO *info) {
    *info = INST_TBL_INFO();
    ORVE_STATUS r;
    if ((r = vidf.One(52, t, 0, 1, &info->tbl_sca_sz)) != 1 ||
        (r = vidf.One(59, t, 0, 1, &info->crit_act_sz)) != 1 ||
        (r = vidf.One(54, t, 0, 1, &info->tbl_type)) != 1 ||
        (r = vidf.One(57, t, 0, 1, &info->tbl_var)) != 1)
        return r;
    const uint8_t raw = info->tbl_var != 1 && info->tbl_var != 3 ? 1 : 0;
    info->sen_raw = info->swp_raw = info->cal_raw = info->pot_raw = raw;
    info->mode_raw = info->tbl_var == 4 ? 1 : 0;
    if ((r = vidf.One(58, t, 0, 1, &info->tbl_expand)) != 1)
        return r;
    if ((info->tbl_var == 1 || info->tbl_var == 3 || info->tbl_var == 5) && info->tbl_expand) {
        std::printf("\nTBL_EXPAND flag for table %d has been changed to 0.", t);
        std::printf("\nVIDF file should be corrected.");
        info->tbl_expand = 0;
    }
    return 1;
}

// Step 5: the sensor tables come before every text or mode-dependent table.
ORVE_STATUS CheckTableOrder(const std::vector<INST_TBL_INFO> &tables) {
    bool other_seen = false;
    for (const INST_TBL_INFO &t : tables) {
        if (!t.SensorTable())
            other_seen = true;
        else if (other_seen)
            return kBadTblOrder;
    }
    return 1;
}

ORVE_STATUS ReadUpdate(EX_INFO *ex, const OrvePeriod &p) {
    const VidfReader vidf(ex->data_key, p, kUpdateBase);
    ORVE_STATUS r;
    if ((r = vidf.One(11, &ex->idf_end_year)) != 1 || (r = vidf.One(12, &ex->idf_end_day)) != 1 ||
        (r = vidf.One(13, &ex->idf_end_msec)) != 1 || (r = vidf.One(14, &ex->idf_end_usec)) != 1 ||
        (r = vidf.One(27, &ex->fill_flag)) != 1)
        return r;
    if (ex->fill_flag == 1) {
        if ((r = vidf.One(28, &ex->fill)) != 1)
            return r;
    } else if (ex->header_format == 2) {
        return kTensorNoFill;
    }
    if ((r = ReadCompanionFlags(vidf, ex)) != 1)
        return r;
    if ((r = vidf.Into(47, 0, 0, -1, std::span<uint8_t>(ex->sen_status))) != 1)
        return r;
    for (size_t t = 0; t < ex->tbl_info.size(); ++t)
        if ((r = ReadTableInfo(vidf, static_cast<int>(t), &ex->tbl_info[t])) != 1)
            return r;
    if ((r = CheckTableOrder(ex->tbl_info)) != 1)
        return r;
    if ((r = vidf.One(20, &ex->n_consts)) != 1)
        return r;
    // A description without a phi method uses method 0.
    r = vidf.One(77, &ex->phi_method);
    if (r == kUpdateBase)
        ex->phi_method = 0;
    else if (r != 1)
        return r;
    if ((r = vidf.One(79, &ex->data_lat_units)) != 1 ||
        (r = vidf.One(80, &ex->swp_reset_units)) != 1 ||
        (r = vidf.One(81, &ex->sen_reset_units)) != 1)
        return r;
    return ReadConstants(ex, p);
}

ORVE_STATUS ReadConstants(EX_INFO *ex, const OrvePeriod &p) {
    const VidfReader vidf(ex->data_key, p, kConstantsBase);
    const int slots = ex->phi_method == 1 ? 6 : 4;
    const size_t n = ex->n_sensors;
    ex->const_slots = slots;
    ex->constants.clear();
    if (!Allocate(&ex->constants, n * slots, -1.0f))
        return kNoConstants;
    for (size_t s = 0; s < n; ++s)
        ex->constants[s * slots] = 0.0f;
    // Identifiers 2 to 5 fill slots 0 to 3; with phi method 1, 9 and 10 fill slots 4 and 5.
    auto slot_of = [slots](int id) {
        if (id >= 2 && id <= 5)
            return id - 2;
        if (slots == 6 && (id == 9 || id == 10))
            return id - 5;
        return -1;
    };
    return orve_detail::ForConstants(
        *ex, vidf, [&](int id) { return slot_of(id) >= 0; }, kNoConstantWork,
        [&](int id, int, const std::vector<float> &scaled) {
            const int slot = slot_of(id);
            for (size_t s = 0; s < n; ++s)
                ex->constants[s * slots + slot] = scaled[s];
            return ORVE_STATUS{1};
        });
}

}  // namespace

ORVE_STATUS ir_read_idf_once(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                             int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    return orve_detail::OnCurrent(ReadOnce, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}

ORVE_STATUS ir_read_idf_update(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                               int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    const ORVE_STATUS r =
        orve_detail::OnCurrent(ReadUpdate, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
    // The refresh runs inside read_drec, whose callers take every status that is not negative as
    // a read: the catalogue's 1200 (no VIDF for the time) becomes a failure of its own here.
    return r == 1 || r < 0 ? r : ORVE_NO_IDF_UPDATE;
}

ORVE_STATUS ir_get_constants(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                             int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    return orve_detail::OnCurrent(ReadConstants, byear, bday, bsec, bnsec, eyear, eday, esec,
                                  ensec);
}
