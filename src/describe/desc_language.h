// The description-file language shared by the VIDF text files ("V.v3") and the PIDF version 2
// files: a keyword block holding typed scalars, fixed-size arrays and nested structures.
//
// The scanner and parser are hand-written. A reader (VIDF or PIDF) chooses its dialect, owns one
// DescErrorReporter, and calls ParseDescFile or ParseDescBuffer; the result is the tree of the
// last top-level block that was completed, or null when none was.
//
//   DescErrorReporter reporter(DescDialect::Vidf());
//   std::unique_ptr<DescNode> root = ParseDescFile(path, DescDialect::Vidf(), reporter);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a tree node is.
enum class DescType { Block, Struct, Char, Int, Float, String };

// Kind of a stored value. The numbers are those of the VIDF key tree's value kinds.
enum class DescValueKind : int { Float = 0, Int = 1, String = 2, Char = 3 };

// One stored value: a 32-bit word read with the member's declared type, or a text.
struct DescValue {
    DescValueKind kind = DescValueKind::Int;
    uint32_t word = 0;
    std::string text;

    int32_t AsInt() const { return static_cast<int32_t>(word); }
    float AsFloat() const;
    static DescValue Int(int32_t v);
    static DescValue Float(float v);
    static DescValue Text(std::string t);
    static DescValue Character(char c);
};

// One node of the parse tree: the top-level block, a structure, or a member.
struct DescNode {
    std::string name;
    int32_t count = 1;  // declared size for arrays, else 1
    DescType type = DescType::Block;
    int32_t element_size = 0;  // 4 INT/FLOAT, 1 CHAR, 0 STRING (a STRING scalar: its length)
    bool is_array = false;
    DescNode *parent = nullptr;
    // Block and structure: the members in file order.
    std::vector<std::unique_ptr<DescNode>> members;
    // Scalar: one value. INT, FLOAT and STRING arrays: `count` slots, in file order; slots the
    // file left unfilled hold 0, 0.0 or "". CHAR arrays keep no values.
    std::vector<DescValue> values;
};

// The points where the PIDF and the VIDF readers differ.
struct DescDialect {
    const char *keyword_upper;          // "VIDF" / "PIDF"
    const char *keyword_lower;          // "vidf" / "pidf"
    bool dollar_comments;               // "$" skips to the end of the line (PIDF)
    const char *fixed_root_name;        // name of the top-level block, or null for the identifier
    const char *dropped_value_warning;  // warning for a dropped value other than the last
    const char *fix_line;               // second line of a report
    size_t compared_path_length;        // 0: the whole path

    static const DescDialect &Vidf();
    static const DescDialect &Pidf();
};

// Message texts of the language.
inline constexpr const char *kDescTooSmall =
    "WARNING: array size does not match the number of elements (too small)!";
inline constexpr const char *kDescTooBig =
    "WARNING: array size does not match the number of elements (too big)!";
inline constexpr const char *kDescPidfTooSmall =
    "WARNING: array size is too small compared to the number of elements!";
inline constexpr const char *kDescTextForNumber = "WARNING: text value given for a number, 0 used!";
inline constexpr const char *kDescSyntaxError = "syntax error";
inline constexpr const char *kDescMemoryExhausted = "memory exhausted";

// Largest declared array size accepted; a larger or negative one is a syntax error.
inline constexpr int32_t kDescMaxArraySize = 1 << 20;
// Most array slots one input may declare in all; more reports "memory exhausted", so that a
// small file cannot make the reader fill gigabytes of slots it never gives values for.
inline constexpr int64_t kDescMaxTotalSlots = int64_t{1} << 22;
// Deepest nesting of structures accepted; deeper nesting reports "memory exhausted".
inline constexpr int kDescMaxNesting = 1000;

// Prints at most one message per file on standard output. A reader keeps one reporter for the
// life of the process, so a file parsed again right after it reported stays quiet.
class DescErrorReporter {
  public:
    explicit DescErrorReporter(const DescDialect &dialect) : dialect_(&dialect) {}
    // Prints "\nError in <path>: Line <line> : <message> at '<token>'\n" and the fix line when no
    // message was printed yet for this file. Returns -1.
    int Report(const std::string &path, int line, const char *message, std::string_view token);
    // Forgets the last reported file.
    void Reset();

  private:
    bool SameFile(const std::string &path) const;
    const DescDialect *dialect_;
    std::string last_path_;
    bool mark_ = false;
};

// Parses a whole text. `path` names the file in messages. Returns the last completed top-level
// block, or null.
std::unique_ptr<DescNode> ParseDescBuffer(std::string_view text, const std::string &path,
                                          const DescDialect &dialect, DescErrorReporter &reporter);

// Reads the rest of an open stream into `text`; false on a read error.
bool ReadDescStream(FILE *stream, std::string *text);

// Reads the file and parses it. Returns false when the file cannot be read (errno is set);
// `root` then stays null.
bool ParseDescFile(const std::string &path, const DescDialect &dialect, DescErrorReporter &reporter,
                   std::unique_ptr<DescNode> *root);
