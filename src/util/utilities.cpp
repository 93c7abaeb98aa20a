#include "util/utilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Time triples

int cmpTime(int year1, int day1, int msec1, int year2, int day2, int msec2) {
    if (year1 != year2)
        return year1 < year2 ? -1 : 1;
    if (day1 != day2)
        return day1 < day2 ? -1 : 1;
    if (msec1 != msec2)
        return msec1 < msec2 ? -1 : 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Keyword-table reader

namespace {

// Longest line (newline included) that the keyword reader looks at; the rest of a longer line
// is dropped so that it can never be taken for a keyword line of its own.
constexpr size_t kMaxFieldLine = 1023;

const char kFieldSeparators[] = " \t\n\r:";

const char *gEndKeyword = "END";

// Reads one line of the stream into line (cut to kMaxFieldLine characters, the newline kept
// when it fits), reading no more than *budget bytes (which it lowers by what it read). The
// buffer is zero-filled behind the text so that untok can look one character past the text's
// terminator. Returns kNoLine at end of file, kCutLine when the budget ran out before the
// line's end.
enum LineRead { kNoLine, kLine, kCutLine };
LineRead ReadFieldLine(FILE *stream, std::vector<char> &line, size_t *budget) {
    std::fill(line.begin(), line.end(), '\0');
    size_t length = 0;
    int c = 0;
    bool any = false;
    while ((c = std::getc(stream)) != EOF) {
        if (*budget == 0) {
            std::ungetc(c, stream);
            return kCutLine;
        }
        --*budget;
        any = true;
        if (length < kMaxFieldLine)
            line[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return any ? kLine : kNoLine;
}

// Value of a numeric field token as atoi reads it (0 for no value), without atoi's undefined
// behaviour on numbers out of range: the low bits are kept, as glibc's atoi does.
long TokenLong(const char *value) {
    if (!value)
        return 0;
    return std::strtol(value, nullptr, 10);
}

double TokenDouble(const char *value) {
    return value ? std::strtod(value, nullptr) : 0.0;
}

// Rest of the line from the value token on, or "" when there is none.
const char *RestOfLine(char *value) {
    return value ? untok(value) : "";
}

}  // namespace

const char *const *ParseFieldsEndKeyword() {
    return &gEndKeyword;
}

int ParseFields(FILE *stream, void *base, const FieldDesc *table) {
    return ParseFieldsUntil(stream, base, table, gEndKeyword);
}

namespace {

int ParseFieldsCore(FILE *stream, void *base, const FieldDesc *table, const char *endKeyword,
                    ParseFieldsCount *count) {
    int maxLines = INT_MAX;
    size_t budget = SIZE_MAX;
    if (count) {
        maxLines = count->maxLines;
        budget = count->maxBytes;
        ParseFieldsCount fresh;
        fresh.maxLines = count->maxLines;
        fresh.maxBytes = count->maxBytes;
        *count = std::move(fresh);
        int rows = 0;
        while (table && table[rows].keyword)
            ++rows;
        count->rowLines.assign(static_cast<size_t>(rows), 0);
    }
    if (!stream)
        return 0;
    const size_t start = budget;
    // Text, its terminator and a second zero byte for untok.
    std::vector<char> line(kMaxFieldLine + 2);
    int lines = 0;
    for (;;) {
        // A bound met before the end line stops the read; a line that the byte bound cut is
        // counted (the fault lies in it) but not taken.
        if (lines >= maxLines) {
            if (count)
                count->limitMet = true;
            return 0;
        }
        const LineRead read = ReadFieldLine(stream, line, &budget);
        if (read == kNoLine)
            return 0;
        ++lines;
        if (count) {
            ++count->lines;
            count->bytes = start - budget;
            count->limitMet = read == kCutLine;
        }
        if (read == kCutLine)
            return 0;
        char *save = nullptr;
        char *keyword = strtok_r(line.data(), kFieldSeparators, &save);
        if (!keyword || keyword[0] == '#')
            continue;
        if (endKeyword && std::strcmp(keyword, endKeyword) == 0) {
            if (count)
                count->endMet = true;
            return 0;
        }
        const FieldDesc *row = table;
        while (row && row->keyword && std::strcmp(row->keyword, keyword) != 0)
            ++row;
        if (!row || !row->keyword || !row->setter)
            continue;
        char *value = strtok_r(nullptr, kFieldSeparators, &save);
        row->setter(stream, value, base, row->offset);
        if (count)
            count->rowLines[static_cast<size_t>(row - table)] = count->lines;
    }
    return 0;
}

}  // namespace

int ParseFieldsUntil(FILE *stream, void *base, const FieldDesc *table, const char *endKeyword) {
    return ParseFieldsCore(stream, base, table, endKeyword, nullptr);
}

int ParseFieldsCounted(FILE *stream, void *base, const FieldDesc *table, ParseFieldsCount *count) {
    return ParseFieldsCore(stream, base, table, gEndKeyword, count);
}

void *ParseFieldChar(FILE *, char *value, void *base, int offset) {
    char *field = static_cast<char *>(base) + offset;
    *field = static_cast<char>(static_cast<int>(TokenLong(value)));
    return field;
}

void *ParseFieldShort(FILE *, char *value, void *base, int offset) {
    char *field = static_cast<char *>(base) + offset;
    short v = static_cast<short>(static_cast<int>(TokenLong(value)));
    std::memcpy(field, &v, sizeof v);
    return field;
}

void *ParseFieldInt(FILE *, char *value, void *base, int offset) {
    char *field = static_cast<char *>(base) + offset;
    int v = static_cast<int>(TokenLong(value));
    std::memcpy(field, &v, sizeof v);
    return field;
}

void *ParseFieldFloat(FILE *, char *value, void *base, int offset) {
    char *field = static_cast<char *>(base) + offset;
    double d = TokenDouble(value);
    // Out of the float range the value becomes an infinity of its sign instead of undefined.
    constexpr double kMax = std::numeric_limits<float>::max();
    float v = 0.0f;
    if (std::isnan(d))
        v = std::nanf("");
    else if (d > kMax)
        v = HUGE_VALF;
    else if (d < -kMax)
        v = -HUGE_VALF;
    else
        v = static_cast<float>(d);
    std::memcpy(field, &v, sizeof v);
    return field;
}

void *ParseFieldDouble(FILE *, char *value, void *base, int offset) {
    char *field = static_cast<char *>(base) + offset;
    double v = TokenDouble(value);
    std::memcpy(field, &v, sizeof v);
    return field;
}

void *ParseFieldString(FILE *, char *value, void *base, int offset) {
    char *field = static_cast<char *>(base) + offset;
    char *old = nullptr;
    std::memcpy(&old, field, sizeof old);
    std::free(old);
    char *copy = strdup(RestOfLine(value));
    std::memcpy(field, &copy, sizeof copy);
    return field;
}

void *ParseFieldText(FILE *, char *value, void *base, int offset) {
    char *field = static_cast<char *>(base) + offset;
    const char *text = RestOfLine(value);
    size_t length = strnlen(text, kParseFieldTextSize - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
    return field;
}

// ---------------------------------------------------------------------------------------------
// Lines and strings

char *mfgets(char *buffer, int size, FILE *stream) {
    if (!buffer || !stream || size <= 0)
        return nullptr;
    if (!std::fgets(buffer, size, stream))
        return nullptr;
    size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] == '\n')
        buffer[length - 1] = '\0';
    return buffer;
}

char *strlast(char *s) {
    if (!s || !*s)
        return nullptr;
    return s + std::strlen(s) - 1;
}

namespace pallasite {

const char *basename(const char *path) {
    if (!path)
        return nullptr;
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

char *basename(char *path) {
    return const_cast<char *>(basename(static_cast<const char *>(path)));
}

}  // namespace pallasite

char *PastWhite(char *s) {
    if (!s)
        return nullptr;
    while (*s && std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    return s;
}

char *untok(char *token) {
    if (!token)
        return nullptr;
    char *end = token + std::strlen(token);
    if (end[1] != '\0')
        *end = ' ';
    return token;
}

char *TrimEndNumber(char *s) {
    if (!s)
        return nullptr;
    const auto white = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto numeric = [](char c) { return (c >= '0' && c <= '9') || c == '-'; };
    char *end = s + std::strlen(s);
    // Positions are kept as offsets; -1 means the scan reached the start of the string.
    long i = static_cast<long>(end - s) - 1;
    while (i >= 0 && white(s[i]))
        --i;
    const long numberEnd = i;
    while (i >= 0 && numeric(s[i]))
        --i;
    const long numberStart = i + 1;
    while (i >= 0 && white(s[i]))
        --i;
    // No number, or a number with no white space before it (a word ending in digits, or the
    // whole string): there is no separate trailing number; the string stays whole.
    if (numberStart > numberEnd || i + 1 == numberStart)
        return end;
    s[i + 1] = '\0';
    return s + i + 2;
}

// ---------------------------------------------------------------------------------------------
// String and integer arrays

namespace {
// The array of a string array of no strings: a lone null slot. FreeStrArray does nothing for a
// count of 0, so this shared array keeps that case from leaking.
char *gEmptyStrArray[1] = {nullptr};
}  // namespace

char **MallocStrArray(int count, int length) {
    if (count < 0 || length < 0 || count == INT_MAX || length == INT_MAX)
        return nullptr;
    if (count == 0) {
        gEmptyStrArray[0] = nullptr;
        return gEmptyStrArray;
    }
    auto **array =
        static_cast<char **>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char *)));
    if (!array)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        array[i] = static_cast<char *>(std::calloc(static_cast<size_t>(length) + 1, 1));
        if (!array[i]) {
            FreeStrArray(array, count);
            return nullptr;
        }
    }
    return array;
}

void FreeStrArray(char **array, int count) {
    if (!array || count <= 0 || array == gEmptyStrArray)
        return;
    for (int i = 0; i <= count; ++i)
        std::free(array[i]);
    std::free(array);
}

int **MallocIntArrays(int count, int length) {
    if (count < 0 || length < 0 || count == INT_MAX || length == INT_MAX)
        return nullptr;
    auto **array = static_cast<int **>(std::calloc(static_cast<size_t>(count) + 1, sizeof(int *)));
    if (!array)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        array[i] = static_cast<int *>(std::calloc(static_cast<size_t>(length) + 1, sizeof(int)));
        if (!array[i]) {
            FreeIntArrays(array, count);
            return nullptr;
        }
    }
    return array;
}

void FreeIntArrays(int **array, int count) {
    if (!array)
        return;
    for (int i = count; i >= 0; --i)
        std::free(array[i]);
    std::free(array);
}

// ---------------------------------------------------------------------------------------------
// Directories

int MakeFileDir(const char *path) {
    if (!path)
        return 0;
    const char *slash = std::strrchr(path, '/');
    // A bare file name lives in the current directory: nothing to make.
    if (!slash)
        return 1;
    // The directory is the path up to its last '/'; for "/name" it is the root.
    const size_t dirLength = slash == path ? 1 : static_cast<size_t>(slash - path);
    const std::string dir(path, dirLength);
    if (access(dir.c_str(), R_OK | W_OK | X_OK) == 0)
        return 1;

    // Each prefix of the directory that ends a component, from the start (a leading '/' kept).
    bool failed = false;
    for (size_t end = 1; end <= dir.size(); ++end) {
        if (end < dir.size() && dir[end] != '/')
            continue;
        if (dir[end - 1] == '/')
            continue;  // "//": no new component
        const std::string built = dir.substr(0, end);
        if (access(built.c_str(), R_OK | X_OK) != 0 && mkdir(built.c_str(), 0755) != 0) {
            std::printf("Couldn't create directory %s. Using ./\n", built.c_str());
            std::fflush(stdout);
            failed = true;
        }
    }
    return failed ? 0 : 1;
}

std::string ShellQuote(const std::string &text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}
