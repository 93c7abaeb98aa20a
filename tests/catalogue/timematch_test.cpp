/*
 * Checks the time-matching helpers against fixed numbers. TimeToCount turns a year, a day of the
 * year and a millisecond into one ordered count. between_times decides from two begin/end triples
 * whether a catalogue row and a requested span match. One shared case table drives between_times
 * three ways: called directly, through a function registered on a bare in-memory SQLite
 * connection, and through the connection of each catalogue backend. All three paths must agree
 * case by case.
 */
#include "catalogue/timematch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue_backends.h"
#include "catalogue_fixture.h"

namespace {

using pallasite::testing::CatalogueBackendTest;
using pallasite::testing::CataloguedSource;

TEST(TimeToCountTest, CountsOfDaysAndMilliseconds) {
    struct Case {
        int year, day, msec;
        int64_t count;
    };
    // Consecutive days are 144000000 counts apart, not 86400000: 2007/2/0 is 5641488000000 +
    // 144000000. That gap is why a millisecond value past 86399999, such as 90000000, still sorts
    // below the next day's 0.
    const Case cases[] = {
        {2007, 1, 0, 5641488000000LL},
        {2007, 1, 86399999, 5641574399999LL},
        {2007, 2, 0, 5641632000000LL},
        // Day 365 of 2007 is followed by day 1 of 2008 (2007 is no leap year).
        {2007, 365, 0, 5641488000000LL + 364LL * 144000000},
        {2008, 1, 0, 5641488000000LL + 365LL * 144000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.day) + " " +
                     std::to_string(c.msec));
        EXPECT_EQ(TimeToCount(c.year, c.day, c.msec), c.count);
    }
    // The last millisecond of a day stays below the first of the next.
    EXPECT_LT(TimeToCount(2007, 45, 86399999), TimeToCount(2007, 46, 0));
}

TEST(TimeToCountTest, ExtremeValuesDoNotOverflow) {
    // Rows of a damaged catalogue may hold anything; the count must stay defined and ordered.
    EXPECT_LT(TimeToCount(INT_MIN, INT_MIN, INT_MIN), TimeToCount(0, 0, 0));
    // The largest plausible time is year 9999, day 366, last millisecond; INT_MAX in every field
    // must still sort above it.
    EXPECT_GT(TimeToCount(INT_MAX, INT_MAX, INT_MAX), TimeToCount(9999, 366, 86399999));
    // A row in year INT_MAX lies after the 2007 request, so it does not match.
    EXPECT_EQ(between_times(INT_MAX, 1, 0, INT_MAX, 2, 0, 2007, 1, 0, 2007, 2, 0), 0);
}

constexpr int kHour = 3600000;

// Row and request each hold begin year, day and millisecond, then end year, day and millisecond.
// The expected field is the 0 or 1 that between_times returns.
struct BetweenCase {
    const char *what;
    int row[6];
    int request[6];
    int expected;
};

// The cases pin the edges. A request starting exactly at the row's end does not match, one ending
// exactly at its begin does, and a zero-length row matches a request that starts at its begin.
const BetweenCase kBetweenCases[] = {
    {"request starts at the row's end",
     {2007, 10, 0, 2007, 10, 12 * kHour},
     {2007, 10, 12 * kHour, 2007, 10, 13 * kHour},
     0},
    {"request ends exactly at the row's begin",
     {2007, 10, 0, 2007, 10, 12 * kHour},
     {2007, 9, 0, 2007, 10, 0},
     1},
    {"request starts inside the row",
     {2007, 10, 0, 2007, 10, 12 * kHour},
     {2007, 10, 6 * kHour, 2007, 11, 0},
     1},
    {"empty row, request starts at its begin",
     {2007, 10, 0, 2007, 10, 0},
     {2007, 10, 0, 2007, 10, kHour},
     1},
    {"request ends before the row",
     {2007, 10, 0, 2007, 10, 12 * kHour},
     {2007, 9, 0, 2007, 9, 23 * kHour + 59 * 60000},
     0},
    {"request covers the whole row",
     {2007, 10, kHour, 2007, 10, 2 * kHour},
     {2007, 9, 0, 2007, 11, 0},
     1},
    {"request after the row",
     {2007, 10, 0, 2007, 10, 12 * kHour},
     {2007, 11, 0, 2007, 11, kHour},
     0},
    {"row of a damaged catalogue far in the future",
     {INT_MAX, 1, 0, INT_MAX, 2, 0},
     {2007, 1, 0, 2007, 2, 0},
     0},
    {"milliseconds beyond the day still order",
     {2007, 10, 86399999, 2007, 11, 0},
     {2007, 10, 86400000, 2007, 10, 90000000},
     1},
};

int CallBetween(const BetweenCase &c) {
    return between_times(c.row[0], c.row[1], c.row[2], c.row[3], c.row[4], c.row[5], c.request[0],
                         c.request[1], c.request[2], c.request[3], c.request[4], c.request[5]);
}

// Writes the twelve numbers as literals, row first, e.g. SELECT BETWEEN_TIMES(2007, 10, 0, 2007,
// 10, 43200000, 2007, 10, 43200000, 2007, 10, 46800000); the final argument closes the call
// instead of adding a separator.
std::string SqlCall(const BetweenCase &c) {
    std::string sql = "SELECT BETWEEN_TIMES(";
    for (int i = 0; i < 6; ++i)
        sql += std::to_string(c.row[i]) + ", ";
    for (int i = 0; i < 6; ++i)
        sql += std::to_string(c.request[i]) + (i < 5 ? ", " : ");");
    return sql;
}

TEST(BetweenTimesTest, MatchingRuleInCpp) {
    for (const BetweenCase &c : kBetweenCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CallBetween(c), c.expected);
    }
}

TEST(BetweenTimesTest, RegisteredFunctionFollowsTheSameRule) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Registration must come before any prepare, since SQLite refuses to prepare a call to a
    // function it does not know.
    ASSERT_EQ(RegisterBetweenTimes(db), SQLITE_OK);
    for (const BetweenCase &c : kBetweenCases) {
        SCOPED_TRACE(c.what);
        sqlite3_stmt *statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, SqlCall(c).c_str(), -1, &statement, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(statement, 0), c.expected);
        // Each statement is finalized before the next case, so sqlite3_close meets no unfinalized
        // statement.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

class BetweenTimesCatalogueTest : public CatalogueBackendTest {};
PALLASITE_INSTANTIATE_FOR_CATALOGUES(BetweenTimesCatalogueTest);

TEST_P(BetweenTimesCatalogueTest, CatalogueConnectionHasTheFunction) {
    // SQLite: the catalogue's own connection registers the function when it opens the file;
    // MariaDB: the server runs it from our function library. Both follow the rule of the C++
    // function.
    CataloguedSource src(Options());
    PALLASITE_SKIP_UNLESS_AVAILABLE(src);
    for (const BetweenCase &c : kBetweenCases) {
        SCOPED_TRACE(c.what);
        DbResult result = dbQueryStore(SqlCall(c).c_str());
        ASSERT_NE(result, nullptr) << dbErrorMsg();
        DbRow row = dbFetchRow(result);
        ASSERT_NE(row, nullptr);
        // The backend hands the value back as text, so it is parsed before comparing. The C++ call
        // is checked beside it, so a divergence shows in the same traced case.
        EXPECT_EQ(std::stoi(row[0]), c.expected);
        EXPECT_EQ(CallBetween(c), c.expected);
        dbFreeResult(result);
    }
}

}  // namespace
