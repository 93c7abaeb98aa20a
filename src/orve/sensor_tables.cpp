// The sensors' tables: the requested sensors grouped into combinations that share every varying
// table offset and critical status, one copy of the tables per combination, the table loaders
// (shared with the mode tables) and the reload of tables whose critical status byte changes.
#include <algorithm>
#include <cstring>
#include <span>

#include "orve/orve.h"
#include "orve/orve_detail.h"

using orve_detail::Allocate;
using orve_detail::VidfReader;

namespace {

constexpr int kSensorTablesBase = -78, kTblInfoBase = -68, kCriticalBase = -107, kNewTblBase = -112,
              kReadInBase = -126, kCreateBase = -132;

constexpr ORVE_STATUS kNoOffsets = -21, kNoComboIndex = -22, kNoCombos = -23,
                      kNoOffsetPointers = -24, kNoSensorList = -30, kNoCompareRows = -31,
                      kNoCritOffsets = -33, kTableNotFound = -62, kNoTblArrays = -66,
                      kNoTblValues = -67, kNoScaling = -117, kNoReadIn = -125, kNoCreate = -131,
                      kType2Format0 = -224, kType0Processed = -225, kNoCritInfo = -268,
                      kNewTblBadOffset = -423, kReadInBadOffset = -458, kCreateBadOffset = -459;

EX_INFO *Current() {
    return ex_info_table.current;
}

bool Requested(const EX_INFO &ex, size_t s) {
    return s < ex.sensor_flags.size() && ex.sensor_flags[s] != 0;
}

// The table's description, or null beyond the tables.
const INST_TBL_INFO *TableInfo(const EX_INFO &ex, size_t t) {
    return t < ex.tbl_info.size() ? &ex.tbl_info[t] : nullptr;
}

// The values of table t from `offset` (-1: the table's own offset for the sensor), n of them, as
// floats: scaled by one exponent each (scale size above 0) or by the sensor's one exponent
// (below 0); with scale size 0 converted from integers, or, with keep_bits, the 32-bit words as
// stored. An invalid offset is `bad_offset` for a table without critical action and 0 for one
// with. With the data set's potential override, a table of the potential takes the override's
// coefficients as its first two values.
ORVE_STATUS TableFloats(const VidfReader &vidf, int16_t sensor, uint8_t t, int32_t offset, size_t n,
                        bool keep_bits, ORVE_STATUS bad_offset, ORVE_STATUS no_memory,
                        std::vector<float> *out) {
    const EX_INFO &ex = *Current();
    const INST_TBL_INFO *info = TableInfo(ex, t);
    if (info == nullptr)
        return orve_detail::VidfStatus(VIDF_BAD_TABLE, vidf.base());
    const uint32_t first_sensor = sensor > 0 ? static_cast<uint32_t>(sensor) : 0;
    ORVE_STATUS r;
    if (offset == -1 && (r = vidf.One(64, t, first_sensor, 1, &offset)) != 1)
        return r;
    if (offset < 0) {
        if (info->crit_act_sz == 0)
            return bad_offset;
        offset = 0;
    }
    std::vector<int32_t> words;
    std::vector<int8_t> exponents;
    if (!Allocate(&words, n) || !Allocate(out, n) ||
        (info->tbl_sca_sz > 0 && !Allocate(&exponents, n)))
        return no_memory;
    if (n == 0)
        return 1;
    const uint32_t first = static_cast<uint32_t>(offset);
    const int32_t count = static_cast<int32_t>(n);
    if ((r = vidf.Into(66, t, first, count, std::span<int32_t>(words))) != 1)
        return r;
    if (info->tbl_sca_sz > 0) {
        if ((r = vidf.Into(65, t, first, count, std::span<int8_t>(exponents))) != 1)
            return r;
        for (size_t i = 0; i < n; ++i)
            (*out)[i] = static_cast<float>(words[i]) * power_of_ten(exponents[i]);
    } else if (info->tbl_sca_sz < 0) {
        int8_t e = 0;
        if ((r = vidf.One(65, t, first_sensor, 1, &e)) != 1)
            return r;
        const float scale = power_of_ten(e);
        for (size_t i = 0; i < n; ++i)
            (*out)[i] = static_cast<float>(words[i]) * scale;
    } else if (keep_bits) {
        std::memcpy(out->data(), words.data(), n * sizeof(float));
    } else {
        for (size_t i = 0; i < n; ++i)
            (*out)[i] = static_cast<float>(words[i]);
    }
    if (info->tbl_var == 3 && ex.pot_override) {
        (*out)[0] = ex.pot_coef[1];
        if (n > 1)
            (*out)[1] = ex.pot_coef[0];
    }
    return 1;
}

// Copies what fits of the values into the destination (the rest stays 0).
void CopyInto(const std::vector<float> &values, std::span<float> dest) {
    std::fill(dest.begin(), dest.end(), 0.0f);
    std::copy_n(values.begin(), std::min(values.size(), dest.size()), dest.begin());
}

// Combination c of the current record, or null.
SENSOR_COMBO *Combo(EX_INFO *ex, int16_t c) {
    if (ex == nullptr || c < 0 || static_cast<size_t>(c) >= ex->sensor_combo.size())
        return nullptr;
    return &ex->sensor_combo[c];
}

// The current record and its combination c: 1, or the status when either is missing.
ORVE_STATUS FindCombo(int16_t c, EX_INFO **ex, SENSOR_COMBO **combo) {
    *ex = Current();
    *combo = Combo(*ex, c);
    if (*ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    return *combo != nullptr ? 1 : kTableNotFound;
}

// Every row of the area has a value per sensor; the area has a row per table or, when
// `may_be_empty`, none.
template <typename Row>
bool RowsFit(const std::vector<Row> &rows, size_t tables, size_t n, bool may_be_empty = false) {
    if (rows.empty() && may_be_empty)
        return true;
    if (rows.size() != tables)
        return false;
    return std::all_of(rows.begin(), rows.end(), [n](const Row &r) { return r.size() == n; });
}

// The work areas hold a row per table and a value per sensor (formats, starts and exponents may
// be absent).
bool WorkFits(const SENSOR_TBL_WORK &w, const EX_INFO &ex) {
    const size_t tables = ex.tbl_info.size(), n = ex.n_sensors;
    return w.offsets_differ.size() == tables && w.critical.size() == tables &&
           RowsFit(w.offsets, tables, n) && RowsFit(w.status, tables, n) &&
           RowsFit(w.format, tables, n, true) && RowsFit(w.start, tables, n, true) &&
           RowsFit(w.exponent, tables, n, true);
}

// The value of a work row for sensor s; 0 when the area has no such row.
template <typename T>
int64_t RowValue(const std::vector<std::vector<T>> &rows, size_t t, size_t s) {
    return t < rows.size() && s < rows[t].size() ? int64_t{rows[t][s]} : 0;
}

bool SignedData(const EX_INFO &ex, int16_t sensor) {
    return sensor >= 0 && static_cast<size_t>(sensor) < ex.d_type.size() && ex.d_type[sensor] == 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const float *ORVE_TBL_BLOCK::Table(size_t t) const {
    if (t >= tbl_size.size() || tbl_size[t] <= 0 || tbl_ptr[t] >= tbl_values.size())
        return nullptr;
    return tbl_values.data() + tbl_ptr[t];
}

std::span<float> ORVE_TBL_BLOCK::Stretch(size_t t) {
    if (t >= tbl_size.size() || tbl_size[t] <= 0 || tbl_start[t] >= tbl_values.size())
        return {};
    size_t n = std::min(static_cast<size_t>(tbl_size[t]), tbl_values.size() - tbl_start[t]);
    return std::span<float>(tbl_values).subspan(tbl_start[t], n);
}

void ORVE_TBL_BLOCK::Reset(size_t n) {
    tbl_values.clear();
    tbl_start.assign(n, 0);
    tbl_ptr.assign(n, 0);
    tbl_size.assign(n, 0);
    tbl_expand.assign(n, 0);
    tbl_fmt.assign(n, -1);
    n_tbls = static_cast<uint8_t>(n);
}

namespace orve_detail {

uint8_t ExpandFor(int8_t format, const INST_TBL_INFO &info) {
    if (format <= 0)
        return 1;
    return info.tbl_type != 2 ? info.tbl_expand : 0;
}

ORVE_STATUS TableFormat(const VidfReader &vidf, const INST_TBL_INFO &info, size_t t, uint32_t first,
                        int8_t refused_var, ORVE_STATUS type2, ORVE_STATUS type0, int8_t *format,
                        uint8_t *expand) {
    ORVE_STATUS r = vidf.One(63, static_cast<int>(t), first, 1, format);
    if (r != 1)
        return r;
    if (*format == 0 && info.tbl_type == 2)
        return type2;
    if (*format == 0 && info.tbl_type == 0 && info.tbl_var == refused_var)
        return type0;
    *expand = ExpandFor(*format, info);
    return 1;
}

ORVE_STATUS LoadBlock(ORVE_TBL_BLOCK *b, int16_t sensor, std::span<const uint8_t> tables,
                      uint64_t total, ORVE_STATUS no_memory, const OrvePeriod &p) {
    if (total == 0)
        return 1;
    if (!Allocate(&b->tbl_values, static_cast<size_t>(total)))
        return no_memory;
    const EX_INFO &ex = *Current();
    size_t loaded = 0;
    for (size_t j = 0; j < b->tbl_size.size() && j < tables.size(); ++j) {
        if (b->tbl_fmt[j] < 0)
            continue;
        b->tbl_start[j] = b->tbl_ptr[j] = loaded;
        ORVE_STATUS r = ir_get_new_tbl(sensor, tables[j], b->tbl_expand[j], b->tbl_fmt[j],
                                       b->Stretch(j), -1, p);
        if (r != 1)
            return r;
        // A table expanded for signed data is looked up from its middle.
        const INST_TBL_INFO *info = TableInfo(ex, tables[j]);
        if (info != nullptr && SignedData(ex, sensor) && info->tbl_var == 0 && b->tbl_fmt[j] > 0 &&
            b->tbl_expand[j] == 1)
            b->tbl_ptr[j] = loaded + static_cast<size_t>(b->tbl_size[j]) / 2;
        loaded += static_cast<size_t>(b->tbl_size[j]);
    }
    return 1;
}

}  // namespace orve_detail

// ---------------------------------------------------------------------------------------------

ORVE_STATUS ir_get_new_tbl(int16_t sensor, uint8_t table, uint8_t expand, int8_t format,
                           std::span<float> dest, int32_t offset, const OrvePeriod &p) {
    EX_INFO *ex = Current();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    if (format == 0)
        return ir_read_in_tbl(sensor, dest, offset, table, p);
    if (format < 0)
        return 1;
    if (expand)
        return ir_create_tbl(sensor, dest, format, table, expand, offset, p);
    const INST_TBL_INFO *info = TableInfo(*ex, table);
    if (info == nullptr)
        return orve_detail::VidfStatus(VIDF_BAD_TABLE, kNewTblBase);
    const size_t n = info->tbl_type == 2 ? static_cast<size_t>(format) * ex->swp_len
                                         : static_cast<size_t>(format);
    const VidfReader vidf(ex->data_key, p, kNewTblBase);
    std::vector<float> values;
    ORVE_STATUS r =
        TableFloats(vidf, sensor, table, offset, n, true, kNewTblBadOffset, kNoScaling, &values);
    if (r == 1)
        CopyInto(values, dest);
    return r;
}

ORVE_STATUS ir_read_in_tbl(int16_t sensor, std::span<float> dest, int32_t offset, uint8_t table,
                           const OrvePeriod &p) {
    EX_INFO *ex = Current();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const VidfReader vidf(ex->data_key, p, kReadInBase);
    std::vector<float> values;
    ORVE_STATUS r = TableFloats(vidf, sensor, table, offset, dest.size(), false, kReadInBadOffset,
                                kNoReadIn, &values);
    if (r == 1)
        CopyInto(values, dest);
    return r;
}

ORVE_STATUS ir_create_tbl(int16_t sensor, std::span<float> dest, int32_t table_size, uint8_t table,
                          uint8_t expand, int32_t offset, const OrvePeriod &p) {
    EX_INFO *ex = Current();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    const VidfReader vidf(ex->data_key, p, kCreateBase);
    const size_t size = table_size > 0 ? static_cast<size_t>(table_size) : 0;
    std::vector<float> coef;
    ORVE_STATUS r =
        TableFloats(vidf, sensor, table, offset, size, false, kCreateBadOffset, kNoCreate, &coef);
    if (r != 1)
        return r;
    if (!expand || coef.empty()) {
        CopyInto(coef, dest);
        return 1;
    }
    const int32_t count = static_cast<int32_t>(coef.size());
    const size_t n = dest.size();
    // Signed raw data indexes the table from its middle: x runs from -n/2.
    const bool centred = TableInfo(*ex, table)->tbl_var == 0 && SignedData(*ex, sensor);
    const double x0 = centred ? -static_cast<double>(n) / 2.0 : 0.0;
    for (size_t i = 0; i < n; ++i)
        dest[i] = poly_exp(static_cast<float>(x0 + static_cast<double>(i)), coef.data(), count);
    return 1;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Every sensor's format of each table of the combinations (code 63), its critical-action start
// in each critical table (code 61) and, for a table with one scale exponent per sensor, the
// exponent of each requested sensor that loads the table (format 0 or more; code 65), read as the
// table descriptions of the combinations are, into the work areas that have rows for them.
ORVE_STATUS ReadSensorFormats(const EX_INFO &ex, const OrvePeriod &p, SENSOR_TBL_WORK *work) {
    const VidfReader vidf(ex.data_key, p, kTblInfoBase);
    ORVE_STATUS r;
    for (size_t t = 0; t < work->format.size() && t < ex.tbl_info.size(); ++t)
        if (ex.tbl_info[t].SensorTable() &&
            (r = vidf.Into(63, static_cast<int>(t), 0, -1, std::span<int8_t>(work->format[t]))) !=
                1)
            return r;
    for (size_t t = 0; t < work->start.size() && t < ex.tbl_info.size(); ++t)
        if (work->critical[t] && !ex.tbl_info[t].ModeDependent() &&
            (r = vidf.Into(61, static_cast<int>(t), 0, -1, std::span<int16_t>(work->start[t]))) !=
                1)
            return r;
    for (size_t t = 0; t < work->exponent.size() && t < ex.tbl_info.size(); ++t) {
        if (!ex.tbl_info[t].SensorTable() || ex.tbl_info[t].tbl_sca_sz >= 0)
            continue;
        for (size_t s = 0; s < work->exponent[t].size(); ++s)
            if (Requested(ex, s) && RowValue(work->format, t, s) >= 0 &&
                (r = vidf.One(65, static_cast<int>(t), static_cast<uint32_t>(s), 1,
                              &work->exponent[t][s])) != 1)
                return r;
    }
    return 1;
}

}  // namespace

ORVE_STATUS ir_get_sensor_tables(SENSOR_TBL_WORK *work, uint8_t *first_crit, const OrvePeriod &p) {
    EX_INFO *ex = Current();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    if (!WorkFits(*work, *ex))
        return kNoOffsets;
    const VidfReader vidf(ex->data_key, p, kSensorTablesBase);
    const size_t n_tables = ex->tbl_info.size(), n = ex->n_sensors;
    ORVE_STATUS r;
    for (size_t t = 0; t < n_tables; ++t)
        if (!ex->tbl_info[t].ModeDependent() &&
            (r = vidf.Into(64, static_cast<int>(t), 0, -1, std::span<int32_t>(work->offsets[t]))) !=
                1)
            return r;
    *first_crit = 255;
    for (size_t t = 0; t < n_tables; ++t) {
        if (!work->critical[t] || ex->tbl_info[t].ModeDependent())
            continue;
        if ((r = vidf.Into(60, static_cast<int>(t), 0, -1, std::span<uint8_t>(work->status[t]))) !=
            1)
            return r;
        if (*first_crit == 255)
            *first_crit = static_cast<uint8_t>(t);
    }
    if ((r = ReadSensorFormats(*ex, p, work)) != 1)
        return r;
    size_t s0 = 0;
    while (s0 < n && !Requested(*ex, s0))
        ++s0;
    if (s0 == n)
        s0 = 0;
    // Whether a row differs, among the requested sensors, from the first one's value.
    auto differs = [&](const auto &row) {
        for (size_t s = s0 + 1; s < n; ++s)
            if (Requested(*ex, s) && row[s] != row[s0])
                return uint8_t{1};
        return uint8_t{0};
    };
    for (size_t t = 0; t < n_tables; ++t) {
        const bool mode = ex->tbl_info[t].ModeDependent();
        work->offsets_differ[t] = !mode && n > 0 ? differs(work->offsets[t]) : 0;
        if (work->critical[t])
            work->critical[t] = !mode && n > 0 ? differs(work->status[t]) : 0;
    }
    return 1;
}

namespace {

// What sensor s needs of table t to share the table with other sensors: its offset when the
// offsets differ, its status index when the status indices differ, its critical-action start,
// its scale exponent (a table with one per sensor), its format and, for a table of the raw data
// (variable 0) read whole or expanded over the raw range, its signedness and word length (an
// expanded table of signed data is built from -n/2 and looked up from its middle; the raw range
// is 2 to the power of the word length).
void TableKey(const EX_INFO &ex, const SENSOR_TBL_WORK &work, size_t t, size_t s, int64_t *key) {
    key[0] = work.offsets_differ[t] ? RowValue(work.offsets, t, s) : 0;
    key[1] = work.critical[t] ? RowValue(work.status, t, s) : 0;
    key[2] = RowValue(work.start, t, s);
    const int8_t format = static_cast<int8_t>(RowValue(work.format, t, s));
    key[3] = format;
    key[4] = key[5] = 0;
    key[6] = RowValue(work.exponent, t, s);
    if (t >= work.format.size() || t >= ex.tbl_info.size() || ex.tbl_info[t].tbl_var != 0)
        return;
    if (format == 0 || (format > 0 && orve_detail::ExpandFor(format, ex.tbl_info[t]) == 1)) {
        key[4] = s < ex.d_type.size() && ex.d_type[s] == 1 ? 1 : 0;
        key[5] = s < ex.tdw_len.size() ? ex.tdw_len[s] : 0;
    }
}
constexpr size_t kKeyPerTable = 7;

// The combinations of the requested sensors (list in sensor order); see ir_count_combo.
int CountCombos(EX_INFO *ex, const SENSOR_TBL_WORK &work, std::vector<size_t> list) {
    // Every sensor is a combination of its own once two tables switch on status bytes.
    if (ex->n_crit_action >= 2) {
        for (size_t i = 0; i < list.size(); ++i)
            ex->combo_index[list[i]] = static_cast<int16_t>(i);
        return static_cast<int>(list.size());
    }
    const size_t n_tables = work.offsets_differ.size();
    std::vector<int64_t> ref, other;
    if (!Allocate(&ref, n_tables * kKeyPerTable) || !Allocate(&other, n_tables * kKeyPerTable))
        return kNoCompareRows;
    auto key = [&](size_t s, std::vector<int64_t> *row) {
        for (size_t t = 0; t < n_tables; ++t)
            TableKey(*ex, work, t, s, row->data() + t * kKeyPerTable);
    };
    // The first sensor of the list and every sensor with its key form a combination; the others
    // stay in the list for the next.
    int counter = 0;
    while (!list.empty()) {
        key(list.front(), &ref);
        std::vector<size_t> rest;
        for (size_t i = 1; i < list.size(); ++i) {
            key(list[i], &other);
            if (other != ref)
                rest.push_back(list[i]);
        }
        ++counter;
        for (size_t s : rest)
            ex->combo_index[s] = static_cast<int16_t>(counter);
        list.swap(rest);
    }
    return counter;
}

}  // namespace

// The key of a combination holds every critical table's status index, so the first critical
// table needs no special place in it.
int ir_count_combo(const SENSOR_TBL_WORK &work, uint8_t /*first_crit*/) {
    EX_INFO *ex = Current();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    if (!WorkFits(work, *ex) || ex->combo_index.size() < ex->n_sensors)
        return kNoOffsets;
    try {
        std::vector<size_t> list;
        for (size_t s = 0; s < ex->n_sensors; ++s)
            if (Requested(*ex, s)) {
                ex->combo_index[s] = 0;
                list.push_back(s);
            }
        return CountCombos(ex, work, std::move(list));
    } catch (const std::bad_alloc &) {
        return kNoSensorList;
    }
}

ORVE_STATUS ir_init_sensor_ptr(int16_t n_combos, const SENSOR_TBL_WORK &work, uint8_t first_crit,
                               const OrvePeriod &p) {
    EX_INFO *ex = Current();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    if (!WorkFits(work, *ex))
        return kNoOffsets;
    const size_t n = std::min<size_t>(ex->n_sensors, ex->combo_index.size());
    const size_t combos = std::min<size_t>(n_combos > 0 ? n_combos : 0, ex->sensor_combo.size());
    // The first sensor of each combination (0 for one without sensors) and its widest word.
    std::vector<int16_t> first(combos, -1);
    for (size_t s = 0; s < n; ++s) {
        const int16_t c = ex->combo_index[s];
        if (c < 0 || static_cast<size_t>(c) >= combos)
            continue;
        if (first[c] < 0)
            first[c] = static_cast<int16_t>(s);
        if (s < ex->tdw_len.size())
            ex->sensor_combo[c].max_width = std::max(ex->sensor_combo[c].max_width, ex->tdw_len[s]);
    }
    for (size_t c = 0; c < combos; ++c) {
        SENSOR_COMBO &combo = ex->sensor_combo[c];
        try {
            combo.crit_action.clear();
            for (size_t t = 0; t < ex->tbl_info.size(); ++t)
                if (ex->tbl_info[t].crit_act_sz != 0) {
                    CRIT_ACTION_INFO item;
                    item.tbl_num = static_cast<uint8_t>(t);
                    combo.crit_action.push_back(std::move(item));
                }
        } catch (const std::bad_alloc &) {
            return kNoCritInfo;
        }
        const int16_t s = first[c] >= 0 ? first[c] : 0;
        ORVE_STATUS r = ir_get_tbl_info(s, static_cast<int16_t>(c), p);
        if (r != 1)
            return r;
        for (size_t j = 0; j < combo.crit_action.size(); ++j) {
            CRIT_ACTION_INFO &item = combo.crit_action[j];
            item.cur_offset = -1;
            item.last_status = 65535;
            if (first_crit == 255) {
                item.status_index = 255;
                continue;
            }
            const std::vector<uint8_t> &row = work.status[item.tbl_num];
            item.status_index = static_cast<size_t>(s) < row.size() ? row[s] : 0;
            r = ir_get_critical_info(item.status_index, static_cast<int16_t>(c), s, item.tbl_num, j,
                                     p);
            if (r != 1)
                return r;
        }
    }
    return 1;
}

ORVE_STATUS ir_get_tbl_info(int16_t sensor, int16_t combo, const OrvePeriod &p) {
    EX_INFO *ex = nullptr;
    SENSOR_COMBO *combination = nullptr;
    if (ORVE_STATUS r = FindCombo(combo, &ex, &combination); r != 1)
        return r;
    SENSOR_COMBO &c = *combination;
    size_t count = 0;
    while (count < ex->tbl_info.size() && ex->tbl_info[count].SensorTable())
        ++count;
    std::vector<uint8_t> tables;
    try {
        c.Reset(count);
        tables.resize(count);
    } catch (const std::bad_alloc &) {
        return kNoTblArrays;
    }
    if (count == 0)
        return 1;
    const VidfReader vidf(ex->data_key, p, kTblInfoBase);
    const uint32_t first = sensor > 0 ? static_cast<uint32_t>(sensor) : 0;
    for (size_t t = 0; t < count; ++t) {
        tables[t] = static_cast<uint8_t>(t);
        ORVE_STATUS r = orve_detail::TableFormat(vidf, ex->tbl_info[t], t, first, 1, kType2Format0,
                                                 kType0Processed, &c.tbl_fmt[t], &c.tbl_expand[t]);
        if (r != 1)
            return r;
    }
    uint64_t bytes = 0;
    ORVE_STATUS r = tbl_size(combo, &bytes);
    if (r != 1)
        return r;
    return orve_detail::LoadBlock(&c, sensor, tables, bytes / 4, kNoTblValues, p);
}

ORVE_STATUS tbl_size(int16_t combo, uint64_t *total_bytes) {
    *total_bytes = 0;
    EX_INFO *ex = nullptr;
    SENSOR_COMBO *combination = nullptr;
    if (ORVE_STATUS r = FindCombo(combo, &ex, &combination); r != 1)
        return r;
    SENSOR_COMBO &c = *combination;
    const uint64_t sweep = ex->swp_len;
    // 2 to the power of a word length; beyond the cap it counts as too large.
    auto values_of = [](unsigned bits) {
        return bits < 40 ? uint64_t{1} << bits : kOrveMaxTableValues + 1;
    };
    const uint64_t w = values_of(c.max_width);
    uint64_t total = 0;
    for (size_t t = 0; t < c.tbl_size.size() && t < ex->tbl_info.size(); ++t) {
        const INST_TBL_INFO &info = ex->tbl_info[t];
        const int f = c.tbl_fmt[t], v = info.tbl_var;
        const bool e = c.tbl_expand[t] == 1;
        const uint64_t per_step = info.tbl_type != 0 ? sweep : 1;
        // The calibration set a table of variable -k depends on must exist.
        uint64_t cal = 0;
        if (v < 0) {
            const size_t k = static_cast<size_t>(-v);
            if (k > ex->cal_set_info.word_len.size())
                return ORVE_BAD_TBL_CAL_SET;
            cal = values_of(ex->cal_set_info.word_len[k - 1]);
        }
        uint64_t n = 0;
        if (f > 0) {
            if (e && v == 0)
                n = w;
            else if (e && v < 0)
                n = cal;
            else if (e && v == 2)
                n = sweep;
            else
                n = static_cast<uint64_t>(f) * per_step;
        } else if (f == 0) {
            if (v == 0)
                n = w;
            else if (v < 0)
                n = cal * per_step;
            else if (v == 2 || v == 3)
                n = sweep;
        }
        total += n;
        if (total > kOrveMaxTableValues)
            return kNoTblValues;
        c.tbl_size[t] = static_cast<int32_t>(n);
    }
    *total_bytes = 4 * total;
    return 1;
}

ORVE_STATUS ir_get_critical_info(uint8_t status_index, int16_t combo, int16_t sensor, uint8_t table,
                                 size_t item, const OrvePeriod &p) {
    EX_INFO *ex = Current();
    if (ex == nullptr)
        return ORVE_LOCATE_NOT_FOUND;
    SENSOR_COMBO *c = Combo(ex, combo);
    if (c == nullptr || item >= c->crit_action.size())
        return kTableNotFound;
    CRIT_ACTION_INFO &a = c->crit_action[item];
    const VidfReader vidf(ex->data_key, p, kCriticalBase);
    const uint32_t first = sensor > 0 ? static_cast<uint32_t>(sensor) : 0;
    uint8_t index = status_index;
    int16_t states = 0, start = 0;
    ORVE_STATUS r;
    if ((r = vidf.One(60, table, first, 1, &index)) != 1 ||
        (r = vidf.One(31, 0, index, 1, &states)) != 1)
        return r;
    a.offsets.clear();
    if (!Allocate(&a.offsets, states > 0 ? static_cast<size_t>(states) : 0))
        return kNoCritOffsets;
    if ((r = vidf.One(61, table, first, 1, &start)) != 1)
        return r;
    if (states > 0 && start >= 0)
        r = vidf.Into(62, table, static_cast<uint32_t>(start), states,
                      std::span<int32_t>(a.offsets));
    return r;
}

namespace {

// Clears the in-progress flag on every return of the call that set it.
class CriticalCheckScope {
  public:
    CriticalCheckScope() : owner_(ex_info_table.critical_check == 0) {
        ex_info_table.critical_check = 1;
    }
    ~CriticalCheckScope() {
        if (owner_)
            ex_info_table.critical_check = 0;
    }
    CriticalCheckScope(const CriticalCheckScope &) = delete;
    CriticalCheckScope &operator=(const CriticalCheckScope &) = delete;

  private:
    bool owner_;
};

ORVE_STATUS CheckCritical(EX_INFO *ex, const OrvePeriod &p) {
    if (ex->n_crit_action == 0)
        return 1;
    CriticalCheckScope scope;
    const uint8_t n_modes = ex->info ? ex->info->n_modes : 0;
    for (size_t s = 0; s < ex->combo_index.size(); ++s) {
        const int16_t c = ex->combo_index[s];
        if (c < 0 || static_cast<size_t>(c) >= ex->sensor_combo.size())
            continue;
        SENSOR_COMBO &combo = ex->sensor_combo[c];
        for (CRIT_ACTION_INFO &item : combo.crit_action) {
            // A status byte the header does not hold, or a state without an offset, leaves the
            // table as it is.
            if (item.status_index == 255 || item.status_index >= n_modes)
                continue;
            const uint8_t v = ex->info->Mode(ex->header, item.status_index);
            if (v == item.last_status || v >= item.offsets.size() ||
                item.offsets[v] == item.cur_offset)
                continue;
            item.cur_offset = item.offsets[v];
            item.last_status = v;
            if (item.tbl_num >= combo.tbl_size.size())
                return kTableNotFound;
            const size_t t = item.tbl_num;
            if (combo.tbl_fmt[t] < 0)
                continue;
            ORVE_STATUS r =
                ir_get_new_tbl(static_cast<int16_t>(s), item.tbl_num, combo.tbl_expand[t],
                               combo.tbl_fmt[t], combo.Stretch(t), item.cur_offset, p);
            if (r != 1)
                return r;
        }
    }
    return 1;
}

}  // namespace

ORVE_STATUS ir_check_critical_status(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                     int16_t eyear, int16_t eday, int32_t esec, int32_t ensec) {
    return orve_detail::OnCurrent(CheckCritical, byear, bday, bsec, bnsec, eyear, eday, esec,
                                  ensec);
}

namespace {

ORVE_STATUS SensorCombo(EX_INFO *ex, const OrvePeriod &p) {
    const size_t n_tables = ex->tbl_info.size(), n = ex->n_sensors;
    SENSOR_TBL_WORK work;
    try {
        work.offsets.assign(n_tables, std::vector<int32_t>(n, 0));
        work.status.assign(n_tables, std::vector<uint8_t>(n, 0));
        work.format.assign(n_tables, std::vector<int8_t>(n, 0));
        work.start.assign(n_tables, std::vector<int16_t>(n, 0));
        work.exponent.assign(n_tables, std::vector<int8_t>(n, 0));
    } catch (const std::bad_alloc &) {
        return kNoOffsets;
    }
    if (!Allocate(&work.offsets_differ, n_tables, uint8_t{1}) ||
        !Allocate(&work.critical, n_tables))
        return kNoOffsetPointers;
    auto set_critical = [&] {
        ex->n_crit_action = 0;
        for (size_t t = 0; t < n_tables; ++t) {
            work.critical[t] = ex->tbl_info[t].crit_act_sz != 0 ? 1 : 0;
            ex->n_crit_action = static_cast<uint8_t>(ex->n_crit_action + work.critical[t]);
        }
    };
    set_critical();
    uint8_t first_crit = 255;
    ORVE_STATUS r = ir_get_sensor_tables(&work, &first_crit, p);
    if (r != 1)
        return r;
    if (!Allocate(&ex->combo_index, n, int16_t{-1}))
        return kNoComboIndex;
    const int count = ir_count_combo(work, first_crit);
    if (count < 0)
        return static_cast<ORVE_STATUS>(count);
    ex->sensor_combo.clear();
    if (!Allocate(&ex->sensor_combo, static_cast<size_t>(count)))
        return kNoCombos;
    set_critical();
    return ir_init_sensor_ptr(static_cast<int16_t>(count), work, first_crit, p);
}

}  // namespace

ORVE_STATUS ir_sensor_combo(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec, int16_t eyear,
                            int16_t eday, int32_t esec, int32_t ensec) {
    return orve_detail::OnCurrent(SensorCombo, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}
