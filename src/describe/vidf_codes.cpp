/*
 * Holds one table describing every VIDF field code from 0 to kVIDFMaxFieldCode, and answers
 * lookups on it. The binary reader takes each code's byte size and text record length from this
 * table, and the text reader builds its keys from it. VIDFFieldInfoOf is the single way into the
 * table. VIDFWidthBytes gives the size of one answer element for a width. VIDFBinaryFixedAnswer
 * supplies the value a binary description gives for a code its file cannot hold. VIDFKey expands a
 * code's key template for one index.
 */
#include "describe/vidf_codes.h"

#include <cstdio>
#include <cstring>

namespace {

// Entries are in code order, so an entry's position is its field code. Each row gives: the key
// template (nullptr when the field has no key), the answer width, a flag, where the field lives
// (general, per-table or per-constant offsets, a fixed answer, or nowhere), the field's byte size
// in a binary file, and the length of one text record (0 for non-text). For example, code 4 spans
// 400 bytes in 80-byte records, so ReadIdfMemInto returns five pointers per element.
const VIDFFieldInfo kFields[] = {
    {"%s.mission", VIDFWidth::Text, false, VIDFPlace::General, 80, 80},                      // 0
    {"%s.spacecraft", VIDFWidth::Text, false, VIDFPlace::General, 80, 80},                   // 1
    {"%s.experiment", VIDFWidth::Text, false, VIDFPlace::General, 80, 80},                   // 2
    {"%s.instrument", VIDFWidth::Text, false, VIDFPlace::General, 80, 80},                   // 3
    {"%s.contact", VIDFWidth::Text, true, VIDFPlace::General, 400, 80},                      // 4
    {nullptr, VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                              // 5
    {nullptr, VIDFWidth::Text80, false, VIDFPlace::General, 80, 0},                          // 6
    {"%s.s_year", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                          // 7
    {"%s.s_day", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                           // 8
    {"%s.s_msec", VIDFWidth::I32, false, VIDFPlace::General, 4, 0},                          // 9
    {"%s.s_usec", VIDFWidth::I32, false, VIDFPlace::General, 2, 0},                          // 10
    {"%s.e_year", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                          // 11
    {"%s.e_day", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                           // 12
    {"%s.e_msec", VIDFWidth::I32, false, VIDFPlace::General, 4, 0},                          // 13
    {"%s.e_usec", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                          // 14
    {"%s.smp_id", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                           // 15
    {"%s.sen_mode", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                         // 16
    {"%s.n_qual", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                           // 17
    {"%s.n_cal_sets", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                       // 18
    {"%s.n_tbls", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                           // 19
    {"%s.n_consts", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                         // 20
    {"%s.n_status", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                         // 21
    {nullptr, VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                               // 22
    {"%s.n_sensors", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                       // 23
    {"%s.swp_len", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                         // 24
    {"%s.max_nss", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                         // 25
    {"%s.data_len", VIDFWidth::I32, false, VIDFPlace::General, 4, 0},                        // 26
    {"%s.fill_flag", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                        // 27
    {"%s.fill", VIDFWidth::I32, false, VIDFPlace::General, 4, 0},                            // 28
    {"%s.da_method", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                        // 29
    {"%s.Status%d.name", VIDFWidth::Text, false, VIDFPlace::General, 80, 80},                // 30
    {"%s.Status%d.state", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                  // 31
    {"%s.Sensor%d.name", VIDFWidth::Text, false, VIDFPlace::General, 80, 80},                // 32
    {"%s.CalSet%d.name", VIDFWidth::Text, true, VIDFPlace::General, 80, 80},                 // 33
    {"%s.qual_names", VIDFWidth::Text, true, VIDFPlace::General, 80, 80},                    // 34
    {"%s.PitchAngle.format", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},               // 35
    {"%s.PitchAngle.project", VIDFWidth::Text, false, VIDFPlace::General, 21, 21},           // 36
    {"%s.PitchAngle.mission", VIDFWidth::Text, false, VIDFPlace::General, 21, 21},           // 37
    {"%s.PitchAngle.experiment", VIDFWidth::Text, false, VIDFPlace::General, 21, 21},        // 38
    {"%s.PitchAngle.instrument", VIDFWidth::Text, false, VIDFPlace::General, 21, 21},        // 39
    {"%s.PitchAngle.vinstrument", VIDFWidth::Text, false, VIDFPlace::General, 21, 21},       // 40
    {nullptr, VIDFWidth::I16, false, VIDFPlace::General, 6, 0},                              // 41
    {"%s.PitchAngle.num_tbls", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},             // 42
    {"%s.PitchAngle.tbls", VIDFWidth::I16, true, VIDFPlace::General, 2, 0},                  // 43
    {"%s.PitchAngle.opers", VIDFWidth::I32, true, VIDFPlace::General, 2, 0},                 // 44
    {"%s.Sensor%d.d_type", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                  // 45
    {"%s.Sensor%d.tdw_len", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                 // 46
    {"%s.Sensor%d.status", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                  // 47
    {"%s.Sensor%d.time_offset", VIDFWidth::I32, false, VIDFPlace::General, 4, 0},            // 48
    {"%s.CalSet%d.use", VIDFWidth::I16, false, VIDFPlace::General, 2, 0},                    // 49
    {"%s.CalSet%d.word_len", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                // 50
    {"%s.CalSet%d.target", VIDFWidth::U8, false, VIDFPlace::General, 1, 0},                  // 51
    {"%s.Table%d.tbl_sca_sz", VIDFWidth::I32, false, VIDFPlace::Table, 4, 0},                // 52
    {"%s.Table%d.tbl_ele_sz", VIDFWidth::I32, false, VIDFPlace::Table, 4, 0},                // 53
    {"%s.Table%d.tbl_type", VIDFWidth::U8, false, VIDFPlace::Table, 1, 0},                   // 54
    {nullptr, VIDFWidth::I16, false, VIDFPlace::Table, 2, 0},                                // 55
    {nullptr, VIDFWidth::Text80, false, VIDFPlace::Table, 80, 0},                            // 56
    {"%s.Table%d.tbl_var", VIDFWidth::U8, false, VIDFPlace::Table, 1, 0},                    // 57
    {"%s.Table%d.tbl_expand", VIDFWidth::U8, false, VIDFPlace::Table, 1, 0},                 // 58
    {"%s.Table%d.crit_act_sz", VIDFWidth::I32, false, VIDFPlace::Table, 4, 0},               // 59
    {"%s.Table%d.CriticalAction.status", VIDFWidth::U8, true, VIDFPlace::Table, 1, 0},       // 60
    {"%s.Table%d.CriticalAction.offset", VIDFWidth::I16, true, VIDFPlace::Table, 2, 0},      // 61
    {"%s.Table%d.CriticalAction.table", VIDFWidth::I32, true, VIDFPlace::Table, 4, 0},       // 62
    {"%s.Table%d.format", VIDFWidth::U8, true, VIDFPlace::Table, 1, 0},                      // 63
    {"%s.Table%d.offset", VIDFWidth::I32, true, VIDFPlace::Table, 4, 0},                     // 64
    {"%s.Table%d.scale", VIDFWidth::U8, true, VIDFPlace::Table, 1, 0},                       // 65
    {"%s.Table%d.values", VIDFWidth::I32, true, VIDFPlace::Table, 4, 0},                     // 66
    {"%s.Constant%d.id", VIDFWidth::U8, false, VIDFPlace::Constant, 1, 0},                   // 67
    {nullptr, VIDFWidth::I16, false, VIDFPlace::Constant, 2, 0},                             // 68
    {nullptr, VIDFWidth::Text80, false, VIDFPlace::Constant, 80, 0},                         // 69
    {"%s.Constant%d.scale", VIDFWidth::U8, true, VIDFPlace::Constant, 1, 0},                 // 70
    {"%s.Constant%d.values", VIDFWidth::I32, true, VIDFPlace::Constant, 4, 0},               // 71
    {"%s.version", VIDFWidth::F32, false, VIDFPlace::Fixed, 0, 0},                           // 72
    {"%s.Status%d.state", VIDFWidth::I16, false, VIDFPlace::None, 0, 0},                     // 73
    {"%s.PitchAngle.bx", VIDFWidth::I16, false, VIDFPlace::None, 0, 0},                      // 74
    {"%s.PitchAngle.by", VIDFWidth::I16, false, VIDFPlace::None, 0, 0},                      // 75
    {"%s.PitchAngle.bz", VIDFWidth::I16, false, VIDFPlace::None, 0, 0},                      // 76
    {"%s.phi_method", VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                         // 77
    {"%s.nano_defined", VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                       // 78
    {"%s.data_lat_units", VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                     // 79
    {"%s.swp_reset_units", VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                    // 80
    {"%s.sen_reset_units", VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                    // 81
    {nullptr, VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                                 // 82
    {"%s.PMI.num_angles", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},                    // 83
    {"%s.PMI.project", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},                      // 84
    {"%s.PMI.mission", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},                      // 85
    {"%s.PMI.experiment", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},                   // 86
    {"%s.PMI.instrument", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},                   // 87
    {"%s.PMI.vinstrument", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},                  // 88
    {"%s.PMI.sensors", VIDFWidth::I16, true, VIDFPlace::Fixed, 0, 0},                        // 89
    {"%s.PMI.rot_axis", VIDFWidth::I16, true, VIDFPlace::Fixed, 0, 0},                       // 90
    {"%s.PMI.num_tbls", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},                      // 91
    {"%s.PMI.tbls", VIDFWidth::I16, true, VIDFPlace::Fixed, 0, 0},                           // 92
    {"%s.PMI.opers", VIDFWidth::I32, true, VIDFPlace::Fixed, 0, 0},                          // 93
    {"%s.PMI.format", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},                        // 94
    {"%s.ref_sen_delay", VIDFWidth::F32, false, VIDFPlace::Fixed, 0, 0},                     // 95
    {"%s.ref_sen_delay_unit", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},                // 96
    {"%s.orbiting_body", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},                     // 97
    {nullptr, VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                                 // 98
    {"%s.PotentialSource.format", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},            // 99
    {"%s.PotentialSource.project", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},          // 100
    {"%s.PotentialSource.mission", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},          // 101
    {"%s.PotentialSource.experiment", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},       // 102
    {"%s.PotentialSource.instrument", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},       // 103
    {"%s.PotentialSource.vinstrument", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},      // 104
    {"%s.PotentialSource.potential_sensor", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},  // 105
    {"%s.PotentialSource.num_tbls", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},          // 106
    {"%s.PotentialSource.tbls", VIDFWidth::I16, true, VIDFPlace::Fixed, 0, 0},               // 107
    {"%s.PotentialSource.opers", VIDFWidth::I32, true, VIDFPlace::Fixed, 0, 0},              // 108
    {"%s.PotentialSource.constant_value", VIDFWidth::F32, false, VIDFPlace::Fixed, 0, 0},    // 109
    {"%s.CalSet%d.scope", VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                     // 110
    {"%s.max_packing", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},                       // 111
    {"%s.header_format", VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                      // 112
    {"%s.TensorDefinition.rank", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},             // 113
    {"%s.TensorDefinition.rank_lengths", VIDFWidth::I32, true, VIDFPlace::Fixed, 0, 0},      // 114
    {"%s.TensorDefinition.rank_ids", VIDFWidth::I16, true, VIDFPlace::Fixed, 0, 0},          // 115
    {"%s.TensorDefinition.rank_min_vals", VIDFWidth::F32, true, VIDFPlace::Fixed, 0, 0},     // 116
    {"%s.TensorDefinition.rank_max_vals", VIDFWidth::F32, true, VIDFPlace::Fixed, 0, 0},     // 117
    {"%s.Sensor%d.spin_time_offset", VIDFWidth::I32, false, VIDFPlace::Fixed, 0, 0},         // 118
    {nullptr, VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                                 // 119
    {"%s.StartOfSpin.project", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},              // 120
    {"%s.StartOfSpin.mission", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},              // 121
    {"%s.StartOfSpin.experiment", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},           // 122
    {"%s.StartOfSpin.instrument", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},           // 123
    {"%s.StartOfSpin.vinstrument", VIDFWidth::Text, false, VIDFPlace::Fixed, 0, 0},          // 124
    {"%s.StartOfSpin.sensor", VIDFWidth::I16, false, VIDFPlace::Fixed, 0, 0},                // 125
    {"%s.StartOfSpin.msec_adj", VIDFWidth::I32, false, VIDFPlace::Fixed, 0, 0},              // 126
    {"%s.StartOfSpin.nsec_adj", VIDFWidth::I32, false, VIDFPlace::Fixed, 0, 0},              // 127
    {"%s.CalSet%d.d_type", VIDFWidth::U8, false, VIDFPlace::Fixed, 0, 0},                    // 128
};

// Ties the table length to the highest code, so adding a code without adding its row, or the
// reverse, fails to compile. Without this check, VIDFFieldInfoOf could index past the array.
static_assert(sizeof kFields / sizeof kFields[0] == kVIDFMaxFieldCode + 1);

}  // namespace

// Returns nullptr for any code above kVIDFMaxFieldCode. Callers such as VIDFKey and
// VIDFBinaryElementBytes treat that as "no such field".
const VIDFFieldInfo *VIDFFieldInfoOf(VIDFFieldCode code) {
    return code <= kVIDFMaxFieldCode ? &kFields[code] : nullptr;
}

// Gives the size of one element as a caller's buffer receives it, not as a binary file stores it.
// A Text element is delivered as a pointer to its characters, while a Text80 element is 80
// characters copied in place.
size_t VIDFWidthBytes(VIDFWidth width) {
    switch (width) {
        case VIDFWidth::U8:
            return 1;
        case VIDFWidth::I16:
            return 2;
        case VIDFWidth::I32:
        case VIDFWidth::F32:
            return 4;
        case VIDFWidth::Text:
            return sizeof(const char *);
        case VIDFWidth::Text80:
            return 80;
    }
    // Reached only for a value outside the enumerators listed above.
    return 0;
}

// Only codes that return true here are answered without looking at the file. The answer is `size`
// bytes taken from `bits`, which ReadIdfInto writes with out.WriteWord. Codes 0 to 71 all fall to
// the default case, so they are always read from the data block.
bool VIDFBinaryFixedAnswer(VIDFFieldCode code, VIDFFixedAnswer *answer) {
    switch (code) {
        // The version is returned as the bit pattern of the float 2.1, copied with memcpy so the 4
        // bytes match the float exactly.
        case 72: {
            const float version = 2.1f;
            uint32_t bits;
            std::memcpy(&bits, &version, sizeof bits);
            *answer = {4, bits};
            return true;
        }
        // These codes answer with a single zero byte.
        case 77:
        case 78:
        case 82:
        case 84:
        case 85:
        case 86:
        case 87:
        case 88:
        case 89:
        case 90:
        case 92:
        case 98:
        case 100:
        case 101:
        case 102:
        case 103:
        case 104:
        case 107:
        case 119:
        case 120:
        case 121:
        case 122:
        case 123:
        case 124:
            *answer = {1, 0};
            return true;
        // A one-byte answer of 250 for each of these three codes.
        case 79:
        case 80:
        case 81:
            *answer = {1, 250};
            return true;
        // A two-byte zero for these codes.
        case 83:
        case 91:
        case 97:
        case 105:
        case 106:
        case 113:
        case 115:
        case 125:
            *answer = {2, 0};
            return true;
        // A four-byte zero. For the float codes (95, 109, 116, 117), all-zero bits read as 0.0f,
        // so integer and float fields can share this case.
        case 93:
        case 108:
        case 114:
        case 126:
        case 127:
        case 95:  // float 0.0
        case 109:
        case 116:
        case 117:
            *answer = {4, 0};
            return true;
        // A two-byte answer of 1.
        case 94:
        case 96:
        case 99:
        case 111:
            *answer = {2, 1};
            return true;
        // A one-byte answer of 1.
        case 112:
            *answer = {1, 1};
            return true;
        default:
            return false;
    }
}

// Builds the lookup key by replacing each "%s" with "VIDF" and each "%d" with the decimal index.
// For example, code 32 with index 3 gives "VIDF.Sensor3.name", and code 0 gives "VIDF.mission".
std::string VIDFKey(VIDFFieldCode code, int index) {
    const VIDFFieldInfo *info = VIDFFieldInfoOf(code);
    // Codes past the table and rows without a template both yield an empty string.
    if (!info || !info->key)
        return {};
    std::string key;
    for (const char *p = info->key; *p; ++p) {
        // Reading p[1] is in bounds even when '%' is the last character, because it is then the
        // terminator. That case falls through and copies the '%' unchanged.
        if (p[0] == '%' && p[1] == 's') {
            key += "VIDF";
            // Steps over the format letter, and the loop's own increment then moves past it, so
            // the two template characters produce only the replacement.
            ++p;
        } else if (p[0] == '%' && p[1] == 'd') {
            key += std::to_string(index);
            ++p;
        } else {
            key += *p;
        }
    }
    return key;
}
