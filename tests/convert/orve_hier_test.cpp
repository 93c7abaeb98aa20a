// The selection hierarchy: the level table (levels, slots, labels), node levels and data types
// on the configuration tree of a catalogued source, expansion from the fixture PIDF, the
// sensor-source block written and read back, and completing a record.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "choice_pidf.h"
#include "config/config.h"
#include "convert/orve_hier.h"
#include "convert/pidf_get.h"
#include "pidf_fixture.h"
#include "stdout_capture.h"

namespace pallasite::testing {
namespace {

// Tests the ORVE selection hierarchy: the tables that give a level's next level, its record slot
// and its label; the levels and data types of nodes on a catalogued source's configuration tree;
// filling each node's children from the choice PIDF; writing and reading the sensor-source text
// block; and completing a record with OrveHierFillRecord. Records live in a unique_ptr whose
// deleter calls OrveSensorSourceFree. The fixture writes the choice PIDF into the home copy, and
// Walk then reaches nodes one name at a time through OrveHierFind, starting from the projects.
// Blocks pass through memory streams, so the tests compare the exact text.
struct RecordDeleter {
    void operator()(OrveSensorSource *r) const { OrveSensorSourceFree(r); }
};
using Record = std::unique_ptr<OrveSensorSource, RecordDeleter>;

// Takes ownership of a fresh record from OrveSensorSourceCreate; the record is freed when the
// returned Record goes out of scope.
Record NewRecord() {
    return Record(OrveSensorSourceCreate());
}

// The pointer from OrveSensorSourceSlot is dereferenced without a check, so only the record's own
// slot values may be passed.
SdvData &Slot(const Record &r, OrveSensorSlot slot) {
    return *OrveSensorSourceSlot(r.get(), slot);
}

// The "%s" format copies the text at most up to the slot's buffer size and always terminates it;
// the default "" clears any earlier text.
void Set(const Record &r, OrveSensorSlot slot, int32_t value, const char *text = "") {
    SdvData &s = Slot(r, slot);
    s.value = value;
    std::snprintf(s.text, sizeof s.text, "%s", text);
}

// Collects each StrHier's name in list order; a null list gives an empty vector.
std::vector<std::string> Names(LinkList *list) {
    std::vector<std::string> names;
    for (; list; list = list->next)
        names.push_back(static_cast<StrHier *>(list->data)->name);
    return names;
}

// Same walk as Names, collecting each node's number, which need not match its position in the
// list.
std::vector<int> Numbers(LinkList *list) {
    std::vector<int> numbers;
    for (; list; list = list->next)
        numbers.push_back(static_cast<StrHier *>(list->data)->number);
    return numbers;
}

// Each row is level, data type, expected next level. Level 5 branches by data type: 3 goes to 12,
// 4 to 19, 2 and 6 to 9 go to 16, and 0, 1 and 5 go to 10. A negative level gives 0, and 20 comes
// back for 25 and for the last level of each branch (8, 9, 11, 15, 18, 19).
TEST(OrveHierLevels, NextLevelTable) {
    struct Case {
        int level, data_type, next;
    } cases[] = {
        {5, 3, 12},  {5, 4, 19},  {5, 2, 16},  {5, 6, 16},  {5, 7, 16},  {5, 8, 16},  {5, 9, 16},
        {5, 1, 10},  {5, 5, 10},  {5, 0, 10},  {-3, 1, 0},  {25, 1, 20}, {18, 1, 20}, {0, 3, 1},
        {4, 3, 5},   {6, 3, 7},   {7, 1, 8},   {8, 1, 20},  {9, 1, 20},  {10, 1, 11}, {11, 1, 20},
        {12, 3, 13}, {13, 3, 14}, {14, 3, 15}, {15, 3, 20}, {16, 2, 17}, {17, 2, 18}, {19, 4, 20},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OrveHierNextLevel(c.level, c.data_type), c.next)
            << "level " << c.level << ", data type " << c.data_type;
}

// Several levels share one slot: 6 and 19 both map to OSS_CAL_SET, 9 and 18 to OSS_ELEM_NUM, 11
// and 14 to OSS_SENSOR_COMPONENT.
TEST(OrveHierLevels, SlotsOfLevelsAndLevelsOfSlots) {
    Record r = NewRecord();
    // Level -> slot (null outside 0 to 19).
    const struct {
        int level;
        int slot;  // -1: null
    } levels[] = {{0, OSS_PROJECT},
                  {4, OSS_VIRTUAL_INSTRUMENT},
                  {5, OSS_DATA_TYPE},
                  {6, OSS_CAL_SET},
                  {9, OSS_ELEM_NUM},
                  {10, OSS_SENSOR_GROUP},
                  {11, OSS_SENSOR_COMPONENT},
                  {14, OSS_SENSOR_COMPONENT},
                  {18, OSS_ELEM_NUM},
                  {19, OSS_CAL_SET},
                  {20, -1},
                  {-1, -1}};
    for (const auto &c : levels) {
        SdvData *expect = c.slot < 0
                              ? nullptr
                              : OrveSensorSourceSlot(r.get(), static_cast<OrveSensorSlot>(c.slot));
        EXPECT_EQ(OrveHierSlot(r.get(), c.level), expect) << "level " << c.level;
    }
    // Slot -> level, and the next slot by the record's data type (-1: null).
    const struct {
        OrveSensorSlot slot;
        int level;
        int data_type;
        int next;
    } slots[] = {
        {OSS_PROJECT, 0, 1, OSS_SATELLITE},
        {OSS_VIRTUAL_INSTRUMENT, 4, 1, OSS_DATA_TYPE},
        {OSS_DATA_TYPE, 5, 1, OSS_SENSOR_GROUP},
        {OSS_DATA_TYPE, 5, 3, OSS_CAL_SET},
        {OSS_DATA_TYPE, 5, 4, OSS_CAL_SET},
        {OSS_DATA_TYPE, 5, 2, OSS_SENSOR_GROUP},
        {OSS_CAL_SET, 6, 3, OSS_SENSOR_GROUP},
        {OSS_SENSOR_GROUP, 7, 1, OSS_SENSOR_COMPONENT},
        {OSS_SENSOR_COMPONENT, 8, 1, -1},
        {OSS_ELEM_NUM, 9, 1, -1},
        {OSS_SENSOR, -1, 1, -1},
        {OSS_SCF, -1, 1, -1},
    };
    // The record is reused from row to row, so each row sets its own data type first; the next
    // slot after OSS_DATA_TYPE depends on it (1 and 2 lead to the sensor group, 3 and 4 to the
    // calibration set).
    for (const auto &c : slots) {
        SCOPED_TRACE(c.slot);
        Set(r, OSS_DATA_TYPE, c.data_type);
        const SdvData *slot = OrveSensorSourceSlot(r.get(), c.slot);
        EXPECT_EQ(OrveHierSlotLevel(r.get(), slot), c.level);
        SdvData *expect = c.next < 0
                              ? nullptr
                              : OrveSensorSourceSlot(r.get(), static_cast<OrveSensorSlot>(c.next));
        EXPECT_EQ(OrveHierNextSlot(r.get(), slot), expect);
    }
    // A zeroed SdvData that is not one of the record's slots gets level -1, so only the record's
    // own slots are recognised.
    SdvData stranger{};
    EXPECT_EQ(OrveHierSlotLevel(r.get(), &stranger), -1);
}

// Known levels give their label or name and print nothing. Label -1 is "Item:".
// OrveHierLevelName(20) also returns "Item:", but it prints "level: 20" as well, which the second
// capture checks apart from the quiet calls.
TEST(OrveHierLevels, Labels) {
    StdoutCapture capture;
    EXPECT_STREQ(OrveHierLevelLabel(0), "Projects:");
    EXPECT_STREQ(OrveHierLevelLabel(4), "Virtuals:");
    EXPECT_STREQ(OrveHierLevelLabel(13), "Sensor Groups:");
    EXPECT_STREQ(OrveHierLevelLabel(19), "Mode Name:");
    EXPECT_STREQ(OrveHierLevelLabel(-1), "Item:");
    EXPECT_STREQ(OrveHierLevelName(15), "Elements:");
    EXPECT_EQ(capture.Finish(), "");
    StdoutCapture again;
    EXPECT_STREQ(OrveHierLevelName(20), "Item:");
    EXPECT_EQ(again.Finish(), "level: 20\n");
}

// A catalogued source P/M/E/I/ABC with the choice PIDF in the home directory.
class OrveHierTest : public PidfFixture {
  protected:
    // The choice PIDF goes into HomeCopy() after the base fixture's setup, so every expansion
    // below the virtual instrument in these tests reads it.
    void SetUp() override {
        PidfFixture::SetUp();
        ChoicePidf().Write(HomeCopy());
    }
    // The node named by the path from the project down, found level by level.
    StrHier *Walk(const std::vector<std::string> &path) {
        // A null start makes OrveHierFind search the projects. A missing name adds a failure and
        // the walk goes on from null, so callers ASSERT on the result.
        StrHier *node = nullptr;
        for (const std::string &name : path) {
            node = OrveHierFind(node, name.c_str());
            if (!node)
                ADD_FAILURE() << "no node " << name;
        }
        return node;
    }
    // Prefixes the path of the catalogued source P/M/E/I/ABC to the names below its virtual
    // instrument; an empty list gives the virtual instrument itself.
    std::vector<std::string> Source(std::vector<std::string> below) {
        std::vector<std::string> path = {"P", "M", "E", "I", "ABC"};
        path.insert(path.end(), below.begin(), below.end());
        return path;
    }
};

// Example: Calibration/gain/neutrals is level 13 and its child Ax is level 14, both data type 3.
// The virtual instrument itself is level 4 with data type 5. Data types are only checked at depth
// 5 or more, which covers the virtual instrument and everything below it.
TEST_F(OrveHierTest, NodeLevelsAndDataTypes) {
    struct Case {
        std::vector<std::string> below;
        int level;
        int data_type;
    } cases[] = {
        {{"Sweep", "neutrals", "Ax"}, 17, 2},
        {{"Calibration", "gain", "neutrals"}, 13, 3},
        {{"Calibration", "gain", "neutrals", "Ax"}, 14, 3},
        {{"Sensor", "neutrals", "Ax"}, 11, 1},
        {{"Sensor"}, 5, 1},
        {{"Mode", "m1"}, 19, 4},
        {{}, 4, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        StrHier *node = Walk(Source(c.below));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(OrveHierNodeLevel(node), c.level);
        if (StrHierDepth(node) >= 5) {
            EXPECT_EQ(OrveHierDataType(node), c.data_type);
        }
    }
    // Null has no level; the project node is level 0.
    EXPECT_EQ(OrveHierNodeLevel(nullptr), -1);
    EXPECT_EQ(OrveHierNodeLevel(Walk({"P"})), 0);
}

// Each row gives a node and the names and numbers of the children it expands to. The virtual
// instrument yields nine data types numbered 1 to 9. Under Calibration/gain the groups come in
// list order, neutrals then ions, carrying group numbers 2 and 0, not their positions. Leaves such
// as Ax and m0 expand to an empty list.
TEST_F(OrveHierTest, ExpansionFillsEachLevelFromItsList) {
    struct Case {
        std::vector<std::string> below;
        std::vector<std::string> names;
        std::vector<int> numbers;
    } cases[] = {
        {{},
         {"Sensor", "Sweep", "Calibration", "Mode", "Quality", "Pitch Angle", "Start Spin Angle",
          "Stop Spin Angle", "Spacecraft Potential"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{"Sensor"}, {"ions", "electrons", "neutrals"}, {0, 1, 2}},
        {{"Sensor", "neutrals"}, {"Ax", "Gx"}, {0, 1}},
        {{"Sensor", "neutrals", "Ax"}, {}, {}},
        {{"Sweep", "ions"}, {"Bx"}, {0}},
        {{"Calibration"}, {"gain", "offset", "narrow"}, {0, 1, 2}},
        {{"Calibration", "gain"}, {"neutrals", "ions"}, {2, 0}},
        // A set without sensors has no groups of its own: all groups.
        {{"Calibration", "offset"}, {"ions", "electrons", "neutrals"}, {0, 1, 2}},
        {{"Calibration", "narrow", "neutrals"}, {"Gx"}, {1}},
        {{"Mode"}, {"m0", "m1"}, {0, 1}},
        {{"Mode", "m0"}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.below.empty() ? "virtual" : c.below.back());
        StrHier *node = Walk(Source(c.below));
        ASSERT_NE(node, nullptr);
        // OrveHierExpand returns the node's children list and fills it from the PIDF on the first
        // call.
        LinkList *children = OrveHierExpand(node);
        EXPECT_EQ(Names(children), c.names);
        EXPECT_EQ(Numbers(children), c.numbers);
    }
}

// The first expansion fills nine data types. The PIDF is then rewritten with a different
// data_type_mask after PidfResetForTesting, so a fresh read would see the new file. The count
// stays nine both for the same node and for a new walk, which shows the answers come from the
// filled tree.
TEST_F(OrveHierTest, EachNodeIsFilledOnce) {
    StrHier *v = Walk(Source({}));
    ASSERT_EQ(LinkCount(OrveHierExpand(v)), 9);
    // Later answers come from the tree, not from the (changed) PIDF.
    PidfWriter other("ABC");
    other.Int("data_type_mask", 0x10);
    PidfResetForTesting();
    other.Write(HomeCopy());
    EXPECT_EQ(LinkCount(OrveHierExpand(v)), 9);
    EXPECT_EQ(LinkCount(OrveHierExpand(Walk(Source({})))), 9);
    // The project tree's own levels are never filled from a PIDF.
    EXPECT_EQ(Names(OrveHierExpand(Walk({"P"}))), std::vector<std::string>{"M"});
    // Null expands to the configuration's project list itself, the same list pointer.
    EXPECT_EQ(OrveHierExpand(nullptr), CfgGetProjects());
}

// OrveHierExpandUpTo returns the list that holds the node's ancestor at the given level. For Ax:
// level 14 gives Ax's own siblings, 13 the groups under gain, 12 the calibration sets, 5 the nine
// data types and 0 the projects.
TEST_F(OrveHierTest, ExpandUpToGivesTheListOfTheLevel) {
    StrHier *ax = Walk(Source({"Calibration", "gain", "neutrals", "Ax"}));
    ASSERT_NE(ax, nullptr);
    using Names_ = std::vector<std::string>;
    EXPECT_EQ(Names(OrveHierExpandUpTo(ax, 14)), (Names_{"Ax", "Gx"}));
    EXPECT_EQ(Names(OrveHierExpandUpTo(ax, 13)), (Names_{"neutrals", "ions"}));
    EXPECT_EQ(Names(OrveHierExpandUpTo(ax, 12)), (Names_{"gain", "offset", "narrow"}));
    EXPECT_EQ(Names(OrveHierExpandUpTo(ax, 5)).size(), 9u);
    EXPECT_EQ(OrveHierExpandUpTo(ax, 0), CfgGetProjects());
}

// Both a null parent and a parent without the name give null.
TEST_F(OrveHierTest, FindSearchesTheParentsFilledList) {
    EXPECT_EQ(OrveHierFind(nullptr, "nope"), nullptr);
    EXPECT_EQ(OrveHierFind(Walk(Source({"Sensor"})), "nope"), nullptr);
    // A node taken from a list, never looked up itself: its children are filled for the search.
    StrHier *v = Walk(Source({}));
    // The second entry of the virtual instrument's list is Sweep. Its children are still null
    // because it was never expanded, so OrveHierFind must fill Sweep's list before it can search
    // it, and it also fills the node it finds.
    auto *sweep = static_cast<StrHier *>(v->children->next->data);
    ASSERT_EQ(sweep->name, "Sweep");
    ASSERT_EQ(sweep->children, nullptr);
    StrHier *ions = OrveHierFind(sweep, "ions");
    ASSERT_NE(ions, nullptr);
    EXPECT_EQ(Names(ions->children), std::vector<std::string>{"Bx"});  // expanded when found
}

// The record takes the fixture's data key and, along the path, each node's number and name: 1 for
// project and virtual instrument, data type 3, calibration set 0, group 2 (the group number of
// neutrals) and component 0. Slots below the path stay at -1 with empty text.
TEST_F(OrveHierTest, RecordOfANode) {
    Record deep(OrveHierToSensorSource(Walk(Source({"Calibration", "gain", "neutrals", "Ax"}))));
    EXPECT_EQ(deep->source.dataKey, key_);
    const struct {
        OrveSensorSlot slot;
        int32_t value;
        const char *text;
    } expect[] = {
        {OSS_PROJECT, 1, "P"},
        {OSS_VIRTUAL_INSTRUMENT, 1, "ABC"},
        {OSS_DATA_TYPE, 3, "Calibration"},
        {OSS_CAL_SET, 0, "gain"},
        {OSS_SENSOR_GROUP, 2, "neutrals"},
        {OSS_SENSOR_COMPONENT, 0, "Ax"},
        {OSS_SENSOR, -1, ""},
        {OSS_SCF, -1, ""},
        {OSS_ELEM_NUM, -1, ""},
    };
    for (const auto &e : expect) {
        EXPECT_EQ(Slot(deep, e.slot).value, e.value) << e.slot;
        EXPECT_STREQ(Slot(deep, e.slot).text, e.text) << e.slot;
    }
    // An instrument: four source slots, no virtual instrument, no key.
    Record instrument(OrveHierToSensorSource(Walk({"P", "M", "E", "I"})));
    EXPECT_STREQ(Slot(instrument, OSS_INSTRUMENT).text, "I");
    EXPECT_EQ(Slot(instrument, OSS_INSTRUMENT).value, 1);
    EXPECT_EQ(Slot(instrument, OSS_VIRTUAL_INSTRUMENT).value, -1);
    EXPECT_EQ(Slot(instrument, OSS_DATA_TYPE).value, -1);
    EXPECT_EQ(instrument->source.dataKey, 0u);
}

// Names longer than a slot's 99 characters are cut when a node's path is put into a record.
TEST_F(OrveHierTest, NodeNamesAreCutAt99) {
    StrHier *v = Walk(Source({}));
    const std::string long_name(150, 'n');
    // A child numbered 7 with a 150-character name is added under the virtual instrument, so it
    // takes the data-type slot; its text keeps the first 99 characters and its value stays 7.
    StrHier *node = StrHierAddNumbered(v, long_name.c_str(), 7);
    Record r(OrveHierToSensorSource(node));
    EXPECT_EQ(std::string(Slot(r, OSS_DATA_TYPE).text), long_name.substr(0, 99));
    EXPECT_EQ(Slot(r, OSS_DATA_TYPE).value, 7);
}

// open_memstream sets text and size only when the stream is flushed or closed, so the string is
// copied after fclose and the buffer is then released with free. Depth indents every line: at 0
// the entries have three spaces, at 2 the block lines have two and the entries five.
std::string WriteBlock(OrveSensorSource *r, int depth) {
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    OrveSensorSourceWrite(stream, r, depth);
    std::fclose(stream);
    std::string out(text, size);
    std::free(text);
    return out;
}

// The stream reads the string's bytes in place, so the text must outlive the stream; here the
// stream is closed before the function returns.
void ReadBlock(const std::string &text, OrveSensorSource *r) {
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    OrveSensorSourceRead(stream, r);
    std::fclose(stream);
}

// The source block lists all five path slots. The sensor block lists only the slots that are set,
// so the group, component and sensor are absent.
TEST_F(OrveHierTest, BlockWithDataTypeAndCalSet) {
    Record r(OrveHierToSensorSource(Walk(Source({"Calibration", "gain"}))));
    // A VIDF number of 55 that the block never carries: reading back gives the PIDF's 17 for gain
    // instead.
    r->calSetVidfNumber = 55;
    EXPECT_EQ(WriteBlock(r.get(), 0),
              "OrveSource\n"
              "   PROJECT P 1\n"
              "   SATELLITE M 1\n"
              "   EXPERIMENT E 1\n"
              "   INSTRUMENT I 1\n"
              "   VIRTUAL_INSTRUMENT ABC 1\n"
              "END\n"
              "OrveSensor\n"
              "   DATA_TYPE Calibration 3\n"
              "   CAL_SET gain 0\n"
              "END\n");
    Record back = NewRecord();
    ReadBlock(WriteBlock(r.get(), 0), back.get());
    EXPECT_EQ(back->source.dataKey, key_);
    EXPECT_EQ(Slot(back, OSS_CAL_SET).value, 0);
    EXPECT_STREQ(Slot(back, OSS_CAL_SET).text, "gain");
    EXPECT_EQ(back->calSetVidfNumber, 17);  // from the PIDF, not from the text
    EXPECT_EQ(Slot(back, OSS_SENSOR_GROUP).value, -1);
}

TEST_F(OrveHierTest, BlockReadBackResolvesNamesFromThePidf) {
    Record r(OrveHierToSensorSource(Walk(Source({"Calibration", "gain", "neutrals", "Ax"}))));
    // Completing the record first puts sensor 0, Alpha, into the block; a return of 1 means
    // success.
    ASSERT_EQ(OrveHierFillRecord(r.get()), 1);
    // Texts that the reader replaces from the PIDF.
    std::snprintf(Slot(r, OSS_SENSOR_GROUP).text, 100, "stale group");
    std::snprintf(Slot(r, OSS_SENSOR_COMPONENT).text, 100, "stale");
    const std::string text = WriteBlock(r.get(), 2);
    // SCF (-1) is unset and not written.
    EXPECT_NE(text.find("  END\n"
                        "  OrveSensor\n"
                        "     DATA_TYPE Calibration 3\n"
                        "     SENSOR_GROUP stale group 2\n"
                        "     SENSOR_COMPONENT stale 0\n"
                        "     SENSOR Alpha 0\n"
                        "     CAL_SET gain 0\n"
                        "  END\n"),
              std::string::npos)
        << text;

    // The reader looks the numbers up in the PIDF: group 2 becomes neutrals and component 0
    // becomes Ax. It replaces the stale texts, also fills both VIDF numbers, and prints nothing.
    Record back = NewRecord();
    StdoutCapture capture;
    ReadBlock(text, back.get());
    EXPECT_EQ(capture.Finish(), "");
    EXPECT_STREQ(Slot(back, OSS_SENSOR_GROUP).text, "neutrals");
    EXPECT_STREQ(Slot(back, OSS_SENSOR_COMPONENT).text, "Ax");
    EXPECT_EQ(Slot(back, OSS_SENSOR).value, 0);
    EXPECT_STREQ(Slot(back, OSS_SENSOR).text, "Alpha");
    EXPECT_EQ(back->sensorVidfNumber, 40);
    EXPECT_EQ(back->calSetVidfNumber, 17);
    // With the original texts restored on r, the record read back writes a block identical to r's,
    // so only the stale texts differed.
    std::snprintf(Slot(r, OSS_SENSOR_GROUP).text, 100, "neutrals");
    std::snprintf(Slot(r, OSS_SENSOR_COMPONENT).text, 100, "Ax");
    EXPECT_EQ(WriteBlock(back.get(), 2), WriteBlock(r.get(), 2));
}

// What the reader does when the PIDF does not know a value: the VIDF numbers fall back to the
// values read, a group it does not list keeps its text; mode data has no sensor VIDF number.
TEST_F(OrveHierTest, BlockReadFallbacks) {
    // Every case shares this source block and appends its own OrveSensor block.
    const std::string source =
        "OrveSource\n   PROJECT P 1\n   SATELLITE M 1\n   EXPERIMENT E 1\n"
        "   INSTRUMENT I 1\n   VIRTUAL_INSTRUMENT ABC 1\nEND\n";
    struct Case {
        const char *name;
        const char *sensor_part;
        int32_t cal_vidf;
        int32_t sensor_vidf;
        const char *group_text;
    } cases[] = {
        {"mode", "DATA_TYPE Mode 4\nCAL_SET m1 1\nSENSOR x 3\n", 31, 0, ""},
        {"unknown calibration set", "DATA_TYPE Calibration 3\nCAL_SET c 9\n", 9, 0, ""},
        {"unknown sensor", "DATA_TYPE Sensor 1\nSENSOR s 7\n", 0, 7, ""},
        {"unlisted group", "DATA_TYPE Sensor 1\nSENSOR_GROUP kept 5\n", 0, 0, "kept"},
        {"listed group", "DATA_TYPE Sensor 1\nSENSOR_GROUP old 1\n", 0, 0, "electrons"},
    };
    // Traced rows: the calibration set c 9 is unknown, so its VIDF number falls back to 9; sensor
    // s 7 gives a sensor VIDF of 7; group 5 is unlisted and keeps "kept"; listed group 1 becomes
    // "electrons". Mode m1 takes the PIDF's VIDF number 31. The reader's output is captured but
    // not checked.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Record r = NewRecord();
        StdoutCapture capture;
        ReadBlock(source + "OrveSensor\n" + c.sensor_part + "END\n", r.get());
        capture.Finish();
        EXPECT_EQ(r->calSetVidfNumber, c.cal_vidf);
        EXPECT_EQ(r->sensorVidfNumber, c.sensor_vidf);
        EXPECT_STREQ(Slot(r, OSS_SENSOR_GROUP).text, c.group_text);
    }
}

// Each case sets data type, group, component and calibration set on a record of the virtual
// instrument. The SCF slot is preset to 1 "old.scf", so each row shows whether it is overwritten.
// Group 2 component 0 gives Alpha with VIDF 40 and clears the SCF to -1. Group 0 component 0 gives
// Beta with VIDF 41 and SCF 1 "beta.scf". Component 2 of group 2, whose members are Ax and Gx, and
// component -5 both give -999 and leave the sensor at -1.
TEST_F(OrveHierTest, FillRecordTable) {
    struct Case {
        const char *name;
        int32_t data_type, group, component, cal_set;
        int result;
        int32_t sensor;
        const char *sensor_name;
        int32_t sensor_vidf;
        int32_t scf;
        const char *scf_name;
        int32_t cal_vidf;
    } cases[] = {
        {"ORVE sensor", 1, 2, 0, -1, 1, 0, "Alpha", 40, -1, "", -1},
        {"SCF sensor", 1, 0, 0, -1, 1, 1, "Beta", 41, 1, "beta.scf", -1},
        {"calibration set", 3, 2, 0, 0, 1, 0, "Alpha", 40, -1, "", 17},
        {"no group", 1, -1, 0, -1, 1, -1, "", -1, -1, "", -1},
        {"mode without sensor", 4, -1, -1, 1, 1, 0, "", 0, -1, "", 31},
        {"component outside its group", 1, 2, 2, -1, -999, -1, "", -1, -1, "", -1},
        {"negative component", 1, 2, -5, -1, -999, -1, "", -1, -1, "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Record r(OrveHierToSensorSource(Walk(Source({}))));
        Set(r, OSS_DATA_TYPE, c.data_type);
        Set(r, OSS_SENSOR_GROUP, c.group);
        Set(r, OSS_SENSOR_COMPONENT, c.component);
        Set(r, OSS_CAL_SET, c.cal_set);
        Set(r, OSS_SCF, 1, "old.scf");
        StdoutCapture capture;
        EXPECT_EQ(OrveHierFillRecord(r.get()), c.result);
        const std::string out = capture.Finish();
        // Output is printed exactly when the result is not 1.
        EXPECT_EQ(out.empty(), c.result == 1) << out;
        EXPECT_EQ(Slot(r, OSS_SENSOR).value, c.sensor);
        EXPECT_STREQ(Slot(r, OSS_SENSOR).text, c.sensor_name);
        EXPECT_EQ(r->sensorVidfNumber, c.sensor_vidf);
        EXPECT_EQ(Slot(r, OSS_SCF).value, c.scf);
        EXPECT_STREQ(Slot(r, OSS_SCF).text, c.scf_name);
        EXPECT_EQ(r->calSetVidfNumber, c.cal_vidf);
    }
}

// Gamma has no source letter: the SCF list fails, the rest of the record is complete.
TEST_F(OrveHierTest, FillRecordKeepsTheLastFailure) {
    // Component 1 of group 2 still resolves to sensor 2 with VIDF 42. The negative result is the
    // SCF lookup's, and the one printed line is PidfErrorText of that result.
    Record r(OrveHierToSensorSource(Walk(Source({}))));
    Set(r, OSS_DATA_TYPE, 1);
    Set(r, OSS_SENSOR_GROUP, 2);
    Set(r, OSS_SENSOR_COMPONENT, 1);
    StdoutCapture capture;
    const int result = OrveHierFillRecord(r.get());
    EXPECT_LT(result, 0);
    EXPECT_EQ(capture.Finish(), PidfErrorText(result) + "\n");
    EXPECT_EQ(Slot(r, OSS_SENSOR).value, 2);
    EXPECT_EQ(r->sensorVidfNumber, 42);
    EXPECT_EQ(Slot(r, OSS_SCF).value, -1);
}

// Each of the kChoiceCount name pointers starts 100 characters further into the single shared text
// buffer.
TEST(OrveHierChoices, BuffersAre100Apart) {
    ChoiceList list;
    for (int i = 0; i < kChoiceCount; ++i)
        ASSERT_EQ(list.names[i], list.text + 100 * i);
}

}  // namespace
}  // namespace pallasite::testing
