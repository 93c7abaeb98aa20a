#include "util/utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "child_output.h"
#include "test_env.h"

namespace {

using pallasite::testing::ReadFile;
using pallasite::testing::RunInChild;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// ---------------------------------------------------------------------------------------------
// cmpTime

TEST(CmpTime, OrdersByYearThenDayThenMillisecond) {
    struct Case {
        int a[3];
        int b[3];
        int expected;
    };
    const Case cases[] = {
        {{2000, 10, 5}, {2000, 10, 5}, 0},
        {{2000, 10, 5}, {2000, 9, 999999}, 1},  // the day outranks the milliseconds
        {{2000, 9, 999999}, {2000, 10, 5}, -1},
        {{1999, 365, 86399999}, {2000, 1, 0}, -1},  // the year outranks both
        {{2001, 1, 0}, {2000, 366, 86399999}, 1},
        {{2000, 10, 4}, {2000, 10, 5}, -1},
        {{2000, 10, 6}, {2000, 10, 5}, 1},
        {{-1, 0, 0}, {0, 0, 0}, -1},
        {{2000, 10, -5}, {2000, 10, 5}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a[0] << "/" << c.a[1] << "/" << c.a[2] << " vs "
                                        << c.b[0] << "/" << c.b[1] << "/" << c.b[2]);
        EXPECT_EQ(cmpTime(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.expected);
        // Swapping the arguments swaps the answer.
        EXPECT_EQ(cmpTime(c.b[0], c.b[1], c.b[2], c.a[0], c.a[1], c.a[2]), -c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// ParseFields

// A stream over a small text file in a temporary directory.
class ParseFieldsTest : public ::testing::Test {
  protected:
    FILE *Open(const std::string &text) {
        const std::string path = dir_.file("block" + std::to_string(files_.size()) + ".txt");
        WriteFile(path, text);
        FILE *f = std::fopen(path.c_str(), "r");
        EXPECT_NE(f, nullptr);
        files_.emplace_back(f, &std::fclose);
        return f;
    }
    std::string Rest(FILE *f) {
        std::string out;
        for (int c; (c = std::getc(f)) != EOF;)
            out += static_cast<char>(c);
        return out;
    }

    TempDirectory dir_;
    std::vector<std::unique_ptr<FILE, int (*)(FILE *)>> files_;
};

// Records every call of its setter: (offset, value token or "<null>").
struct CallLog {
    std::vector<std::pair<int, std::string>> calls;
};

void *RecordingSetter(FILE *, char *value, void *base, int offset) {
    static_cast<CallLog *>(base)->calls.emplace_back(offset, value ? value : "<null>");
    return base;
}

TEST_F(ParseFieldsTest, CallsOnlyKnownKeywordsAndStopsAfterEnd) {
    FILE *f = Open("# note\nPROJECT 3\nUNKNOWN 1\nEND\nPROJECT 9\n");
    const FieldDesc table[] = {{"PROJECT", 7, RecordingSetter}, {nullptr, 0, nullptr}};
    CallLog log;
    EXPECT_EQ(ParseFields(f, &log, table), 0);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0], std::make_pair(7, std::string("3")));
    // The END line is consumed; the stream stands at the next line.
    EXPECT_EQ(Rest(f), "PROJECT 9\n");
}

TEST_F(ParseFieldsTest, LineShapes) {
    struct Case {
        const char *text;
        std::vector<std::pair<int, std::string>> calls;
    };
    const Case cases[] = {
        {"A 1\nB 2\n", {{1, "1"}, {2, "2"}}},       // end of stream ends the block
        {"A:5\n", {{1, "5"}}},                      // ':' separates
        {"\t A \t 6 \r\n", {{1, "6"}}},             // tabs, blanks, carriage return
        {"A\n", {{1, "<null>"}}},                   // keyword without value
        {"\n   \n#A 1\n# A 2\nA 3\n", {{1, "3"}}},  // empty, blank and comment lines
        {"a 1\nAA 1\nA 4\n", {{1, "4"}}},           // exact, case-sensitive keywords
        {"IGNORED 1\nA 2\n", {{1, "2"}}},           // a row without setter is accepted
        {"A 1\nEND of block\nA 2\n", {{1, "1"}}},   // END is the first token only
        {"A 1 END\nB END\nA 2\n", {{1, "1"}, {2, "END"}, {1, "2"}}},
        {"A x\r\nEND\r\nA y\n", {{1, "x"}}},  // CRLF lines
        {"A 1\nA 2", {{1, "1"}, {1, "2"}}},   // last line without newline
    };
    const FieldDesc table[] = {{"A", 1, RecordingSetter},
                               {"B", 2, RecordingSetter},
                               {"IGNORED", 3, nullptr},
                               {"A", 9, RecordingSetter},  // shadowed by the first A row
                               {nullptr, 0, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CallLog log;
        ParseFields(Open(c.text), &log, table);
        EXPECT_EQ(log.calls, c.calls);
    }
}

TEST_F(ParseFieldsTest, CountedReportsEndLinesAndRows) {
    const FieldDesc table[] = {{"A", 1, RecordingSetter},
                               {"B", 2, RecordingSetter},
                               {"SKIP", 3, nullptr},
                               {nullptr, 0, nullptr}};
    struct Case {
        std::string text;
        bool endMet;
        int lines;
        std::vector<int> rowLines;
        const char *rest;
    };
    const Case cases[] = {
        {"A 1\n\n# c\nB 2\nA 3\nEND\nA 4\n", true, 6, {5, 4, 0}, "A 4\n"},
        {"A 1\nB 2", false, 2, {1, 2, 0}, ""},  // the stream ends first
        {"", false, 0, {0, 0, 0}, ""},
        {"SKIP 1\nEND\n", true, 2, {0, 0, 0}, ""},  // a row without setter sets nothing
        {std::string(2000, 'x') + "\nB 1\r\nEND\r\n", true, 3, {0, 2, 0}, ""},  // long line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        CallLog log;
        ParseFieldsCount count;
        count.lines = 99;  // reset by the call
        FILE *f = Open(c.text);
        EXPECT_EQ(ParseFieldsCounted(f, &log, table, &count), 0);
        EXPECT_EQ(count.endMet, c.endMet);
        EXPECT_EQ(count.lines, c.lines);
        EXPECT_EQ(count.rowLines, c.rowLines);
        EXPECT_EQ(Rest(f), c.rest);
    }
    // Without a count it reads as ParseFields does.
    CallLog log;
    ParseFieldsCounted(Open("A 1\nEND\n"), &log, table, nullptr);
    EXPECT_EQ(log.calls.size(), 1u);
}

// A bounded read stops after maxLines lines or maxBytes bytes with limitMet; a line the byte
// bound cuts is counted but not taken, and the stream is left where the read stopped.
TEST_F(ParseFieldsTest, CountedReadStopsAtItsBounds) {
    const FieldDesc table[] = {{"A", 1, RecordingSetter}, {nullptr, 0, nullptr}};
    struct Case {
        int maxLines;
        size_t maxBytes;
        bool endMet, limitMet;
        int lines;
        size_t bytes;
        size_t calls;
        const char *rest;
    };
    // "A 1\n" is 4 bytes, "A 22\n" 5, "END\n" 4: 13 in all.
    const Case cases[] = {
        {INT_MAX, SIZE_MAX, true, false, 3, 13, 2, "x\n"},    // no bound (the defaults)
        {3, 13, true, false, 3, 13, 2, "x\n"},                // bounds that the block fits
        {2, 99, false, true, 2, 9, 2, "END\nx\n"},            // two lines read, the third not
        {9, 7, false, true, 2, 7, 1, "2\nEND\nx\n"},          // "A 2" cut after 3 of its 5 bytes
        {9, 4, false, true, 2, 4, 1, "A 22\nEND\nx\n"},       // the bound met at a line's start
        {9, 0, false, true, 1, 0, 0, "A 1\nA 22\nEND\nx\n"},  // nothing may be read
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.maxLines << " " << c.maxBytes);
        CallLog log;
        ParseFieldsCount count;
        count.maxLines = c.maxLines;
        count.maxBytes = c.maxBytes;
        FILE *f = Open("A 1\nA 22\nEND\nx\n");
        ParseFieldsCounted(f, &log, table, &count);
        EXPECT_EQ(count.endMet, c.endMet);
        EXPECT_EQ(count.limitMet, c.limitMet);
        EXPECT_EQ(count.lines, c.lines);
        EXPECT_EQ(count.bytes, c.bytes);
        EXPECT_EQ(log.calls.size(), c.calls);
        EXPECT_EQ(Rest(f), c.rest);
    }
}

TEST_F(ParseFieldsTest, UntilTakesItsOwnEndKeyword) {
    FILE *f = Open("A 1\nEND\nA 2\nSTOP\nA 3\n");
    const FieldDesc table[] = {{"A", 1, RecordingSetter}, {nullptr, 0, nullptr}};
    CallLog log;
    EXPECT_EQ(ParseFieldsUntil(f, &log, table, "STOP"), 0);
    EXPECT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(Rest(f), "A 3\n");
    ASSERT_NE(ParseFieldsEndKeyword(), nullptr);
    EXPECT_STREQ(*ParseFieldsEndKeyword(), "END");
}

struct Record {
    char ch;
    short sh;
    int in;
    float fl;
    double db;
    char *str;
    char text[kParseFieldTextSize];
    char guard[16];
};

const FieldDesc kRecordTable[] = {
    {"CHAR", static_cast<int>(offsetof(Record, ch)), ParseFieldChar},
    {"SHORT", static_cast<int>(offsetof(Record, sh)), ParseFieldShort},
    {"INT", static_cast<int>(offsetof(Record, in)), ParseFieldInt},
    {"FLOAT", static_cast<int>(offsetof(Record, fl)), ParseFieldFloat},
    {"DOUBLE", static_cast<int>(offsetof(Record, db)), ParseFieldDouble},
    {"STRING", static_cast<int>(offsetof(Record, str)), ParseFieldString},
    {"TEXT", static_cast<int>(offsetof(Record, text)), ParseFieldText},
    {nullptr, 0, nullptr},
};

class RecordTest : public ParseFieldsTest {
  protected:
    RecordTest() {
        std::memset(&rec_, 0, sizeof rec_);
        std::memset(rec_.guard, 'G', sizeof rec_.guard);
    }
    ~RecordTest() override { std::free(rec_.str); }
    void Parse(const std::string &text) { ParseFields(Open(text), &rec_, kRecordTable); }
    bool GuardIntact() const {
        for (char c : rec_.guard)
            if (c != 'G')
                return false;
        return true;
    }
    Record rec_;
};

TEST_F(RecordTest, NumericSettersReadAsAtoiAndAtof) {
    Parse("CHAR 65\nSHORT -1234\nINT 70000x\nFLOAT 2.5e3\nDOUBLE -0.125\nEND\n");
    EXPECT_EQ(rec_.ch, 65);
    EXPECT_EQ(rec_.sh, -1234);
    EXPECT_EQ(rec_.in, 70000);  // trailing junk is ignored as atoi does
    EXPECT_FLOAT_EQ(rec_.fl, 2500.0f);
    EXPECT_DOUBLE_EQ(rec_.db, -0.125);

    // No value token, or a token that is no number: 0.
    Parse("CHAR\nSHORT\nINT abc\nFLOAT\nDOUBLE x\nEND\n");
    EXPECT_EQ(rec_.ch, 0);
    EXPECT_EQ(rec_.sh, 0);
    EXPECT_EQ(rec_.in, 0);
    EXPECT_EQ(rec_.fl, 0.0f);
    EXPECT_EQ(rec_.db, 0.0);

    // Out of range: no undefined behaviour; a float beyond its range is an infinity.
    Parse("INT 99999999999999999999\nFLOAT 1e300\nEND\n");
    EXPECT_TRUE(std::isinf(rec_.fl) && rec_.fl > 0);
}

TEST_F(RecordTest, StringSetterTakesRestOfLineAndReplacesOldCopy) {
    Parse("STRING My long text\n");
    ASSERT_NE(rec_.str, nullptr);
    EXPECT_STREQ(rec_.str, "My long text\n");  // the final newline comes with it
    Parse("STRING text\n");  // the old copy is freed (checked by the leak sanitizer)
    EXPECT_STREQ(rec_.str, "text");
    Parse("STRING:\tA: B\n");
    EXPECT_STREQ(rec_.str, "A  B\n");  // the separator cut by the reader comes back as a blank
    Parse("STRING\n");
    EXPECT_STREQ(rec_.str, "");
}

TEST_F(RecordTest, TextSetterIsBoundedToItsBuffer) {
    Parse("TEXT short words\n");
    EXPECT_STREQ(rec_.text, "short words\n");
    Parse("TEXT\n");
    EXPECT_STREQ(rec_.text, "");

    const std::string longValue(600, 'v');
    Parse("TEXT " + longValue + "\n");
    EXPECT_EQ(std::string(rec_.text), longValue.substr(0, kParseFieldTextSize - 1));
    EXPECT_TRUE(GuardIntact());
}

TEST_F(RecordTest, ShortLineAfterLongOneGetsNoLeftovers) {
    // The second line has no newline: its value token ends at the end of the text. Nothing of
    // the longer line read before may be pasted back behind it.
    Parse("STRING a b c d e f g\nSTRING x");
    EXPECT_STREQ(rec_.str, "x");
}

TEST_F(RecordTest, OverlongLineIsCutAndItsRestIgnored) {
    // The first line is longer than the reader's 1023 characters; what follows the cut must not
    // be read as a line of its own (here it would end the block early).
    std::string first = "TEXT ";
    first += std::string(1023 - first.size(), 'x');
    first += "END and more text\n";
    Parse(first + "INT 7\nEND\n");
    EXPECT_EQ(rec_.in, 7);
    EXPECT_EQ(std::strlen(rec_.text), kParseFieldTextSize - 1);
    EXPECT_TRUE(GuardIntact());

    // A cut in the middle of the keyword line: the keyword still counts, nothing else does.
    Parse("INT 12 " + std::string(3000, ' ') + "INT 99\nEND\n");
    EXPECT_EQ(rec_.in, 12);
}

// ---------------------------------------------------------------------------------------------
// untok, TrimEndNumber

// A line buffer as the keyword reader keeps it: the text followed by two zero bytes.
std::vector<char> LineBuffer(const std::string &text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 2, '\0');
    return buffer;
}

TEST(Untok, PutsTheRestOfTheLineBack) {
    struct Case {
        const char *line;
        int token;  // 0-based index of the token handed to untok
        const char *expected;
    };
    const Case cases[] = {
        {"TITLE My long text\n", 1, "My long text\n"},
        {"TITLE My long text\n", 3, "text"},
        {"TITLE text", 1, "text"},
        {"A:B C\n", 1, "B C\n"},
        {"A\tB\tC", 1, "B C"},  // the separator comes back as a blank
        {"A B  C", 1, "B  C"},  // strtok cut only the first blank
        {"A B ", 1, "B"},       // only the separator was left: nothing to put back
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<char> buffer = LineBuffer(c.line);
        char *save = nullptr;
        char *token = strtok_r(buffer.data(), " \t\n\r:", &save);
        for (int i = 0; i < c.token; ++i)
            token = strtok_r(nullptr, " \t\n\r:", &save);
        ASSERT_NE(token, nullptr);
        EXPECT_STREQ(untok(token), c.expected);
    }
    EXPECT_EQ(untok(nullptr), nullptr);
}

TEST(TrimEndNumber, CutsTheTrailingNumber) {
    struct Case {
        const char *input;
        const char *text;    // the string after the call
        const char *result;  // the returned text
        int value;           // atoi of the result
    };
    const Case cases[] = {
        {"speed 12", "speed", "12", 12},
        {"speed   12", "speed", "  12", 12},
        {"speed 12  \n", "speed", "12  \n", 12},
        {"speed \t 12", "speed", "\t 12", 12},
        {"speed -3", "speed", "-3", -3},
        {"2000123 10 20 30 50700", "2000123 10 20 30", "50700", 50700},
        {"nostring 0", "nostring", "0", 0},
        {" 12", "", "12", 12},
        {"speed", "speed", "", 0},
        {"speed  ", "speed  ", "", 0},
        {"speed12", "speed12", "", 0},
        {"12", "12", "", 0},
        {"", "", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
        std::vector<char> buffer = LineBuffer(c.input);
        char *result = TrimEndNumber(buffer.data());
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(buffer.data(), c.text);
        EXPECT_STREQ(result, c.result);
        EXPECT_EQ(std::atoi(result), c.value);
        // The result always lies within the original text.
        EXPECT_LE(result, buffer.data() + std::strlen(c.input));
    }
    EXPECT_EQ(TrimEndNumber(nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Lines and strings

TEST(Mfgets, ReadsLinesInPartsAndDropsOnlyTheNewline) {
    TempDirectory dir;
    const std::string path = dir.file("lines.txt");
    WriteFile(path, "abcdefgh\nxy\r\n\nlast");
    FILE *f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buffer[5];
    std::vector<std::string> lines;
    while (mfgets(buffer, sizeof buffer, f))
        lines.emplace_back(buffer);
    // A line longer than size - 1 comes in parts; the part that ends before the newline keeps
    // everything, and the newline then comes back as an empty line of its own.
    EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "efgh", "", "xy\r", "", "last"}));
    std::fclose(f);

    EXPECT_EQ(mfgets(nullptr, 5, stdin), nullptr);
    EXPECT_EQ(mfgets(buffer, 0, stdin), nullptr);
}

TEST(StringHelpers, LastCharacterFirstNonWhiteAndBaseName) {
    char word[] = "abc";
    char empty[] = "";
    EXPECT_EQ(strlast(word), word + 2);
    EXPECT_EQ(strlast(empty), nullptr);
    EXPECT_EQ(strlast(nullptr), nullptr);

    char padded[] = " \t\n x y";
    char blank[] = "  \t";
    EXPECT_EQ(PastWhite(padded), padded + 4);
    EXPECT_EQ(PastWhite(blank), blank + 3);
    EXPECT_EQ(PastWhite(nullptr), nullptr);

    struct Case {
        const char *path;
        const char *base;
    };
    const Case cases[] = {{"/a/b/file.cfg", "file.cfg"},
                          {"file.cfg", "file.cfg"},
                          {"dir/", ""},
                          {"/", ""},
                          {"", ""},
                          {"a//b", "b"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const char *base = pallasite::basename(c.path);
        EXPECT_STREQ(base, c.base);
        EXPECT_GE(base, c.path);  // a pointer into the path, nothing allocated
        EXPECT_LE(base, c.path + std::strlen(c.path));
    }
    EXPECT_EQ(pallasite::basename(static_cast<const char *>(nullptr)), nullptr);
    char mutablePath[] = "x/y";
    EXPECT_EQ(pallasite::basename(mutablePath), mutablePath + 2);
}

// ---------------------------------------------------------------------------------------------
// String and integer arrays

TEST(Arrays, StringArrayHasZeroedSlotsAndANullEnd) {
    char **array = MallocStrArray(3, 4);
    ASSERT_NE(array, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(array[i], nullptr);
        for (int j = 0; j <= 4; ++j)
            EXPECT_EQ(array[i][j], '\0');
        std::strcpy(array[i], "wxyz");  // length characters and the terminator fit
    }
    EXPECT_EQ(array[3], nullptr);
    FreeStrArray(array, 3);

    // Count 0: only the null slot; FreeStrArray with count 0 does nothing, and nothing leaks.
    char **none = MallocStrArray(0, 10);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], nullptr);
    FreeStrArray(none, 0);
    FreeStrArray(nullptr, 3);

    EXPECT_EQ(MallocStrArray(-1, 4), nullptr);
    EXPECT_EQ(MallocStrArray(2, -1), nullptr);
}

TEST(Arrays, IntegerArraysAreZeroed) {
    int **arrays = MallocIntArrays(2, 3);
    ASSERT_NE(arrays, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(arrays[i], nullptr);
        for (int j = 0; j <= 3; ++j)
            EXPECT_EQ(arrays[i][j], 0);
        arrays[i][3] = 7;
    }
    EXPECT_EQ(arrays[2], nullptr);
    FreeIntArrays(arrays, 2);

    int **empty = MallocIntArrays(0, 3);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], nullptr);
    FreeIntArrays(empty, 0);
    EXPECT_EQ(MallocIntArrays(-2, 3), nullptr);
}

// ---------------------------------------------------------------------------------------------
// MakeFileDir

bool IsDirectory(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(MakeFileDir, MakesTheMissingDirectoriesOfAPath) {
    TempDirectory dir;
    struct Case {
        std::string path;
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {dir.file("file.db"), {}},
        {dir.file("a/b/c/file.db"), {"a", "a/b", "a/b/c"}},
        {dir.file("a/b/d/"), {"a/b/d"}},
        {dir.file("x//y/./z/file"), {"x", "x/y", "x/y/z"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const pallasite::testing::ChildOutput run =
            RunInChild([&] { return MakeFileDir(c.path.c_str()); });
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        for (const std::string &d : c.made)
            EXPECT_TRUE(IsDirectory(dir.file(d))) << d;
    }
    // A bare file name lives in the current directory.
    EXPECT_EQ(MakeFileDir("file.db"), 1);
    EXPECT_EQ(MakeFileDir("/file.db"), 1);
    EXPECT_EQ(MakeFileDir(nullptr), 0);
}

TEST(MakeFileDir, ReportsEachDirectoryThatCannotBeMade) {
    // A regular file where a directory should be: mkdir fails even for root.
    TempDirectory dir;
    WriteFile(dir.file("plain"), "not a directory\n");
    const std::string path = dir.file("plain/sub/file.db");
    const pallasite::testing::ChildOutput run =
        RunInChild([&] { return MakeFileDir(path.c_str()); });
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Couldn't create directory " + dir.file("plain") +
                           ". Using ./\nCouldn't create directory " + dir.file("plain/sub") +
                           ". Using ./\n");
    EXPECT_EQ(ReadFile(dir.file("plain")), "not a directory\n");
}

}  // namespace
