// The table of loaded VIDF descriptions and the field query on them. A description is found by
// data key and period, loaded through the catalogue on first use (the text form "...V.v3" before
// the binary form "...I"), and kept until FreeAllVIDF. Every query is answered by the reader of
// the entry's format with the same widths and layouts.
//
// Results: 1 success; -1 no loaded description for the key (ReadLoadedVIDF) or the text file
// cannot be opened; -801 to -812 the VIDF codes; catalogue codes (1200, -10xx) unchanged. -812
// ("out of date") means only that a description that loaded states another period than the
// catalogue; a description that failed to load answers with its own code.
//
// Which form to call: new code calls the sized forms (ReadVIDFInto, ReadLoadedVIDFInto,
// ReadCurrentVIDFInto, or the typed ReadVIDFValues / ReadLoadedVIDFValues) with a VIDFOut that
// holds the room of its buffer: an answer that does not fit gives -805 and writes nothing, so a
// description that lists more values than the caller expects (twelve tensor rank lengths for
// ten slots, more quality names than n_qual) can never write past the buffer. The classic forms
// with `void *` (ReadVIDF, ReadLoadedVIDF, ReadCurrentVIDF, and read_idf, read_idf_mem,
// ReadNewVIDF below them) serve existing callers: with a count of 1 or more they write at most
// `count` elements (a longer answer of a code that delivers every value is cut to `count`, with
// result 1, as a binary file answers a counted read); with a count below 1 the caller must have
// room for the whole answer, however long the file makes it.
//
// What a read leaves alone: a text-format description answers a table or constant array whose
// key is missing, or a slice that starts past the array's end, with 1 and writes nothing (as it
// answers the element loops that stop at a missing element). A caller that must tell such an
// answer from a real one fills its buffer first (with 0 or a value the file cannot hold).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "describe/vidf_binary.h"
#include "describe/vidf_codes.h"
#include "describe/vidf_out.h"
#include "describe/vidf_text.h"

// VIDF result codes.
enum VIDFResult : int {
    VIDF_SUCCESS = 1,
    VIDF_NO_ENTRY = -1,
    VIDF_NO_MEMORY = -801,
    VIDF_BAD_TAG = -802,
    VIDF_NO_TABLE_MEMORY = -803,
    VIDF_NO_CONSTANT_MEMORY = -804,
    VIDF_TOO_MANY_ELEMENTS = -805,
    VIDF_EMPTY_FIELD = -806,
    VIDF_BAD_TABLE = -807,
    VIDF_BAD_CONSTANT = -808,
    VIDF_NOT_ONLINE = -809,
    VIDF_DISK_READ = -810,
    VIDF_NO_KEY = -811,
    VIDF_OUT_OF_DATE = -812,
};

// One loaded description.
struct VIDFTableEntry {
    uint32_t data_key = 0;                    // 0 until a load was attempted for it
    std::string path;                         // the file that was loaded
    int32_t b_yr = 0, b_day = 0, b_msec = 0;  // period the file states (codes 7, 8, 9)
    int32_t e_yr = 0, e_day = 0, e_msec = 0;  // codes 11, 12, 13
    std::unique_ptr<vidf_str> binary;         // binary description
    std::unique_ptr<VIDFTree> tree;           // text description
    int32_t format = 0;                       // 1 text, 0 binary
    int32_t load_status = 0;  // result of loading the description (1: it can be read)
    int open_errno = 0;       // the system's error number when the file could not be opened
};

// The public query. With data key 0 it reads the current entry without loading anything.
int ReadVIDF(uint32_t data_key, short begin_year, short begin_day, int begin_second, int begin_nsec,
             short end_year, short end_day, int end_second, int end_nsec, void *destination,
             unsigned field_code, short index, unsigned first, short count);
// The same with a destination that knows its room (-805 when the answer does not fit).
int ReadVIDFInto(uint32_t data_key, short begin_year, short begin_day, int begin_second,
                 int begin_nsec, short end_year, short end_day, int end_second, int end_nsec,
                 VIDFOut out, unsigned field_code, int index, uint32_t first, int32_t count);

// Reads from the first loaded entry of the key (extension and version are not used).
int ReadLoadedVIDF(uint32_t data_key, const char *extension, short version, void *destination,
                   short field_code, short index, unsigned first, short count);
int ReadLoadedVIDFInto(uint32_t data_key, VIDFOut out, unsigned field_code, int index,
                       uint32_t first, int32_t count);

// Finds or loads the description covering the period (begin year -1: the key's first entry).
int LoadVIDF(uint32_t data_key, short begin_year, short begin_day, int begin_second, int begin_nsec,
             short end_year, short end_day, int end_second, int end_nsec);
// Loads a description named by path ("V.v3" in the name: text format) or selects the entry
// that already holds it.
int LoadVIDFFile(const char *path);
int ReadCurrentVIDF(void *destination, unsigned field_code, short index, unsigned first,
                    short count);
int ReadCurrentVIDFInto(VIDFOut out, unsigned field_code, int index, uint32_t first, int32_t count);
// Reads the period the current entry's file states into the entry.
int GetVIDFTimes();
// Appends a zeroed entry, makes it current and returns it.
VIDFTableEntry *NewVIDFEntry();
// Releases every loaded description and the field cache.
void FreeAllVIDF();

// Read-only views for callers that list what is loaded.
int VIDFEntryCount();
const VIDFTableEntry *VIDFEntry(int position);
int VIDFCurrentIndex();

// Typed reads on top of the sized core: every element of the answer.
template <typename T>
int ReadVIDFValues(uint32_t data_key, short begin_year, short begin_day, int begin_second,
                   int begin_nsec, short end_year, short end_day, int end_second, int end_nsec,
                   unsigned field_code, int index, uint32_t first, int32_t count,
                   std::vector<T> *values) {
    std::vector<unsigned char> bytes;
    int r =
        ReadVIDFInto(data_key, begin_year, begin_day, begin_second, begin_nsec, end_year, end_day,
                     end_second, end_nsec, VIDFOut(&bytes), field_code, index, first, count);
    *values = VIDFElements<T>(bytes);
    return r;
}

template <typename T>
int ReadLoadedVIDFValues(uint32_t data_key, unsigned field_code, int index, uint32_t first,
                         int32_t count, std::vector<T> *values) {
    std::vector<unsigned char> bytes;
    int r = ReadLoadedVIDFInto(data_key, VIDFOut(&bytes), field_code, index, first, count);
    *values = VIDFElements<T>(bytes);
    return r;
}
