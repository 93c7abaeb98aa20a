// The VIDF field codes 0 to 128: for each, the dotted key of the text format, the width of one
// value delivered to a caller, whether every value is delivered, and where a binary file keeps
// the field. Codes 0 to 71 are the fields of a binary file, 72 its version; 73 to 128 came with
// the text format and a binary file answers them with fixed defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using VIDFFieldCode = unsigned;

// Asks whether a pitch-angle block exists.
inline constexpr VIDFFieldCode _PA_DEFINED = 22;
// Highest field code.
inline constexpr VIDFFieldCode kVIDFMaxFieldCode = 128;

// Width of one delivered value.
enum class VIDFWidth : uint8_t {
    U8,      // 8-bit
    I16,     // 16-bit
    I32,     // 32-bit integer
    F32,     // 32-bit float
    Text,    // a pointer to a text held by the loaded description
    Text80,  // raw 80-character text (binary only)
};

// Where a binary file keeps the field.
enum class VIDFPlace : uint8_t {
    General,   // general offsets, codes 0 to 51
    Table,     // fifteen offsets per table, codes 52 to 66
    Constant,  // five offsets per constant, codes 67 to 71
    Fixed,     // not in the file: a fixed answer
    None,      // no binary answer (codes 73 to 76)
};

struct VIDFFieldInfo {
    const char *key;       // key format ("%s" the root, "%d" the index); null: no key
    VIDFWidth width;       // one delivered value
    bool all;              // every value of the key is delivered
    VIDFPlace place;       // binary location
    uint16_t binary_size;  // element size in a binary file (0: none)
    uint8_t record;        // binary text records: 80 or 21 characters; 0: not a text field
};

// The answer a binary file gives for a field it cannot hold: the low-order `size` bytes of
// `bits`. A text file gives the same answer where an optional key is absent.
struct VIDFFixedAnswer {
    uint8_t size;
    uint32_t bits;
};

// The row of a code, or null above 128.
const VIDFFieldInfo *VIDFFieldInfoOf(VIDFFieldCode code);
// Bytes of one delivered value of this width (a text pointer is pointer-sized).
size_t VIDFWidthBytes(VIDFWidth width);
// The fixed answer of a code (72 and the later codes that a binary file cannot hold); false for
// the codes a binary file answers from its data, or not at all.
bool VIDFBinaryFixedAnswer(VIDFFieldCode code, VIDFFixedAnswer *answer);
// The text-format key of a code for an index ("VIDF.Sensor3.d_type"); empty when the code has
// none.
std::string VIDFKey(VIDFFieldCode code, int index);
