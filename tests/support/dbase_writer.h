// Test support: the own store's catalogue files, written byte by byte from the file layouts:
// dBase III tables (.DBF) of the fields V_INST (C 8), B_YR (N 4), B_DAY (N 3), B_MSEC (N 8),
// E_YR (N 4), E_DAY (N 3), E_MSEC (N 8), and their index files (.NDX: a 96-byte header, then the
// 23-byte keys V_INST B_YR B_DAY B_MSEC, one zero byte and the record number, sorted), with
// knobs that break them. And a source whose catalogue is the own store.
//
//   DbaseWriter rows;
//   rows.Add("ABC", {2007, 10, 0}, {2007, 10, 12 * kHour});
//   OwnStoreSource src;               // P/M/E/I/ABC with DatabasePath, PostTimePath, RealTimePath
//   src.WriteHd(rows);                // <DatabasePath>/P/M/E/Database/I.HD.DBF and .HD.NDX
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "config_fixture.h"
#include "test_env.h"

namespace pallasite::testing {

// Ways to break the files; the defaults write sound files.
struct DbaseCorruption {
    int version = 3;            // byte 0 of the .DBF
    long recordCountDelta = 0;  // added to the .DBF header's record count
    bool noTerminator = false;  // no byte 13 after the descriptors (the header ends there)
    int recordLengthDelta = 0;  // added to the record length (negative: fields past it)
    char lastFieldType = 'N';   // type of the last field (E_MSEC)
    size_t cutDbf = 0;          // bytes cut from the end of the .DBF
    long entryCountDelta = 0;   // added to the index's entry count
    long storedCountDelta = 0;  // added to the index's stored count (entries stay)
    int keyFields = -1;         // the index header's key field count (-1: keyLayout's)
    // The index key: fields of the table by position (0 V_INST ... 6 E_MSEC), in key order.
    std::vector<size_t> keyLayout{0, 1, 2, 3};
    bool unsorted = false;                  // the index's entries in descending key order
    std::string firstKeyName;               // replaces the first key field's name (V_INST)
    long badRecordEntry = 0;                // this entry (1-based) names the record after the last
    long droppedEntry = 0;   // this entry (1-based, in key order) is left out; the counts follow
    long repeatedEntry = 0;  // this entry (1-based, from 2) names the record of the one before
    size_t cutNdx = 0;                      // bytes cut from the end of the .NDX
    size_t badNumberRow = 0;                // this row (1-based) gets badNumber as the text of
    std::string badNumberField = "B_MSEC";  // this field (B_MSEC or E_MSEC)
    std::string badNumber = "12x45678";
};

// Rows of a table, in record order (the index is sorted by key).
class DbaseWriter {
  public:
    DbaseWriter &Add(const std::string &vinst, CatalogueTime begin, CatalogueTime end);
    size_t size() const { return rows_.size(); }

    std::string DbfBytes(const DbaseCorruption &c = {}) const;
    std::string NdxBytes(const DbaseCorruption &c = {}) const;
    // Writes <stem>.DBF and <stem>.NDX (making the directories).
    void Write(const std::string &stem, const DbaseCorruption &c = {}) const;

  private:
    struct Row {
        std::string vinst;
        CatalogueTime begin, end;
    };
    std::string RecordText(const Row &row) const;
    std::vector<Row> rows_;
};

// One source P/M/E/I/<virtual> of the own store: the configuration with "DatabasePath" (a
// directory of the fixture), "PostTimePath" and "RealTimePath" (as given; "" leaves an item out),
// QUARN_DB_TYPE unset and the catalogue initialised. Everything is put back when it is destroyed.
class OwnStoreSource {
  public:
    struct Options {
        std::vector<std::string> names{"P", "M", "E", "I", "ABC"};
        bool databasePath = true;
        std::string postTimePath = "/data";
        std::string realTimePath = "/rt";
        std::function<void(ConfigFixture &)> configure;
    };
    OwnStoreSource();
    explicit OwnStoreSource(Options options);
    ~OwnStoreSource();

    uint32_t key() const { return key_; }
    ConfigFixture &config() { return config_; }
    // "<DatabasePath>/P/M/E/Database/I": the stem of the instrument's store files.
    std::string base() const;
    void WriteHd(const DbaseWriter &rows, const DbaseCorruption &c = {}) const {
        rows.Write(base() + ".HD", c);
    }
    void WriteV(const DbaseWriter &rows, const DbaseCorruption &c = {}) const {
        rows.Write(base() + ".I", c);
    }

  private:
    Options options_;
    ConfigFixture config_;
    std::unique_ptr<ScopedEnv> type_;
    uint32_t key_ = 0;
};

// The store directory of a DatabasePath value for P/M/E/I (the instrument's file stem).
std::string OwnStoreBase(const std::string &databasePath, const std::vector<std::string> &names);

}  // namespace pallasite::testing
