// Small functions shared by the libraries and the converter: time triples, the keyword-table
// reader, line and string helpers, string and integer arrays, directory creation.
#pragma once

#include <cstddef>
#include <cstdio>

// -1 when the first (year, day of year, millisecond) triple is earlier, 1 when later, 0 equal.
int cmpTime(int year1, int day1, int msec1, int year2, int day2, int msec2);

// One row of a keyword table; the table ends with a row whose keyword is null. A null setter
// accepts the keyword and ignores it.
using FieldSetter = void *(*)(FILE *stream, char *value, void *base, int offset);
struct FieldDesc {
    const char *keyword;
    int offset;
    FieldSetter setter;
};

// Size of the buffer of a ParseFieldText destination.
constexpr size_t kParseFieldTextSize = 256;

int ParseFields(FILE *stream, void *base, const FieldDesc *table);
int ParseFieldsUntil(FILE *stream, void *base, const FieldDesc *table, const char *endKeyword);
// Address of the process-wide end keyword ("END").
const char *const *ParseFieldsEndKeyword();

void *ParseFieldChar(FILE *stream, char *value, void *base, int offset);
void *ParseFieldShort(FILE *stream, char *value, void *base, int offset);
void *ParseFieldInt(FILE *stream, char *value, void *base, int offset);
void *ParseFieldFloat(FILE *stream, char *value, void *base, int offset);
void *ParseFieldDouble(FILE *stream, char *value, void *base, int offset);
// Frees the char* stored at base + offset (malloc'd) and stores a new malloc'd copy.
void *ParseFieldString(FILE *stream, char *value, void *base, int offset);
// Copies into the char[kParseFieldTextSize] at base + offset, cut to fit.
void *ParseFieldText(FILE *stream, char *value, void *base, int offset);

char *mfgets(char *buffer, int size, FILE *stream);
char *strlast(char *s);
char *PastWhite(char *s);
char *untok(char *token);
char *TrimEndNumber(char *s);

namespace pallasite {
// Pointer into path behind its last '/'; path itself when none; null for null.
const char *basename(const char *path);
char *basename(char *path);
}  // namespace pallasite

char **MallocStrArray(int count, int length);
void FreeStrArray(char **array, int count);
int **MallocIntArrays(int count, int length);
void FreeIntArrays(int **array, int count);

int MakeFileDir(const char *path);
