// The mode-dependent tables (variable 4 or 5), which convert the status bytes of the header
// record: one MODE_TBL_INFO per status byte, loaded with the sensor tables' loaders.
#include <algorithm>

#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::VidfReader;

namespace {

// Base codes handed to the VIDF reader: the first for the state-count query of ir_mode_tbl_size,
// the second for the table-format reads of ir_get_mode_tbl.
constexpr int kModeTblSizeBase = -97, kModeTblBase = -232;
constexpr ORVE_STATUS kNoModeInfo = -230, kNoModeArrays = -231, kType2Format0 = -237,
                      kType0ProcessedMode = -238, kNoModeValues = -239;

// Text tables (type 1) are left out even when their variable is 4 or 5, so both passes of
// ir_get_mode_tbl and the sizes agree on which tables belong to a status byte.
bool ModeTable(const INST_TBL_INFO &info) {
    return info.tbl_type != 1 && info.ModeDependent();
}

// The mode record of status byte k of the current record, or null.
MODE_TBL_INFO *ModeRecord(uint8_t k) {
    EX_INFO *ex = ex_info_table.current;
    if (ex == nullptr || k >= ex->mode_tbl_info.size())
        return nullptr;
    return &ex->mode_tbl_info[k];
}

// Builds one record per status byte and loads them in byte order; the first load that fails ends
// the loop with its status, and zero status bytes succeed with an empty list.
ORVE_STATUS ModeInfo(EX_INFO *ex, const OrvePeriod &p) {
    ex->mode_tbl_info.clear();
    if (ex->n_status == 0)
        return 1;
    if (!orve_detail::Allocate(&ex->mode_tbl_info, ex->n_status))
        return kNoModeInfo;
    for (size_t k = 0; k < ex->mode_tbl_info.size(); ++k) {
        ORVE_STATUS r = ir_get_mode_tbl(static_cast<uint8_t>(k), p);
        if (r != 1)
            return r;
    }
    return 1;
}

}  // namespace

ORVE_STATUS get_mode_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec, int16_t eyear,
                          int16_t eday, int32_t esec, int32_t ensec) {
    return orve_detail::OnCurrent(ModeInfo, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}

// j is the compact index over mode tables only. For example, tables with (type, variable) (0,4),
// (1,5), (2,0), (0,5) give count 2 and tbl_num {0, 3}.
ORVE_STATUS ir_get_mode_tbl(uint8_t status, const OrvePeriod &p) {
    MODE_TBL_INFO *record = ModeRecord(status);
    if (record == nullptr)
        return kNoModeInfo;
    EX_INFO *ex = ex_info_table.current;
    MODE_TBL_INFO &m = *record;
    const size_t count =
        static_cast<size_t>(std::count_if(ex->tbl_info.begin(), ex->tbl_info.end(), ModeTable));
    try {
        m.Reset(count);
        m.tbl_var.assign(count, 0);
        m.tbl_num.assign(count, 0);
    } catch (const std::bad_alloc &) {
        return kNoModeArrays;
    }
    // With no mode tables nothing is read from the VIDF.
    if (count == 0)
        return 1;
    const VidfReader vidf(ex->data_key, p, kModeTblBase);
    size_t j = 0;
    for (size_t t = 0; t < ex->tbl_info.size(); ++t) {
        const INST_TBL_INFO &info = ex->tbl_info[t];
        if (!ModeTable(info))
            continue;
        m.tbl_num[j] = static_cast<uint8_t>(t);
        m.tbl_var[j] = info.tbl_var;
        ORVE_STATUS r =
            orve_detail::TableFormat(vidf, info, t, status, 5, kType2Format0, kType0ProcessedMode,
                                     &m.tbl_fmt[j], &m.tbl_expand[j]);
        if (r != 1)
            return r;
        ++j;
    }
    uint64_t bytes = 0;
    ORVE_STATUS r = ir_mode_tbl_size(status, &bytes, p);
    if (r != 1)
        return r;
    // Each value is a 4-byte float, so bytes / 4 is the value count checked against the limit.
    if (bytes / 4 > kOrveMaxTableValues)
        return kNoModeValues;
    return orve_detail::LoadBlock(&m, status, m.tbl_num, bytes / 4, kNoModeValues, p);
}

// Sizes every mode table of the status byte from its state count and fills tbl_size. It needs the
// formats and table numbers ir_get_mode_tbl stored first.
ORVE_STATUS ir_mode_tbl_size(uint8_t status, uint64_t *total_bytes, const OrvePeriod &p) {
    *total_bytes = 0;
    MODE_TBL_INFO *record = ModeRecord(status);
    if (record == nullptr)
        return kNoModeInfo;
    EX_INFO *ex = ex_info_table.current;
    MODE_TBL_INFO &m = *record;
    const VidfReader vidf(ex->data_key, p, kModeTblSizeBase);
    int16_t states = 0;
    ORVE_STATUS r = vidf.One(31, 0, status, 1, &states);
    if (r != 1)
        return r;
    // A negative state count counts as 0.
    const uint64_t s = states > 0 ? static_cast<uint64_t>(states) : 0;
    uint64_t total = 0;
    for (size_t j = 0; j < m.tbl_size.size(); ++j) {
        const INST_TBL_INFO &info = ex->tbl_info[m.tbl_num[j]];
        const int f = m.tbl_fmt[j];
        uint64_t n = 0;
        // Format 0 or an expanded table holds one value per state. Another positive format holds
        // that many values, times swp_len for type 2 (type 1 never reaches here): states 8, format
        // 3, swp_len 16 gives 48. A negative format gives 0.
        if (f == 0 || (f > 0 && m.tbl_expand[j] == 1))
            n = s;
        else if (f > 0)
            n = static_cast<uint64_t>(f) * (info.tbl_type != 0 ? ex->swp_len : 1);
        m.tbl_size[j] = static_cast<int32_t>(n);
        total += n;
    }
    *total_bytes = 4 * total;
    return 1;
}
