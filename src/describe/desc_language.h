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
#include <iterator>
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

// The values of an array member or of a key, in order. Slots that the file declared but left
// without a value (an array with fewer values than its size) are kept as a count, not as values,
// so memory follows what a file holds rather than what it declares; such a slot reads 0, 0.0 or
// "" by the kind of its member.
class DescValueList {
  public:
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DescValue;
        using difference_type = std::ptrdiff_t;
        using pointer = const DescValue *;
        using reference = const DescValue &;
        const_iterator(const DescValueList *list, size_t i) : list_(list), i_(i) {}
        reference operator*() const { return (*list_)[i_]; }
        pointer operator->() const { return &(*list_)[i_]; }
        const_iterator &operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator &o) const { return i_ != o.i_; }

      private:
        const DescValueList *list_;
        size_t i_;
    };

    // One stretch of the list: `unfilled` slots of kind `kind`, then `held` values.
    struct Run {
        size_t start;     // position of its first slot in the list
        size_t unfilled;  // slots without a value
        DescValueKind kind;
        const DescValue *held;
        size_t held_count;
    };

    // Number of slots, unfilled ones included.
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Values the file gave (the memory the list takes).
    size_t held() const { return held_.size(); }
    // Slot i (below size()); an unfilled slot reads its kind's zero value.
    const DescValue &operator[](size_t i) const;
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }

    void push_back(DescValue value);
    // Adds the values in order.
    void Append(std::vector<DescValue> values);
    // Adds n slots without a value.
    void AppendUnfilled(DescValueKind kind, size_t n);
    // Adds every slot of `other`.
    void Append(const DescValueList &other);
    // Calls f(run) for each stretch, in order.
    template <typename F>
    void ForEachRun(F f) const {
        for (const Segment &s : segments_) {
            f(Run{s.start, s.unfilled, s.kind, held_.data() + s.held_begin,
                  s.held_end - s.held_begin});
        }
    }

  private:
    struct Segment {
        size_t start;
        size_t unfilled;
        DescValueKind kind;
        size_t held_begin, held_end;
    };
    std::vector<DescValue> held_;
    std::vector<Segment> segments_;
    size_t size_ = 0;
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
    // file left unfilled read 0, 0.0 or "" and take no memory. CHAR arrays keep no values.
    DescValueList values;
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

// Opens a description file for reading when it is a regular file, as the opened descriptor
// shows (a FIFO or device at the path would block the reader or never end, a directory cannot
// be read). Null otherwise: *not_regular is then true for a file of another kind, false when
// the open itself failed (errno tells why).
FILE *OpenRegularFile(const char *path, bool *not_regular);

// Reads the file and parses it. Returns false when the file cannot be read (errno is set);
// `root` then stays null.
bool ParseDescFile(const std::string &path, const DescDialect &dialect, DescErrorReporter &reporter,
                   std::unique_ptr<DescNode> *root);
