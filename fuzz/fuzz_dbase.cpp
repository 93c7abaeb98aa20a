// The own store's dBase tables and index files: the input is a 4-byte little-endian length n,
// then n bytes of a .DBF file, then the bytes of its .NDX file; both are opened, searched,
// walked both ways and read field by field, then written through the write side and read again:
// the write keeps the index whole (it opens again, one entry per record) or appends nothing.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/dbf.h"
#include "fuzz_input.h"

namespace {

void ReadFields(int table) {
    static const char *const kFields[] = {"V_INST", "B_YR",  "B_DAY",  "B_MSEC",
                                          "E_YR",   "E_DAY", "E_MSEC", "v_inst"};
    for (const char *field : kFields) {
        std::string text;
        long value = 0;
        char buffer[16];
        FieldGetText(table, field, text);
        FieldGetLong(table, field, value);
        FieldGet(table, field, buffer, sizeof buffer);
        dbField(table, field);
    }
    DbfErrorText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4)
        return 0;
    const size_t dbfSize = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8 |
                           static_cast<size_t>(data[2]) << 16 | static_cast<size_t>(data[3]) << 24;
    data += 4;
    size -= 4;
    const size_t split = dbfSize < size ? dbfSize : size;
    const std::string dbf = pallasite::fuzz::WriteInput("I.HD.DBF", data, split);
    const std::string ndx = pallasite::fuzz::WriteInput("I.HD.NDX", data + split, size - split);
    int table = 0, index = 0;
    if (OpenDbf(&table, dbf.c_str(), O_RDONLY)) {
        ReadFields(table);
        const long count = DbfRecordCount(table);
        for (long n : {0L, 1L, count, count + 1})
            GoTo(table, n);
        if (OpenNdx(table, ndx.c_str(), &index)) {
            for (const char *key : {"", "ABC", "ABC     2007 10       0", "\xff\xff"}) {
                for (int nearFlag : {0, 1}) {
                    dbFind(table, index, key, nearFlag);
                    ReadFields(table);
                }
            }
            // Walk the whole index both ways.
            dbFind(table, index, "", 1);
            for (int steps = 0; steps < 100000 && Skip(table, index, 1); ++steps)
                ReadFields(table);
            Skip(table, index, -3);
            ItoR(table, index, 1);
            NdxGoTo(table, index, 1);
            DbfIndexKey(table, index, "ABC", 2007, 10, 0, 2007, 11, 0, 1);
            DbfCheckStoreIndex(table, index);
            long begin[3] = {}, end[3] = {};
            DbfNextStoreRecord(table, index, "ABC", 2007, 10, 0, begin, end);
            DbfStoreBegin(table, begin);
            DbfStoreTimes(table, begin, end);
            CloseNdx(table, index);
        }
        CloseDbf(table);
    }
    // The write side on the same files: a record appended and record 1 changed, with the index
    // taking both; the files are read again afterwards.
    if (OpenDbf(&table, dbf.c_str(), O_RDWR)) {
        const bool indexed = OpenNdx(table, ndx.c_str(), &index) == 1;
        const long before = DbfRecordCount(table);
        DbfNewRecord(table);
        FieldPut(table, "V_INST", "ABC");
        FieldPutLong(table, "B_YR", 2007);
        PutDbfRecord(table, DbfRecordCount(table) + 1);
        if (GoTo(table, 1)) {
            FieldPutLong(table, "B_MSEC", 5);
            GoTo(table, DbfRecordCount(table));
        }
        const bool written = CloseDbf(table) == 1;
        if (OpenDbf(&table, dbf.c_str(), O_RDONLY)) {
            if (!indexed && DbfRecordCount(table) != before)
                __builtin_trap();  // appended with no index to take the record
            const bool whole = OpenNdx(table, ndx.c_str(), &index) == 1;
            if (indexed && written && !whole)
                __builtin_trap();  // the index written lacks a record, or names one twice
            if (whole)
                dbFind(table, index, "ABC     2007", 1);
            CloseDbf(table);
        }
    }
    DbfErrorText();
    DbfResetForTesting();
    return 0;
}
