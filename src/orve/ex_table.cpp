// The table of open data sets: initialisation, look-up of the current record, version numbers,
// the caller's data records and the release of everything the table holds.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "describe/vidf.h"
#include "orve/orve.h"
#include "orve/orve_detail.h"
#include "orve/orve_testing.h"

// The one table that every function here reads and changes.
EX_INFO_TABLE ex_info_table;

// Records are held through unique_ptr, so a returned pointer stays valid when the vector grows and
// is lost only when its record is removed.
EX_INFO *EX_INFO_TABLE::Record(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= records.size())
        return nullptr;
    return records[i].get();
}

// For modes 0 to 7 each flag is 1 when its bit is clear: mode 5 (binary 101) gives sen_a = 0,
// sen_b = 1, sen_e = 0.
void EX_INFO::SetSenMode(uint8_t mode) {
    sen_mode = mode;
    sen_a = static_cast<uint8_t>(1 - mode / 4);
    sen_b = static_cast<uint8_t>(1 - (mode % 4) / 2);
    sen_e = static_cast<uint8_t>(1 - mode % 2);
}

// Constants are stored flat with const_slots entries per sensor, so with 4 slots sensor 2, slot 1
// is entry 9; any index outside gives 0.
float EX_INFO::SensorConstant(int sensor, int slot) const {
    if (sensor < 0 || slot < 0 || slot >= const_slots)
        return 0.0f;
    size_t i = static_cast<size_t>(sensor) * const_slots + slot;
    return i < constants.size() ? constants[i] : 0.0f;
}

// Rounds bit_offset up to whole bytes, so 9 bits adds 2 to data_start, or to 0 when there is no
// PTR_REC.
size_t EX_INFO::SetBase() const {
    size_t p = info ? info->data_start : 0;
    return p + (bit_offset + 7u) / 8u;
}

// Gives 0 when the index passes the header's count or the offset passes the buffer.
uint8_t PTR_REC::Quality(const std::vector<uint8_t> &header, size_t sensor_index) const {
    size_t at = quality_off + sensor_index;
    return sensor_index < n_sensors && at < header.size() ? header[at] : 0;
}

uint8_t PTR_REC::Mode(const std::vector<uint8_t> &header, size_t i) const {
    size_t at = mode_off + i;
    return i < n_modes && at < header.size() ? header[at] : 0;
}

// ---------------------------------------------------------------------------------------------

void init_struct() {
    EX_INFO_TABLE &t = ex_info_table;
    t.count = 0;
    t.index = 0;
    // Clearing the lists destroys what they own, so free_ex releases each record's resources
    // before it calls this.
    t.records.clear();
    t.current = nullptr;
    t.located = 0;
    t.next_version = 0;
    t.idf_data.clear();
    t.tensor_data.clear();
}

// Raises the soft open-file limit to the hard limit and ends the process if either call fails.
void set_fd_limit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        perror("getrlimit");
        exit(-1);
    }
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        perror("setrlimit");
        exit(-1);
    }
}

void init_orve() {
    EX_INFO_TABLE &t = ex_info_table;
    // Runs only once until free_ex clears the guard, which is set last.
    if (t.guard == kOrveInitGuard)
        return;
    init_struct();
    oper_asgn();
    t.record_read = 0;
    t.new_header = 0;
    t.suppress_adv = 0;
    t.resetting = 0;
    set_fd_limit();
    try {
        t.scratch.assign(1024, 0);
    } catch (const std::bad_alloc &) {
        // A failed scratch allocation leaves the buffer empty instead of stopping initialisation.
        t.scratch.clear();
    }
    t.guard = kOrveInitGuard;
}

void init_exper(int16_t index) {
    EX_INFO *ex = ex_info_table.Record(index);
    if (ex == nullptr)
        return;
    *ex = EX_INFO();
}

namespace {

// Room for one more element, growing geometrically.
template <typename T>
void ReserveOneMore(std::vector<T> *v) {
    // Reserving before a push lets bad_alloc surface here, where callers catch it and leave the
    // list unchanged.
    if (v->size() == v->capacity())
        v->reserve(v->capacity() < 16 ? 16 : 2 * v->capacity());
}

// A record's PTR_REC as a new record gets it: no header buffer, no header offset, no set yet.
void NewPtrRec(PTR_REC *info) {
    *info = PTR_REC();
    info->cur_hdr_off = -1;
    info->set_index = -1;
    info->h_size = 65535;
}

// The first two characters decide; an empty key matches a record whose extension is empty.
bool ExtensionMatches(const char *stored, const char *wanted) {
    // Stored "ab" with wanted "ac" fails on the second character; an empty wanted matches only a
    // stored extension whose first character is also the terminator.
    if (stored[0] != wanted[0])
        return false;
    return wanted[0] == '\0' || stored[1] == wanted[1];
}

}  // namespace

// The first record matching key, version and extension becomes current. On a miss with create set,
// the record, the room for it and its PTR_REC are all allocated before the push, so any failure
// leaves the table unchanged.
ORVE_STATUS ir_locate_ex(uint32_t data_key, const char *ext, uint16_t version, uint8_t create) {
    EX_INFO_TABLE &t = ex_info_table;
    const char *wanted = ext != nullptr ? ext : "";
    for (size_t i = 0; i < t.records.size(); ++i) {
        EX_INFO *ex = t.records[i].get();
        if (ex->data_key == data_key && ex->version == version &&
            ExtensionMatches(ex->ext, wanted)) {
            t.index = static_cast<uint16_t>(i);
            t.current = ex;
            return 1;
        }
    }
    if (!create)
        return ORVE_LOCATE_NOT_FOUND;

    std::unique_ptr<EX_INFO> record;
    try {
        record = std::make_unique<EX_INFO>();
        ReserveOneMore(&t.records);
    } catch (const std::bad_alloc &) {
        return ORVE_LOCATE_NO_EXPANSION;
    }
    std::unique_ptr<PTR_REC> info;
    try {
        info = std::make_unique<PTR_REC>();
    } catch (const std::bad_alloc &) {
        return ORVE_LOCATE_NO_PTR_REC;
    }
    t.records.push_back(std::move(record));
    int16_t index = static_cast<int16_t>(t.records.size() - 1);
    init_exper(index);
    EX_INFO *ex = t.records.back().get();
    ex->data_key = data_key;
    // Up to the terminator, at most two characters.
    size_t n = strnlen(wanted, 2);
    memcpy(ex->ext, wanted, n);
    ex->ext[n] = '\0';
    ex->version = version;
    t.count = static_cast<int16_t>(t.records.size());
    t.index = static_cast<uint16_t>(index);
    t.current = ex;
    NewPtrRec(info.get());
    ex->info = std::move(info);
    return 1;
}

// Closes the record's files, then resets it to a fresh record that keeps its key, version,
// extension and tab_data fields. Its PTR_REC is moved out first so the reset cannot destroy it; it
// is reused, or a new one is made when there was none.
ORVE_STATUS orve_detail::RecordAsNew(EX_INFO *ex) {
    CloseFiles(ex);
    std::unique_ptr<PTR_REC> info = std::move(ex->info);
    if (!info) {
        try {
            info = std::make_unique<PTR_REC>();
        } catch (const std::bad_alloc &) {
            return ORVE_LOCATE_NO_PTR_REC;
        }
    }
    const uint32_t data_key = ex->data_key;
    const uint16_t version = ex->version;
    char ext[sizeof ex->ext];
    memcpy(ext, ex->ext, sizeof ext);
    tab_data *const items = ex->tab_data_array, *const item = ex->tab_data_current;
    const int32_t count = ex->tab_data_count;
    *ex = EX_INFO();
    ex->data_key = data_key;
    ex->version = version;
    memcpy(ex->ext, ext, sizeof ext);
    ex->tab_data_array = items;
    ex->tab_data_current = item;
    ex->tab_data_count = count;
    NewPtrRec(info.get());
    ex->info = std::move(info);
    return 1;
}

// Reuses the version of the first record with key 0 and a version below 65535, setting that record
// and every later key-0 record with the same version to 65535 so it is not handed out again. Two
// key-0 records at version 3 yield 3 and both become 65535; with no match next_version is returned
// and incremented.
void get_vnum(uint16_t *version) {
    EX_INFO_TABLE &t = ex_info_table;
    for (size_t i = 0; i < t.records.size(); ++i) {
        EX_INFO *ex = t.records[i].get();
        if (ex->data_key == 0 && ex->version < 65535) {
            uint16_t found = ex->version;
            *version = found;
            for (size_t j = i; j < t.records.size(); ++j) {
                EX_INFO *later = t.records[j].get();
                if (later->data_key == 0 && later->version == found)
                    later->version = 65535;
            }
            return;
        }
    }
    *version = t.next_version++;
}

namespace {

// A new caller's record held in the library's list until free_ex: 1, or `no_list` /
// `no_expansion` when the list cannot be made / grown, `no_record` without the record.
template <typename Record>
ORVE_STATUS HoldNew(std::vector<std::unique_ptr<Record>> *list, Record **out, ORVE_STATUS no_list,
                    ORVE_STATUS no_expansion, ORVE_STATUS no_record) {
    try {
        ReserveOneMore(list);
    } catch (const std::bad_alloc &) {
        return list->empty() ? no_list : no_expansion;
    }
    // make_unique runs before push_back, so a failed allocation pushes nothing, and the earlier
    // reserve keeps the push from reallocating.
    try {
        list->push_back(std::make_unique<Record>());
    } catch (const std::bad_alloc &) {
        return no_record;
    }
    *out = list->back().get();
    return 1;
}

}  // namespace

ORVE_STATUS create_data_structure(IDF_DATA **out) {
    return HoldNew(&ex_info_table.idf_data, out, ORVE_NO_IDF_LIST, ORVE_NO_IDF_LIST_EXPANSION,
                   ORVE_NO_IDF_DATA);
}

ORVE_STATUS create_tensor_data_structure(TENSOR_DATA **out) {
    return HoldNew(&ex_info_table.tensor_data, out, -361, -360, -359);
}

// Held entries are never null, so a null pointer returns 0.
int valid_idf_data(const IDF_DATA *d) {
    for (const auto &held : ex_info_table.idf_data)
        if (held.get() == d)
            return 1;
    return 0;
}

// Remembers whether located was already set so that the destructor clears it only for the
// outermost scope, leaving the flag of an enclosing scope intact.
OrveLocatedScope::OrveLocatedScope() : inherited_(ex_info_table.located != 0) {
    ex_info_table.located = 1;
}

OrveLocatedScope::~OrveLocatedScope() {
    if (!inherited_)
        ex_info_table.located = 0;
}

// Frees what each record, IDF_DATA and TENSOR_DATA holds before init_struct destroys them.
// Swapping with empty vectors releases their capacity, and clearing the guard lets the next
// init_orve run in full.
void free_ex() {
    EX_INFO_TABLE &t = ex_info_table;
    for (auto &ex : t.records)
        free_ex_str(ex.get());
    for (auto &d : t.idf_data)
        free_idf(d.get());
    for (auto &tensor : t.tensor_data)
        free_tensor(tensor.get());
    init_struct();
    t.scratch.clear();
    t.scratch.shrink_to_fit();
    std::vector<float>().swap(t.conv_buffers);
    std::vector<float>().swap(t.conv_cal);
    FreeAllVIDF();
    t.guard = 0;
}

void OrveResetForTesting() {
    // Also zeroes the flags that free_ex and init_struct leave unchanged.
    free_ex();
    EX_INFO_TABLE &t = ex_info_table;
    t.resetting = 0;
    t.record_read = 0;
    t.new_header = 0;
    t.suppress_adv = 0;
}
