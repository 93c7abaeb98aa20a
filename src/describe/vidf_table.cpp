#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogue/catalogue.h"
#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "util/utilities.h"

namespace {

// The process-wide table: entries in load order and the entry the next read answers.
struct VIDFTable {
    std::vector<std::unique_ptr<VIDFTableEntry>> entries;
    int current = -1;
};

VIDFTable &Table() {
    static VIDFTable table;
    return table;
}

std::mutex &TableMutex() {
    static std::mutex m;
    return m;
}

VIDFFileLookup &Lookup() {
    static VIDFFileLookup lookup = &dbORVEGetFile;
    return lookup;
}

VIDFTableEntry *Current() {
    VIDFTable &t = Table();
    if (t.current < 0 || t.current >= static_cast<int>(t.entries.size()))
        return nullptr;
    return t.entries[static_cast<size_t>(t.current)].get();
}

bool Covers(const VIDFTableEntry &e, int by, int bd, int bms, int ey, int ed, int ems) {
    return cmpTime(by, bd, bms, e.e_yr, e.e_day, e.e_msec) <= 0 &&
           cmpTime(by, bd, bms, e.b_yr, e.b_day, e.b_msec) >= 0 &&
           cmpTime(ey, ed, ems, e.b_yr, e.b_day, e.b_msec) >= 0;
}

// The text-form candidate of a catalogue path: everything from the last 'I' of the file name
// on replaced by "V.v3"; empty when the file name has no 'I'.
std::string TextCandidate(const std::string &path) {
    size_t slash = path.rfind('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t i = path.rfind('I');
    if (i == std::string::npos || i < name)
        return {};
    return path.substr(0, i) + "V.v3";
}

// Loads the file into the entry: text when `text` is set, else binary. A file that cannot be
// opened (-1 from the text reader, -809 from the binary one) leaves the system's error number.
int LoadInto(VIDFTableEntry *e, const std::string &path, bool text) {
    e->path = path;
    errno = 0;
    if (text) {
        e->format = 1;
        e->load_status = ParseVIDF(&e->tree, path.c_str());
        if (e->load_status == VIDF_NO_ENTRY)
            e->open_errno = errno;
        return e->load_status;
    }
    e->format = 0;
    vidf_str *record = nullptr;
    int r = create_struct(&record);
    if (r != 1) {
        e->load_status = r;
        return r;
    }
    e->binary.reset(record);
    e->load_status = ParseOldVIDF(record, path.c_str());
    if (e->load_status == VIDF_NOT_ONLINE)
        e->open_errno = errno;
    return e->load_status;
}

}  // namespace

VIDFTableEntry *NewVIDFEntry() {
    NewVIDFCache();
    VIDFTable &t = Table();
    t.entries.push_back(std::make_unique<VIDFTableEntry>());
    t.current = static_cast<int>(t.entries.size()) - 1;
    return t.entries.back().get();
}

int ReadCurrentVIDFInto(VIDFOut out, unsigned field_code, int index, uint32_t first,
                        int32_t count) {
    VIDFTableEntry *e = Current();
    if (!e)
        return VIDF_NO_ENTRY;
    // An entry whose description could not be loaded has nothing to answer from.
    if (e->load_status != 1)
        return VIDF_NOT_ONLINE;
    if (e->format == 1)
        return ReadNewVIDF(*e->tree, out, field_code, index, first, count);
    return ReadIdfInto(*e->binary, 0, out, static_cast<int>(field_code), index, first, count);
}

int ReadCurrentVIDF(void *destination, unsigned field_code, short index, unsigned first,
                    short count) {
    // With a count of 1 or more the destination holds that many elements of the current
    // description's answer; with less, the caller vouches for room for the whole answer.
    if (count < 1)
        return ReadCurrentVIDFInto(VIDFOut::Unbounded(destination), field_code, index, first,
                                   count);
    const VIDFTableEntry *e = Current();
    size_t element = 0;
    if (e && e->load_status == 1) {
        element = e->format == 1
                      ? VIDFTextElementBytes(*e->tree, field_code, index)
                      : VIDFBinaryElementBytes(*e->binary, static_cast<int>(field_code), index);
    }
    return ReadCurrentVIDFInto(VIDFOut::Cutting(destination, static_cast<size_t>(count) * element),
                               field_code, index, first, count);
}

int GetVIDFTimes() {
    VIDFTableEntry *e = Current();
    if (!e)
        return VIDF_NO_ENTRY;
    // Years and days are 16-bit fields, widened with their sign; milliseconds are 32-bit.
    const struct {
        unsigned code;
        int32_t *slot;
    } fields[] = {{7, &e->b_yr},  {8, &e->b_day},  {9, &e->b_msec},
                  {11, &e->e_yr}, {12, &e->e_day}, {13, &e->e_msec}};
    for (const auto &f : fields) {
        const bool wide = VIDFFieldInfoOf(f.code)->width == VIDFWidth::I32;
        int16_t half = 0;
        int32_t word = 0;
        int r = wide ? ReadCurrentVIDFInto(VIDFOut(&word, sizeof word), f.code, 0, 0, -1)
                     : ReadCurrentVIDFInto(VIDFOut(&half, sizeof half), f.code, 0, 0, -1);
        if (r != 1)
            return r;
        *f.slot = wide ? word : half;
    }
    return 1;
}

int LoadVIDF(uint32_t data_key, short begin_year, short begin_day, int begin_second, int begin_nsec,
             short end_year, short end_day, int end_second, int end_nsec) {
    // 32-bit milliseconds of day; out-of-range seconds wrap as 32-bit arithmetic does instead of
    // overflowing.
    const int bms = static_cast<int32_t>(int64_t{begin_second} * 1000 + begin_nsec / 1000000);
    const int ems = static_cast<int32_t>(int64_t{end_second} * 1000 + end_nsec / 1000000);
    std::lock_guard<std::mutex> lock(TableMutex());
    VIDFTable &t = Table();
    for (size_t i = 0; i < t.entries.size(); ++i) {
        const VIDFTableEntry &e = *t.entries[i];
        if (e.data_key != data_key)
            continue;
        if (begin_year == -1 || Covers(e, begin_year, begin_day, bms, end_year, end_day, ems)) {
            t.current = static_cast<int>(i);
            return 1;
        }
    }
    VIDFTableEntry *e = NewVIDFEntry();
    std::vector<char> path(kDbPathSize, '\0');
    int r = Lookup()(data_key, begin_year, begin_day, bms, end_year, end_day, ems, DB_KIND_VIDF, "",
                     path.data(), nullptr);
    if (r != 1)
        return r;
    path.back() = '\0';
    const std::string catalogue_path(path.data());
    const std::string candidate = TextCandidate(catalogue_path);
    const bool text = !candidate.empty() && access(candidate.c_str(), R_OK) == 0;
    // Why the text form cannot be read, kept before the binary form's check sets errno again.
    const int text_errno = !candidate.empty() && !text ? errno : 0;
    int status;
    if (text) {
        status = LoadInto(e, candidate, true);
    } else if (access(catalogue_path.c_str(), R_OK) == 0) {
        status = LoadInto(e, catalogue_path, false);
        if (status == VIDF_NO_MEMORY) {
            e->data_key = data_key;
            return status;
        }
    } else {
        // Neither form can be read: the entry keeps the file and the system's reason as a failed
        // open does, naming the text form when the name has one.
        const int binary_errno = errno;
        std::fprintf(stderr, "ERROR - VIDF %s needs to be online!  ", catalogue_path.c_str());
        e->path = candidate.empty() ? catalogue_path : candidate;
        e->open_errno = candidate.empty() ? binary_errno : text_errno;
        e->load_status = VIDF_NOT_ONLINE;
        return VIDF_NOT_ONLINE;
    }
    e->data_key = data_key;
    if (status == 1)
        status = GetVIDFTimes();
    // Only a description that loaded with its period can disagree with the catalogue; a failed
    // load keeps its own code (the catalogue is not to blame for it).
    if (status == 1 && begin_year != -1 &&
        !Covers(*e, begin_year, begin_day, bms, end_year, end_day, ems)) {
        std::fprintf(stderr,
                     "ERROR - VIDF database is out of date!  The file, %s, is reporting a "
                     "different time than the database reports.  You must repromote the meta "
                     "data!\n",
                     e->path.c_str());
        status = VIDF_OUT_OF_DATE;
    }
    return status;
}

int LoadVIDFFile(const char *path) {
    std::lock_guard<std::mutex> lock(TableMutex());
    VIDFTable &t = Table();
    for (size_t i = 0; i < t.entries.size(); ++i) {
        if (t.entries[i]->path == path) {
            t.current = static_cast<int>(i);
            return 1;
        }
    }
    VIDFTableEntry *e = NewVIDFEntry();
    int r = LoadInto(e, path, std::strstr(path, "V.v3") != nullptr);
    if (r == 1)
        r = GetVIDFTimes();
    return r;
}

namespace {

// The load before a read: none for data key 0 (the current entry answers).
int LoadForRead(uint32_t data_key, short begin_year, short begin_day, int begin_second,
                int begin_nsec, short end_year, short end_day, int end_second, int end_nsec) {
    if (data_key == 0)
        return 1;
    return LoadVIDF(data_key, begin_year, begin_day, begin_second, begin_nsec, end_year, end_day,
                    end_second, end_nsec);
}

}  // namespace

int ReadVIDFInto(uint32_t data_key, short begin_year, short begin_day, int begin_second,
                 int begin_nsec, short end_year, short end_day, int end_second, int end_nsec,
                 VIDFOut out, unsigned field_code, int index, uint32_t first, int32_t count) {
    int r = LoadForRead(data_key, begin_year, begin_day, begin_second, begin_nsec, end_year,
                        end_day, end_second, end_nsec);
    return r != 1 ? r : ReadCurrentVIDFInto(out, field_code, index, first, count);
}

int ReadVIDF(uint32_t data_key, short begin_year, short begin_day, int begin_second, int begin_nsec,
             short end_year, short end_day, int end_second, int end_nsec, void *destination,
             unsigned field_code, short index, unsigned first, short count) {
    int r = LoadForRead(data_key, begin_year, begin_day, begin_second, begin_nsec, end_year,
                        end_day, end_second, end_nsec);
    return r != 1 ? r : ReadCurrentVIDF(destination, field_code, index, first, count);
}

namespace {

// Makes the key's first loaded entry current; false (with the message) when there is none.
bool SelectLoaded(uint32_t data_key) {
    VIDFTable &t = Table();
    for (size_t i = 0; i < t.entries.size(); ++i) {
        if (t.entries[i]->data_key == data_key) {
            t.current = static_cast<int>(i);
            return true;
        }
    }
    std::fputs("ERROR - VIDF not initialized!\n", stderr);
    return false;
}

}  // namespace

int ReadLoadedVIDFInto(uint32_t data_key, VIDFOut out, unsigned field_code, int index,
                       uint32_t first, int32_t count) {
    if (!SelectLoaded(data_key))
        return VIDF_NO_ENTRY;
    return ReadCurrentVIDFInto(out, field_code, index, first, count);
}

int ReadLoadedVIDF(uint32_t data_key, const char * /*extension*/, short /*version*/,
                   void *destination, short field_code, short index, unsigned first, short count) {
    if (!SelectLoaded(data_key))
        return VIDF_NO_ENTRY;
    return ReadCurrentVIDF(destination,
                           static_cast<unsigned>(static_cast<unsigned short>(field_code)), index,
                           first, count);
}

void FreeAllVIDF() {
    std::lock_guard<std::mutex> lock(TableMutex());
    VIDFTable &t = Table();
    for (auto &e : t.entries) {
        if (e->binary)
            free_vidf_str(e->binary.get());
        FreeVIDFTree(&e->tree);
    }
    t.entries.clear();
    t.entries.shrink_to_fit();
    t.current = -1;
    DeleteVIDFCache();
}

int VIDFEntryCount() {
    return static_cast<int>(Table().entries.size());
}

const VIDFTableEntry *VIDFEntry(int position) {
    VIDFTable &t = Table();
    if (position < 0 || position >= static_cast<int>(t.entries.size()))
        return nullptr;
    return t.entries[static_cast<size_t>(position)].get();
}

int VIDFCurrentIndex() {
    return Table().current;
}

void SetVIDFFileLookupForTesting(VIDFFileLookup lookup) {
    Lookup() = lookup ? lookup : &dbORVEGetFile;
}

void ResetVIDFForTesting() {
    FreeAllVIDF();
    VidfError().Reset();
    Lookup() = &dbORVEGetFile;
}
