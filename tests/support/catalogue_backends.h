// Test support: tests that run once on each SQL catalogue back end (a SQLite file, a database on
// the build's MariaDB server).
//
//   class LookupTest : public CatalogueBackendTest {};
//   TEST_P(LookupTest, Finds) {
//       CataloguedSource src(Options());
//       PALLASITE_SKIP_UNLESS_AVAILABLE(src);
//       ...
//   }
//   PALLASITE_INSTANTIATE_FOR_CATALOGUES(LookupTest);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue_fixture.h"

namespace pallasite::testing {

class CatalogueBackendTest : public ::testing::TestWithParam<CatalogueBackend> {
  protected:
    // Options of a catalogued source on this test's back end.
    CataloguedSource::Options Options() const {
        CataloguedSource::Options options;
        options.backend = GetParam();
        return options;
    }
};

// A data-file look-up with its row (dbORVEGetFileRow, empty suffix) and what it must answer:
// the code, and the row when found (a row of -7s stays as it is otherwise).
struct RowLookUpCase {
    const char *what;
    CatalogueTime begin, end;
    unsigned kind;
    int code;
    DbFileRow row{-7, -7, -7, -7, -7, -7};
};

// Expects the case's code and row, and the same code and paths as dbORVEGetFile gives.
inline void ExpectRowLookUp(uint32_t key, const RowLookUpCase &c) {
    SCOPED_TRACE(c.what);
    char path[kDbPathSize] = "untouched", data[kDbPathSize] = "untouched";
    char plainPath[kDbPathSize] = "untouched", plainData[kDbPathSize] = "untouched";
    DbFileRow row{-7, -7, -7, -7, -7, -7};
    const auto by = static_cast<int16_t>(c.begin.year), bd = static_cast<int16_t>(c.begin.day);
    const auto ey = static_cast<int16_t>(c.end.year), ed = static_cast<int16_t>(c.end.day);
    EXPECT_EQ(dbORVEGetFileRow(key, by, bd, c.begin.msec, ey, ed, c.end.msec, c.kind, "", path,
                               data, &row),
              c.code)
        << dbGetErrorMessage();
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(dbORVEGetFile(key, by, bd, c.begin.msec, ey, ed, c.end.msec, c.kind, "", plainPath,
                            plainData),
              c.code);
    EXPECT_STREQ(path, plainPath);
    EXPECT_STREQ(data, plainData);
}

// A next-row look-up (dbORVEGetNextFileRow after a begin, empty suffix) and what it must answer:
// the code, and when found the row and the header file's path (the data file's path has its 'D'
// where the header's 'H' stands). A found row has the paths that dbORVEGetFile gives at its
// begin, unless it is `covered`: then the time look-up there may give the earlier row that
// covers it (the SQL catalogues do; the own store finds the row's own key).
struct NextRowCase {
    const char *what;
    CatalogueTime after;
    int code;
    DbFileRow row{-7, -7, -7, -7, -7, -7};
    const char *header = "untouched";
    bool covered = false;
};

// Expects the case's code, row and paths, the same code and paths without the row, and the
// found row's paths beside those of the time look-up at its begin.
inline void ExpectNextRow(uint32_t key, const NextRowCase &c) {
    SCOPED_TRACE(c.what);
    char path[kDbPathSize] = "untouched", data[kDbPathSize] = "untouched";
    DbFileRow row{-7, -7, -7, -7, -7, -7};
    const auto y = static_cast<int16_t>(c.after.year), d = static_cast<int16_t>(c.after.day);
    EXPECT_EQ(dbORVEGetNextFileRow(key, y, d, c.after.msec, "", path, data, &row), c.code)
        << dbGetErrorMessage();
    EXPECT_EQ(row, c.row);
    EXPECT_STREQ(path, c.header);
    std::string dataPath = c.header;
    if (c.code == DB_FOUND)
        dataPath.back() = 'D';
    EXPECT_EQ(data, dataPath);

    char plainPath[kDbPathSize] = "untouched", plainData[kDbPathSize] = "untouched";
    EXPECT_EQ(dbORVEGetNextFileRow(key, y, d, c.after.msec, "", plainPath, plainData, nullptr),
              c.code);
    EXPECT_STREQ(plainPath, path);
    EXPECT_STREQ(plainData, data);
    if (c.code != DB_FOUND)
        return;

    // The time look-up at the found row's begin.
    char timePath[kDbPathSize] = "", timeData[kDbPathSize] = "";
    DbFileRow timeRow;
    const auto by = static_cast<int16_t>(row.beginYear), bd = static_cast<int16_t>(row.beginDay);
    ASSERT_EQ(dbORVEGetFileRow(key, by, bd, row.beginMsec, by, bd, row.beginMsec, _H_AND_D_, "",
                               timePath, timeData, &timeRow),
              DB_FOUND)
        << dbGetErrorMessage();
    if (timeRow == row) {
        EXPECT_STREQ(timePath, path);
        EXPECT_STREQ(timeData, data);
        return;
    }
    // Only a covered row may be answered otherwise there: with the earlier row that covers it.
    EXPECT_TRUE(c.covered) << "the time look-up gave another row";
    const auto begin = [](const DbFileRow &r) {
        return std::tuple(r.beginYear, r.beginDay, r.beginMsec);
    };
    const auto end = [](const DbFileRow &r) { return std::tuple(r.endYear, r.endDay, r.endMsec); };
    EXPECT_LT(begin(timeRow), begin(row));
    EXPECT_GT(end(timeRow), begin(row));
}

// The source's rows of the next-row cases, A to G in begin order (each test enters them in an
// order of its own, beside rows of other sources):
//   A 2007/045 10:00:00.000 - 12:00:00.000   B 2007/045 11:00:00.000 - 11:59:31.000 (inside A)
//   C 2007/046 10:00:00.000 - 10:00:30.000   D 2007/046 10:00:30.000 - 10:30:00.000
//   E 2007/046 18:00:00.000 - 24:00:00.000 (86,400,000 ms; hours after D ends)
//   F 2007/047 00:00 - 01:00                 G 2008/001 00:00 - 01:00
namespace next_rows {
inline constexpr DbFileRow A{2007, 45, 36000000, 2007, 45, 43200000};
inline constexpr DbFileRow B{2007, 45, 39600000, 2007, 45, 43171000};
inline constexpr DbFileRow C{2007, 46, 36000000, 2007, 46, 36030000};
inline constexpr DbFileRow D{2007, 46, 36030000, 2007, 46, 37800000};
inline constexpr DbFileRow E{2007, 46, 64800000, 2007, 46, 86400000};
inline constexpr DbFileRow F{2007, 47, 0, 2007, 47, 3600000};
inline constexpr DbFileRow G{2008, 1, 0, 2008, 1, 3600000};
}  // namespace next_rows

// A row's begin and end as the catalogue writers take them.
inline CatalogueTime RowBegin(const DbFileRow &r) {
    return {r.beginYear, r.beginDay, r.beginMsec};
}
inline CatalogueTime RowEnd(const DbFileRow &r) {
    return {r.endYear, r.endDay, r.endMsec};
}

// The next-row cases over the rows A to G, worked out by hand (PostTimePath /data, source
// P/M/E/I/ABC): the file names carry the begin's hour and minute only.
inline std::vector<NextRowCase> NextRowCases() {
    namespace R = next_rows;
    const char *a = "/data/P/M/E/I/ABC20070451000H", *b = "/data/P/M/E/I/ABC20070451100H";
    const char *cd = "/data/P/M/E/I/ABC20070461000H", *e = "/data/P/M/E/I/ABC20070461800H";
    const char *f = "/data/P/M/E/I/ABC20070470000H", *g = "/data/P/M/E/I/ABC20080010000H";
    return {
        {"before every row: A", {2007, 1, 0}, DB_FOUND, R::A, a},
        {"after A's begin: B, which A covers", {2007, 45, 36000000}, DB_FOUND, R::B, b, true},
        {"after B's begin: C, whose millisecond is smaller",
         {2007, 45, 39600000},
         DB_FOUND,
         R::C,
         cd},
        {"inside A and B, at no begin: C", {2007, 45, 40000000}, DB_FOUND, R::C, cd},
        {"after C's begin: D in the same minute", {2007, 46, 36000000}, DB_FOUND, R::D, cd},
        {"a millisecond before D's begin: D", {2007, 46, 36029999}, DB_FOUND, R::D, cd},
        {"after D's begin: E across the gap, ending at 86,400,000 ms",
         {2007, 46, 36030000},
         DB_FOUND,
         R::E,
         e},
        {"after E's begin: F on the next day", {2007, 46, 64800000}, DB_FOUND, R::F, f},
        {"after F's begin: G in the next year, whose day is smaller",
         {2007, 47, 0},
         DB_FOUND,
         R::G,
         g},
        {"after G's begin: no later row", {2008, 1, 0}, DB_NO_DATA},
        {"past every row", {2009, 1, 0}, DB_NO_DATA},
    };
}

inline void PrintTo(CatalogueBackend backend, std::ostream *out) {
    *out << CatalogueBackendName(backend);
}

inline std::string CatalogueParamName(const ::testing::TestParamInfo<CatalogueBackend> &info) {
    return CatalogueBackendName(info.param);
}

}  // namespace pallasite::testing

// Skips the test, saying why, when the source's back end is not available on this machine.
#define PALLASITE_SKIP_UNLESS_AVAILABLE(source)   \
    do {                                          \
        std::string pallasite_why_;               \
        if (!(source).available(&pallasite_why_)) \
            GTEST_SKIP() << pallasite_why_;       \
    } while (0)

#define PALLASITE_INSTANTIATE_FOR_CATALOGUES(suite)                                               \
    INSTANTIATE_TEST_SUITE_P(Catalogues, suite,                                                   \
                             ::testing::Values(::pallasite::testing::CatalogueBackend::kSQLite,   \
                                               ::pallasite::testing::CatalogueBackend::kMariaDB), \
                             ::pallasite::testing::CatalogueParamName)
