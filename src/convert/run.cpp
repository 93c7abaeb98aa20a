/*
 * Carries out one conversion run. create_PDS_data checks the items' source kind and the data
 * format, then turns unit positions into unit ids. PLX_acquire_orve_data then brings the data
 * online, optionally adds an item for every sensor of the group, opens and positions the data,
 * names the product and plays it back. Any error goes through RaiseRunError, which calls the
 * document's error handler and throws RunAbandoned; create_PDS_data is the only handler in this
 * file, so the rest of the run is skipped. Dialogs and the at program are process-wide statics,
 * and a guest account's products are queued for removal.
 */
#include "convert/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "convert/continuation.h"
#include "convert/data_format.h"
#include "convert/dsrc_data.h"
#include "convert/orve_source.h"
#include "convert/pallasitedata.h"
#include "convert/pds_data.h"
#include "convert/playback.h"
#include "convert/product_names.h"
#include "convert/run_codes.h"
#include "convert/startup.h"
#include "convert/tab_data.h"
#include "describe/pidf.h"
#include "describe/vidf.h"
#include "orve/orve.h"
#include "promote/promote.h"
#include "promote/promote_api.h"
#include "util/linklist.h"
#include "util/utilities.h"

namespace {

// Thrown when the error routine comes back from a code that ends the run.
struct RunAbandoned {};

// A function-local static, built on first use and shared by SetRunDialogs, CurrentRunDialogs and
// RunNotice.
RunDialogs &Dialogs() {
    static RunDialogs dialogs;
    return dialogs;
}

// Used as argv[0] by ScheduleRemoval; SetAtProgramForTesting replaces it.
std::string &AtProgram() {
    static std::string program = "at";
    return program;
}

bool Exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Queues "unlink <name>" with `at now + 30 minutes`; false when at could not be run or failed.
bool ScheduleRemoval(const std::string &name) {
    // The time is passed as the separate words "now", "+", "30" and "minutes". The unlink command
    // goes to at's standard input and ends in a newline.
    const std::vector<std::string> argv = {AtProgram(), "now", "+", "30", "minutes"};
    return SpawnAndWait(argv, "unlink " + name + "\n") == 0;
}

}  // namespace

void SetRunDialogs(RunDialogs dialogs) { Dialogs() = std::move(dialogs); }
const RunDialogs &CurrentRunDialogs() { return Dialogs(); }
void SetAtProgramForTesting(const std::string &program) { AtProgram() = program; }

// Without a window or a post handler, the text goes to stdout and is flushed at once, so it is not
// held back in the buffer when stdout is a pipe.
void RunNotice(Pallasitedata *doc, const std::string &title, const std::string &text) {
    if (doc->interactive() && Dialogs().post) {
        Dialogs().post(3, title, text);
        return;
    }
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Never returns normally. Callers such as UnitAt rely on this to skip the code after a failed
// check.
void RaiseRunError(Pallasitedata *doc, int16_t code, uint8_t free_buffers) {
    doc->handleError(code, free_buffers);
    throw RunAbandoned{};
}

void get_time(Pallasitedata *doc, int16_t *byear, int16_t *bday, int32_t *bsec, int32_t *bnsec,
              int16_t *eyear, int16_t *eday, int32_t *esec, int32_t *ensec) {
    TimeRecordPeriod(doc->timeRecord(), byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}

// Both the start and the stop are normalised only when the start second is not negative, since a
// negative start marks real time. For example, second 90000 of day 10 becomes second 3600 of day
// 11. The fields are cast to uint16_t for adjust_time and cast back afterwards.
void TimeRecordPeriod(const OrveTime *t, int16_t *byear, int16_t *bday, int32_t *bsec,
                      int32_t *bnsec, int16_t *eyear, int16_t *eday, int32_t *esec,
                      int32_t *ensec) {
    uint16_t by = static_cast<uint16_t>(t->startYear), bd = static_cast<uint16_t>(t->startDay);
    uint16_t ey = static_cast<uint16_t>(t->stopYear), ed = static_cast<uint16_t>(t->stopDay);
    int32_t bs = t->slots[kTimeStart].value, es = t->slots[kTimeStop].value;
    *bnsec = static_cast<int32_t>(OrveTimeStartResidual(t));
    *ensec = static_cast<int32_t>(OrveTimeStopResidual(t));
    if (bs >= 0) {
        adjust_time(&by, &bd, &bs, 1);
        adjust_time(&ey, &ed, &es, 1);
    }
    *byear = static_cast<int16_t>(by);
    *bday = static_cast<int16_t>(bd);
    *bsec = bs;
    *eyear = static_cast<int16_t>(ey);
    *eday = static_cast<int16_t>(ed);
    *esec = es;
}

// *flag is written only when the read returns 1, so the caller must check the result before using
// it. A source of 'S' or 's' gives 1, anything else 0.
int scf_flag(uint32_t data_key, uint8_t *flag, int16_t sensor) {
    char source = 0;
    const int r = PidfReadChar(data_key, PIDF_SENSOR, sensor, -1, PIDF_SOURCE, &source);
    if (r == 1)
        *flag = source == 'S' || source == 's' ? 1 : 0;
    return r;
}

// Only the lowest bit of the mask is kept.
int dqual_status(uint32_t data_key, uint8_t *flag) {
    int32_t mask = 0;
    const int r = PidfReadInt(data_key, PIDF_TOP_LEVEL, -1, -1, PIDF_DATA_TYPE_MASK, &mask);
    if (r == 1)
        *flag = static_cast<uint8_t>(mask & 1);
    return r;
}

namespace {

// The unit number at a 1-based position of a unit list read with status `r`; a failed read or a
// position outside the list ends the run.
uint32_t UnitAt(Pallasitedata *doc, int r, const std::vector<int32_t> &units, int position) {
    if (r != 1)
        RaiseRunError(doc, static_cast<int16_t>(r), 1);
    if (position < 1 || static_cast<size_t>(position) > units.size())
        RaiseRunError(doc, plx_code::kBadUnitPosition, 1);
    return static_cast<uint32_t>(units[static_cast<size_t>(position) - 1]);
}

}  // namespace

// Each item's dataUnit and scanUnit are 1-based positions in the unit lists of the data key, and
// they are replaced by the unit numbers found there. A scanUnit of -1 means no scan unit, so that
// lookup is skipped. The section and sensor outputs are not used.
void set_val2(Pallasitedata *doc) {
    const uint32_t key = doc->source()->dataKey;
    for (LinkList *node = *doc->sourceList(); node; node = node->next) {
        Att_Data *att = static_cast<Dsrc_Data *>(node->data)->attData();
        std::vector<int32_t> units;
        int32_t section = 0, sensor = 0;
        int r = att->dataUnitList(&units, key, &section, &sensor);
        att->setDataUnitId(UnitAt(doc, r, units, att->dataUnit()));
        if (att->scanUnit() != -1) {
            r = att->scanUnitList(&units, key);
            att->setScanUnitId(UnitAt(doc, r, units, att->scanUnit()));
        }
    }
}

int PLX_check_orve_data_online(Pallasitedata *doc, uint32_t data_key, int mode) {
    int16_t by, bd, ey, ed;
    int32_t bs, bns, es, ens;
    get_time(doc, &by, &bd, &bs, &bns, &ey, &ed, &es, &ens);
    // In 64 bits: a real-time (negative) start is not normalised and may be far from the day.
    const auto bms = static_cast<uint32_t>(int64_t{bs} * 1000 + bns / 1000000);
    const auto ems = static_cast<uint32_t>(int64_t{es} * 1000 + ens / 1000000);
    doc->createPromote();
    Promote *promote = doc->promote();
    PromoteSetStatusWindow(promote, doc->interactive() ? 1 : 0);
    promote->AddSource(data_key);
    promote->SetStartTime(static_cast<uint32_t>(by), static_cast<uint32_t>(bd), bms);
    promote->SetEndTime(static_cast<uint32_t>(ey), static_cast<uint32_t>(ed), ems);
    const int listed = promote->BuildDBList(15, 1, 1000);
    if (listed < 0)
        RaiseRunError(doc, mode == 1 ? plx_code::kPromotePitch : plx_code::kPromoteList, 1);
    // Nothing listed means nothing needs promoting. When this function returns, it returns 1.
    if (listed == 0)
        return 1;
    if (promote->PromoteFiles() == 0)
        RaiseRunError(doc,
                      mode == 0   ? plx_code::kPromoteData
                      : mode == 1 ? plx_code::kPromotePitch
                                  : plx_code::kPromoteScf,
                      1);
    return 1;
}

// The main data are promoted first. The pitch data are promoted once at most, for the first item
// that asks for them, hence the break.
void PLX_check_orve_file_status(Pallasitedata *doc) {
    const uint32_t key = doc->source()->dataKey;
    PLX_check_orve_data_online(doc, key, 0);
    for (LinkList *node = *doc->sourceList(); node; node = node->next)
        if (static_cast<Dsrc_Data *>(node->data)->attData()->ancillaryData() & kKindPitch) {
            uint16_t version = 0;
            get_vnum(&version);
            PLX_promote_orve_pa_data(doc, key, doc->source()->extension, version);
            break;
        }
}

// Each other PIDF sensor in the first item's group, whose VIDF number has not been seen yet, gets
// a copy of the first item. The copies are inserted from position 1 upward in PIDF order. Example:
// the own sensor has VIDF 4; sensor 1 (VIDF 4) is skipped, and sensor 2 (VIDF 5) is inserted.
void all_sensors(Pallasitedata *doc) {
    LinkList **list = doc->sourceList();
    if (!*list)
        return;
    Dsrc_Data *first = static_cast<Dsrc_Data *>((*list)->data);
    const uint32_t key = doc->source()->dataKey;
    int16_t by, bd, ey, ed;
    int32_t bs, bns, es, ens;
    get_time(doc, &by, &bd, &bs, &bns, &ey, &ed, &es, &ens);

    std::vector<int16_t> n_vidf;
    int r = ReadVIDFValues<int16_t>(key, by, bd, bs, bns, ey, ed, es, ens, 23, 0, 0, 1, &n_vidf);
    if (r < 0)
        RaiseRunError(doc, static_cast<int16_t>(r), 1);
    // A negative or missing count leaves the table empty, so mark accepts every sensor.
    std::vector<uint8_t> seen(n_vidf.empty() || n_vidf[0] < 0 ? 0 : n_vidf[0], 0);
    auto mark = [&](int32_t vidf) -> bool {  // true when the sensor was not yet seen
        if (vidf < 0 || static_cast<size_t>(vidf) >= seen.size())
            return true;  // a number outside the table still gets its item, once per PIDF sensor
        if (seen[static_cast<size_t>(vidf)])
            return false;
        seen[static_cast<size_t>(vidf)] = 1;
        return true;
    };
    auto check = [&](int status) {
        if (status != 1)
            RaiseRunError(doc, static_cast<int16_t>(status), 1);
    };
    const int16_t own = first->attData()->sensorNumber();
    int32_t vidf = 0, group = 0, count = 0;
    check(PidfReadInt(key, PIDF_SENSOR, own, -1, PIDF_VIDF_NUM, &vidf));
    // The own sensor's number is marked first, so no copy repeats it.
    mark(vidf);
    check(PidfReadInt(key, PIDF_SENSOR, own, -1, PIDF_GROUP_NUM, &group));
    check(PidfReadInt(key, PIDF_SENSOR, -1, -1, PIDF_NUM_ENTRIES, &count));
    int position = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (i == own)
            continue;
        int32_t g = 0;
        check(PidfReadInt(key, PIDF_SENSOR, i, -1, PIDF_GROUP_NUM, &g));
        if (g != group)
            continue;
        check(PidfReadInt(key, PIDF_SENSOR, i, -1, PIDF_VIDF_NUM, &vidf));
        if (!mark(vidf))
            continue;
        auto item = std::make_unique<Dsrc_Data>();
        item->copy(*first);
        item->attData()->setSensorNumber(static_cast<int16_t>(i));
        *list = LinkInsertAt(*list, position++, item.release());
    }
}

// Stores the version in the document and starts with an empty extension before opening. Opening
// uses mode 1 when any item asks for mode data. mode_flag is filled by PLX_allocate_data_orve.
void cnt_src(Pallasitedata *doc, uint8_t *mode_flag) {
    int16_t by, bd, ey, ed;
    int32_t bs, bns, es, ens;
    get_time(doc, &by, &bd, &bs, &bns, &ey, &ed, &es, &ens);
    uint16_t version = 0;
    get_vnum(&version);
    doc->setVersionNumber(version);
    OrveSource *source = doc->source();
    source->extension[0] = '\0';
    uint8_t open_mode = 0;
    for (LinkList *node = *doc->sourceList(); node; node = node->next)
        if (static_cast<Dsrc_Data *>(node->data)->attData()->ancillaryData() & kKindMode)
            open_mode = 1;
    const ORVE_STATUS r = file_open(source->dataKey, source->extension, version, by, bd, bs, bns,
                                    ey, ed, es, static_cast<uint32_t>(ens), open_mode);
    if (r != 1)
        RaiseRunError(doc, r, 1);
    PLX_allocate_data_orve(doc, ey, ed, static_cast<uint32_t>(es), static_cast<uint32_t>(ens),
                           mode_flag);
}

void chk_mem(Pallasitedata *doc) {
    EX_INFO *ex = ex_info_table.current;
    const uint32_t key = ex->data_key;
    // The key, extension and versions are copied first, because ir_locate_ex below moves
    // ex_info_table.current.
    const std::string ext = ex->ext;
    const uint16_t version = ex->version, mode_version = ex->mode_version;
    for (int32_t i = 0; i < ex->tab_data_count; ++i) {
        const ORVE_STATUS r =
            check_idf_data_memory(key, ext.c_str(), version, ex->tab_data_array[i].idf);
        if (r != 1)
            RaiseRunError(doc, r, 1);
    }
    if (mode_version != version) {
        if (ir_locate_ex(key, ext.c_str(), mode_version, 0) == 1) {
            EX_INFO *twin = ex_info_table.current;
            for (int32_t i = 0; i < twin->tab_data_count; ++i) {
                const ORVE_STATUS r = check_idf_data_memory(key, ext.c_str(), mode_version,
                                                            twin->tab_data_array[i].idf);
                if (r != 1)
                    RaiseRunError(doc, r, 1);
            }
        }
        // Locates the original version again, so that current points back at it after the twin was
        // checked.
        ir_locate_ex(key, ext.c_str(), version, 0);
    }
}

// Returns 1 on every path. final_flag 0 is the call before playback, and 1 the call after it. An
// account counts as a guest when the home directory holds ".guest". For a product that was not
// created, there is no notice and no removal.
int remove_file(Pallasitedata *doc, uint8_t final_flag) {
    const std::string csv = CsvFileName(doc->dataFileName());
    const char *home = GetHomeDir();
    const bool guest = home != nullptr && Exists(std::string(home) + "/.guest");
    if (!doc->fileCreated())
        return 1;
    if (!guest) {
        if (final_flag)
            RunNotice(doc, "Status", "The file " + csv + " has been generated.");
        return 1;
    }
    if (!final_flag) {
        if (!doc->interactive())
            RunNotice(doc, "Status",
                      "Upon program completion, the newly created " + csv +
                          " file will be available for 30 minutes before it will be removed.");
        return 1;
    }
    if (doc->interactive())
        RunNotice(doc, "User Beware",
                  "The file " + csv +
                      " is being scheduled for removal in 30 minutes.  Move the file or the file "
                      "will be lost.");
    else
        RunNotice(doc, "User Beware", "The file " + csv + " is being scheduled for removal.");
    // The label name is derived from the CSV name, so both files of the product are queued.
    const std::string label = LabelFileName(csv);
    for (const std::string &name : {csv, label})
        if (!ScheduleRemoval(name))
            RunNotice(doc, "User Beware",
                      "The removal of " + name + " could not be scheduled; remove it yourself.");
    return 1;
}

// With no records there is nothing to free, and free_ex is not called.
void free_exp() {
    if (ex_info_table.records.empty())
        return;
    for (const auto &record : ex_info_table.records)
        if (record)
            FreeEntries(record.get());
    free_ex();
}

void PLX_acquire_orve_data(Pallasitedata *doc) {
    init_orve();
    PLX_check_orve_file_status(doc);
    if (doc->allSensors())
        all_sensors(doc);
    uint8_t kinds = 0;
    cnt_src(doc, &kinds);
    PLX_position_orve_data(doc);
    // 0 means the user kept the existing product. The run then ends here, with no playback and no
    // removal notices.
    if (create_format_file(doc, 1) == 0)
        return;
    remove_file(doc, 0);
    // A real-time start is refused only after the product has been named.
    if (doc->timeRecord()->slots[kTimeStart].value < 0)
        RaiseRunError(doc, plx_code::kRealTime, 1);
    orve_pback(doc, static_cast<int8_t>(kinds));
}

void create_PDS_data(Pallasitedata *doc) {
    // The flag is cleared first, so that it reflects only this run's playback.
    ClearContinuationFailed();
    try {
        doc->setDataFileName("");
        LinkList *list = *doc->sourceList();
        if (!list)
            RaiseRunError(doc, plx_code::kNoDataItems, 0);
        const uint32_t key = doc->source()->dataKey;
        // 255 means that no item has been seen yet. The first item's flag sets the kind, and any
        // later item with a different flag ends the run.
        uint8_t kind = 255;
        for (LinkList *node = list; node; node = node->next) {
            uint8_t flag = 0;
            const int16_t sensor = static_cast<Dsrc_Data *>(node->data)->attData()->sensorNumber();
            if (scf_flag(key, &flag, sensor) != 1)
                RaiseRunError(doc, plx_code::kSourceFlag, 0);
            if (kind == 255)
                kind = flag;
            else if (flag != kind)
                RaiseRunError(doc, plx_code::kMixedSources, 0);
        }
        // Every item must share the flag 0; items that all have the flag 1 are refused as well.
        if (kind != 0)
            RaiseRunError(doc, plx_code::kMixedSources, 0);
        // The format is parsed only to check it; the parsed result is not used afterwards.
        DataFormat format;
        if (!ParseDataFormat(doc->pdsData()->dataFormat(), &format))
            RaiseRunError(doc, plx_code::kBadDataFormat, 0);
        set_val2(doc);
        PLX_acquire_orve_data(doc);
        doc->deletePromote();
        remove_file(doc, 1);
        free_exp();
        if (doc->allSensors())
            doc->freeExtraSources();
    } catch (const RunAbandoned &) {
        // An abandoned run gives no continuation notice.
        return;
    }
    if (ContinuationFailed()) {
        // This product is complete; the data after the change of samples per record are not.
        RunNotice(doc, "User Beware",
                  "The number of data samples changed during the time period selected; the run "
                  "that was to convert the rest of the period could not be started or failed.");
        // In batch mode, the exit code tells the caller that the later part of the period is
        // missing.
        if (!doc->interactive())
            std::exit(kExitContinuationFailed);
    }
}
