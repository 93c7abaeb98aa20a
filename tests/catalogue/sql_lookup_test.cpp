#include <gtest/gtest.h>

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/datakey.h"
#include "catalogue_backends.h"
#include "catalogue_fixture.h"

namespace {

using pallasite::testing::CatalogueBackendTest;
using pallasite::testing::CataloguedSource;
using pallasite::testing::ConfigFixture;

// Sources: P/M/E/I/ABC with a hierarchy row; P/M/E/I/NOROW only in the configuration tree;
// O'Brien/M/E/I/Q'V with a row.
CataloguedSource::Options Sources(CataloguedSource::Options options) {
    options.configure = [](ConfigFixture &cfg) {
        cfg.AddSource({"P", "M", "E", "I", "NOROW"});
        cfg.AddSource({"O'Brien", "M", "E", "I", "Q'V"});
    };
    return options;
}

class SqlLookupTest : public CatalogueBackendTest {
  protected:
    SqlLookupTest() : src_(Sources(Options())) {}
    void SetUp() override { PALLASITE_SKIP_UNLESS_AVAILABLE(src_); }
    CataloguedSource src_;
};
PALLASITE_INSTANTIATE_FOR_CATALOGUES(SqlLookupTest);

TEST_P(SqlLookupTest, KeysFromTheTableElseFromTheTree) {
    EXPECT_EQ(dbKeyFromNames("P", "M", "E", "I", "ABC"), src_.key());
    // Not in the table: the packed key of its tree positions (project 1, virtual 2).
    const uint32_t packed = dbKeyFromNames("P", "M", "E", "I", "NOROW");
    EXPECT_EQ(packed, (1u << 23) | (1u << 19) | (1u << 13) | (1u << 7) | 2u);
    EXPECT_EQ(dbKeyFromNames("P", "M", "E", "I", "NONE"), 0u);
    uint32_t key = 1;
    EXPECT_EQ(dbGetDataKey("P", "M", "E", "I", "NONE", &key), SERVER_BAD_VIRTUAL);

    // The packed key still leads back to its virtual name, but not to all five names.
    EXPECT_STREQ(dbVirtualName(packed), "NOROW");
    char v[kDbVirtualNameSize];
    EXPECT_EQ(dbGetVirtualName(packed, v, sizeof v), 1);
    EXPECT_STREQ(v, "NOROW");
    char n[4][kDbNameSize];
    EXPECT_EQ(dbHierarchyNames(packed, n[0], n[1], n[2], n[3], v), 0);
    EXPECT_EQ(dbHierarchyNames(packed, n[0], n[1], n[2], n[3], v), 0);  // not cached as found
}

TEST_P(SqlLookupTest, NamesWithQuotesAreFound) {
    const uint32_t key = src_.catalogue().AddHierarchy("O'Brien", "M", "E", "I", "Q'V");
    EXPECT_EQ(dbKeyFromNames("O'Brien", "M", "E", "I", "Q'V"), key);
    EXPECT_STREQ(dbVirtualName(key), "Q'V");
    // A name built to escape its quotes matches nothing and harms nothing.
    EXPECT_EQ(dbKeyFromNames("P' OR '1'='1", "M", "E", "I", "ABC"), 0u);
    EXPECT_EQ(dbKeyFromNames("P", "M", "E", "I", "x'; DROP TABLE hierarchy; --"), 0u);
    EXPECT_EQ(dbKeyFromNames("P", "M", "E", "I", "ABC"), src_.key());

    // Backslashes are characters of the name: on a server that reads backslash escapes, \' must
    // not end the literal (this name once matched every row and answered another source's key).
    const uint32_t slashed = src_.catalogue().AddHierarchy("B\\s'", "M", "E", "I", "V\\");
    EXPECT_EQ(dbKeyFromNames("B\\s'", "M", "E", "I", "V\\"), slashed);
    EXPECT_STREQ(dbVirtualName(slashed), "V\\");
    const char *injection = "\\' OR 1=1 -- ";
    EXPECT_EQ(dbKeyFromNames(injection, injection, injection, injection, injection), 0u);
    EXPECT_EQ(dbKeyFromNames("P", "M", "E", "I", injection), 0u);
}

TEST_P(SqlLookupTest, QuotedNamesFallBackToTheTree) {
    // Without a row, the quoted names come from the configuration tree.
    const uint32_t key = dbKeyFromNames("O'Brien", "M", "E", "I", "Q'V");
    EXPECT_EQ(key, (2u << 23) | (1u << 19) | (1u << 13) | (1u << 7) | 1u);
    EXPECT_STREQ(dbVirtualName(key), "Q'V");
}

TEST_P(SqlLookupTest, NamesOfAKeyCachedAndUncached) {
    char n[4][kDbNameSize];
    char v[kDbVirtualNameSize];
    ASSERT_EQ(dbHierarchyNames(src_.key(), n[0], n[1], n[2], n[3], v), 1);
    EXPECT_STREQ(n[0], "P");
    EXPECT_STREQ(n[3], "I");
    EXPECT_STREQ(v, "ABC");
    ASSERT_EQ(dbGetHierarchyNames(src_.key(), n[0], n[1], n[2], n[3], v), 1);
    EXPECT_STREQ(v, "ABC");
    EXPECT_STREQ(dbHierarchyPath(src_.key()), "P/M/E/I/ABC");
    // A key without a row keeps the previous names in the message path.
    EXPECT_STREQ(dbHierarchyPath(src_.key() + 100), "P/M/E/I/ABC");
    EXPECT_EQ(dbGetHierarchyNames(src_.key() + 100, n[0], n[1], n[2], n[3], v), 0);
}

TEST_P(SqlLookupTest, KeyZeroIsNoSource) {
    char n[4][kDbNameSize] = {};
    char v[kDbVirtualNameSize] = "keep";
    EXPECT_EQ(dbHierarchyNames(0, n[0], n[1], n[2], n[3], v), 0);
    EXPECT_EQ(dbGetHierarchyNames(0, n[0], n[1], n[2], n[3], v), 0);
    EXPECT_STREQ(dbVirtualName(0), "");
    EXPECT_EQ(dbGetVirtualName(0, v, sizeof v), 0);
    EXPECT_STREQ(v, "keep");
    // Also after another key filled the caches.
    EXPECT_STREQ(dbVirtualName(src_.key()), "ABC");
    EXPECT_EQ(dbHierarchyNames(src_.key(), n[0], n[1], n[2], n[3], v), 1);
    EXPECT_EQ(dbHierarchyNames(0, n[0], n[1], n[2], n[3], v), 0);
    EXPECT_STREQ(dbVirtualName(0), "");
}

TEST_P(SqlLookupTest, UnknownKeyAnswersEmptyAndTheCacheStaysRight) {
    EXPECT_STREQ(dbVirtualName(src_.key()), "ABC");
    EXPECT_STREQ(dbVirtualName(123456), "");
    EXPECT_STREQ(dbVirtualName(src_.key()), "ABC");
    char v[kDbVirtualNameSize];
    EXPECT_EQ(dbGetVirtualName(123456, v, sizeof v), 0);
}

// Names longer than the name buffers: the look-ups into those buffers refuse them (a cut name
// names another source, or none), while the file look-up, the items and the whole-name forms use
// them as they stand.
class SqlLongNames : public CatalogueBackendTest {};
PALLASITE_INSTANTIATE_FOR_CATALOGUES(SqlLongNames);

TEST_P(SqlLongNames, AreRefusedByTheBuffersAndUsedWholeElsewhere) {
    const std::string mission(30, 'm');
    const std::string virt(40, 'v');
    CataloguedSource::Options options = Options();
    options.names = {"P", mission, "E", "I", virt};
    options.configure = [](ConfigFixture &cfg) { cfg.AddItem("PidfPath", {"/pidf%"}); };
    CataloguedSource src(options);
    PALLASITE_SKIP_UNLESS_AVAILABLE(src);
    const uint32_t key = src.key();
    const std::string keyText = std::to_string(key);

    char n[4][kDbNameSize] = {"p0", "m0", "e0", "i0"};
    char v[kDbVirtualNameSize] = "v0";
    EXPECT_EQ(dbHierarchyNames(key, n[0], n[1], n[2], n[3], v), 0);
    EXPECT_EQ(std::string(dbErrorMsg()),
              "ERROR - dbHierarchyNames - the mission name of data key " + keyText +
                  " is longer than 24 characters!");
    EXPECT_EQ(dbGetHierarchyNames(key, n[0], n[1], n[2], n[3], v), 0);
    EXPECT_STREQ(n[0], "p0") << "nothing is written";
    EXPECT_STREQ(n[1], "m0");
    EXPECT_EQ(dbGetVirtualName(key, v, sizeof v), 0);
    EXPECT_EQ(std::string(dbErrorMsg()),
              "ERROR - dbGetVirtualName - the virtual instrument name of data key " + keyText +
                  " is longer than 33 characters!");
    EXPECT_STREQ(v, "v0");

    EXPECT_EQ(std::string(dbVirtualName(key)), virt);
    DbSourceNames names;
    ASSERT_EQ(dbGetSourceNames(key, names), 1);
    EXPECT_EQ(names, (DbSourceNames{"P", mission, "E", "I", virt}));
    EXPECT_EQ(std::string(dbHierarchyPath(key)), "P/" + mission + "/E/I/" + virt);
    const char *pidf = dbCfgGetPath(key, "PidfPath");
    EXPECT_EQ(std::string(pidf ? pidf : "(null)"), "/pidf");

    src.AddHd({2007, 45, 47110000}, {2007, 45, 50000000});
    char path[kDbPathSize] = "";
    ASSERT_EQ(dbORVEGetFile(key, 2007, 45, 47110000, 2007, 45, 48000000, DB_KIND_HEADER, "", path,
                            nullptr),
              DB_FOUND)
        << dbErrorMsg();
    EXPECT_EQ(std::string(path), "/data/P/" + mission + "/E/I/" + virt + "20070451305H");
    ASSERT_EQ(dbORVEGetRealTimeFile(key, DB_KIND_DATA, "", path, nullptr), DB_FOUND);
    EXPECT_EQ(std::string(path), "/rt/P/" + mission + "/E/I/" + virt + "D");
}

TEST_P(SqlLookupTest, FailedHierarchyQueriesFallBackAndCacheNothing) {
    const uint32_t key = src_.key();
    EXPECT_STREQ(dbHierarchyPath(key), "P/M/E/I/ABC");
    // The catalogue is damaged: every hierarchy query fails.
    src_.catalogue().Exec("ALTER TABLE hierarchy RENAME TO gone;");
    // Names come from the configuration tree (P/M/E/I/ABC is its first source).
    const uint32_t packed = (1u << 23) | (1u << 19) | (1u << 13) | (1u << 7) | 1u;
    EXPECT_EQ(dbKeyFromNames("P", "M", "E", "I", "ABC"), packed);
    EXPECT_STREQ(dbVirtualName(packed), "ABC");
    char n[4][kDbNameSize];
    char v[kDbVirtualNameSize];
    EXPECT_EQ(dbHierarchyNames(packed, n[0], n[1], n[2], n[3], v), 0);
    EXPECT_EQ(dbGetHierarchyNames(packed, n[0], n[1], n[2], n[3], v), 0);
    // The message path keeps the names it had.
    EXPECT_STREQ(dbHierarchyPath(packed), "P/M/E/I/ABC");

    // Once the table answers again, the name of the packed key is its row's: the failed query
    // left nothing in the cache.
    src_.catalogue().Exec("ALTER TABLE gone RENAME TO hierarchy;");
    src_.catalogue().Exec("INSERT INTO hierarchy VALUES (" + std::to_string(packed) +
                          ", 'P', 'M', 'E', 'I', 'ROWNAME');");
    EXPECT_STREQ(dbVirtualName(packed), "ROWNAME");
    EXPECT_EQ(dbHierarchyNames(packed, n[0], n[1], n[2], n[3], v), 1);
    EXPECT_STREQ(v, "ROWNAME");
    EXPECT_STREQ(dbHierarchyPath(packed), "P/M/E/I/ROWNAME");
}

TEST_P(SqlLookupTest, ItemsThroughTheTableNames) {
    EXPECT_STREQ(dbCfgGetPath(src_.key(), "PostTimePath"), "/data/P/M/E/I");
    EXPECT_STREQ(dbCfgGetItem(src_.key(), "RealTimePath", 0), "/rt");
    EXPECT_EQ(dbCfgGetItem(src_.key(), "RealTimePath", 1), nullptr);
    EXPECT_EQ(dbCfgGetPath(src_.key() + 100, "PostTimePath"), nullptr);
}

}  // namespace
