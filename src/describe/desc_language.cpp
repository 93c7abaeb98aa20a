/*
 * Parses a description text in the VIDF or PIDF dialect into a tree of DescNode. The Scanner turns
 * the text into tokens, and the Parser builds one top-level block of typed scalar, array and
 * struct members from them. ParseDescBuffer runs the parser again on any input left over and keeps
 * the last block that was completed. Values are DescValue words (integer, float or char bits) or
 * text; DescValueList stores an array's leading slots that have no value as a count, not as held
 * values. Errors go through DescErrorReporter, which prints only the first error of a file until
 * the path changes or Reset is called; ParseDescFile reads a whole regular file before parsing it.
 */
#include "describe/desc_language.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// ---------------------------------------------------------------------------------------------
// Values

uint32_t FloatBits(float f) {
    // Copies the float's bit pattern into a word; memcpy reinterprets the bits without casting a
    // pointer between unrelated types.
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

}  // namespace

// Reads the word back as a float bit pattern, the reverse of FloatBits.
float DescValue::AsFloat() const {
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

// Stores the two's complement bit pattern, so -1 is held as 0xFFFFFFFF.
DescValue DescValue::Int(int32_t v) {
    DescValue d;
    d.kind = DescValueKind::Int;
    d.word = static_cast<uint32_t>(v);
    return d;
}

DescValue DescValue::Float(float v) {
    DescValue d;
    d.kind = DescValueKind::Float;
    d.word = FloatBits(v);
    return d;
}

DescValue DescValue::Text(std::string t) {
    DescValue d;
    d.kind = DescValueKind::String;
    d.text = std::move(t);
    return d;
}

// Goes through unsigned char so a character above 127 is held as 128 to 255 rather than
// sign-extended; for example '\xE9' gives 233.
DescValue DescValue::Character(char c) {
    DescValue d;
    d.kind = DescValueKind::Char;
    d.word = static_cast<unsigned char>(c);
    return d;
}

// ---------------------------------------------------------------------------------------------
// Value lists

const DescValue &DescValueList::operator[](size_t i) const {
    // The last segment that starts at or before i.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), i,
                               [](size_t pos, const Segment &s) { return pos < s.start; });
    // Requires i below the list's size. The first segment starts at position 0, so a segment is
    // found for every such i.
    const Segment &s = *(it - 1);
    size_t offset = i - s.start;
    // Inside a segment, the first `unfilled` positions have no held value and later ones map into
    // held_. For example, with start 10, unfilled 3 and held_begin 5, i = 14 gives offset 4 and
    // returns held_[6], while i = 11 returns the zero value of the segment's kind.
    if (offset >= s.unfilled)
        return held_[s.held_begin + offset - s.unfilled];
    // Returned by reference, so these statics must outlive every caller; an unfilled slot reads as
    // zero, the empty text or '\0' according to its segment's kind.
    static const DescValue kZeroInt = DescValue::Int(0);
    static const DescValue kZeroFloat = DescValue::Float(0.0f);
    static const DescValue kEmptyText = DescValue::Text("");
    static const DescValue kZeroChar = DescValue::Character('\0');
    switch (s.kind) {
        case DescValueKind::Float:
            return kZeroFloat;
        case DescValueKind::String:
            return kEmptyText;
        case DescValueKind::Char:
            return kZeroChar;
        default:
            return kZeroInt;
    }
}

// Extends the last segment. A segment is opened only when the list has none, so values pushed
// after an AppendUnfilled run are stored as that run's held part.
void DescValueList::push_back(DescValue value) {
    if (segments_.empty())
        segments_.push_back(Segment{size_, 0, value.kind, held_.size(), held_.size()});
    held_.push_back(std::move(value));
    segments_.back().held_end = held_.size();
    ++size_;
}

// Like push_back, these values join the last segment's held part.
void DescValueList::Append(std::vector<DescValue> values) {
    if (values.empty())
        return;
    if (segments_.empty())
        segments_.push_back(Segment{size_, 0, values[0].kind, held_.size(), held_.size()});
    size_ += values.size();
    // When nothing is held yet, the caller's buffer is taken over whole instead of being moved
    // element by element.
    if (held_.empty()) {
        held_ = std::move(values);
    } else {
        held_.insert(held_.end(), std::make_move_iterator(values.begin()),
                     std::make_move_iterator(values.end()));
    }
    segments_.back().held_end = held_.size();
}

// No segment is opened for n == 0. Every new segment starts with its n unfilled positions, and
// held values appended later follow them.
void DescValueList::AppendUnfilled(DescValueKind kind, size_t n) {
    if (n == 0)
        return;
    segments_.push_back(Segment{size_, n, kind, held_.size(), held_.size()});
    size_ += n;
}

// Copies the other list run by run, so its unfilled counts stay counts instead of being expanded
// into held zero values. Only the held values are reserved.
void DescValueList::Append(const DescValueList &other) {
    held_.reserve(held_.size() + other.held());
    other.ForEachRun([&](const Run &run) {
        AppendUnfilled(run.kind, run.unfilled);
        for (size_t i = 0; i < run.held_count; ++i)
            push_back(run.held[i]);
    });
}

// ---------------------------------------------------------------------------------------------
// Dialects and the reporter

const DescDialect &DescDialect::Vidf() {
    // VIDF: keywords VIDF and vidf, no '$' comments, a root always named VIDF whatever identifier
    // follows the keyword, and whole-path comparison for error suppression.
    static const DescDialect d{
        "VIDF", "vidf", false, "VIDF", kDescTooSmall, "\nFix VIDF before continuing...\n", 0};
    return d;
}

// PIDF: '$' starts a comment, the root takes the identifier's name, and only the first 100
// characters of paths are compared.
const DescDialect &DescDialect::Pidf() {
    static const DescDialect d{
        "PIDF", "pidf", true, nullptr, kDescPidfTooSmall, "\nFix PIDF before continuing...\n", 100};
    return d;
}

// With a length n, two paths that agree in their first n characters count as the same file. substr
// clamps, so shorter paths are compared whole.
bool DescErrorReporter::SameFile(const std::string &path) const {
    size_t n = dialect_->compared_path_length;
    if (n == 0)
        return last_path_ == path;
    return last_path_.substr(0, n) == path.substr(0, n);
}

// Always returns -1, so callers can return its result directly. After one error is printed, later
// reports for the same file print nothing until another path is reported or Reset runs.
int DescErrorReporter::Report(const std::string &path, int line, const char *message,
                              std::string_view token) {
    if (!SameFile(path))
        mark_ = false;
    if (mark_)
        return -1;
    std::printf("\nError in %s: Line %d : %s at '%.*s'\n", path.c_str(), line, message,
                static_cast<int>(token.size()), token.data());
    std::fputs(dialect_->fix_line, stdout);
    std::fflush(stdout);
    // Remembers the file and marks it, so the following errors in that file are suppressed.
    last_path_ = path;
    mark_ = true;
    return -1;
}

void DescErrorReporter::Reset() {
    last_path_.clear();
    mark_ = false;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Scanner

enum class Tok {
    // The input is used up; Next keeps returning this at the end.
    End,
    // The dialect's own top-level keyword.
    Keyword,
    Struct,
    Char,
    Int,
    Float,
    String,
    Ident,
    IntLit,
    RealLit,
    StrLit,
    // Any single character that starts no other token, including punctuation and a quote with no
    // closing character.
    Other,
};

// begin is the offset Rewind returns to; line is the line the token starts on, since line feeds
// before it are counted before it is made.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;   // the token's text as it stands in the file
    std::string_view value;  // string literal: the characters inside the quotes
    int line = 1;
    size_t begin = 0;
};

// These tests are plain ASCII and do not depend on the locale. IsLetter excludes '_', so words
// must begin with a letter.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class Scanner {
  public:
    // Keeps only a view, so the text must outlive the scanner.
    Scanner(std::string_view text, const DescDialect &dialect) : s_(text), dialect_(dialect) {}

    // Returns to a token already scanned (its text starts at `begin`); line feeds before it
    // were already counted.
    void Rewind(const Token &t) {
        pos_ = t.begin;
        line_ = t.line;
    }

    // The checks run in order. Numbers are tried before words, and both number matchers take a
    // leading '-', so "-5" is one literal while a lone '-' becomes Other.
    Token Next() {
        for (;;) {
            if (pos_ >= s_.size())
                return Make(Tok::End, pos_, pos_);
            char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
                continue;
            }
            // Skips up to, not past, the line feed, so the next pass counts the line. A '$' with
            // no line feed after it is not skipped and is scanned as an Other token.
            if (c == '$' && dialect_.dollar_comments) {
                size_t lf = s_.find('\n', pos_);
                if (lf != std::string_view::npos) {
                    pos_ = lf;
                    continue;
                }
            }
            if (c == ' ' || c == '\t') {
                ++pos_;
                continue;
            }
            if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
                SkipComment();
                continue;
            }
            // The longer match wins, and a real literal wins a tie. "12.5" gives real 4 and int 2,
            // so RealLit; "12" gives real 0, so IntLit; "1e5" gives real 3, so RealLit; "0x1F"
            // gives real 0 and int 4, so IntLit.
            size_t real = MatchReal(pos_);
            size_t integer = MatchInt(pos_);
            if (real > 0 || integer > 0) {
                if (real >= integer)
                    return Make(Tok::RealLit, pos_, pos_ + real);
                return Make(Tok::IntLit, pos_, pos_ + integer);
            }
            // The literal closes at the matching quote or at the first line feed, whichever comes
            // first, and value excludes that closing character. Only when neither is found does
            // the quote become an Other token.
            if (c == '"' || c == '\'') {
                size_t stop = s_.find_first_of(c == '"' ? "\"\n" : "'\n", pos_ + 1);
                if (stop != std::string_view::npos) {
                    Token t = Make(Tok::StrLit, pos_, stop + 1);
                    t.value = s_.substr(t.begin + 1, stop - t.begin - 1);
                    return t;
                }
                return Make(Tok::Other, pos_, pos_ + 1);
            }
            if (IsLetter(c)) {
                size_t e = pos_ + 1;
                while (e < s_.size() && (IsLetter(s_[e]) || IsDigit(s_[e]) || s_[e] == '_'))
                    ++e;
                return Make(WordKind(s_.substr(pos_, e - pos_)), pos_, e);
            }
            return Make(Tok::Other, pos_, pos_ + 1);
        }
    }

  private:
    // Advances the scanner to the token's end, so each Make consumes exactly the token's text.
    Token Make(Tok kind, size_t b, size_t e) {
        Token t;
        t.kind = kind;
        t.text = s_.substr(b, e - b);
        t.line = line_;
        t.begin = b;
        pos_ = e;
        return t;
    }

    // The dialect keyword is checked first. Type words match only in all upper or all lower case,
    // so "Int" is an Ident.
    Tok WordKind(std::string_view w) const {
        if (w == dialect_.keyword_upper || w == dialect_.keyword_lower)
            return Tok::Keyword;
        if (w == "STRUCT" || w == "struct")
            return Tok::Struct;
        if (w == "CHAR" || w == "char")
            return Tok::Char;
        if (w == "INT" || w == "int")
            return Tok::Int;
        if (w == "FLOAT" || w == "float")
            return Tok::Float;
        if (w == "STRING" || w == "string")
            return Tok::String;
        return Tok::Ident;
    }

    // "/*" ... "*/" on one line (up to the last "*/" of the line), or a block comment that runs
    // to the next "*/" (to the end of the input when there is none).
    void SkipComment() {
        size_t body = pos_ + 2;
        size_t eol = s_.find('\n', body);
        if (eol == std::string_view::npos)
            eol = s_.size();
        std::string_view rest = s_.substr(body, eol - body);
        size_t last = rest.rfind("*/");
        if (last != std::string_view::npos) {
            pos_ = body + last + 2;
            return;
        }
        // A comment spanning lines jumps pos_ past its line feeds, so they are counted here.
        size_t close = s_.find("*/", body);
        size_t stop = close == std::string_view::npos ? s_.size() : close + 2;
        for (size_t i = pos_; i < stop; ++i) {
            if (s_[i] == '\n')
                ++line_;
        }
        pos_ = stop;
    }

    size_t Digits(size_t i) const {
        while (i < s_.size() && IsDigit(s_[i]))
            ++i;
        return i;
    }

    // Exponent at i: e or E, optional sign, digits. Returns the end, or i when there is none.
    size_t Exponent(size_t i) const {
        if (i >= s_.size() || (s_[i] != 'e' && s_[i] != 'E'))
            return i;
        size_t j = i + 1;
        if (j < s_.size() && (s_[j] == '+' || s_[j] == '-'))
            ++j;
        size_t k = Digits(j);
        return k > j ? k : i;
    }

    // Length of a real literal at p, 0 when there is none.
    size_t MatchReal(size_t p) const {
        size_t i = p;
        if (i < s_.size() && s_[i] == '-')
            ++i;
        size_t d = Digits(i);
        if (d < s_.size() && s_[d] == '.' && d + 1 < s_.size() && IsDigit(s_[d + 1])) {
            size_t f = Digits(d + 1);
            return Exponent(f) - p;
        }
        if (d > i) {
            size_t e = Exponent(d);
            if (e > d)
                return e - p;
        }
        return 0;
    }

    // Length of an integer literal at p, 0 when there is none.
    size_t MatchInt(size_t p) const {
        if (p + 2 < s_.size() && s_[p] == '0' && s_[p + 1] == 'x' && IsHex(s_[p + 2])) {
            size_t i = p + 2;
            while (i < s_.size() && IsHex(s_[i]))
                ++i;
            return i - p;
        }
        size_t i = p;
        if (i < s_.size() && s_[i] == '-')
            ++i;
        size_t d = Digits(i);
        return d > i ? d - p : 0;
    }

    std::string_view s_;
    const DescDialect &dialect_;
    size_t pos_ = 0;
    int line_ = 1;
};

// Integer literal text to a 32-bit value, saturating at the 32-bit limits.
int32_t IntValue(std::string_view t) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    int64_t v = 0;
    if (t.size() > 2 && t[0] == '0' && t[1] == 'x') {
        for (size_t i = 2; i < t.size(); ++i) {
            char c = t[i];
            int d = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
            v = v * 16 + d;
            if (v > kMax)
                return static_cast<int32_t>(kMax);
        }
        return static_cast<int32_t>(v);
    }
    bool negative = !t.empty() && t[0] == '-';
    for (size_t i = negative ? 1 : 0; i < t.size(); ++i) {
        v = v * 10 + (t[i] - '0');
        if (v > kMax + 1)
            break;
    }
    if (negative)
        return static_cast<int32_t>(-v < kMin ? kMin : -v);
    return static_cast<int32_t>(v > kMax ? kMax : v);
}

// Real literal text to double precision, narrowed to single precision.
float RealValue(std::string_view t) {
    double d = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec != std::errc())
        d = std::strtod(std::string(t).c_str(), nullptr);
    return static_cast<float>(d);
}

// ---------------------------------------------------------------------------------------------
// Parser

bool IsType(Tok k) {
    // STRUCT is not a member type here; callers test Tok::Struct separately.
    return k == Tok::Char || k == Tok::Int || k == Tok::Float || k == Tok::String;
}
bool IsLiteral(Tok k) {
    return k == Tok::IntLit || k == Tok::RealLit || k == Tok::StrLit;
}
bool IsChar(const Token &t, char c) {
    return t.kind == Tok::Other && t.text.size() == 1 && t.text[0] == c;
}

// Called only with a type token; String is the default.
DescType TypeOf(Tok k) {
    switch (k) {
        case Tok::Char:
            return DescType::Char;
        case Tok::Int:
            return DescType::Int;
        case Tok::Float:
            return DescType::Float;
        default:
            return DescType::String;
    }
}

// Called only with member types. Block and Struct would fall to String.
DescValueKind KindOf(DescType type) {
    switch (type) {
        case DescType::Int:
            return DescValueKind::Int;
        case DescType::Float:
            return DescValueKind::Float;
        case DescType::Char:
            return DescValueKind::Char;
        default:
            return DescValueKind::String;
    }
}

// One run of the parser: one top-level block followed by the end of the input.
class Parser {
  public:
    Parser(Scanner &scanner, const DescDialect &dialect, DescErrorReporter &reporter,
           const std::string &path)
        : sc_(scanner), dialect_(dialect), reporter_(reporter), path_(path) {}

    struct Run {
        std::unique_ptr<DescNode> block;  // set once the block's closing "}" was read
        bool failed = false;
        Token error_token;
    };

    // The caller has already scanned the first token. On failure, error_token is the token where
    // parsing stopped, and ParseDescBuffer uses it to resume.
    Run ParseRun(const Token &first) {
        Run run;
        tok_ = first;
        if (!ParseFile(&run)) {
            run.failed = true;
            run.error_token = tok_;
        }
        return run;
    }

  private:
    void Advance() { tok_ = sc_.Next(); }

    // Reports at the current token and returns false, so the result can be returned directly.
    bool SyntaxError() {
        reporter_.Report(path_, tok_.line, kDescSyntaxError, tok_.text);
        return false;
    }

    bool Expect(char c) {
        if (!IsChar(tok_, c))
            return SyntaxError();
        Advance();
        return true;
    }

    // Accepts only: keyword, identifier, "{", members, "}", end of input.
    bool ParseFile(Run *run) {
        if (tok_.kind != Tok::Keyword)
            return SyntaxError();
        Advance();
        if (tok_.kind != Tok::Ident)
            return SyntaxError();
        auto block = std::make_unique<DescNode>();
        block->type = DescType::Block;
        block->name = dialect_.fixed_root_name ? dialect_.fixed_root_name : std::string(tok_.text);
        Advance();
        if (!Expect('{'))
            return false;
        if (!ParseMembers(block.get(), 0))
            return false;
        if (!IsChar(tok_, '}'))
            return SyntaxError();
        // The block is kept before the end of input is checked, so trailing tokens fail the run
        // but do not lose the finished block.
        run->block = std::move(block);
        Advance();
        if (tok_.kind != Tok::End)
            return SyntaxError();
        return true;
    }

    // At least one member, up to (not including) the closing "}".
    bool ParseMembers(DescNode *parent, int depth) {
        if (!IsType(tok_.kind) && tok_.kind != Tok::Struct)
            return SyntaxError();
        while (IsType(tok_.kind) || tok_.kind == Tok::Struct) {
            if (!ParseMember(parent, depth))
                return false;
        }
        return true;
    }

    bool ParseMember(DescNode *parent, int depth) {
        auto node = std::make_unique<DescNode>();
        // Nodes live on the heap and never move, so the link set here holds in the finished tree.
        node->parent = parent;
        if (tok_.kind == Tok::Struct) {
            // Top-level members are at depth 0, so with a limit L, structs may nest L deep; one
            // more is reported as memory exhausted.
            if (depth + 1 > kDescMaxNesting) {
                reporter_.Report(path_, tok_.line, kDescMemoryExhausted, tok_.text);
                return false;
            }
            Advance();
            if (tok_.kind != Tok::Ident)
                return SyntaxError();
            node->type = DescType::Struct;
            node->name = std::string(tok_.text);
            Advance();
            if (!Expect('{'))
                return false;
            if (!ParseMembers(node.get(), depth + 1))
                return false;
            // A struct member must end with "};". A member that fails is freed with its unique_ptr
            // and never joins its parent.
            if (!Expect('}') || !Expect(';'))
                return false;
            parent->members.push_back(std::move(node));
            return true;
        }
        node->type = TypeOf(tok_.kind);
        // A string's size is set from its scalar value and stays 0 for string arrays; char is 1
        // and int and float are 4.
        node->element_size = node->type == DescType::String ? 0
                             : node->type == DescType::Char ? 1
                                                            : 4;
        Advance();
        if (tok_.kind != Tok::Ident)
            return SyntaxError();
        node->name = std::string(tok_.text);
        Advance();
        bool ok = IsChar(tok_, '[') ? ParseArray(node.get()) : ParseScalar(node.get());
        if (!ok)
            return false;
        parent->members.push_back(std::move(node));
        return true;
    }

    // Parses "= literal ;". A literal of any kind is accepted here, and Convert handles one that
    // does not match the type.
    bool ParseScalar(DescNode *node) {
        if (!Expect('='))
            return false;
        if (!IsLiteral(tok_.kind))
            return SyntaxError();
        node->values.push_back(Convert(node->type, tok_));
        if (node->type == DescType::String) {
            // The size is the text length; for example, string s = "abc"; gives 3.
            node->element_size = static_cast<int32_t>(node->values[0].text.size());
        }
        Advance();
        return Expect(';');
    }

    // Parses "[n] = { literal, ... };" with at least one literal. A negative n is rejected, hex is
    // accepted, and a trailing comma fails because a literal must follow each ",".
    bool ParseArray(DescNode *node) {
        Advance();  // "["
        if (tok_.kind != Tok::IntLit)
            return SyntaxError();
        int32_t n = IntValue(tok_.text);
        if (n < 0)
            return SyntaxError();
        Advance();
        if (!Expect(']') || !Expect('=') || !Expect('{'))
            return false;
        std::vector<Token> literals;
        for (;;) {
            if (!IsLiteral(tok_.kind))
                return SyntaxError();
            literals.push_back(tok_);
            Advance();
            if (IsChar(tok_, '}'))
                break;
            if (!Expect(','))
                return false;
        }
        node->is_array = true;
        node->count = n;
        // Store runs while tok_ is the closing "}", so its messages give that token's line.
        Store(node, literals);
        Advance();  // "}"
        return Expect(';');
    }

    // Puts the values of an array into its slots: with k values for n slots, the last
    // min(k, n) values take the last slots; the leftmost surplus values are dropped. The first
    // n - k slots get no value and are kept as a count.
    void Store(DescNode *node, const std::vector<Token> &literals) {
        // For example, n = 3 and k = 5 give kept 3 and dropped 2: literals 2 to 4 fill values 0 to
        // 2, and literals 1 and 0 are reported. With n = 5 and k = 2, three slots stay unfilled
        // and the too-big message follows.
        const size_t n = static_cast<size_t>(node->count);
        const size_t k = literals.size();
        const size_t kept = std::min(k, n);
        const size_t dropped = k - kept;
        // Char values are converted but not stored, so a char array keeps its count with an empty
        // value list.
        const bool keep = node->type != DescType::Char;
        // Values are taken from the last one backwards, as the list is defined (so that the
        // first message of a file is the same whichever way the values are stored).
        std::vector<DescValue> values(keep ? kept : 0);
        for (size_t i = k; i-- > 0;) {
            if (i < dropped) {
                // The last literal can be dropped only when n is 0; only then is the first message
                // the too-small one.
                const char *msg = i == k - 1 ? kDescTooSmall : dialect_.dropped_value_warning;
                reporter_.Report(path_, tok_.line, msg, tok_.text);
            } else if (keep) {
                values[i - dropped] = Convert(node->type, literals[i]);
            }
        }
        if (keep) {
            node->values.AppendUnfilled(KindOf(node->type), n - kept);
            node->values.Append(std::move(values));
        }
        if (k < n)
            reporter_.Report(path_, tok_.line, kDescTooBig, tok_.text);
    }

    // The literal's value read with the member's declared type.
    DescValue Convert(DescType type, const Token &lit) {
        // A string literal given for a number is reported, and the value stays 0.
        switch (type) {
            case DescType::Int:
            case DescType::Float: {
                DescValue v = type == DescType::Int ? DescValue::Int(0) : DescValue::Float(0.0f);
                if (lit.kind == Tok::IntLit) {
                    v.word = static_cast<uint32_t>(IntValue(lit.text));
                } else if (lit.kind == Tok::RealLit) {
                    v.word = FloatBits(RealValue(lit.text));
                } else {
                    reporter_.Report(path_, lit.line, kDescTextForNumber, lit.text);
                }
                return v;
            }
            case DescType::String:
                // A number given for a string keeps its text as written, for example "1.5e3".
                return DescValue::Text(std::string(lit.kind == Tok::StrLit ? lit.value : lit.text));
            case DescType::Char: {
                std::string_view t = lit.kind == Tok::StrLit ? lit.value : lit.text;
                // A number given for a char takes its first character, so 65 gives '6'.
                return DescValue::Character(t.empty() ? '\0' : t[0]);
            }
            default:
                return DescValue::Int(0);
        }
    }

    Scanner &sc_;
    const DescDialect &dialect_;
    DescErrorReporter &reporter_;
    const std::string &path_;
    Token tok_;
};

}  // namespace

std::unique_ptr<DescNode> ParseDescBuffer(std::string_view text, const std::string &path,
                                          const DescDialect &dialect, DescErrorReporter &reporter) {
    Scanner scanner(text, dialect);
    Parser parser(scanner, dialect, reporter, path);
    std::unique_ptr<DescNode> result;
    bool first_run = true;
    for (;;) {
        Token first = scanner.Next();
        // The parser runs again on whatever input is left; an empty input still gets one run.
        if (first.kind == Tok::End && !first_run)
            break;
        first_run = false;
        Parser::Run run = parser.ParseRun(first);
        // A later completed block replaces an earlier one, so the last one completed is returned.
        if (run.block)
            result = std::move(run.block);
        if (!run.failed || run.error_token.kind == Tok::End)
            break;
        // A keyword that stopped a run starts the next block, so that a second block is
        // parsed whole wherever it lies in the input.
        if (run.error_token.kind == Tok::Keyword && run.error_token.begin != first.begin) {
            scanner.Rewind(run.error_token);
        }
    }
    return result;
}

// Reads to the end in 64 KiB chunks. It returns false only on a read error, keeping the text read
// so far.
bool ReadDescStream(FILE *stream, std::string *text) {
    text->clear();
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
        text->append(chunk, got);
    return !std::ferror(stream);
}

// When open fails, errno is the one open set.
FILE *OpenRegularFile(const char *path, bool *not_regular) {
    *not_regular = false;
    // Not blocking, so that opening a FIFO with no writer returns at once.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return nullptr;
    }
    // A directory sets EISDIR; any other non-regular file, such as a FIFO or a device, sets
    // EINVAL. Both set *not_regular.
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        *not_regular = true;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    // Clears O_NONBLOCK so later reads block normally; if F_GETFL fails, the flag is left as it
    // is.
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the stream owns the descriptor, and fclose closes it.
    FILE *stream = fdopen(fd, "r");
    if (!stream)
        close(fd);
    return stream;
}

// Returns false only when the file cannot be opened or read, with errno set. A text that fails to
// parse still returns true, leaving *root null.
bool ParseDescFile(const std::string &path, const DescDialect &dialect, DescErrorReporter &reporter,
                   std::unique_ptr<DescNode> *root) {
    root->reset();
    bool not_regular = false;
    FILE *stream = OpenRegularFile(path.c_str(), &not_regular);
    if (!stream)
        return false;
    std::string text;
    bool ok = ReadDescStream(stream, &text);
    // errno is saved because fclose may change it before the read error is returned.
    int saved = errno;
    std::fclose(stream);
    if (!ok) {
        errno = saved;
        return false;
    }
    *root = ParseDescBuffer(text, path, dialect, reporter);
    return true;
}
