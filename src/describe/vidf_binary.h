// The binary VIDF format (tag "V2.1", files whose names end in "I"): the fields of codes 0 to 71
// as byte ranges of one data block, found through general, per-table and per-constant offsets.
// Integers are 32-bit little-endian.
//
// Load results: 1; -809 the file cannot be opened; -802 the tag is not "V2.1", or the file is
// short or its general offset block is malformed (longer than 72 offsets, not whole offsets,
// an offset past the data block); -803 the table offset block is malformed; -804 the constant
// offset block is malformed. A failed load leaves the record empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "describe/vidf_out.h"

inline constexpr int kVidfGeneralOffsets = 72;

struct vidf_str {
    char version[9] = {};
    std::vector<unsigned char> data;  // the data block
    uint32_t offsets[kVidfGeneralOffsets] = {};
    uint32_t num_general = 0;             // general offsets the file gave
    std::vector<uint32_t> tbl_offsets;    // fifteen per table
    std::vector<uint32_t> const_offsets;  // five per constant
    int32_t num_tbls = 0;
    int32_t num_consts = 0;
};

// A new empty record; 1, or -801 when memory is short (*record is then left as it was).
int create_struct(vidf_str **record);
// Releases a record made by create_struct (after free_vidf_str or not).
void delete_vidf_str(vidf_str *record);
int ParseOldVIDF(vidf_str *record, const char *path);
// Empties the record: blocks, counts, offsets and tag.
void free_vidf_str(vidf_str *record);

// Field query on a loaded record. `count` < 1 asks for the whole field. Text fields give one
// pointer per fixed-width record, pointing into the record's data block. With a count of 1 or
// more these classic forms write at most `count` elements (of VIDFBinaryElementBytes each);
// with a count below 1 the destination must hold the whole field.
int read_idf(vidf_str *record, int disk, void *destination, short code, short index, unsigned first,
             short count);
int read_idf_mem(vidf_str *record, void *destination, short code, short index, unsigned first,
                 short count);

// The same with a destination that knows its room (-805 when the answer does not fit).
int ReadIdfInto(const vidf_str &record, int disk, VIDFOut out, int code, int index, uint32_t first,
                int32_t count);
int ReadIdfMemInto(const vidf_str &record, VIDFOut out, int code, int index, uint32_t first,
                   int32_t count);
// Bytes of one element of a code's answer from this record: the code's size in the file, the
// fixed answer's size, a pointer per text record of an element, 4 for code 44.
size_t VIDFBinaryElementBytes(const vidf_str &record, int code, int index);
