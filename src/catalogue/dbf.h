// dBase III data files (.DBF) read record by record and field by field, and the family's own
// index files (.NDX: a 96-byte header and sorted keys) loaded whole to find records by
// bisection. Files and indexes are small integer handles; a failure returns 0 (or -1, null) and
// leaves a process-wide code and detail text (dbf_msg, DbfErrorText).
//
// Everything read from a file is checked against the header and the file's size before it is
// used: counts, descriptors, field positions, key fields, the record numbers of the index
// entries and their order. The program only reads; the write side (records written from the
// record buffer or appended, indexes and the header rewritten when they are closed) is for other
// callers of the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- codes ----
constexpr int DBF_OK = 1;
constexpr int DBF_FULL = 500;
constexpr int DBF_NOT_DBASE = 501;    // not a dBase III file, or a header that contradicts itself
constexpr int DBF_RECORD_HIGH = 502;  // record number or index position too high
constexpr int DBF_RECORD_LOW = 503;   // record number too low
constexpr int DBF_PARTIAL_READ = 504;
constexpr int DBF_SEEK = 505;
constexpr int DBF_READ = 506;  // a read failed or came short
constexpr int DBF_WRITE = 507;
constexpr int DBF_OPEN = 508;
constexpr int DBF_FIELD_TYPE = 520;     // unknown field type
constexpr int DBF_UNKNOWN_FIELD = 521;  // no such field (exact name), or a key field unlike it
constexpr int DBF_FIELD_VALUE = 522;    // a field's text is no value of its type, or no room
constexpr int DBF_FIELD = 523;          // no such field (FieldNo, FieldGet)
constexpr int DBF_NO_HANDLE = 530;
constexpr int DBF_EMPTY_HANDLE = 531;
constexpr int DBF_NO_HANDLES = 532;
constexpr int DBF_UNKNOWN_HANDLE = 533;
constexpr int DBF_BAD_SET = 540;
constexpr int DBF_BAD_SET_VALUE = 541;
constexpr int DBF_NOT_SORTED = 524;  // index entries out of the order that the search assumes
constexpr int DBF_STORE_KEY = 525;   // an index whose key is not the store's (DbfCheckStoreIndex)
// An index that does not hold exactly one entry per record of its file (a stored count other than
// the record count, a header entry count below the stored one, or a record named twice), or an
// append that would leave the file's index without the new record (no index loaded).
constexpr int DBF_INDEX_COUNT = 526;

// Results of dbFind.
constexpr int DBF_FIND_BAD = 0;     // bad handle or index
constexpr int DBF_FIND_EXACT = 1;   // an entry equals the key; positioned there
constexpr int DBF_FIND_NONE = 2;    // empty index, or not found without the near flag
constexpr int DBF_FIND_AFTER = 3;   // near: on the first entry after the key
constexpr int DBF_FIND_BEFORE = 4;  // near: on the last entry before the key
constexpr int DBF_FIND_UNREAD = 5;  // the record of the entry cannot be read

// A field of the record layout.
struct DbfField {
    std::string name;  // up to 10 characters
    char type = 'C';   // C, D, L, M or N
    unsigned length = 0;
    unsigned decimals = 0;
    size_t offset = 0;  // position in the record (byte 0 is the deletion flag)
};

// ---- files ----
// Opens the file (open(2) flags: O_RDONLY, or O_RDWR for the write side), checks its header and
// reads record 1 when it has records: 1 with *handle set, or 0 (508 open, 506 read, 501 not
// dBase III or inconsistent, 520 field type).
int OpenDbf(int *handle, const char *path, int flags);
// Writes what changed (the record buffer, the loaded indexes that changed, the header after an
// append), closes the file and releases the handle, also when a write failed (then 0 and 507,
// 505 or the index's system error number).
int CloseDbf(int handle);
// Record count of the header (checked against the file's size), or -1 for a bad handle.
long DbfRecordCount(int handle);
// Current record number (0 before the first read), or -1 for a bad handle.
long DbfRecordNumber(int handle);

// ---- records and fields ----
int GetDbfRecord(int handle, long n);  // 502 above the count, 503 below 1, 505/506 file errors
int GoTo(int handle, long n);          // the same
// Field number by name (upper-cased first), or -1 (523).
int FieldNo(int handle, const char *name);
// Field by exact name, or null (521).
const DbfField *dbField(int handle, const char *name);
// Value of a field of the current record into a destination of `size` bytes: 'C' its text
// (blanks kept) with a terminator, needing length + 1 bytes; 'D' its 8 characters without a
// terminator; 'N' a double when the field has decimals, else a long (the text must be a number:
// else 522); 'L' and 'M' write nothing. 523 no such field, 522 no value or no room.
int FieldGet(int handle, const char *name, void *destination, size_t size);
// Typed forms: the text with trailing blanks removed, and a numeric field as a long (a field with
// decimals is cut toward zero).
int FieldGetText(int handle, const char *name, std::string &text);
int FieldGetLong(int handle, const char *name, long &value);

// ---- writing (the record buffer, written at its place or appended) ----
// The write side needs a handle opened for writing: on a read-only handle each of these refuses
// with 507 and leaves the record buffer as it was, so that the handle stays readable. A record is
// appended only while an index of the file is loaded, which takes it: an append with none would
// leave the index file without an entry for it (526).
//
// Starts a new record: a changed record buffer is written first, then the buffer is all blanks
// and belongs to no record yet (appended by PutDbfRecord, or when the next record is read or the
// file closed). 507 read-only, 526 no index loaded.
int DbfNewRecord(int handle);
// Puts a field's value into the record buffer as dBase stores it: 'C' (and 'L', 'M')
// left-justified and blank-padded, 'N' without its blanks, right-justified (blank, or a number of
// the field's kind), 'D' 8 digits or blank. 523 no such field, 522 a value that does not fit or is
// no value of the type, 507 read-only. The changed buffer is written before another record is
// read and at CloseDbf/CloseNdx.
int FieldPut(int handle, const char *name, const char *value);
int FieldPutLong(int handle, const char *name, long value);
// Writes the record buffer as record n at its place; an n above the record count appends it as
// record count + 1 (blank deletion flag). Every loaded index takes the record under its key
// (written back at CloseNdx or CloseDbf); an appended record makes CloseDbf rewrite the header's
// version, date and record count. 503 n below 1, 507 read-only or write error, 526 an append with
// no index loaded.
int PutDbfRecord(int handle, long n);

// ---- indexes ----
// Loads the index file whole into the file's list: 1 with *index set, or 0 (system error number
// on open, 506 short header or entries, 501 counts or key fields that contradict the header or
// the file, 521 a key field the dBase file lacks, 502/503 an entry naming no record, 524 entries
// out of the order that dbFind assumes (unsigned bytes; equal keys allowed), 526 not exactly one
// entry per record: a stored count other than the record count, or a record named twice).
int OpenNdx(int handle, const char *path, int *index);
// Writes a changed index back whole (the file made with mode 0666 when missing; the system error
// number when that fails) and releases it.
int CloseNdx(int handle, int index);
// Moves n records: with index -1 in record order, otherwise in index order (position clamped
// at 1 below, 502 above the entry count). A record that cannot be read fails the move (its code)
// and the position stays.
int Skip(int handle, int index, long n);
// Binary search of the index for the key (its first key-length bytes); results DBF_FIND_*.
int dbFind(int handle, int index, const char *key, int nearFlag);
// Record number of entry n (1-based), or 0.
long ItoR(int handle, int index, long n);
// Current index position (1-based; 0 before the first step), or -1 for a bad handle.
long NdxPosition(int handle, int index);
// Makes entry n current and reads its record: 1, or 0 (502/503 for n out of range).
int NdxGoTo(int handle, int index, long n);

// ---- errors and texts ----
const char *dbf_msg();
// "%s, %s" of dbf_msg and the detail text; then clears the code and the detail.
const char *DbfErrorText();
int DbfErrorCode();
char *DbfTrimRight(char *text);
char *DbfTrimLeft(char *text);
void DbfUpper(char *text);

// ---- store look-ups over an index on V_INST, B_YR, B_DAY, B_MSEC ----
// The store keeps virtual names of up to 8 characters: a longer name would be cut and could
// stand for another source, so the look-ups refuse it (DbfStoreNameFits false).
constexpr size_t kDbfStoreNameLength = 8;
bool DbfStoreNameFits(const std::string &virtualName);
// 1 when the index's key is the store's: V_INST C 8, B_YR N 4, B_DAY N 3, B_MSEC N 8 (23
// characters, the fields of the same types in the dBase file); else 0 with 525 (the fixed
// 23-character search key of DbfStoreKey would find the wrong records in any other).
int DbfCheckStoreIndex(int handle, int index);
// The begin of the current store record: B_YR, B_DAY, B_MSEC, checked to lie inside a day of a
// year (B_YR not negative, B_DAY 1-366, B_MSEC 0-86,399,999): 1, or 0 with the code (522 with
// the field, its value, the record number and the file for a begin out of range).
int DbfStoreBegin(int handle, long begin[3]);
// The begin and the end of the current store record: the begin as DbfStoreBegin reads it, the end
// (E_YR, E_DAY, E_MSEC) checked the same way but for E_MSEC, which may also be the day's end
// (86,400,000 = 24:00) or lie in the day's leap second up to its end (86,401,000), and not before
// the begin: 1, or 0 with the code (522 naming the field and its value, or the end before the
// begin, with the record and the file).
int DbfStoreTimes(int handle, long begin[3], long end[3]);
// The virtual name as the store keeps it: cut to its 8 characters.
std::string DbfStoreName(const std::string &virtualName);
// The 23-character search key "%-8s%04ld%3ld%8ld" of a store name and a begin time.
std::string DbfStoreKey(const std::string &storeName, long year, long day, long msec);
// Positions the dBase file on the record of the store name that covers the start of the period
// (the overlapping record, or the one before it when that overlaps too, or the next record of
// the name when the start lies in a gap). 1 positioned, 0 no such record, -1 a record or field
// that cannot be read (code left).
int DbfIndexKey(int handle, int index, const std::string &storeName, long beginYear, long beginDay,
                long beginMsec, long endYear, long endDay, long endMsec, int nearFlag);
// Positions the dBase file on the store name's first record, in index order, whose begin is later
// than (year, day, msec): the index is searched for the key of that begin, and from the entry
// that follows it (or from the key's own entries) the walk steps on while the records are the
// name's, passing those that begin at the time itself. The found record's begin and end are read
// into begin and end with DbfStoreTimes's checks. Where the name has several entries of that
// begin (a file catalogued twice), the one that ends latest is answered and positioned on;
// further entries of the begin whose times are refused are left out of that choice. 1
// positioned, 0 no such record (the name's records end first, or the index does), -1 a record or
// field that cannot be read or the first entry's times refused (code left).
int DbfNextStoreRecord(int handle, int index, const std::string &storeName, long year, long day,
                       long msec, long begin[3], long end[3]);

// Drops every handle (tests).
void DbfResetForTesting();
