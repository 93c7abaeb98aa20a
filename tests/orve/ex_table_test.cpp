/*
 * Tests the global ex_info_table: initialisation and release, the defaults of a new data-set
 * record, and how ir_locate_ex matches a key, a two-character extension and a version. It also
 * covers version numbering by get_vnum, the list of IDF_DATA records and the located flag. The
 * last argument of ir_locate_ex allows creation. A look-up that neither finds nor creates a record
 * returns -3 and keeps the current record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "orve/orve.h"
#include "orve/orve_testing.h"
#include "orve_test_util.h"

namespace {

using orve_test::OrveTest;

using TableTest = OrveTest;

// init_orve sets the guard and 1024 scratch entries. After free_ex and a new init, the earlier
// record can no longer be found.
TEST_F(TableTest, InitialisesOnceUntilFreed) {
    EXPECT_EQ(ex_info_table.guard, kOrveInitGuard);
    EXPECT_EQ(ex_info_table.scratch.size(), 1024u);
    ASSERT_EQ(ir_locate_ex(1, "AB", 0, 1), 1);
    init_orve();  // a second call keeps the table
    EXPECT_EQ(ex_info_table.count, 1);

    free_ex();
    EXPECT_EQ(ex_info_table.guard, 0u);
    EXPECT_EQ(ex_info_table.count, 0);
    EXPECT_EQ(ex_info_table.current, nullptr);
    EXPECT_TRUE(ex_info_table.scratch.empty());
    free_ex();  // harmless twice
    init_orve();
    EXPECT_EQ(ex_info_table.guard, kOrveInitGuard);
    EXPECT_EQ(ir_locate_ex(1, "AB", 0, 0), -3);
    uint16_t v = 99;
    get_vnum(&v);
    // An empty table gives version 0.
    EXPECT_EQ(v, 0);
}

TEST_F(TableTest, NewRecordDefaults) {
    ASSERT_EQ(ir_locate_ex(42, "XY", 3, 1), 1);
    EX_INFO *ex = ex_info_table.current;
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->data_key, 42u);
    EXPECT_STREQ(ex->ext, "XY");
    EXPECT_EQ(ex->version, 3);
    EXPECT_EQ(ex->mode_version, 32767);
    EXPECT_EQ(ex->fdh, -1);
    EXPECT_EQ(ex->fdd, -1);
    EXPECT_EQ(ex->data_width, 255);
    EXPECT_EQ(ex->sensor_flags_needed, 1);
    EXPECT_EQ(ex->clear_marks, 1);
    EXPECT_EQ(ex->header_format, 255);
    EXPECT_EQ(ex->last_sensor, 65535);
    EXPECT_EQ(ex->tensor_rank, 65535);
    for (uint32_t len : ex->tensor_dims)
        EXPECT_EQ(len, 0xFFFFFFFFu);
    EXPECT_EQ(ex->pa_ready, 1);
    EXPECT_EQ(ex->euler_ready, 0);
    EXPECT_EQ(ex->tab_data_count, 0);
    EXPECT_EQ(ex->tab_data_array, nullptr);
    EXPECT_EQ(ex->los, 0);
    ASSERT_TRUE(ex->info);
    EXPECT_EQ(ex->info->cur_hdr_off, -1);
    // set_index is compared through its low 16 bits, where its starting value shows as 65535.
    EXPECT_EQ(static_cast<uint16_t>(ex->info->set_index), 65535);
    EXPECT_EQ(ex->info->h_size, 65535);
    EXPECT_EQ(ex->info->hdr_check, 0);
    EXPECT_EQ(ex_info_table.count, 1);
    EXPECT_EQ(ex_info_table.index, 0);
}

// The first two characters of the extension decide; a key that starts with the terminator
// matches a record with an empty extension whatever follows.
TEST_F(TableTest, ExtensionRule) {
    ASSERT_EQ(ir_locate_ex(5, "AB", 0, 1), 1);
    EX_INFO *ab = ex_info_table.current;
    ASSERT_EQ(ir_locate_ex(5, "", 0, 1), 1);
    EX_INFO *empty = ex_info_table.current;
    ASSERT_NE(ab, empty);

    struct Case {
        const char *ext;
        EX_INFO *expect;
    };
    const char with_tail[] = {'\0', 'Q', '\0'};
    // "ABC" matches "AB" because only two characters count. with_tail matches the empty extension
    // even though a 'Q' follows its terminator.
    const Case cases[] = {{"AB", ab}, {"ABC", ab}, {"", empty}, {with_tail, empty}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ext);
        ASSERT_EQ(ir_locate_ex(5, c.ext, 0, 0), 1);
        EXPECT_EQ(ex_info_table.current, c.expect);
    }
    // The key matches but the second character differs, so there is no match and nothing is
    // created.
    EXPECT_EQ(ir_locate_ex(5, "AC", 0, 0), -3);
    EXPECT_EQ(ir_locate_ex(5, "A", 0, 0), -3);  // the second character is the terminator
    EXPECT_EQ(ir_locate_ex(6, "AB", 0, 0), -3);
    EXPECT_EQ(ex_info_table.current, empty);  // a failed look-up keeps the current record
}

// The extension is copied up to its terminator, at most two characters.
TEST_F(TableTest, ExtensionCopy) {
    struct Case {
        const char *given;
        const char *stored;
    };
    // A null extension is stored as empty. Each case uses a new version, so every call creates a
    // fresh record.
    const Case cases[] = {{"", ""}, {"A", "A"}, {"AB", "AB"}, {"ABCDEF", "AB"}, {nullptr, ""}};
    uint16_t version = 0;
    for (const Case &c : cases) {
        ASSERT_EQ(ir_locate_ex(9, c.given, version++, 1), 1);
        EX_INFO *ex = ex_info_table.current;
        EXPECT_STREQ(ex->ext, c.stored);
        // The third byte stays a terminator even when six characters are given.
        EXPECT_EQ(ex->ext[2], '\0');
    }
}

// Key, extension and version together identify a record. Locating with creation on returns an
// existing match.
TEST_F(TableTest, VersionsAreDistinctRecords) {
    ASSERT_EQ(ir_locate_ex(8, "AB", 0, 1), 1);
    EX_INFO *v0 = ex_info_table.current;
    ASSERT_EQ(ir_locate_ex(8, "AB", 1, 1), 1);
    EX_INFO *v1 = ex_info_table.current;
    EXPECT_NE(v0, v1);
    ASSERT_EQ(ir_locate_ex(8, "AB", 0, 0), 1);
    EXPECT_EQ(ex_info_table.current, v0);
    EXPECT_EQ(ex_info_table.index, 0);
    ASSERT_EQ(ir_locate_ex(8, "AB", 1, 1), 1);  // found, not created again
    EXPECT_EQ(ex_info_table.current, v1);
    EXPECT_EQ(ex_info_table.count, 2);
}

// Records keep their addresses while the table grows, and are walked in creation order.
TEST_F(TableTest, RecordsStayWhereTheyAre) {
    std::vector<EX_INFO *> made;
    // Two hundred records make the table grow. The addresses taken before the growth must still
    // equal Record(i).
    for (uint32_t key = 1; key <= 200; ++key) {
        ASSERT_EQ(ir_locate_ex(key, "AB", 0, 1), 1);
        made.push_back(ex_info_table.current);
        made.back()->fill = key;
    }
    EXPECT_EQ(ex_info_table.count, 200);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(ex_info_table.Record(i), made[i]);
        EXPECT_EQ(made[i]->fill, static_cast<uint32_t>(i + 1));
    }
    // Indices outside 0 to count-1 give null.
    EXPECT_EQ(ex_info_table.Record(200), nullptr);
    EXPECT_EQ(ex_info_table.Record(-1), nullptr);
}

TEST_F(TableTest, VersionNumbers) {
    uint16_t v = 0;
    for (uint16_t expect = 0; expect < 3; ++expect) {
        get_vnum(&v);
        EXPECT_EQ(v, expect);
    }
    // A record left with data key 0 hands its version out once; records after it with the same
    // version are retired with it.
    ASSERT_EQ(ir_locate_ex(0, "AB", 1, 1), 1);
    EX_INFO *first = ex_info_table.current;
    ASSERT_EQ(ir_locate_ex(0, "CD", 1, 1), 1);
    EX_INFO *second = ex_info_table.current;
    // get_vnum hands out 1, the version shared by both key-0 records, and marks both records
    // 65535. The next number continues at 3, after the 0, 1 and 2 already given.
    get_vnum(&v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(first->version, 65535);
    EXPECT_EQ(second->version, 65535);
    get_vnum(&v);
    EXPECT_EQ(v, 3);
}

TEST_F(TableTest, DataRecordsStayValidAsTheListGrows) {
    std::vector<IDF_DATA *> made;
    // Each of the sixty records must keep its address while the list grows.
    for (int i = 0; i < 60; ++i) {
        IDF_DATA *d = nullptr;
        ASSERT_EQ(create_data_structure(&d), 1);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, 1);
        d->sensor = static_cast<int16_t>(i);
        made.push_back(d);
    }
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(made[i]->sensor, i);
        EXPECT_EQ(valid_idf_data(made[i]), 1);
    }
    // valid_idf_data accepts only records that the list created. One made on the stack is refused.
    IDF_DATA mine;
    EXPECT_EQ(valid_idf_data(&mine), 0);
    free_ex();
    EXPECT_TRUE(ex_info_table.idf_data.empty());
}

TEST_F(TableTest, AlreadyLocatedFlag) {
    EXPECT_EQ(ex_info_table.located, 0);
    {
        // The first scope sets located. A nested scope reports it as inherited and leaves it set
        // when it ends. Only the end of the outer scope clears it.
        OrveLocatedScope outer;
        EXPECT_FALSE(outer.inherited());
        EXPECT_EQ(ex_info_table.located, 1);
        {
            OrveLocatedScope inner;  // an operation called from inside a public one
            EXPECT_TRUE(inner.inherited());
        }
        EXPECT_EQ(ex_info_table.located, 1);
    }
    EXPECT_EQ(ex_info_table.located, 0);
}

}  // namespace
