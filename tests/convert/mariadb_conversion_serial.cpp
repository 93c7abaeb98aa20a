// Conversions of one process with the catalogue on the build's MariaDB server, which is
// restarted between them. The restart ends every connection to the server, so these tests run
// alone (RUN_SERIAL): see tests/convert/CMakeLists.txt.
#include <gtest/gtest.h>

#include <string>

#include "../orve/orve_test_util.h"
#include "catalogue/catalogue.h"
#include "conversion_fixture.h"
#include "mariadb_server.h"

namespace {

using pallasite::testing::CatalogueBackend;
using pallasite::testing::CataloguedSource;
using pallasite::testing::ConversionFixture;
using pallasite::testing::OrveDataFile;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::OrveHeader;
using pallasite::testing::OrveHeaderFile;
using pallasite::testing::OrveLayout;

constexpr OrveLayout kLayout{.max_nss = 1, .data_len = 32, .nano = false, .width = 8};

// One file of two records of two 8-bit sensors from 01:00 of 2001/010; the PIDF's sensor 0 on a
// unit without tables, so the product holds the values as read.
void OneFile(ConversionFixture &f) {
    OrveHeaderFile headers;
    OrveDataFile data(kLayout);
    OrveHeader h;
    h.Year(2001).Day(10).Times(1000, 0, 0, 0).Steps({3, 5}).Sensors({0, 1}).Quality({7, 8});
    const uint32_t hi = headers.Add(h);
    for (uint32_t r = 0; r < 2; ++r) {
        OrveDataRecord rec;
        rec.Time(3600000 + 2000 * r).Offsets({hi}).AddSet({.samples = {r, r + 1, r + 4, r + 5}});
        data.Add(rec);
    }
    data.Add(OrveDataRecord::NextFile());
    f.set().AddFile({2001, 10, 3600000}, {2001, 10, 3604000}, headers, data);
    f.pidf().AddUnit(3, {.short_description = "cnt", .long_description = "counts", .label = "1/s"});
    f.pidf().AddSensor({.name = "Alpha", .group = 1, .units = {3}, .source = 'V'});
    f.pidf().AddSensor({.name = "Beta", .group = 1, .units = {3}, .source = 'V'});
    f.pidf()
        .String("DataQual.name", "dq")
        .Int("DataQual.num_units", 1)
        .Ints("DataQual.unit_number", {3});
    f.pidf().Int("data_type_mask", 0x13);
    f.AddItem(0);
    f.Period(2001, 10, 3600, 3604);
}

// The server restarts between two conversions (as it does when it is updated, and as a window
// left open past the server's wait_timeout finds its connection closed): the second conversion
// makes a new connection and writes the same product, where it failed before for the rest of
// the process.
TEST(MariaDbConversionSerialTest, ServerRestartBetweenTwoConversions) {
    PALLASITE_REQUIRE_MARIADB();
    CataloguedSource::Options catalogue;
    catalogue.backend = CatalogueBackend::kMariaDB;
    ConversionFixture f(orve_test::TwoSensorModel(kLayout), kLayout, catalogue);
    OneFile(f);
    ASSERT_EQ(f.Run(), 0) << f.error();
    const std::string first = f.Product(".CSV");
    // Sensor 0's two values of record r are samples r and r + 1: 0 and 1, then 1 and 2; the
    // header's quality byte 7.
    EXPECT_EQ(first,
              "2001-010T01:00:00.000,2001-010T01:00:01.000,\"SENSOR\",1,\"Alpha\",\"1/s\", "
              "0.000000e+00, 1.000000e+00,7\r\n"
              "2001-010T01:00:02.000,2001-010T01:00:03.000,\"SENSOR\",1,\"Alpha\",\"1/s\", "
              "1.000000e+00, 2.000000e+00,7\r\n");
    const unsigned long before = pallasite::testing::CatalogueConnectionId();
    pallasite::testing::RestartMariaDb();
    ASSERT_EQ(f.Run(), 0) << f.error();
    EXPECT_EQ(f.Product(".CSV"), first);
    EXPECT_NE(pallasite::testing::CatalogueConnectionId(), before);
}

}  // namespace
