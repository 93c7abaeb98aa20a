// The PIDF query over a fixture file: one row per key shape and per combined answer, the codes
// of missing items, the routing rejections, the bounds of list answers, unit lists and table
// chains.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "describe/pidf.h"
#include "pidf_fixture.h"

namespace pallasite::testing {
namespace {

// 50 characters long; the "text cut to 39" row shows a text answer keeps at most 39 of them.
const std::string &kLongText = kPidfSampleLongText;  // 50 characters

using Ints = std::vector<int32_t>;
using Bytes = std::vector<char>;
using Texts = std::vector<std::string>;
using Expect = std::variant<std::monostate, int32_t, float, std::string, char, Ints, Bytes, Texts>;

// One question to ReadPidf with its expected answer: the result code and, by the variant's type,
// how the output is read back.
struct Case {
    const char *what;
    int32_t section;
    int32_t index1;
    int32_t index2;
    uint32_t item;
    int result;
    Expect value;  // monostate: out is not written
};

// Fills every int slot, so a slot that was never written still reads -7777.
constexpr int32_t kUnwritten = -7777;
// Number of int slots and of text buffers, more than the longest expected list in these tables.
constexpr size_t kSlots = 32;

// Asks ReadPidf with an output buffer fit for the expected value and checks what it wrote and
// that it wrote nothing past the expected length.
void Check(uint32_t key, const Case &c) {
    SCOPED_TRACE(c.what);
    // Text answers get 32 buffers of 64 '#' bytes: a list answer is written through the table of
    // their pointers, a single text into the first buffer.
    if (std::holds_alternative<std::string>(c.value) || std::holds_alternative<Texts>(c.value)) {
        std::vector<std::vector<char>> buffers(kSlots, std::vector<char>(64, '#'));
        std::vector<char *> table;
        for (auto &b : buffers)
            table.push_back(b.data());
        const bool list = std::holds_alternative<Texts>(c.value);
        void *out = list ? static_cast<void *>(table.data()) : buffers[0].data();
        ASSERT_EQ(ReadPidf(key, "", c.section, c.index1, c.index2, c.item, out), c.result);
        Texts expect = list ? std::get<Texts>(c.value) : Texts{std::get<std::string>(c.value)};
        for (size_t i = 0; i < expect.size(); ++i)
            EXPECT_STREQ(buffers[i].data(), expect[i].c_str()) << "text " << i;
        // The buffer after the last expected text must keep its '#', so no extra text was written;
        // an empty Texts checks buffer 0 itself.
        EXPECT_EQ(buffers[expect.size()][0], '#') << "written past the list";
        return;
    }
    // Every other answer goes into int slots preset to kUnwritten.
    std::vector<int32_t> slots(kSlots, kUnwritten);
    ASSERT_EQ(ReadPidf(key, "", c.section, c.index1, c.index2, c.item, slots.data()), c.result);
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                EXPECT_EQ(slots[0], kUnwritten);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                EXPECT_EQ(slots[0], v);
            } else if constexpr (std::is_same_v<T, float>) {
                // A float answer is read from the first 4 bytes with memcpy rather than through
                // the int slot.
                float f;
                std::memcpy(&f, slots.data(), 4);
                EXPECT_FLOAT_EQ(f, v);
            } else if constexpr (std::is_same_v<T, char>) {
                // A char answer is the first byte of slot 0.
                EXPECT_EQ(reinterpret_cast<const char *>(slots.data())[0], v);
            } else if constexpr (std::is_same_v<T, Ints>) {
                for (size_t i = 0; i < v.size(); ++i)
                    EXPECT_EQ(slots[i], v[i]) << "value " << i;
                EXPECT_EQ(slots[v.size()], kUnwritten) << "written past the list";
            } else if constexpr (std::is_same_v<T, Bytes>) {
                const char *bytes = reinterpret_cast<const char *>(slots.data());
                for (size_t i = 0; i < v.size(); ++i)
                    EXPECT_EQ(bytes[i], v[i]) << "byte " << i;
                // A byte list of at most 4 bytes lies within slot 0, so slot 1 must keep its
                // sentinel; longer lists are not bounded this way.
                int32_t next;
                std::memcpy(&next, slots.data() + 1, 4);
                if (v.size() <= 4) {
                    EXPECT_EQ(next, kUnwritten);
                }
            }
        },
        c.value);
}

// Each test starts from the sample file written as the home copy, after the fixture's own SetUp.
class PidfQueryTest : public PidfFixture {
  protected:
    void SetUp() override {
        PidfFixture::SetUp();
        PidfWriter::Sample().Write(HomeCopy());
    }
};

TEST_F(PidfQueryTest, ItemReadsByKeyShape) {
    // Each row is name, section, index1, index2, item, result and expected value; result 1 means
    // the item was found and written.
    const Case cases[] = {
        // top level, whatever the section and indices
        {"version", -1, -1, -1, 0, 1, 2.0f},
        {"institution", -1, -1, -1, 1, 1, std::string("Outer Ring Institute")},
        {"experiment", -1, -1, -1, 4, 1, std::string("E")},
        {"vinst", 1, 0, 0, 6, 1, std::string("ABC")},
        {"data_type_mask", -1, -1, -1, 7, 1, int32_t{0x1f}},
        {"top num_units with a sensor given", 1, 0, 3, 16, 1, int32_t{2}},
        {"plot_avail_flag", 114, 9, -1, 28, 1, int32_t{1}},
        // Sensor%d
        {"pidf_sensor_num", 1, 1, -1, 8, 1, int32_t{1}},
        {"vidf_sensor_num", 1, 2, -1, 9, 1, int32_t{2}},
        {"scf_filename", 1, 0, -1, 12, 1, std::string("alpha.scf")},
        {"empty scf_filename", 1, 1, -1, 12, 1, std::string("")},
        {"sensor num_units", 1, 0, -1, 17, 1, int32_t{2}},
        {"sensor unit_number", 1, 0, -1, 19, 1, Ints{3, 5}},
        {"component", 1, 1, -1, 20, 1, std::string("Bx")},
        {"name", 1, 2, -1, 21, 1, std::string("Gamma")},
        {"num_sensors", 1, -1, -1, 24, 1, int32_t{3}},
        {"display_flag", 1, 0, -1, 33, 1, int32_t{1}},
        {"group_num", 1, 2, -1, 42, 1, int32_t{1}},
        {"scan_block_info", 1, 1, -1, 73, 1, int32_t{1}},
        {"sensor source", 1, 0, -1, 82, 1, 'S'},
        // Scan%d and Scan%d.ScanUnit%d
        {"num_scan", 2, -1, -1, 24, 1, int32_t{2}},
        {"units_index", 2, 0, 1, 18, 1, int32_t{5}},
        {"var_units", 2, 1, 0, 48, 1, int32_t{12}},
        {"var_units_ub", 2, 1, 0, 50, 1, int32_t{13}},
        {"spacing", 2, 0, 0, 52, 1, 'V'},
        {"bin_location", 2, 0, 0, 54, 1, 'C'},
        // CalSet%d and Mode%d
        {"pidf_cal_num", 3, 1, -1, 8, 1, int32_t{1}},
        {"cal name", 3, 0, -1, 21, 1, std::string("gain")},
        {"cal short_name", 3, 1, -1, 22, 1, std::string("c")},
        {"num_cals", 3, -1, -1, 24, 1, int32_t{2}},
        {"cal unit_number", 3, 0, -1, 19, 1, Ints{3}},
        {"vidf_mode_num", 4, 1, -1, 9, 1, int32_t{21}},
        {"num_modes", 4, -1, -1, 24, 1, int32_t{2}},
        // unit fields through any section with units: Unit%d of index 2
        {"unit max", 1, 0, 3, 34, 1, 99.5f},
        {"unit min", 102, -1, 3, 35, 1, 1.0f},
        {"unit_scaling", 3, 0, 3, 36, 1, int32_t{2}},
        {"short_description", 4, 0, 3, 37, 1, std::string("cts")},
        {"long_description through a scan", 2, 0, 3, 38, 1, std::string("counts per second")},
        {"text cut to 39", 1, 0, 5, 38, 1, kLongText.substr(0, 39)},
        {"unit_label", 5, -1, 5, 39, 1, std::string("eV")},
        {"tbl_app_flag", 9, 0, 3, 40, 1, Ints{4, 255}},
        {"unit id", 116, 0, 3, 41, 1, int32_t{7}},
        {"num_tables", 115, -1, 3, 46, 1, int32_t{2}},
        {"tbl_app_oper", 1, 2, 3, 47, 1, Ints{10, 20}},
        // the named entries 5 to 9
        {"DataQual num_units", 5, -1, -1, 17, 1, int32_t{1}},
        {"PitchAngle name", 6, -1, -1, 21, 1, std::string("pa")},
        {"start azimuth name", 7, -1, -1, 21, 1, std::string("spin")},
        {"stop azimuth name", 8, -1, -1, 21, 1, std::string("spin")},
        {"num_units_use_potential", 9, 0, -1, 89, 1, int32_t{2}},
        {"used_in_unit_number", 9, 0, -1, 90, 1, Ints{3, 5}},
        // averaging ranges and flags at the top level
        {"instrument_dep", 112, -1, -1, 27, 1, int32_t{1}},
        {"mass_min", 11, -1, -1, 29, 1, 1.5f},
        {"mass_max", 11, -1, -1, 30, 1, 2.5f},
        {"charge_max", 15, -1, -1, 30, 1, -4.0f},
        {"cyclic", 13, -1, -1, 45, 1, 'Y'},
        // groups, bins, image, moments, tensor
        {"group names", 101, -1, -1, 23, 1, Texts{"ions", "electrons", "neutrals"}},
        {"num_groups", 101, -1, -1, 24, 1, int32_t{3}},
        {"Group%d list from the file", 101, 0, -1, 43, 1, Ints{2, 0, -1, 1}},
        {"num_bin_sets", 113, -1, -1, 25, 1, int32_t{2}},
        {"Bin%d.min", 113, 2, -1, 29, 1, 0.5f},
        {"Bin%d.num_bins", 113, 2, -1, 24, 1, int32_t{16}},
        {"Image num_lat_longs", 114, -1, -1, 24, 1, int32_t{1}},
        {"Image format", 114, -1, -1, 57, 1, 'A'},
        {"LatLong%d lat_num", 114, 1, -1, 61, 1, int32_t{9}},
        {"LatLong%d lat_def", 114, 1, -1, 74, 1, std::string("north")},
        {"moment_mass", 115, -1, -1, 83, 1, 1.0f},
        {"rank", 116, -1, -1, 92, 1, int32_t{2}},
        {"TensorDimension name", 116, 0, -1, 93, 1, std::string("d0")},
        {"TensorDimension values", 116, 0, -1, 96, 1, Ints{1, 2, 3}},
    };
    for (const Case &c : cases)
        Check(key_, c);
}

TEST_F(PidfQueryTest, CombinedAnswers) {
    // Group 0 names come out as Gamma, Alpha, the order of the file's list {2, 0, -1, 1} up to its
    // -1, while group 1, built by scanning sensors, comes out in sensor order; the -580 row still
    // writes the 2 bin sets.
    const Case cases[] = {
        // groups: group 0 is held by the file (up to its first -1); 1 and 2 are built
        {"group 0 size from the file list", 101, 0, -1, 26, 1, int32_t{2}},
        {"group 1 size by scanning sensors", 101, 1, -1, 26, 1, int32_t{2}},
        {"group 1 components", 1, 1, -1, 10, 1, Texts{"Ax", "Gx"}},
        {"group 1 names", 101, 1, -1, 13, 1, Texts{"Alpha", "Gamma"}},
        {"group 0 names", 101, 0, -1, 13, 1, Texts{"Gamma", "Alpha"}},
        {"group 2 pidf numbers", 1, 2, -1, 77, 1, Ints{1}},
        {"group 1 vidf numbers", 101, 1, -1, 78, 1, Ints{0, 2}},
        {"empty group", 101, 7, -1, 26, 1, int32_t{0}},
        {"mode pidf numbers, any index", 4, 99, -1, 77, 1, Ints{10, 11}},
        {"mode vidf numbers", 4, -1, -1, 78, 1, Ints{20, 21}},
        // names of a section
        {"sensor names", 1, -1, -1, 23, 1, Texts{"Alpha", "Beta", "Gamma"}},
        {"cal names", 3, -1, -1, 23, 1, Texts{"gain", "offset"}},
        {"mode names", 4, -1, -1, 23, 1, Texts{"m0", "m1"}},
        // bins: the scan units of the sensor's scan block when there are bin sets
        {"bins of sensor 0", 113, 0, -1, 44, 1, int32_t{2}},
        {"bins of sensor 1", 1, 1, -1, 44, 1, int32_t{1}},
        {"bins of a sensor without scan keeps the bin sets", 1, 2, -1, 44, -580, int32_t{2}},
        // scans through a sensor (section 2) or by scan number (99)
        {"scan units of sensor 0", 2, 0, -1, 17, 1, int32_t{2}},
        {"scan unit numbers of sensor 0", 2, 0, -1, 19, 1, Ints{3, 5}},
        {"scan units of scan 1", 99, 1, -1, 17, 1, int32_t{1}},
        {"scan unit numbers of scan 1", 99, 1, -1, 19, 1, Ints{5}},
        {"var_units through sensor index 2", 2, -1, 0, 49, 1, Ints{11, 0}},
        {"var_units_ub of scan index 2", 99, -1, 1, 51, 1, Ints{13}},
        {"spacing of sensor 0", 2, 0, -1, 53, 1, Bytes{'V', 'F'}},
        {"spacing of scan 1", 3, 1, -1, 53, 1, Bytes{'F'}},
        {"bin_location, missing gives 0", 2, 0, -1, 55, 1, Bytes{'C', '\0'}},
        {"scan_scf_sensor of unit 0", 2, 0, 0, 79, 1, int32_t{4}},
        {"scan_scf_sensor missing", 2, 0, 1, 79, -599, std::monostate{}},
        {"v_scan_scf_sensor of scan 0", 99, 0, 0, 80, -600, std::monostate{}},
        {"sensor without scan block", 2, 2, -1, 17, -580, std::monostate{}},
        // calibration sets
        {"set for every sensor: count", 3, 0, -1, 25, 1, int32_t{3}},
        {"set for every sensor: sensors", 3, 0, -1, 15, 1, Ints{0, 1, 2}},
        {"set of two sensors: count", 3, 1, -1, 25, 1, int32_t{2}},
        {"set of two sensors: sensors", 3, 1, -1, 15, 1, Ints{0, 2}},
        {"cal source", 3, 0, -1, 82, 1, 'A'},
        {"cal source 'x' gives V", 3, 1, -1, 82, 1, 'V'},
        {"cal source of a missing set gives V", 3, 9, -1, 82, 1, 'V'},
        // flags
        {"flow_into", -1, -1, -1, 88, 1, 'n'},
        {"moments defined", -1, -1, -1, 87, 1, int32_t{1}},
        {"tensor defined", 7, 3, 3, 91, 1, int32_t{1}},
    };
    for (const Case &c : cases)
        Check(key_, c);
}

// Routing and key rejections come before the key is looked up.
TEST_F(PidfQueryTest, Rejections) {
    // Every row expects nothing written; index 8 of section 114 is still looked up and misses with
    // -573, while 9 is refused with -586 before any look-up.
    const Case cases[] = {
        {"item a sensor does not define", 1, 0, -1, 93, -549, std::monostate{}},
        {"item 16-like in section 101", 101, 0, -1, 34, -549, std::monostate{}},
        {"undefined item in section 113", 113, 0, -1, 33, -549, std::monostate{}},
        {"averaging section, other item", 12, -1, -1, 21, -548, std::monostate{}},
        {"minimum in section 112", 112, -1, -1, 29, -548, std::monostate{}},
        {"image index above 8", 114, 9, -1, 24, -586, std::monostate{}},
        {"image index 8 is looked up", 114, 8, -1, 61, -573, std::monostate{}},
        {"bin minimum absent", 113, 3, -1, 29, -548, std::monostate{}},
        {"source item of the modes", 4, 0, -1, 82, -549, std::monostate{}},
        {"source item without a section", -1, 0, -1, 82, -548, std::monostate{}},
        {"section without a part: bare prefix", 10, 0, -1, 21, -595, std::monostate{}},
        {"item above 96", 1, 0, -1, 97, -549, std::monostate{}},
        {"names item 23 of a named entry section", 5, -1, -1, 23, -549, Texts{}},
        {"group list item for scans", 3, 0, -1, 43, -549, std::monostate{}},
    };
    for (const Case &c : cases)
        Check(key_, c);
}

// The missing-item codes, over a PIDF that holds one unrelated member.
TEST_F(PidfFixture, MissingItemCodes) {
    // With only "unrelated" in the file each item misses with its own code; items can share one,
    // such as unit max (34) and min (35), both -534.
    PidfWriter("ABC").Int("unrelated", 1).Write(HomeCopy());
    struct Missing {
        int32_t section;
        int32_t index1;
        int32_t index2;
        uint32_t item;
        int code;
    };
    const Missing cases[] = {
        {-1, -1, -1, 0, -550},
        {-1, -1, -1, 1, -503},
        {-1, -1, -1, 2, -504},
        {-1, -1, -1, 3, -505},
        {-1, -1, -1, 4, -506},
        {-1, -1, -1, 5, -507},
        {-1, -1, -1, 6, -508},
        {-1, -1, -1, 7, -511},
        {1, 0, -1, 8, -589},
        {1, 0, -1, 9, -590},
        {-1, -1, -1, 11, -562},
        {1, 0, -1, 12, -561},
        {1, 0, -1, 14, -563},
        {-1, -1, -1, 16, -549},
        {1, 0, -1, 17, -538},
        {2, 0, 0, 18, -558},
        {1, 0, -1, 19, -558},
        {1, 0, -1, 20, -553},
        {1, 0, -1, 21, -595},
        {3, 0, -1, 22, -536},
        {101, -1, -1, 23, -596},
        {1, -1, -1, 24, -593},
        {113, -1, -1, 25, -594},
        {112, -1, -1, 27, -512},
        {-1, -1, -1, 28, -518},
        {11, -1, -1, 29, -513},
        {12, -1, -1, 30, -514},
        {13, -1, -1, 29, -516},
        {14, -1, -1, 30, -515},
        {15, -1, -1, 29, -517},
        {113, 0, -1, 31, -520},
        {113, 0, -1, 32, -522},
        {1, 0, -1, 33, -527},
        {1, 0, 0, 34, -534},
        {1, 0, 0, 35, -534},
        {1, 0, 0, 36, -560},
        {1, 0, 0, 37, -536},
        {1, 0, 0, 38, -552},
        {1, 0, 0, 39, -535},
        {1, 0, 0, 40, -537},
        {1, 0, 0, 41, -583},
        {1, 0, -1, 42, -526},
        {101, 0, -1, 43, -549},
        {13, -1, -1, 45, -567},
        {1, 0, 0, 46, -568},
        {1, 0, 0, 47, -569},
        {2, 0, 0, 48, -591},
        {2, 0, 0, 50, -609},
        {2, 0, 0, 52, -598},
        {2, 0, 0, 54, -592},
        {3, 0, -1, 56, -597},
        {114, -1, -1, 57, -570},
        {114, -1, -1, 58, -571},
        {114, 0, -1, 59, -572},
        {114, 0, -1, 60, -574},
        {114, 0, -1, 61, -573},
        {114, 0, -1, 62, -576},
        {114, 0, -1, 63, -575},
        {114, 0, -1, 64, -577},
        {114, -1, -1, 65, -585},
        {114, -1, -1, 66, -576},
        {114, -1, -1, 67, -576},
        {114, -1, -1, 68, -576},
        {114, -1, -1, 69, -577},
        {114, -1, -1, 70, -577},
        {114, -1, -1, 71, -577},
        {114, -1, -1, 72, -578},
        {1, 0, -1, 73, -580},
        {114, 0, -1, 74, -576},
        {114, 0, -1, 75, -577},
        {114, -1, -1, 76, -587},
        {1, 0, -1, 82, -601},
        {115, -1, -1, 83, -603},
        {115, -1, -1, 84, -604},
        {115, -1, -1, 85, -605},
        {115, -1, -1, 86, -606},
        {9, -1, -1, 89, -611},
        {9, -1, -1, 90, -612},
        {116, -1, -1, 92, -614},
        {116, 0, -1, 93, -615},
        {116, 0, -1, 94, -616},
        {116, 0, -1, 95, -617},
        {116, 0, -1, 96, -618},
        // combined answers that pass a missing member on
        {101, 1, -1, 26, -593},
        {101, 1, -1, 10, -593},
        {1, -1, -1, 23, -593},
        {2, 0, -1, 19, -580},
        {99, 0, -1, 19, -538},
        {113, 0, -1, 44, -594},
        {3, 0, -1, 25, -594},
        {3, 0, -1, 15, -556},
    };
    for (const Missing &c : cases) {
        SCOPED_TRACE("section " + std::to_string(c.section) + " item " + std::to_string(c.item));
        // Only out[0] holds the sentinel, the rest are zero; only the result code is checked here.
        int32_t out[8] = {kUnwritten};
        char *texts[1] = {nullptr};
        // Item 23 answers a list of texts, so it gets a table of char pointers.
        void *dest = c.item == 23 ? static_cast<void *>(texts) : out;
        EXPECT_EQ(ReadPidf(key_, "", c.section, c.index1, c.index2, c.item, dest), c.code);
    }
    // Answers with a default.
    char c = 0;
    EXPECT_EQ(ReadPidf(key_, "", -1, -1, -1, 88, &c), 1);
    EXPECT_EQ(c, 'Y');
    EXPECT_EQ(ReadPidf(key_, "", 3, 0, -1, 82, &c), 1);
    EXPECT_EQ(c, 'V');
    // ReadPidfItem does not apply that default: the same question answers the missing code -608.
    EXPECT_EQ(ReadPidfItem(key_, "", 3, 0, -1, 82, &c), -608);
    int32_t flag = -1;
    EXPECT_EQ(ReadPidf(key_, "", -1, -1, -1, 87, &flag), 1);
    EXPECT_EQ(flag, 0);
    // TensorDef reports 0 rather than a missing code for a file without a tensor.
    EXPECT_EQ(TensorDef(key_, "", &flag), 1);
    EXPECT_EQ(flag, 0);
}

// Lists that the file holds longer than their count are cut to the count the caller sized its
// table by; a value of the wrong sort is the missing-item code, never copied.
TEST_F(PidfFixture, ListAnswersStayWithinTheCallersTable) {
    // Counts are smaller than lists: num_units 2 against five unit numbers, num_groups 1 against
    // three names, num_tables 1 against three flags and three operators.
    PidfWriter w("ABC");
    w.Int("num_sensors", 1)
        .Int("Sensor0.num_units", 2)
        .Ints("Sensor0.unit_number", {1, 2, 3, 4, 5})
        .Ints("Sensor0.binning_index", {1, 2, 3, 4, 5})
        .String("Sensor0.binning_index", "x")
        .Int("Sensor0.name", 5)
        .String("Sensor0.component", "Ax")
        .Int("Sensor0.group_num", 0)
        .Int("num_groups", 1)
        .Strings("group_name", {"a", "b", "c"})
        .Int("Unit1.num_tables", 1)
        .Ints("Unit1.tbl_app_flag", {7, 8, 9})
        .Ints("Unit1.tbl_app_oper", {70, 80, 90})
        .Strings("Unit2.short_description", {"one", "two"})
        .String("Unit2.max", "text");
    w.Counts(false).Write(HomeCopy());

    int32_t slots[8];
    std::fill(std::begin(slots), std::end(slots), kUnwritten);
    // ReadPidf copies num_units, 2 values, so slot 2 keeps its sentinel.
    ASSERT_EQ(ReadPidf(key_, "", 1, 0, -1, 19, slots), 1);
    EXPECT_EQ(slots[0], 1);
    EXPECT_EQ(slots[1], 2);
    EXPECT_EQ(slots[2], kUnwritten);

    std::fill(std::begin(slots), std::end(slots), kUnwritten);
    // ReadPidfArray takes the caller's count of 4, one short of the five held.
    ASSERT_EQ(ReadPidfArray(key_, "", 1, 0, -1, 19, slots, 4), 1);
    EXPECT_EQ(slots[3], 4);
    EXPECT_EQ(slots[4], kUnwritten);

    std::vector<int32_t> all;
    // PidfReadInts fills a vector, so it gets all five.
    ASSERT_EQ(PidfReadInts(key_, 1, 0, -1, 19, &all), 1);
    EXPECT_EQ(all, (Ints{1, 2, 3, 4, 5}));

    char a[40] = "#", b[40] = "#";
    char *names[2] = {a, b};
    // num_groups is 1, so only the first of the three names is copied and b keeps its '#'.
    ASSERT_EQ(ReadPidf(key_, "", 101, -1, -1, 23, names), 1);
    EXPECT_STREQ(a, "a");
    EXPECT_STREQ(b, "#");

    uint8_t count = 0, tables[1] = {0};
    uint32_t opers[1] = {0};
    // Section 102 with index2 1 reads Unit1: one table, so only 7 and 70 of the three are copied.
    ASSERT_EQ(get_app_oper(key_, "", 102, -1, 1, &count, tables, opers), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(tables[0], 7);
    EXPECT_EQ(opers[0], 70u);

    // A list with a text among its numbers (a second member of the same name) is missing as a
    // whole: no part of it is copied.
    std::fill(std::begin(slots), std::end(slots), kUnwritten);
    EXPECT_EQ(ReadPidf(key_, "", 1, 0, -1, 14, slots), -563);
    EXPECT_EQ(slots[0], kUnwritten);
    EXPECT_EQ(ReadPidfArray(key_, "", 1, 0, -1, 14, slots, 8), -563);
    EXPECT_EQ(slots[0], kUnwritten);
    all = {9};
    EXPECT_EQ(PidfReadInts(key_, 1, 0, -1, 14, &all), -563);
    EXPECT_TRUE(all.empty());

    char text[40] = "#";
    // Item 21 asks for a text but Sensor0.name is an INT, so nothing is written.
    EXPECT_EQ(ReadPidf(key_, "", 1, 0, -1, 21, text), -595);  // INT name
    EXPECT_STREQ(text, "#");
    EXPECT_EQ(ReadPidf(key_, "", 102, -1, 2, 34, slots), -534);  // STRING max
    EXPECT_EQ(ReadPidf(key_, "", 102, -1, 2, 37, text), 1);      // first of a text array
    EXPECT_STREQ(text, "one");
}

TEST_F(PidfQueryTest, GroupListIsStoredOnceWhole) {
    // The first question about group 1 builds its list from "group_num"; later questions
    // read it back, also through the list item itself.
    int32_t count = 0;
    // In the sample, group 1 holds sensors 0 and 2, so its size is 2.
    ASSERT_EQ(ReadPidf(key_, "", 101, 1, -1, 26, &count), 1);
    EXPECT_EQ(count, 2);
    std::vector<int32_t> members;
    ASSERT_EQ(PidfReadInts(key_, 101, 1, -1, 43, &members), 1);
    EXPECT_EQ(members, (Ints{0, 2}));
    ASSERT_EQ(ReadPidf(key_, "", 101, 1, -1, 26, &count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(PidfReadInts(key_, 101, 1, -1, 43, &members), 1);
    EXPECT_EQ(members.size(), 2u) << "the list is not stored twice";

    // The sensor numbers of a group scan the sensors without storing the list.
    ASSERT_EQ(PidfReadInts(key_, 1, 2, -1, 77, &members), 1);
    EXPECT_EQ(members, (Ints{1}));
    // Group 2's numbers came from a scan that stores nothing, so its list item still misses with
    // -549.
    EXPECT_EQ(PidfReadInts(key_, 101, 2, -1, 43, &members), -549);
}

TEST_F(PidfFixture, GroupScanThatFailsStoresNothing) {
    // Sensor 1 has no "group_num": the scan fails there, after sensor 0 matched.
    PidfWriter w("ABC");
    w.Int("num_sensors", 2)
        .Int("Sensor0.group_num", 4)
        .String("Sensor0.name", "A")
        .Int("Sensor0.pidf_sensor_num", 8);
    w.Counts(false).Write(HomeCopy());
    int32_t count = kUnwritten;
    // -526 is group_num's missing code, met at sensor 1; count is not written.
    EXPECT_EQ(ReadPidf(key_, "", 101, 4, -1, 26, &count), -526);
    EXPECT_EQ(count, kUnwritten);
    std::vector<int32_t> members;
    EXPECT_EQ(PidfReadInts(key_, 101, 4, -1, 43, &members), -549);
    EXPECT_TRUE(members.empty());

    // The lists built on the scan keep the members met before the failure, and its code.
    char a[40] = "#", b[40] = "#";
    char *names[2] = {a, b};
    EXPECT_EQ(ReadPidf(key_, "", 101, 4, -1, 13, names), -526);
    EXPECT_STREQ(a, "A");
    EXPECT_STREQ(b, "#");
    // Sensor 0 has no component, so the component list fails at its first member with -553 before
    // the scan reaches sensor 1.
    EXPECT_EQ(ReadPidf(key_, "", 101, 4, -1, 10, names), -553) << "a member's text fails first";
    int32_t numbers[2] = {kUnwritten, kUnwritten};
    // Sensor 0 matched group 4 with pidf_sensor_num 8 before the scan failed at sensor 1.
    EXPECT_EQ(ReadPidf(key_, "", 1, 4, -1, 77, numbers), -526);
    EXPECT_EQ(numbers[0], 8);
    EXPECT_EQ(numbers[1], kUnwritten);
    EXPECT_EQ(PidfReadInts(key_, 101, 4, -1, 43, &members), -549) << "still nothing stored";
}

// A question built from several item reads examines the file for a change once, not once per
// read: the scans over sensors, list bounds and table chains are one look-up each.
TEST_F(PidfQueryTest, OneFileCheckPerQuestion) {
    int32_t value = 0;
    // This first read parses the sample, so every question below meets a file that is already
    // parsed.
    ASSERT_EQ(ReadPidf(key_, "", -1, -1, -1, PIDF_VERSION, &value), 1);  // parses
    int32_t slots[kSlots];
    char a[40], b[40], c[40];
    char *texts[3] = {a, b, c};
    uint8_t n = 0, tables[2];
    uint32_t opers[2];
    std::vector<int32_t> list;
    struct Question {
        const char *what;
        std::function<int()> ask;
    } questions[] = {
        {"group size by scanning sensors",
         [&] { return ReadPidf(key_, "", 101, 1, -1, 26, &value); }},
        {"group names", [&] { return ReadPidf(key_, "", 101, 1, -1, 13, texts); }},
        {"section names", [&] { return ReadPidf(key_, "", 1, -1, -1, 23, texts); }},
        {"list bounded by its count", [&] { return ReadPidf(key_, "", 1, 0, -1, 19, slots); }},
        {"scan unit numbers of a sensor", [&] { return PidfReadInts(key_, 2, 0, -1, 19, &list); }},
        {"bins", [&] { return ReadPidf(key_, "", 113, 0, -1, 44, &value); }},
        {"cal set sensors", [&] { return ReadPidfItem(key_, "", 3, 0, -1, 15, slots); }},
        {"table chain", [&] { return get_app_oper(key_, "", 1, 0, 3, &n, tables, opers); }},
        {"unit list",
         [&] {
             // max_dunits returns an allocated list, freed with std::free; the question's result
             // is taken from status.
             int32_t status = 0, count = 0;
             std::free(max_dunits(key_, "", 1, 0, &status, &count));
             return status;
         }},
        {"scan unit list",
         [&] {
             // max_swp also allocates; the list is freed whatever the result.
             int32_t last = 0, count = 0, *units = nullptr;
             int r = max_swp(key_, "", 0, &last, &units, &count);
             std::free(units);
             return r;
         }},
    };
    for (const Question &q : questions) {
        SCOPED_TRACE(q.what);
        // Each question must succeed and raise the file-check count by exactly one.
        const int before = PidfFileChecksForTesting();
        EXPECT_EQ(q.ask(), 1);
        EXPECT_EQ(PidfFileChecksForTesting(), before + 1);
    }
}

TEST_F(PidfQueryTest, UnitListsAndTableChains) {
    int32_t status = 0, count = 0;
    // Sensor 0's unit list {3, 5} with count 2; the caller frees it.
    int32_t *units = max_dunits(key_, "", 1, 0, &status, &count);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(units[0], 3);
    EXPECT_EQ(units[1], 5);
    std::free(units);

    int32_t last = 0;
    units = nullptr;
    // For scan 0 max_swp allocates a list of 2 units and sets last to 5.
    ASSERT_EQ(max_swp(key_, "", 0, &last, &units, &count), 1);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(last, 5);
    std::free(units);

    uint8_t n = 0;
    uint8_t tables[2] = {};
    uint32_t opers[2] = {};
    // Unit 3 of sensor 0 chains tables 4 and 255 with operators 10 and 20, as in the tbl_app_flag
    // and tbl_app_oper rows of ItemReadsByKeyShape.
    ASSERT_EQ(get_app_oper(key_, "", 1, 0, 3, &n, tables, opers), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(tables[0], 4);
    EXPECT_EQ(tables[1], 255);
    EXPECT_EQ(opers[0], 10u);
    EXPECT_EQ(opers[1], 20u);

    // A unit without tables: the count is 0 and nothing else is read.
    n = 9;
    tables[0] = 99;
    ASSERT_EQ(get_app_oper(key_, "", 1, 0, 5, &n, tables, opers), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(tables[0], 99);
    // A unit that does not exist.
    EXPECT_EQ(get_app_oper(key_, "", 1, 0, 8, &n, tables, opers), -568);
}

// Unit counts of 0 and -3 give no unit list and -538; scan 0 with 0 units does the same through
// max_swp.
TEST_F(PidfFixture, NoUnitsIsAFormatError) {
    PidfWriter w("ABC");
    w.Int("num_sensors", 2)
        .Int("Sensor0.num_units", 0)
        .Int("Sensor0.scan_block_info", 0)
        .Int("Scan0.num_units", 0)
        .Int("Sensor1.num_units", -3)
        .Int("Unit1.num_tables", 300);
    w.Counts(false).Write(HomeCopy());
    struct Row {
        int32_t sensor;
    } rows[] = {{0}, {1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.sensor);
        // status is preset to 99, so -538 must be written by max_dunits.
        int32_t status = 99, count = 99;
        EXPECT_EQ(max_dunits(key_, "", 1, r.sensor, &status, &count), nullptr);
        EXPECT_EQ(status, -538);
    }
    int32_t last = 77, count = 0;
    // units starts as a non-null pointer so the test sees max_swp set it to nullptr.
    int32_t *units = reinterpret_cast<int32_t *>(&last);
    EXPECT_EQ(max_swp(key_, "", 0, &last, &units, &count), -538);
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(last, 77);
    uint8_t n = 0;
    // A table count of 300 answers -568, the missing count's code, and the null tables and
    // operators are never written.
    EXPECT_EQ(get_app_oper(key_, "", 102, -1, 1, &n, nullptr, nullptr), -568);
}

// A table number that does not fit a byte is a format error of the file (-537, the table
// numbers' code), never another table: nothing but the count is written.
TEST_F(PidfFixture, TableNumbersOutsideAByteAreAFormatError) {
    // Each chain holds one number outside 0 to 255: 256, -1, 261 or 0x10000.
    const std::vector<int32_t> numbers[] = {{4, 256}, {-1, 3}, {261, 5}, {4, 0x10000}};
    for (const std::vector<int32_t> &tables : numbers) {
        SCOPED_TRACE(::testing::PrintToString(tables));
        PidfResetForTesting();
        PidfWriter w("ABC");
        // Unit 2 with the chain and two operators, read back below as section 102, index2 2.
        w.AddUnit(2, {.tables = tables, .operators = {1, 2}});
        w.Write(HomeCopy());
        uint8_t n = 0, written[2] = {99, 99};
        uint32_t opers[2] = {99, 99};
        EXPECT_EQ(get_app_oper(key_, "", 102, -1, 2, &n, written, opers), -537);
        // The count 2 is still written; tables and operators keep 99.
        EXPECT_EQ(n, 2);
        EXPECT_EQ(written[0], 99);
        EXPECT_EQ(written[1], 99);
        EXPECT_EQ(opers[0], 99u);
        std::vector<uint8_t> chain;
        std::vector<uint32_t> operators;
        // PidfTableChain gives the same code and an empty chain.
        EXPECT_EQ(PidfTableChain(key_, 102, -1, 2, &chain, &operators), -537);
        EXPECT_TRUE(chain.empty());
    }
    char text[128];
    EXPECT_EQ(std::string(pidf_err_str(-537, text, sizeof text)).substr(0, 45),
              "PIDF: format error: Table Application Flags -");
}

// A unit list whose numbers cannot be read gives no list, the read's code and the count read;
// a table chain without operators gives their code and keeps the count and table numbers.
TEST_F(PidfFixture, ListsThatCannotBeReadKeepWhatWasRead) {
    // Unit4 has two table numbers but no operators; Sensor0 counts 2 units and Scan0 3, neither
    // with unit numbers.
    PidfWriter w("ABC");
    w.Int("num_sensors", 1)
        .Int("Sensor0.num_units", 2)
        .Int("Sensor0.scan_block_info", 0)
        .Int("Scan0.num_units", 3)
        .Int("Unit4.num_tables", 2)
        .Ints("Unit4.tbl_app_flag", {6, 7});
    w.Counts(false).Write(HomeCopy());
    uint8_t n = 0, tables[2] = {0, 0};
    uint32_t opers[2] = {99, 99};
    // -569 is the operators' missing code, given with the count and both table numbers already
    // written.
    EXPECT_EQ(get_app_oper(key_, "", 1, 0, 4, &n, tables, opers), -569);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(tables[0], 6);
    EXPECT_EQ(tables[1], 7);
    EXPECT_EQ(opers[0], 99u);

    int32_t status = 99, count = 0;
    EXPECT_EQ(max_dunits(key_, "", 1, 0, &status, &count), nullptr);
    // -558 is unit_number's missing code; count still gives the 2 read.
    EXPECT_EQ(status, -558);
    EXPECT_EQ(count, 2);
    int32_t last = 77, *units = nullptr;
    count = 0;
    // Scan 0: no list, count 3, and last not written.
    EXPECT_EQ(max_swp(key_, "", 0, &last, &units, &count), -558);
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(last, 77);
}

// A unit count far above any list the file can hold (a one-line file) gets no table rather than
// a table of gigabytes, and is the file's format error of the unit count (-538), so that its
// reader is told the PIDF's own code and text.
TEST_F(PidfFixture, HugeUnitCountGetsNoTable) {
    // 2000000000 and 2147483647 units are declared with one unit number each.
    PidfWriter w("ABC");
    w.Int("num_sensors", 1)
        .Int("Sensor0.num_units", 2000000000)
        .Ints("Sensor0.unit_number", {3})
        .Int("Sensor0.scan_block_info", 0)
        .Int("Scan0.num_units", 2147483647)
        .Ints("Scan0.unit_number", {5});
    w.Counts(false).Write(HomeCopy());
    int32_t status = 99, count = 0;
    EXPECT_EQ(max_dunits(key_, "", 1, 0, &status, &count), nullptr);
    EXPECT_EQ(status, -538);
    // The count read, 2000000000, is still handed back.
    EXPECT_EQ(count, 2000000000);
    int32_t last = 77, *units = nullptr;
    EXPECT_EQ(max_swp(key_, "", 0, &last, &units, &count), -538);
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(last, 77);
    std::vector<int32_t> list{1};
    // PidfUnitNumbers clears the caller's vector on this failure.
    EXPECT_EQ(PidfUnitNumbers(key_, 1, 0, &list), -538);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace pallasite::testing
