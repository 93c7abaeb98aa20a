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
