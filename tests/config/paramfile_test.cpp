// Parameter files: logical lines, name/value tokens, typed binding and its messages.
#include "config/paramfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_output.h"
#include "config/config_testing.h"
#include "test_env.h"

namespace {

using pallasite::testing::ChildOutput;
using pallasite::testing::RunInChild;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A parameter file written from a text and opened; closed with the object.
class ParamFile {
  public:
    // The text is written into a new temporary directory and opened at once; open_config already
    // splits the lines into names and values, so its reports are caught here and kept in
    // messages_.
    explicit ParamFile(const std::string &text, int preprocess = 0,
                       const std::string &name = "params.cfg") {
        path_ = dir_.file(name);
        WriteFile(path_, text);
        ::testing::internal::CaptureStderr();
        file_ = open_config(path_.c_str(), preprocess);
        messages_ = ::testing::internal::GetCapturedStderr();
    }
    // The file is closed in the destructor body, before the members and with them the directory
    // are destroyed.
    ~ParamFile() { close_config(file_); }
    ConfigFile *get() const { return file_; }
    const std::string &messages() const { return messages_; }
    const std::string &path() const { return path_; }

  private:
    // Declared first, so it exists when the constructor body asks it for a path, and it is
    // destroyed last.
    TempDirectory dir_;
    std::string path_;
    ConfigFile *file_ = nullptr;
    std::string messages_;
};

// parse_config with stderr caught.
int Parse(ConfigFile *file, const char *prefix, ConfigParam *table, std::string *messages) {
    ::testing::internal::CaptureStderr();
    // The messages are kept only when the caller gives a place for them.
    int result = parse_config(file, prefix, table);
    std::string err = ::testing::internal::GetCapturedStderr();
    if (messages)
        *messages = err;
    return result;
}

TEST(ParamFileLines, NamesValuesAndMalformedLines) {
    // Beginnings of the two reports for malformed lines; each report is followed by "---->" and
    // the offending text.
    const std::string kNonWhite =
        "open_config.pc_get_tokens: Non-whitespace terminating name field\n";
    const std::string kNoValue = "open_config.pc_get_tokens: No parameter value field found\n";
    struct Case {
        const char *label;
        std::string text;
        Pairs pairs;
        std::string messages;
    };
    // Traces: "a\\\\#b" is a, two backslashes, then #b; the two backslashes escape each other, so
    // the '#' starts a comment and the value is a with both backslashes. In "name a\\\r\nb" the
    // backslash joins the lines across the carriage return and newline, giving "ab".
    const Case cases[] = {
        {"plain", "name value\n", {{"name", "value"}}, ""},
        {"blanks around and inside",
         "  name \t value with  blanks  \t\n",
         {{"name", "value with  blanks"}},
         ""},
        {"comments and blank lines are silent", "# note\n\n   \n\t# indented note\n", {}, ""},
        {"punctuation belongs to the name", "a.b=c:d#e value\n", {{"a.b=c:d#e", "value"}}, ""},
        {"a name alone", "alone\nnext v\n", {{"next", "v"}}, kNonWhite + "---->alone\n"},
        {"a control character after the name", "na\x01me v\n", {}, kNonWhite + "---->na\x01me v\n"},
        {"a name followed by a comment only", "name   # why\n", {}, kNoValue + "---->name\n"},
        {"a name followed by blanks only", "name   \n", {}, kNoValue + "---->name\n"},
        {"a comment ends the value", "name a#b\n", {{"name", "a"}}, ""},
        {"an escaped '#' stays with its backslash", "name a\\#b # c\n", {{"name", "a\\#b"}}, ""},
        {"an escaped backslash does not escape the '#'", "name a\\\\#b\n", {{"name", "a\\\\"}}, ""},
        {"continuation keeps the blank before the backslash",
         "name a \\\ncontinued\n",
         {{"name", "a continued"}},
         ""},
        {"continuation over a carriage return and newline",
         "name a\\\r\nb\r\n",
         {{"name", "ab"}},
         ""},
        {"continuation of the name line", "name\\\n value\n", {{"name", "value"}}, ""},
        {"no final newline", "name value", {{"name", "value"}}, ""},
        {"carriage return ends as white space", "name value\r\n", {{"name", "value"}}, ""},
        {"repeated names are kept in order",
         "n 1\nm 2\nn 3\n",
         {{"n", "1"}, {"m", "2"}, {"n", "3"}},
         ""},
        {"long line",
         "name " + std::string(1000, 'v') + "\n",
         {{"name", std::string(1000, 'v')}},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A new file for each case, so messages from one case cannot reach the next.
        ParamFile file(c.text);
        ASSERT_NE(file.get(), nullptr);
        // The pairs read at open, in file order, with repeated names kept.
        EXPECT_EQ(ConfigSymbolsForTesting(file.get()), c.pairs);
        EXPECT_EQ(file.messages(), c.messages);
    }
}

TEST(ParamFileLines, UnopenableFileGivesNull) {
    TempDirectory dir;
    ::testing::internal::CaptureStderr();
    // A file that cannot be opened gives null and a report naming fopen and the system error.
    EXPECT_EQ(open_config(dir.file("absent.cfg").c_str(), 0), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "open_config.pc_open_input.fopen: No such file or directory\n");
}

TEST(ParamFileLines, PreprocessorGetsThePathAsOneWord) {
    // A file name with shell syntax in it must reach the preprocessor as a name, never run.
    TempDirectory marker;
    // If the path reached a shell unquoted, the quote would close early and touch would create the
    // marker file.
    const std::string name = "p'; touch " + marker.file("ran") + "; '.cfg";
    // cat as the preprocessor passes the file through unchanged; PC_PPOPTS is removed so that no
    // options are added.
    ScopedEnv pp("PC_PP", "cat");
    ScopedEnv opts("PC_PPOPTS", std::nullopt);
    ParamFile file("name value\n", 1, name);
    ASSERT_NE(file.get(), nullptr);
    EXPECT_EQ(ConfigSymbolsForTesting(file.get()), (Pairs{{"name", "value"}}));
    // Null means the marker does not exist, so nothing in the name was run.
    EXPECT_EQ(std::fopen(marker.file("ran").c_str(), "r"), nullptr);
}

// Only an empty path or exactly "-" stands for standard input; a relative path that begins with
// '-' is a file, also when it goes to the preprocessor.
TEST(ParamFileLines, OnlyAnEmptyPathOrADashReadsStandardInput) {
    TempDirectory dir;
    // A directory named -cfg, so the relative path starts with '-'.
    WriteFile(dir.file("-cfg/params.cfg"), "file value\n");
    WriteFile(dir.file("stdin.txt"), "stdin value\n");
    ScopedEnv pp("PC_PP", "cat");
    ScopedEnv opts("PC_PPOPTS", std::nullopt);
    struct Case {
        const char *path;
        int preprocess;
        const char *symbols;
    };
    // Trace: "-cfg/params.cfg" yields "file=value" with and without the preprocessor, while "-"
    // and "" yield the contents of stdin.txt.
    const Case cases[] = {{"-cfg/params.cfg", 0, "file=value\n"},
                          {"-cfg/params.cfg", 1, "file=value\n"},
                          {"-", 0, "stdin=value\n"},
                          {"", 0, "stdin=value\n"},
                          {"", 1, "stdin=value\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.preprocess ? " preprocessed" : ""));
        // chdir and freopen happen in a child, so the test process keeps its directory and its
        // standard input; exit 2 marks a failed setup and exit 1 a failed open.
        ChildOutput child = RunInChild([&] {
            if (chdir(dir.path().c_str()) != 0 ||
                !std::freopen(dir.file("stdin.txt").c_str(), "r", stdin))
                return 2;
            ConfigFile *file = open_config(c.path, c.preprocess);
            if (!file)
                return 1;
            // Each pair is printed as name=value on a line of its own, and the parent compares
            // that text with the case.
            for (const auto &[name, value] : ConfigSymbolsForTesting(file))
                std::printf("%s=%s\n", name.c_str(), value.c_str());
            close_config(file);
            return 0;
        });
        EXPECT_EQ(child.exitStatus, 0);
        EXPECT_EQ(child.out, c.symbols);
    }
}

// ---------------------------------------------------------------------------------------------
// Binding

// Storage for every type, with recognisable initial values.
struct Storage {
    // Each scalar starts at 7, so an unchanged 7 in a result means the binding stored nothing.
    char c = 7;
    short s = 7;
    int i = 7;
    float f = 7;
    double d = 7;
    // Four bytes, the same limit the descriptor passes, so "abcdef" is stored as "abc" plus its
    // terminator.
    char text[4] = "ini";
    // The array types store a pointer here; BindAndShow releases them afterwards.
    short *shorts = nullptr;
    int *ints = nullptr;
    float *floats = nullptr;
    double *doubles = nullptr;
};

// Shows "count:[v0,v1,...]", or "count:none" when no array was stored; for example, three shorts
// 1, 2 and -3 give "3:[1,2,-3]".
template <typename T>
std::string ArrayText(const T *values, int count) {
    std::ostringstream out;
    out << count << ":";
    if (!values)
        return out.str() + "none";
    out << "[";
    for (int i = 0; i < count; ++i)
        out << (i ? "," : "") << values[i];
    return out.str() + "]";
}

// Binds the text to a descriptor named X of the type and describes what was stored.
std::string BindAndShow(int type, const std::string &text, int &flag, std::string &messages) {
    ParamFile file("X " + text + "\n");
    Storage st;
    // Stays null for PC_ALLOC_STRING, PC_STRING_LIST and unknown types, whose results come back in
    // the descriptor's value field instead.
    void *address = nullptr;
    switch (type) {
        case PC_CHAR:
            address = &st.c;
            break;
        case PC_SHORT:
            address = &st.s;
            break;
        case PC_INT:
            address = &st.i;
            break;
        case PC_FLOAT:
            address = &st.f;
            break;
        case PC_DOUBLE:
            address = &st.d;
            break;
        case PC_STRING:
            address = st.text;
            break;
        case PC_SHORT_ARRAY:
            address = &st.shorts;
            break;
        case PC_INT_ARRAY:
            address = &st.ints;
            break;
        case PC_FLOAT_ARRAY:
            address = &st.floats;
            break;
        case PC_DOUBLE_ARRAY:
            address = &st.doubles;
            break;
        default:
            break;
    }
    // One descriptor named X with flag 1 and the text buffer's size, then an entry with a null
    // name that ends the table.
    ConfigParam table[] = {{"X", type, address, 1, 0, sizeof st.text},
                           {nullptr, 0, nullptr, 0, 0, 0}};
    Parse(file.get(), nullptr, table, &messages);
    // Read back because binding negates the flag: 1 becomes -1 once the descriptor is bound.
    flag = table[0].flag;
    std::ostringstream out;
    switch (type) {
        case PC_CHAR:
            out << static_cast<int>(st.c);
            break;
        case PC_SHORT:
            out << st.s;
            break;
        case PC_INT:
            out << st.i;
            break;
        case PC_FLOAT:
            out << st.f;
            break;
        case PC_DOUBLE:
            out << st.d;
            break;
        case PC_STRING:
            out << st.text;
            break;
        case PC_ALLOC_STRING: {
            // For an allocated string the binding leaves the new text in value; it is released
            // here once it has been shown.
            char *copy = static_cast<char *>(table[0].value);
            out << (copy ? copy : "none");
            delete[] copy;
            break;
        }
        case PC_SHORT_ARRAY:
            out << ArrayText(st.shorts, table[0].count);
            break;
        case PC_INT_ARRAY:
            out << ArrayText(st.ints, table[0].count);
            break;
        case PC_FLOAT_ARRAY:
            out << ArrayText(st.floats, table[0].count);
            break;
        case PC_DOUBLE_ARRAY:
            out << ArrayText(st.doubles, table[0].count);
            break;
        case PC_STRING_LIST: {
            char **list = static_cast<char **>(table[0].value);
            out << table[0].count << ":";
            if (!list) {
                out << "none";
            } else {
                out << "[";
                for (int i = 0; i < table[0].count; ++i)
                    out << (i ? "|" : "") << list[i];
                out << "]";
            }
            // The list is released with its count after it has been shown.
            FreeConfigList(list, table[0].count);
            break;
        }
        default:
            out << "unbound";
            break;
    }
    // Arrays stored through the Storage pointers are released here; they stay null when nothing
    // was stored.
    delete[] st.shorts;
    delete[] st.ints;
    delete[] st.floats;
    delete[] st.doubles;
    return out.str();
}

TEST(ParamFileBinding, TypedValuesAndTheirMessages) {
    const std::string P = "parse_config: ";
    struct Case {
        int type;
        const char *text;
        const char *stored;
        int flag;  // after the call: -1 marked, 1 not marked
        std::string messages;
    };
    // Traces: for PC_CHAR, "255" keeps only its low byte, which shows as -1, while "256" is
    // refused and the flag stays 1. For PC_SHORT, "65536" is reported out of range, yet the flag
    // still becomes -1 and 7 stays in place. In "1 70000 3" the bad element is stored as 0 and the
    // count stays 3, while "1 x 3" stops at x with one value.
    const Case cases[] = {
        {PC_CHAR, "'x'", "120", -1, ""},
        {PC_CHAR, "65", "65", -1, ""},
        {PC_CHAR, "0x41", "65", -1, ""},
        {PC_CHAR, "-1", "-1", -1, ""},
        {PC_CHAR, "255", "-1", -1, ""},  // low byte
        {PC_CHAR, "256", "7", 1, P + "Value out of range for char in\n\tX\n"},
        {PC_CHAR, "abc", "7", 1, P + "Expected a char in\n\tX\n"},
        {PC_SHORT, "12", "12", -1, ""},
        {PC_SHORT, "010", "8", -1, ""},  // octal
        {PC_SHORT, "-300 trailing", "-300", -1, ""},
        {PC_SHORT, "65536", "7", -1, P + "Value out of range for short in\n\tX\n"},
        {PC_SHORT, "1x", "7", 1, P + "Expected an short for\n\tX -> 1x\n"},
        {PC_INT, "-42", "-42", -1, ""},
        {PC_INT, "0x10", "16", -1, ""},
        {PC_INT, "4294967296", "7", -1, P + "Value out of range for int in\n\tX\n"},
        {PC_INT, "abc", "7", 1, P + "Expected an int for\n\tX -> abc\n"},
        {PC_FLOAT, "1.5", "1.5", -1, ""},
        {PC_FLOAT, "1e-50", "0", -1, ""},
        {PC_FLOAT, "1e39", "7", -1, P + "Value out of range for float in\n\tX\n"},
        {PC_FLOAT, "x", "7", 1, P + "Expected a float in\n\tX -> x\n"},
        {PC_DOUBLE, "1e39", "1e+39", -1, ""},
        {PC_DOUBLE, "2.5x", "7", 1, P + "Expected a double in\n\tX -> 2.5x\n"},
        {PC_STRING, "\"ab\" ignored", "ab", -1, ""},
        {PC_STRING, "\"abcdef\"", "abc", -1, ""},  // cut to the 4-byte buffer
        {PC_STRING, "ab", "ini", 1, P + "Expected a string for\n\tX -> ab\n"},
        {PC_STRING, "\"open", "ini", 1, P + "Unbalanced quotes for\n\tX -> open\n"},
        {PC_ALLOC_STRING, "\"a longer text\"", "a longer text", -1, ""},
        {PC_ALLOC_STRING, "\"\"", "", -1, ""},
        {PC_SHORT_ARRAY, "1 2  -3", "3:[1,2,-3]", -1, ""},
        {PC_SHORT_ARRAY, "1 70000 3", "3:[1,0,3]", -1,
         P + "Value(s) out of range for a short:\n\tX[1] -> 70000\n"},
        {PC_SHORT_ARRAY, "1 x 3", "1:[1]", -1, P + "Expected an short value for\n\tX[1] -> x\n"},
        {PC_SHORT_ARRAY, "x", "0:none", 1, P + "Expected an short value for\n\tX[0] -> x\n"},
        {PC_INT_ARRAY, "0x10 -2 07", "3:[16,-2,7]", -1, ""},
        {PC_INT_ARRAY, "1\t2", "1:[1]", -1, ""},  // split at blanks only; a tab ends a number
        {PC_FLOAT_ARRAY, "1.5 1e39 2", "2:[1.5,2]", -1,
         P + "Value out of range for float in\n\tX\n"},
        {PC_FLOAT_ARRAY, "1 y", "1:[1]", -1, P + "Expected a float value for\n\tX[1] -> y\n"},
        {PC_DOUBLE_ARRAY, "1e308 1e309 -2", "2:[1e+308,-2]", -1,
         P + "Value out of range for double in\n\tX\n"},
        {PC_DOUBLE_ARRAY, "y", "0:none", 1, P + "Expected a float value for\n\tX[0] -> y\n"},
        {PC_STRING_LIST, "\"a\" \"b*\" \"c\"", "3:[a|b|c]", -1, ""},
        {PC_STRING_LIST, "\"a\"\"b\"\t\"\"", "3:[a|b|]", -1, ""},
        {PC_STRING_LIST, "\"a b\" \"*\"", "2:[a b|]", -1, ""},
        {PC_STRING_LIST, "\"a\" \"b", "1:[a]", -1, P + "Unbalanced quotes for\n\tX[1] -> b\n"},
        {PC_STRING_LIST, "\"a\" x \"c\"", "2:[a|c]", -1,
         P + "Expected a string for\n\tX[1] -> x \"c\"\n"},
        {PC_STRING_LIST, "x", "0:none", 1, P + "Expected a string for\n\tX[0] -> x\n"},
        {0, "1", "unbound", 1, P + "Unknown type expected in X\n"},
        {12, "1", "unbound", 1, P + "Unknown type expected in X\n"},
        {14, "1", "unbound", 1, P + "Unknown type expected in X\n"},
    };
    // In float and double arrays an out-of-range element is left out, so "1.5 1e39 2" binds two
    // values; the unknown type numbers bind nothing at all.
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ": " + c.text);
        int flag = 0;
        std::string messages;
        // BindAndShow gives each case a new file and new storage.
        EXPECT_EQ(BindAndShow(c.type, c.text, flag, messages), c.stored);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(ParamFileBinding, OccurrencesBindInFileOrder) {
    // Two lines with the same name, read in file order.
    ParamFile file("N \"first\"\nN \"second\"\n");
    // Two descriptors with the same name take the first and the second occurrence in turn; a flag
    // of 2 marks each one required and becomes -2 once it is bound.
    ConfigParam table[] = {{"N", PC_ALLOC_STRING, nullptr, 2, 0, 0},
                           {"N", PC_ALLOC_STRING, nullptr, 2, 0, 0},
                           {nullptr, 0, nullptr, 0, 0, 0}};
    std::string messages;
    EXPECT_EQ(Parse(file.get(), nullptr, table, &messages), 0);
    ASSERT_TRUE(table[0].value && table[1].value);
    EXPECT_STREQ(static_cast<char *>(table[0].value), "first");
    EXPECT_STREQ(static_cast<char *>(table[1].value), "second");
    EXPECT_EQ(table[0].flag, -2);
    // The value of the last entry is null, so deleting it does nothing.
    for (auto &p : table)
        delete[] static_cast<char *>(p.value);

    // Every occurrence is bound: a third attempt finds nothing.
    ConfigParam again[] = {{"N", PC_ALLOC_STRING, nullptr, 2, 0, 0},
                           {nullptr, 0, nullptr, 0, 0, 0}};
    // The file remembers which occurrences were taken, so this call finds no free N and returns
    // -1.
    EXPECT_EQ(Parse(file.get(), nullptr, again, &messages), -1);
    EXPECT_EQ(messages, "parse_config: undefined symbol(s)\n\tN\n");

    // After reset_config the first occurrence binds again.
    reset_config(file.get());
    // The flag is set back to 2 so that the descriptor is bound again, since negative flags are
    // passed over.
    again[0].flag = 2;
    EXPECT_EQ(Parse(file.get(), nullptr, again, &messages), 0);
    EXPECT_STREQ(static_cast<char *>(again[0].value), "first");
    delete[] static_cast<char *>(again[0].value);
}

TEST(ParamFileBinding, UnknownTypeTakesTheOccurrenceAndBindsNothing) {
    ParamFile file("N 1\nN 2\n");
    int n = 0;
    ConfigParam table[] = {{"N", 12, &n, 2, 0, 0},
                           {"N", PC_INT, &n, 2, 0, 0},
                           {"M", 0, &n, 2, 0, 0},
                           {nullptr, 0, nullptr, 0, 0, 0}};
    std::string messages;
    // The unknown type is reported when its symbol is bound; the next descriptor gets the
    // second occurrence; a missing symbol of any type is undefined.
    EXPECT_EQ(Parse(file.get(), nullptr, table, &messages), -1);
    EXPECT_EQ(messages,
              "parse_config: Unknown type expected in N\n"
              "parse_config: undefined symbol(s)\n\tM\n");
    // n ends as 2: the first occurrence went to the unknown type, and the PC_INT descriptor bound
    // the second.
    EXPECT_EQ(n, 2);
    // The flag of the unknown-type descriptor stays 2, since nothing was bound for it.
    EXPECT_EQ(table[0].flag, 2);
    EXPECT_EQ(table[1].flag, -2);
}

TEST(ParamFileBinding, FlagsPrefixesAndMissingSymbols) {
    // The prefix "p." goes before each descriptor name, so A matches "p.A" and the line "A 10"
    // without the prefix is left alone.
    ParamFile file("p.A 1\np.B 2\np.C 3\nA 10\n");
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    // Flag meanings shown by the results: 2 is required, 1 is optional, 0 is bound without
    // marking, and a negative flag is skipped.
    ConfigParam table[] = {{"A", PC_INT, &a, 2, 0, 0},    {"B", PC_INT, &b, 0, 0, 0},
                           {"C", PC_INT, &c, -1, 0, 0},   {"M1", PC_INT, &d, 2, 0, 0},
                           {"M2", PC_INT, &e, 1, 0, 0},   {"M3", PC_INT, &e, 2, 0, 0},
                           {nullptr, 0, nullptr, 0, 0, 0}};
    std::string messages;
    EXPECT_EQ(Parse(file.get(), "p.", table, &messages), -1);
    // The header once, then every missing required name in full.
    EXPECT_EQ(messages, "parse_config: undefined symbol(s)\n\tp.M1\n\tp.M3\n");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 0);  // negative flag: skipped
    EXPECT_EQ(table[0].flag, -2);
    EXPECT_EQ(table[1].flag, 0);  // a flag of 0 is never negated
    EXPECT_EQ(table[4].flag, 1);  // missing optional: untouched

    // A second call with the same table passes over the marked descriptor.
    a = 0;
    // A copy of table[0], whose flag is now -2, so the call skips it and a stays 0.
    ConfigParam second[] = {table[0], {nullptr, 0, nullptr, 0, 0, 0}};
    EXPECT_EQ(Parse(file.get(), nullptr, second, &messages), 0);
    EXPECT_EQ(a, 0);
    second[0].flag = 2;
    // With the flag at 2 again and no prefix, the descriptor matches the line "A 10".
    EXPECT_EQ(Parse(file.get(), nullptr, second, &messages), 0);
    EXPECT_EQ(a, 10);
}

}  // namespace
