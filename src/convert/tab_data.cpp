#include "convert/tab_data.h"

#include <memory>
#include <utility>

#include "convert/dsrc_data.h"
#include "convert/pallasitedata.h"
#include "convert/run.h"
#include "convert/run_codes.h"
#include "describe/pidf.h"
#include "describe/vidf.h"
#include "util/linklist.h"

namespace {

uint32_t Key(Pallasitedata *doc) { return doc->source()->dataKey; }
const char *Ext(Pallasitedata *doc) { return doc->source()->extension; }

void Check(Pallasitedata *doc, int status) {
    if (status != 1)
        RaiseRunError(doc, static_cast<int16_t>(status), 1);
}

// Grows the record's entry array by one; returns the new entry.
tab_data *Append(EX_INFO *ex) {
    const int32_t n = ex->tab_data_count;
    std::unique_ptr<tab_data[]> grown(new tab_data[static_cast<size_t>(n) + 1]);
    for (int32_t i = 0; i < n; ++i)
        grown[i] = std::move(ex->tab_data_array[i]);
    delete[] ex->tab_data_array;
    ex->tab_data_array = grown.release();
    ex->tab_data_current = ex->tab_data_array;
    ex->tab_data_count = n + 1;
    return &ex->tab_data_array[n];
}

// The unit chain of one entry and one PIDF section.
void SetChain(Pallasitedata *doc, UnitChain *chain, int8_t type, int32_t entry, uint32_t unit) {
    std::vector<uint8_t> tables;
    std::vector<uint32_t> operators;
    Check(doc, PidfTableChain(Key(doc), static_cast<uint32_t>(type), entry,
                              static_cast<int32_t>(unit), &tables, &operators));
    if (operators.size() < tables.size())
        operators.resize(tables.size(), 0);
    Check(doc, PLX_set_units_structure(chain, static_cast<uint8_t>(tables.size()), tables.data(),
                                       operators.data()));
}

}  // namespace

void FreeEntries(EX_INFO *ex) {
    delete[] ex->tab_data_array;
    ex->tab_data_array = nullptr;
    ex->tab_data_current = nullptr;
    ex->tab_data_count = 0;
}

int PLX_set_units_structure(UnitChain *chain, uint8_t count, const uint8_t *tables,
                            const uint32_t *operators) {
    chain->oper.clear();
    chain->tbls.clear();
    chain->num_tbls = 0;
    if (count == 0)
        return 1;
    chain->oper.assign(operators, operators + count);
    chain->tbls.reserve(count);
    for (uint8_t i = 0; i < count; ++i)
        chain->tbls.push_back(static_cast<int8_t>(tables[i]));
    chain->num_tbls = count;
    return 1;
}

void PLX_get_data_type_unit(Pallasitedata *doc, uint32_t *unit, int8_t type, int16_t index,
                            Dsrc_Data *item) {
    const Att_Data *att = item->attData();
    if (type == kTypeSensor) {
        *unit = att->dataUnitId();
        return;
    }
    if (type == kTypeScan) {
        *unit = att->scanUnitId();
        return;
    }
    const int32_t entry =
        type == kTypeCalibration || type == kTypeMode ? index : att->sensorNumber();
    std::vector<int32_t> units;
    Check(doc, PidfUnitNumbers(Key(doc), static_cast<uint32_t>(type), entry, &units));
    *unit = static_cast<uint32_t>(units.front());
}

void PLX_alloc_orve_data_item(Pallasitedata *doc, int16_t stop_year, int16_t stop_day,
                              uint32_t stop_sec, uint32_t stop_nsec, Dsrc_Data *item, uint8_t type,
                              int16_t index, uint8_t want_quality, uint8_t advance,
                              IDF_DATA *record) {
    const Att_Data *att = item->attData();
    const uint32_t key = Key(doc);
    if (type == kTypeSensor && att->overridePotential())
        Check(doc, override_potential_polynomial(key, Ext(doc), doc->versionNumber(), att->slope(),
                                                 att->intercept()));
    int32_t vidf_sensor = 0;
    Check(doc, PidfReadInt(key, PIDF_SENSOR, att->sensorNumber(), -1, PIDF_VIDF_NUM, &vidf_sensor));
    int32_t vidf_num = vidf_sensor;
    if (type == kTypeCalibration || type == kTypeMode)
        Check(doc, PidfReadInt(key, type, index, -1, PIDF_VIDF_NUM, &vidf_num));

    tab_data *e = Append(ex_info_table.current);
    e->src = item;
    e->stop_year = stop_year;
    e->stop_day = stop_day;
    e->stop_sec = stop_sec;
    e->stop_nsec = stop_nsec;
    e->type = static_cast<int8_t>(-static_cast<int>(type));
    e->index = static_cast<uint16_t>(index);
    e->vidf_sensor = static_cast<uint16_t>(vidf_sensor);
    e->vidf_num = static_cast<uint16_t>(vidf_num);
    e->idf = record;
    e->want_quality = want_quality;
    e->advance = advance;
    e->quality = ORVE_FILL_VALUE;
}

uint8_t PLX_same_scan(Pallasitedata *doc, Dsrc_Data *item, int16_t sensor) {
    const EX_INFO *ex = ex_info_table.current;
    const uint16_t n = ex->n_sensors;
    if (n == 0)
        RaiseRunError(doc, plx_code::kNoVidfSensors, 1);
    int s0 = -1;
    for (int s = 0; s < n && s < static_cast<int>(ex->sensor_flags.size()); ++s)
        if (ex->sensor_flags[static_cast<size_t>(s)]) {
            s0 = s;
            break;
        }
    uint32_t unit = 0;
    PLX_get_data_type_unit(doc, &unit, kTypeScan, sensor, item);
    std::vector<uint8_t> tables;
    std::vector<uint32_t> operators;
    Check(doc, PidfTableChain(Key(doc), PIDF_SCAN, sensor, static_cast<int32_t>(unit), &tables,
                              &operators));
    if (tables.empty() || s0 < 0)
        return 1;
    uint8_t same = 1;
    for (uint8_t table : tables) {
        std::vector<int32_t> offsets;
        const int r = ReadLoadedVIDFValues<int32_t>(Key(doc), 64, table, 0, -1, &offsets);
        if (r < 0)
            RaiseRunError(doc, static_cast<int16_t>(r), 1);
        for (int s = s0 + 1; s < n && s < static_cast<int>(offsets.size()); ++s)
            if (ex->sensor_flags[static_cast<size_t>(s)] &&
                offsets[static_cast<size_t>(s)] != offsets[static_cast<size_t>(s0)])
                same = 0;
    }
    return same;
}

void PLX_allocate_data_orve(Pallasitedata *doc, int16_t stop_year, int16_t stop_day,
                            uint32_t stop_sec, uint32_t stop_nsec, uint8_t *kinds) {
    const uint32_t key = Key(doc);
    const char *ext = Ext(doc);
    const uint16_t version = doc->versionNumber();
    Check(doc, ir_locate_ex(key, ext, version, 0));
    const uint8_t quality = doc->dataQualityOn() ? 1 : 0;

    EX_INFO *ex = ex_info_table.current;
    int scope_sum = 0;
    for (uint8_t c = 0; c < ex->n_cal_sets && c < ex->cal_set_info.scope.size(); ++c)
        scope_sum += static_cast<int8_t>(ex->cal_set_info.scope[c]);
    const bool per_sweep = scope_sum == ex->n_cal_sets;

    LinkList *list = *doc->sourceList();
    const int n = LinkCount(list);
    // Do the items share one scan unit? Remember the last item with the scan bit meanwhile.
    bool shared_scan = true;
    int last_scan_item = -1;
    int first_unit = 0;
    {
        int p = 0;
        for (LinkList *node = list; node; node = node->next, ++p) {
            const Att_Data *att = static_cast<Dsrc_Data *>(node->data)->attData();
            if (p == 0)
                first_unit = att->scanUnit();
            if (att->scanUnit() != first_unit) {
                shared_scan = false;
                break;
            }
            if (att->ancillaryData() & kKindScan)
                last_scan_item = p;
        }
    }

    IDF_DATA *record = nullptr;
    int p = 0;
    for (LinkList *node = list; node; node = node->next, ++p) {
        Dsrc_Data *item = static_cast<Dsrc_Data *>(node->data);
        const Att_Data *att = item->attData();
        const uint8_t last = p + 1 == n ? 1 : 0;
        Check(doc, create_data_structure(&record));
        auto add = [&](uint8_t type, int16_t index, uint8_t want_quality) {
            PLX_alloc_orve_data_item(doc, stop_year, stop_day, stop_sec, stop_nsec, item, type,
                                     index, want_quality, last, record);
        };
        add(kTypeSensor, att->sensorNumber(), quality);
        const uint8_t bits = static_cast<uint8_t>(att->ancillaryData());
        const std::pair<uint8_t, uint8_t> companions[] = {
            {kKindStartAz, kTypeStartAz}, {kKindStopAz, kTypeStopAz}, {kKindPitch, kTypePitch}};
        for (const auto &[bit, type] : companions)
            if (bits & bit) {
                add(type, 0, 0);
                *kinds |= bit;
            }
        if (bits & kKindCalibration) {
            *kinds |= kKindCalibration;
            if (per_sweep && !last)
                continue;
            int32_t count = 0;
            Check(doc, PidfReadInt(key, PIDF_CAL_SET, -1, -1, PIDF_NUM_ENTRIES, &count));
            if (count == 0) {
                for (uint8_t c = 0; c < ex->n_cal_sets; ++c)
                    add(kTypeCalibration, c, 0);
            } else {
                for (int32_t c = 0; c < count; ++c) {
                    char letter = 'V';
                    Check(doc, PidfReadChar(key, PIDF_CAL_SET, c, -1, PIDF_SOURCE, &letter));
                    if (letter == 'V')
                        add(kTypeCalibration, static_cast<int16_t>(c), 0);
                }
            }
        }
        if (att->scanUnit() != -1) {
            const bool scan_bit = (bits & kKindScan) != 0;
            bool make = false;
            if (shared_scan)
                make = scan_bit && (p == last_scan_item ||
                                    PLX_same_scan(doc, item, att->sensorNumber()) == 0);
            else
                make = scan_bit;
            if (make) {
                add(kTypeScan, att->sensorNumber(), 0);
                *kinds |= kKindScan;
            }
        }
    }

    if (ex->version != ex->mode_version) {
        *kinds |= kKindMode;
        int8_t n_status = 0;
        {
            std::vector<int8_t> v;
            const int r = ReadLoadedVIDFValues<int8_t>(key, 21, 0, 0, 1, &v);
            if (r < 0)
                RaiseRunError(doc, static_cast<int16_t>(r), 1);
            n_status = v.empty() ? 0 : v[0];
        }
        if (ir_locate_ex(key, ext, ex->mode_version, 0) != 1)
            RaiseRunError(doc, plx_code::kNoModeTwin, 1);
        Dsrc_Data *last_item = static_cast<Dsrc_Data *>(list ? [&] {
            LinkList *node = list;
            while (node->next)
                node = node->next;
            return node->data;
        }()
                                                               : nullptr);
        for (int8_t s = 0; s < n_status; ++s)
            PLX_alloc_orve_data_item(doc, stop_year, stop_day, stop_sec, stop_nsec, last_item,
                                     kTypeMode, s, 0, 1, record);
        Check(doc, ir_locate_ex(key, ext, version, 0));
    }
}

void set_units(Pallasitedata *doc, uint32_t data_key, const char *ext, uint16_t version,
               uint16_t select_after) {
    Check(doc, ir_locate_ex(data_key, ext, version, 0));
    EX_INFO *ex = ex_info_table.current;
    for (int32_t i = 0; i < ex->tab_data_count; ++i) {
        tab_data &e = ex->tab_data_array[i];
        if (e.type >= 0)
            continue;
        e.type = static_cast<int8_t>(-e.type);
        const Att_Data *att = e.src->attData();
        const int32_t entry = e.type == kTypeCalibration || e.type == kTypeMode
                                  ? e.index
                                  : att->sensorNumber();
        uint32_t unit = 0;
        PLX_get_data_type_unit(doc, &unit, e.type, static_cast<int16_t>(e.index), e.src);
        SetChain(doc, &e.chain, e.type, entry, unit);
        if (e.want_quality) {
            PLX_get_data_type_unit(doc, &unit, kTypeQuality, static_cast<int16_t>(e.index), e.src);
            SetChain(doc, &e.q_chain, kTypeQuality, entry, unit);
        }
    }
    if (select_after != version)
        Check(doc, ir_locate_ex(data_key, ext, select_after, 0));
}

void PLX_last_sweep_values(Pallasitedata *doc, int32_t count) {
    (void)doc;
    EX_INFO *ex = ex_info_table.current;
    const size_t n = count > 0 ? static_cast<size_t>(count) : 1;
    for (int32_t i = 0; i < ex->tab_data_count; ++i) {
        tab_data &e = ex->tab_data_array[i];
        if (!e.value_buf.empty())
            continue;
        e.value_buf.assign(n, ORVE_FILL_VALUE);
        e.values = e.value_buf.data();
    }
}

bool PastStop(const tab_data &first, int year, int day, int64_t sec, int64_t nsec) {
    return static_cast<int32_t>(first.stop_sec) >= 0 &&
           orve_cmp_time(year, day, sec, nsec, first.stop_year, first.stop_day, first.stop_sec,
                         first.stop_nsec) > 0;
}

int CompareRunTime(const RunTime &a, const RunTime &b) {
    return orve_cmp_time(a.year, a.day, a.sec, a.nsec, b.year, b.day, b.sec, b.nsec);
}

RunTime NormalisedRunTime(int32_t year, int32_t day, int64_t sec, int64_t nsec) {
    sec += nsec / 1000000000;
    nsec %= 1000000000;
    if (nsec < 0) {
        nsec += 1000000000;
        --sec;
    }
    auto y = static_cast<uint16_t>(year), d = static_cast<uint16_t>(day);
    auto s = static_cast<int32_t>(sec);
    adjust_time(&y, &d, &s, 1);
    return RunTime{y, d, s, nsec};
}

RunTime RunTimePlusMs(const RunTime &t, int64_t ms) {
    return NormalisedRunTime(t.year, t.day, t.sec, t.nsec + ms * 1000000);
}

RunTime RowTime(int32_t year, int32_t day, int32_t msec) {
    return NormalisedRunTime(year, day, msec / 1000, int64_t{msec % 1000} * 1000000);
}

RunTime RunStartTime(Pallasitedata *doc) {
    int16_t by, bd, ey, ed;
    int32_t bs, bns, es, ens;
    get_time(doc, &by, &bd, &bs, &bns, &ey, &ed, &es, &ens);
    return NormalisedRunTime(by, bd, bs, bns);
}

RunTime RowEndTime(const EX_INFO &ex) {
    return RowTime(ex.row.end_year, ex.row.end_day, ex.row.end_msec);
}

RunTime RecordTime(const IDF_DATA &d) {
    return NormalisedRunTime(d.ryear, d.rday, d.rmilli / 1000,
                             int64_t{d.rmilli % 1000} * 1000000 + d.rnano);
}

RunTime RecordRowTime(const IDF_DATA &d) {
    RunTime t = RecordTime(d);
    t.nsec -= t.nsec % 1000000;
    return t;
}

bool RecordAfterRowEnd(const IDF_DATA &d, const EX_INFO &ex) {
    const RunTime end = RowEndTime(ex);
    if (CompareRunTime(end, RowTime(ex.row.begin_year, ex.row.begin_day, ex.row.begin_msec)) < 0)
        return false;
    return CompareRunTime(RecordRowTime(d), end) > 0;
}

RunTime SampleEndTime(const IDF_DATA &d) {
    return NormalisedRunTime(d.eyear, d.eday, d.esec, d.ensec);
}
