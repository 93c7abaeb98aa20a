// Test support: a small reader of PDS3 labels (ODL), strict enough to show a label that a stray
// character has broken.
//
//   OdlLabel label;
//   std::string error;
//   ASSERT_TRUE(ParseOdl(text, &label, &error)) << error;
//   label.Value("DATA_SET_ID");                 // the first top-level value, quotes removed
//   label.Find("SPREADSHEET/FIELD", "NAME");    // every NAME of the FIELD objects
//
// The text must be 7-bit ASCII with no control character but CR and LF, every line ending in
// CR LF. A statement is a keyword ("^" allowed in front), "=" and one value: a quoted text (no
// double quote inside, lines allowed) or an unquoted word; a comment ("/* ... */") may follow
// on the same line, and nothing else may. OBJECT and END_OBJECT must pair with the same name, and
// END (alone on its line) ends the label, after which only blank lines may come.
#pragma once

#include <string>
#include <vector>

namespace pallasite::testing {

struct OdlStatement {
    std::string object_path;  // the enclosing objects' names joined by "/", "" at the top
    std::string keyword;
    std::string value;  // without the quotes
    bool quoted = false;
    int line = 0;  // 1-based line of the keyword
};

struct OdlLabel {
    std::vector<OdlStatement> statements;

    // The value of the first statement with this keyword at the top level; "" when none.
    std::string Value(const std::string &keyword) const;
    // The values of every statement with this keyword directly inside objects of this path.
    std::vector<std::string> Find(const std::string &object_path, const std::string &keyword) const;
};

// Parses a label; false with "line N: what" in *error at the first fault.
bool ParseOdl(const std::string &text, OdlLabel *out, std::string *error);

}  // namespace pallasite::testing
