// Small functions shared by the libraries and the converter: time triples, the keyword-table
// reader, line and string helpers, string and integer arrays, directory creation.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// Reads lines (up to 1023 characters; the rest of a longer line is dropped) and hands the value
// token of each known keyword line to its row's setter, until a line whose first token is the end
// keyword ("END" for ParseFields) or the end of the stream. Tokens are separated by blanks, tabs,
// newlines, carriage returns and ':'; empty lines and lines starting with '#' are passed over.
// Returns 0.
int ParseFields(FILE *stream, void *base, const FieldDesc *table);
int ParseFieldsUntil(FILE *stream, void *base, const FieldDesc *table, const char *endKeyword);
// What a counted read saw: whether its end line was met (false: the stream ended first, or a
// limit stopped the read), the lines and bytes it consumed (the end line included; a line cut at
// 1023 characters counts once), and per table row the line (1-based, counted from the read's
// first line) that last called the row's setter, 0 when none did. The caller may bound the read
// before it starts: it stops with limitMet set once it has read maxLines lines or maxBytes
// bytes (by default neither is bounded), so that a stream that never ends (a device, a pipe)
// cannot hold it.
struct ParseFieldsCount {
    int maxLines = INT_MAX;
    size_t maxBytes = SIZE_MAX;
    bool endMet = false;
    bool limitMet = false;
    int lines = 0;
    size_t bytes = 0;
    std::vector<int> rowLines;
};
// As ParseFields, within the bounds of `count` and reporting what it saw into it (which may be
// null: no bounds).
int ParseFieldsCounted(FILE *stream, void *base, const FieldDesc *table, ParseFieldsCount *count);
// Address of the process-wide end keyword ("END").
const char *const *ParseFieldsEndKeyword();

// Setters: each writes at base + offset and returns that address. Numbers are read as atoi/atof
// read them, 0 when there is no value token.
void *ParseFieldChar(FILE *stream, char *value, void *base, int offset);
void *ParseFieldShort(FILE *stream, char *value, void *base, int offset);
void *ParseFieldInt(FILE *stream, char *value, void *base, int offset);
void *ParseFieldFloat(FILE *stream, char *value, void *base, int offset);
void *ParseFieldDouble(FILE *stream, char *value, void *base, int offset);
// Frees the char* stored at base + offset (malloc'd, or null) and stores a new malloc'd copy of
// the rest of the line from the value token on (untok), or of "" when there is no value.
void *ParseFieldString(FILE *stream, char *value, void *base, int offset);
// Copies the rest of the line from the value token on (or "") into the char[kParseFieldTextSize]
// at base + offset, cut to kParseFieldTextSize - 1 characters.
void *ParseFieldText(FILE *stream, char *value, void *base, int offset);

// Reads a line as fgets does and removes a final newline (a carriage return stays); null at end
// of file. A line longer than size - 1 characters comes back in parts, one per call.
char *mfgets(char *buffer, int size, FILE *stream);
// Last character of s; null for null or "".
char *strlast(char *s);
// First character of s that is not white space (the terminator when all are); null for null.
char *PastWhite(char *s);
// For a token cut out of a line by strtok: when more text of the line follows the terminator
// that strtok wrote, puts a blank back in its place so that the token runs on to the end of the
// line. The character behind the token's terminator is read, so the line must be followed by a
// second zero byte (a zero-filled line buffer; ParseFields' own buffer is).
char *untok(char *token);
// Cuts a trailing number (digits and '-') with the white space around it off the end of s, in
// place, and returns the text two characters behind the last character kept: the number, after
// any blanks beyond the first. With no trailing number, or one with no white space before it
// ("speed12", "12"), s stays whole and the result is an empty text (s's terminator).
char *TrimEndNumber(char *s);

namespace pallasite {
// Pointer into path behind its last '/'; path itself when none; null for null.
const char *basename(const char *path);
char *basename(char *path);
}  // namespace pallasite

// count + 1 string pointers (malloc'd), the last null, the others zeroed buffers of length + 1
// bytes; null when memory runs out or an argument is negative. A count of 0 gives a shared
// array holding only the null slot (FreeStrArray leaves it alone).
char **MallocStrArray(int count, int length);
// Frees the count + 1 slots (null ones skipped) and the array when count is above 0; otherwise
// does nothing.
void FreeStrArray(char **array, int count);
// count + 1 pointers, the first count of them zeroed arrays of length + 1 ints, the last null;
// null when memory runs out or an argument is negative.
int **MallocIntArrays(int count, int length);
// Frees slots count down to 0 (null ones skipped) and the array.
void FreeIntArrays(int **array, int count);

// Makes sure the directories of a file path exist: 1 when they exist or were made, 0 when one
// could not be made (each such directory reported on standard output with
// "Couldn't create directory %s. Using ./"). A bare file name needs nothing: 1.
int MakeFileDir(const char *path);

// The text as one single-quoted shell word, whatever it holds (a ' becomes '\\'').
std::string ShellQuote(const std::string &text);
