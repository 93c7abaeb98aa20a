// Parameter files: "name value" lines read into a table of symbols, bound to typed variables
// through descriptor tables. Each symbol binds at most once, so a name defined several times is
// taken occurrence by occurrence in file order.
#include "config/paramfile.h"

#include "config/config_testing.h"
#include "util/utilities.h"

#include <algorithm>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Symbols are bucketed by first byte modulo 128; every occurrence of one name lands in the same
// bucket in file order, which pc_lookup relies on.
constexpr int kBuckets = 128;
// A preprocessor command longer than 255 characters is cut to that length before it runs.
constexpr size_t kCommandMax = 255;  // the preprocessor command is cut here

struct Symbol {
    // Set by pc_lookup when the occurrence is taken, so the next look-up of the same name finds
    // the next occurrence; reset_config clears it.
    short used = 0;  // 0 = not yet bound
    int order = 0;   // position in the file, for the test listing
    std::string name;
    std::string value;
};

}  // namespace

// Owns every symbol read from one input; symbols counts them and numbers each in reading order.
struct ConfigFile {
    std::vector<Symbol> buckets[kBuckets];
    int symbols = 0;
};

namespace {

int BucketOf(const std::string &name) {
    // An empty name goes to bucket 0.
    return name.empty() ? 0 : static_cast<unsigned char>(name[0]) % kBuckets;
}

// ---- input ----

struct Input {
    FILE *stream = nullptr;
    // pipe selects pclose on closing; standardInput keeps the stream from being closed.
    bool pipe = false;
    bool standardInput = false;
};

// Standard input stands for an empty path or exactly "-"; any other path is a file, also one
// whose name begins with '-'.
bool StandardInputPath(const char *path) {
    // A null path is treated like an empty one.
    return !path || !*path || std::strcmp(path, "-") == 0;
}

// A file path as a command-line word: a relative path that begins with '-' gets "./" in front,
// so that the preprocessor reads it as a file and not as an option.
std::string FilePathWord(const char *path) {
    // Example: "-x.cfg" becomes "./-x.cfg"; other paths are left as they are.
    return path[0] == '-' ? std::string("./") + path : std::string(path);
}

// With preprocess set the file is not opened directly: the command "<PC_PP> <PC_PPOPTS> <path>"
// runs through popen and its output is read, using a default preprocessor and a blank option field
// when the variables are unset and "-" for standard input. Open failures are reported through
// perror and give false.
bool pc_open_input(const char *path, int preprocess, Input &in) {
    if (preprocess) {
        const char *pp = std::getenv("PC_PP");
        const char *opts = std::getenv("PC_PPOPTS");
        std::string command = pp ? pp : "/usr/lib/cpp -P -Y.";
        command += " ";
        command += opts ? opts : " ";
        command += " ";
        command += StandardInputPath(path) ? std::string("-") : ShellQuote(FilePathWord(path));
        if (command.size() > kCommandMax)
            command.resize(kCommandMax);
        in.stream = popen(command.c_str(), "r");
        if (!in.stream) {
            std::perror("open_config.pc_open_input.popen");
            return false;
        }
        in.pipe = true;
        return true;
    }
    // Without preprocessing, standard input is read directly and marked so that pc_close_input
    // leaves it open.
    if (StandardInputPath(path)) {
        in.stream = stdin;
        in.standardInput = true;
        return true;
    }
    in.stream = std::fopen(path, "r");
    if (!in.stream) {
        std::perror("open_config.pc_open_input.fopen");
        return false;
    }
    return true;
}

void pc_close_input(Input &in) {
    if (!in.stream)
        return;
    // A pipe must be closed with pclose, which also waits for the preprocessor; standard input
    // stays open.
    if (in.pipe)
        pclose(in.stream);
    else if (!in.standardInput)
        std::fclose(in.stream);
    in.stream = nullptr;
}

// Reads one logical line into `line` (without its newline). A backslash directly before a line
// end joins the next physical line; any other backslash stays. False at end of input with
// nothing read.
bool pc_get_line(FILE *stream, std::string &line) {
    // Example: the physical lines "A 1 \" and "2" give the logical line "A 1 2"; a backslash
    // followed by "\r\n" or a lone "\r" also joins. A last line without a newline is still
    // returned.
    line.clear();
    bool readSomething = false;
    for (;;) {
        int c = std::getc(stream);
        if (c == EOF)
            return readSomething;
        readSomething = true;
        if (c == '\n')
            return true;
        if (c == '\\') {
            int next = std::getc(stream);
            if (next == '\n')
                continue;
            if (next == '\r') {
                int after = std::getc(stream);
                if (after != '\n' && after != EOF)
                    std::ungetc(after, stream);
                continue;
            }
            // Any other backslash is kept along with the character after it, so escapes reach
            // pc_get_tokens unchanged; a backslash at end of input is kept alone.
            line += '\\';
            if (next == EOF)
                return true;
            line += static_cast<char>(next);
            continue;
        }
        line += static_cast<char>(c);
    }
}

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
// Names may hold punctuation as well as letters and digits, so "P:M.ITEM.VALUE" is one name.
bool IsNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || std::ispunct(u);
}

// Splits a logical line into name and value. False (with a report for malformed lines) when the
// line yields no pair.
bool pc_get_tokens(const std::string &line, std::string &name, std::string &value) {
    size_t pos = 0;
    while (pos < line.size() && IsSpace(line[pos]))
        ++pos;
    // Blank lines and lines whose first non-blank character is '#' are skipped without a report.
    if (pos == line.size() || line[pos] == '#')
        return false;
    size_t nameStart = pos;
    while (pos < line.size() && IsNameChar(line[pos]))
        ++pos;
    size_t nameEnd = pos;
    // A name followed by a character that is neither a name character nor white space, or a line
    // holding only a name, gets this same report and is dropped.
    if (pos == line.size() || !IsSpace(line[pos])) {
        std::fprintf(stderr, "open_config.pc_get_tokens: ");
        std::fprintf(stderr, "Non-whitespace terminating name field\n");
        std::fprintf(stderr, "---->%s\n", line.c_str());
        std::fflush(stderr);
        return false;
    }
    while (pos < line.size() && IsSpace(line[pos]))
        ++pos;
    // A name followed only by blanks or a comment has no value and is reported.
    if (pos == line.size() || line[pos] == '#') {
        std::fprintf(stderr, "open_config.pc_get_tokens: ");
        std::fprintf(stderr, "No parameter value field found\n");
        std::fprintf(stderr, "---->%s\n", line.substr(0, nameEnd).c_str());
        std::fflush(stderr);
        return false;
    }
    size_t valueStart = pos;
    size_t valueEnd = line.size();
    // The value ends at the first '#' not preceded by a backslash, and the backslash stays in the
    // value. Example: "N a\#b # c" gives the value "a\#b".
    for (size_t i = valueStart; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;  // the next character is ordinary
            continue;
        }
        if (line[i] == '#') {
            valueEnd = i;
            break;
        }
    }
    while (valueEnd > valueStart && IsSpace(line[valueEnd - 1]))
        --valueEnd;
    name = line.substr(nameStart, nameEnd - nameStart);
    value = line.substr(valueStart, valueEnd - valueStart);
    return true;
}

// Appending keeps same-name occurrences in file order; order numbers every symbol across buckets.
void pc_add_symbol(ConfigFile *file, std::string name, std::string value) {
    auto &bucket = file->buckets[BucketOf(name)];
    bucket.push_back(Symbol{0, file->symbols++, std::move(name), std::move(value)});
}

// Reads the whole input; lines that yield no pair are skipped, so a malformed line costs only
// itself.
void pc_read_config(ConfigFile *file, FILE *stream) {
    std::string line, name, value;
    while (pc_get_line(stream, line)) {
        if (pc_get_tokens(line, name, value))
            pc_add_symbol(file, name, value);
    }
}

// The first not yet bound symbol with exactly this name: marked bound, its value returned.
const std::string *pc_lookup(ConfigFile *file, const std::string &name) {
    // The returned pointer stays valid while no symbol is added; all reading is done in
    // open_config before any binding.
    for (Symbol &s : file->buckets[BucketOf(name)]) {
        if (!s.used && s.name == name) {
            s.used = 1;
            return &s.value;
        }
    }
    return nullptr;
}

// ---- binding ----

void Mark(ConfigParam &p) {
    // Flag 2 or 1 becomes -2 or -1, so parse_config skips the descriptor later; flag 0 stays 0, so
    // such a descriptor takes the next occurrence of its name on every call.
    if (p.flag > 0)
        p.flag = -p.flag;
}

bool EndsToken(const char *end) {
    return *end == '\0' || IsSpace(*end);
}

// An integer as strtol with base 0 reads it, followed by the end of the text or white space.
bool ReadInteger(const char *text, long &out, bool &overflow) {
    char *end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 0);
    overflow = errno == ERANGE;
    return end != text && EndsToken(end);
}

bool ReadDouble(const char *text, double &out, bool &overflow) {
    char *end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    // Only an infinite result counts as overflow; an underflow that also sets ERANGE is accepted.
    overflow = errno == ERANGE && std::isinf(out);
    return end != text && EndsToken(end);
}

bool FloatInRange(double v) {
    // Written as a negation, so NaN passes while infinities and values beyond FLT_MAX fail.
    return !(std::fabs(v) > FLT_MAX);
}

void ReportNameText(const char *header, const char *name, const char *text) {
    std::fprintf(stderr, "%s", header);
    std::fprintf(stderr, "\t%s -> %s\n", name, text);
}
void ReportName(const char *header, const char *name) {
    std::fprintf(stderr, "%s", header);
    std::fprintf(stderr, "\t%s\n", name);
}
void ReportElement(const char *header, const char *name, int index, const char *text) {
    std::fprintf(stderr, "%s", header);
    std::fprintf(stderr, "\t%s[%d] -> %s\n", name, index, text);
}

// A terminated copy in new char[]; callers free it with delete[].
char *NewString(const std::string &s) {
    char *copy = new char[s.size() + 1];
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

template <typename T>
T *NewArray(const std::vector<T> &values) {
    T *array = new T[values.size()];
    for (size_t i = 0; i < values.size(); ++i)
        array[i] = values[i];
    return array;
}

// Splits at the blank character only; empty pieces are skipped.
std::vector<std::string> SplitBlanks(const std::string &text) {
    // Only ' ' separates: "1  2" gives "1" and "2", while a tab stays inside a piece.
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        if (end > pos)
            pieces.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return pieces;
}

void BindChar(ConfigParam &p, const std::string &text) {
    // The quoted form 'a' stores the character between the quotes; anything after the closing
    // quote is ignored.
    if (text.size() >= 3 && text[0] == '\'' && text[2] == '\'') {
        *static_cast<char *>(p.value) = text[1];
        Mark(p);
        return;
    }
    long v;
    bool overflow;
    // A failed read is reported without marking, so the descriptor stays active and its next parse
    // takes the following occurrence.
    if (!ReadInteger(text.c_str(), v, overflow)) {
        ReportName("parse_config: Expected a char in\n", p.name);
        return;
    }
    // Values from -255 to 255 pass and only the low byte is stored: 200 stores the byte 0xC8 and
    // -1 stores 0xFF.
    if (overflow || v >= 256 || v <= -256) {
        ReportName("parse_config: Value out of range for char in\n", p.name);
        return;
    }
    *static_cast<char *>(p.value) = static_cast<char>(v & 0xff);
    Mark(p);
}

void BindInteger(ConfigParam &p, const std::string &text, bool isShort) {
    long v;
    bool overflow;
    if (!ReadInteger(text.c_str(), v, overflow)) {
        std::fprintf(stderr, "parse_config: Expected an %s for\n", isShort ? "short" : "int");
        std::fprintf(stderr, "\t%s -> %s\n", p.name, text.c_str());
        return;
    }
    if (isShort) {
        // Out of range is reported and marked without storing, so the occurrence is used up and
        // the variable keeps its earlier value.
        if (overflow || v >= 65536 || v <= -65536) {
            ReportName("parse_config: Value out of range for short in\n", p.name);
            Mark(p);
            return;
        }
        *static_cast<short *>(p.value) = static_cast<short>(v);
    } else {
        // A number beyond 32 bits would be stored truncated: report it like the short case.
        if (overflow || v > INT_MAX || v < INT_MIN) {
            ReportName("parse_config: Value out of range for int in\n", p.name);
            Mark(p);
            return;
        }
        *static_cast<int *>(p.value) = static_cast<int>(v);
    }
    Mark(p);
}

void BindFloating(ConfigParam &p, const std::string &text, bool isFloat) {
    double v;
    bool overflow;
    if (!ReadDouble(text.c_str(), v, overflow)) {
        std::fprintf(stderr, "parse_config: Expected a %s in\n", isFloat ? "float" : "double");
        std::fprintf(stderr, "\t%s -> %s\n", p.name, text.c_str());
        return;
    }
    if (isFloat) {
        if (!FloatInRange(v)) {
            ReportName("parse_config: Value out of range for float in\n", p.name);
            Mark(p);
            return;
        }
        *static_cast<float *>(p.value) = static_cast<float>(v);
    } else {
        *static_cast<double *>(p.value) = v;
    }
    Mark(p);
}

void BindString(ConfigParam &p, const std::string &text) {
    // The value must begin with '"' and ends at the next '"'; text after it is ignored, and a
    // backslash does not escape a quote.
    if (text.empty() || text[0] != '"') {
        ReportNameText("parse_config: Expected a string for\n", p.name, text.c_str());
        return;
    }
    size_t close = text.find('"', 1);
    if (close == std::string::npos) {
        ReportNameText("parse_config: Unbalanced quotes for\n", p.name, text.c_str() + 1);
        return;
    }
    std::string s = text.substr(1, close - 1);
    if (p.type == PC_STRING) {
        // PC_STRING copies at most size - 1 bytes and terminates, so "abcdef" into a 4-byte buffer
        // gives "abc"; with no buffer nothing is copied, yet the descriptor is still marked.
        if (p.value && p.size > 0) {
            size_t n = s.size() < p.size - 1 ? s.size() : p.size - 1;
            std::memcpy(p.value, s.data(), n);
            static_cast<char *>(p.value)[n] = '\0';
        }
    } else {
        // PC_ALLOC_STRING replaces value itself with the new copy, so the descriptor, not a
        // variable it points to, receives the string.
        p.value = NewString(s);
    }
    Mark(p);
}

void BindIntegerArray(ConfigParam &p, const std::string &text, bool isShort) {
    std::vector<short> shorts;
    std::vector<int> ints;
    std::vector<std::string> pieces = SplitBlanks(text);
    // Parsing stops at the first element that is not a number and keeps those before it; an
    // out-of-range element is reported and stored as 0. Example for shorts: "1 70000 3" gives {1,
    // 0, 3} and "1 x 3" gives {1}.
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int index = static_cast<int>(i);
        long v;
        bool overflow;
        if (!ReadInteger(pieces[i].c_str(), v, overflow)) {
            std::fprintf(stderr, "parse_config: Expected an %s value for\n",
                         isShort ? "short" : "int");
            std::fprintf(stderr, "\t%s[%d] -> %s\n", p.name, index, pieces[i].c_str());
            break;
        }
        if (isShort) {
            if (overflow || v > 65535 || v < -65535) {
                ReportElement("parse_config: Value(s) out of range for a short:\n", p.name, index,
                              pieces[i].c_str());
                v = 0;
            }
            shorts.push_back(static_cast<short>(v));
        } else {
            if (overflow || v > INT_MAX || v < INT_MIN) {
                ReportElement("parse_config: Value(s) out of range for an int:\n", p.name, index,
                              pieces[i].c_str());
                v = 0;
            }
            ints.push_back(static_cast<int>(v));
        }
    }
    size_t taken = isShort ? shorts.size() : ints.size();
    // count is set even when nothing was taken; the caller's pointer is then not written and the
    // descriptor stays unmarked.
    p.count = static_cast<int>(taken);
    if (taken == 0)
        return;
    // value points to the caller's pointer variable, which receives the new array (free with
    // delete[]).
    if (isShort)
        *static_cast<short **>(p.value) = NewArray(shorts);
    else
        *static_cast<int **>(p.value) = NewArray(ints);
    Mark(p);
}

void BindFloatingArray(ConfigParam &p, const std::string &text, bool isFloat) {
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<std::string> pieces = SplitBlanks(text);
    // Unlike the integer arrays, an out-of-range element is skipped rather than stored as 0: as
    // floats, "1 1e39 2" gives {1, 2} with count 2. The read error names float for both types.
    for (size_t i = 0; i < pieces.size(); ++i) {
        double v;
        bool overflow;
        if (!ReadDouble(pieces[i].c_str(), v, overflow)) {
            ReportElement("parse_config: Expected a float value for\n", p.name, static_cast<int>(i),
                          pieces[i].c_str());
            break;
        }
        if (isFloat) {
            if (!FloatInRange(v)) {
                ReportName("parse_config: Value out of range for float in\n", p.name);
                continue;
            }
            floats.push_back(static_cast<float>(v));
        } else {
            if (overflow) {
                ReportName("parse_config: Value out of range for double in\n", p.name);
                continue;
            }
            doubles.push_back(v);
        }
    }
    size_t taken = isFloat ? floats.size() : doubles.size();
    p.count = static_cast<int>(taken);
    if (taken == 0)
        return;
    if (isFloat)
        *static_cast<float **>(p.value) = NewArray(floats);
    else
        *static_cast<double **>(p.value) = NewArray(doubles);
    Mark(p);
}

void BindStringList(ConfigParam &p, const std::string &text) {
    std::vector<std::string> strings;
    size_t pos = 0;
    for (;;) {
        // Elements are double-quoted strings separated by white space.
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        const int index = static_cast<int>(strings.size());
        // An unquoted element is reported and skipped up to the next white space or quote, so x"a"
        // reports x and then takes "a".
        if (text[pos] != '"') {
            ReportElement("parse_config: Expected a string for\n", p.name, index,
                          text.c_str() + pos);
            // Skip the element: up to the next white space or opening quote.
            while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != '"')
                ++pos;
            continue;
        }
        size_t close = text.find('"', pos + 1);
        // An unclosed quote ends the list; strings read before it are kept.
        if (close == std::string::npos) {
            ReportElement("parse_config: Unbalanced quotes for\n", p.name, index,
                          text.c_str() + pos + 1);
            break;
        }
        std::string s = text.substr(pos + 1, close - pos - 1);
        // A '*' just before the closing quote is dropped: "abc*" becomes "abc".
        if (!s.empty() && s.back() == '*')
            s.pop_back();
        strings.push_back(std::move(s));
        pos = close + 1;
    }
    p.count = static_cast<int>(strings.size());
    if (strings.empty())
        return;
    // Null-terminated as well as counted; value itself is replaced by the list, freed with
    // FreeConfigList. With no strings, value is left as it was and the descriptor unmarked.
    char **list = new char *[strings.size() + 1];
    for (size_t i = 0; i < strings.size(); ++i)
        list[i] = NewString(strings[i]);
    list[strings.size()] = nullptr;
    p.value = list;
    Mark(p);
}

bool KnownType(int type) {
    // Type codes 1 to 13 except 12, which ConfigType does not define.
    return type >= PC_CHAR && type <= PC_STRING_LIST && type != 12;
}

void pc_bind_value(ConfigParam &p, const std::string &text) {
    switch (p.type) {
        case PC_CHAR:
            BindChar(p, text);
            break;
        case PC_SHORT:
            BindInteger(p, text, true);
            break;
        case PC_INT:
            BindInteger(p, text, false);
            break;
        case PC_FLOAT:
            BindFloating(p, text, true);
            break;
        case PC_DOUBLE:
            BindFloating(p, text, false);
            break;
        case PC_STRING:
        case PC_ALLOC_STRING:
            BindString(p, text);
            break;
        case PC_SHORT_ARRAY:
            BindIntegerArray(p, text, true);
            break;
        case PC_INT_ARRAY:
            BindIntegerArray(p, text, false);
            break;
        case PC_FLOAT_ARRAY:
            BindFloatingArray(p, text, true);
            break;
        case PC_DOUBLE_ARRAY:
            BindFloatingArray(p, text, false);
            break;
        case PC_STRING_LIST:
            BindStringList(p, text);
            break;
        default:
            break;
    }
}

}  // namespace

// The input is read completely and closed before returning, so a preprocessor pipe does not
// outlive the call; the caller owns the result and frees it with close_config. Null when the input
// cannot be opened.
ConfigFile *open_config(const char *path, int preprocess) {
    Input in;
    if (!pc_open_input(path, preprocess, in))
        return nullptr;
    ConfigFile *file = new ConfigFile;
    pc_read_config(file, in.stream);
    pc_close_input(in);
    return file;
}

void close_config(ConfigFile *file) {
    delete file;
}

// Makes every occurrence unbound again, so the next parse_config starts from the first occurrence
// of each name.
void reset_config(ConfigFile *file) {
    if (!file)
        return;
    for (auto &bucket : file->buckets)
        for (Symbol &s : bucket)
            s.used = 0;
}

// Each descriptor with a non-negative flag takes the first unbound occurrence of prefix + name,
// e.g. prefix "P." and name "VALUE" look up "P.VALUE". Returns -1 when a flag-2 name is absent,
// else 0; failed conversions do not change the result. A null file or table gives 0.
int parse_config(ConfigFile *file, const char *prefix, ConfigParam *table) {
    if (!file || !table)
        return 0;
    int result = 0;
    for (ConfigParam *p = table; p->name; ++p) {
        if (p->flag < 0)
            continue;
        std::string fullName = prefix ? std::string(prefix) + p->name : std::string(p->name);
        const std::string *text = pc_lookup(file, fullName);
        if (text) {
            // The occurrence is taken even when the type is unknown and nothing is bound.
            if (KnownType(p->type))
                pc_bind_value(*p, *text);
            else
                std::fprintf(stderr, "parse_config: Unknown type expected in %s\n", p->name);
        } else if (p->flag == 2) {
            // The header line is printed once, before the first missing name.
            if (result == 0)
                std::fprintf(stderr, "parse_config: undefined symbol(s)\n");
            std::fprintf(stderr, "\t%s\n", fullName.c_str());
            result = -1;
        }
    }
    return result;
}

// count must match the count bound with the list; a null list does nothing.
void FreeConfigList(char **list, int count) {
    if (!list)
        return;
    for (int i = 0; i < count; ++i)
        delete[] list[i];
    delete[] list;
}

// Collects the symbols of all buckets, bound or not, and sorts them by reading order to restore
// file order.
std::vector<std::pair<std::string, std::string>> ConfigSymbolsForTesting(const ConfigFile *file) {
    std::vector<const Symbol *> all;
    if (file) {
        for (const auto &bucket : file->buckets)
            for (const Symbol &s : bucket)
                all.push_back(&s);
    }
    std::sort(all.begin(), all.end(),
              [](const Symbol *a, const Symbol *b) { return a->order < b->order; });
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Symbol *s : all)
        pairs.emplace_back(s->name, s->value);
    return pairs;
}
