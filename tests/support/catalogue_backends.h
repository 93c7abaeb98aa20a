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
