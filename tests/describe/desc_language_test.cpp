/*
 * Checks the description-language reader from outside. Each test feeds text to ParseDescBuffer, or
 * a file to ParseDescFile, under the VIDF or PIDF dialect, then inspects the returned DescNode
 * tree and what was printed on standard output. Parse bundles the reporter, the capture and the
 * parse, so each case yields both the tree and its messages. Report rebuilds the exact text the
 * reporter prints, so output is compared as whole strings. The cases cover literals, keywords,
 * comments and line counting, array sizing and its warnings, value lists that store only given
 * slots, error lines, nesting limits and the reporter's one-message-per-file rule.
 */
#include "describe/desc_language.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "stdout_capture.h"
#include "test_env.h"

namespace {

using pallasite::testing::StdoutCapture;

// What one parse leaves behind: the tree, null when the parse fails, and everything printed while
// it ran.
struct Parsed {
    std::unique_ptr<DescNode> root;
    std::string output;
};

// A fresh reporter on each call, so a parse may report even a path an earlier call already
// reported; the capture starts before the parse and finishes after it, so output holds this
// parse's messages only.
Parsed Parse(const std::string &text, const DescDialect &dialect = DescDialect::Vidf(),
             const std::string &path = "test.V.v3") {
    DescErrorReporter reporter(dialect);
    StdoutCapture capture;
    Parsed p;
    p.root = ParseDescBuffer(text, path, dialect, reporter);
    p.output = capture.Finish();
    return p;
}

std::string Report(const std::string &path, int line, const std::string &msg,
                   const std::string &token, const char *which = "VIDF") {
    return "\nError in " + path + ": Line " + std::to_string(line) + " : " + msg + " at '" + token +
           "'\n\nFix " + which + " before continuing...\n";
}

// The raw bits of a float, so FLOAT cases compare the stored word exactly; memcpy copies the bytes
// without reading a float through an integer pointer.
uint32_t Bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The first member with this name, or null; a later member of the same name is never returned.
const DescNode *Member(const DescNode *node, const std::string &name) {
    for (const auto &m : node->members)
        if (m->name == name)
            return m.get();
    return nullptr;
}

// One scalar member: its literal, how it is stored, or a syntax error.
TEST(DescLanguage, LiteralTable) {
    // word is checked for every kind but String, text only for String.
    struct Case {
        const char *type;
        const char *literal;
        bool ok;
        DescValueKind kind;
        uint32_t word;
        const char *text;
    };
    // Worked readings: "017" is 17, not octal 15; integers out of range clamp, so "0xffffffff" and
    // "99999999999" give INT_MAX; a CHAR keeps the first character of a string or the digit
    // character of a number; "+5", "-0x10", "5." and "1.e5" are refused.
    const Case cases[] = {
        {"INT", "017", true, DescValueKind::Int, 17, ""},
        {"INT", "-42", true, DescValueKind::Int, static_cast<uint32_t>(-42), ""},
        {"INT", "0x1F", true, DescValueKind::Int, 31, ""},
        {"INT", "0xffffffff", true, DescValueKind::Int, INT_MAX, ""},
        {"INT", "99999999999", true, DescValueKind::Int, INT_MAX, ""},
        {"INT", "-99999999999", true, DescValueKind::Int, static_cast<uint32_t>(INT_MIN), ""},
        {"INT", "2147483647", true, DescValueKind::Int, INT_MAX, ""},
        {"FLOAT", "1.5", true, DescValueKind::Float, Bits(1.5f), ""},
        {"FLOAT", "-.25", true, DescValueKind::Float, Bits(-0.25f), ""},
        {"FLOAT", "2e3", true, DescValueKind::Float, Bits(2000.0f), ""},
        {"FLOAT", "1.5E-2", true, DescValueKind::Float, Bits(0.015f), ""},
        {"FLOAT", "0.1", true, DescValueKind::Float, Bits(0.1f), ""},
        // An integer literal in a FLOAT member keeps its bits, and the other way round.
        {"FLOAT", "5", true, DescValueKind::Float, 5, ""},
        {"INT", "2.5", true, DescValueKind::Int, Bits(2.5f), ""},
        {"STRING", "\"a b\"", true, DescValueKind::String, 0, "a b"},
        {"STRING", "'it\"s'", true, DescValueKind::String, 0, "it\"s"},
        {"STRING", "\"\"", true, DescValueKind::String, 0, ""},
        {"STRING", "12", true, DescValueKind::String, 0, "12"},
        {"STRING", "1.50", true, DescValueKind::String, 0, "1.50"},
        {"CHAR", "\"hello\"", true, DescValueKind::Char, 'h', ""},
        {"CHAR", "7", true, DescValueKind::Char, '7', ""},
        {"INT", "/* a comment */ 3", true, DescValueKind::Int, 3, ""},
        {"INT", "1.e5", false, DescValueKind::Int, 0, ""},
        {"INT", "5.", false, DescValueKind::Int, 0, ""},
        {"INT", "+5", false, DescValueKind::Int, 0, ""},
        {"INT", "-0x10", false, DescValueKind::Int, 0, ""},
        {"INT", "x", false, DescValueKind::Int, 0, ""},
        {"int", "$5", false, DescValueKind::Int, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.literal);
        Parsed p = Parse(std::string("VIDF x {\n ") + c.type + " v = " + c.literal + ";\n}\n");
        // A refused literal is checked only for a null tree and "syntax error" somewhere in the
        // output.
        if (!c.ok) {
            EXPECT_EQ(p.root, nullptr);
            EXPECT_NE(p.output.find("syntax error"), std::string::npos) << p.output;
            continue;
        }
        ASSERT_NE(p.root, nullptr) << p.output;
        EXPECT_EQ(p.output, "");
        ASSERT_EQ(p.root->members.size(), 1u);
        const DescNode *v = p.root->members[0].get();
        ASSERT_EQ(v->values.size(), 1u);
        EXPECT_EQ(v->values[0].kind, c.kind);
        // A string's element_size is its text length: 3 for "a b", 0 for the empty string.
        if (c.kind == DescValueKind::String) {
            EXPECT_EQ(v->values[0].text, c.text);
            EXPECT_EQ(v->element_size, static_cast<int>(std::strlen(c.text)));
        } else {
            EXPECT_EQ(v->values[0].word, c.word);
        }
    }
}

TEST(DescLanguage, TreeShapeKeywordsAndNames) {
    Parsed p = Parse(
        "vidf anything {\n"
        "  struct Sensor0 { INT a = 1; float f[2] = {1.0, 2.0}; STRUCT Deep { string s = 'x'; }; "
        "};\n"
        "  Struct_x_ INT = 3;\n"  // "Struct_x_" is an identifier, not a keyword
        "}\n");
    // "Struct_x_ INT = 3;" is not a member: a syntax error at the identifier.
    EXPECT_EQ(p.root, nullptr);
    EXPECT_EQ(p.output, Report("test.V.v3", 3, "syntax error", "Struct_x_"));

    p = Parse(
        "VIDF anything { STRUCT S { INT a = 1; STRUCT D { STRING s = 'x'; }; }; CHAR c[3] = "
        "{'a','b','c'}; }");
    ASSERT_NE(p.root, nullptr) << p.output;
    EXPECT_EQ(p.root->name, "VIDF");  // the VIDF reader ignores the block's own name
    EXPECT_EQ(p.root->type, DescType::Block);
    const DescNode *s = Member(p.root.get(), "S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, DescType::Struct);
    // Each node's parent points at its enclosing block or structure, as checked again for D's
    // member.
    EXPECT_EQ(s->parent, p.root.get());
    const DescNode *d = Member(s, "D");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->members[0]->values[0].text, "x");
    EXPECT_EQ(d->members[0]->parent, d);
    const DescNode *c = Member(p.root.get(), "c");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is_array);
    // count comes from the declared size even though no values are kept.
    EXPECT_EQ(c->count, 3);
    EXPECT_TRUE(c->values.empty());  // CHAR arrays keep no values

    // The PIDF reader names the block by its identifier and knows "PIDF", not "VIDF".
    p = Parse("PIDF v2_X { INT n = 5; FLOAT f = 5; }", DescDialect::Pidf(), "x.pidf.v2");
    ASSERT_NE(p.root, nullptr) << p.output;
    EXPECT_EQ(p.root->name, "v2_X");
    // In PIDF too, FLOAT f = 5 keeps the integer's bits, so the word is 5 rather than the bits of
    // 5.0f.
    EXPECT_EQ(p.root->members[1]->values[0].word, 5u);
    // Each reader takes only its own block keyword: VIDF and "Pidf" fail under PIDF, and PIDF
    // fails under the default VIDF dialect.
    EXPECT_EQ(Parse("VIDF v { INT n = 5; }", DescDialect::Pidf(), "x.pidf.v2").root, nullptr);
    EXPECT_EQ(Parse("Pidf v { INT n = 5; }", DescDialect::Pidf(), "x.pidf.v2").root, nullptr);
    EXPECT_EQ(Parse("PIDF v { INT n = 5; }").root, nullptr);
}

TEST(DescLanguage, CommentsDollarAndLineEnds) {
    // Two comments on one line swallow what lies between them.
    Parsed p = Parse("VIDF x {\nINT a = 1; /* one */ INT b = 2; /* two */\nINT c = 3;\n}");
    // With b swallowed between the two comments, only a and c remain.
    ASSERT_NE(p.root, nullptr);
    EXPECT_EQ(p.root->members.size(), 2u);
    EXPECT_EQ(Member(p.root.get(), "b"), nullptr);

    // A block comment counts its line feeds.
    p = Parse("VIDF x {\n/* a\nb\nc */ INT a = ;\n}");
    EXPECT_EQ(p.output, Report("test.V.v3", 4, "syntax error", ";"));

    // "$" comments exist only in the PIDF reader.
    p = Parse("PIDF v2_A {\nINT a = 1; $ note\n}\n", DescDialect::Pidf(), "a.pidf.v2");
    ASSERT_NE(p.root, nullptr);
    EXPECT_EQ(p.output, "");
    p = Parse("VIDF x {\nINT a = 1; $ note\n}\n");
    EXPECT_EQ(p.root, nullptr);
    EXPECT_EQ(p.output, Report("test.V.v3", 2, "syntax error", "$"));

    // Carriage returns are not white space.
    p = Parse("VIDF x {\r\nINT a = 1;\r\n}\r\n");
    EXPECT_EQ(p.root, nullptr);
    EXPECT_EQ(p.output, Report("test.V.v3", 1, "syntax error", "\r"));

    // An unclosed string ends at the line feed, which is not counted as a line.
    p = Parse("VIDF x {\nSTRING s = \"abc\n;\nINT a = ;\n}");
    EXPECT_EQ(p.output, Report("test.V.v3", 3, "syntax error", ";"));
    p = Parse("VIDF x {\nSTRING s = \"abc\n;\n}");
    ASSERT_NE(p.root, nullptr);
    // The unclosed string's text stops before the line feed.
    EXPECT_EQ(p.root->members[0]->values[0].text, "abc");
}

TEST(DescLanguage, ArraySizes) {
    struct Case {
        const char *member;
        const DescDialect *dialect;
        std::vector<int32_t> slots;
        const char *warning;  // "" for none
    };
    // A list longer than its size keeps its last values ({1,2,3} in a[2] gives 2,3) with a
    // dialect's own warning; a shorter list is right-aligned after zeros ({1,2} in a[4] gives
    // 0,0,1,2); a text in a numeric array leaves its slot 0.
    const Case cases[] = {
        {"INT a[3] = {1, 2, 3};", &DescDialect::Vidf(), {1, 2, 3}, ""},
        {"INT a[2] = {1, 2, 3};", &DescDialect::Vidf(), {2, 3}, kDescTooSmall},
        {"INT a[2] = {1, 2, 3};", &DescDialect::Pidf(), {2, 3}, kDescPidfTooSmall},
        {"INT a[4] = {1, 2};", &DescDialect::Vidf(), {0, 0, 1, 2}, kDescTooBig},
        {"INT a[0] = {7};", &DescDialect::Vidf(), {}, kDescTooSmall},
        {"INT a[0] = {7};", &DescDialect::Pidf(), {}, kDescTooSmall},
        {"INT a[1] = {'t'};", &DescDialect::Vidf(), {0}, kDescTextForNumber},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        bool pidf = c.dialect == &DescDialect::Pidf();
        Parsed p = Parse(std::string(pidf ? "PIDF" : "VIDF") + " v2_A {\n" + c.member + "\n}",
                         *c.dialect, "f");
        ASSERT_NE(p.root, nullptr);
        const DescNode *a = p.root->members[0].get();
        std::vector<int32_t> got;
        for (const DescValue &v : a->values)
            got.push_back(v.AsInt());
        EXPECT_EQ(got, c.slots);
        // count follows the slots kept: 2 for a[2] despite three values, 0 for a[0].
        EXPECT_EQ(a->count, static_cast<int32_t>(c.slots.size()));
        if (*c.warning)
            EXPECT_EQ(p.output, Report("f", 2, c.warning,
                                       std::string(c.warning) == kDescTextForNumber ? "'t'" : "}",
                                       pidf ? "PIDF" : "VIDF"));
        else
            EXPECT_EQ(p.output, "");
    }
    // Unfilled slots of FLOAT and STRING arrays read as 0.0 and "".
    Parsed p = Parse("VIDF x { FLOAT f[3] = {1.5}; STRING s[2] = {\"z\"}; }");
    ASSERT_NE(p.root, nullptr);
    // Unfilled slots come first, so 1.5 lands in the last slot, index 2, and "z" in index 1.
    EXPECT_EQ(p.root->members[0]->values[0].AsFloat(), 0.0f);
    EXPECT_EQ(p.root->members[0]->values[2].AsFloat(), 1.5f);
    EXPECT_EQ(p.root->members[1]->values[0].kind, DescValueKind::String);
    EXPECT_EQ(p.root->members[1]->values[0].text, "");
    EXPECT_EQ(p.root->members[1]->values[1].text, "z");
    // A negative size is a syntax error.
    p = Parse("VIDF x { INT a[-1] = {1}; }");
    EXPECT_EQ(p.root, nullptr);
    // The size is refused as the single token "-1", not as a minus sign then 1.
    EXPECT_EQ(p.output, Report("test.V.v3", 1, "syntax error", "-1"));
}

// Slots a file declares but gives no value take no memory: the largest sizes the language can
// write hold one value each here, and read 0 everywhere else.
TEST(DescLanguage, UnfilledSlotsAreNotStored) {
    // 0x7fffffff is INT32_MAX and 99999999999 clamps to it, so both rounds declare the same size.
    for (const char *size : {"0x7fffffff", "99999999999"}) {
        SCOPED_TRACE(size);
        Parsed p = Parse(std::string("VIDF x { INT a[") + size + "] = {7}; FLOAT f[" + size +
                         "] = {1.5}; STRING s[" + size + "] = {\"z\"}; }");
        ASSERT_NE(p.root, nullptr) << p.output;
        EXPECT_EQ(p.output, Report("test.V.v3", 1, kDescTooBig, "}"));
        // The one given value sits in the last slot, index INT32_MAX - 1; size() counts slots
        // while held() counts stored values.
        const size_t last = static_cast<size_t>(INT32_MAX) - 1;
        for (const auto &member : p.root->members) {
            EXPECT_EQ(member->count, INT32_MAX);
            EXPECT_EQ(member->values.size(), last + 1);
            EXPECT_EQ(member->values.held(), 1u);
        }
        const DescValueList &a = p.root->members[0]->values;
        EXPECT_EQ(a[0].AsInt(), 0);
        EXPECT_EQ(a[last - 1].AsInt(), 0);
        EXPECT_EQ(a[last].AsInt(), 7);
        EXPECT_EQ(p.root->members[1]->values[12345].AsFloat(), 0.0f);
        EXPECT_EQ(p.root->members[1]->values[last].AsFloat(), 1.5f);
        EXPECT_EQ(p.root->members[2]->values[0].kind, DescValueKind::String);
        EXPECT_EQ(p.root->members[2]->values[0].text, "");
        EXPECT_EQ(p.root->members[2]->values[last].text, "z");
    }
}

TEST(DescLanguage, SyntaxErrorsAndTheirLines) {
    struct Case {
        const char *text;
        int line;
        const char *token;
    };
    const Case cases[] = {
        {"VIDF x {\n}\n", 2, "}"},                                      // no members
        {"VIDF x {\nSTRUCT s {\n}; }\n", 3, "}"},                       // empty structure
        {"VIDF x {\nSTRUCT s { INT a = 1; }\nINT b = 2; }", 3, "INT"},  // structure without ";"
        {"VIDF x {\nINT a = 1;\n};\n", 3, ";"},                         // ";" after the block
        {"VIDF x {\nINT a = 1;\n", 3, ""},                              // never closed
        {"VIDF {\nINT a = 1; }", 1, "{"},                               // no name
        {"VIDF x {\nSTRUCT s = 1;\n}", 2, "="},                         // STRUCT is no member type
        {"VIDF x {\nINT a[2] = {1 2};\n}", 2, "2"},                     // missing comma
        {"VIDF x {\nINT a[2] = {};\n}", 2, "}"},                        // empty list
        {"", 1, ""},                                                    // empty file
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p = Parse(c.text);
        EXPECT_EQ(p.output, Report("test.V.v3", c.line, "syntax error", c.token));
    }
}

TEST(DescLanguage, LastCompletedBlockWinsWhateverTheSize) {
    // The second block's keyword is reported once and the second block is the result, for small
    // files and for files larger than any read buffer.
    for (size_t padding : {0u, 9000u, 20000u}) {
        SCOPED_TRACE(padding);
        std::string first =
            "VIDF a {\n INT n = 1;\n STRING pad = \"" + std::string(padding, 'p') + "\";\n}\n";
        std::string text = first + "VIDF b {\n INT n = 2;\n}\n";
        Parsed p = Parse(text);
        ASSERT_NE(p.root, nullptr);
        // n is 2 and pad is absent, so nothing of the first block is merged into the result.
        EXPECT_EQ(Member(p.root.get(), "n")->values[0].AsInt(), 2);
        EXPECT_EQ(Member(p.root.get(), "pad"), nullptr);
        EXPECT_EQ(p.output, Report("test.V.v3", 5, "syntax error", "VIDF"));
    }
    // A broken second block leaves the first as the result.
    Parsed p = Parse("VIDF a { INT n = 1; }\nVIDF b { INT n = ; }\n");
    ASSERT_NE(p.root, nullptr);
    EXPECT_EQ(p.root->members[0]->values[0].AsInt(), 1);
}

TEST(DescLanguage, NestingDepthAndLongLists) {
    std::string deep = "VIDF x {";
    // kDescMaxNesting + 1 nested structures, never closed: the reader stops with a
    // memory-exhausted message at a STRUCT token rather than a plain syntax error.
    for (int i = 0; i <= kDescMaxNesting; ++i)
        deep += " STRUCT s" + std::to_string(i) + " {";
    Parsed p = Parse(deep);
    EXPECT_EQ(p.root, nullptr);
    EXPECT_NE(p.output.find(": memory exhausted at 'STRUCT'"), std::string::npos) << p.output;

    // Nesting within the limit parses.
    std::string ok = "VIDF x {";
    // 200 levels, each closed with "};", with one INT member at the innermost.
    for (int i = 0; i < 200; ++i)
        ok += " STRUCT s {";
    ok += " INT a = 1;";
    for (int i = 0; i < 200; ++i)
        ok += " };";
    ok += " }";
    EXPECT_NE(Parse(ok).root, nullptr);

    // A table of 100,000 values is read in full, in file order.
    const int n = 100000;
    // The values are 0, 3, 6, ..., so slot i must read 3i, checked at both ends and at 54321.
    std::string list = "VIDF x { INT t[" + std::to_string(n) + "] = {";
    for (int i = 0; i < n; ++i)
        list += (i ? "," : "") + std::to_string(i * 3);
    list += "}; }";
    p = Parse(list);
    ASSERT_NE(p.root, nullptr) << p.output;
    EXPECT_EQ(p.output, "");
    const DescNode *t = p.root->members[0].get();
    ASSERT_EQ(t->values.size(), static_cast<size_t>(n));
    EXPECT_EQ(t->values[0].AsInt(), 0);
    EXPECT_EQ(t->values[n - 1].AsInt(), (n - 1) * 3);
    EXPECT_EQ(t->values[54321].AsInt(), 54321 * 3);
}

// A list made of several stretches (a key given twice, values added after an array) reads each
// slot at its place, unfilled slots by their own kind.
TEST(DescLanguage, ValueListsJoinStretches) {
    DescValueList first;
    first.AppendUnfilled(DescValueKind::Int, 2);
    first.push_back(DescValue::Int(5));
    DescValueList second;
    second.AppendUnfilled(DescValueKind::String, 3);
    second.Append(std::vector<DescValue>{DescValue::Text("t"), DescValue::Text("u")});
    DescValueList list;
    list.Append(first);
    list.Append(second);
    list.push_back(DescValue::Int(9));
    // 9 slots: first gives three (two unfilled Int, then 5), second gives five (three unfilled
    // String, then t and u), then 9; only the 4 given values are held.
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list.held(), 4u);
    std::vector<std::string> seen;
    for (const DescValue &v : list)
        seen.push_back(v.kind == DescValueKind::String ? "'" + v.text + "'"
                                                       : std::to_string(v.AsInt()));
    // Unfilled slots read by their own stretch's kind: 0 in the Int stretch, '' in the String
    // stretch.
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "0", "5", "''", "''", "''", "'t'", "'u'", "9"}));
}

TEST(DescLanguage, ManyLargeDeclarationsParse) {
    // Declarations that together name far more slots than the file gives values for parse
    // whole: only the given values are kept.
    const int64_t per = int64_t{1} << 20;
    const int declarations = 200;
    std::string text = "VIDF x {\n";
    for (int i = 0; i < declarations; ++i)
        text += " INT a" + std::to_string(i) + "[" + std::to_string(per) + "] = {" +
                std::to_string(i) + "};\n";
    Parsed p = Parse(text + "}\n");
    ASSERT_NE(p.root, nullptr) << p.output;
    ASSERT_EQ(p.root->members.size(), static_cast<size_t>(declarations));
    const DescNode *last = p.root->members.back().get();
    EXPECT_EQ(last->values.size(), static_cast<size_t>(per));
    EXPECT_EQ(last->values.held(), 1u);
    // Each value lands in its array's last slot, here index 2^20 - 1 of a199, which holds 199.
    EXPECT_EQ(last->values[static_cast<size_t>(per) - 1].AsInt(), declarations - 1);
}

TEST(DescLanguage, OneMessagePerFile) {
    DescErrorReporter reporter(DescDialect::Vidf());
    const std::string two = "VIDF x {\nINT a[1] = {1, 2};\nINT b = ;\n}";
    StdoutCapture capture;
    ParseDescBuffer(two, "one", DescDialect::Vidf(), reporter);  // warning, then syntax error
    ParseDescBuffer(two, "one", DescDialect::Vidf(), reporter);  // same file again: quiet
    ParseDescBuffer("VIDF x {\n}", "two", DescDialect::Vidf(), reporter);
    std::string out = capture.Finish();
    // The first parse of "one" prints only its too-small warning and not the later syntax error,
    // since one message is kept per path.
    EXPECT_EQ(out, Report("one", 2, kDescTooSmall, "}") + Report("two", 2, "syntax error", "}"));

    // The PIDF reporter compares only the first 100 characters of the path.
    DescErrorReporter pidf(DescDialect::Pidf());
    // Paths sharing their first 100 characters count as one file for the PIDF reporter, so base +
    // "/b" stays quiet.
    std::string base(100, 'p');
    StdoutCapture again;
    pidf.Report(base + "/a", 1, "syntax error", "x");
    pidf.Report(base + "/b", 1, "syntax error", "x");
    pidf.Report("other", 1, "syntax error", "y");
    EXPECT_EQ(again.Finish(), Report(base + "/a", 1, "syntax error", "x", "PIDF") +
                                  Report("other", 1, "syntax error", "y", "PIDF"));
}

TEST(DescLanguage, ParseDescFileReadsAndFails) {
    pallasite::testing::TempDirectory dir;
    pallasite::testing::WriteFile(dir.file("a.V.v3"), "VIDF a { INT n = 4; }\n");
    DescErrorReporter reporter(DescDialect::Vidf());
    std::unique_ptr<DescNode> root;
    // On success the tree is handed out through the last argument.
    ASSERT_TRUE(ParseDescFile(dir.file("a.V.v3"), DescDialect::Vidf(), reporter, &root));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->members[0]->values[0].AsInt(), 4);
    // A missing file returns false and sets root back to null, dropping the tree from the earlier
    // read.
    EXPECT_FALSE(ParseDescFile(dir.file("missing"), DescDialect::Vidf(), reporter, &root));
    EXPECT_EQ(root, nullptr);
}

}  // namespace
